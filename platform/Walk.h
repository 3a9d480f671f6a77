#pragma once
// The fast folder walk of the scanner and the folder search. A folder is opened once and its
// entries are read in large batches with getdents64, which tell each entry's kind: a file's
// inode is not read at all until someone asks for its size, and then relative to the open
// folder or by the whole host path, so the kernel never looks a name up ignoring case. Children
// are opened relative to their parent in the same way.
//
// Links and races:
// - Symbolic links are never followed below the starting folder: a link is an entry of its own
//   (kind Link, size 0) and a linked folder is not entered. Children are opened
//   with O_NOFOLLOW, so a folder swapped for a link between the listing and the opening is refused
//   rather than walked.
// - A walk never leaves the file system it started on: a child whose device differs from its
//   parent's (a mount point) is not entered. Bind mounts of the same file system share a device
//   and are entered; the drive list gives such mounts no letter of their own.
// - Entries can vanish or change between the listing and the size read; such an entry simply has
//   no size (the caller drops or skips it). Nothing is ever read twice to "confirm" it.
// - Names holding "\" cannot be expressed in the suite's paths and are left out, as everywhere.
// - Paths longer than the system takes in one call (PATH_MAX) are opened a piece at a time,
//   each piece relative to the folder before it, so no folder is out of reach for its depth.

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

enum class WalkEntryKind : uint8_t {
    File,      // anything that is not a folder or a link: regular files, devices, sockets
    Folder,
    Link,      // a symbolic link, whatever it points at
    Unknown,   // the file system did not say; Stat tells
};

struct WalkStat {
    bool isFolder = false;
    bool isLink = false;
    uint64_t size = 0;     // bytes of a regular file, 0 for anything else
    uint64_t device = 0;
    uint64_t inode = 0;
};

class WalkFolder {
public:
    WalkFolder() = default;
    ~WalkFolder();
    WalkFolder(WalkFolder&& other) noexcept;
    WalkFolder& operator=(WalkFolder&& other) noexcept;
    WalkFolder(const WalkFolder&) = delete;
    WalkFolder& operator=(const WalkFolder&) = delete;

    // Opens the starting folder of a walk by its host path (links in the path itself are
    // followed, as a user's path would be).
    bool Open(const std::string& hostPath);
    // The same for a folder that is only used for calls relative to it: one call less, as its
    // device and inode are not read (both 0).
    bool OpenForLookups(const std::string& hostPath);
    // Opens a child folder of an open folder; refused for links and for a child on another
    // file system than this folder.
    bool OpenChild(const WalkFolder& parent, const char* name);
    // Opens the folder that holds an open child (its ".."), when that is still the folder
    // with `device` and `inode`: a walk that gave up a folder's descriptor while it walked a
    // child takes it back this way, relative to the child, whatever the depth.
    bool OpenParentOf(const WalkFolder& child, uint64_t device, uint64_t inode);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    uint64_t Device() const { return device_; }
    uint64_t Inode() const { return inode_; }
    // For calls relative to the open folder; -1 when it is not open.
    int Descriptor() const { return fd_; }

    // Reads every entry of the folder and calls visit(name, length, kind) for each, "." and
    // ".." left out. `buffer` is working space reused across folders. False when the folder
    // could not be read to its end (the entries met so far have been visited).
    template <typename Visit>
    bool ForEachEntry(std::vector<char>& buffer, Visit&& visit)
    {
        return ForEachEntryOf(fd_, buffer, visit);
    }
    // The same for any open folder descriptor.
    template <typename Visit>
    static bool ForEachEntryOf(int fd, std::vector<char>& buffer, Visit&& visit);

    // The size and kind of an entry of this folder, links not followed; none when it is gone.
    bool Stat(const char* name, WalkStat& out) const;
    // Whether the attributes of the folder's entries can be read: a folder may let its names
    // be listed but not looked up (read permission without search permission).
    bool EntriesReadable() const;

private:
    // One batch of raw entries; the number of bytes filled, 0 at the end, -1 on error.
    static long ReadBatch(int fd, std::vector<char>& buffer);

    int fd_ = -1;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
};

// Names the entries of a folder the walk reached, for calls that take a folder and a name. A
// folder whose host path one call takes is not opened: the entry goes by its whole host path,
// which the kernel resolves with no look-up ignoring case. A deeper folder is opened once, a
// piece at a time, for all of its entries.
class EntryPlace {
public:
    // The folder of the next entries, by the host path the walk reached it by.
    void SetFolder(std::string hostFolder);
    // The folder descriptor to pass (AT_FDCWD, or the opened folder, -1 when it would not open).
    int Folder() const { return byPath_ ? AT_FDCWD : opened_.Descriptor(); }
    // The name to pass with Folder() for entry `name`, valid until the next call.
    const char* Name(std::string_view name);

private:
    std::string hostFolder_;
    std::string name_;
    WalkFolder opened_;
    bool byPath_ = true;
};

// The size of one file (links not followed); none when it cannot be read.
std::optional<uint64_t> HostFileSize(const std::string& hostPath);

// Reads up to `count` bytes of a file starting at byte `offset`; none when the file cannot be
// opened or read. Fewer bytes come back when the file is shorter.
std::optional<std::string> ReadHostBytes(const std::string& hostPath, uint64_t offset, size_t count);

// Whether an open folder has an entry of this name (links not followed).
bool EntryExistsAt(int folderFd, const char* name);

// Reads up to `count` bytes from byte `offset` of the entry `name` of an open folder, for a file
// the caller already knows to be a regular file of `knownSize` bytes: no more is read than that
// size allows, so a small file costs one open, one read and one close. A link in its place is
// refused, and a FIFO, socket or folder that took its place cannot be read; none then.
// `folderFd` may be AT_FDCWD, with `name` a whole host path shorter than PATH_MAX.
std::optional<std::string> ReadBytesAt(int folderFd, const char* name, uint64_t knownSize, uint64_t offset,
                                       size_t count);

// --- implementation of the template ---

struct RawWalkEntry {
    const char* name;
    size_t length;
    WalkEntryKind kind;
};

// Decodes the entry at `offset` of a batch; returns the offset of the next entry.
size_t DecodeWalkEntry(const std::vector<char>& buffer, size_t offset, RawWalkEntry& entry);

template <typename Visit>
bool WalkFolder::ForEachEntryOf(int fd, std::vector<char>& buffer, Visit&& visit)
{
    if (fd < 0) return false;
    for (;;) {
        const long filled = ReadBatch(fd, buffer);
        if (filled < 0) return false;
        if (filled == 0) return true;
        for (size_t offset = 0; offset < size_t(filled);) {
            RawWalkEntry entry{};
            offset = DecodeWalkEntry(buffer, offset, entry);
            if (!entry.name) continue;
            visit(entry.name, entry.length, entry.kind);
        }
    }
}

} // namespace vl::platform
