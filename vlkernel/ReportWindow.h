#pragma once
// What the main program does with the Scan Report window, and what the window asks of the
// program. The window is made at start-up step 15 (loaded, not shown), shown at step 18,
// hidden while a scan is prepared and run, and opened on a finished run's report.

#include <QIcon>
#include <QWidget>
#include <functional>
#include <vector>

#include "scan/ScanRun.h"

namespace vl {

class ReportWindow {
public:
    virtual ~ReportWindow() = default;

    virtual QWidget* Widget() = 0;
    // A run is being prepared: the drive tabs will carry these pictures (a Quick Search has
    // the program icon on its first tab).
    virtual void SetDriveIcons(const std::vector<QIcon>& icons) = 0;
    // The legend closes while a scan runs, without turning "ShowLegend" off.
    virtual void CloseLegendForScan() = 0;
    // A run completed: its tabs and statistics; the cover goes and the report opens.
    virtual void OpenReport(const scan::CompletedScan& scan) = 0;
};

// The program's side, for the window's commands.
struct ReportCommands {
    // "&New Scan" once confirmed: the scan set-up wizard opens.
    std::function<void()> newScan;
    // "&Close" once confirmed: ShutDown(false).
    std::function<void()> shutDown;
};

} // namespace vl
