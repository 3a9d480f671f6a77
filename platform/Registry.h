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

class Registry {
public:
    // The value, or none for a missing key or value. An empty name is the key's default value.
    static std::optional<RegValue> Query(RegRoot root, std::string_view key, std::string_view name);
    static bool KeyExists(RegRoot root, std::string_view key);
    // Writes into the per-user file; the key must exist (Windows RegOpenKeyEx semantics).
    static long SetValue(RegRoot root, std::string_view key, std::string_view name, const RegValue& value);
    static long CreateKey(RegRoot root, std::string_view key);
    static long DeleteKey(RegRoot root, std::string_view key);   // with its subkeys
    // Host path of the per-user file.
    static std::string FilePath();
};

} // namespace vl::platform
