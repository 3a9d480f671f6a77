#pragma once
// The main program's windows and what happens between them: the splash and the first two
// windows of the start-up, the scan set-up wizard handing over to a scan run in the scan
// window, the report hidden during the run and opened after it, and ShutDown, which releases
// every window in its fixed order. It is the report window's host (report/ReportWindowHost.h).

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "report/ReportWindowHost.h"
#include "report/ScanReport.h"
#include "report/ScanReportHost.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"
#include "kernel/frmSplash.h"
#include "startup/StartupSequence.h"

namespace vl {

namespace scan {
class frmMain;
class frmScan;
}
namespace report {
class frmResults;
class frmSafeWizard;
class frmTagSet;
class frmHiddenList;
} // namespace report
namespace reports {
class UpdaterLink;
enum class FeedbackKind;
}
namespace removal {
class RemovalWindows;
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

class KernelWindows : public QObject, public StartupWindows, private report::ReportWindowHost
{
    Q_OBJECT
public:
    KernelWindows(KernelContext& context, Messages& messages, CrashReporter& crash, const Clock& clock);
    ~KernelWindows() override;

    // How the process ends after ShutDown(false); the program's ends it at once.
    void SetEndProcess(std::function<void()> end) { endProcess_ = std::move(end); }
    // The outside programs of the report's commands (tests record them); the session's by default.
    void SetDesktop(platform::Desktop* desktop) { desktop_ = desktop; }
    // The way to the updater for the Help menu's version check and reports; null while there
    // is none (the menu items stay greyed).
    void SetUpdater(std::function<reports::UpdaterLink*()> updater) { updater_ = std::move(updater); }
    // Releases every window in the fixed order; ends the process unless `keepRunning`.
    void ShutDown(bool keepRunning);
    // A tool window the program opens (Tag Wizard, Find, removal...), released by ShutDown in its place.
    void Register(KernelWindow which, QWidget* window);
    QWidget* Window(KernelWindow which) const;

    // StartupWindows (ShowWizard is also the report's "&New Scan")
    void ShowSplash() override;
    void CreateWindows() override;
    void WaitForEvents(double seconds) override;
    void CloseSplash() override;
    void ShowReport() override;
    void ShowWizard() override;

    // The wizard's "Begin &Scan", its scans already active: the run is prepared and armed.
    void InitScan(bool quick);
    // "&Check For New Version", and the version check of the "/VERCHECK" start (no report
    // window then); an accepted upgrade ends the program.
    void CheckForNewVersion();
    // "&Report a bug" and "&Send us Feedback": the feedback window, modal over the report.
    void OpenFeedback(reports::FeedbackKind kind);
    // A scan run is under way (the crash report's "scanning=").
    bool Scanning() const { return run_ && runStarted_; }

    frmSplash* Splash() const;
    scan::frmMain* Wizard() const;
    scan::frmScan* ScanWindow() const;
    report::frmResults* Report() const;
    report::frmSafeWizard* TagWizard() const;
    report::frmTagSet* FindWindow() const;
    report::frmHiddenList* LockListWindow() const;
    // StartWizard: a new Tag Wizard over the entry at the tree position (1: the whole report).
    void StartWizard(int32_t itemIndex);
    void OpenOptions();
    // The wizard's "&Advanced": the advanced scan settings on a category's tab (1-based), modal.
    void OpenAdvanced(int tabIndex);
    report::ScanReport* ReportEngine() const { return reportEngine_.get(); }
    removal::RemovalWindows* Removal() const { return removal_.get(); }
    const scan::ScanResults& Results() const { return results_; }

signals:
    // A scan run has ended, completed or not (for tests and the benchmark).
    void RunEnded(int outcome);

private:
    class RunHost;
    // ReportWindowHost
    void ShutDown() override { ShutDown(false); }
    void ShowAbout() override;
    report::ReportTools OfferedTools() const override;
    void OpenTool(report::ReportCommand command, int32_t position) override;

    std::optional<SplashPictures> PackPictures();
    void StartRun();
    void AfterRun();
    void WizardCancelled();
    void LoadWizard();

    KernelContext& context_;
    Messages& messages_;
    CrashReporter& crash_;
    const Clock& clock_;
    std::function<void()> endProcess_;
    platform::Desktop* desktop_ = nullptr;
    std::function<reports::UpdaterLink*()> updater_;

    std::array<QPointer<QWidget>, size_t(KernelWindow::Count)> windows_;
    std::unique_ptr<report::ScanReport> reportEngine_;
    std::unique_ptr<removal::RemovalWindows> removal_;
    scan::ScanResults results_;

    // The run in progress: its drive list (taken from the wizard), the run and its host.
    std::vector<scan::DriveRow> drives_;
    std::unique_ptr<RunHost> host_;
    std::unique_ptr<scan::ScanRun> run_;
    bool runStarted_ = false;
    bool wizardAfterRun_ = false;
};

} // namespace vl
