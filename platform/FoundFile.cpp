#include "platform/FoundFile.h"

#include <cerrno>
#include <climits>
#include <string_view>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vl::platform {
namespace {

FileId IdOf(const struct stat& st)
{
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The walk records plain names only: no empty part, no "." or "..", nothing absolute.
bool PlainRelative(std::string_view relative)
{
    if (relative.empty() || relative.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == relative.size()) return true;
        start = end + 1;
    }
}

// Why the folder `name` below `at` could not be opened without following a link.
FoundState Classify(int at, const std::string& name, int openError, int& error)
{
    struct stat st {};
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return FoundState::Gone;
        error = errno;
        return FoundState::Unreachable;
    }
    if (S_ISLNK(st.st_mode)) return FoundState::LinkOnPath;
    if (!S_ISDIR(st.st_mode)) return FoundState::Replaced;
    error = openError;
    return FoundState::Unreachable;
}

// The whole way in one call where the kernel can refuse every link on it; -1 otherwise (the
// caller then goes name by name, which also tells why a way is refused).
int OpenBeneath(int at, const std::string& path)
{
#ifdef SYS_openat2
    open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return int(syscall(SYS_openat2, at, path.c_str(), &how, sizeof how));
#else
    (void)at;
    (void)path;
    return -1;
#endif
}

// The folders of `below` one after another from `at`, never through a link; with `create`, a
// missing one is made first. The open last folder, or -1 with the state of the refused one.
int OpenNameByName(int at, std::string_view below, bool create, FoundState& state, int& error)
{
    const int start = at;
    size_t begin = 0;
    while (begin < below.size()) {
        size_t end = below.find('/', begin);
        if (end == std::string_view::npos) end = below.size();
        const std::string part(below.substr(begin, end - begin));
        int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool made = true;
        if (next < 0 && errno == ENOENT && create) {
            made = mkdirat(at, part.c_str(), 0700) == 0 || errno == EEXIST;
            if (made) next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int openError = errno;
            state = made ? Classify(at, part, openError, error) : FoundState::Unreachable;
            if (!made) error = openError;
            if (at != start) close(at);
            return -1;
        }
        if (at != start) close(at);
        at = next;
        begin = end + 1;
    }
    state = FoundState::Same;
    return at == start ? fcntl(start, F_DUPFD_CLOEXEC, 0) : at;
}

} // namespace

