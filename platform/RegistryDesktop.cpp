/*
 * Answers a few registry reads from the Linux desktop instead of from stored data.
 * DesktopRegistryValue trims the key's outer backslashes and then routes it. Classes-root keys go
 * to the MIME database: an extension key gives its type name, a type key gives its comment, and
 * its DefaultIcon subkey gives its icon name. Current-user keys go to the shell-folder table,
 * resolved through user-dirs.dirs and the XDG base folders, or to the sound-event table, resolved
 * through the freedesktop sound theme. Host paths become Windows paths through Drives, and a path
 * it cannot map yields no value. DesktopRegistryKeyExists answers from the same tables and also
 * reports the parents of the served current-user keys.
 */
#include "platform/RegistryDesktop.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Xdg.h"

namespace vl::platform {

namespace {

constexpr std::string_view kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

struct SoundEvent {
    std::string_view key;
    const char* names[4];   // sound theme names, best first; unused places are null
};

// The freedesktop theme has no question sound; its window question is the nearest thing.
const SoundEvent kSoundEvents[] = {
    {"AppEvents\\Schemes\\Apps\\.Default\\SystemQuestion\\.Current", {"dialog-question", "window-question", "dialog-information"}},
    {"AppEvents\\Schemes\\Apps\\.Default\\SystemExclamation\\.Current", {"dialog-warning"}},
    {"AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current", {"button-pressed", "audio-volume-change", "message", "bell"}},
};

enum class Base { Home, ConfigHome, DataHome, CacheHome };

struct ShellFolder {
    std::string_view value;
    std::string_view userDirsName;   // empty: not one of the XDG user folders
    Base base;
    std::string_view fallback;       // below the base
};

const ShellFolder kShellFolders[] = {
    {"Personal", "XDG_DOCUMENTS_DIR", Base::Home, "Documents"},
    {"Desktop", "XDG_DESKTOP_DIR", Base::Home, "Desktop"},
    {"My Pictures", "XDG_PICTURES_DIR", Base::Home, "Pictures"},
    {"My Music", "XDG_MUSIC_DIR", Base::Home, "Music"},
    {"My Video", "XDG_VIDEOS_DIR", Base::Home, "Videos"},
    {"AppData", "", Base::ConfigHome, ""},
    {"Local AppData", "", Base::DataHome, ""},
    {"Cache", "", Base::CacheHome, ""},
    // Not a Windows shell folder: the home itself, for the dot-folders and dot-files that
    // programs keep straight in it.
    {"Home", "", Base::Home, ""},
};

// Only outer backslashes go, so "\Software\X\" compares equal to "Software\X"; backslashes inside
// the key stay as they are.
std::string_view TrimKey(std::string_view key)
{
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

// True when `key` is `known` or one of the keys above it.
bool IsKeyOrParent(std::string_view key, std::string_view known)
{
    // An empty key is the root itself, which is a parent of every known key.
    if (key.empty()) return true;
    if (key.size() > known.size()) return false;
    if (!EqualsIgnoreCase(key, known.substr(0, key.size()))) return false;
    // The match must end at a key boundary. "Software\Microsoft" against the shell folders key is
    // followed by '\' and counts, while "Software\Micro" is followed by 's' and does not.
    return key.size() == known.size() || known[key.size()] == '\\';
}

// An XDG base folder.
std::string BaseFolder(Base base)
{
    switch (base) {
    case Base::Home: break;
    case Base::ConfigHome: return XdgConfigHome();
    case Base::DataHome: return XdgDataHome();
    case Base::CacheHome: return XdgCacheHome();
    }
    // Home leaves the switch here, so every enumerator gets a folder without a default case.
    return HomeFolder();
}

// One entry of user-dirs.dirs. Its values are "$HOME/..." or absolute, in double quotes with
// backslash escapes; anything else is not a valid entry and is ignored like the desktop does.
std::optional<std::string> UserDir(std::string_view wanted)
{
    // A missing or unreadable file gives a stream with no lines, so the result is nullopt and the
    // caller falls back to the base folder.
    std::ifstream in(BaseFolder(Base::ConfigHome) + "/user-dirs.dirs");
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        std::string_view text = TrimBlanks(line);
        if (text.empty() || text.front() == '#') continue;
        const size_t equals = text.find('=');
        // After trimming, the variable name is compared exactly, with case.
        if (equals == std::string_view::npos || TrimBlanks(text.substr(0, equals)) != wanted) continue;
        std::string_view value = TrimBlanks(text.substr(equals + 1));
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            // A backslash makes the next character literal; a lone backslash at the end is kept as
            // it is.
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        std::string path;
        // "$HOME" counts only alone or before '/', so "$HOMEX/a" is rejected. With home "/home/u",
        // "$HOME/Music/" becomes "/home/u/Music/", and the loop below trims it to "/home/u/Music".
        if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            path = HomeFolder() + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped.front() == '/')
            path = unescaped;
        else
            continue;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        found = path;   // the last assignment wins, as when the file is sourced
    }
    return found;
}

// Wraps a text as a string value (REG_SZ); the result is never empty.
std::optional<RegValue> Text(std::string text)
{
    RegValue value;
    value.type = REG_SZ;
    value.text = std::move(text);
    return value;
}

std::optional<RegValue> ShellFolderValue(std::string_view name)
{
    for (const ShellFolder& folder : kShellFolders) {
        if (!EqualsIgnoreCase(name, folder.value)) continue;
        std::optional<std::string> host;
        // Only the entries with an XDG user-dirs name consult user-dirs.dirs. For "My Music" with
        // no XDG_MUSIC_DIR line, the value is the home folder plus "/Music".
        if (!folder.userDirsName.empty()) host = UserDir(folder.userDirsName);
        if (!host) {
            host = BaseFolder(folder.base);
            if (!folder.fallback.empty()) *host += "/" + std::string(folder.fallback);
        }
        const auto windows = Drives::Get().ToWindows(*host);
        // A host folder with no Windows drive mapping is reported as absent, never as a host path.
        if (!windows) return std::nullopt;
        return Text(*windows);
    }
    // An unknown value name gives nothing, and so does the empty default name, since no table
    // entry matches it.
    return std::nullopt;
}

// Sound theme lookup: the user's data folder first, then the system's.
std::optional<std::string> SoundFile(const char* const (&names)[4])
{
    // The data home comes first, then each XDG data folder in its listed order.
    std::vector<std::string> roots{XdgDataHome()};
    for (std::string& dir : XdgDataDirs()) roots.push_back(std::move(dir));
    // Name order outranks root order. A system "dialog-question" beats a user "window-question";
    // within one root, .oga is tried before .ogg and .wav.
    for (const char* name : names) {
        if (!name) continue;
        for (const std::string& root : roots)
            for (const char* extension : {".oga", ".ogg", ".wav"}) {
                const std::string path = root + "/sounds/freedesktop/stereo/" + name + extension;
                struct stat st {};
                // stat follows links, so a link to a regular file counts; a folder or a broken
                // link of that name is skipped.
                if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
            }
    }
    return std::nullopt;
}

const SoundEvent* FindSoundEvent(std::string_view key)
{
    for (const SoundEvent& event : kSoundEvents)
        if (EqualsIgnoreCase(key, event.key)) return &event;
    return nullptr;
}

// A MIME type named by a key of the classes root ("text/plain"), aliases included.
QMimeType MimeTypeNamed(std::string_view name)
{
    // A key with no slash is never looked up as a type name.
    if (name.find('/') == std::string_view::npos) return {};
    // Lowercased to match the MIME database's names, since registry keys compare without case;
    // mimeTypeForName also resolves aliases to the canonical type.
    return QMimeDatabase().mimeTypeForName(QString::fromUtf8(ToLower(name)));
}

QMimeType MimeTypeOfExtension(std::string_view extension)
{
    // An extension needs its dot and at least one more character, so "." alone gives nothing.
    if (extension.size() < 2) return {};
    // A made-up file name such as ".PNG" giving "x.png" is matched by extension only, so no file
    // is read.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromUtf8("x" + ToLower(extension)),
                                                           QMimeDatabase::MatchExtension);
    // The default type is what the database returns when nothing matches, so it is treated as
    // unknown.
    if (!type.isValid() || type.isDefault()) return {};
    return type;
}

