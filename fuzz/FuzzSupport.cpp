/*
 * Provides the fuzz targets' shared work folder, created on first use under /dev/shm when it is
 * writable, else under the system temporary folder, and removed at normal exit. Each folder is
 * given both as a host path for writing files and as the Windows-style path the drive map turns it
 * into, which the readers are handed.
 */
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "platform/Drives.h"

namespace vl::fuzz {
namespace {

std::string WindowsFolderOf(const std::string& host)
{
    auto path = platform::Drives::Get().ToWindows(host);
    // A folder outside every mapped drive cannot be handed to a reader, so this stops the target
    // instead of going on with no path.
    if (!path) throw std::runtime_error("the folder " + host + " lies on no drive");
    if (path->back() != '\\') *path += '\\';
    return *path;
}

// Memory, where there is a memory file system: the readers write and rewrite files for every
// input, and a disk's file system flushes a file rewritten from nothing when it is closed.
std::filesystem::path WorkParent()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

struct WorkDirectory {
    WorkDirectory()
    {
        std::string pattern = (WorkParent() / "vlfuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a work folder");
        host = pattern;
        windows = WindowsFolderOf(host);
    }
    ~WorkDirectory()
    {
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
    std::string host, windows;
};

WorkDirectory& Work()
{
    // Built on the first call; if the constructor throws, the next call tries again, and the
    // destructor runs at normal exit.
    static WorkDirectory work;
    return work;
}

} // namespace

const std::string& WorkHostFolder()
{
    return Work().host;
}

const std::string& WorkFolder()
{
    return Work().windows;
}

std::string ProgramFolder()
{
    return WindowsFolderOf(VL_FUZZ_DIST_DIR);
}

Folders WorkFolders()
{
    return Folders{ProgramFolder(), WorkFolder(), WorkFolder(), WorkFolder(), ProgramFolder()};
}

std::string WriteWorkFile(const std::string& name, std::string_view bytes)
{
    const std::string path = WorkHostFolder() + "/" + name;
    // Truncation makes each input replace the whole content of the previous file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

} // namespace vl::fuzz
