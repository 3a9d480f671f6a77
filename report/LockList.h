#pragma once
// The file lock list: lower-cased full paths of the files the user protected, kept for the
// whole program run and stored in "hidlist.dat" in the data folder. Every found file is
// looked up while a report is built, so membership is hashed; the list keeps its order and
// its duplicates (two report entries with one path lock it twice).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl {
class Messages;
}

namespace vl::report {

inline constexpr std::string_view kLockListHeader = "[HIDDEN FILE LIST]";
inline constexpr std::string_view kLockListFileName = "hidlist.dat";

class LockList {
public:
    // `filePath`: where the list is stored (the data folder + "hidlist.dat").
    explicit LockList(std::string filePath) : filePath_(std::move(filePath)) {}

    const std::string& FilePath() const { return filePath_; }
    const std::vector<std::string>& Entries() const { return entries_; }
    int32_t Count() const { return int32_t(entries_.size()); }
    bool Empty() const { return entries_.empty(); }

    bool IsInLockList(std::string_view path) const;
    // Appends the lower-cased path without looking for it first, and marks the list changed.
    void Append(std::string_view path);
    // Takes out the first entry equal to the lower-cased path: the last entry moves into its
    // place. False when no entry matches.
    bool RemoveFirst(std::string_view path);
    // The list becomes `entries` (lower-cased), in their order.
    void Replace(const std::vector<std::string>& entries);
    void Clear();

    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    // LoadHiddenList: reads the file, keeping only paths that still exist. A file with a wrong
    // header is offered for deletion; the list stays empty either way, and a file the user chose
    // to keep is not written in this run (its locks would be lost). A file that exists but cannot
    // be read leaves the list empty too; the user is told, every file counts as locked until a
    // later load reads it, and the file is never written over meanwhile.
    void LoadHiddenList(Messages& messages);
    // Writes the header and every entry, CR LF after each, through a new file renamed over the
    // old one, so a failed write (a full disk) leaves the previous list intact. Failures are
    // silent, as they always were; the result says whether the file was written. A path holding
    // CR or LF is escaped (EncodeListLine), so it survives the next load.
    bool Write() const;

    // The file exists but could not be read at the last load: until it can be, every file counts
    // as locked. The reason is the system's.
    bool Unreadable() const { return unreadable_; }
    const std::string& ReadError() const { return readError_; }
    // The user kept a file with a wrong header: locks of this run hold in memory only.
    bool KeptAsItIs() const { return kept_; }
    // No one is there to answer (an unattended run, answers given in advance): a file with a
    // wrong header is never deleted on such an answer; it is kept, and since its locks cannot
    // be known it counts as unreadable.
    void SetUnattended(bool unattended) { unattended_ = unattended; }
    // What the user is told about the list at a load that could not read it.
    std::string UnreadableText() const;

    // The file's bytes as its paths, in file order and as stored (not lower-cased, not checked
    // against the disk); none when the header is wrong. Lines may end in CR LF, CR or LF.
    static std::optional<std::vector<std::string>> ParseHiddenList(std::string_view bytes);
    // The file's bytes for a list of paths.
    static std::string HiddenListText(const std::vector<std::string>& paths);

private:
    void Count(const std::string& lowered, int delta);

    std::string filePath_;
    std::vector<std::string> entries_;
    std::unordered_map<std::string, int32_t> counts_;
    bool changed_ = false;
    bool unreadable_ = false;   // the file on disk could not be read at the last load
    std::string readError_;
    bool kept_ = false;         // a file with a wrong header the user chose to keep
    bool unattended_ = false;
};

} // namespace vl::report