std::optional<RegValue> ClassesRootValue(std::string_view key, std::string_view name)
{
    // Only the default (unnamed) value of a classes-root key is served.
    if (!name.empty()) return std::nullopt;
    // key is never empty here, because DesktopRegistryValue returns first on an empty key.
    // Extension keys have no subkeys.
    if (key.front() == '.') {
        if (key.find('\\') != std::string_view::npos) return std::nullopt;
        const QMimeType type = MimeTypeOfExtension(key);
        if (!type.isValid()) return std::nullopt;
        return Text(type.name().toStdString());
    }
    const size_t slash = key.find('\\');
    const QMimeType type = MimeTypeNamed(key.substr(0, slash));
    if (!type.isValid()) return std::nullopt;
    // A type key's default value is its human-readable comment.
    if (slash == std::string_view::npos) return Text(type.comment().toStdString());
    // The ",0" gives the registry's "file,index" form. For example, "image/png\DefaultIcon" gives
    // the type's icon name followed by ",0".
    if (EqualsIgnoreCase(key.substr(slash + 1), "DefaultIcon")) return Text(type.iconName().toStdString() + ",0");
    return std::nullopt;
}

bool ClassesRootKeyExists(std::string_view key)
{
    if (key.front() == '.') return key.find('\\') == std::string_view::npos && MimeTypeOfExtension(key).isValid();
    const size_t slash = key.find('\\');
    if (!MimeTypeNamed(key.substr(0, slash)).isValid()) return false;
    return slash == std::string_view::npos || EqualsIgnoreCase(key.substr(slash + 1), "DefaultIcon");
}

} // namespace

