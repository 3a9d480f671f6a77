#pragma once
// A file the scan found, reached again for the calls that destroy or replace it (deletion, the
// rename probe, the move to the Trash). The scan walked from an anchor folder (a drive's root or
// a scan's location) and recorded the names below it exactly as they are on disk, with the
// file's device and inode. Removal goes the same way and never resolves a name ignoring case:
// - the anchor is opened as the walk opened it (links in its own path followed, as a user's path
//   is) and must still be the same folder;
// - every folder below it is opened by its exact name without following a link (openat2 with
//   RESOLVE_NO_SYMLINKS where the kernel has it, else openat with O_NOFOLLOW name by name);
// - the file must still have the device and inode it had when the scan claimed it.
// The calls then act relative to the folder opened this way, so a folder swapped for a link after
// the check cannot send them elsewhere. What is left is the moment between the last check and the
// call inside that one folder, open only to someone who may write that folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OpenFiles.h"

namespace vl::platform {

struct FoundFile {
    std::string anchor;     // host folder where the walk started
    FileId anchorId;        // its device and inode when the walk opened it
    std::string relative;   // the exact names below the anchor, joined by "/"
    FileId id;              // the file's device and inode when the scan claimed it
};

// Records a file as it is now (for callers that did not walk to it: tests and benchmarks).
// False when the anchor or the file cannot be read.
bool RecordFoundFile(const std::string& anchor, const std::string& relative, FoundFile& out);

enum class FoundState : uint8_t {
    Same,          // there, and the file that was found
    Gone,          // nothing has its name any more, or a folder on the way is gone
    Replaced,      // another file or folder has taken its place (or the anchor's)
    LinkOnPath,    // a folder on the way has become a symbolic link
    Unreachable,   // the system refused a folder on the way, or the record is unusable
};

struct FoundHandle {
    FoundState state = FoundState::Gone;
    int error = 0;          // errno when Unreachable
    int folder = -1;        // the folder holding it, open; valid until the next Open
    std::string name;       // its exact name in that folder
    uint64_t size = 0;      // length of a regular file, else 0
    // Its birth time in nanoseconds where the file system keeps one (else 0): a rename keeps it
    // and no write changes it, so it tells the file from a newcomer that took its inode number.
    uint64_t birthTime = 0;
    // The id of the mount that holds it, when the kernel says so and the file is not itself the
    // root of a mount (its device is the found file's own).
    bool mountKnown = false;
    uint64_t mountId = 0;
};

// Opens found files one after another. Files of one folder come in runs, so the anchor and the
// last folder stay open for the files that follow, until this object goes.
class FoundFiles {
public:
    FoundFiles() = default;
    ~FoundFiles();
    FoundFiles(const FoundFiles&) = delete;
    FoundFiles& operator=(const FoundFiles&) = delete;

    FoundHandle Open(const FoundFile& file);
    // The path of the handle's folder as the kernel knows it, links resolved: the anchor's
    // resolved path (asked once per anchor) and the exact names below it, none of them a link.
    const std::string& FolderPath(const FoundHandle& handle);

private:
    void CloseFolder();
    void CloseAnchor();
    FoundState OpenAnchor(const FoundFile& file, int& error);
    FoundState OpenFolder(std::string_view folder, int& error);

    int anchorFd_ = -1;
    std::string anchorPath_;
    std::string anchorResolved_;   // filled on demand
    FileId anchorId_;
    int folderFd_ = -1;
    std::string folderBelow_;   // its names below the anchor, which it belongs to
    std::string folderPath_;    // resolved, filled on demand
};

// Unlinks the handle's file from its folder: 0 or the errno of the failure.
int DeleteFound(const FoundHandle& handle);

// Opens a folder by an absolute host path that was recorded with its links resolved (a trashed
// file's original folder), the way FoundFiles reaches the folders below an anchor: from "/",
// following no link at all, name by name where one call cannot do it (so a path longer than
// PATH_MAX is reached too). A link on the way was planted since, and gives LinkOnPath; a file
// where a folder was gives Replaced. With `create`, folders missing on the way are made (mode
// 0700, as CreateHostFolders makes them). On Same, `fd` is the open folder, the caller's to close.
FoundState OpenRecordedFolder(const std::string& path, bool create, int& fd, int& error);

} // namespace vl::platform
