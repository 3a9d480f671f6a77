#pragma once
// The scan run's hand-over to the report: at "Preparing Report" the run calls its host's
// ActivateNodes, which builds the report tree from the found list. The kernel's host derives
// from this class and adds what its windows do around a run.

#include <functional>

#include "report/ScanReport.h"
#include "scan/ScanRun.h"

namespace vl::report {

class ScanReportHost : public scan::ScanRunHost {
public:
    explicit ScanReportHost(ScanReport& report) : report_(report) {}

    // The tree's own pacing points move the phase bar (Pacing::TimedPoint shows the item).
    void ActivateNodes(const scan::ScanResults& results, scan::Pacing& pacing, scan::ProgressState&) override
    {
        lastBuildCompleted_ = report_.ActivateNodes(results, pacing);
        if (lastBuildCompleted_ && extras_) extras_(report_);
    }

    // What the program adds to a completed build before anything tags it (the journal's own
    // clean-up, which only the removal knows how to offer).
    void SetBuildExtras(std::function<void(ScanReport&)> extras) { extras_ = std::move(extras); }

    // False after a build that was cancelled or failed.
    bool LastBuildCompleted() const { return lastBuildCompleted_; }

protected:
    ScanReport& report_;

private:
    bool lastBuildCompleted_ = false;
    std::function<void(ScanReport&)> extras_;
};

} // namespace vl::report
