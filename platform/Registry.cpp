#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/RegistryDesktop.h"
#include "platform/Text.h"

namespace vl::platform {
namespace {

// The per-user file, as text:
//   [HKEY_CURRENT_USER\Software\Velmora\Drives]
//   "C"=sz:/srv/fixture
//   "C.Type"=dword:3
//   @=expand_sz:%HOME%\x
// Names are quoted ("\"" and "\\" escaped) or "@" for the default value; values escape
// "\\", "\n", "\r" and "\t".

struct StoredValue {
    std::string name;   // as written
    RegValue value;
};

struct StoredKey {
    std::string path;                          // as written, with the root's name
    std::map<std::string, StoredValue> values; // by lower-cased name
};

using KeyTable = std::map<std::string, StoredKey>;   // by lower-cased path

const char* RootName(RegRoot root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: return nullptr;
    }
}

std::string TrimSlashes(std::string_view key)
{
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return std::string(key);
}

std::string FullPath(RegRoot root, std::string_view key)
{
    std::string sub = TrimSlashes(key);
    std::string path = RootName(root);
    if (!sub.empty()) path += "\\" + sub;
    return path;
}

std::string Escape(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        default: out += c;
        }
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
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
    }
    return out;
}

bool ParseValueLine(const std::string& line, StoredValue& out)
{
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        size_t i = 1;
        std::string raw;
        for (; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) raw += line[i++];
            raw += line[i];
        }
        if (i >= line.size()) return false;
        out.name = Unescape(raw);
        pos = i + 1;
    } else {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    size_t colon = line.find(':', pos + 1);
    if (colon == std::string::npos) return false;
    std::string type = ToLower(std::string_view(line).substr(pos + 1, colon - pos - 1));
    std::string data = line.substr(colon + 1);
    if (type == "sz" || type == "expand_sz") {
        out.value.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
        out.value.text = Unescape(data);
    } else if (type == "dword") {
        char* end = nullptr;
        unsigned long n = std::strtoul(data.c_str(), &end, 0);
        if (end == data.c_str()) return false;
        out.value.type = REG_DWORD;
        out.value.number = static_cast<uint32_t>(n);
    } else {
        return false;
    }
    return true;
}

KeyTable Parse(const std::string& text)
{
    KeyTable keys;
    StoredKey* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' && line.back() == ']') {
            std::string path = TrimSlashes(std::string_view(line).substr(1, line.size() - 2));
            StoredKey& key = keys[ToLower(path)];
            key.path = path;
            current = &key;
        } else if (current) {
            StoredValue value;
            if (ParseValueLine(line, value)) current->values[ToLower(value.name)] = value;
        }
    }
    return keys;
}

std::string Serialise(const KeyTable& keys)
{
    std::string out;
    for (const auto& [lower, key] : keys) {
        out += "[" + key.path + "]\n";
        for (const auto& [lowerName, v] : key.values) {
            out += v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"";
            if (v.value.type == REG_DWORD)
                out += "=dword:" + std::to_string(v.value.number) + "\n";
            else
                out += std::string(v.value.type == REG_SZ ? "=sz:" : "=expand_sz:") + Escape(v.value.text) + "\n";
        }
        out += "\n";
    }
    return out;
}

// The file is read again whenever it changes on disk, so tests and other programs of the
// suite see each other's writes.
struct Cache {
    std::mutex mutex;
    std::string path;
    struct timespec mtime {};
    off_t size = -1;
    KeyTable keys;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

bool ReadFile(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

const KeyTable& Current(Cache& cache)
{
    std::string path = Registry::FilePath();
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (path == cache.path && exists && cache.size == st.st_size && cache.mtime.tv_sec == st.st_mtim.tv_sec &&
        cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return cache.keys;
    cache.path = path;
    cache.keys.clear();
    cache.size = -1;
    std::string text;
    if (exists && ReadFile(path, text)) {
        cache.keys = Parse(text);
        cache.size = st.st_size;
        cache.mtime = st.st_mtim;
    }
    return cache.keys;
}

long Store(Cache& cache, const KeyTable& keys)
{
    std::string path = Registry::FilePath();
    std::string folder = path.substr(0, path.rfind('/'));
    for (size_t i = 1; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '/') ::mkdir(folder.substr(0, i).c_str(), 0700);
    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return ERROR_ACCESS_DENIED;
    std::string text = Serialise(keys);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return ERROR_ACCESS_DENIED;
        }
        done += size_t(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return ERROR_ACCESS_DENIED;
    }
    cache.path.clear();   // read back on the next query
    return ERROR_SUCCESS;
}

} // namespace

std::string Registry::FilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/velmora/registry";
}

std::optional<RegValue> Registry::Query(RegRoot root, std::string_view key, std::string_view name)
{
    if (!RootName(root)) return std::nullopt;
    {
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        const KeyTable& keys = Current(cache);
        auto k = keys.find(ToLower(FullPath(root, key)));
        if (k != keys.end()) {
            auto v = k->second.values.find(ToLower(name));
            if (v != k->second.values.end()) return v->second.value;
        }
    }
    return DesktopRegistryValue(root, key, name);
}

bool Registry::KeyExists(RegRoot root, std::string_view key)
{
    if (!RootName(root)) return false;
    {
        Cache& cache = TheCache();
        std::lock_guard lock(cache.mutex);
        const KeyTable& keys = Current(cache);
        if (keys.count(ToLower(FullPath(root, key)))) return true;
    }
    return DesktopRegistryKeyExists(root, key);
}

long Registry::SetValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_DWORD) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    KeyTable keys = Current(cache);
    auto k = keys.find(ToLower(FullPath(root, key)));
    if (k == keys.end()) {
        if (!DesktopRegistryKeyExists(root, key)) return ERROR_FILE_NOT_FOUND;
        StoredKey& created = keys[ToLower(FullPath(root, key))];
        created.path = FullPath(root, key);
        k = keys.find(ToLower(FullPath(root, key)));
    }
    k->second.values[ToLower(name)] = StoredValue{std::string(name), value};
    return Store(cache, keys);
}

long Registry::CreateKey(RegRoot root, std::string_view key)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    KeyTable keys = Current(cache);
    // Every parent exists too, as on Windows.
    std::string sub = TrimSlashes(key);
    bool changed = false;
    for (size_t i = 0; i <= sub.size(); ++i) {
        if (i != sub.size() && sub[i] != '\\') continue;
        std::string path = FullPath(root, sub.substr(0, i));
        StoredKey& k = keys[ToLower(path)];
        if (k.path.empty()) {
            k.path = path;
            changed = true;
        }
    }
    return changed ? Store(cache, keys) : ERROR_SUCCESS;
}

long Registry::DeleteKey(RegRoot root, std::string_view key)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    KeyTable keys = Current(cache);
    std::string lower = ToLower(FullPath(root, key));
    bool found = false;
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == lower || it->first.starts_with(lower + "\\")) {
            it = keys.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? Store(cache, keys) : ERROR_FILE_NOT_FOUND;
}

} // namespace vl::platform
