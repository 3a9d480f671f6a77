/*
 * Gathers what a program needs to report a crash, but builds the updater link and the crash report
 * only on the first call that needs them. That happens once ConnectWhenReady has given the folders
 * and the pack pointer and the pack holds a value. Until then, ReportCrash can only store the
 * error, tell the user and shut the program down. Once the report exists, Source hands out the
 * report's copy instead of this object's own.
 */
#include "reports/ProgramReports.h"

#include "platform/FatalSignal.h"
#include "reports/UpdaterWait.h"

namespace vl {
namespace {

constexpr std::string_view kCrashedTitle = "Program has crashed!";

} // namespace


ProgramReports::ProgramReports(reports::CrashLogSource source, std::function<void(bool keepRunning)> shutDown,
                               ErrorRecord& programRecord)
    : source_(std::move(source)), shutDown_(std::move(shutDown)), programRecord_(programRecord)
{
}

ProgramReports::~ProgramReports() = default;

bool ProgramReports::InstallSignalRecord()
{
    // The signal record gets all three parts; for example, 2, 5, 17 gives "2.5.17".
    const platform::FileVersion& v = source_.version;
    return platform::InstallFatalSignalRecord(
        platform::FatalSignalRecordPath(source_.fileName), source_.fileName,
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision));
}

void ProgramReports::ConnectWhenReady(const Folders& folders, const std::unique_ptr<ResourcePack>& pack)
{
    // Only the addresses are kept, and the pack may still be empty here; both objects must outlive
    // this one.
    folders_ = &folders;
    pack_ = &pack;
}

bool ProgramReports::Connected()
{
    // Once built, the link and the report stay; later calls reuse them.
    if (report_) return true;
    // False before ConnectWhenReady and while the pack's pointer is still empty.
    if (!pack_ || !*pack_) return false;
    // The updater must exist first because the report's hooks hold it by reference. Being declared
    // before report_, it is also destroyed after it.
    updater_ = std::make_unique<reports::UpdaterLink>(*folders_, **pack_, WindowUpdaterHooks(starter_));
    report_ = std::make_unique<reports::CrashReport>(
        source_, reports::CrashReportHooks{prompts_, *updater_, clock_, shutDown_}, programRecord_);
    return true;
}

reports::UpdaterLink* ProgramReports::Updater()
{
    return Connected() ? updater_.get() : nullptr;
}

bool ProgramReports::OfferEarlierCrash()
{
    return Connected() && report_->OfferEarlierCrash(platform::FatalSignalRecordPath(source_.fileName));
}

void ProgramReports::ReportCrash(const ErrorRecord& record)
{
    if (Connected()) {
        report_->ReportCrash(record);
        return;
    }
    // Nothing can be sent without the pack's task file; the user still learns why the program ends.
    programRecord_ = record;
    // ShutDown gets keepRunning true before the box and false after it; each call is skipped when
    // no function was given.
    if (shutDown_) shutDown_(true);
    prompts_.Tell("A critical error occured in " + record.location + ": " + record.description +
                      "\r\n\r\nThe program will now end.",
                  kCrashedTitle);
    if (shutDown_) shutDown_(false);
}

} // namespace vl
