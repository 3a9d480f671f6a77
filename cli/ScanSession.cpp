/*
 * Runs one command-line scan over a shared KernelContext and a report that the caller owns. Scan
 * writes the command line's speed and thresholds into the settings, then starts a ScanRun built on
 * this session's results, pacing and console. TagReport runs a Tag Wizard search over the built
 * report. SystemNote and Remove then work on the files the search tagged. The system clean-up
 * helper is looked for once, on first need, and shared by report building, the removal question
 * and the removal itself.
 */
#include "cli/ScanSession.h"

#include <ctime>

#include "kernel/Helpers.h"
#include "platform/Process.h"
#include "removal/DeleteConfirm.h"
#include "report/TagWizard.h"

namespace vl::cli {

ScanSession::ScanSession(KernelContext& context, report::ScanReport& report, Messages& messages, CrashReporter& crash,
                         const Clock& clock, ProgressLine& console)
    : ScanReportHost(report), context_(context), messages_(messages), crash_(crash), clock_(clock),
      console_(console), pacing_(clock, console)
{
    // The console keeps pointers to members of this session, so it must not use them once the
    // session is gone.
    console_.SetPacing(&pacing_);
    console_.SetResults(&results_);
    // After each report build, a journal entry stamped with the current time is added, but only
    // when a system helper was found; this may trigger the helper search during the scan.
    SetBuildExtras([this](report::ScanReport& built) {
        if (const removal::SystemCleaner* system = System())
            removal::AddJournalEntry(built, context_.settings, *system, std::time(nullptr));
    });
}

ScanSession::Outcome ScanSession::Scan(const Config& config, std::vector<scan::DriveRow>& drives)
{
    // A reference, not a copy: the scan speed set here stays in the context's settings for the
    // rest of the run.
    KernelSettings& settings = context_.settings;
    if (config.scanSpeed) settings.ScanSpeed = static_cast<int16_t>(*config.scanSpeed);
    // Quick activates no scans here; the other methods use the command line's safe threshold, else
    // the saved SafeMinValue.
    if (config.method != CleanMethod::Quick)
        scan::ActivateScans(context_.registry, config.method, config.safeThreshold.value_or(settings.SafeMinValue));

    scan::ProgressState progress(console_);
    // The run reports back through `*this` as its host, which is how ScanCompleted fills
    // completed_.
    scan::ScanRunContext run{context_.registry, results_, drives,  context_.folders.DataFolder, settings,
                             nullptr,           messages_, clock_, crash_, pacing_, console_, *this};
    scan::ScanRun scanRun(run);
    scanRun.Prefetch = config.prefetch;
    // Prefetch goes to both the run and the report, so both see the same read-ahead choice.
    report_.ReadAhead = config.prefetch;
    scanRun.InitScan(config.method == CleanMethod::Quick);
    switch (scanRun.StartScan()) {
    case scan::ScanRun::Outcome::Completed:
        // A scan that ran to the end still counts as cancelled when the report build it triggered
        // did not complete.
        return LastBuildCompleted() ? Outcome::Completed : Outcome::Cancelled;
    case scan::ScanRun::Outcome::Cancelled:
        return Outcome::Cancelled;
    case scan::ScanRun::Outcome::NoDriveReady:
        return Outcome::NoDrive;
    case scan::ScanRun::Outcome::Failed:
        break;
    }
    // Failed, and any value the switch does not list, end here.
    return Outcome::Failed;
}

namespace {
// Passes the wizard's status text to the progress line and lets the console handle its messages
// while the search runs.
struct QuietWizardView : report::TagWizardView {
    ProgressLine& console;
    explicit QuietWizardView(ProgressLine& c) : console(c) {}
    void StatusText(std::string_view text) override { console.StatusText(text); }
    void ProcessEvents() override { console.ProcessMessages(); }
};
} // namespace

void ScanSession::TagReport(const Config& config)
{
    // Starts from the saved choices; each threshold given on the command line replaces only its
    // own field.
    report::TagWizardChoices choices = report::TagWizardChoices::FromSettings(context_.settings);
    if (config.deleteThreshold) choices.DeleteTag = static_cast<int16_t>(*config.deleteThreshold);
    if (config.lockThreshold) choices.LockTag = static_cast<int16_t>(*config.lockThreshold);
    if (config.lockLow) choices.IsLock = *config.lockLow;
    choices.Scope = 1;
    QuietWizardView view(console_);
    // Thresholds given on the command line are for this run: the settings are not written.
    report::TagWizardSearch search(report_, context_.settings, nullptr, view);
    search.Begin(choices);
}

const removal::SystemCleaner* ScanSession::System()
{
    // The outer optional means "already looked", the inner one means "found". A missing helper is
    // therefore searched for only once per session, and every later call returns null at once.
    if (!system_) {
        // On a terminal pkexec may ask for the password itself when no desktop agent runs.
        const std::optional<std::string> helper = removal::LocateSystemHelper(platform::ProgramFolder());
        system_.emplace(helper ? std::optional(removal::SystemCleaner::ForHelper(*helper, true)) : std::nullopt);
    }
    // Null when the search found no helper.
    return *system_ ? &**system_ : nullptr;
}

std::string ScanSession::SystemNote(bool system)
{
    const removal::SystemCleaner* cleaner = System();
    // Without a helper, or without system files among the tagged ones, the question gets no extra
    // text.
    if (!cleaner) return {};
    const removal::SystemShare share = removal::SystemFilesAmong(report_, {-1, false}, *cleaner);
    if (share.files == 0) return {};
    const std::string files = CountText(share.files, "system file") + " (" + SizeText(uint64_t(share.bytes), false) +
                              ")";
    // The verb follows the count: one file "stays", two "stay".
    if (!system) return "  " + files + " among them " + (share.files == 1 ? "stays" : "stay") + " (--no-system).";
    return "  " + files + " among them " + (share.files == 1 ? "is" : "are") + " deleted for good" +
           (cleaner->Privileged() ? "." : ", as the system's administrator (pkexec asks once).");
}

removal::RemovalSummary ScanSession::Remove(bool immediately, bool system)
{
    // A copy, so the delete mode chosen for this removal does not change the context's settings.
    KernelSettings settings = context_.settings;
    settings.DefaultDelete = immediately ? 0 : 1;
    pacing_.SetMode(scan::WindowMode::Removal);
    removal::RemovalEngine engine(report_, settings, messages_, pacing_, console_);
    // With `system` false the flag passed is true, and the header says system files are then left
    // alone.
    engine.SetSystemCleaner(System(), !system);
    // Same arguments as the share that SystemNote counts, so the question describes this removal's
    // selection.
    return engine.StartDeletion(-1, false);
}

} // namespace vl::cli
