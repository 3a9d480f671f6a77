#pragma once
// The drive list of the suite. Linux has no drive letters, so every mounted file system
// that holds user data gets one: "/" is C:, the others take the next free letters in
// mount order. A drive map in the registry emulation (key "Software\Velmora\Drives" of
// HKEY_CURRENT_USER, value "<letter>" = host folder, optional "<letter>.Type" = drive type)
// replaces letters of that list. The three system folders come from key
// "Software\Velmora\Folders" (values "Windows", "System", "Temp"), defaulting to /usr,
// /usr/lib and $TMPDIR or /tmp.
//
// Inside the suite every path is Windows-style ("C:\home\ann\x.tmp"); ToHost and ToWindows
// are the one place where such a path meets the host file system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

enum DriveType : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
    // A host folder that is a drive of its own (a lent letter, or a mapped folder given this
    // type). It is reached when it is asked for by its letter or its folder, and is never one of
    // the local drives: "%localdrives%", "All Local Hard Disk Drives" and the search of the disks
    // all take fixed drives only.
    DRIVE_FOLDER = 7,
};

struct Drive {
    char letter = 0;        // 'A' .. 'Z'
    std::string hostRoot;   // host folder of the drive root, no trailing "/" except for "/"
    unsigned type = DRIVE_FIXED;
    std::string fsType;     // file-system type of the mount ("ext4", "tmpfs", ...)
    std::string source;     // mount source (device or remote)
    std::string label;      // volume label, may be empty
};

class Drives {
public:
    // The process-wide drive list, built on first use.
    static Drives& Get();

    // Reads the mounts and the drive map again (tests change the map between cases).
    void Reload();

    const std::vector<Drive>& List() const { return drives_; }
    const Drive* Find(char letter) const;

    // Host path of a Windows-style path ("C:\Home\ANN" -> "/home/ann"), each component
    // resolved case-insensitively: an exact name wins, else the first entry of the folder
    // that matches ignoring ASCII case; a component that does not exist is kept as written.
    // No value for a path on no mapped drive, or one that is not absolute ("X:\...").
    std::optional<std::string> ToHost(std::string_view windowsPath) const;

    // Windows-style path of a host path: the drive whose root is the longest prefix.
    // No value when the path lies on no drive or a component holds "\".
    std::optional<std::string> ToWindows(std::string_view hostPath) const;

    // Lends the highest free letter to a host folder for the life of the process (a folder
    // given on the command line is scanned as a drive of its own; a program folder outside
    // every drive still gets a Windows-style path). A lent letter is a DRIVE_FOLDER, whatever
    // the folder lies on: the program folder must never be walked as a local disk, and a folder
    // the user named is scanned because it was named. A folder already lent keeps its letter.
    // 0 when no letter is free.
    char Lend(const std::string& hostFolder);
    // The Windows-style path of a host folder (absolute, links resolved): its path on the drive
    // it lies on ("/home/ann/Downloads" -> "C:\home\ann\Downloads\"), so whatever the suite
    // keeps under that drive's paths applies to it; only a folder on no drive borrows a letter
    // (Lend) and is that drive's root. Ends in "\"; no value when no letter is free.
    std::optional<std::string> WindowsFolderOf(const std::string& hostFolder);

    // System folders as Windows-style paths without a trailing "\"; no value when the
    // host folder lies on no mapped drive.
    std::optional<std::string> WindowsDirectory() const;
    std::optional<std::string> SystemDirectory() const;
    std::optional<std::string> TempPath() const;   // ends in "\" like GetTempPath

private:
    Drives() { Reload(); }
    std::vector<Drive> drives_;
    std::vector<Drive> lent_;   // kept across Reload
    std::string windowsHost_, systemHost_, tempHost_;
};

// GetDriveType of a root such as "C:\" (or any path; its first character selects the drive).
unsigned GetDriveType(std::string_view root);

// Drive letter of a path ("c:\x" -> 'C'), 0 when the path does not start with one.
char DriveLetterOf(std::string_view windowsPath);

} // namespace vl::platform
