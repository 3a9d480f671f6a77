#pragma once
// Which files running programs hold open. On Linux a rename or an unlink succeeds whatever
// other programs hold, so a file in use has to be asked about: the removal refuses it and the
// safety evaluation never calls it waste. The answer comes from /proc: every open descriptor
// and every mapped file of each process whose entries can be read (the user's own; all of
// them for root). The suite's own process counts too: a report redirected into a file by the
// shell is held open by the scanner itself.
//
// A snapshot is a moment: a file opened after it was taken is not in it. Callers take a new one
// for every batch of work rather than one for a whole run.

#include <cstdint>
#include <string>
#include <vector>

namespace vl::platform {

struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

class OpenFileSet {
public:
    // Reads /proc now. Processes that end or cannot be read while it is read are left out.
    static OpenFileSet Snapshot();

    bool Contains(FileId id) const;
    size_t size() const { return ids_.size(); }

    // For tests and for callers that know the ids already (sorted and made unique here).
    explicit OpenFileSet(std::vector<FileId> ids = {});

private:
    std::vector<FileId> ids_;    // sorted, unique
};

// The id of a host file, links not followed; none when it cannot be read.
bool HostFileId(const std::string& hostPath, FileId& id);

} // namespace vl::platform
