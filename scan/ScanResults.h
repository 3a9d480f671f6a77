#pragma once
// The record of one scan run: the drive table with its totals, the scan statistics, the files
// the walk listed and the files the scans claimed. A whole disk can list millions of files, so
// the lists are stored compactly: every folder is kept once (its name and its parent), every
// name once in a shared byte arena, and a listed file is a name, a folder number and its size.
// Folder texts are rebuilt on demand; the lists are 1-based like the rest of the suite.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "scan/BlockArray.h"
#include "platform/OpenFiles.h"

namespace vl {
class Messages;
}

namespace vl::scan {

struct DriveInfo {
    std::string RootPath;        // "C:\"
    std::string VolumeLabel;
    uint32_t SerialNumber = 0;
    std::string FileSystem;      // at most 10 characters
    std::string DriveTypeText;
    std::string CapacityText;
    std::string FreeText;
    std::string UsedText;
    double WasteBytes = 0;
    int32_t TotalFiles = 0;
    int32_t TotalFolders = 0;
    int32_t WasteFiles = 0;
};

struct ScanStatistics {
    // Wider than the 16 bits of old: a fast scan of a big disk lists more than 32767 files a
    // second, which must not overflow.
    int32_t AverageFilesPerSecond = 0;
    std::string TotalTimeText;
    std::string ProblemFileRateText;
    std::string SystemProblemRateText;   // no step fills it
};

// Names and folders of a run, each stored once.
class PathStore {
public:
    using FolderId = uint32_t;
    struct NameRef {
        uint64_t offset = 0;
        uint32_t length = 0;
    };

    // A folder where a walk starts: its full text as walked (ending in "\"), its host path and,
    // when it was opened, its device and inode (removal finds its files again from it).
    FolderId AddRoot(std::string_view windowsPath, std::string hostPath, platform::FileId id = {});
    FolderId AddChild(FolderId parent, std::string_view name);
    NameRef AddName(std::string_view name);

    std::string_view Name(NameRef ref) const;
    std::string_view FolderName(FolderId folder) const;   // the last component, or a root's full text
    FolderId Parent(FolderId folder) const;                // kNone for a root
    bool IsRoot(FolderId folder) const;
    size_t FolderCount() const { return folders_.size(); }

    // The folder as walked, ending in "\".
    std::string FolderPath(FolderId folder) const;
    // The folder on the host, no trailing "/" (except for "/").
    std::string HostPath(FolderId folder) const;

    // What the walk saw when it listed a folder: whether one of its entries is a work tree's
    // marker (IsWorkTreeMarker). None for a folder the walk did not list.
    void MarkListed(FolderId folder, bool holdsMarker);
    std::optional<bool> HoldsWorkTreeMarker(FolderId folder) const;

    // The walk root a folder lies under, numbered from 0 in the order the roots were added.
    uint32_t RootIndexOf(FolderId folder) const;
    std::string_view RootWindowsPath(uint32_t root) const { return roots_[root].windowsPath; }
    const std::string& RootHostPath(uint32_t root) const { return roots_[root].hostPath; }
    platform::FileId RootId(uint32_t root) const { return roots_[root].id; }
    size_t RootCount() const { return roots_.size(); }

    void Clear();
    size_t BytesReserved() const;

    static constexpr FolderId kNone = 0xFFFFFFFFu;

private:
    struct Folder {
        uint64_t nameOffset;
        uint32_t parent;            // kNone for a root
        uint32_t nameLength : 30;   // for a root: index into roots_
        uint32_t listed : 1;
        uint32_t holdsMarker : 1;
    };
    struct Root {
        std::string windowsPath;
        std::string hostPath;
        platform::FileId id;
    };
    std::vector<FolderId> Chain(FolderId folder) const;

    BlockArray<Folder, 16384> folders_;
    std::vector<Root> roots_;
    std::vector<std::unique_ptr<char[]>> arena_;   // blocks of names
    std::vector<size_t> arenaSizes_;
    size_t arenaUsed_ = 0;                         // bytes used in the last block
};

// The entries whose presence makes a folder, and every folder below it, a version-controlled
// work tree: ".git" (a folder, or the file a submodule or a linked work tree has), ".hg",
// ".svn" and ".bzr".
inline constexpr std::array<std::string_view, 4> kWorkTreeMarkers{".git", ".hg", ".svn", ".bzr"};
inline bool IsWorkTreeMarker(std::string_view name)
{
    if (name.size() < 3 || name.size() > 4 || name[0] != '.') return false;
    for (std::string_view marker : kWorkTreeMarkers)
        if (name == marker) return true;
    return false;
}

// Every file the walk listed, with the size read while its folder was open.
class WalkList {
public:
    explicit WalkList(PathStore& store) : store_(store) {}

    int32_t WalkCount() const { return int32_t(entries_.size()); }
    // 1-based, like the lists of old.
    std::string_view WalkName(int32_t k) const { return store_.Name(Ref(k)); }
    std::string WalkFolder(int32_t k) const { return store_.FolderPath(At(k).folder); }
    PathStore::FolderId FolderId(int32_t k) const { return At(k).folder; }
    PathStore::NameRef NameRefOf(int32_t k) const { return Ref(k); }
    std::string HostPath(int32_t k) const;

