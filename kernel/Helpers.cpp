/*
 * Formats numbers, sizes, counts and the kernel version as report texts, splits and joins
 * backslash paths, and wraps platform calls for file tests, free space, the shell, processes,
 * icons and registry values. NumberText is the base of SizeText and CountText. A call without a
 * format reads the C library's locale separators afresh each time. The path routines look only at
 * "\" separators and keep the rest of the path as given.
 */
#include "kernel/Helpers.h"

#include <clocale>
#include <cmath>

#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace vl {

NumberFormat NumberFormat::FromLocale()
{
    NumberFormat format;
    if (const std::lconv* conv = std::localeconv()) {
        // An empty or missing separator keeps the default, so a locale without grouping still
        // groups with ",".
        if (conv->thousands_sep && *conv->thousands_sep) format.thousands = conv->thousands_sep;
        if (conv->decimal_point && *conv->decimal_point) format.decimal = conv->decimal_point;
    }
    return format;
}

std::string NumberText(double value, int decimals, bool grouping)
{
    return NumberText(value, decimals, grouping, NumberFormat::FromLocale());
}

std::string NumberText(double value, int decimals, bool grouping, const NumberFormat& format)
{
    // Decimals are clamped to 0..2, so scale is 1, 10 or 100. For example, -1234.5 with one
    // decimal and grouping gives 12345 units, whole 1234 and fraction 5, and the text "-1,234.5".
    decimals = decimals < 0 ? 0 : (decimals > 2 ? 2 : decimals);
    const double scale = decimals == 0 ? 1 : (decimals == 1 ? 10 : 100);
    // Rounded half away from zero, like the format patterns.
    double scaled = std::round(std::fabs(value) * scale);
    // A value that rounds to zero loses its sign: -0.004 at two decimals gives "0.00", not
    // "-0.00".
    bool negative = value < 0 && scaled != 0;
    uint64_t units = static_cast<uint64_t>(scaled);
    uint64_t whole = units / static_cast<uint64_t>(scale);
    uint64_t fraction = units % static_cast<uint64_t>(scale);

    std::string digits = std::to_string(whole);
    std::string out;
    if (grouping) {
        // The first group takes the 1 to 3 leading digits: 1234567 has a lead of 1, giving
        // "1,234,567".
        size_t lead = digits.size() % 3;
        if (lead == 0) lead = 3;
        out = digits.substr(0, lead);
        for (size_t i = lead; i < digits.size(); i += 3) out += format.thousands + digits.substr(i, 3);
    } else {
        out = digits;
    }
    if (decimals > 0) {
        // The fraction is padded with leading zeros to the number of decimals: a fraction of 5 at
        // two decimals becomes "05".
        std::string frac = std::to_string(fraction);
        while (static_cast<int>(frac.size()) < decimals) frac.insert(0, "0");
        out += format.decimal + frac;
    }
    return negative ? "-" + out : out;
}

std::string SizeText(uint64_t bytes, bool exact)
{
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
    // Kilobytes are truncated to whole numbers before formatting: 1536 bytes gives "1 Kb".
    if (bytes < 1048576) return NumberText(double(bytes / 1024), 0, true) + " Kb";
    // Only sizes strictly above 1 Gb are shown in Gb. Exactly 1073741824 bytes falls through to
    // Mb: "1,024 Mb" when inexact, "1,024.00 Mb" when exact.
    if (bytes > 1073741824) return NumberText(double(bytes) / 1073741824.0, 2, true) + " Gb";
    // Above 20000000 bytes, an inexact size is truncated to whole megabytes without decimals.
    if (bytes > 20000000 && !exact) return NumberText(double(bytes / 1048576), 0, true) + " Mb";
    return NumberText(double(bytes) / 1048576.0, 2, true) + " Mb";
}

std::string CountText(int64_t count, std::string_view singular, std::string_view plural)
{
    // Without a plural form, "s" is appended: "file" gives "No files" for 0, "One file" for 1 and
    // "2 files" for 2.
    std::string many = plural.empty() ? std::string(singular) + "s" : std::string(plural);
    if (count == 0) return "No " + many;
    if (count == 1) return "One " + std::string(singular);
    return NumberText(double(count), 0, true) + " " + many;
}

std::string OsVersionText()
{
    platform::KernelVersion v = platform::GetKernelVersion();
    return v.sysname + " " + v.release + "(" + v.sysname + ": ver " + std::to_string(v.major) + "." +
           std::to_string(v.minor) + " [Build #" + std::to_string(v.build) + "]";
}

std::string WithTrailingBackslash(std::string_view path)
{
    // The trimmed path gets one "\" unless it already ends in one; an empty result becomes "\".
    std::string out(TrimBlanks(path));
    if (out.empty() || out.back() != '\\') out += '\\';
    return out;
}

