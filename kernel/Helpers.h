#pragma once
// Small routines shared by every window and engine routine: the texts in which numbers,
// sizes, counts and the operating system are shown, path tests, free space, the shell,
// processes, icons and the system registry. Their texts appear in reports and are binding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace vl {

// Separators of NumberText. The locale's own where it has them; "," and "." otherwise.
struct NumberFormat {
    std::string thousands = ",";
    std::string decimal = ".";
    static NumberFormat FromLocale();   // the C library's current LC_NUMERIC
};

std::string NumberText(double value, int decimals, bool grouping);
std::string NumberText(double value, int decimals, bool grouping, const NumberFormat& format);
std::string SizeText(uint64_t bytes, bool exact);
std::string CountText(int64_t count, std::string_view singular, std::string_view plural = {});
std::string OsVersionText();

std::string WithTrailingBackslash(std::string_view path);
// The path without one trailing "\" (nothing else is trimmed).
std::string WithoutTrailingBackslash(std::string_view path);
std::string FolderOf(std::string_view path);
std::string FileNameOf(std::string_view path);
std::string TrimAtNul(std::string_view text);
std::string ReplaceText(std::string_view text, std::string_view what, std::string_view by);

// True when a file or folder of exactly this name exists (hidden, system and read-only ones
// included). "*" and "?" are characters of the name like any other: Linux names may hold them,
// and every caller (a lock, a removal, a required file, a marker file) means one file, never
// whatever a pattern would match.
bool PathExists(std::string_view path);
bool IsFolder(std::string_view path);
double DriveSpace(std::string_view path, bool total);

// The desktop's default action for a file, folder or address.
bool OpenWithShell(std::string_view target);
bool ProcessExists(int processId);

// Where ShowFileIcon takes an icon from; the drawing is done by the window code.
struct IconSource {
    enum class Kind { File, ThemeIcon, SystemIconSet };
    Kind kind = Kind::File;
    std::string name;   // Windows-style file path, icon theme name, or the set's file name
    int index = 0;
};
// Splits "file,index" when no index is given; looks for the file as given, then in the system
// folder, then in the Windows folder. The system folder's "shell32.dll" is the built-in icon
// set; a bare name without folder or extension is an icon of the desktop's icon theme.
std::optional<IconSource> FindFileIcon(std::string_view source, std::optional<int> index,
                                       std::string_view systemFolder, std::string_view windowsFolder);

// The content of a text or number value; none for a missing key or value, another type
// (REG_EXPAND_SZ included) or any fault.
struct RegistryContent {
    bool isNumber = false;
    std::string text;
    uint32_t number = 0;
};
std::optional<RegistryContent> ReadRegistryValue(platform::RegRoot root, std::string_view key, std::string_view name);
// Only REG_SZ and REG_DWORD are written; the key must exist. The platform's result code.
long WriteRegistryValue(platform::RegRoot root, std::string_view key, std::string_view name,
                        const RegistryContent& value, uint32_t type);
long CreateRegistryKey(std::string_view key, platform::RegRoot root);

} // namespace vl
