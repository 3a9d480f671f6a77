/*
 * Maps host folders to Windows-style drive letters and back. Reload builds the drive list from
 * /proc/self/mountinfo, with "/" as C: and each further file system on the next letter from D:,
 * then lets registry values replace, add or remove letters, then reapplies the letters that Lend
 * gave out. ToWindows picks the drive with the longest matching root. ToHost rebuilds the host
 * path and, when the exact spelling does not exist, matches each name case-insensitively through a
 * shared per-folder listing cache.
 */
#include "platform/Drives.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace vl::platform {
namespace {

// Under this key a value named after a letter gives that letter's host folder. Optional
// "<letter>.Type", ".Label" and ".FileSystem" values go with it, along with an "Exclusive" switch.
constexpr const char* kDriveMapKey = "Software\\Velmora\\Drives";
// Host folders that stand for the Windows, System and Temp folders.
constexpr const char* kFoldersKey = "Software\\Velmora\\Folders";

struct Mount {
    std::string point;
    std::string fsType;
    std::string source;
    std::string device;   // "major:minor"
};

// Mount points in /proc/self/mountinfo escape blanks and a few other bytes as "\ooo".
std::string UnescapeMount(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by a digit, with three characters after it, is decoded as an
        // octal byte, so "\040" becomes a blank.
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += char(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<Mount> ReadMounts()
{
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, options, word;
        // The fixed fields come first. Optional fields then run up to the lone "-", after which
        // come the file system type and the mount source.
        fields >> id >> parent >> device >> root >> point >> options;
        while (fields >> word && word != "-") {
        }
        Mount m;
        fields >> m.fsType >> m.source;
        m.point = UnescapeMount(point);
        m.source = UnescapeMount(m.source);
        m.device = device;
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool Under(const std::string& path, const std::string& folder)
{
    // Matches only at a component boundary: "/mnt/a" is under "/mnt" but "/mntx" is not. With
    // folder "/", only "/" itself matches.
    return path == folder || path.starts_with(folder + "/");
}

bool IsNetworkType(const std::string& fs)
{
    static const std::set<std::string> types = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs",
                                                "ceph", "glusterfs", "fuse.glusterfs", "afs", "9p"};
    return types.count(fs) != 0;
}

bool IsRemovableDevice(const std::string& device)
{
    // A partition's own folder has no "removable"; its disk (the parent folder) has.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in("/sys/dev/block/" + device + rel);
        char c = 0;
        // The first character of the sysfs flag decides. A missing file moves on to the parent
        // disk, and when neither file can be read the device counts as not removable.
        if (in >> c) return c == '1';
    }
    return false;
}

std::string LabelOf(const std::string& source)
{
    // The source is resolved first so that it compares equal to the resolved by-label links. A
    // source that is not a path gives no label.
    char* real = ::realpath(source.c_str(), nullptr);
    if (!real) return {};
    std::string device = real;
    std::free(real);
    std::string label;
    if (DIR* dir = ::opendir("/dev/disk/by-label")) {
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::string link = std::string("/dev/disk/by-label/") + e->d_name;
            char* target = ::realpath(link.c_str(), nullptr);
            // When several links point at the same device, the last one read wins.
            if (target && device == target) label = UnescapeMount(std::string(e->d_name));
            std::free(target);
        }
        ::closedir(dir);
    }
    // by-label escapes blanks as "\x20".
    size_t pos;
    while ((pos = label.find("\\x20")) != std::string::npos) label.replace(pos, 4, " ");
    return label;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive type of a mount, or 0 when it is not a drive (pseudo and system-internal mounts).
unsigned DriveTypeOfMount(const Mount& m)
{
    // System and pseudo folders never become drives, and neither does anything under /run except
    // mounts under /run/media.
    for (const char* system : {"/proc", "/sys", "/dev", "/boot", "/snap"})
        if (Under(m.point, system)) return 0;
    if (Under(m.point, "/run") && !Under(m.point, "/run/media")) return 0;
    if (m.fsType == "tmpfs" || m.fsType == "ramfs") return DRIVE_RAMDISK;
    if (m.fsType == "iso9660" || m.fsType == "udf") return DRIVE_CDROM;
    if (IsNetworkType(m.fsType)) return DRIVE_REMOTE;
    // Squashfs images and any source not under /dev/ are not drives.
    if (m.fsType == "squashfs" || !m.source.starts_with("/dev/")) return 0;
    return IsRemovableDevice(m.device) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

std::vector<Drive> DefaultDrives()
{
    std::vector<Drive> drives;
    std::set<std::string> devicesTaken;
    std::vector<Mount> mounts = ReadMounts();
    // "/" is C: whatever it is (in a container it is an overlay).
    for (const Mount& m : mounts) {
        if (m.point != "/") continue;
        drives.clear();
        drives.push_back(Drive{'C', "/", DRIVE_FIXED, m.fsType, m.source, LabelOf(m.source)});
        devicesTaken = {m.device};
    }
    if (drives.empty()) drives.push_back(Drive{'C', "/", DRIVE_FIXED, "", "", ""});
    // Further drives take D: to Z: in mountinfo order, and mounts beyond Z: get no letter.
    char next = 'D';
    for (const Mount& m : mounts) {
        if (m.point == "/" || next > 'Z') continue;
        unsigned type = DriveTypeOfMount(m);
        // One letter per file system: bind mounts of a file system already on a drive are
        // reached through that drive.
        if (type == 0 || devicesTaken.count(m.device) || !IsFolder(m.point)) continue;
        devicesTaken.insert(m.device);
        drives.push_back(Drive{next++, m.point, type, m.fsType, m.source, LabelOf(m.source)});
    }
    return drives;
}

std::string StripTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Case-insensitive lookup of one name in a host folder, with the folder's listing cached
// until the folder changes.
class FolderNameCache {
public:
    // A folder that cannot be stat'ed finds nothing. Its listing is rebuilt whenever the folder's
    // modification time or inode differs from the cached values, so a new entry is filled on first
    // use and a changed folder is listed again.
    std::optional<std::string> Find(const std::string& folder, const std::string& name)
    {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
        // One lock covers the refresh and the lookup, so concurrent callers of the shared cache
        // never read a half-filled listing.
        std::lock_guard lock(mutex_);
        Listing& listing = listings_[folder];
        if (listing.mtime.tv_sec != st.st_mtim.tv_sec || listing.mtime.tv_nsec != st.st_mtim.tv_nsec ||
            listing.inode != st.st_ino) {
            Fill(folder, listing);
            listing.mtime = st.st_mtim;
            listing.inode = st.st_ino;
        }
        auto it = listing.byLowerName.find(ToLower(name));
        if (it == listing.byLowerName.end()) return std::nullopt;
        return it->second;
    }

private:
    struct Listing {
        struct timespec mtime {};
        ino_t inode = 0;
        std::map<std::string, std::string> byLowerName;
    };

    static void Fill(const std::string& folder, Listing& listing)
    {
        listing.byLowerName.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            auto [it, added] = listing.byLowerName.emplace(ToLower(name), name);
            // Several names differing only in case: the smallest wins, so the choice is stable.
            if (!added && name < it->second) it->second = name;
        }
        ::closedir(dir);
    }

    std::mutex mutex_;
    std::map<std::string, Listing> listings_;
};

FolderNameCache& NameCache()
{
    static FolderNameCache cache;
    return cache;
}

void AppendHost(std::string& folder, std::string_view name)
{
    // The root already ends in its slash: "/" plus "a" gives "/a", while "/x" plus "a" gives
    // "/x/a".
    if (folder != "/") folder += '/';
    folder += name;
}

std::optional<std::string> FolderSetting(const char* name)
{
    auto v = Registry::Query(HKEY_CURRENT_USER, kFoldersKey, name);
    // An empty or non-string value counts as unset; a set value loses its trailing slashes.
    if (v && v->type == REG_SZ && !v->text.empty()) return StripTrailingSlash(v->text);
    return std::nullopt;
}

} // namespace

Drives& Drives::Get()
{
    static Drives drives;
    return drives;
}

void Drives::Reload()
{
    std::vector<Drive> list;
    auto exclusive = Registry::Query(HKEY_CURRENT_USER, kDriveMapKey, "Exclusive");
    // With a nonzero Exclusive DWORD, the mounts are ignored and only the registry letters and the
    // lent letters exist.
    if (!(exclusive && exclusive->type == REG_DWORD && exclusive->number != 0)) list = DefaultDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name(1, letter);
        auto folder = Registry::Query(HKEY_CURRENT_USER, kDriveMapKey, name);
        if (!folder || folder->type != REG_SZ) continue;
        // A registry letter replaces any mounted drive with the same letter. When their values are
        // absent or of the wrong type, the type defaults to DRIVE_FIXED and the file system to
        // ext4.
        std::erase_if(list, [letter](const Drive& d) { return d.letter == letter; });
        if (folder->text.empty()) continue;   // an empty folder removes the letter
        Drive d;
        d.letter = letter;
        d.hostRoot = StripTrailingSlash(folder->text);
        auto type = Registry::Query(HKEY_CURRENT_USER, kDriveMapKey, name + ".Type");
        d.type = (type && type->type == REG_DWORD) ? type->number : DRIVE_FIXED;
        auto label = Registry::Query(HKEY_CURRENT_USER, kDriveMapKey, name + ".Label");
        if (label && label->type == REG_SZ) d.label = label->text;
        auto fs = Registry::Query(HKEY_CURRENT_USER, kDriveMapKey, name + ".FileSystem");
        d.fsType = (fs && fs->type == REG_SZ) ? fs->text : "ext4";
        list.push_back(std::move(d));
    }
    // Lent letters survive a reload and take precedence over both the mounts and the registry.
    for (const Drive& d : lent_) {
        std::erase_if(list, [&d](const Drive& other) { return other.letter == d.letter; });
        list.push_back(d);
    }
    std::sort(list.begin(), list.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    drives_ = std::move(list);

    const char* tmp = std::getenv("TMPDIR");
    windowsHost_ = FolderSetting("Windows").value_or("/usr");
    systemHost_ = FolderSetting("System").value_or("/usr/lib");
    // Temp falls back to TMPDIR when it is set and non-empty, and to /tmp otherwise.
    tempHost_ = FolderSetting("Temp").value_or(StripTrailingSlash(tmp && *tmp ? tmp : "/tmp"));
}

char Drives::Lend(const std::string& hostFolder)
{
    // The same folder gets back the letter it was lent before. Otherwise the first letter from Z:
    // down to D: that no drive uses is taken, and 0 is returned when all of them are in use.
    std::string root = StripTrailingSlash(hostFolder);
    for (const Drive& d : lent_)
        if (d.hostRoot == root) return d.letter;
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        if (Find(letter)) continue;
        Drive d;
        d.letter = letter;
        d.hostRoot = root;
        d.type = DRIVE_FOLDER;
        // The file system the folder lies on.
        for (const Mount& m : ReadMounts())
            if (Under(root, m.point) || m.point == "/") d.fsType = m.fsType;
        lent_.push_back(d);
        drives_.push_back(d);
        std::sort(drives_.begin(), drives_.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
        return letter;
    }
    return 0;
}

std::optional<std::string> Drives::WindowsFolderOf(const std::string& hostFolder)
{
    std::optional<std::string> path = ToWindows(hostFolder);
    // A folder that no drive contains is lent a letter and then converted again.
    if (!path && Lend(hostFolder)) path = ToWindows(hostFolder);
    if (path && path->back() != '\\') *path += '\\';
    return path;
}

const Drive* Drives::Find(char letter) const
{
    letter = ToUpperAscii(letter);
    for (const Drive& d : drives_)
        if (d.letter == letter) return &d;
    return nullptr;
}

std::optional<std::string> Drives::ToHost(std::string_view windowsPath) const
{
    char letter = DriveLetterOf(windowsPath);
    const Drive* drive = letter ? Find(letter) : nullptr;
    if (!drive) return std::nullopt;
    // Drops the "X:"; a bare "C:" leaves nothing and means the drive root.
    std::string_view rest = windowsPath.substr(2);
    if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;   // "C:x" is relative

    // Components are views into the path and the host path grows in place: a path of any
    // length costs time in proportion to its length.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();   // never above the drive root
            continue;
        }
        parts.push_back(part);
    }

    // Most paths are written exactly as they are on disk: one lookup settles them.
    std::string host = drive->hostRoot;
    for (std::string_view part : parts) AppendHost(host, part);
    struct stat exactStat {};
    // lstat makes a symbolic link count as present even when its target is missing.
    if (::lstat(host.c_str(), &exactStat) == 0) return host;

    host = drive->hostRoot;
    bool resolving = true;
    for (std::string_view part : parts) {
        if (resolving) {
            const size_t folderLength = host.size();
            AppendHost(host, part);
            struct stat st {};
            if (::lstat(host.c_str(), &st) == 0) continue;
            // Past the system's path limit nothing can be looked up any more.
            if (errno == ENAMETOOLONG) {
                resolving = false;
                continue;
            }
            // Strips the failed name so that the cache lists the folder, not the missing path.
            host.resize(folderLength);
            if (auto found = NameCache().Find(host, std::string(part))) {
                AppendHost(host, *found);
                continue;
            }
            resolving = false;   // nothing exists below a missing name
        }
        AppendHost(host, part);
    }
    // The result need not exist; a path that is about to be created still gets the best host
    // spelling of its existing part.
    return host;
}

