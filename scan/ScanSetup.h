#pragma once
// What the set-up wizard decides before a run: the scans of the chosen clean method become
// Active, and the drive list starts with every fixed drive ticked ("All Local Hard Disk
// Drives"). The wizard window and vlscan both take these rules from here.

#include <optional>
#include <vector>

#include "scan/ScanRun.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {

enum class CleanMethod { Safe, Quick, Custom };

// Clears every scan's Active flag, then marks the scans of a Safe Search (SafetyPercent at
// least `safeThreshold`, whatever the selections) or of a Customized Search (Selected scans of
// Selected categories). A Quick Search chooses its own scans when the run starts.
void ActivateScans(ScanRegistry& registry, CleanMethod method, int safeThreshold);

// The rows of the drive list, one per drive of the system list. With no letters and no folders
// every fixed drive is ticked; otherwise exactly the given letters, whole, and the drives of the
// given folders (Windows-style, as Drives::WindowsFolderOf names them) with those folders to
// walk; a folder inside another given one is walked with it. No value when a letter or a
// folder's drive is no drive.
std::optional<std::vector<DriveRow>> WizardDriveRows(const std::vector<char>& letters,
                                                     const std::vector<std::string>& folders = {});

} // namespace vl::scan
