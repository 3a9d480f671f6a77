/*
 * Gives each MatchUserFolder scan a folder in three passes over the 1-based registry.Scans. First
 * the folder comes from the system registry, then from one marker walk over the fixed disks, and
 * then the sub-path is appended. `line`, `scanIndex` and `text` live outside the guarded body, so
 * the error callback can report where a fault happened.
 */
#include "launcher/CustomFilters.h"

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scan/FolderSearch.h"
#include "scan/MarkerWalk.h"

namespace vl {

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
                    // A scan without a marker file whose registry path is empty or missing is
                    // skipped entirely and never searched for. A path that exists but is no folder
                    // falls through to the search.
                    if (scan.MarkerFile1.empty() && (text.empty() || !PathExists(text))) continue;
                    if (IsFolder(text)) {
                        scan.Locations.at(1) = text;
                        scan.Selected = true;
                        continue;
                    }
                }
                // Scans with no registry root go straight into the search, with their marker
                // lower-cased.
                searchList.push_back(ToLower(scan.MarkerFile1));
            }

            if (options.searchDrives && !searchList.empty()) {
                line = 4;
                // Every fixed disk is walked once for the markers of all scans together.
                scan::MarkerWalkRules rules;
                rules.names = searchList;
                rules.skipFolder = options.windowsFolder;
                if (options.doEvents) rules.folderPoint = [&] {
                    options.doEvents();
                    return true;
                };
                scan::MarkerWalk walk(std::move(rules));
                for (const platform::Drive& d : platform::Drives::Get().List()) {
                    if (d.type != platform::DRIVE_FIXED) continue;
                    // Each drive's walk has its own guard, reporting under "FileFind" with the
                    // walk's current entry, folder and folder count.
                    Guard(
                        crash, "FileFind", [&] { walk.Walk(std::string(1, d.letter) + ":\\"); },
                        [&](ErrorRecord& r) {
                            r.value1 = walk.Position().entry;
                            r.value2 = walk.Position().folder;
                            r.value3 = std::to_string(walk.Position().folders);
                        });
                }
                line = 5;
                for (scanIndex = 1; scanIndex <= registry.Scans.Count(); ++scanIndex) {
                    ScanDef& scan = registry.Scans[scanIndex];
                    // Only scans still without a folder after the registry pass take a found
                    // folder.
                    if (!scan.Has(ScanMatch::MatchUserFolder) || !scan.Locations.at(1).empty()) continue;
                    // A later matching folder replaces an earlier one.
                    for (const std::string& folder : walk.Found()) {
                        if (!scan::HoldsMarkerFiles(folder, scan)) continue;
                        scan.Locations.at(1) = folder;
                        scan.Selected = true;
                    }
                }
            }

            line = 6;
            for (scanIndex = 1; scanIndex <= registry.Scans.Count(); ++scanIndex) {
                ScanDef& scan = registry.Scans[scanIndex];
                // For example, location "C:\Games\Foo" and sub-path "Data" give
                // "C:\Games\Foo\Data". A location already containing "data" in any case stays
                // unchanged.
                if (!scan.Has(ScanMatch::MatchUserFolder) || scan.FolderSubPath.empty()) continue;
                std::string& location = scan.Locations.at(1);
                // A scan whose folder was found neither way keeps no location, rather than a
                // sub-path alone that names no folder.
                if (location.empty()) continue;
                if (ToLower(location).find(ToLower(scan.FolderSubPath)) != std::string::npos) continue;
                location = WithoutTrailingBackslash(WithTrailingBackslash(location) + scan.FolderSubPath);
                // A sub-path that starts with a backslash would give a doubled one, which this
                // collapses.
                location = ReplaceText(location, "\\\\", "\\");
            }
        },
        [&](ErrorRecord& r) {
            r.line = line;
            // After a loop ends, scanIndex is Count + 1, so the marker file is recorded only for a
            // valid index.
            r.value1 = std::to_string(scanIndex);
            if (scanIndex >= 1 && scanIndex <= registry.Scans.Count()) r.value2 = registry.Scans[scanIndex].MarkerFile1;
            r.value3 = text;
        });
}

} // namespace vl
