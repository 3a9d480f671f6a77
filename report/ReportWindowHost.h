#pragma once
// The seam between the Scan Report window (frmResults) and the program that holds it.
//
// What the program does with the window:
//   - creates it at start-up with a ReportWindowContext (its load steps run then; the cover
//     hides the empty report) and shows it when the start-up ends;
//   - before a scan run calls HideForScan() (the legend closes with IgnoreUnload, the window
//     hides) and SetDrivePictures() with the pictures of the drives being scanned;
//   - has the report engine fill the tree: ScanReport::ActivateNodes, through ScanReportHost at
//     "Preparing Report" (the window follows the tree's notifications; it is hidden meanwhile);
//   - after a completed run calls ScanCompleted() (drive tabs, Scan Results labels, the cover
//     goes, OpenDefault), then starts the Tag Wizard when it has one; after a cancelled run
//     shows the window again.
// What the window asks of the program: ReportWindowHost below.

#include <QIcon>
#include <cstdint>

#include "kernel/Folders.h"
#include "report/ReportMenus.h"

namespace vl {
class Messages;
class ScanRegistry;
class SettingsStore;
struct KernelSettings;
namespace platform {
class Desktop;
}
namespace scan {
class ScanResults;
}
} // namespace vl

namespace vl::report {

class ScanReport;

class ReportWindowHost {
public:
    virtual ~ReportWindowHost() = default;
    // "&New Scan", once its question is answered Yes (or at once before the first report):
    // the scan set-up wizard opens (ShowWizard).
    virtual void ShowWizard() = 0;
    // Yes to "Are you sure you want to close ...?" from "&Close", Ctrl+X or the close box:
    // ShutDown(false). The window itself does not close.
    virtual void ShutDown() = 0;
    // "&About Velmora Professional": the About window (frmSplash in AboutMode).
    virtual void ShowAbout() = 0;
    // The tools the program hosting the window offers. An item whose tool is not offered
    // stays in its menu, greyed, and its key does nothing.
    virtual ReportTools OfferedTools() const { return 0; }
    // An offered tool's command: Tag Wizard, Find, removal (Delete File / Delete All /
    // Delete...), lock list, options, version check, bug report, feedback. `position` is the
    // selected entry's 1-based position in the report tree (1 is the root).
    virtual void OpenTool(ReportCommand /*command*/, int32_t /*position*/) {}
};

// What the window is made with. The objects are the program's and outlive the window.
struct ReportWindowContext {
    ScanReport& report;                  // the report engine; its tree is what the window shows
    const scan::ScanResults& results;    // the drive table behind the drive tabs
    const ScanRegistry& registry;        // texts and icons of categories and scans
    KernelSettings& settings;            // ShowLegend, ShowStatusBar, HiColor, the bands
    SettingsStore& store;                // where those and the legend's place are saved
    Messages& messages;
    Folders folders;                     // AppFolder (help, history, launcher), System/Windows
    ReportWindowHost& host;
    platform::Desktop* desktop = nullptr;   // outside programs; null for the session's desktop
    QIcon programIcon;                   // window icon; the drive picture of quick and total views
};

} // namespace vl::report
