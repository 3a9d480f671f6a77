#pragma once
// What the main program does with an unexpected fault until its crash report is built: the
// windows go, the user is told where the program failed, and the program ends. It never
// returns to the routine that failed.

#include <functional>

#include "kernel/ErrorRecord.h"
#include "kernel/Messages.h"

namespace vl {

class KernelCrashNotice : public CrashReporter {
public:
    // `shutDown` is the program's ShutDown(keepRunning).
    KernelCrashNotice(Messages& messages, std::function<void(bool keepRunning)> shutDown)
        : messages_(messages), shutDown_(std::move(shutDown))
    {
    }
    void ReportCrash(const ErrorRecord& record) override;

    static std::string NoticeText(const ErrorRecord& record);

private:
    Messages& messages_;
    std::function<void(bool)> shutDown_;
};

} // namespace vl
