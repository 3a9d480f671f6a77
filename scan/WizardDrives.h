#pragma once
// The drive list of the scan set-up wizard: one row per drive of the system list with its
// icon, its kind and, for fixed and remote drives at once and for the others when their row
// is clicked, its capacity, free space and use. The scan run reads the ticks (DriveRow).

#include <string>
#include <vector>

#include "scan/ScanRun.h"

namespace vl::scan {

// The options above the drive list.
enum class DriveOption { AllLocal = 0, LocalAndNetwork = 1, Selected = 2 };

struct WizardDrive {
    std::string key;        // the drive letter in lower case
    unsigned tag = 0;       // the drive kind of GetDriveType
    std::string iconFile;   // Windows-style path of the icon file (the system folder's shell32.dll)
    int iconIndex = 0;
    std::string capacity, available, usedPercent;   // the columns; empty until filled
    bool filled = false;
};

class WizardDrives {
public:
    // Builds the list from the system drive list. Fixed and remote drives get their columns now.
    void Build(const std::string& systemFolder);

    // The rows as the scan run reads them: "C:" and the tick.
    std::vector<DriveRow>& Rows() { return rows_; }
    const std::vector<DriveRow>& Rows() const { return rows_; }
    const std::vector<WizardDrive>& Drives() const { return drives_; }
    size_t Count() const { return rows_.size(); }

    // "All Local Hard Disk Drives" ticks exactly the fixed drives, "All Local and Network Hard
    // Disk Drives" the fixed and remote ones; "Only the drives selected below:" keeps the ticks.
    void OptionClicked(DriveOption option);
    // A row clicked or ticked: its columns are filled when they were not; the option becomes
    // "Only the drives selected below:". Returns that option.
    DriveOption RowClicked(size_t row);
    void SetTicked(size_t row, bool ticked) { rows_.at(row).ticked = ticked; }

    // The columns of one drive root: "N/A" when the root cannot be listed.
    static void FillColumns(WizardDrive& drive, const std::string& root);

private:
    std::vector<DriveRow> rows_;
    std::vector<WizardDrive> drives_;
};

// The icon of a drive: the one the system registry names for its letter when that file exists,
// otherwise the system icon set's picture of its kind (kinds 0 and 1 keep the previous index).
void ChooseDriveIcon(WizardDrive& drive, char letter, const std::string& systemFolder, int& lastIndex);

} // namespace vl::scan
