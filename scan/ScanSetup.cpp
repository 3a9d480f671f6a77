/*
 * Turns the wizard's choices into run state. ActivateScans sets each scan's Active flag from the
 * clean method. WizardDriveRows builds the drive list from drive letters and folders given outside
 * the wizard. It checks every letter, and the drive of every folder, against the system drive list
 * before building anything, so one bad argument gives no rows at all rather than a partial list.
 * Folders are given a trailing backslash and reduced to the outermost ones before each is handed
 * to its drive's row.
 */
#include "scan/ScanSetup.h"

#include <algorithm>

#include "platform/Drives.h"

namespace vl::scan {

// Scans and categories are indexed from 1 to Count(). A Quick method matches neither branch, so it
// leaves every Active flag false; the run picks its scans later.
void ActivateScans(ScanRegistry& registry, CleanMethod method, int safeThreshold)
{
    for (int i = 1; i <= registry.Scans.Count(); ++i) {
        ScanDef& scan = registry.Scans[i];
        scan.Active = false;
        if (method == CleanMethod::Safe) {
            // Safe Search takes every scan safe enough, whatever the category selections.
            scan.Active = scan.SafetyPercent >= safeThreshold;
        } else if (method == CleanMethod::Custom) {
            const int category = scan.CategoryIndex;
            // A category index outside 1..Count() counts as unselected, so it never indexes out of
            // range.
            bool categorySelected =
                category >= 1 && category <= registry.Categories.Count() && registry.Categories[category].Selected;
            scan.Active = categorySelected && scan.Selected;
        }
    }
}

std::optional<std::vector<DriveRow>> WizardDriveRows(const std::vector<char>& letters,
                                                     const std::vector<std::string>& folders)
{
    const auto& drives = platform::Drives::Get().List();
    auto known = [&drives](char letter) {
        return std::any_of(drives.begin(), drives.end(), [letter](const auto& d) { return d.letter == letter; });
    };
    for (char letter : letters)
        if (!known(letter)) return std::nullopt;

    // Shortest first, so a folder inside one already taken is seen to be.
    std::vector<std::string> sorted;
    for (std::string folder : folders) {
        // The trailing backslash makes the prefix test below respect folder boundaries: "C:\data\"
        // is not a prefix of "C:\database\", while "C:\data" would be.
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        sorted.push_back(std::move(folder));
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    std::vector<std::string> taken;
    for (const std::string& folder : sorted) {
        const char letter = platform::DriveLetterOf(folder);
        // A folder with no drive letter, or with a letter missing from the system list, fails the
        // whole call.
        if (!letter || !known(letter)) return std::nullopt;
        if (std::none_of(taken.begin(), taken.end(), [&](const auto& t) { return folder.starts_with(t); }))
            taken.push_back(folder);
    }

    std::vector<DriveRow> rows;
    for (const auto& d : drives) {
        DriveRow row;
        row.text = std::string(1, d.letter) + ":";
        // With neither letters nor folders the default applies. Otherwise a drive is ticked only
        // when its letter was given or it holds a taken folder.
        if (letters.empty() && folders.empty()) {
            row.ticked = d.type == platform::DRIVE_FIXED;   // "All Local Hard Disk Drives"
        } else {
            const bool whole = std::find(letters.begin(), letters.end(), d.letter) != letters.end();
            for (const std::string& folder : taken)
                if (platform::DriveLetterOf(folder) == d.letter) row.folders.push_back(folder);
            row.ticked = whole || !row.folders.empty();
            // The whole drive: asked for by its letter, or given as a folder by its root.
            if (whole || (row.folders.size() == 1 && row.folders[0].size() <= 3)) row.folders.clear();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vl::scan
