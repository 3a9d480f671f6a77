#pragma once
// vlscan's side of the engine's interfaces: messages and questions on standard error (a
// question is asked on a terminal, answered by --yes or --no otherwise), a progress line while
// a terminal is attached, and Ctrl+C as the cancel of the scan window.

#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/Config.h"
#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Messages.h"
#include "removal/RemovalEngine.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResults.h"

namespace vl::cli {

// A text as a terminal may show it: names from the disk can hold any byte, and an escape
// sequence in one could clear the screen or retitle the window. Control characters, C1 controls
// and bytes that are not UTF-8 appear as "\xNN"; line breaks stay when `keepLineBreaks` is set.
std::string TerminalText(std::string_view text, bool keepLineBreaks = false);

class TerminalPresenter : public MessagePresenter {
public:
    // `interactive`: a user at a terminal answers the questions (otherwise the answers are
    // --yes, --no or No, and a repeated message is counted instead of shown again).
    TerminalPresenter(AnswerMode answers, bool interactive, std::ostream& out)
        : answers_(answers), interactive_(interactive && answers == AnswerMode::Ask), out_(out) {}
    MessageReply Present(const MessageRequest& request) override;
    // A user answers the questions, rather than --yes, --no or the default.
    bool Interactive() const { return interactive_; }
    // One line for each suppressible message that came more than once: how many were not shown.
    void PrintRepeats() const;

private:
    MessageReply Answer(const MessageRequest& request);

    AnswerMode answers_;
    bool interactive_;
    std::ostream& out_;
    struct Repeats {
        std::string title;
        int64_t notShown = 0;
    };
    std::map<uint32_t, Repeats> seen_;   // by tag, in tag order
};

// Installs the Ctrl+C handler; true once the user pressed it.
void CatchInterrupt();
bool Interrupted();

// The progress line: phase, files walked, waste found, elapsed time, on standard error and
// only while it is a terminal.
class ProgressLine : public scan::ScanProgress, public scan::PacingView, public removal::RemovalView {
public:
    ProgressLine(const Clock& clock, bool enabled);
    ~ProgressLine() override;

    void SetPacing(scan::Pacing* pacing) { pacing_ = pacing; }
    // The run whose walked and found files the line counts.
    void SetResults(const scan::ScanResults* results) { results_ = results; }
    void Clear();

    // ScanProgress
    void StatusText(std::string_view text) override;
    void PhaseBar(int64_t value, int64_t maximum) override;
    // PacingView: Ctrl+C cancels at the next pacing point.
    void ProcessMessages() override;
    // RemovalView
    void Begin(std::string_view caption, std::string_view statusText) override;
    void ProgressText(std::string_view text) override;

private:
    void Draw(bool force);

    const Clock& clock_;
    bool enabled_;
    scan::Pacing* pacing_ = nullptr;
    std::string phase_;
    std::string detail_;
    const scan::ScanResults* results_ = nullptr;
    int64_t value_ = 0, maximum_ = 0;
    double start_ = 0, lastDraw_ = -1;
    bool drawn_ = false;
};

// A fault in the engine: the record is printed and the run ends with the data-file code.
class ConsoleCrashReporter : public CrashReporter {
public:
    void ReportCrash(const ErrorRecord& record) override;
    bool Crashed() const { return crashed_; }

private:
    bool crashed_ = false;
};

} // namespace vl::cli
