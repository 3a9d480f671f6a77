#include "platform/Registry.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/RegistryDesktop.h"
#include "platform/TextEscape.h"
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
        out.name = UnescapeLine(raw);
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
        out.value.text = UnescapeLine(data);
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
    ForEachLine(text, [&](std::string_view view) {
        std::string line(view);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        if (line[0] == '[' && line.back() == ']') {
            std::string path = TrimSlashes(std::string_view(line).substr(1, line.size() - 2));
            StoredKey& key = keys[ToLower(path)];
            key.path = path;
            current = &key;
        } else if (current) {
            StoredValue value;
            if (ParseValueLine(line, value)) current->values[ToLower(value.name)] = value;
        }
    });
    return keys;
}

std::string Serialise(const KeyTable& keys)
{
    std::string out;
    for (const auto& [lower, key] : keys) {
        out += "[" + key.path + "]\n";
        for (const auto& [lowerName, v] : key.values) {
            out += v.name.empty() ? std::string("@") : "\"" + EscapeLine(v.name) + "\"";
            if (v.value.type == REG_DWORD)
                out += "=dword:" + std::to_string(v.value.number) + "\n";
            else
                out += std::string(v.value.type == REG_SZ ? "=sz:" : "=expand_sz:") + EscapeLine(v.value.text) + "\n";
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
    std::optional<std::string> text;
    if (exists && (text = ReadWholeHostFile(path))) {
        cache.keys = Parse(*text);
        cache.size = st.st_size;
        cache.mtime = st.st_mtim;
    }
    return cache.keys;
}

long Store(Cache& cache, const KeyTable& keys)
{
    std::string path = Registry::FilePath();
    std::string folder = path.substr(0, path.rfind('/'));
    CreateHostFolders(folder);
    cache.path.clear();   // read back on the next query
    return WriteWholeHostFile(path, Serialise(keys)) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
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
