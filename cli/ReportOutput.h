#pragma once
// The report of a run as an indented text or as one JSON document. The JSON form is stable
// for scripts: categories -> scans -> files, each file with path, host_path, size, percent,
// band and tag, then drives and statistics as the Scan Results panel shows them.
//
// Names come from the disk and the data files as bytes. In the JSON document every text is
// UTF-8: a byte that is not becomes U+FFFD, and a file whose host path had such bytes also
// carries "host_path_base64", the path's exact bytes in standard base64, for scripts to act
// on. The text report shows control characters and such bytes as "\xNN" (TerminalText).

#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/KernelSettings.h"
#include "removal/RemovalEngine.h"
#include "report/ScanReport.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"

namespace vl::cli {

struct RunFacts {
    std::string method;   // "safe", "quick", "custom"
    const report::ScanReport* report = nullptr;
    const scan::ScanResults* results = nullptr;
    const scan::CompletedScan* completed = nullptr;
    const KernelSettings* settings = nullptr;
};

std::string TextReport(const RunFacts& facts);
// The same, written to `os` as it is made.
void WriteTextReport(std::ostream& os, const RunFacts& facts);
// The scheduled run's one line for the journal, without its line break: what it scanned, found
// and tagged, then (ScheduledRemovalText) what it moved to the Trash.
std::string ScheduledSummaryText(const RunFacts& facts);
std::string ScheduledRemovalText(const removal::RemovalSummary& summary);
std::string RemovalText(const removal::RemovalSummary& summary, bool recycled);
nlohmann::json JsonReport(const RunFacts& facts);
nlohmann::json RemovalJson(const removal::RemovalSummary& summary, bool recycled);

// The JSON report written while the report tree is walked, file by file, so the document is never
// held whole in memory. The bytes are those of JsonText(JsonReport(facts)), with RemovalJson as
// its "removal" when there is one, and a final line break.
class JsonReportWriter {
public:
    JsonReportWriter(std::ostream& out, const RunFacts& facts);
    // The categories with their files, the drives, the method, the program and the quick flag.
    // The statistics are taken now, as the report stands before a removal.
    void WriteReport();
    void WriteRemoval(const nlohmann::json& removal);
    // The statistics and the version.
    void Finish();

private:
    std::ostream& out_;
    const RunFacts& facts_;
    std::string statistics_;
};
// The document as printed: indented, with bytes that are not UTF-8 replaced (never a failure).
std::string JsonText(const nlohmann::json& doc);
// Standard base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// "Delete", "Lock" or "Free" for a file entry's picture.
std::string TagName(int16_t picture);
std::string BandName(SafetyBand band);

} // namespace vl::cli
