#pragma once
// The system registry, emulated. Values written by the suite, the drive map and test set-ups
// live in a per-user file ($XDG_CONFIG_HOME/velmora/registry); some keys are computed from
// the Linux desktop when the file does not hold them:
//   HKEY_CLASSES_ROOT\.ext (default)            -> MIME type name of the extension
//   HKEY_CLASSES_ROOT\<type> (default)          -> its description
//   HKEY_CLASSES_ROOT\<type>\DefaultIcon        -> "<icon name>,0" from the icon theme
//   HKEY_CURRENT_USER\AppEvents\Schemes\Apps\...\.Current -> the sound theme's file
//   HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
//       "Personal", "Desktop", "My Pictures", "My Music", "My Video" -> XDG user folders
// Key paths and value names compare ignoring ASCII case.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vl::platform {

using RegRoot = uint32_t;
constexpr RegRoot HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RegRoot HKEY_CURRENT_USER = 0x80000001u;
constexpr RegRoot HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr RegRoot HKEY_USERS = 0x80000003u;

constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_DWORD = 4;

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_PARAMETER = 87;

struct RegValue {
    uint32_t type = REG_SZ;
    std::string text;       // REG_SZ and REG_EXPAND_SZ
    uint32_t number = 0;    // REG_DWORD
};

// The per-user file as keys and values, by lower-cased key path and value name.
struct RegistryFileValue {
    std::string name;   // as written; empty for the default value
    RegValue value;
};
struct RegistryFileKey {
    std::string path;   // as written, with the root's name
    std::map<std::string, RegistryFileValue> values;
};
using RegistryFileKeys = std::map<std::string, RegistryFileKey>;

// The file's text as keys and back; lines that are no key and no value of a known type are left out.
RegistryFileKeys ParseRegistryFile(std::string_view text);
std::string SerialiseRegistryFile(const RegistryFileKeys& keys);

class Registry {
public:
    // The value, or none for a missing key or value. An empty name is the key's default value.
    static std::optional<RegValue> Query(RegRoot root, std::string_view key, std::string_view name);
    static bool KeyExists(RegRoot root, std::string_view key);
    // Writes into the per-user file; the key must exist (Windows RegOpenKeyEx semantics).
    // A file that exists but cannot be read is never written (every value in it would be
    // lost): the write fails with ERROR_ACCESS_DENIED and `error` says why.
    static long SetValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value,
                         std::string* error = nullptr);
    static long CreateKey(RegRoot root, std::string_view key, std::string* error = nullptr);
    static long DeleteKey(RegRoot root, std::string_view key, std::string* error = nullptr);   // with its subkeys
    // Host path of the per-user file.
    static std::string FilePath();
};

} // namespace vl::platform
