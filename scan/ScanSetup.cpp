#include "scan/ScanSetup.h"

#include "platform/Drives.h"

namespace vl::scan {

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
            bool categorySelected =
                category >= 1 && category <= registry.Categories.Count() && registry.Categories[category].Selected;
            scan.Active = categorySelected && scan.Selected;
        }
    }
}

std::optional<std::vector<DriveRow>> WizardDriveRows(const std::vector<char>& letters)
{
    std::vector<DriveRow> rows;
    const auto& drives = platform::Drives::Get().List();
    for (char letter : letters) {
        bool known = false;
        for (const auto& d : drives) known = known || d.letter == letter;
        if (!known) return std::nullopt;
    }
    for (const auto& d : drives) {
        DriveRow row;
        row.text = std::string(1, d.letter) + ":";
        if (letters.empty()) {
            row.ticked = d.type == platform::DRIVE_FIXED;   // "All Local Hard Disk Drives"
        } else {
            for (char letter : letters) row.ticked = row.ticked || letter == d.letter;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vl::scan
