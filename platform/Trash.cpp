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

uint64_t Nanoseconds(const struct statx_timestamp& t)
{
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

int WriteAll(int fd, std::string_view bytes)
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

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string_view LastName(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

bool IsBelow(std::string_view path, std::string_view folder)
{
    return path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

// The path a trash's ".trashinfo" names: a top trash (".Trash-$uid", ".Trash/$uid") names its
// files relative to the top of its file system, the home trash by their whole path.
std::string_view RecordedPath(const std::string& trashFolder, std::string_view originalPath)
{
    const std::string_view last = LastName(trashFolder);
    const std::string parent = FolderOf(trashFolder);
    std::string top;
    if (last.size() > 7 && last.substr(0, 7) == ".Trash-" && AllDigits(last.substr(7))) top = parent;
    else if (AllDigits(last) && LastName(parent) == ".Trash") top = FolderOf(parent);
    else return originalPath;
    if (top == "/") return originalPath.substr(1);
    if (IsBelow(originalPath, top)) return originalPath.substr(top.size() + 1);
    return originalPath;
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

// The "Path=" line of a trashed file's info, line end included.
std::string InfoPathLine(const std::string& trashFolder, std::string_view originalPath)
{
    const std::string_view recorded = RecordedPath(trashFolder, originalPath);
    std::string line;
    line.reserve(8 + recorded.size() * 3);
    line = "Path=";
    AppendPercentEncoded(line, recorded);
    line += '\n';
    return line;
}

std::string InfoText(const std::string& trashFolder, std::string_view originalPath, const std::string& date)
{
    return "[Trash Info]\n" + InfoPathLine(trashFolder, originalPath) + "DeletionDate=" + date + '\n';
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

    // Finds a free name in "files" (with a free info name beside it), tells the log, records the
    // file's info and moves the file in from its open folder. Returns 0 or the errno of the
    // failure; `where.trashName` is the name it got.
    int Put(int fromFolder, const std::string& fromName, const std::string& infoText, const std::string& date,
            TrashedFile& where, TrashLog* log)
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
            // A file left in files/ without its info owns its name as much as an info does. Asked
            // before the log hears of the name, so that a log is written once per file.
            if (Exists(infoFd_, infoName) || Exists(filesFd_, candidate)) continue;
            where.trashName = candidate;
            if (log) log->Moving(where, date);
            int failure = 0;
            const int fd = openat(infoFd_, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                failure = errno;
            } else {
                failure = WriteAll(fd, infoText);
                if (close(fd) != 0 && !failure) failure = errno;
                if (!failure) failure = MoveIn(fromFolder, fromName, candidate);
                // The info goes before the log forgets the move: a kill in between leaves a
                // record of a move that did not happen, never an info without its file.
                if (failure) unlinkat(infoFd_, infoName.c_str(), 0);
            }
            if (failure) {
                if (log) log->NotMoved(where);
                if (failure == EEXIST) continue;   // another program's trashing took the name meanwhile
                where.trashName.clear();
                return failure;
            }
            ++next;
            return 0;
        }
    }

    const std::string& Root() const { return root_; }

private:
    static bool Exists(int folder, const std::string& name)
    {
        struct stat st {};
        return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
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

std::vector<TrashOutcome> MoveToTrash(const std::vector<FoundFile>& files, TrashLog* log)
{
    return TrashMover().Move(files, log);
}

std::vector<TrashOutcome> TrashMover::Move(const std::vector<FoundFile>& files, TrashLog* log)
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
        if (homeKey_ && *homeKey_ == *key) {
            trash = homeTrash_.get();
        } else {
            auto& [slot, top] = otherTrashes_[*key];
            if (!slot) {
                top = MountTop(folder, *key);
                slot = OpenTopTrash(top);
            }
            trash = slot.get();
        }
        if (!trash->Usable()) {
            outcome.error = trash->ErrorNumber();
            outcome.errorText = trash->Error();
            continue;
        }

        TrashedFile& where = outcome.where;
        where.originalPath = Join(folder, file.name);
        where.trashFolder = trash->Root();
        where.id = files[i].id;   // the move keeps it
        where.birthTime = file.birthTime;
        const std::string& date = DeletionDate();
        const std::string info = InfoText(where.trashFolder, where.originalPath, date);
        if (const int failure = trash->Put(file.folder, file.name, info, date, where, log)) {
            where = {};
            outcome.error = failure;
            outcome.errorText = SystemErrorText(failure);
            continue;
        }
        outcome.trashed = true;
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

std::optional<int64_t> ParseDeletionDate(std::string_view text)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    auto number = [&](size_t at, size_t length) -> std::optional<int> {
        const std::string_view part = text.substr(at, length);
        return AllDigits(part) ? std::optional<int>(std::stoi(std::string(part))) : std::nullopt;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    struct tm local {};
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    local.tm_isdst = -1;   // whatever daylight saving time said on that day
    const time_t when = mktime(&local);
    if (when == time_t(-1)) return std::nullopt;
    return int64_t(when);
}

TrashEntryAge TrashEntryOf(const std::string& hostPath)
{
    TrashEntryAge age;
    // The folders are resolved as the Trash resolves them when it takes a file; the name is not,
    // since a trashed link is an entry of its own.
    char resolved[PATH_MAX];
    if (!realpath(FolderOf(hostPath).c_str(), resolved)) return age;
    const std::string path = Join(resolved, LastName(hostPath));
    const std::string uid = std::to_string(getuid());
    std::string homeTrash;
    if (realpath(HomeTrashPath().c_str(), resolved)) homeTrash = resolved;

    // The nearest "files" folder of a trash above the file.
    for (size_t at = path.find("/files/"); at != std::string::npos; at = path.find("/files/", at + 1)) {
        const std::string trash = path.substr(0, at);
        const std::string_view last = LastName(trash);
        const std::string parent = FolderOf(trash);   // held: parentLast points into it
        const std::string_view parentLast = LastName(parent);
        const bool home = !homeTrash.empty() && trash == homeTrash;
        const bool top = (last.size() > 7 && last.substr(0, 7) == ".Trash-" && AllDigits(last.substr(7))) ||
                         (parentLast == ".Trash" && AllDigits(last));
        if (!home && !top) continue;
        age.inFiles = true;
        age.ownTrash = home || last == ".Trash-" + uid || (parentLast == ".Trash" && last == uid);
        const size_t nameStart = at + 7;
        const std::string entry = path.substr(nameStart, path.find('/', nameStart) - nameStart);
        std::FILE* info = std::fopen(Join(Join(trash, "info"), entry + ".trashinfo").c_str(), "re");
        if (!info) return age;
        char line[4096];
        while (std::fgets(line, sizeof line, info)) {
            std::string_view text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            if (text.substr(0, 13) == "DeletionDate=") age.deletedAt = ParseDeletionDate(text.substr(13));
        }
        std::fclose(info);
        return age;
    }
    return age;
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

namespace {

enum class Held : uint8_t { Yes, Changed, No };

// Whether `name` in `folder` is the recorded file: the same device and inode and, where both are
// known, the same birth time. An old record's change time stands in for the birth time in the
// Trash only (moving a file changes it); there a different one leaves the question open.
Held IsRecordedFile(int folder, const std::string& name, const TrashedFile& file, bool inTrash)
{
    struct statx sx {};
    if (folder < 0 || statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_CTIME, &sx) != 0)
        return Held::No;
    if (FileId{uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor)), uint64_t(sx.stx_ino)} != file.id) return Held::No;
    if (file.birthTime != 0 && (sx.stx_mask & STATX_BTIME))
        return Nanoseconds(sx.stx_btime) == file.birthTime ? Held::Yes : Held::No;
    if (inTrash && file.changeTime != 0 && Nanoseconds(sx.stx_ctime) != file.changeTime) return Held::Changed;
    return Held::Yes;
}

std::optional<std::string> ReadSmallFile(int folder, const std::string& name)
{
    const Fd fd(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return text;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || text.size() > (size_t(1) << 20)) return std::nullopt;
        text.append(buffer, size_t(n));
    }
}

void WriteNewFile(int folder, const std::string& name, std::string_view bytes)
{
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const int failure = WriteAll(fd, bytes);
    if (close(fd) != 0 || failure) unlinkat(folder, name.c_str(), 0);
}

int OpenTrashPart(const TrashedFile& file, const char* part)
{
    return open(Join(file.trashFolder, part).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool AlreadyBack(const std::string& folder, const std::string& name, const TrashedFile& file)
{
    int fd = -1, error = 0;
    if (OpenRecordedFolder(folder, false, fd, error) != FoundState::Same) return false;
    const Fd open(fd);
    return IsRecordedFile(open.get(), name, file, false) == Held::Yes;
}

} // namespace

bool TrashHolds(const TrashedFile& file)
{
    const Fd files(OpenTrashPart(file, "files"));
    return IsRecordedFile(files.get(), file.trashName, file, true) != Held::No;
}

RestoreOutcome RestoreFromTrash(const TrashedFile& file, const std::string& deletionDate)
{
    RestoreOutcome outcome;
    const size_t slash = file.originalPath.rfind('/');
    if (file.originalPath.empty() || file.originalPath.front() != '/' || slash == std::string::npos ||
        slash + 1 == file.originalPath.size() || file.trashName.empty() ||
        file.trashName.find('/') != std::string::npos) {
        outcome.error = EINVAL;
        return outcome;
    }
    const std::string folder = slash == 0 ? "/" : file.originalPath.substr(0, slash);
    const std::string name = file.originalPath.substr(slash + 1);
    const Fd files(OpenTrashPart(file, "files"));
    switch (IsRecordedFile(files.get(), file.trashName, file, true)) {
    case Held::No:
        outcome.state = AlreadyBack(folder, name, file) ? RestoreState::Restored : RestoreState::NotInTrash;
        return outcome;
    case Held::Changed:
        outcome.state = RestoreState::Changed;
        return outcome;
    case Held::Yes:
        break;
    }

    int folderFd = -1;
    const FoundState way = OpenRecordedFolder(folder, true, folderFd, outcome.error);
    const Fd target(folderFd);
    if (way != FoundState::Same) {
        outcome.state = way == FoundState::LinkOnPath ? RestoreState::LinkOnPath
                        : way == FoundState::Replaced ? RestoreState::Occupied
                                                      : RestoreState::Failed;
        if (way == FoundState::Replaced) outcome.error = ENOTDIR;
        if (way == FoundState::Gone) outcome.error = ENOENT;
        return outcome;
    }
    struct stat st {};
    if (fstatat(target.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        outcome.state = RestoreState::Occupied;   // said before the info is touched
        outcome.error = EEXIST;
        return outcome;
    }

    const Fd info(OpenTrashPart(file, "info"));
    const std::string infoName = file.trashName + ".trashinfo";
    const std::optional<std::string> infoText = info.ok() ? ReadSmallFile(info.get(), infoName) : std::nullopt;
    if (info.ok()) unlinkat(info.get(), infoName.c_str(), 0);
    if (const int failure = MoveNoReplace(files.get(), file.trashName, target.get(), name)) {
        // The file stays, and with it an info the desktop can restore it by: the one it had, or
        // a new one when it had none (an undo was killed before it could put it back) or only
        // part of one (the process that wrote it was).
        const bool whole = infoText && infoText->ends_with('\n') && infoText->find("\nDeletionDate=") != std::string::npos;
        if (info.ok())
            WriteNewFile(info.get(), infoName,
                         whole ? *infoText
                               : InfoText(file.trashFolder, file.originalPath,
                                          deletionDate.empty() ? DeletionDate() : deletionDate));
        outcome.state = failure == EEXIST || failure == ENOTEMPTY ? RestoreState::Occupied : RestoreState::Failed;
        outcome.error = failure;
        return outcome;
    }
    outcome.state = RestoreState::Restored;
    return outcome;
}

void RemoveUnmovedInfo(const TrashedFile& file, const std::string& deletionDate)
{
    const Fd files(OpenTrashPart(file, "files")), info(OpenTrashPart(file, "info"));
    struct stat st {};
    if (!files.ok() || !info.ok() || file.trashName.empty() || file.trashName.find('/') != std::string::npos ||
        fstatat(files.get(), file.trashName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return;
    const std::string infoName = file.trashName + ".trashinfo";
    // The kill may have come while the info was being written: any start of it is ours.
    const std::optional<std::string> text = ReadSmallFile(info.get(), infoName);
    if (text && InfoText(file.trashFolder, file.originalPath, deletionDate).starts_with(*text))
        unlinkat(info.get(), infoName.c_str(), 0);
}

} // namespace vl::platform
