/*
 * Finds and starts desktop programs by the freedesktop rules. ReadGroup parses key files,
 * FindEntryFile resolves desktop file ids in the XDG application folders, and DefaultApplication
 * walks the mimeapps.list files and the installed entries to pick one entry for a MIME type.
 * ExecArguments turns that entry's Exec line into an argument list, which SystemDesktopImpl hands
 * to StartHelper rather than to a shell. Showing a file in the file manager tries the FileManager1
 * D-Bus service first and falls back to opening the file's folder.
 */
#include "platform/Desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Xdg.h"

namespace vl::platform {

namespace {

namespace fs = std::filesystem;

// Used both as the D-Bus service name and as the interface name of the ShowItems call.
constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
// A file manager started by the call itself may take a while to come up.
constexpr int kFileManagerTimeoutMs = 8000;

// The "key=value" lines of one group of a freedesktop key file; localised keys are left out.
std::map<std::string, std::string> ReadGroup(const std::string& path, std::string_view group)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        // A CRLF line loses its carriage return before trimming, so a "[Group]\r" header still
        // matches.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string_view text = TrimBlanks(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            // Each header decides anew whether the following keys belong to the wanted group, so a
            // group that appears twice is read in both places.
            inside = text == "[" + std::string(group) + "]";
            continue;
        }
        if (!inside) continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key(TrimBlanks(text.substr(0, equals)));
        // A key such as "Name[de]" carries a locale and is skipped, so only the unlocalised value
        // is kept.
        if (key.find('[') != std::string::npos) continue;
        // emplace keeps the first value when a key is repeated within the group.
        values.emplace(key, std::string(TrimBlanks(text.substr(equals + 1))));
    }
    return values;
}

// The escapes of a string value: \s, \n, \t, \r, \\.
std::string UnescapeValue(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // An unknown escape keeps both characters, so "\q" stays "\q".
        default: out += '\\', out += next; break;
        }
    }
    return out;
}

// Splits a ";"-separated list, trimming each item and dropping empty ones. For example, "a; ;b;"
// gives "a" and "b".
std::vector<std::string> SplitList(std::string_view value)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start < value.size()) {
        size_t semicolon = value.find(';', start);
        if (semicolon == std::string_view::npos) semicolon = value.size();
        const std::string_view item = TrimBlanks(value.substr(start, semicolon - start));
        if (!item.empty()) items.emplace_back(item);
        start = semicolon + 1;
    }
    return items;
}

// A name with a slash is checked as a path; any other name is tried in each PATH folder.
bool IsOnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The loop runs while start equals the size so that a trailing colon yields one last empty
    // entry. An empty entry stands for the current folder, so "/usr/bin::/bin" also searches ".".
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = colon > start ? dirs.substr(start, colon - start) : ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = colon + 1;
    }
    return false;
}

std::vector<std::string> ApplicationFolders()
{
    // The user's folder comes first, then those of the system data folders, and this order sets
    // which folder's entry wins.
    std::vector<std::string> dirs{XdgDataHome() + "/applications"};
    for (const std::string& d : XdgDataDirs()) dirs.push_back(d + "/applications");
    return dirs;
}

// The file of a desktop file id: "org.x-y.desktop" may also live at "org.x/y.desktop".
std::optional<std::string> FindEntryFile(const std::string& id)
{
    // An id containing a slash or ".." is refused, so the joined path stays inside the application
    // folders.
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos) return std::nullopt;
    for (const std::string& dir : ApplicationFolders()) {
        std::error_code ec;
        if (fs::is_regular_file(dir + "/" + id, ec)) return dir + "/" + id;
        // Entries in subfolders are matched by turning each "/" of their relative path into "-".
        // The first folder, in ApplicationFolders order, that holds the id wins.
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string relative = fs::relative(it->path(), dir, ec).string();
            std::replace(relative.begin(), relative.end(), '/', '-');
            if (relative == id) return it->path().string();
        }
    }
    return std::nullopt;
}

std::optional<DesktopEntry> EntryOfId(const std::string& id)
{
    const auto file = FindEntryFile(id);
    if (!file) return std::nullopt;
    return ReadDesktopEntry(*file);
}

// Lists the mimeapps.list files in order of preference, each folder giving its desktop-specific
// files before the plain one. With XDG_CURRENT_DESKTOP set to "A:B", the config home gives
// a-mimeapps.list, b-mimeapps.list, then mimeapps.list, and every later folder gives the same
// three.
std::vector<std::string> MimeAppsLists()
{
    std::vector<std::string> prefixes;
    if (const char* current = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string names = current;
        // The variable is colon-separated; turning the colons into semicolons lets SplitList split
        // it.
        std::replace(names.begin(), names.end(), ':', ';');
        for (const std::string& name : SplitList(names)) prefixes.push_back(ToLower(name) + "-");
    }
    prefixes.push_back("");
    std::vector<std::string> folders{XdgConfigHome()};
    for (const std::string& d : XdgConfigDirs()) folders.push_back(d);
    folders.push_back(XdgDataHome() + "/applications");
    for (const std::string& d : XdgDataDirs()) folders.push_back(d + "/applications");
    std::vector<std::string> files;
    for (const std::string& folder : folders)
        for (const std::string& prefix : prefixes) files.push_back(folder + "/" + prefix + "mimeapps.list");
    return files;
}

