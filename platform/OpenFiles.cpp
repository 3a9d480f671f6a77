#include "platform/OpenFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vl::platform {
namespace {

bool IsNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// Every entry of /proc/<pid>/fd that leads to a file (the magic links are followed by stat).
void AddDescriptors(int processFd, std::vector<FileId>& ids)
{
    const int fdFolder = openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0)
        return;
    DIR* listing = fdopendir(fdFolder);
    if (listing == nullptr) {
        close(fdFolder);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat st {};
        if (!IsNumber(entry->d_name) || fstatat(fdFolder, entry->d_name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
            ids.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    }
    closedir(listing);
}

// Mapped files of /proc/<pid>/maps: "addr perms offset MAJ:MIN inode path".
void AddMappings(int processFd, std::vector<FileId>& ids)
{
    const int mapsFd = openat(processFd, "maps", O_RDONLY | O_CLOEXEC);
    if (mapsFd < 0)
        return;
    FILE* maps = fdopen(mapsFd, "r");
    if (maps == nullptr) {
        close(mapsFd);
        return;
    }
    char line[4096];
    FileId last{};
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) != 3 || inode == 0)
            continue;
        const FileId id{static_cast<uint64_t>(makedev(major, minor)), inode};
        if (id != last)    // a library is mapped in several pieces one after another
            ids.push_back(id);
        last = id;
    }
    std::fclose(maps);
}

} // namespace

OpenFileSet::OpenFileSet(std::vector<FileId> ids) : ids_(std::move(ids))
{
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
}

OpenFileSet OpenFileSet::Snapshot()
{
    std::vector<FileId> ids;
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return OpenFileSet{};
    DIR* processes = fdopendir(procFd);
    if (processes == nullptr) {
        close(procFd);
        return OpenFileSet{};
    }
    while (const dirent* entry = readdir(processes)) {
        if (!IsNumber(entry->d_name))
            continue;
        const int processFd = openat(procFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processFd < 0)
            continue;    // it ended meanwhile
        AddDescriptors(processFd, ids);
        AddMappings(processFd, ids);
        close(processFd);
    }
    closedir(processes);
    return OpenFileSet(std::move(ids));
}

bool OpenFileSet::Contains(FileId id) const
{
    return std::binary_search(ids_.begin(), ids_.end(), id);
}

bool HostFileId(const std::string& hostPath, FileId& id)
{
    struct stat st {};
    if (lstat(hostPath.c_str(), &st) != 0)
        return false;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

} // namespace vl::platform
