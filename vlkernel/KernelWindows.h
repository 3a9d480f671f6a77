#pragma once
// The main program's windows and what happens between them: the splash and the first two
// windows of the start-up, the scan set-up wizard handing over to a scan run in the scan
// window, the report hidden during the run and opened after it, and ShutDown, which releases
// every window in its fixed order.

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "report/ScanReport.h"
#include "report/ScanReportHost.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"
#include "startup/StartupSequence.h"
#include "vlkernel/ReportWindow.h"

namespace vl {

class frmSplash;
namespace scan {
class frmMain;
class frmScan;
}

// The windows of the program, in the order ShutDown releases them.
enum class KernelWindow {
    LockList,
    MsgBox,
    Results,
    Advanced,
    Splash,
    Find,
    Scan,
    Legend,
    Wizard,
    Browse,
    TagWizard,
    Options,
    Delete,
    Count,
};

class KernelWindows : public QObject, public StartupWindows
{
    Q_OBJECT
public:
    // Makes the report window at start-up step 15, over the report engine. The window is
    // released through its Widget(), like every other window.
    using ReportFactory = std::function<ReportWindow*(report::ScanReport&, const ReportCommands&)>;

    KernelWindows(KernelContext& context, Messages& messages, CrashReporter& crash, const Clock& clock,
                  ReportFactory makeReport);
    ~KernelWindows() override;

    // How the process ends after ShutDown(false); the program's ends it at once.
    void SetEndProcess(std::function<void()> end) { endProcess_ = std::move(end); }
    // Releases every window in the fixed order; ends the process unless `keepRunning`.
    void ShutDown(bool keepRunning);
    // A window of a later part of the program, released by ShutDown in its place.
    void Register(KernelWindow which, QWidget* window);
    QWidget* Window(KernelWindow which) const;

    // StartupWindows
    void ShowSplash() override;
    void CreateWindows() override;
    void WaitForEvents(double seconds) override;
    void CloseSplash() override;
    void ShowReport() override;
    void ShowWizard() override;

    // The wizard's "Begin &Scan", its scans already active: the run is prepared and armed.
    void InitScan(bool quick);

    frmSplash* Splash() const;
    scan::frmMain* Wizard() const;
    scan::frmScan* ScanWindow() const;
    ReportWindow* Report() const { return Window(KernelWindow::Results) ? report_ : nullptr; }
    report::ScanReport* ReportEngine() const { return reportEngine_.get(); }
    const scan::ScanResults& Results() const { return results_; }

signals:
    // A scan run has ended, completed or not (for tests and the screenshots).
    void RunEnded(int outcome);

private:
    class RunHost;
    void StartRun();
    void AfterRun();
    void WizardCancelled();
    void LoadWizard();

    KernelContext& context_;
    Messages& messages_;
    CrashReporter& crash_;
    const Clock& clock_;
    ReportFactory makeReport_;
    std::function<void()> endProcess_;

    std::array<QPointer<QWidget>, size_t(KernelWindow::Count)> windows_;
    std::unique_ptr<report::ScanReport> reportEngine_;
    ReportWindow* report_ = nullptr;   // lives as long as its window
    scan::ScanResults results_;

    // The run in progress: its drive list (taken from the wizard), the run and its host.
    std::vector<scan::DriveRow> drives_;
    std::unique_ptr<RunHost> host_;
    std::unique_ptr<scan::ScanRun> run_;
    bool runStarted_ = false;
    bool wizardAfterRun_ = false;
};

} // namespace vl