// Installed entries that list the type, from each folder's cache, or from the entries
// themselves where a folder has no cache.
std::vector<std::string> EntriesListingType(std::string_view mimeType)
{
    std::vector<std::string> ids;
    for (const std::string& dir : ApplicationFolders()) {
        std::error_code ec;
        // A folder that has a cache is read from the cache alone, in the cache's own order, and
        // its entries are not scanned.
        if (fs::is_regular_file(dir + "/mimeinfo.cache", ec)) {
            const auto cache = ReadGroup(dir + "/mimeinfo.cache", "MIME Cache");
            if (auto it = cache.find(std::string(mimeType)); it != cache.end())
                for (std::string& id : SplitList(it->second)) ids.push_back(std::move(id));
            continue;
        }
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(ec)) continue;
            const auto group = ReadGroup(it->path().string(), "Desktop Entry");
            const auto types = group.find("MimeType");
            if (types == group.end()) continue;
            const auto list = SplitList(types->second);
            if (std::find(list.begin(), list.end(), mimeType) == list.end()) continue;
            std::string relative = fs::relative(it->path(), dir, ec).string();
            std::replace(relative.begin(), relative.end(), '/', '-');
            found.push_back(relative);
        }
        // Scanned ids are sorted so that the result does not depend on the order of directory
        // listing.
        std::sort(found.begin(), found.end());
        ids.insert(ids.end(), found.begin(), found.end());
    }
    return ids;
}

std::string FileUrl(const std::string& hostFile)
{
    // A file: address with reserved bytes percent-encoded, for the ShowItems call and the %u and
    // %U codes.
    return QUrl::fromLocalFile(QString::fromStdString(hostFile)).toString(QUrl::FullyEncoded).toStdString();
}

// Splits an unescaped Exec value into arguments.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            // A quote opens an argument even when nothing follows, so "" yields one empty
            // argument.
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArgument) args.push_back(std::move(current));
    if (args.empty()) return std::nullopt;
    return args;
}

class SystemDesktopImpl : public Desktop {
public:
    Started OpenInTextEditor(const std::string& hostFile) override
    {
        const auto entry = DefaultApplication("text/plain");
        // With no text/plain application, a default Started is returned: not ok and naming no
        // program.
        if (!entry) return {};
        const auto args = ExecArguments(*entry, hostFile);
        // An Exec line that cannot be split reports failure under the entry's display name.
        if (!args) return {false, entry->name};
        std::vector<std::string> command = *args;
        // Entries that ask for a terminal are run as x-terminal-emulator -e followed by their own
        // command.
        if (entry->terminal) command.insert(command.begin(), {"x-terminal-emulator", "-e"});
        const std::string program = command.front();
        command.erase(command.begin());
        // The reported program is the Exec line's first word, not the terminal that wraps it.
        return {StartHelper(program, command), (*args)[0]};
    }

    bool ShowInFileManager(const std::string& hostFile) override
    {
        if (ShowItems(hostFile)) return true;
        const size_t slash = hostFile.rfind('/');
        // Falls back to opening the parent folder. The max with 1 keeps "/" for a file directly
        // under the root, so "/a" opens "/", and a path without a slash is opened as it is.
        return OpenDefault(slash == std::string::npos ? hostFile : hostFile.substr(0, std::max<size_t>(slash, 1)));
    }

    bool OpenDefault(std::string_view target) override { return platform::OpenDefault(target); }

    bool StartProgram(const std::string& hostProgram, const std::vector<std::string>& arguments,
                      const std::string& hostWorkingFolder) override
    {
        return platform::StartProgram(hostProgram, arguments, hostWorkingFolder).has_value();
    }

private:
    static bool ShowItems(const std::string& hostFile)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        const QString service = QString::fromLatin1(kFileManagerService);
        // The service counts as offered when it is already running or when the bus can start it on
        // demand.
        bool offered = bus.interface()->isServiceRegistered(service).value();
        if (!offered) {
            const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
            offered = activatable.isValid() && activatable.value().contains(service);
        }
        if (!offered) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        // ShowItems takes a list of addresses and a startup id, which is sent empty here.
        call << QStringList{QString::fromStdString(FileUrl(hostFile))} << QString();
        // Blocks for up to kFileManagerTimeoutMs; an error reply or a timeout counts as failure.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
};

} // namespace

