/*
 * Decides whether a folder that a location scan names is really build output, and finds the
 * outermost such folder above a finding. RootOf walks the Windows-style path and the host path
 * upward together, one folder per step, and asks Confirmed about each named folder. Confirmed
 * caches its answer per marker pair and host folder in confirmed_, so the many files of one
 * project cost one disk look-up. ProjectLastChanged gathers change times through Newest, which
 * walks the project folder and one level below it.
 */
#include "scan/BuildOutput.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scanreg/MatchPatterns.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {

namespace {

// The host path up to its last "/": "/a/b" gives "/a", "/a" gives "/", and a path with no slash
// gives empty, which RootOf takes as the top.
std::string ParentOf(std::string_view host)
{
    const size_t slash = host.rfind('/');
    if (slash == std::string_view::npos) return {};
    return slash == 0 ? std::string("/") : std::string(host.substr(0, slash));
}

// Adds a "/" only when the folder lacks one, so the root "/" joined with "x" gives "/x", not
// "//x".
std::string Joined(const std::string& folder, std::string_view name)
{
    return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool Exists(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link used as a marker counts as present even
    // when its target is gone.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The newest change of the regular files directly in `folder` (a descriptor it takes over),
// and with `descend` in its subfolders one level down; hidden entries and `skip` left out.
void Newest(int folder, bool descend, std::string_view skip, std::optional<int64_t>& newest)
{
    DIR* dir = fdopendir(folder);
    // When fdopendir fails the descriptor is still open and is closed here; on success, closedir
    // at the end closes it.
    if (!dir) {
        close(folder);
        return;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        // One leading-dot test leaves out ".", ".." and hidden entries; `skip` matters only at the
        // top level, since the recursive call passes an empty name that no entry has.
        if (name.starts_with('.') || name == skip) continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is examined itself, so it is neither regular nor a
        // folder and is left out.
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            // value_or seeds the first file with its own time, so that file sets newest and later
            // files only raise it; only whole seconds are kept.
            newest = std::max<int64_t>(newest.value_or(st.st_mtim.tv_sec), st.st_mtim.tv_sec);
        } else if (S_ISDIR(st.st_mode) && descend) {
            // The descriptor is handed to the recursive call, which closes it; descend=false stops
            // the walk one level down, and a subfolder that cannot be opened is skipped.
            const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) Newest(sub, false, {}, newest);
        }
    }
    closedir(dir);
}

} // namespace

bool NamesBuildOutput(const ScanDef& scan)
{
    return scan.Has(ScanMatch::MatchLocation) && (!scan.MarkerFile1.empty() || !scan.MarkerFile2.empty());
}

bool BuildOutputMarkers::Confirmed(const ScanDef& scan, const std::string& host, const std::string& parentHost)
{
    // Two scans with the same markers share cached answers; the separators keep markers "a","bc"
    // apart from "ab","c".
    const std::string key = scan.MarkerFile1 + "|" + scan.MarkerFile2 + "\n" + host;
    if (const auto it = confirmed_.find(key); it != confirmed_.end()) return it->second;
    bool confirmed = false;
    // MarkerFile1 is tried first and, once a marker confirms, the rest are skipped. A marker
    // "\NAME" loses its backslash and is looked for in the folder itself; any other marker is
    // looked for in the parent, and fails when there is none.
    for (const std::string* marker : {&scan.MarkerFile1, &scan.MarkerFile2}) {
        if (marker->empty() || confirmed) continue;
        confirmed = marker->front() == '\\' ? Exists(Joined(host, std::string_view(*marker).substr(1)))
                                            : !parentHost.empty() && Exists(Joined(parentHost, *marker));
    }
    // Negative answers are cached too, so a folder without markers is not looked at again until
    // Clear.
    confirmed_.emplace(key, confirmed);
    return confirmed;
}

std::optional<FindingRoot> BuildOutputMarkers::RootOf(const ScanDef& scan, std::string_view upperFolder,
                                                      std::string_view hostFolder)
{
    if (!scan.Has(ScanMatch::MatchLocation) && !scan.Has(ScanMatch::MatchUserFolder)) return std::nullopt;
    const bool markers = NamesBuildOutput(scan);
    std::string upper(upperFolder);
    // Trailing slashes are dropped below so that the host names line up one for one with upper's,
    // while "/" itself is kept.
    std::string host(hostFolder);
    while (host.size() > 1 && host.ends_with('/')) host.pop_back();
    std::optional<FindingRoot> outermost;
    // The Windows path and the host path end in the same folder names, one for one.
    while (!upper.empty() && !host.empty()) {
        // Locations are 1-based: positions 1 to LocationCount are read, clipped to the vector's
        // size; a negative count reads none.
        const size_t last = std::min<size_t>(scan.ScanLocations.size(), size_t(std::max<int>(scan.LocationCount, 0)) + 1);
        bool named = false;
        for (size_t k = 1; k < last && !named; ++k) named = LocationMatches(upper, scan.ScanLocations[k], false);
        std::string parent = ParentOf(host);
        // Each confirmed match overwrites outermost, and the walk goes upward, so the match kept
        // is the one highest up.
        if (named && (!markers || Confirmed(scan, host, parent))) outermost = FindingRoot{upper, host, parent};
        // Searching from size-2 skips upper's own trailing "\": "C:\P\TARGET\" cuts at the "\"
        // after P and becomes "C:\P\".
        const size_t cut = upper.rfind('\\', upper.size() - 2);
        if (cut == std::string::npos || upper.size() <= 3) break;   // "C:\" is the top
        upper.resize(cut + 1);
        // The host side stops at its own top: an empty parent (no slash), or "/", whose parent is
        // itself.
        if (parent.empty() || parent == host) break;
        host = std::move(parent);
    }
    return outermost;
}

std::optional<int64_t> ProjectLastChanged(const std::string& projectHost, std::string_view outputName)
{
    // The descriptor goes to Newest, which closes it.
    const int folder = open(projectHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return std::nullopt;
    std::optional<int64_t> newest;
    Newest(folder, true, outputName, newest);
    // Stays none when no regular file is found, for example in an empty project folder.
    return newest;
}

} // namespace vl::scan
