#pragma once
// The scan run's hand-over to the report: at "Preparing Report" the run calls its host's
// ActivateNodes, which builds the report tree from the found list. The kernel's host derives
// from this class and adds what its windows do around a run.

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
    }

    // False after a build that was cancelled or failed.
    bool LastBuildCompleted() const { return lastBuildCompleted_; }

protected:
    ScanReport& report_;

private:
    bool lastBuildCompleted_ = false;
};

} // namespace vl::report
