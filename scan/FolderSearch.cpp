/*
 * Finds a scan's application folder for the scan window. The scan's registry value is tried first;
 * otherwise MarkerWalk walks every fixed drive for the first marker file, and a candidate is kept
 * only when HoldsMarkerFiles confirms it. Progress goes to the sink as a phase counted in
 * top-level folders, and cancelling arrives through Pacing's walk points. Every return passes
 * through finish, which marks the end as quiet and closes the window.
 */
#include "scan/FolderSearch.h"

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Walk.h"
#include "scan/MarkerWalk.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {
namespace {

using platform::WalkEntryKind;
using platform::WalkFolder;
using platform::WalkStat;

std::vector<const platform::Drive*> FixedDrives()
{
    std::vector<const platform::Drive*> drives;
    for (const platform::Drive& d : platform::Drives::Get().List())
        if (d.type == platform::DRIVE_FIXED) drives.push_back(&d);
    return drives;
}

} // namespace

bool HoldsMarkerFiles(std::string_view folder, const ScanDef& scan)
{
    if (scan.MarkerFile1.empty()) return false;
    const std::string base = WithTrailingBackslash(folder);
    if (!PathExists(base + scan.MarkerFile1)) return false;
    return scan.MarkerFile2.empty() || PathExists(base + scan.MarkerFile2);
}

std::string FindScanFolder(const ScanRegistry& registry, int intScanIndex, Pacing& pacing, ScanProgress& sink)
{
    const ScanDef& scan = registry.Scans[intScanIndex];
    const std::string plural = DisplayName(scan.Name, true);
    ProgressState progress(sink);
    progress.SetPhase(0, 500);
    sink.StatusText("Velmora Professional is attempting to find the folder location of " + plural + "...");
    sink.Icon(ScanIcon::Search);
    sink.Caption("Finding " + plural);
    sink.ProgressText("Please wait...");
    pacing.SetMode(WindowMode::FolderSearch);
    pacing.SetFinishingQuietly(false);

    auto finish = [&](std::string result) {
        pacing.SetFinishingQuietly(true);
        sink.CloseWindow();
        return result;
    };

    std::vector<std::string> candidates;
    bool walkDrives = true;
    if (scan.FolderRegRoot != 0) {
        const std::string text = FolderFromRegistry(scan);
        if (!text.empty() && PathExists(text)) {
            // An existing folder from the registry is returned at once without the marker test. An
            // existing path that is not a folder becomes the only candidate, and no drive is
            // walked.
            if (IsFolder(text)) return finish(text);
            candidates.push_back(text);
            walkDrives = false;
        } else if (scan.MarkerFile1.empty()) {
            return finish(std::string());
        }
    }

    if (walkDrives) {
        const std::vector<const platform::Drive*> drives = FixedDrives();
        std::vector<char> buffer;
        int64_t rootFolders = 0;
        for (const platform::Drive* d : drives) {
            WalkFolder root;
            if (!root.Open(d->hostRoot)) continue;
            root.ForEachEntry(buffer, [&](const char* name, size_t, WalkEntryKind kind) {
                WalkStat st;
                // An entry whose kind cannot be read counts as a folder.
                if (kind == WalkEntryKind::Folder || (kind == WalkEntryKind::Unknown && (!root.Stat(name, st) || st.isFolder)))
                    ++rootFolders;
            });
        }
        // The first-level folders of all fixed drives are counted beforehand, so each
        // firstLevelStep call during the walk advances the phase by one of them.
        progress.SetPhase(0, rootFolders);

        MarkerWalkRules rules;
        rules.names = {ToLower(scan.MarkerFile1)};
        // Only names are compared while walking; the length is read for a match alone.
        rules.requireLength = true;
        rules.folderPoint = [&] { return pacing.WalkPoint(); };
        rules.firstLevelStep = [&] { progress.AdvancePhase(); };
        MarkerWalk walk(std::move(rules));
        for (const platform::Drive* d : drives) {
            walk.Walk(std::string(1, d->letter) + ":\\");
            // Checked after each drive; within a drive, the walk ends itself once WalkPoint
            // returns false.
            if (pacing.Cancelled()) return finish(std::string());
        }
        candidates = walk.TakeFound();
    }

    std::string result;
    // Each matching candidate overwrites the result, so when several hold both marker files the
    // last one found wins.
    for (const std::string& candidate : candidates)
        if (HoldsMarkerFiles(candidate, scan)) result = candidate;
    return finish(result);
}

} // namespace vl::scan