Desktop& SystemDesktop()
{
    static SystemDesktopImpl desktop;
    return desktop;
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path)
{
    const auto group = ReadGroup(path, "Desktop Entry");
    auto value = [&](const char* key) {
        const auto it = group.find(key);
        return it == group.end() ? std::string() : it->second;
    };
    // A missing or unreadable file gives an empty group and so no entry.
    if (group.empty() || value("Type") != "Application") return std::nullopt;
    if (value("Hidden") == "true" || value("Exec").empty()) return std::nullopt;
    const std::string tryExec = UnescapeValue(value("TryExec"));
    // A TryExec name without a slash is searched on PATH by IsOnPath.
    if (!tryExec.empty() && !IsOnPath(tryExec)) return std::nullopt;
    DesktopEntry entry;
    entry.path = path;
    entry.name = UnescapeValue(value("Name"));
    entry.icon = UnescapeValue(value("Icon"));
    entry.exec = UnescapeValue(value("Exec"));
    entry.terminal = value("Terminal") == "true";
    return entry;
}

std::optional<DesktopEntry> DefaultApplication(std::string_view mimeType)
{
    const std::string type(mimeType);
    const std::vector<std::string> lists = MimeAppsLists();
    // First pass: the Default Applications of each file in preference order. The first listed id
    // that is not yet removed and resolves to a usable entry is the answer.
    std::set<std::string> removed;
    for (const std::string& list : lists) {
        const auto defaults = ReadGroup(list, "Default Applications");
        if (auto it = defaults.find(type); it != defaults.end())
            for (const std::string& id : SplitList(it->second))
                if (!removed.count(id))
                    if (auto entry = EntryOfId(id)) return entry;
        // A folder of lower preference cannot bring back what a higher one removed.
        const auto removals = ReadGroup(list, "Removed Associations");
        if (auto it = removals.find(type); it != removals.end())
            for (std::string& id : SplitList(it->second)) removed.insert(std::move(id));
    }
    // Second pass, with a fresh removed set: Added Associations in file order, then the installed
    // entries that list the type. A file's removals hide only ids gathered from later files and
    // from the installed entries.
    removed.clear();
    std::vector<std::string> candidates;
    for (const std::string& list : lists) {
        const auto added = ReadGroup(list, "Added Associations");
        if (auto it = added.find(type); it != added.end())
            for (std::string& id : SplitList(it->second))
                if (!removed.count(id)) candidates.push_back(std::move(id));
        const auto removals = ReadGroup(list, "Removed Associations");
        if (auto it = removals.find(type); it != removals.end())
            for (std::string& id : SplitList(it->second)) removed.insert(std::move(id));
    }
    for (std::string& id : EntriesListingType(type))
        if (!removed.count(id)) candidates.push_back(std::move(id));
    // Candidates that do not resolve, such as hidden entries or ones whose TryExec program is
    // missing, are skipped in favour of the next.
    for (const std::string& id : candidates)
        if (auto entry = EntryOfId(id)) return entry;
    return std::nullopt;
}

std::optional<std::vector<std::string>> ExecArguments(const DesktopEntry& entry, const std::string& hostFile)
{
    const auto split = SplitExec(entry.exec);
    if (!split) return std::nullopt;
    std::vector<std::string> args;
    bool fileGiven = false;
    for (const std::string& arg : *split) {
        // A "%i" standing alone becomes two arguments, or none when the entry has no icon; inside
        // a longer argument it is dropped like other codes.
        if (arg == "%i") {
            if (!entry.icon.empty()) args.insert(args.end(), {"--icon", entry.icon});
            continue;
        }
        std::string out;
        bool dropped = false;
        for (size_t i = 0; i < arg.size(); ++i) {
            // A "%" at the end of an argument is kept literally.
            if (arg[i] != '%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            switch (arg[++i]) {
            case '%': out += '%'; break;
            case 'f':
            case 'F': out += hostFile, fileGiven = true; break;
            case 'u':
            case 'U': out += FileUrl(hostFile), fileGiven = true; break;
            case 'c': out += entry.name; break;
            case 'k': out += entry.path; break;
            default: dropped = true; break;   // deprecated and unknown codes expand to nothing
            }
        }
        // An argument made only of dropped codes disappears, while one with other text keeps that
        // text. So "%d" vanishes, "-x%d" stays "-x", and a quoted empty argument is kept.
        if (!(dropped && out.empty())) args.push_back(std::move(out));
    }
    if (args.empty()) return std::nullopt;
    // When no %f, %F, %u or %U appeared, the file goes last: an Exec of "ed" gives ed followed by
    // the file.
    if (!fileGiven) args.push_back(hostFile);
    return args;
}

} // namespace vl::platform
