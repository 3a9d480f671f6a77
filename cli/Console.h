#pragma once
// vlscan's side of the engine's interfaces: messages and questions on standard error (a
// question is asked on a terminal, answered by --yes or --no otherwise), a progress line while
// a terminal is attached, and Ctrl+C as the cancel of the scan window.

#include <string>

#include "cli/Config.h"
#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Messages.h"
#include "removal/RemovalEngine.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResults.h"

namespace vl::cli {

class TerminalPresenter : public MessagePresenter {
public:
    explicit TerminalPresenter(AnswerMode answers) : answers_(answers) {}
    MessageReply Present(const MessageRequest& request) override;

private:
    AnswerMode answers_;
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
