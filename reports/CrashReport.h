#pragma once
// The crash report of the main program and the launcher: after an unexpected fault the program
// releases its windows, asks whether to send a report and for a few details, hands the log to
// the updater as a bug submission (kind 1), waits for it, and ends.
//
// A fatal signal cannot show dialogs; what the signal handler recorded is offered at the next
// start of the same program through the same questions (OfferEarlierCrash), after which that
// start goes on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "platform/FatalSignal.h"
#include "reports/CrashLog.h"

namespace vl::reports {

class UpdaterLink;

// The plain boxes of the crash report. They are not the suite's message dialog: by the time
// they are shown the program's windows are gone.
class CrashPrompts
{
public:
    enum class Icon { Error, Information };
    virtual ~CrashPrompts() = default;
    // Yes/No; true for Yes.
    virtual bool Ask(std::string_view text, std::string_view title, Icon icon) = 0;
    // OK only.
    virtual void Tell(std::string_view text, std::string_view title) = 0;
    // An input box; what the user typed, empty when cancelled.
    virtual std::string Input(std::string_view prompt, std::string_view title, std::string_view defaultText) = 0;
};

struct CrashReportHooks {
    CrashPrompts& prompts;
    UpdaterLink& updater;
    const Clock& clock;
    // The program's ShutDown: with true it only releases the windows; with false it ends the
    // process and does not come back (tests come back).
    std::function<void(bool keepRunning)> shutDown;
};

class CrashReport : public CrashReporter
{
public:
    // `programRecord` is the program's one ErrorRecord; a reported fault is kept there.
    CrashReport(CrashLogSource source, CrashReportHooks hooks, ErrorRecord& programRecord);

    // Never returns in a program.
    void ReportCrash(const ErrorRecord& record) override;

    // Offers the report an earlier run left in the state folder, if the record is this
    // program's; true when one was offered. The program goes on afterwards.
    bool OfferEarlierCrash(const std::string& recordHostPath);

    // The record of a fatal signal as the crash report shows it.
    static ErrorRecord RecordOfSignal(const platform::FatalSignalRecord& signal);

    CrashLogSource& Source() { return source_; }

private:
    // The questions, the log and the hand-over to the updater; false when the user said No.
    // `question` is the first box's text, which says whether the program ends afterwards.
    bool Submit(const ErrorRecord& record, std::string_view question);

    CrashLogSource source_;
    CrashReportHooks hooks_;
    ErrorRecord& programRecord_;
    // Given back before the report is built, so that it can be built after an allocation failed.
    std::unique_ptr<char[]> reserve_;
};

} // namespace vl::reports