std::optional<RegValue> DesktopRegistryValue(RegRoot root, std::string_view key, std::string_view name)
{
    key = TrimKey(key);
    // An empty key has no values, although the empty classes-root key exists for
    // DesktopRegistryKeyExists.
    if (key.empty()) return std::nullopt;
    if (root == HKEY_CLASSES_ROOT) return ClassesRootValue(key, name);
    // Every other root is left to the stored registry.
    if (root != HKEY_CURRENT_USER) return std::nullopt;
    if (EqualsIgnoreCase(key, kShellFoldersKey)) return ShellFolderValue(name);
    if (const SoundEvent* event = FindSoundEvent(key)) {
        // Sound event keys serve their default value only.
        if (!name.empty()) return std::nullopt;
        const auto file = SoundFile(event->names);
        if (!file) return std::nullopt;
        const auto windows = Drives::Get().ToWindows(*file);
        if (!windows) return std::nullopt;
        return Text(*windows);
    }
    return std::nullopt;
}

std::string MimeGenericIconName(std::string_view classKey)
{
    const QMimeType type = MimeTypeNamed(TrimKey(classKey));
    return type.isValid() ? type.genericIconName().toStdString() : std::string();
}

bool DesktopRegistryKeyExists(RegRoot root, std::string_view key)
{
    key = TrimKey(key);
    // The empty classes-root key is the root itself and always exists.
    if (root == HKEY_CLASSES_ROOT) return key.empty() || ClassesRootKeyExists(key);
    if (root != HKEY_CURRENT_USER) return false;
    // Parents of the served keys exist too, so "Software\Microsoft" under the current user is
    // found.
    if (IsKeyOrParent(key, kShellFoldersKey)) return true;
    for (const SoundEvent& event : kSoundEvents)
        if (IsKeyOrParent(key, event.key)) return true;
    return false;
}

} // namespace vl::platform
