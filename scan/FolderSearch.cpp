#include "scan/FolderSearch.h"

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Walk.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {
namespace {

using platform::WalkEntryKind;
using platform::WalkFolder;
using platform::WalkStat;

class MarkerWalk {
public:
    MarkerWalk(std::string searched, Pacing& pacing, ProgressState& progress)
        : searched_(std::move(searched)), pacing_(pacing), progress_(progress)
    {
    }

    // Walks one folder (open, with its text ending in "\") and everything below it.
    void Walk(WalkFolder& folder, std::string& path, bool firstLevel)
    {
        if (!pacing_.WalkPoint()) return;
        std::vector<std::string> subfolders;
        folder.ForEachEntry(buffer_, [&](const char* name, size_t length, WalkEntryKind kind) {
            WalkStat st;
            if (kind == WalkEntryKind::Unknown) {
                // An entry that vanished is passed over; the rest of the drive is still searched.
                if (!folder.Stat(name, st)) return;
                kind = st.isFolder ? WalkEntryKind::Folder : WalkEntryKind::File;
            }
            if (kind == WalkEntryKind::Folder) {
                subfolders.emplace_back(name, length);
                return;
            }
            // Only names are compared while walking; the length is read for a match alone.
            if (length == searched_.size() && EqualsIgnoreCase(std::string_view(name, length), searched_) &&
                folder.Stat(name, st))
                candidates.push_back(WithoutTrailingBackslash(path));
        });
        for (const std::string& name : subfolders) {
            if (pacing_.Cancelled()) return;
            if (firstLevel) progress_.AdvancePhase();
            WalkFolder sub;
            if (!sub.OpenChild(folder, name.c_str())) continue;
            const size_t keep = path.size();
            path += name;
            path += '\\';
            Walk(sub, path, false);
            path.resize(keep);
        }
    }

    std::vector<std::string> candidates;

private:
    std::string searched_;
    Pacing& pacing_;
    ProgressState& progress_;
    std::vector<char> buffer_;
};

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
    pacing.ClearForRun();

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
        progress.SetPhase(0, rootFolders);

        MarkerWalk walk(ToLower(scan.MarkerFile1), pacing, progress);
        for (const platform::Drive* d : drives) {
            WalkFolder root;
            std::string path = std::string(1, d->letter) + ":\\";
            if (root.Open(d->hostRoot)) walk.Walk(root, path, true);
            if (pacing.Cancelled()) return finish(std::string());
        }
        candidates = std::move(walk.candidates);
    }

    std::string result;
    for (const std::string& candidate : candidates)
        if (HoldsMarkerFiles(candidate, scan)) result = candidate;
    return finish(result);
}

} // namespace vl::scan
