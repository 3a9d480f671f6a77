/*
 * Implements the suite's Windows-style file calls on the host. Most public functions turn their
 * path into a host path through the process-wide drive list, do the POSIX work there, and report
 * failure as no value or false, with an errno text through Fail. File data flows from StatAt into
 * HostStat, then through AttributesOf and MakeEntry into a FileEntry. VisitFolder feeds both
 * ListFolder and FindFirstFile. Whole-file writes go through a temporary sibling that is renamed
 * over the target, and temporary names start from NameSeed.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/Text.h"

namespace vl::platform {

namespace {

// No value for a path on no drive or one that is not absolute; callers report that as ENOENT or a
// plain failure.
std::optional<std::string> Host(std::string_view path)
{
    return Drives::Get().ToHost(path);
}

// Always returns false, so a caller can return it directly; the text is made only when error is
// non-null.
bool Fail(std::string* error, int code)
{
    if (error) *error = SystemErrorText(code);
    return false;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b"; "/" alone gives an empty name, and a
// path without "/" comes back whole.
std::string_view LastComponent(std::string_view hostPath)
{
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
    const size_t slash = hostPath.rfind('/');
    return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

// "/a/b" gives "/a", "/x" gives "/", and a bare name gives ".".
std::string FolderOfHost(std::string_view hostPath)
{
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(hostPath.substr(0, slash));
}

// The parts of a stat result the suite looks at, whichever call produced them.
struct HostStat {
    mode_t mode = 0;
    uid_t uid = 0;
    uint64_t size = 0;
    // Zero stands for unknown; created stays zero where no birth time is kept.
    FileTime created = 0, accessed = 0, modified = 0;
    // Device and inode of the file, as GetFileInfoAt hands back.
    FileId id;
};

// statx gives the birth time where the file system keeps one; where statx itself is refused
// (old kernels, strict seccomp filters) fstatat still answers everything else.
bool StatAt(int dirFd, const char* name, HostStat& out)
{
    struct statx sx {};
    // AT_SYMLINK_NOFOLLOW describes a link itself, so a link counts as neither file nor folder.
    // The STATX_BTIME test below is needed because statx can succeed without a birth time.
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        out.mode = sx.stx_mode;
        out.uid = sx.stx_uid;
        out.size = sx.stx_size;
        out.accessed = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
        out.modified = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
        out.created = (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : 0;
        // The device number is built from major and minor, so it matches st_dev from the fstatat
        // branch.
        out.id = {uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), uint64_t(sx.stx_ino)};
        return true;
    }
    // Only a refused call falls back; any other error, such as ENOENT, is a failure.
    if (errno != ENOSYS && errno != EPERM) return false;
    struct stat st {};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.mode = st.st_mode;
    out.uid = st.st_uid;
    out.size = uint64_t(st.st_size);
    out.accessed = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    out.modified = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    out.created = 0;
    out.id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
}

// The program never changes its user, and this is asked for every file a scan finds.
uid_t OwnUser()
{
    // Read once on the first call and cached.
    static const uid_t user = geteuid();
    return user;
}

// For example, our own regular file "notes" with mode 0644 gives ARCHIVE only. Another user's
// ".cache" folder that we cannot write gives READONLY, HIDDEN, SYSTEM and DIRECTORY.
uint32_t AttributesOf(int dirFd, const char* name, std::string_view shownName, const HostStat& st)
{
    uint32_t attributes = 0;
    const bool isFile = S_ISREG(st.mode), isFolder = S_ISDIR(st.mode);
    const bool ours = st.uid == OwnUser();
    // For our own files the mode bit is the answer even for root, who may write anything;
    // for someone else's file what counts is whether we could write it.
    const bool writable = ours ? (st.mode & S_IWUSR) != 0 : faccessat(dirFd, name, W_OK, AT_EACCESS) == 0;
    if (!writable) attributes |= FILE_ATTRIBUTE_READONLY;
    if (!shownName.empty() && shownName.front() == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    // Links, devices, FIFOs, sockets and everything owned by another user count as system.
    if ((!isFile && !isFolder) || !ours) attributes |= FILE_ATTRIBUTE_SYSTEM;
    if (isFolder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (isFile) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    return attributes;
}

FileEntry MakeEntry(int dirFd, const char* name, std::string_view shownName, const HostStat& st)
{
    FileEntry entry;
    entry.name = std::string(shownName);
    entry.attributes = AttributesOf(dirFd, name, shownName, st);
    // Folders, links and other non-regular entries report size 0.
    entry.size = S_ISREG(st.mode) ? st.size : 0;
    entry.created = st.created;
    entry.accessed = st.accessed;
    entry.modified = st.modified;
    return entry;
}

std::optional<FileEntry> InfoOfHost(const std::string& hostPath)
{
    HostStat st;
    if (!StatAt(AT_FDCWD, hostPath.c_str(), st)) return std::nullopt;
    return MakeEntry(AT_FDCWD, hostPath.c_str(), LastComponent(hostPath), st);
}

// "?" takes one character, "*" takes any run, and letters compare ignoring ASCII case. Trace of
// "a*c" against "abbc": "a" matches, and the star records n=1. "c" fails against "b" twice, and
// each failure retries from the star one character later. Then "c" matches the last character and
// the pattern is used up, so the result is true.
bool MatchesWildcard(std::string_view pattern, std::string_view name)
{
    // Iterative matcher with one backtrack point: "*" retries from the last star only,
    // which keeps patterns like "*a*a*a" linear in practice.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ToLowerAscii(pattern[p]) == ToLowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Reads a folder through its descriptor so each entry is examined relative to it.
template <typename Visit>
bool VisitFolder(const std::string& hostFolder, Visit&& visit)
{
    // False only when the folder cannot be opened; a visitor that returns false stops the walk,
    // and the result is still true.
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir) return false;
    const int fd = dirfd(dir);
    while (dirent* d = readdir(dir)) {
        const std::string_view name = d->d_name;
        if (name == "." || name == "..") continue;
        // Names holding a backslash are skipped because no Windows-style path can name them.
        if (name.find('\\') != std::string_view::npos) continue;
        HostStat st;
        if (!StatAt(fd, d->d_name, st)) continue;   // gone since the listing was read
        if (!visit(MakeEntry(fd, d->d_name, name, st))) break;
    }
    closedir(dir);
    return true;
}

// Returns 0 or an errno value rather than -1, so the caller passes it straight to Fail.
int RenameNoReplaceHost(const char* from, const char* to)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS means the flag or the call is not supported; any other error, such as
    // EEXIST, is the answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing target just the
    // same, so it keeps the promise for files. Folders cannot be linked; refusing is safer than
    // a rename that might replace one.
    struct stat st {};
    if (lstat(from, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EINVAL;
    if (link(from, to) != 0) return errno;
    // If the source cannot be removed, the new link is removed as well, so the file is not left
    // under two names.
    if (unlink(from) != 0) {
        const int e = errno;
        unlink(to);
        return e;
    }
    return 0;
}

// Saturates: 5000000000 gives 4294967295.
uint32_t Clamp32(uint64_t v)
{
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

// Start values for names that must not collide: different per call and per process.
uint64_t NameSeed()
{
    // The counter makes two calls in the same clock tick differ.
    static uint64_t counter = 0;
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ (uint64_t(getpid()) << 20) ^ (++counter * 0x9E3779B97F4A7C15ull);
}

// Overloads for both flavours of strerror_r (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] std::string ErrorTextOf(const char* text, const char*) { return text ? text : ""; }
// With the XSI flavour, 0 means the text is in the buffer; anything else gives an empty text,
// which SystemErrorText replaces with "Error N".
[[maybe_unused]] std::string ErrorTextOf(int result, const char* buffer) { return result == 0 ? buffer : ""; }

} // namespace

// Counts 100-nanosecond units since 1601. Seconds 0 with nanoseconds 250 gives 116444736000000002,
// because the nanoseconds are truncated to 2 units. Times before 1601 give 0.
FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    constexpr int64_t kSecondsFrom1601 = 11644473600;
    const int64_t s = seconds + kSecondsFrom1601;
    if (s < 0) return 0;
    return FileTime(s) * 10000000u + FileTime(nanoseconds / 100);
}

std::optional<FileEntry> GetFileInfo(std::string_view path)
{
    const auto host = Host(path);
    if (!host) return std::nullopt;
    return InfoOfHost(*host);
}

// Works on a name relative to an open folder descriptor. On failure, out and id are left
// untouched.
bool GetFileInfoAt(int folderFd, const char* name, std::string_view shownName, FileEntry& out, FileId& id)
{
    HostStat st;
    if (!StatAt(folderFd, name, st)) return false;
    out = MakeEntry(folderFd, name, shownName, st);
    id = st.id;
    return true;
}

// Appends in readdir order without clearing entries. "." and ".." are left out.
bool ListFolder(std::string_view folder, std::vector<FileEntry>& entries)
{
    const auto host = Host(folder);
    if (!host) return false;
    return VisitFolder(*host, [&](FileEntry&& e) {
        entries.push_back(std::move(e));
        return true;
    });
}

// Returns only the first match, in readdir order.
std::optional<FileEntry> FindFirstFile(std::string_view pathPattern)
{
    // A pattern without a backslash has no folder part and gets no value.
    const size_t slash = pathPattern.rfind('\\');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view pattern = pathPattern.substr(slash + 1);
    // Without wildcards this is a plain lookup of that path. A trailing "\" leaves an empty
    // pattern and gets no value.
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        if (pattern.empty()) return std::nullopt;
        return GetFileInfo(pathPattern);
    }
    // "C:\*" lists the root, so keep its backslash; other folders go without.
    const std::string_view folder = pathPattern.substr(0, slash == 2 ? 3 : slash);
    const auto host = Host(folder);
    if (!host) return std::nullopt;
    // "*.*" is everything, names without a dot too.
    const bool all = pattern == "*.*";
    std::optional<FileEntry> found;
    VisitFolder(*host, [&](FileEntry&& e) {
        if (!all && !MatchesWildcard(pattern, e.name)) return true;
        found = std::move(e);
        return false;
    });
    return found;
}

uint32_t GetFileAttributes(std::string_view path)
{
    const auto info = GetFileInfo(path);
    return info ? info->attributes : INVALID_FILE_ATTRIBUTES;
}

// Only FILE_ATTRIBUTE_READONLY is acted on; other bits are ignored.
bool SetFileAttributes(std::string_view path, uint32_t attributes)
{
    const auto host = Host(path);
    if (!host) return false;
    struct stat st {};
    if (lstat(host->c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;   // a link has no mode of its own to change
    const bool wantReadOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Decided as AttributesOf reads it: the owner write bit for our own files, a write check for
    // others.
    const bool isReadOnly = st.st_uid == geteuid() ? (st.st_mode & S_IWUSR) == 0
                                                   : access(host->c_str(), W_OK) != 0;
    // A file already in the wanted state is not touched.
    if (wantReadOnly == isReadOnly) return true;
    mode_t mode = st.st_mode & 07777;
    // Mode 0664 made read-only becomes 0444; clearing read-only on 0444 gives 0644, because only
    // the owner bit is added.
    mode = wantReadOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(host->c_str(), mode) == 0;
}

// An unmapped path is reported as ENOENT, as in the calls below.
bool DeleteFile(std::string_view path, std::string* error)
{
    const auto host = Host(path);
    if (!host) return Fail(error, ENOENT);
    if (unlink(host->c_str()) != 0) return Fail(error, errno);
    return true;
}

bool CreateFolder(std::string_view path, std::string* error)
{
    const auto host = Host(path);
    if (!host) return Fail(error, ENOENT);
    // The process umask trims 0777.
    if (mkdir(host->c_str(), 0777) != 0) return Fail(error, errno);
    return true;
}

bool RemoveFolder(std::string_view path, std::string* error)
{
    const auto host = Host(path);
    if (!host) return Fail(error, ENOENT);
    if (rmdir(host->c_str()) != 0) return Fail(error, errno);
    return true;
}

bool RenameNoReplace(std::string_view from, std::string_view to, std::string* error)
{
    const auto hostFrom = Host(from);
    const auto hostTo = Host(to);
    if (!hostFrom || !hostTo) return Fail(error, ENOENT);
    if (const int e = RenameNoReplaceHost(hostFrom->c_str(), hostTo->c_str())) return Fail(error, e);
    return true;
}

// Unlike RenameNoReplace, a plain rename replaces an existing target.
bool ReplaceFile(std::string_view from, std::string_view to, std::string* error)
{
    const auto hostFrom = Host(from);
    const auto hostTo = Host(to);
    if (!hostFrom || !hostTo) return Fail(error, ENOENT);
    if (rename(hostFrom->c_str(), hostTo->c_str()) != 0) return Fail(error, errno);
    return true;
}

std::optional<std::string> ReadWholeFile(std::string_view path, std::string* error)
{
    const auto host = Host(path);
    if (!host) {
        Fail(error, ENOENT);
        return std::nullopt;
    }
    return ReadWholeHostFile(*host, error);
}

// Makes each prefix that ends before a "/", then the whole path: "/a/b" tries "/a" and then
// "/a/b". Levels that already exist are accepted, and the root is never made.
bool CreateHostFolders(const std::string& hostFolder)
{
    for (size_t i = 1; i <= hostFolder.size(); ++i) {
        if (i != hostFolder.size() && hostFolder[i] != '/') continue;
        if (mkdir(hostFolder.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::optional<std::string> ReadWholeHostFile(const std::string& hostPath, std::string* error)
{
    const std::optional<std::string> host = hostPath;
    const int fd = open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, errno);
        return std::nullopt;
    }
    std::string bytes;
    struct stat st {};
    // The reserve is only a size hint for regular files. The loop reads to end of file and retries
    // on EINTR.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(error, errno);
            close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, size_t(n));
    }
    close(fd);
    return bytes;
}

bool WriteWholeFile(std::string_view path, std::string_view bytes, std::string* error)
{
    const auto host = Host(path);
    if (!host) return Fail(error, ENOENT);
    return WriteWholeHostFile(*host, bytes, error);
}

// Writes a temporary sibling, syncs it and renames it over the target, so a reader sees either the
// old contents or the new.
bool WriteWholeHostFile(const std::string& hostPath, std::string_view bytes, std::string* error)
{
    const std::optional<std::string> host = hostPath;
    const std::string folder = FolderOfHost(*host);
    const std::string base(LastComponent(*host));

    std::string temp;
    int fd = -1;
    uint64_t seed = NameSeed();
    // Tries up to 100 names; any error other than EEXIST stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[24];
        // For base "x.ini" this gives a name like ".x.ini.0000002a~" in the same folder, so the
        // rename stays on one file system.
        std::snprintf(suffix, sizeof suffix, ".%08llx~", static_cast<unsigned long long>((seed + attempt) & 0xFFFFFFFFu));
        temp = folder + "/." + base + suffix;
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Fail(error, errno);
    }
    if (fd < 0) return Fail(error, EEXIST);

    // The replacement keeps the permissions of the file it replaces.
    struct stat old {};
    // The new file takes the old permission bits. With no regular file there, it keeps 0666
    // trimmed by the umask.
    if (stat(host->c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);

    int failure = 0;
    size_t done = 0;
    // EINTR is retried and partial writes are continued.
    while (done < bytes.size() && !failure) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR) failure = errno;
        } else {
            done += size_t(n);
        }
    }
    // Synced before the rename, so after a crash the name never points to unwritten data.
    if (!failure && fsync(fd) != 0) failure = errno;
    if (close(fd) != 0 && !failure) failure = errno;
    if (!failure && rename(temp.c_str(), host->c_str()) != 0) failure = errno;
    // On any failure the target is left as it was and the temporary file is removed.
    if (failure) {
        unlink(temp.c_str());
        return Fail(error, failure);
    }
    // Make the rename itself survive a crash; a failure here leaves the new file in place.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

// Creates an empty file named prefix plus hex number plus ".tmp" and returns its Windows-style
// path.
std::optional<std::string> GetTempFileName(std::string_view folder, std::string_view prefix)
{
    const auto host = Host(folder);
    if (!host) return std::nullopt;
    std::string windowsFolder(folder);
    if (windowsFolder.empty() || windowsFolder.back() != '\\') windowsFolder += '\\';
    std::string hostFolder = *host;
    if (hostFolder.empty() || hostFolder.back() != '/') hostFolder += '/';

    // Sixteen bits of number like the original call, starting at a different place each time
    // and walking on past names already taken.
    const uint32_t start = uint32_t(NameSeed() % 0xFFFFu);
    for (uint32_t i = 0; i < 0xFFFFu; ++i) {
        // With start 0xFFFE, i=0 gives 0xFFFF and i=1 wraps to 1. That number prints as "1",
        // giving "<prefix>1.tmp".
        const uint32_t number = (start + i) % 0xFFFFu + 1;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        const std::string name = std::string(prefix) + hex + ".tmp";
        // O_EXCL means a name already taken is never reused; the file is closed at once and serves
        // as the reservation.
        const int fd = open((hostFolder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return windowsFolder + name;
        }
        // Any error other than a taken name stops the search.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DiskSpaceEx> GetDiskFreeSpaceEx(std::string_view path)
{
    const auto host = Host(path);
    if (!host) return std::nullopt;
    struct statvfs sv {};
    if (statvfs(host->c_str(), &sv) != 0) return std::nullopt;
    // The fragment size is the unit, with the block size used when the fragment size is zero.
    const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    DiskSpaceEx space;
    // f_bavail counts the blocks an unprivileged caller may use; free comes from f_bfree, the
    // count of all free blocks.
    space.availableToCaller = uint64_t(sv.f_bavail) * unit;
    space.total = uint64_t(sv.f_blocks) * unit;
    space.free = uint64_t(sv.f_bfree) * unit;
    return space;
}

std::optional<DiskSpaceClusters> GetDiskFreeSpace(std::string_view root)
{
    const auto host = Host(root);
    if (!host) return std::nullopt;
    struct statvfs sv {};
    if (statvfs(host->c_str(), &sv) != 0) return std::nullopt;
    const uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    DiskSpaceClusters space;
    // A block is a cluster; callers multiply the parts back together, so split it into
    // 512-byte sectors where it divides evenly.
    if (unit >= 512 && unit % 512 == 0) {
        space.bytesPerSector = 512;
        space.sectorsPerCluster = Clamp32(unit / 512);
    } else {
        space.bytesPerSector = Clamp32(unit);
        space.sectorsPerCluster = 1;
    }
    space.freeClusters = Clamp32(sv.f_bavail);
    space.totalClusters = Clamp32(sv.f_blocks);
    return space;
}

std::optional<VolumeInfo> GetVolumeInformation(std::string_view root)
{
    // The drive is chosen by the path's leading letter only.
    const Drive* drive = Drives::Get().Find(DriveLetterOf(root));
    if (!drive) return std::nullopt;
    struct statvfs sv {};
    if (statvfs(drive->hostRoot.c_str(), &sv) != 0) return std::nullopt;
    VolumeInfo info;
    info.label = drive->label;
    const uint64_t fsid = uint64_t(sv.f_fsid);
    // The 64-bit id is folded to 32 bits by XOR of its halves.
    info.serial = uint32_t(fsid >> 32) ^ uint32_t(fsid);
    // "ext4" becomes "EXT4".
    info.fileSystem = ToUpper(drive->fsType);
    // A zero f_namemax leaves the default maxComponentLength.
    if (sv.f_namemax) info.maxComponentLength = Clamp32(sv.f_namemax);
    return info;
}

std::string SystemErrorText(int error)
{
    char buffer[256] = {};
    std::string text = ErrorTextOf(strerror_r(error, buffer, sizeof buffer), buffer);
    if (text.empty()) text = "Error " + std::to_string(error);
    return text;
}

} // namespace vl::platform
