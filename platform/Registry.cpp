/*
 * Emulates the registry on a per-user text file. Parse and serialise turn that text into a table
 * keyed by lower-cased key path (each key holding values by lower-cased name) and back. A
 * process-wide cache under one mutex holds the parsed table and reloads it whenever the file's
 * path, size or modification time changes. Queries look in the file first and fall back to values
 * computed from the desktop. Writes take a copy of the current table through CurrentForWrite,
 * which refuses when the file exists but cannot be read, change the copy and write the whole file
 * back, after which the next access reads it again.
 */
#include "platform/Registry.h"

#include <cerrno>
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

using StoredValue = RegistryFileValue;
using StoredKey = RegistryFileKey;
using KeyTable = RegistryFileKeys;

// Gives null for any other root number. Every public method checks this before calling FullPath,
// which builds a string from the name.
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

// "\Software\X\" becomes "Software\X"; backslashes inside the path stay.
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
    // HKEY_CURRENT_USER with "Software\V" gives "HKEY_CURRENT_USER\Software\V"; an empty key gives
    // the root's name alone.
    if (!sub.empty()) path += "\\" + sub;
    return path;
}

bool ParseValueLine(std::string_view line, StoredValue& out)
{
    size_t pos = 0;
    // Needs a non-empty line; ParseRegistryFile skips empty lines before calling.
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        size_t i = 1;
        std::string raw;
        for (; i < line.size() && line[i] != '"'; ++i) {
            // A backslash is copied together with the character after it, so an escaped quote does
            // not end the name; UnescapeLine decodes the pair afterwards.
            if (line[i] == '\\' && i + 1 < line.size()) raw += line[i++];
            raw += line[i];
        }
        // A name with no closing quote makes the line invalid.
        if (i >= line.size()) return false;
        out.name = UnescapeLine(raw);
        pos = i + 1;
    } else {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    size_t colon = line.find(':', pos + 1);
    if (colon == std::string::npos) return false;
    // The type word is matched ignoring case, so "DWORD:" is read as "dword:".
    std::string type = ToLower(line.substr(pos + 1, colon - pos - 1));
    std::string data(line.substr(colon + 1));
    if (type == "sz" || type == "expand_sz") {
        out.value.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
        out.value.text = UnescapeLine(data);
    } else if (type == "dword") {
        char* end = nullptr;
        // Base 0 takes decimal, "0x" hexadecimal and a leading "0" as octal. The value is cut to
        // 32 bits, and only text with no digits at all is rejected.
        unsigned long n = std::strtoul(data.c_str(), &end, 0);
        if (end == data.c_str()) return false;
        out.value.type = REG_DWORD;
        out.value.number = static_cast<uint32_t>(n);
    } else {
        return false;
    }
    return true;
}

} // namespace

