/*
 * Sorts a host path, taken relative to a root, into one of a few kinds of system waste by where it
 * sits under "var" and by its file name. It also gives the folder that kind lives in. BelowRoot
 * strips the root, PlainParts splits the rest and rejects odd parts, and SystemWasteOf matches the
 * parts against fixed layouts for the apt, dnf and pacman caches, the systemd journal, logs, crash
 * dumps and /var/tmp. SystemWasteFolder repeats that classification and maps the kind to its
 * folder. All of it is string work only, with no filesystem access.
 */
#include "removal/SystemAllowList.h"

#include <vector>

namespace vl::removal {
namespace {

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The comparison is strict, so a name that is only the suffix, such as ".gz", does not count.
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The parts of a relative path; none when one of them is empty, "." or "..".
std::optional<std::vector<std::string_view>> PlainParts(std::string_view relative)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        // This rejects a leading or trailing "/", "//", and any "." or ".." part.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(part);
        if (end == relative.size()) return parts;
        start = end + 1;
    }
}

bool ArchivedJournalName(std::string_view name)
{
    // journald renames a journal it closes to name@ids.journal, and one it found damaged to
    // name@ids.journal~; the journals it writes to have no "@".
    if (EndsWith(name, ".journal~")) return true;
    return EndsWith(name, ".journal") && name.substr(0, name.size() - 8).find('@') != std::string_view::npos;
}

bool RotatedLogName(std::string_view name)
{
    // Only a single digit after the dot counts here: "syslog.1" matches, but "syslog.10" does not.
    if (name.size() >= 3 && name[name.size() - 2] == '.' && IsDigit(name.back())) return true;
    for (std::string_view suffix : {".gz", ".xz", ".bz2", ".zst", ".old"})
        if (EndsWith(name, suffix)) return true;
    return false;
}

bool PacmanPackageName(std::string_view name)
{
    const size_t at = name.find(".pkg.tar.");
    // 9 is the length of ".pkg.tar.". Text is needed both before it and after it; for example,
    // "a.pkg.tar.zst" gives at=1 and 10<13.
    return at != std::string_view::npos && at > 0 && at + 9 < name.size();
}

} // namespace

std::optional<std::string_view> BelowRoot(std::string_view root, std::string_view hostPath)
{
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (root.empty() || root.front() != '/') return std::nullopt;
    // prefix is the root plus its separator. For example, root "/srv" gives 5, and "/srv/var/x"
    // yields "var/x". The separator check rejects "/srvx/var/x", and the length check rejects the
    // root itself.
    const size_t prefix = root == "/" ? 1 : root.size() + 1;
    if (hostPath.size() <= prefix || hostPath.substr(0, root.size()) != root || hostPath[prefix - 1] != '/')
        return std::nullopt;
    return hostPath.substr(prefix);
}

SystemWaste SystemWasteOf(std::string_view root, std::string_view hostPath)
{
    const std::optional<std::string_view> below = BelowRoot(root, hostPath);
    if (!below) return SystemWaste::None;
    const std::optional<std::vector<std::string_view>> found = PlainParts(*below);
    // A path needs at least "var", a folder and a name.
    if (!found || found->size() < 3 || found->front() != "var") return SystemWaste::None;
    const std::vector<std::string_view>& parts = *found;
    const size_t n = parts.size();
    const std::string_view name = parts.back();
    // is() matches folders only, never the last part, so "var/cache/apt" (n=3) is not the apt
    // folder.
    const auto is = [&](size_t i, std::string_view text) { return i < n - 1 && parts[i] == text; };

    if (is(1, "cache")) {
        if (is(2, "apt") && is(3, "archives")) {
            // For example, var/cache/apt/archives/x.deb, where n=5; under "partial" any name
            // counts.
            if (n == 5 && EndsWith(name, ".deb")) return SystemWaste::PackageDownload;
            if (n == 6 && is(4, "partial")) return SystemWaste::PackageDownload;
        }
        // This matches at any depth under dnf, as long as the file's own folder is "packages".
        if (is(2, "dnf") && n >= 5 && parts[n - 2] == "packages" && EndsWith(name, ".rpm"))
            return SystemWaste::PackageDownload;
        if (is(2, "pacman") && is(3, "pkg") && n == 5 && PacmanPackageName(name)) return SystemWaste::PackageDownload;
        return SystemWaste::None;
    }
    if (is(1, "log")) {
        if (is(2, "journal") && n == 5 && ArchivedJournalName(name)) return SystemWaste::ArchivedJournal;
        // Any file at any depth under var/log that looks rotated counts, except in
        // var/log/journal, where only archived journals at that depth match.
        return RotatedLogName(name) ? SystemWaste::RotatedLog : SystemWaste::None;
    }
    // A crash file sits directly in var/crash (n=3).
    if (is(1, "crash") && n == 3) return SystemWaste::CrashDump;
    if (is(1, "lib") && is(2, "systemd") && is(3, "coredump") && n == 5) return SystemWaste::CrashDump;
    // systemd keeps the /var/tmp of a service with a private one below systemd-private-*, in
    // use for as long as the service runs, and cleans it itself.
    if (is(1, "tmp") && !parts[2].starts_with("systemd-private-")) return SystemWaste::OldTemporary;
    return SystemWaste::None;
}

std::string UnderRoot(std::string_view root, std::string_view relative)
{
    std::string path(root);
    if (path.empty() || path.back() != '/') path += '/';
    return path.append(relative);
}

std::string SystemWasteFolder(std::string_view root, std::string_view hostPath)
{
    const std::optional<std::string_view> below = BelowRoot(root, hostPath);
    // below is set whenever the kind is not None, because SystemWasteOf returns None whenever
    // BelowRoot fails.
    switch (SystemWasteOf(root, hostPath)) {
    case SystemWaste::None: return {};
    case SystemWaste::PackageDownload:
        // The trailing slash keeps "var/cache/dnfx/" from matching; it is dropped from the
        // returned folder.
        for (std::string_view folder : {"var/cache/apt/archives/", "var/cache/dnf/", "var/cache/pacman/pkg/"})
            if (below->starts_with(folder)) return UnderRoot(root, folder.substr(0, folder.size() - 1));
        return {};
    case SystemWaste::ArchivedJournal: return UnderRoot(root, "var/log/journal");
    case SystemWaste::RotatedLog: return UnderRoot(root, "var/log");
    case SystemWaste::CrashDump:
        return UnderRoot(root, below->starts_with("var/crash/") ? "var/crash" : "var/lib/systemd/coredump");
    case SystemWaste::OldTemporary: return UnderRoot(root, "var/tmp");
    }
    return {};
}

} // namespace vl::removal