std::optional<std::string> Drives::ToWindows(std::string_view hostPath) const
{
    std::string path = StripTrailingSlash(std::string(hostPath));
    if (path.empty() || path[0] != '/') return std::nullopt;
    const Drive* best = nullptr;
    for (const Drive& d : drives_) {
        // The longest containing root wins: with D: at "/mnt/data", "/mnt/data/x" gives "D:\x"
        // rather than a C: path.
        bool inside = d.hostRoot == "/" || Under(path, d.hostRoot);
        if (inside && (!best || d.hostRoot.size() > best->hostRoot.size())) best = &d;
    }
    if (!best) return std::nullopt;
    // The min keeps the drive root itself valid, so "/mnt/data" gives an empty rest and "D:\".
    std::string rest = best->hostRoot == "/" ? path.substr(1) : path.substr(std::min(path.size(), best->hostRoot.size() + 1));
    // A host name containing a backslash cannot be written as a Windows path, so no value is
    // returned.
    if (rest.find('\\') != std::string::npos) return std::nullopt;
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return std::string(1, best->letter) + ":\\" + rest;
}

std::optional<std::string> Drives::WindowsDirectory() const
{
    return ToWindows(windowsHost_);
}

std::optional<std::string> Drives::SystemDirectory() const
{
    return ToWindows(systemHost_);
}

std::optional<std::string> Drives::TempPath() const
{
    auto path = ToWindows(tempHost_);
    // Like WindowsFolderOf, the temp folder ends in a backslash.
    if (path && path->back() != '\\') *path += '\\';
    return path;
}

unsigned GetDriveType(std::string_view root)
{
    char letter = DriveLetterOf(root);
    // A path without a drive letter, or a letter that has no drive, gives DRIVE_NO_ROOT_DIR.
    if (!letter) return DRIVE_NO_ROOT_DIR;
    const Drive* d = Drives::Get().Find(letter);
    return d ? d->type : DRIVE_NO_ROOT_DIR;
}

char DriveLetterOf(std::string_view windowsPath)
{
    // Only the first two characters are checked: "c:" and "C:\x" both give 'C', while "1:" gives
    // 0.
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return 0;
    char c = ToUpperAscii(windowsPath[0]);
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

} // namespace vl::platform
