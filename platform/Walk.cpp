#include "platform/Walk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vl::platform {
namespace {

// The kernel's record of getdents64.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

constexpr size_t kBatchBytes = 64 * 1024;

// open() for a host path of any length. A path the system refuses as too long is opened a
// piece at a time: each piece ends at a "/" and is shorter than PATH_MAX, and is opened as
// a folder relative to the one before it; the last piece gets `flags`.
int OpenAnyLength(const std::string& hostPath, int flags)
{
    if (hostPath.size() < PATH_MAX) return ::open(hostPath.c_str(), flags);
    int dir = AT_FDCWD;
    size_t start = 0;
    for (;;) {
        const size_t left = hostPath.size() - start;
        if (left < PATH_MAX) {
            const int fd = ::openat(dir, hostPath.c_str() + start, flags);
            const int error = errno;
            if (dir != AT_FDCWD) ::close(dir);
            errno = error;
            return fd;
        }
        const size_t cut = hostPath.rfind('/', start + PATH_MAX - 1);
        if (cut == std::string::npos || cut <= start) {
            if (dir != AT_FDCWD) ::close(dir);
            errno = ENAMETOOLONG;
            return -1;
        }
        // "/" alone is the root; other pieces leave their last "/" out.
        const std::string piece = hostPath.substr(start, cut == 0 ? 1 : cut - start);
        const int next = ::openat(dir, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir != AT_FDCWD) ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        start = cut + 1;
    }
}

// Up to `count` bytes from `offset` of an open file, which is closed afterwards; none when the
// read fails.
std::optional<std::string> ReadAndClose(int fd, uint64_t offset, size_t count)
{
    std::string bytes(count, '\0');
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

} // namespace

WalkFolder::~WalkFolder()
{
    Close();
}

WalkFolder::WalkFolder(WalkFolder&& other) noexcept : fd_(other.fd_), device_(other.device_), inode_(other.inode_)
{
    other.fd_ = -1;
}

WalkFolder& WalkFolder::operator=(WalkFolder&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        device_ = other.device_;
        inode_ = other.inode_;
        other.fd_ = -1;
    }
    return *this;
}

void WalkFolder::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool WalkFolder::Open(const std::string& hostPath)
{
    Close();
    const int fd = OpenAnyLength(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    return true;
}

bool WalkFolder::OpenForLookups(const std::string& hostPath)
{
    Close();
    fd_ = OpenAnyLength(hostPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    device_ = 0;
    inode_ = 0;
    return fd_ >= 0;
}

bool WalkFolder::OpenChild(const WalkFolder& parent, const char* name)
{
    Close();
    if (parent.fd_ < 0) return false;
    const int fd = ::openat(parent.fd_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A mount point shows the device of the mounted file system once opened.
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != parent.device_) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = uint64_t(st.st_dev);
    inode_ = uint64_t(st.st_ino);
    return true;
}

bool WalkFolder::OpenParentOf(const WalkFolder& child, uint64_t device, uint64_t inode)
{
    Close();
    if (child.fd_ < 0) return false;
    const int fd = ::openat(child.fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A folder moved away meanwhile has another parent now; that one is not ours to walk.
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != device || uint64_t(st.st_ino) != inode) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = device;
    inode_ = inode;
    return true;
}

long WalkFolder::ReadBatch(int fd, std::vector<char>& buffer)
{
    if (buffer.size() < kBatchBytes) buffer.resize(kBatchBytes);
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EINVAL && buffer.size() < 16 * kBatchBytes) {
            buffer.resize(buffer.size() * 2);   // a name longer than the buffer holds
            continue;
        }
        return -1;
    }
}

size_t DecodeWalkEntry(const std::vector<char>& buffer, size_t offset, RawWalkEntry& entry)
{
    const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.data() + offset);
    const size_t next = offset + d->d_reclen;
    const char* name = d->d_name;
    entry.name = nullptr;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) return next;
    const size_t length = std::strlen(name);
    if (std::memchr(name, '\\', length)) return next;
    entry.name = name;
    entry.length = length;
    switch (d->d_type) {
    case DT_DIR: entry.kind = WalkEntryKind::Folder; break;
    case DT_UNKNOWN: entry.kind = WalkEntryKind::Unknown; break;
    case DT_LNK: entry.kind = WalkEntryKind::Link; break;
    default: entry.kind = WalkEntryKind::File; break;
    }
    return next;
}

bool WalkFolder::Stat(const char* name, WalkStat& out) const
{
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.isFolder = S_ISDIR(st.st_mode);
    out.isLink = S_ISLNK(st.st_mode);
    out.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    return true;
}

bool WalkFolder::EntriesReadable() const
{
    // Looking "." up in the folder takes the same search permission as any of its names.
    return fd_ >= 0 && ::faccessat(fd_, ".", X_OK, AT_EACCESS) == 0;
}

std::optional<uint64_t> HostFileSize(const std::string& hostPath)
{
    struct stat st {};
    if (hostPath.size() < PATH_MAX) {
        if (::fstatat(AT_FDCWD, hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    } else {
        const size_t slash = hostPath.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        const int dir = OpenAnyLength(hostPath.substr(0, slash), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return std::nullopt;
        const int result = ::fstatat(dir, hostPath.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW);
        ::close(dir);
        if (result != 0) return std::nullopt;
    }
    return S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

std::optional<std::string> ReadHostBytes(const std::string& hostPath, uint64_t offset, size_t count)
{
    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO named like a waste file must not make the
    // scanner read elsewhere or hang.
    const int fd = OpenAnyLength(hostPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadAndClose(fd, offset, count);
}

void EntryPlace::SetFolder(std::string hostFolder)
{
    hostFolder_ = std::move(hostFolder);
    if (hostFolder_.empty() || hostFolder_.back() != '/') hostFolder_ += '/';
    // Room for a name of the longest length a file system gives.
    byPath_ = hostFolder_.size() + NAME_MAX < PATH_MAX;
    if (byPath_) opened_.Close();
    else opened_.OpenForLookups(hostFolder_);
}

const char* EntryPlace::Name(std::string_view name)
{
    if (byPath_) name_.assign(hostFolder_).append(name);
    else name_.assign(name);
    return name_.c_str();
}

bool EntryExistsAt(int folderFd, const char* name)
{
    struct stat st {};
    return folderFd >= 0 && ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> ReadBytesAt(int folderFd, const char* name, uint64_t knownSize, uint64_t offset,
                                       size_t count)
{
    if (folderFd < 0 && folderFd != AT_FDCWD) return std::nullopt;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return ReadAndClose(fd, offset, offset >= knownSize ? 0 : size_t(std::min<uint64_t>(count, knownSize - offset)));
}

} // namespace vl::platform
