/*
 * Keeps the settings file as a two-level table of groups and entries, keyed by lower-cased names
 * while keeping the spelling first written. Load parses the file and caches the table until the
 * file's size, modification time or inode changes; Get reads through that cache. Each write goes
 * through LoadForWrite, which copies the cached table or refuses when the file could not be read,
 * then changes the copy and rewrites the whole file with Save. The text conversions turn stored
 * values into flags and numbers, giving no value for anything that does not parse.
 */
#include "kernel/SettingsStore.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextEscape.h"

namespace vl {
namespace {

// File form: "[Application\Section]" lines, then "key=value" lines, escaped as the suite's
// text files are (an "=" inside a key too).

// The position of the first "=" that is not escaped.
size_t KeyEnd(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        // A backslash escapes the character after it, so in "a\=b=c" the key ends at the second
        // "=".
        if (line[i] == '\\') ++i;
        else if (line[i] == '=') return i;
    }
    return std::string::npos;
}

std::string GroupName(std::string_view application, std::string_view section)
{
    return std::string(application) + "\\" + std::string(section);
}

std::string DefaultPath()
{
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config; without HOME the path starts at
    // the root.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/velmora/settings";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/velmora/settings";
}

} // namespace

SettingsStore::SettingsStore() : path_(DefaultPath()) {}
SettingsStore::SettingsStore(std::string hostPath) : path_(std::move(hostPath)) {}

SettingsStore::Table SettingsStore::Parse(std::string_view text)
{
    Table table;
    Group* group = nullptr;
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty()) return;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            std::string name = UnescapeLine(line.substr(1, line.size() - 2));
            // Headers that match case-insensitively share one group, whose name takes the latest
            // spelling; "[A\B]" and "[a\b]" merge.
            group = &table[ToLower(name)];
            group->name = name;
            return;
        }
        size_t eq = KeyEnd(line);
        // Value lines before any header, and lines with no unescaped "=", are dropped.
        if (!group || eq == std::string::npos) return;
        std::string key = UnescapeLine(line.substr(0, eq));
        // A repeated key replaces the earlier entry, spelling included.
        group->entries[ToLower(key)] = Entry{key, UnescapeLine(line.substr(eq + 1))};
    });
    return table;
}

std::string SettingsStore::Serialise(const Table& table)
{
    std::string text;
    for (const auto& [lower, group] : table) {
        // Groups left without entries are not written, so they vanish on the next parse.
        if (group.entries.empty()) continue;
        text += "[" + EscapeLine(group.name) + "]\r\n";
        for (const auto& [lowerKey, entry] : group.entries)
            text += EscapeLine(entry.key, true) + "=" + EscapeLine(entry.value) + "\r\n";
    }
    return text;
}

const SettingsStore::Table& SettingsStore::Load() const
{
    FileStamp stamp;
    struct stat st {};
    const bool statted = ::stat(path_.c_str(), &st) == 0;
    const int statError = statted ? 0 : errno;
    if (statted) stamp = FileStamp{true, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, (long long)st.st_ino};
    // The stamp includes the inode, so a file replaced by a rename is read again even when its
    // size and time match.
    if (cached_ && stamp == stamp_) return table_;
    cached_ = false;
    table_.clear();
    readError_.clear();
    // Only a store that is not there at all is an empty one; any other failure (no permission,
    // an input/output error, a folder in its place) is a store we cannot see into.
    if (statError == ENOENT || statError == ENOTDIR) {
        stamp_ = stamp;
        cached_ = true;
        return table_;
    }
    std::string reason = statted ? std::string() : platform::SystemErrorText(statError);
    auto text = statted ? platform::ReadWholeHostFile(path_, &reason) : std::nullopt;
    // For a stat failure the reason is the system error text; for a read failure ReadWholeHostFile
    // fills it.
    if (!text) {
        // Not cached: a file made readable again (chmod leaves its time stamp) is read at the next call.
        readError_ = reason;
        return table_;
    }
    stamp_ = stamp;
    cached_ = true;
    table_ = Parse(*text);
    return table_;
}

