/*
 * KernelWindows keeps one guarded pointer per KernelWindow slot, and every window it makes is
 * registered there so that ShutDown can hide and release them in enum order. For the MsgBox slot,
 * ShutDown disposes of any open frmMsgBox instead. At start-up the program calls ShowSplash, then
 * CreateWindows (the report engine, the results window and its legend, the removal windows and the
 * wizard), then CloseSplash, ShowReport and ShowWizard. A scan goes from the wizard's
 * ScanRequested to InitScan, which builds the scan window, a RunHost and a ScanRun and arms the
 * scan window's start timer; the timeout runs StartRun, and AfterRun tears the run down and, when
 * wizardAfterRun_ is set, brings back the report and the wizard. The report's menu commands arrive
 * through OpenTool.
 */
#include "vlkernel/KernelWindows.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <ctime>

#include "kernel/CrashGuard.h"
#include "kernel/KernelPictures.h"
#include "kernel/frmMsgBox.h"
#include "platform/VersionNote.h"
#include "options/frmOptions.h"
#include "removal/RemovalWindows.h"
#include "report/frmReportLegend.h"
#include "report/frmHiddenList.h"
#include "report/frmResults.h"
#include "report/frmSafeWizard.h"
#include "report/frmTagSet.h"
#include "reports/VersionCheck.h"
#include "reports/frmFeedback.h"
#include "scan/frmMain.h"
#include "scan/frmScan.h"
#include "scan/frmScanConfig.h"

namespace vl {

// The scan run's host: the report engine builds the tree (ScanReportHost); everything the
// windows do around the run goes back to the program's windows.
class KernelWindows::RunHost : public report::ScanReportHost {
public:
    // The host lives in host_ only for one run; AfterRun resets it, so its overrides act on the
    // windows only while a run exists.
    RunHost(report::ScanReport& report, KernelWindows& windows) : ScanReportHost(report), windows_(windows) {}

    void CloseWizard() override
    {
        if (QWidget* wizard = windows_.Window(KernelWindow::Wizard)) wizard->deleteLater();
        // The slot is cleared at once, so ShowWizard finds no wizard and loads a fresh one; the
        // old one is deleted later, as it may still be inside the handler that led here.
        windows_.windows_[size_t(KernelWindow::Wizard)] = nullptr;
    }
    // No drive could be scanned: the wizard comes back once the run has returned.
    void ShowWizard() override { windows_.wizardAfterRun_ = true; }
    // StartRun copies this out before AfterRun resets the host, which destroys it.
    void ScanCompleted(const scan::CompletedScan& scan) override { completed = scan; }
    // The wizard comes back from AfterRun, not from here, so it does not reappear while the run is
    // still unwinding.
    void ScanCancelled() override { windows_.wizardAfterRun_ = true; }

    // It stays empty unless the run reports completion; StartRun checks it before opening the
    // report.
    std::optional<scan::CompletedScan> completed;

private:
    KernelWindows& windows_;
};

KernelWindows::KernelWindows(KernelContext& context, Messages& messages, CrashReporter& crash, const Clock& clock)
    : context_(context), messages_(messages), crash_(crash), clock_(clock), endProcess_([] {
          // All C streams are flushed first because _Exit ends the process without running atexit
          // handlers or static destructors, and need not flush buffered output.
          std::fflush(nullptr);
          std::_Exit(0);
      })
{
}

KernelWindows::~KernelWindows()
{
    // A slot whose widget was already destroyed reads as null through QPointer, and deleting null
    // does nothing, so each live window is deleted exactly once.
    for (auto& window : windows_) delete window.data();
}

void KernelWindows::Register(KernelWindow which, QWidget* window)
{
    // A window already in the slot is not released here; callers that replace one call deleteLater
    // on the old window first.
    windows_[size_t(which)] = window;
}

QWidget* KernelWindows::Window(KernelWindow which) const
{
    // QPointer turns null when the widget is destroyed, so a window closed and deleted elsewhere
    // reads as absent.
    return windows_[size_t(which)].data();
}

frmSplash* KernelWindows::Splash() const
{
    // qobject_cast gives null both for an empty slot and for a widget of another type, so each
    // typed getter can be tested directly.
    return qobject_cast<frmSplash*>(Window(KernelWindow::Splash));
}

scan::frmMain* KernelWindows::Wizard() const
{
    return qobject_cast<scan::frmMain*>(Window(KernelWindow::Wizard));
}

scan::frmScan* KernelWindows::ScanWindow() const
{
    return qobject_cast<scan::frmScan*>(Window(KernelWindow::Scan));
}

report::frmResults* KernelWindows::Report() const
{
    return qobject_cast<report::frmResults*>(Window(KernelWindow::Results));
}

report::frmSafeWizard* KernelWindows::TagWizard() const
{
    return qobject_cast<report::frmSafeWizard*>(Window(KernelWindow::TagWizard));
}

report::frmTagSet* KernelWindows::FindWindow() const
{
    return qobject_cast<report::frmTagSet*>(Window(KernelWindow::Find));
}

report::frmHiddenList* KernelWindows::LockListWindow() const
{
    return qobject_cast<report::frmHiddenList*>(Window(KernelWindow::LockList));
}

void KernelWindows::ShutDown(bool keepRunning)
{
    // The slots are walked in enum order: LockList first, Delete last.
    for (size_t i = 0; i < windows_.size(); ++i) {
        if (KernelWindow(i) == KernelWindow::MsgBox) {
            // Message dialogs are made per message; any still open goes in its place.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<frmMsgBox*>(top)) {
                    // Hidden at once and deleted later, like the registered windows below.
                    box->hide();
                    box->deleteLater();
                }
            continue;
        }
        // Hidden now and deleted once events run again: ShutDown may be called from inside a
        // window's own handler, which must not find itself gone.
        if (QWidget* window = windows_[i].data()) {
            window->hide();
            window->deleteLater();
        }
        // The slot is emptied now, so Window() returns null for the rest of the shutdown even
        // though the widget survives until events run.
        windows_[i] = nullptr;
    }
    // With keepRunning, or with an empty endProcess_, the windows go but the process continues.
    if (!keepRunning && endProcess_) endProcess_();
}

