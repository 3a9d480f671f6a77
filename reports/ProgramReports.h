#pragma once
// What a program of the suite needs to reach its maker, put together once for vlkernel and
// vlpro: the record of fatal signals, the updater link that lets window events run while it
// waits, the crash report with its on-screen boxes, and the offer of an earlier run's report.
//
// The program passes this object wherever a CrashReporter is asked for, from its first
// start-up step on. A fault before the program folder and the resource pack are known can
// only end the program: there is no task file to send a report with yet.

#include <functional>
#include <memory>

#include "kernel/Clock.h"
#include "reports/CrashDialogs.h"
#include "reports/CrashReport.h"
#include "reports/UpdaterLink.h"

namespace vl {

class ProgramReports : public CrashReporter
{
public:
    // `source` names the program (fileName) and the objects its log reads; `shutDown` is the
    // program's ShutDown.
    ProgramReports(reports::CrashLogSource source, std::function<void(bool keepRunning)> shutDown,
                   ErrorRecord& programRecord);
    ~ProgramReports() override;

    // The handler of fatal signals, recording into the state folder under the program's name.
    bool InstallSignalRecord();
    // Reports can be sent once the start-up has opened the program folder and filled `pack`;
    // a fault before that only ends the program.
    void ConnectWhenReady(const Folders& folders, const std::unique_ptr<ResourcePack>& pack);
    // Offers the report of an earlier run that ended on a fatal signal; true when one was.
    bool OfferEarlierCrash();

    void ReportCrash(const ErrorRecord& record) override;

    // Null until the resource pack is open.
    reports::UpdaterLink* Updater();
    reports::CrashLogSource& Source() { return report_ ? report_->Source() : source_; }

private:
    bool Connected();

    const Folders* folders_ = nullptr;
    const std::unique_ptr<ResourcePack>* pack_ = nullptr;
    reports::CrashLogSource source_;
    std::function<void(bool)> shutDown_;
    ErrorRecord& programRecord_;
    reports::SystemProcessStarter starter_;
    CrashDialogs prompts_;
    SystemClock clock_;
    std::unique_ptr<reports::UpdaterLink> updater_;
    std::unique_ptr<reports::CrashReport> report_;
};

} // namespace vl
