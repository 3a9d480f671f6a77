#pragma once
// One run of vlscan from start to end, the way the suite does it: the clean method marks
// the scans, the chosen drives are walked and filtered, the report tree is built, the Tag
// Wizard tags the whole report, and on request the Delete-tagged files are removed.

#include <optional>
#include <vector>

#include "cli/Config.h"
#include "cli/Console.h"
#include "startup/KernelStartup.h"
#include "removal/RemovalEngine.h"
#include "report/ScanReport.h"
#include "report/ScanReportHost.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"
#include "scan/ScanSetup.h"

namespace vl::cli {

class ScanSession : public report::ScanReportHost {
public:
    enum class Outcome { Completed, Cancelled, NoDrive, Failed };

    ScanSession(KernelContext& context, report::ScanReport& report, Messages& messages, CrashReporter& crash,
                const Clock& clock, ProgressLine& console);

    Outcome Scan(const Config& config, std::vector<scan::DriveRow>& drives);
    // The Tag Wizard over the whole report with the thresholds of the settings and the command line.
    void TagReport(const Config& config);
    // `system`: the system files go to the system clean-up helper; otherwise they are left alone.
    removal::RemovalSummary Remove(bool immediately, bool system = true);
    // What the question before a removal adds about the system files among the Delete-tagged ones.
    std::string SystemNote(bool system);

    report::ScanReport& Report() { return report_; }
    const scan::ScanResults& Results() const { return results_; }
    const scan::CompletedScan& Completed() const { return completed_; }

    void ScanCompleted(const scan::CompletedScan& scan) override { completed_ = scan; }

private:
    KernelContext& context_;
    Messages& messages_;
    CrashReporter& crash_;
    const Clock& clock_;
    ProgressLine& console_;
    scan::Pacing pacing_;
    scan::ScanResults results_;
    scan::CompletedScan completed_;
    // The program folder's system clean-up helper, looked for when a removal first needs it.
    const removal::SystemCleaner* System();
    std::optional<std::optional<removal::SystemCleaner>> system_;
};

} // namespace vl::cli
