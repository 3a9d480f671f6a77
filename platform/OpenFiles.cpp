/*
 * Collects the device and inode of every file that readable processes hold open or have mapped,
 * taken from /proc. Snapshot walks the numeric entries of /proc and opens each process folder
 * once. It reads that folder's fd links and its maps file through that descriptor, reusing the
 * buffers from one process to the next. The constructor sorts the ids and drops duplicates so that
 * Contains can search them. HostFileId gives the key for a path that is tested against the set.
 */
#include "platform/OpenFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/Walk.h"

namespace vl::platform {
namespace {

// Only plain ASCII digits with no sign pass, which leaves out entries of /proc such as "self" and
// the "." and ".." of the fd folder.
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
void AddDescriptors(int processFd, std::vector<char>& buffer, std::vector<FileId>& ids)
{
    const int fdFolder = openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0)
        return;
    WalkFolder::ForEachEntryOf(fdFolder, buffer, [&](const char* name, size_t, WalkEntryKind) {
        struct stat st {};
        // A link whose descriptor closed meanwhile, or that may not be followed, fails fstatat and
        // is skipped.
        if (!IsNumber(name) || fstatat(fdFolder, name, &st, 0) != 0)
            return;
        // Sockets, pipes and devices are left out.
        if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
            ids.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    });
    close(fdFolder);
}

// The device and inode of one line of /proc/<pid>/maps: "addr perms offset MAJ:MIN inode path".
bool MappedId(std::string_view line, FileId& id)
{
    // Skips three spaces to reach MAJ:MIN. "7f00-7f10 r-xp 00000000 08:01 1234 /lib/x.so" gives
    // major 8, minor 1 and inode 1234: the device numbers are read as hex and the inode as
    // decimal.
    size_t at = 0;
    for (int field = 0; field < 3; ++field) {
        at = line.find(' ', at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    const char* const end = line.data() + line.size();
    unsigned major = 0, minor = 0;
    uint64_t inode = 0;
    auto parsed = std::from_chars(line.data() + at, end, major, 16);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ':')
        return false;
    parsed = std::from_chars(parsed.ptr + 1, end, minor, 16);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ')
        return false;
    parsed = std::from_chars(parsed.ptr + 1, end, inode);
    // Inode 0 is an anonymous mapping, such as the heap or the stack.
    if (parsed.ec != std::errc() || inode == 0)
        return false;
    // makedev packs major and minor the way stat reports st_dev, so these ids compare equal to
    // those from HostFileId.
    id = {static_cast<uint64_t>(makedev(major, minor)), inode};
    return true;
}

// Mapped files of /proc/<pid>/maps.
void AddMappings(int processFd, std::string& text, std::vector<FileId>& ids)
{
    const int mapsFd = openat(processFd, "maps", O_RDONLY | O_CLOEXEC);
    if (mapsFd < 0)
        return;
    text.clear();
    char chunk[16384];
    for (;;) {
        const ssize_t n = read(mapsFd, chunk, sizeof chunk);
        // Any other read error ends the loop, keeping what was read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, size_t(n));
    }
    close(mapsFd);
    FileId last{};
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // id starts as zeros and MappedId writes it only on success.
        FileId id;
        // A library is mapped in several pieces one after another.
        if (MappedId(std::string_view(text).substr(start, end - start), id) && id != last)
            ids.push_back(id);
        // A line that did not parse leaves last as it was, so two pieces of one file with an
        // anonymous mapping between them still add it once; duplicates farther apart are removed
        // by the constructor.
        if (id.inode != 0)
            last = id;
        start = end + 1;
    }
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
    // Without /proc the set is empty, and Contains is false for every id.
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return OpenFileSet{};
    std::vector<char> processes, descriptors;
    std::string maps;
    WalkFolder::ForEachEntryOf(procFd, processes, [&](const char* name, size_t, WalkEntryKind) {
        if (!IsNumber(name))
            return;
        const int processFd = openat(procFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processFd < 0)
            return;    // it ended meanwhile
        // A kernel thread has no program and holds no file, and neither does a process that has
        // ended: one look instead of reading its descriptors and its mappings.
        char program[1];
        // Only whether the link resolves matters, so one byte is enough, even though it is cut
        // short. Any error but ENOENT, such as a process of another user, still tries the reads,
        // and those add nothing when they are refused.
        if (readlinkat(processFd, "exe", program, sizeof program) >= 0 || errno != ENOENT) {
            AddDescriptors(processFd, descriptors, ids);
            AddMappings(processFd, maps, ids);
        }
        close(processFd);
    });
    close(procFd);
    return OpenFileSet(std::move(ids));
}

bool OpenFileSet::Contains(FileId id) const
{
    // Relies on ids_ being sorted by the defaulted ordering, device first and then inode.
    return std::binary_search(ids_.begin(), ids_.end(), id);
}

bool HostFileId(const std::string& hostPath, FileId& id)
{
    struct stat st {};
    // For a symbolic link this gives the link's own inode, not its target's.
    if (lstat(hostPath.c_str(), &st) != 0)
        return false;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

} // namespace vl::platform