bool RecordFoundFile(const std::string& anchor, const std::string& relative, FoundFile& out)
{
    struct stat folder {}, file {};
    if (stat(anchor.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return false;
    const std::string path = anchor.empty() || anchor.back() == '/' ? anchor + relative : anchor + "/" + relative;
    if (lstat(path.c_str(), &file) != 0) return false;
    out = FoundFile{anchor, IdOf(folder), relative, IdOf(file)};
    return true;
}

FoundFiles::~FoundFiles()
{
    CloseFolder();
    CloseAnchor();
}

void FoundFiles::CloseFolder()
{
    if (folderFd_ >= 0) close(folderFd_);
    folderFd_ = -1;
    folderBelow_.clear();
    folderPath_.clear();
}

void FoundFiles::CloseAnchor()
{
    if (anchorFd_ >= 0) close(anchorFd_);
    anchorFd_ = -1;
    anchorPath_.clear();
    anchorResolved_.clear();
}

FoundState FoundFiles::OpenAnchor(const FoundFile& file, int& error)
{
    if (anchorFd_ >= 0 && anchorPath_ == file.anchor && anchorId_ == file.anchorId) return FoundState::Same;
    CloseFolder();
    CloseAnchor();
    const int fd = open(file.anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return FoundState::Gone;
        if (errno == ENOTDIR) return FoundState::Replaced;
        error = errno;
        return FoundState::Unreachable;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || IdOf(st) != file.anchorId) {
        close(fd);
        // Followed like the walk followed it, the anchor leads elsewhere now; say so when a link
        // has taken its place.
        struct stat own {};
        const bool link = lstat(file.anchor.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        return link ? FoundState::LinkOnPath : FoundState::Replaced;
    }
    anchorFd_ = fd;
    anchorPath_ = file.anchor;
    anchorId_ = file.anchorId;
    return FoundState::Same;
}

FoundState FoundFiles::OpenFolder(std::string_view folder, int& error)
{
    // The open folder always lies below the open anchor: a new anchor closes it.
    if (folderFd_ >= 0 && folder == folderBelow_) return FoundState::Same;
    CloseFolder();
    std::string below(folder);
    int fd = below.empty() ? fcntl(anchorFd_, F_DUPFD_CLOEXEC, 0) : OpenBeneath(anchorFd_, below);
    if (fd < 0 && !below.empty()) {
        FoundState state = FoundState::Same;
        fd = OpenNameByName(anchorFd_, below, false, state, error);
        if (fd < 0) return state;
    }
    if (fd < 0) {
        error = errno;
        return FoundState::Unreachable;
    }
    folderFd_ = fd;
    folderBelow_ = std::move(below);
    return FoundState::Same;
}

FoundHandle FoundFiles::Open(const FoundFile& file)
{
    FoundHandle handle;
    if (!PlainRelative(file.relative)) {
        // A drive root, or a record no walk could have made.
        handle.state = FoundState::Unreachable;
        handle.error = file.relative.empty() ? EPERM : EINVAL;
        return handle;
    }
    handle.state = OpenAnchor(file, handle.error);
    if (handle.state != FoundState::Same) return handle;
    const size_t slash = file.relative.rfind('/');
    const std::string_view relative = file.relative;
    handle.state = OpenFolder(slash == std::string::npos ? std::string_view() : relative.substr(0, slash), handle.error);
    if (handle.state != FoundState::Same) return handle;

    std::string name = slash == std::string::npos ? file.relative : file.relative.substr(slash + 1);
    struct statx sx {};
    if (statx(folderFd_, name.c_str(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MNT_ID | STATX_BTIME, &sx) != 0) {
        handle.error = errno;
        handle.state = errno == ENOENT ? FoundState::Gone : FoundState::Unreachable;
        return handle;
    }
    // A record without an identity cannot be checked, so it is never acted on.
    const FileId id{uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), uint64_t(sx.stx_ino)};
    if (file.id == FileId{} || id != file.id) {
        handle.state = FoundState::Replaced;
        return handle;
    }
    handle.state = FoundState::Same;
    handle.folder = folderFd_;
    handle.name = std::move(name);
    handle.size = S_ISREG(sx.stx_mode) ? uint64_t(sx.stx_size) : 0;
    if (sx.stx_mask & STATX_BTIME)
        handle.birthTime = uint64_t(sx.stx_btime.tv_sec) * 1000000000u + uint64_t(sx.stx_btime.tv_nsec);
    handle.mountKnown = (sx.stx_mask & STATX_MNT_ID) && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                        !(sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (handle.mountKnown) handle.mountId = sx.stx_mnt_id;
    return handle;
}

const std::string& FoundFiles::FolderPath(const FoundHandle& handle)
{
    if (!folderPath_.empty() || handle.folder != folderFd_ || folderFd_ < 0) return folderPath_;
    if (anchorResolved_.empty()) {
        char target[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(anchorFd_);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // Without /proc the anchor's own path leads there, as the walk went.
        anchorResolved_ = n > 0 ? std::string(target, size_t(n)) : anchorPath_;
    }
    // Every folder below the anchor was opened by its exact name, never through a link.
    folderPath_ = anchorResolved_;
    if (!folderBelow_.empty()) folderPath_.append(folderPath_.back() == '/' ? "" : "/").append(folderBelow_);
    return folderPath_;
}

int DeleteFound(const FoundHandle& handle)
{
    if (handle.state != FoundState::Same || handle.folder < 0) return ENOENT;
    return unlinkat(handle.folder, handle.name.c_str(), 0) == 0 ? 0 : errno;
}

FoundState OpenRecordedFolder(const std::string& path, bool create, int& fd, int& error)
{
    fd = -1;
    const size_t first = path.find_first_not_of('/');
    if (path.empty() || path.front() != '/') {
        error = EINVAL;
        return FoundState::Unreachable;
    }
    const int root = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error = errno;
        return FoundState::Unreachable;
    }
    const std::string below = first == std::string::npos ? std::string() : path.substr(first);
    if (!below.empty() && !PlainRelative(below)) {
        close(root);
        error = EINVAL;
        return FoundState::Unreachable;
    }
    if (below.empty()) {
        fd = root;
        return FoundState::Same;
    }
    FoundState state = FoundState::Same;
    fd = OpenBeneath(root, below);
    if (fd < 0) fd = OpenNameByName(root, below, create, state, error);
    close(root);
    return state;
}

} // namespace vl::platform
