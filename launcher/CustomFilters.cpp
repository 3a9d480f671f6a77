#include "launcher/CustomFilters.h"

#include <algorithm>
#include <stdexcept>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Walk.h"

namespace vl {
namespace {

// One folder and everything below it: a folder's files are checked before its subfolders are
// entered, subfolders in the order listed.
void Search(platform::WalkFolder& folder, std::string& path, const std::vector<std::string>& names,
            const std::string& windowsFolder, const CustomFilterOptions& options, std::vector<char>& buffer,
            std::vector<std::string>& found, FileFindPosition& at)
{
    if (options.doEvents) options.doEvents();
    at.folder = path;
    ++at.counter;
    std::vector<std::string> subfolders;
    folder.ForEachEntry(buffer, [&](const char* name, size_t length, platform::WalkEntryKind kind) {
        if (kind == platform::WalkEntryKind::Unknown) {
            platform::WalkStat st;
            if (!folder.Stat(name, st)) return;
            kind = st.isFolder ? platform::WalkEntryKind::Folder : platform::WalkEntryKind::File;
        }
        std::string entry(name, length);
        at.file = entry;
        if (kind == platform::WalkEntryKind::Folder) {
            if (!EqualsIgnoreCase(path + entry, windowsFolder)) subfolders.push_back(std::move(entry));
            return;
        }
        const std::string lower = ToLower(entry);
        for (const std::string& n : names)
            if (n == lower) found.push_back(WithoutTrailingBackslash(path));
    });
    for (const std::string& name : subfolders) {
        platform::WalkFolder child;
        if (!child.OpenChild(folder, name.c_str())) continue;
        const size_t keep = path.size();
        path += name + "\\";
        Search(child, path, names, windowsFolder, options, buffer, found, at);
        path.resize(keep);
    }
}

} // namespace

std::vector<std::string> FindMarkerFolders(const std::string& folder, const std::vector<std::string>& names,
                                           const CustomFilterOptions& options, FileFindPosition* position)
{
    FileFindPosition own;
    FileFindPosition& at = position ? *position : own;
    std::vector<std::string> found;
    auto host = platform::Drives::Get().ToHost(folder);
    platform::WalkFolder root;
    if (!host || !root.Open(*host)) return found;
    std::string path = WithTrailingBackslash(folder);
    std::vector<char> buffer;
    Search(root, path, names, WithoutTrailingBackslash(options.windowsFolder), options, buffer, found, at);
    return found;
}

bool ConfigureCustomFilters(ScanRegistry& registry, const CustomFilterOptions& options, CrashReporter& crash)
{
    int16_t line = 0;
    int scanIndex = 0;
    std::string text;
    return Guard(
        crash, "DoFrame",
        [&] {
            line = 3;
            std::vector<std::string> searchList;
            for (scanIndex = 1; scanIndex <= registry.Scans.Count(); ++scanIndex) {
                ScanDef& scan = registry.Scans[scanIndex];
                if (!scan.Has(ScanMatch::MatchUserFolder)) continue;
                if (scan.FolderRegRoot != 0) {
                    text = FolderFromRegistry(scan);
                    if (scan.MarkerFile1.empty() && (text.empty() || !PathExists(text))) continue;
                    if (IsFolder(text)) {
                        scan.Locations.at(1) = text;
                        scan.Selected = true;
                        continue;
                    }
                }
                searchList.push_back(ToLower(scan.MarkerFile1));
            }

            if (options.searchDrives && !searchList.empty()) {
                line = 4;
                std::vector<std::string> found;
                FileFindPosition at;
                for (const platform::Drive& d : platform::Drives::Get().List()) {
                    if (d.type != platform::DRIVE_FIXED) continue;
                    Guard(
                        crash, "FileFind",
                        [&] {
                            auto more = FindMarkerFolders(std::string(1, d.letter) + ":\\", searchList, options, &at);
                            found.insert(found.end(), more.begin(), more.end());
                        },
                        [&](ErrorRecord& r) {
                            r.value1 = at.file;
                            r.value2 = at.folder;
                            r.value3 = std::to_string(at.counter);
                        });
                }
                line = 5;
                for (scanIndex = 1; scanIndex <= registry.Scans.Count(); ++scanIndex) {
                    ScanDef& scan = registry.Scans[scanIndex];
                    if (!scan.Has(ScanMatch::MatchUserFolder) || !scan.Locations.at(1).empty()) continue;
                    if (scan.MarkerFile1.empty()) continue;
                    // A later matching folder replaces an earlier one.
                    for (const std::string& folder : found) {
                        const std::string base = WithTrailingBackslash(folder);
                        if (PathExists(base + scan.MarkerFile1) &&
                            (scan.MarkerFile2.empty() || PathExists(base + scan.MarkerFile2))) {
                            scan.Locations.at(1) = folder;
                            scan.Selected = true;
                        }
                    }
                }
            }

            line = 6;
            for (scanIndex = 1; scanIndex <= registry.Scans.Count(); ++scanIndex) {
                ScanDef& scan = registry.Scans[scanIndex];
                if (!scan.Has(ScanMatch::MatchUserFolder) || scan.FolderSubPath.empty()) continue;
                std::string& location = scan.Locations.at(1);
                // A scan whose folder was found neither way keeps no location, rather than a
                // sub-path alone that names no folder.
                if (location.empty()) continue;
                if (ToLower(location).find(ToLower(scan.FolderSubPath)) != std::string::npos) continue;
                location = WithoutTrailingBackslash(WithTrailingBackslash(location) + scan.FolderSubPath);
                location = ReplaceText(location, "\\\\", "\\");
            }
        },
        [&](ErrorRecord& r) {
            r.line = line;
            r.value1 = std::to_string(scanIndex);
            if (scanIndex >= 1 && scanIndex <= registry.Scans.Count()) r.value2 = registry.Scans[scanIndex].MarkerFile1;
            r.value3 = text;
        });
}

} // namespace vl
