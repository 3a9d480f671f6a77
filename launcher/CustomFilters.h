#pragma once
// The custom filters of the first-run configuration: every scan with MatchUserFolder gets its
// folder (Locations(1)) from the system registry, or from a search of the fixed disks for its
// marker files, and its FolderSubPath appended. The launcher runs it once and saves the result
// as "scnfld" settings; vlscan runs the registry half in memory when that never happened.

#include <functional>
#include <string>

#include "kernel/ErrorRecord.h"
#include "scanreg/ScanRegistry.h"

namespace vl {

struct CustomFilterOptions {
    // Search the fixed disks for the marker files of scans the registry gave no folder.
    bool searchDrives = true;
    // The Windows folder (not searched), Windows-style.
    std::string windowsFolder;
    // Lets window events run between folders; may be empty.
    std::function<void()> doEvents;
};

// Fills Locations(1) and Selected of the MatchUserFolder scans. Faults go to the crash report
// (location "DoFrame", or "FileFind" inside the disk search); false then. The disk search is
// the marker walk of scan/MarkerWalk.h with the first run's rules: all names at once, the
// Windows folder left out.
bool ConfigureCustomFilters(ScanRegistry& registry, const CustomFilterOptions& options, CrashReporter& crash);

} // namespace vl
