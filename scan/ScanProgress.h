#pragma once
// What the scan window shows of a run or a folder search: the two bars, the status and
// progress texts, the caption, the icon and the mark of the file filter phase. The engine
// keeps the values and tells the sink; the window, the command line and the tests are sinks.

#include <cstdint>
#include <string_view>

namespace vl::scan {

enum class ScanIcon {
    Program,
    Search,
    FileFilter,
    Report,
};

enum class PhaseMark {
    None,
    InProgress,
    Done,
    Bypassed,   // shown with the text "Bypassed"
};

class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void PhaseBar(int64_t /*value*/, int64_t /*maximum*/) {}
    virtual void OverallBar(int /*value*/, int /*maximum*/) {}
    virtual void StatusText(std::string_view /*text*/) {}
    virtual void ProgressText(std::string_view /*text*/) {}
    virtual void Caption(std::string_view /*text*/) {}
    virtual void Icon(ScanIcon /*icon*/) {}
    virtual void FilterMark(PhaseMark /*mark*/, std::string_view /*text*/) {}
    // The work is over: the window closes without asking (finishing quietly).
    virtual void CloseWindow() {}
};

// The values shown, kept by the engine so that "advance by one" has something to add to.
class ProgressState {
public:
    explicit ProgressState(ScanProgress& sink) : sink_(sink) {}

    void SetPhase(int64_t value, int64_t maximum)
    {
        phaseValue_ = value;
        phaseMax_ = maximum;
        sink_.PhaseBar(phaseValue_, phaseMax_);
    }
    void SetPhaseValue(int64_t value) { SetPhase(value, phaseMax_); }
    void SetPhaseMax(int64_t maximum) { SetPhase(phaseValue_, maximum); }
    void AdvancePhase() { SetPhase(phaseValue_ + 1, phaseMax_); }
    void SetOverall(int value, int maximum)
    {
        overallValue_ = value;
        overallMax_ = maximum;
        sink_.OverallBar(overallValue_, overallMax_);
    }
    void AdvanceOverall() { SetOverall(overallValue_ + 1, overallMax_); }
    void SetOverallMax(int maximum) { SetOverall(overallValue_, maximum); }

    int64_t PhaseValue() const { return phaseValue_; }
    int64_t PhaseMax() const { return phaseMax_; }
    int OverallValue() const { return overallValue_; }
    int OverallMax() const { return overallMax_; }
    ScanProgress& Sink() { return sink_; }

private:
    ScanProgress& sink_;
    int64_t phaseValue_ = 0;
    int64_t phaseMax_ = 1;
    int overallValue_ = 0;
    int overallMax_ = 3;
};

} // namespace vl::scan