    // A file as the listing gave it: its size is read when the filter phase needs it.
    void Add(PathStore::FolderId folder, std::string_view name);
    // The drop rule: the last entry moves into place k. The caller examines place k again.
    void Drop(int32_t k);
    void Clear() { entries_.clear(); }
    size_t BytesReserved() const { return entries_.BytesReserved(); }

private:
    // 12 bytes a file, the list's whole cost besides the name: the name's place packed into 32
    // bits (arena block and offset in it: a walked name never exceeds a block) and its length
    // (at most 255 bytes on any Linux file system).
    struct Entry {
        uint32_t folder;
        uint32_t namePlace;
        uint16_t nameLength;
    };
    static constexpr unsigned kOffsetBits = 20;
    const Entry& At(int32_t k) const { return entries_[size_t(k - 1)]; }
    PathStore::NameRef Ref(int32_t k) const
    {
        const uint32_t place = At(k).namePlace;
        return {(uint64_t(place >> kOffsetBits) << 32) | (place & ((1u << kOffsetBits) - 1)), uint32_t(At(k).nameLength)};
    }

    PathStore& store_;
    BlockArray<Entry> entries_;
};

// What was read of a found file when its scan claimed it: the report and the safety evaluation
// work from these and do not look at the file again.
struct FoundFacts {
    uint64_t size = 0;
    uint32_t attributes = 0;
    platform::FileTime created = 0, accessed = 0, modified = 0;
};

// Every file a scan claimed: folder, name, the number of the claiming scan, and the file's device
// and inode at that moment, so that removal acts on that file and no other.
class FoundList {
public:
    explicit FoundList(PathStore& store) : store_(store) {}

    int32_t FoundCount() const { return count_; }
    std::string_view FoundName(int32_t k) const { return store_.Name({At(k).nameOffset, At(k).nameLength}); }
    std::string FoundFolder(int32_t k) const { return store_.FolderPath(At(k).folder); }
    int16_t FoundReason(int32_t k) const { return At(k).reason; }
    platform::FileId FoundId(int32_t k) const { return {At(k).device, At(k).inode}; }
    // The walk root the file was found under (PathStore::RootIndexOf).
    uint32_t FoundRoot(int32_t k) const { return store_.RootIndexOf(At(k).folder); }
    const PathStore& Paths() const { return store_; }

    // The facts read when the file was claimed; none for a file recorded without them (the
    // report then reads them itself).
    std::optional<FoundFacts> Facts(int32_t k) const;
    PathStore::FolderId FoundFolderId(int32_t k) const { return At(k).folder; }

    // `id`: the file's device and inode; {} when unknown, and then removal never touches it.
    void Add(PathStore::FolderId folder, PathStore::NameRef name, int16_t reason, platform::FileId id);
    void Add(PathStore::FolderId folder, PathStore::NameRef name, int16_t reason, platform::FileId id,
             const FoundFacts& facts);
    // Empties the lists; the count stays unless asked (the end of a run keeps it).
    void Erase(bool keepCount);

private:
    // The facts' fields lie flat, wide ones first, so the entry carries no padding.
    struct Entry {
        uint64_t nameOffset;
        uint64_t device;
        uint64_t inode;
        uint64_t size;
        platform::FileTime created, accessed, modified;
        uint32_t nameLength;
        uint32_t folder;
        uint32_t attributes;
        int16_t reason;
        bool known;
    };
    const Entry& At(int32_t k) const { return entries_[size_t(k - 1)]; }

    PathStore& store_;
    BlockArray<Entry, 4096> entries_;
    int32_t count_ = 0;
};

class ScanResults {
    // First, so that the lists built on it find it made.
    PathStore store_;

public:
    static constexpr int kDriveSlots = 26;
    static constexpr int kMaxDrives = 25;

    ScanResults() : Walk(store_), Found(store_) {}
    ScanResults(const ScanResults&) = delete;
    ScanResults& operator=(const ScanResults&) = delete;

    std::array<DriveInfo, kDriveSlots> DriveTable;
    int16_t DriveCount = 0;
    ScanStatistics Statistics;
    WalkList Walk;
    FoundList Found;
    bool QuickScan = false;

    PathStore& Paths() { return store_; }
    const PathStore& Paths() const { return store_; }

    // Empty drive table and lists, all counts 0.
    void Reset();
    // Adds a scanned drive; false (nothing recorded) beyond the 25th.
    bool AddDrive(std::string rootPath);
    // The drive entry (1 to DriveCount) whose RootPath equals the first three characters of
    // the folder, upper-cased; 0 when there is none.
    int DriveIndexOf(std::string_view folder) const;
    // Empties the walk and found lists. `cancelled`: the counts go to 0 as well.
    void EraseLists(bool cancelled);

    // Sums of entries 1 to DriveCount into entry 0, then the statistics for `elapsedSeconds`.
    void ComputeStatistics(int64_t elapsedSeconds);
};

// "2 minutes, 5 seconds.", "One minute, No seconds.", "No seconds."
std::string TotalTimeText(int64_t elapsedSeconds);
// "12.50%" or "0%"
std::string ProblemFileRateText(int64_t wasteFiles, int64_t totalFiles);
// Files per second, rounded; the file count itself when no time passed.
int32_t AverageFilesPerSecond(int64_t totalFiles, int64_t elapsedSeconds);

// "<n> bytes  (<size>)": the space texts of a drive entry.
std::string SpaceText(double bytes, bool exact);

} // namespace vl::scan
