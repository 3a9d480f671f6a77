/*
 * Decides which host folder holds the files the suite writes beside its programs, and turns host
 * folders into the suite's Windows-style names through Drives. DataHostFolder keeps the program
 * folder when ProgramFolderWritable allows it, and otherwise uses a velmora folder under the XDG
 * data home. ProgramFolderOf and DataFolderOf lend a drive letter when the folder lies on no
 * drive.
 */
#include "platform/DataFolder.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Xdg.h"

namespace vl::platform {

bool ProgramFolderWritable(const std::string& hostProgramFolder)
{
    std::error_code ec;
    // The marker is checked first, so a package-owned folder counts as unwritable even for a user
    // who could write it. An error from exists counts as no marker.
    if (std::filesystem::exists(std::filesystem::path(hostProgramFolder) / kManagedMarker, ec)) return false;
    // The effective rights: root without its override capabilities is refused like a user, and a
    // read-only mount answers EROFS.
    return faccessat(AT_FDCWD, hostProgramFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string DataHostFolder(const std::string& hostProgramFolder)
{
    std::string folder = hostProgramFolder;
    if (!ProgramFolderWritable(hostProgramFolder)) {
        folder = XdgDataHome() + "/velmora";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);   // a failure shows at the first write
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<std::string> ProgramFolderOf(const std::string& hostProgramFolder)
{
    return Drives::Get().WindowsFolderOf(hostProgramFolder);
}

std::optional<std::string> DataFolderOf(const std::string& hostProgramFolder)
{
    return Drives::Get().WindowsFolderOf(DataHostFolder(hostProgramFolder));
}

bool IsDataFileName(std::string_view name)
{
    const std::string lower = ToLower(name);
    for (std::string_view fixed : {"hidlist.dat", "exclude.lst", "feedback.var", "version.dat"})
        if (lower == fixed) return true;
    // The size check keeps a bare ".qnl" from matching. "x.qnl" has five characters and matches,
    // while ".qnl" has four and does not.
    return lower.size() > 4 && lower.ends_with(".qnl");
}

} // namespace vl::platform