std::string WithoutTrailingBackslash(std::string_view path)
{
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

std::string FolderOf(std::string_view path)
{
    // FolderOf keeps the final "\", and FileNameOf starts after it. A path with no "\" gives an
    // empty text from both, so a bare name is not returned as a file name.
    size_t pos = path.rfind('\\');
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string FileNameOf(std::string_view path)
{
    size_t pos = path.rfind('\\');
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(pos + 1));
}

std::string TrimAtNul(std::string_view text)
{
    // With no NUL, find returns npos and the whole text is kept.
    return std::string(text.substr(0, text.find('\0')));
}

std::string ReplaceText(std::string_view text, std::string_view what, std::string_view by)
{
    // An empty search text would match at every position, so the text is returned unchanged.
    if (what.empty()) return std::string(text);
    std::string out;
    size_t start = 0;
    // The search resumes after each match, so matches never overlap and inserted text is not
    // searched again: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t pos; (pos = text.find(what, start)) != std::string_view::npos; start = pos + what.size())
        out.append(text.substr(start, pos - start)).append(by);
    out.append(text.substr(start));
    return out;
}

bool PathExists(std::string_view path)
{
    if (path.empty()) return false;
    return platform::GetFileInfo(path).has_value();
}

bool IsFolder(std::string_view path)
{
    auto info = platform::GetFileInfo(path);
    return info && info->IsFolder();
}

double DriveSpace(std::string_view path, bool total)
{
    // The folder's own free space is asked for first. If that fails, its first character is taken
    // as a drive letter, and space is counted in clusters of sectors per cluster times bytes per
    // sector.
    std::string folder = WithTrailingBackslash(path);
    if (auto space = platform::GetDiskFreeSpaceEx(folder)) return double(total ? space->total : space->availableToCaller);
    if (folder.empty()) return 0;
    std::string root = std::string(1, folder[0]) + ":\\";
    if (auto c = platform::GetDiskFreeSpace(root)) {
        double cluster = double(c->sectorsPerCluster) * double(c->bytesPerSector);
        return cluster * double(total ? c->totalClusters : c->freeClusters);
    }
    return 0;
}

bool OpenWithShell(std::string_view target)
{
    // A suite path is opened through its host path; addresses are passed on unchanged.
    if (platform::DriveLetterOf(target)) {
        auto host = platform::Drives::Get().ToHost(target);
        // A suite path that has no host path fails here rather than being passed on unchanged.
        if (!host) return false;
        return platform::OpenDefault(*host);
    }
    return platform::OpenDefault(target);
}

bool ProcessExists(int processId)
{
    // Ids of zero or below are refused before the platform is asked.
    return processId > 0 && platform::ProcessAlive(processId);
}

std::optional<IconSource> FindFileIcon(std::string_view source, std::optional<int> index,
                                       std::string_view systemFolder, std::string_view windowsFolder)
{
    std::string file(source);
    int iconIndex = 0;
    // An explicit index wins, and the source is then taken whole. Otherwise "file,3" splits into
    // "file" and 3; atoi gives 0 for text that is not a number.
    if (index) {
        iconIndex = *index;
    } else if (size_t comma = file.find(','); comma != std::string::npos) {
        iconIndex = std::atoi(file.c_str() + comma + 1);
        file = file.substr(0, comma);
    }
    if (file.empty()) return std::nullopt;
    for (const std::string& candidate : {file, std::string(systemFolder) + file, std::string(windowsFolder) + file}) {
        // Candidates without a drive letter are skipped, so a bare name is never looked up
        // relative to the current folder.
        if (platform::DriveLetterOf(candidate) && PathExists(candidate))
            return IconSource{IconSource::Kind::File, candidate, iconIndex};
    }
    // The built-in set stands in for the system folder's library, named bare or by its path.
    const std::string folder = FolderOf(file);
    // If no file was found, "shell32.dll" in any letter case, named bare or in the system folder,
    // maps to the built-in set.
    if (EqualsIgnoreCase(std::string_view(file).substr(folder.size()), "shell32.dll") &&
        (folder.empty() || EqualsIgnoreCase(folder, systemFolder)))
        return IconSource{IconSource::Kind::SystemIconSet, "shell32.dll", iconIndex};
    // A name with no "\", "." or ":" is taken as a theme icon name; any other name that was not
    // found yields none.
    if (file.find_first_of("\\.:") == std::string::npos) return IconSource{IconSource::Kind::ThemeIcon, file, iconIndex};
    return std::nullopt;
}

std::optional<RegistryContent> ReadRegistryValue(platform::RegRoot root, std::string_view key, std::string_view name)
{
    auto value = platform::Registry::Query(root, key, name);
    if (!value) return std::nullopt;
    // Text is cut at its first NUL. Types other than REG_SZ and REG_DWORD give none.
    if (value->type == platform::REG_SZ) return RegistryContent{false, TrimAtNul(value->text), 0};
    if (value->type == platform::REG_DWORD) return RegistryContent{true, {}, value->number};
    return std::nullopt;
}

long WriteRegistryValue(platform::RegRoot root, std::string_view key, std::string_view name,
                        const RegistryContent& value, uint32_t type)
{
    platform::RegValue v;
    v.type = type;
    // An unsupported type fails with invalid parameter before the registry is touched.
    if (type == platform::REG_SZ) {
        v.text = value.text;
    } else if (type == platform::REG_DWORD) {
        v.number = value.number;
    } else {
        return platform::ERROR_INVALID_PARAMETER;
    }
    // A missing key gives file-not-found instead of being created.
    if (!platform::Registry::KeyExists(root, key)) return platform::ERROR_FILE_NOT_FOUND;
    return platform::Registry::SetValue(root, key, name, v);
}

long CreateRegistryKey(std::string_view key, platform::RegRoot root)
{
    // This routine takes the key before the root, the reverse of the other registry routines.
    return platform::Registry::CreateKey(root, key);
}

} // namespace vl
