#include "platform/Trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace vl::platform {

namespace {

// Trash and info names must leave room for ".trashinfo" within NAME_MAX.
constexpr size_t kMaxTrashName = 255 - 10;

std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string HomeTrashPath()
{
    return DataHome() + "/Trash";
}

std::string FolderOf(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string Join(const std::string& folder, std::string_view name)
{
    std::string out = folder;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

uint64_t ChangeTime(const struct stat& st)
{
    return uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec);
}

} // namespace

class TrashFolder {
public:
    TrashFolder() = default;
    TrashFolder(const TrashFolder&) = delete;
    TrashFolder& operator=(const TrashFolder&) = delete;
    ~TrashFolder()
    {
        if (filesFd_ >= 0) close(filesFd_);
        if (infoFd_ >= 0) close(infoFd_);
    }

    // Opens (creating as needed) the "files" and "info" folders below `root`.
    bool Open(const std::string& root)
    {
        if (!CreateHostFolders(root)) return SetError(errno);
        for (const char* sub : {"files", "info"})
            if (mkdir(Join(root, sub).c_str(), 0700) != 0 && errno != EEXIST) return SetError(errno);
        filesFd_ = open(Join(root, "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (filesFd_ < 0) return SetError(errno);
        infoFd_ = open(Join(root, "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (infoFd_ < 0) return SetError(errno);
        root_ = root;
        return true;
    }

    bool SetError(int code)
    {
        errorNumber_ = code;
        error_ = SystemErrorText(code);
        return false;
    }

    const std::string& Error() const { return error_; }
    int ErrorNumber() const { return errorNumber_; }
    bool Usable() const { return infoFd_ >= 0 && filesFd_ >= 0; }

    // Records the file's info, then moves it in from its open folder, under the name it gets
    // in "files". Returns 0 or the errno of the failure.
    int Put(int fromFolder, const std::string& fromName, const std::string& infoText, std::string& trashName)
    {
        const std::string_view base = Shortened(fromName);
        auto found = nextNumber_.find(base);
        if (found == nextNumber_.end()) found = nextNumber_.emplace(std::string(base), 1).first;
        unsigned& next = found->second;
        std::string candidate, infoName;
        for (;; ++next) {
            candidate.assign(base);
            if (next > 1) AppendDecimal(candidate += '.', next);
            (infoName = candidate) += ".trashinfo";
            const int fd = openat(infoFd_, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return errno;
            }
            int failure = WriteAll(fd, infoText);
            if (close(fd) != 0 && !failure) failure = errno;
            if (!failure) {
                failure = MoveIn(fromFolder, fromName, candidate);
                if (failure == EEXIST) {   // a file left in files/ without its info owns the name
                    unlinkat(infoFd_, infoName.c_str(), 0);
                    continue;
                }
            }
            if (failure) {
                unlinkat(infoFd_, infoName.c_str(), 0);
                return failure;
            }
            ++next;
            trashName = std::move(candidate);
            return 0;
        }
    }

    const std::string& Root() const { return root_; }
    int FilesFolder() const { return filesFd_; }

private:
    static int WriteAll(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            bytes.remove_prefix(size_t(n));
        }
        return 0;
    }

    int MoveIn(int fromFolder, const std::string& fromName, const std::string& candidate)
    {
#ifdef SYS_renameat2
        if (!noReplaceMissing_) {
            if (syscall(SYS_renameat2, fromFolder, fromName.c_str(), filesFd_, candidate.c_str(), RENAME_NOREPLACE) == 0)
                return 0;
            if (errno != EINVAL && errno != ENOSYS) return errno;
            noReplaceMissing_ = true;
        }
#endif
        // Without the kernel's help: check, then move. Only a race with another trasher of
        // the same name could slip between the two.
        struct stat st {};
        if (fstatat(filesFd_, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
        return renameat(fromFolder, fromName.c_str(), filesFd_, candidate.c_str()) == 0 ? 0 : errno;
    }

    // Names near NAME_MAX are cut at a character boundary so the info name still fits.
    static std::string_view Shortened(std::string_view name)
    {
        constexpr size_t limit = kMaxTrashName - 8;   // room for ".<number>"
        if (name.size() <= limit) return name;
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        return name.substr(0, cut);
    }

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::string root_;
    std::string error_;
    int errorNumber_ = 0;
    int filesFd_ = -1, infoFd_ = -1;
    bool noReplaceMissing_ = false;
    // Where the search for a free name resumes, for each name.
    std::unordered_map<std::string, unsigned, NameHash, std::equal_to<>> nextNumber_;
};

namespace {

bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The trash at the top of a mount other than the home one: an administrator's sticky
// ".Trash/$uid" when there is one, else our own ".Trash-$uid".
std::unique_ptr<TrashFolder> OpenTopTrash(const std::string& top)
{
    const std::string uid = std::to_string(getuid());
    auto trash = std::make_unique<TrashFolder>();
    const std::string shared = Join(top, ".Trash");
    struct stat st {};
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = Join(shared, uid);
        if ((mkdir(mine.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(mine) && trash->Open(mine))
            return trash;
        trash = std::make_unique<TrashFolder>();
    }
    const std::string own = Join(top, ".Trash-" + uid);
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        trash->SetError(errno);
        return trash;
    }
    if (!IsOwnPrivateFolder(own)) {
        trash->SetError(EACCES);   // a link or someone else's folder must not receive our files
        return trash;
    }
    trash->Open(own);
    return trash;
}

void AppendPercentEncoded(std::string& out, std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

const std::string& DeletionDate()
{
    // Formatting once per second is enough for a batch of thousands.
    static thread_local time_t lastSecond = -1;
    static thread_local std::string lastText;
    const time_t now = time(nullptr);
    if (now != lastSecond) {
        struct tm local {};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        lastText = text;
        lastSecond = now;
    }
    return lastText;
}

bool IsBelow(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

bool LiesInTrash(const std::string& hostPath)
{
    // Any user's ".Trash-<uid>" or ".Trash/<uid>" folder holds trashed files only.
    size_t start = 0;
    std::string_view previous;
    const std::string_view path = hostPath;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        const bool hasMore = end < path.size() && end + 1 < path.size();
        if (hasMore) {
            if (component.size() > 7 && component.substr(0, 7) == ".Trash-" && AllDigits(component.substr(7))) return true;
            if (previous == ".Trash" && AllDigits(component)) return true;
        }
        previous = component;
        start = end + 1;
    }
    return false;
}

} // namespace

// What identifies "the same file system" for a rename: the mount where the kernel reports it,
// so a bind mount of the home file system gets its own trash like any other mount; the device
// number alone where it does not.
std::optional<TrashMover::MountKey> TrashMover::KeyOf(const std::string& hostPath)
{
    struct statx sx {};
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_TYPE | STATX_MNT_ID, &sx) == 0) return KeyFrom(sx);
    struct stat st {};
    if (stat(hostPath.c_str(), &st) != 0) return std::nullopt;
    MountKey key;
    key.device = uint64_t(st.st_dev);
    return key;
}

std::optional<TrashMover::MountKey> TrashMover::KeyOfFolder(int folder)
{
    struct statx sx {};
    if (statx(folder, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &sx) != 0) return std::nullopt;
    return KeyFrom(sx);
}

// The device is numbered as in a FileId, so a found file's own id gives it.
TrashMover::MountKey TrashMover::KeyFrom(const struct statx& sx)
{
    MountKey key;
    key.device = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    if (sx.stx_mask & STATX_MNT_ID) key.mount = sx.stx_mnt_id;
    return key;
}

// The top of the mount holding `folder`: walk up while the parent is on the same mount.
std::string TrashMover::MountTop(std::string folder, const MountKey& key)
{
    while (folder != "/") {
        const std::string parent = FolderOf(folder);
        const auto parentKey = KeyOf(parent);
        if (!parentKey || !(*parentKey == key)) break;
        folder = parent;
    }
    return folder;
}

TrashMover::TrashMover() = default;
TrashMover::~TrashMover() = default;

std::vector<TrashOutcome> MoveToTrash(const std::vector<FoundFile>& files)
{
    return TrashMover().Move(files);
}

std::vector<TrashOutcome> TrashMover::Move(const std::vector<FoundFile>& files)
{
    std::vector<TrashOutcome> outcomes(files.size());
    FoundFiles& found = found_;
    for (size_t i = 0; i < files.size(); ++i) {
        TrashOutcome& outcome = outcomes[i];
        const FoundHandle file = found.Open(files[i]);
        if (file.state != FoundState::Same) {
            outcome.state = file.state;
            outcome.error = file.state == FoundState::Gone ? ENOENT : file.error;
            if (outcome.error) outcome.errorText = SystemErrorText(outcome.error);
            continue;
        }
        const std::optional<MountKey> key =
            file.mountKnown ? MountKey{files[i].id.device, file.mountId} : KeyOfFolder(file.folder);
        if (!key) {
            outcome.error = errno;
            outcome.errorText = SystemErrorText(errno);
            continue;
        }
        // The folder as the kernel knows it: its links resolved, so the top found from it is
        // the top of the file system that really holds the file.
        const std::string& folder = found.FolderPath(file);

        if (!homeTried_) {
            homeTried_ = true;
            homeTrash_ = std::make_unique<TrashFolder>();
            const std::string homeTrashPath = HomeTrashPath();
            if (homeTrash_->Open(homeTrashPath)) homeKey_ = KeyOf(homeTrashPath);
        }
        TrashFolder* trash = nullptr;
        std::string original = Join(folder, file.name);
        std::string_view recordedPath = original;
        if (homeKey_ && *homeKey_ == *key) {
            trash = homeTrash_.get();
        } else {
            auto& [slot, top] = otherTrashes_[*key];
            if (!slot) {
                top = MountTop(folder, *key);
                slot = OpenTopTrash(top);
            }
            trash = slot.get();
            // A top trash names its files relative to the top.
            if (top == "/") recordedPath.remove_prefix(1);
            else if (IsBelow(recordedPath, top)) recordedPath.remove_prefix(top.size() + 1);
        }
        if (!trash->Usable()) {
            outcome.error = trash->ErrorNumber();
            outcome.errorText = trash->Error();
            continue;
        }

        std::string info;
        info.reserve(64 + recordedPath.size() * 3);
        info = "[Trash Info]\nPath=";
        AppendPercentEncoded(info, recordedPath);
        ((info += "\nDeletionDate=") += DeletionDate()) += '\n';
        std::string trashName;
        if (const int failure = trash->Put(file.folder, file.name, info, trashName)) {
            outcome.error = failure;
            outcome.errorText = SystemErrorText(failure);
            continue;
        }
        outcome.trashed = true;
        struct stat st {};
        if (fstatat(trash->FilesFolder(), trashName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            outcome.where.id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
            outcome.where.changeTime = ChangeTime(st);
        }
        outcome.where.originalPath = std::move(original);
        outcome.where.trashFolder = trash->Root();
        outcome.where.trashName = std::move(trashName);
    }
    return outcomes;
}

TrashPlace TrashPlaces::Of(const std::string& resolvedFolder)
{
    if (!homeTrash_) {
        char resolved[PATH_MAX];
        homeTrash_ = realpath(HomeTrashPath().c_str(), resolved) ? std::string(resolved) : std::string();
    }
    const std::string& homeTrash = *homeTrash_;
    const bool haveHome = !homeTrash.empty();
    const std::string parent = FolderOf(resolvedFolder);
    const std::string_view last = std::string_view(resolvedFolder).substr(resolvedFolder.rfind('/') + 1);
    const std::string_view parentName = std::string_view(parent).substr(parent.rfind('/') + 1);
    const std::string grandParentName = FolderOf(parent).substr(FolderOf(parent).rfind('/') + 1);

    TrashPlace place;
    place.inTrash = (haveHome && (resolvedFolder == homeTrash || IsBelow(resolvedFolder, homeTrash))) ||
                    LiesInTrash(resolvedFolder + "/x");
    if (!place.inTrash || last != "files") return place;
    const bool topTrash = (parentName.size() > 7 && parentName.substr(0, 7) == ".Trash-" &&
                           AllDigits(parentName.substr(7))) ||
                          (grandParentName == ".Trash" && AllDigits(parentName));
    place.isFilesFolder = (haveHome && parent == homeTrash) || topTrash;
    return place;
}

TrashPlace PlaceInTrash(const std::string& resolvedFolder)
{
    return TrashPlaces().Of(resolvedFolder);
}

int DeleteFromTrash(const FoundHandle& file, const TrashPlace& place)
{
    if (const int failure = DeleteFound(file)) return failure;
    if (!place.isFilesFolder) return 0;
    // Its record sits beside "files" in "info"; reached from the open folder, never by a path.
    const int trash = openat(file.folder, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (trash < 0) return 0;
    const int info = openat(trash, "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(trash);
    if (info < 0) return 0;
    unlinkat(info, (file.name + ".trashinfo").c_str(), 0);
    close(info);
    return 0;
}

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

int MoveNoReplace(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName)
{
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A hard link fails on an existing name just the same; folders cannot be linked, and
    // refusing is safer than a rename that might replace one.
    if (linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) != 0) return errno == EPERM ? EINVAL : errno;
    if (unlinkat(fromFolder, fromName.c_str(), 0) != 0) {
        const int e = errno;
        unlinkat(toFolder, toName.c_str(), 0);
        return e;
    }
    return 0;
}

} // namespace

RestoreOutcome RestoreFromTrash(const TrashedFile& file)
{
    RestoreOutcome outcome;
    const size_t slash = file.originalPath.rfind('/');
    if (file.originalPath.empty() || file.originalPath.front() != '/' || slash == std::string::npos ||
        slash + 1 == file.originalPath.size() || file.trashName.empty() ||
        file.trashName.find('/') != std::string::npos) {
        outcome.error = EINVAL;
        return outcome;
    }
    const Fd files(open(Join(file.trashFolder, "files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!files.ok() || fstatat(files.get(), file.trashName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)} != file.id ||
        (file.changeTime != 0 && ChangeTime(st) != file.changeTime)) {
        outcome.state = RestoreState::NotInTrash;
        return outcome;
    }
    const std::string folder = slash == 0 ? "/" : file.originalPath.substr(0, slash);
    const std::string name = file.originalPath.substr(slash + 1);
    if (!CreateHostFolders(folder)) {
        outcome.error = errno;
        return outcome;
    }
    const Fd target(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!target.ok()) {
        outcome.error = errno;
        return outcome;
    }
    if (const int failure = MoveNoReplace(files.get(), file.trashName, target.get(), name)) {
        outcome.state = failure == EEXIST || failure == ENOTEMPTY ? RestoreState::Occupied : RestoreState::Failed;
        outcome.error = failure;
        return outcome;
    }
    const Fd info(open(Join(file.trashFolder, "info").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (info.ok()) unlinkat(info.get(), (file.trashName + ".trashinfo").c_str(), 0);
    outcome.state = RestoreState::Restored;
    return outcome;
}

} // namespace vl::platform