RegistryFileKeys ParseRegistryFile(std::string_view text)
{
    KeyTable keys;
    StoredKey* current = nullptr;
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        // Key paths are matched by their lower-cased form, so two sections that differ only in
        // case merge, and the spelling of the last one is kept.
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            std::string path = TrimSlashes(line.substr(1, line.size() - 2));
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

std::string SerialiseRegistryFile(const RegistryFileKeys& keys)
{
    std::string out;
    // The map is ordered, so keys come out sorted by lower-cased path and the same table always
    // gives the same text.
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

namespace {

// The file is read again whenever it changes on disk, so tests and other programs of the
// suite see each other's writes.
struct Cache {
    std::mutex mutex;
    std::string path;
    struct timespec mtime {};
    // -1 means no file is loaded. The check in Current can then never match, so the file is read
    // again.
    off_t size = -1;
    KeyTable keys;
    std::string readError;   // why the file on disk could not be read; empty when it could
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

const KeyTable& Current(Cache& cache)
{
    // The path is worked out again on every call because the environment variables it comes from
    // may change.
    std::string path = Registry::FilePath();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const int statError = exists ? 0 : errno;
    // The cached table is used only when the path, the size and the modification time down to
    // nanoseconds all match.
    if (path == cache.path && exists && cache.size == st.st_size && cache.mtime.tv_sec == st.st_mtim.tv_sec &&
        cache.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return cache.keys;
    cache.path = path;
    cache.keys.clear();
    cache.size = -1;
    cache.readError.clear();
    // Only a file that is not there is an empty registry; one we cannot read is not.
    if (!exists) {
        // A missing file or folder is an empty registry. Any other stat failure, such as EACCES,
        // is recorded so that writes refuse.
        if (statError != ENOENT && statError != ENOTDIR) cache.readError = SystemErrorText(statError);
        return cache.keys;
    }
    std::string reason;
    if (const std::optional<std::string> text = ReadWholeHostFile(path, &reason)) {
        cache.keys = ParseRegistryFile(*text);
        cache.size = st.st_size;
        cache.mtime = st.st_mtim;
    } else {
        cache.readError = reason;
    }
    return cache.keys;
}

// The keys to change and write back, or none when the file on disk could not be read.
std::optional<KeyTable> CurrentForWrite(Cache& cache, std::string* error)
{
    // A copy, so the cached table stays as the file holds it until the write succeeds and the file
    // is read back.
    KeyTable keys = Current(cache);
    if (cache.readError.empty()) return keys;
    if (error)
        *error = cache.path + ": the registry file could not be read (" + cache.readError +
                 "), so it was not written; every value stored there is kept as it is.";
    return std::nullopt;
}

long Store(Cache& cache, const KeyTable& keys, std::string* error)
{
    std::string path = Registry::FilePath();
    std::string folder = path.substr(0, path.rfind('/'));
    CreateHostFolders(folder);
    // Clearing the path forces the next Current to read the file again, whether or not the write
    // succeeds.
    cache.path.clear();   // read back on the next query
    std::string reason;
    if (WriteWholeHostFile(path, SerialiseRegistryFile(keys), &reason)) return ERROR_SUCCESS;
    if (error) *error = path + ": " + reason;
    return ERROR_ACCESS_DENIED;
}

} // namespace

std::string Registry::FilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty XDG_CONFIG_HOME counts as unset. With no HOME either, the base becomes "/.config".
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
    // The desktop is asked only when the file lacks the key or the value, so a value in the file
    // overrides the computed one.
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

long Registry::SetValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value,
                        std::string* error)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_DWORD) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::optional<KeyTable> loaded = CurrentForWrite(cache, error);
    if (!loaded) return ERROR_ACCESS_DENIED;
    KeyTable& keys = *loaded;
    auto k = keys.find(ToLower(FullPath(root, key)));
    if (k == keys.end()) {
        // A key that exists only as a computed desktop key is added to the file on its first
        // write; a key known to neither gives ERROR_FILE_NOT_FOUND.
        if (!DesktopRegistryKeyExists(root, key)) return ERROR_FILE_NOT_FOUND;
        StoredKey& created = keys[ToLower(FullPath(root, key))];
        created.path = FullPath(root, key);
        k = keys.find(ToLower(FullPath(root, key)));
    }
    // A name differing only in case replaces the old value, and the new spelling is stored.
    k->second.values[ToLower(name)] = StoredValue{std::string(name), value};
    return Store(cache, keys, error);
}

long Registry::CreateKey(RegRoot root, std::string_view key, std::string* error)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::optional<KeyTable> loaded = CurrentForWrite(cache, error);
    if (!loaded) return ERROR_ACCESS_DENIED;
    KeyTable& keys = *loaded;
    // Every parent exists too, as on Windows.
    std::string sub = TrimSlashes(key);
    bool changed = false;
    // The loop stops at each backslash and at the end. "A\B" under HKEY_CURRENT_USER adds
    // "HKEY_CURRENT_USER\A" at i = 1 and "HKEY_CURRENT_USER\A\B" at i = 3; an empty key adds the
    // root alone.
    for (size_t i = 0; i <= sub.size(); ++i) {
        if (i != sub.size() && sub[i] != '\\') continue;
        std::string path = FullPath(root, sub.substr(0, i));
        StoredKey& k = keys[ToLower(path)];
        // An empty path marks an entry that operator[] has just made. If every key already
        // existed, nothing is written.
        if (k.path.empty()) {
            k.path = path;
            changed = true;
        }
    }
    return changed ? Store(cache, keys, error) : ERROR_SUCCESS;
}

long Registry::DeleteKey(RegRoot root, std::string_view key, std::string* error)
{
    if (!RootName(root)) return ERROR_INVALID_PARAMETER;
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    std::optional<KeyTable> loaded = CurrentForWrite(cache, error);
    if (!loaded) return ERROR_ACCESS_DENIED;
    KeyTable& keys = *loaded;
    std::string lower = ToLower(FullPath(root, key));
    bool found = false;
    for (auto it = keys.begin(); it != keys.end();) {
        // The "\" appended to the prefix keeps "A\B" from matching "A\BC". Only keys in the file
        // are removed, so computed desktop keys still answer afterwards.
        if (it->first == lower || it->first.starts_with(lower + "\\")) {
            it = keys.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? Store(cache, keys, error) : ERROR_FILE_NOT_FOUND;
}

} // namespace vl::platform
