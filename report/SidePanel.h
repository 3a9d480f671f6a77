#pragma once
// The right-hand side of the Scan Report window as texts: what the selection shows (panel,
// tabs, Edit menu, status bar), the drive figures of the results panel, and the pages of the
// details panel. The window puts these texts into its labels.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/FileType.h"
#include "report/ReportMenus.h"
#include "report/ReportTree.h"

namespace vl {
class ScanRegistry;
struct KernelSettings;
}
namespace vl::scan {
struct DriveInfo;
}

namespace vl::report {

class ScanReport;

// ---- the selection ----

enum class SidePanelKind { Results, Details };

inline constexpr const char* kFileTabs[] = {"Problem", "File Properties", "Wizard"};
inline constexpr const char* kGeneralTab = "General";

struct SelectionView {
    EditMenuKind menu = EditMenuKind::Category;
    SidePanelKind panel = SidePanelKind::Results;
    std::vector<std::string> tabs;   // the details tabs; empty for the root
    std::string statusPercent;       // status panel 2: six spaces, the percentage, "%"
    int16_t statusPicture = 0;       // the band picture beside it; 0 for none
};

// ShowSelection for an entry: its kind, key and tag picture.
SelectionView ViewForSelection(int16_t kind, std::string_view key, const KernelSettings& settings);

// ---- the results panel ----

// "1234-ABCD": upper-case hexadecimal without leading zeros, "-" after the fourth digit
// when more follow.
std::string SerialNumberText(uint32_t serial);

// The drive table entry a drive tab shows (tab from 0): with "All Drives" first, tab k shows
// entry k; otherwise entry k + 1.
int DriveEntryOfTab(int tab, bool allDrivesFirst);

struct DriveField {
    bool shown = true;
    std::string text;
};

struct DrivePanel {
    bool programPicture = false;   // the program's icon instead of the drive's picture
    int drivePicture = 0;          // the drive's picture number (its table entry) otherwise
    DriveField volumeLabel, serialNumber, driveType, fileSystem;
    bool volumeLabelMissing = false;   // "< none >", drawn in red
    std::string totalFiles, totalFolders, wastefulFiles, wastedSpace;
    DriveField capacity, used, free;
    // The pie chart: wasteful files and the other files of the drive, in percent; empty when
    // the drive listed no file.
    std::vector<int> pie;
};

// The "My Computer" frame for table entry `entry`; `totalEntry` when it is entry 0 under an
// "All Drives" tab.
DrivePanel DrivePanelFor(const scan::DriveInfo& drive, int entry, bool quickScan, bool totalEntry);

// ---- the details panel ----

// Page 0 ("General" for categories and scans, "Problem" for a file's scan).
struct KeyInfoPage {
    std::string title;
    std::string details;
    std::string iconName;             // the registry icon of the category or scan
    bool statisticsShown = false;     // the frame "Category Statistics"
    std::string statistics;
    std::string errorMessage;         // an entry of an unknown kind: shown as "Runtime Error"
};
// `entry` is the selected entry on "General" and the file's scan entry on "Problem".
KeyInfoPage KeyInfoFor(const ScanReport& report, const ScanRegistry& registry, EntryId entry, bool generalTab);

// "File Size:": the exact size text, with the grouped byte count from 1024 bytes on.
std::string FileSizeText(int64_t bytes);
inline constexpr const char* kFileGone = "File is no longer available!";

// Page 1, "File Properties", of a file entry: read afresh from the file each time.
struct FileProperties {
    std::string title;        // the text of the file's scan entry
    std::string fileName, location;
    bool available = false;   // false: the file cannot be read; size shows kFileGone
    std::string size, created, modified, accessed;
    FileTypeInfo type;
    bool archive = false, hidden = false, readOnly = false, system = false;
};
FileProperties FilePropertiesFor(const ScanReport& report, EntryId file);

// The "Wizard" page's safety value: " 70%".
std::string SafetyPercentText(int percent);

} // namespace vl::report