// --- start-up ---

std::optional<SplashPictures> KernelWindows::PackPictures()
{
    SplashPictures pictures;
    // Each target points into the local pictures, so the loop fills its three fields in place; any
    // missing resource abandons the whole set.
    for (auto [name, target] : {std::pair{"splash", &pictures.splash}, std::pair{"orlunde", &pictures.orlunde},
                                std::pair{"timer", &pictures.timer}}) {
        auto resource = context_.pack->GetResource(name);
        if (!resource) return std::nullopt;   // the pack has shown its message and ended the program
        *target = resource->picture;
    }
    return pictures;
}

namespace {

SplashInfo ProgramInfo()
{
    const platform::FileVersion version = platform::OwnVersion();
    // Title, major, minor and revision of the program's own file version; the last field is left
    // empty.
    return SplashInfo{QString::fromLatin1(kProgramTitle.data(), qsizetype(kProgramTitle.size())), int(version.major),
                      int(version.minor), int(version.revision), QString()};
}

} // namespace

void KernelWindows::ShowSplash()
{
    const std::optional<SplashPictures> pictures = PackPictures();
    if (!pictures) return;
    auto* splash = new frmSplash(*pictures, ProgramInfo(), false);
    Register(KernelWindow::Splash, splash);
    // Shown and repainted explicitly, then events are run without user input, so the splash
    // appears before the long start-up work and no clicks or keys are handled yet.
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void KernelWindows::CheckForNewVersion()
{
    // Nothing happens when no updater function is set or when it returns null, even though
    // OfferedTools enables the item on the function alone.
    reports::UpdaterLink* updater = updater_ ? updater_() : nullptr;
    if (!updater) return;
    reports::VersionCheckHooks hooks{messages_, *updater, platform::OwnVersion(), std::string(kProgramTitle),
                                     [this] { ShutDown(false); }, {}, {}};
    // The report makes way for the updater's window while it works, and comes back as it was.
    Qt::WindowStates before;
    // before lives in this frame, so minimise and restore are only valid during the call at the
    // end; minimise must run first or restore applies an empty state.
    hooks.minimise = [this, &before] {
        if (report::frmResults* report = Report()) {
            before = report->windowState();
            // The minimised flag is added to the current state rather than replacing it, so a
            // maximised report returns maximised.
            report->setWindowState(before | Qt::WindowMinimized);
        }
        // Events run here so the minimise takes effect before the updater's window appears.
        QCoreApplication::processEvents();
    };
    hooks.restore = [this, &before] {
        if (report::frmResults* report = Report()) report->setWindowState(before);
    };
    reports::CheckForNewVersion(hooks);
}

void KernelWindows::OpenFeedback(reports::FeedbackKind kind)
{
    reports::UpdaterLink* updater = updater_ ? updater_() : nullptr;
    if (!updater) return;
    // The window lives on this stack and its send call runs modally before returning; its parent
    // is the report, which may be null.
    frmFeedback window(messages_, *updater, Report());
    if (kind == reports::FeedbackKind::Bug) window.SendBug();
    else window.SendFeedback();
}

void KernelWindows::ShowAbout()
{
    // With no pictures the About box is simply not shown.
    if (const std::optional<SplashPictures> pictures = PackPictures()) vl::ShowAbout(*pictures, ProgramInfo(), Report());
}

void KernelWindows::CreateWindows()
{
    // The lock list's path is the data folder and the file name joined by plain concatenation.
    reportEngine_ = std::make_unique<report::ScanReport>(context_.registry, context_.settings, messages_, crash_,
                                                         context_.folders.DataFolder + std::string(report::kLockListFileName));
    auto* results = new report::frmResults(report::ReportWindowContext{
        *reportEngine_, results_, context_.registry, context_.settings, context_.store, messages_, context_.folders,
        *this, desktop_, ProgramIcon()});
    Register(KernelWindow::Results, results);
    // The legend gets its own slot so that ShutDown hides and releases it too.
    Register(KernelWindow::Legend, results->Legend());
    // The removal windows are built after the report engine and results window they are given.
    removal_ = std::make_unique<removal::RemovalWindows>(removal::RemovalWindowsContext{
        *reportEngine_, context_.settings, context_.store, messages_, clock_, results});
    LoadWizard();
}

void KernelWindows::LoadWizard()
{
    auto side = context_.pack->GetResource("side");
    if (!side) return;   // the pack has shown its message and ended the program
    scan::WizardContext wizard{context_.registry, context_.store, context_.settings, context_.folders, crash_};
    auto* window = new scan::frmMain(wizard, side->picture);
    Register(KernelWindow::Wizard, window);
    // The tab index passed through is 1-based.
    window->SetAdvancedHandler([this](int tabIndex) { OpenAdvanced(tabIndex); });
    connect(window, &scan::frmMain::ScanRequested, this, &KernelWindows::InitScan);
    connect(window, &scan::frmMain::Cancelled, this, &KernelWindows::WizardCancelled);
}

void KernelWindows::OpenAdvanced(int tabIndex)
{
    // Held as a QPointer so that, if the wizard goes while the modal settings are up, the refresh
    // callback and the parent checks see null.
    QPointer<scan::frmMain> wizard = Wizard();
    if (!wizard) return;
    // Made for each opening, so "&Cancel" returns to what the settings held when it opened.
    QPointer<scan::frmScanConfig> window = new scan::frmScanConfig(
        scan::ScanConfigContext{context_.registry, context_.store, messages_,
                                scan::WindowFolderFinders({clock_, context_.store, messages_, context_.settings,
                                                           context_.registry, crash_},
                                                          wizard),
                                [wizard] {
                                    if (wizard) wizard->ShowCategoryTicks();
                                }},
        wizard);
    // Registered only while the modal DoAdvanced runs, so ShutDown can release it meanwhile;
    // data() is null then and the delete does nothing.
    Register(KernelWindow::Advanced, window);
    window->DoAdvanced(tabIndex);
    Register(KernelWindow::Advanced, nullptr);
    delete window.data();
}

void KernelWindows::WaitForEvents(double seconds)
{
    QEventLoop loop;
    // The wait is clamped to 0–50 ms: 2.0 seconds gives 50 ms, −1 gives 0 ms. The local loop runs
    // pending events until the timer quits it.
    QTimer::singleShot(int(std::clamp(seconds, 0.0, 0.05) * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void KernelWindows::CloseSplash()
{
    if (QWidget* splash = Window(KernelWindow::Splash)) {
        splash->close();
        // Closed and then deleted later, and the slot cleared even when no splash was ever made
        // (PackPictures failed).
        splash->deleteLater();
    }
    Register(KernelWindow::Splash, nullptr);
}

void KernelWindows::ShowReport()
{
    if (report::frmResults* report = Report()) report->show();
}

void KernelWindows::ShowWizard()
{
    // The wizard is unloaded after every run and cancel, and loads again here.
    if (!Wizard()) LoadWizard();
    if (scan::frmMain* wizard = Wizard()) wizard->ShowWizard();
}

void KernelWindows::WizardCancelled()
{
    // Deleted later because the Cancelled signal comes from the wizard itself.
    if (QWidget* wizard = Window(KernelWindow::Wizard)) wizard->deleteLater();
    Register(KernelWindow::Wizard, nullptr);
}

// --- the report's tools ---

namespace {

// The tools are windows of their own, not children of the report, so that ShutDown releases
// each in its place; they open over the middle of the report.
void CentreOver(QWidget& window, const QWidget& report)
{
    // The window's centre is placed on the report's centre: report centre (500,400) and a 300×200
    // window (rect centre 149,99) move it to (351,301).
    window.move(report.geometry().center() - window.rect().center());
}

} // namespace

report::ReportTools KernelWindows::OfferedTools() const
{
    using report::ReportTool;
    // The five tools that need no updater, as bit flags in one uint32_t.
    report::ReportTools tools = uint32_t(ReportTool::TagWizard) | uint32_t(ReportTool::Find) |
                                uint32_t(ReportTool::LockList) | uint32_t(ReportTool::Removal) |
                                uint32_t(ReportTool::Options);
    // The version check and the reports go through the updater; without one they stay disabled.
    if (updater_)
        tools |= uint32_t(ReportTool::VersionCheck) | uint32_t(ReportTool::BugReport) | uint32_t(ReportTool::Feedback);
    return tools;
}

void KernelWindows::OpenTool(report::ReportCommand command, int32_t position)
{
    switch (command) {
    // These three need no report window, so they are handled before the report is looked up.
    case report::ReportCommand::CheckForNewVersion: CheckForNewVersion(); return;
    case report::ReportCommand::ReportBug: OpenFeedback(reports::FeedbackKind::Bug); return;
    case report::ReportCommand::SendFeedback: OpenFeedback(reports::FeedbackKind::Feedback); return;
    default: break;
    }
    // The removal windows get the first chance at the remaining commands; Open returning true
    // means one was handled.
    if (removal_ && removal_->Open(command, position)) return;
    report::frmResults* results = Report();
    if (!results) return;
    switch (command) {
    case report::ReportCommand::TagWizard: StartWizard(position); break;
    case report::ReportCommand::Find:
        // Made once and kept hidden between uses, so its choices last the whole run.
        if (!FindWindow()) Register(KernelWindow::Find, new report::frmTagSet(*reportEngine_));
        // FindWindow() is read again after Register, so the new window is the one centred and
        // shown.
        CentreOver(*FindWindow(), *results);
        FindWindow()->ShowFor(position);
        break;
    case report::ReportCommand::Options: OpenOptions(); break;
    case report::ReportCommand::EditLockList: {
        // Unlike Find, the lock list window is replaced on every opening.
        if (QWidget* old = Window(KernelWindow::LockList)) old->deleteLater();
        auto* window = new report::frmHiddenList(*reportEngine_);
        Register(KernelWindow::LockList, window);
        CentreOver(*window, *results);
        window->ShowList();
        break;
    }
    default: break;
    }
}

void KernelWindows::OpenOptions()
{
    // Modal: the report recolours its files from the settings once the window has closed.
    // Made for each opening; ShutDown may release it while it is up.
    QPointer<options::frmOptions> window =
        new options::frmOptions(context_.settings, context_.store, messages_, context_.folders.DataFolder, Report());
    Register(KernelWindow::Options, window);
    // exec blocks until the dialog closes; the slot is cleared afterwards and data() is null if
    // ShutDown already destroyed it.
    window->exec();
    Register(KernelWindow::Options, nullptr);
    delete window.data();
}

void KernelWindows::StartWizard(int32_t itemIndex)
{
    report::frmResults* results = Report();
    if (!results) return;
    // Every opening starts from the settings as they are now, on the pages.
    if (QWidget* old = Window(KernelWindow::TagWizard)) {
        // The previous Tag Wizard is hidden and released before the new one takes its slot.
        old->hide();
        old->deleteLater();
    }
    auto* wizard = new report::frmSafeWizard(
        report::TagWizardContext{*reportEngine_, context_.settings, context_.store, messages_});
    Register(KernelWindow::TagWizard, wizard);
    CentreOver(*wizard, *results);
    wizard->StartWizard(itemIndex);
}

// --- the run ---

void KernelWindows::InitScan(bool quick)
{
    scan::frmMain* wizard = Wizard();
    // Ignored while a run object exists, so a second "Begin Scan" cannot start another run.
    if (!wizard || !Report() || run_) return;
    // The drive rows are kept for the whole run; their indexes also match the wizard's tree rows
    // used for the icons below.
    drives_ = wizard->DriveRows();
    wizard->hide();

    // A leftover scan window is released before the new one takes its slot.
    if (QWidget* old = Window(KernelWindow::Scan)) old->deleteLater();
    auto* window = new scan::frmScan(clock_, context_.store, messages_, context_.settings);
    Register(KernelWindow::Scan, window);
    host_ = std::make_unique<RunHost>(*reportEngine_, *this);
    host_->SetBuildExtras([this](report::ScanReport& report) {
        // A journal entry stamped with the current time is added to the report only when the
        // removal windows exist and offer a system cleaner.
        if (const removal::SystemCleaner* system = removal_ ? removal_->System() : nullptr)
            removal::AddJournalEntry(report, context_.settings, *system, std::time(nullptr));
    });
    run_ = std::make_unique<scan::ScanRun>(scan::ScanRunContext{
        context_.registry, results_, drives_, context_.folders.DataFolder, context_.settings, &context_.store,
        messages_, clock_, crash_, window->GetPacing(), *window, *host_});
    window->SetLabelSource([this] {
        scan::DetailLabels labels;
        Guard(crash_, "Refreshdlg", [&] {
            // Runs under the crash guard named "Refreshdlg"; with no run, counts of 0 are shown.
            labels = scan::RefreshDlgTexts(run_ ? run_->DetectedCount() : 0, run_ ? run_->DetectedBytes() : 0, results_);
        });
        return labels;
    });
    run_->InitScan(quick);
    // Reset after the run is prepared; the timer's first timeout starts the run.
    runStarted_ = false;
    wizardAfterRun_ = false;

    // The report's drive tabs take the pictures of the drives about to be scanned.
    QList<QIcon> icons;
    if (quick) {
        icons.push_back(ProgramIcon());
    } else {
        // Only ticked drives give icons, in drive order: C ticked, D not, E ticked gives the icons
        // of tree rows 0 and 2.
        for (size_t i = 0; i < drives_.size(); ++i)
            if (drives_[i].ticked) icons.push_back(wizard->lstDrives()->topLevelItem(int(i))->icon(0));
    }
    Report()->SetDrivePictures(icons);

    // StartRun ignores any later timeout through runStarted_.
    connect(&window->StartTimer(), &QTimer::timeout, this, &KernelWindows::StartRun);
    connect(window, &scan::frmScan::Cancelled, this, [this] {
        // Closed before the run began: there is nothing to stop, only the windows to put back.
        if (!runStarted_) {
            wizardAfterRun_ = true;
            // Deferred to the event loop so AfterRun does not release the scan window from inside
            // its own signal.
            QTimer::singleShot(0, this, &KernelWindows::AfterRun);
        }
    });
    window->StartTimer().start();
    window->Centre();
    Report()->HideForScan();
    window->show();
}

void KernelWindows::StartRun()
{
    if (!run_ || runStarted_) return;
    // Set before StartScan, so Scanning() is true throughout the run and a repeated timeout
    // returns early.
    runStarted_ = true;
    const scan::ScanRun::Outcome outcome = run_->StartScan();
    // All three must hold: a completed run, a completed report build and a recorded scan.
    if (outcome == scan::ScanRun::Outcome::Completed && host_->LastBuildCompleted() && host_->completed) {
        // Copied before AfterRun resets host_ and with it the stored scan.
        const scan::CompletedScan completed = *host_->completed;
        AfterRun();
        if (report::frmResults* report = Report()) {
            report->ScanCompleted(completed);
            // A Tag Wizard opens over the whole report, position 1.
            StartWizard(1);
        }
    } else {
        AfterRun();
    }
    // The outcome is emitted as an int after the windows are settled.
    emit RunEnded(int(outcome));
}

void KernelWindows::AfterRun()
{
    scan::frmScan* scanWindow = ScanWindow();
    // The pacing mode is read while the scan window still exists; it goes into the error record if
    // the unload fails.
    const int16_t kind = scanWindow ? int16_t(scanWindow->GetPacing().Mode()) : 0;
    // If the unload does not finish, the report and wizard are not brought back; the record
    // carries the pacing mode, walk count and found count.
    const bool unloaded = Guard(
        crash_, "Scanfrm_unload",
        [&] {
            // The run is released before the host it was handed at set-up.
            run_.reset();
            host_.reset();
            if (scanWindow) {
                scanWindow->hide();
                scanWindow->deleteLater();
            }
            Register(KernelWindow::Scan, nullptr);
        },
        [&](ErrorRecord& r) {
            r.value1 = std::to_string(kind);
            r.value2 = std::to_string(results_.Walk.WalkCount());
            r.value3 = std::to_string(results_.Found.FoundCount());
        });
    if (!unloaded) return;
    if (wizardAfterRun_) {
        // Cleared before the wizard reappears, so a later AfterRun does not show it again.
        wizardAfterRun_ = false;
        // Not left behind hidden: without it the program would have no window to end from.
        if (report::frmResults* report = Report()) report->show();
        ShowWizard();
    }
}

} // namespace vl