std::optional<SettingsStore::Table> SettingsStore::LoadForWrite(std::string* error) const
{
    Table table = Load();   // a copy: the store changes only once it is written
    // An empty readError_ means the last Load either read the file or found none.
    if (readError_.empty()) return table;
    if (error)
        *error = path_ + ": the settings could not be read (" + readError_ +
                 "), so they were not written; every setting stored there is kept as it is.";
    return std::nullopt;
}

bool SettingsStore::Save(const Table& table, std::string* error) const
{
    // The folder part of the path is created first, so the first save works without an existing
    // config folder.
    std::string folder = path_.substr(0, path_.rfind('/'));
    platform::CreateHostFolders(folder);
    std::string reason;
    if (platform::WriteWholeHostFile(path_, Serialise(table), &reason)) return true;
    if (error) *error = path_ + ": " + reason;
    return false;
}

std::optional<std::string> SettingsStore::Get(std::string_view application, std::string_view section,
                                              std::string_view key) const
{
    const Table& table = Load();
    auto g = table.find(ToLower(GroupName(application, section)));
    if (g == table.end()) return std::nullopt;
    auto e = g->second.entries.find(ToLower(key));
    if (e == g->second.entries.end()) return std::nullopt;
    return e->second.value;
}

std::string SettingsStore::Get(std::string_view application, std::string_view section, std::string_view key,
                               std::string_view fallback) const
{
    return Get(application, section, key).value_or(std::string(fallback));
}

bool SettingsStore::Set(std::string_view application, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error)
{
    return SetMany(application, section, {{std::string(key), std::string(value)}}, error);
}

bool SettingsStore::SetMany(std::string_view application, std::string_view section,
                            const std::vector<std::pair<std::string, std::string>>& values, std::string* error)
{
    std::optional<Table> loaded = LoadForWrite(error);
    if (!loaded) return false;
    Table& table = *loaded;
    std::string name = GroupName(application, section);
    Group& group = table[ToLower(name)];
    // A group or key already present keeps its first spelling; only its value changes.
    if (group.name.empty()) group.name = name;
    for (const auto& [key, value] : values) {
        Entry& entry = group.entries[ToLower(key)];
        if (entry.key.empty()) entry.key = key;
        entry.value = value;
    }
    return Save(table, error);
}

bool SettingsStore::DeleteApplication(std::string_view application, std::string* error)
{
    std::optional<Table> table = LoadForWrite(error);
    if (!table) return false;
    std::string prefix = ToLower(application) + "\\";
    // The trailing backslash keeps "App" from matching groups of "Application"; every section of
    // the application is removed.
    std::erase_if(*table, [&](const auto& item) { return item.first.starts_with(prefix); });
    return Save(*table, error);
}

std::optional<bool> FlagFromText(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    if (EqualsIgnoreCase(t, "True")) return true;
    if (EqualsIgnoreCase(t, "False")) return false;
    // Any other number counts: "1" and "-1" are true, "0" and "0.0" false.
    if (auto number = RealFromText(t)) return *number != 0.0f;
    return std::nullopt;
}

namespace {
template <typename T>
std::optional<T> WholeNumber(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    // One leading plus sign is allowed, since from_chars accepts only a minus.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
    // Out of range gives no value rather than a clamped one, for example "40000" for int16_t.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(value);
}
} // namespace

std::optional<int16_t> IntegerFromText(std::string_view text) { return WholeNumber<int16_t>(text); }
std::optional<int32_t> LongFromText(std::string_view text) { return WholeNumber<int32_t>(text); }

std::optional<float> RealFromText(std::string_view text)
{
    std::string t(TrimBlanks(text));
    // Values written under a locale with a decimal comma read back too.
    for (char& c : t)
        if (c == ',') c = '.';
    if (t.empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // Infinities and NaN, which from_chars can parse, give no value either.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string RealText(float value)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars without a precision gives the shortest text that reads back to the same float.
    return ec == std::errc() ? std::string(buf, end) : "0";
}

} // namespace vl
