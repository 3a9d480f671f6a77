#pragma once
// File-system calls of the suite on Windows-style paths. Every call translates through
// Drives::ToHost; a path on no drive behaves like a path that does not exist.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/OpenFiles.h"

namespace vl::platform {

// Attribute bits as the suite knows them.
enum FileAttribute : uint32_t {
    FILE_ATTRIBUTE_READONLY = 1,    // the owner may not write
    FILE_ATTRIBUTE_HIDDEN = 2,      // the name starts with "."
    FILE_ATTRIBUTE_SYSTEM = 4,      // neither regular file nor folder, or owned by another user
    FILE_ATTRIBUTE_DIRECTORY = 16,
    FILE_ATTRIBUTE_ARCHIVE = 32,    // a regular file
};
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// File times are counts of 100 ns since 1 January 1601 (UTC); 0 means the file system keeps none.
using FileTime = uint64_t;
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

struct FileEntry {
    std::string name;          // name within its folder
    uint32_t attributes = 0;
    uint64_t size = 0;
    FileTime created = 0;      // birth time where kept, else 0
    FileTime accessed = 0;
    FileTime modified = 0;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

// Information about one file or folder (symbolic links are not followed).
std::optional<FileEntry> GetFileInfo(std::string_view path);
// The same for an entry of an open folder, read with one call relative to it (no path is
// resolved, no name looked up ignoring case); `id` receives its device and inode. False when
// the entry is gone or cannot be read. `shownName` is the entry's name (the hidden attribute).
bool GetFileInfoAt(int folderFd, const char* name, std::string_view shownName, FileEntry& out, FileId& id);

// The entries of a folder, hidden ones included, "." and ".." left out. Names that hold "\"
// cannot be expressed in the suite and are skipped. False when the folder cannot be read.
bool ListFolder(std::string_view folder, std::vector<FileEntry>& entries);

// Like FindFirstFile: the last component may hold the wildcards "*" and "?" (ASCII case
// ignored); the first matching entry, or no value.
std::optional<FileEntry> FindFirstFile(std::string_view pathPattern);

uint32_t GetFileAttributes(std::string_view path);
// Only the read-only bit can be changed: clearing it gives the owner write permission.
bool SetFileAttributes(std::string_view path, uint32_t attributes);

// Operations that can fail report the system's own error text through `error`.
bool DeleteFile(std::string_view path, std::string* error = nullptr);
bool CreateFolder(std::string_view path, std::string* error = nullptr);
bool RemoveFolder(std::string_view path, std::string* error = nullptr);
// Renames without ever replacing an existing file (renameat2 RENAME_NOREPLACE).
bool RenameNoReplace(std::string_view from, std::string_view to, std::string* error = nullptr);
// Puts `from` in the place of `to` in one step, replacing the file there: `to` names the old
// file or the new one at every moment, never neither.
bool ReplaceFile(std::string_view from, std::string_view to, std::string* error = nullptr);

// Reads or writes a whole file as bytes. WriteWholeFile writes a new file beside the target
// and renames it over the target, so a crash never leaves a half-written file.
std::optional<std::string> ReadWholeFile(std::string_view path, std::string* error = nullptr);
bool WriteWholeFile(std::string_view path, std::string_view bytes, std::string* error = nullptr);
// Creates a host folder and its missing parents (owner-only permissions for new ones).
bool CreateHostFolders(const std::string& hostFolder);
std::optional<std::string> ReadWholeHostFile(const std::string& hostPath, std::string* error = nullptr);
// The same for a host path (the suite's own per-user files, which lie on no drive of the suite).
bool WriteWholeHostFile(const std::string& hostPath, std::string_view bytes, std::string* error = nullptr);

// GetTempFileName: creates a new empty file "<prefix><hex>.tmp" exclusively in the folder
// and returns its Windows-style path.
std::optional<std::string> GetTempFileName(std::string_view folder, std::string_view prefix);

struct DiskSpaceEx {
    uint64_t availableToCaller = 0;
    uint64_t total = 0;
    uint64_t free = 0;
};
std::optional<DiskSpaceEx> GetDiskFreeSpaceEx(std::string_view path);

struct DiskSpaceClusters {
    uint32_t sectorsPerCluster = 0;
    uint32_t bytesPerSector = 0;
    uint32_t freeClusters = 0;
    uint32_t totalClusters = 0;
};
std::optional<DiskSpaceClusters> GetDiskFreeSpace(std::string_view root);

struct VolumeInfo {
    std::string label;
    uint32_t serial = 0;        // from the file-system id
    std::string fileSystem;     // the mount's type, upper-cased ("EXT4")
    uint32_t maxComponentLength = 255;
};
std::optional<VolumeInfo> GetVolumeInformation(std::string_view root);

// The system's error text for an errno value.
std::string SystemErrorText(int error);

} // namespace vl::platform
