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
    const platform::FileVersion& v = source_.version;
    return platform::InstallFatalSignalRecord(
        platform::FatalSignalRecordPath(source_.fileName), source_.fileName,
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision));
}

void ProgramReports::Connect(const Folders& folders, ResourcePack& pack)
{
    updater_ = std::make_unique<reports::UpdaterLink>(folders, pack, WindowUpdaterHooks(starter_));
    report_ = std::make_unique<reports::CrashReport>(source_, reports::CrashReportHooks{prompts_, *updater_, clock_, shutDown_},
                                                     programRecord_);
}

bool ProgramReports::OfferEarlierCrash()
{
    return report_ && report_->OfferEarlierCrash(platform::FatalSignalRecordPath(source_.fileName));
}

void ProgramReports::ReportCrash(const ErrorRecord& record)
{
    if (report_) {
        report_->ReportCrash(record);
        return;
    }
    // Nothing can be sent without the pack's task file; the user still learns why the program ends.
    programRecord_ = record;
    if (shutDown_) shutDown_(true);
    prompts_.Tell("A critical error occured in " + record.location + ": " + record.description +
                      "\r\n\r\nThe program will now end.",
                  kCrashedTitle);
    if (shutDown_) shutDown_(false);
}

} // namespace vl
