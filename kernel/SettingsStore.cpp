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

#include "platform/Text.h"

namespace vl {
namespace {

// File form: "[Application\Section]" lines, then "key=value" lines; "\\", "\n", "\r" are
// escaped in keys and values, and "=" in keys.
std::string Escape(std::string_view s, bool key)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '=' && key) out += "\\e";
        else out += c;
    }
    return out;
}

std::string Unescape(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char n = s[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 'e' ? '=' : n;
    }
    return out;
}

// The position of the first "=" that is not escaped.
size_t KeyEnd(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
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
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/velmora/settings";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/velmora/settings";
}

} // namespace

SettingsStore::SettingsStore() : path_(DefaultPath()) {}
SettingsStore::SettingsStore(std::string hostPath) : path_(std::move(hostPath)) {}

SettingsStore::Table SettingsStore::Load() const
{
    Table table;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return table;
    std::string text;
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);

    Group* group = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            std::string name = Unescape(std::string_view(line).substr(1, line.size() - 2));
            group = &table[ToLower(name)];
            group->name = name;
            continue;
        }
        size_t eq = KeyEnd(line);
        if (!group || eq == std::string::npos) continue;
        std::string key = Unescape(std::string_view(line).substr(0, eq));
        group->entries[ToLower(key)] = Entry{key, Unescape(std::string_view(line).substr(eq + 1))};
    }
    return table;
}

bool SettingsStore::Save(const Table& table, std::string* error) const
{
    std::string text;
    for (const auto& [lower, group] : table) {
        if (group.entries.empty()) continue;
        text += "[" + Escape(group.name, false) + "]\r\n";
        for (const auto& [lowerKey, entry] : group.entries)
            text += Escape(entry.key, true) + "=" + Escape(entry.value, false) + "\r\n";
    }
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::string folder = path_.substr(0, path_.rfind('/'));
    for (size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0700);
    std::string temp = path_ + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(temp);
    for (size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            bool result = fail(temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return result;
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path_.c_str()) != 0) {
        bool result = fail(path_);
        ::unlink(temp.c_str());
        return result;
    }
    return true;
}

std::optional<std::string> SettingsStore::Get(std::string_view application, std::string_view section,
                                              std::string_view key) const
{
    Table table = Load();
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
    Table table = Load();
    std::string name = GroupName(application, section);
    Group& group = table[ToLower(name)];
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
    Table table = Load();
    std::string prefix = ToLower(application) + "\\";
    std::erase_if(table, [&](const auto& item) { return item.first.starts_with(prefix); });
    return Save(table, error);
}

std::optional<bool> FlagFromText(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    if (EqualsIgnoreCase(t, "True")) return true;
    if (EqualsIgnoreCase(t, "False")) return false;
    if (auto number = RealFromText(t)) return *number != 0.0f;
    return std::nullopt;
}

namespace {
template <typename T>
std::optional<T> WholeNumber(std::string_view text)
{
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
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
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string RealText(float value)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

} // namespace vl
