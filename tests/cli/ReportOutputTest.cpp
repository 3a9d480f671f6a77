#include <limits>
#include <sstream>

#include "cli/ReportOutput.h"
#include "report/ReportTestFixture.h"

namespace vl::cli {
namespace {

// vlscan writes its JSON report while it walks the report; scripts read the same bytes as when
// the document was built whole and dumped.
class StreamedJson : public test::ReportFixture {};

TEST_F(StreamedJson, IsTheWholeDocumentByteForByte)
{
    const int temp = AddCategory("Temporary Files");
    const int logs = AddCategory("Logs");
    const int tmp = AddScan("Temp File#", temp, 80, "TMP");
    AddScan("Old Backup#", temp, 90, "BAK");   // finds nothing: an empty list of files
    const int log = AddScan("Log File#", logs, 30, "LOG");
    // Names that need escaping, bytes that are not UTF-8 (with their base64), a control byte.
    for (const std::string& name : {std::string("a \"quoted\".tmp"), std::string("caf\xE9.tmp"),
                                    std::string("ctl\x01.tmp"), std::string("plain.tmp")})
        Found(File("data/" + name, "waste"), tmp);
    Found(File("logs/x.log", std::string(70000, 'l')), log);
    ASSERT_TRUE(Build());
    report.SetTag(Position("C:\\data\\plain.tmp"), report::kTagDelete, false);
    results.AddDrive("C:\\");
    results.DriveTable[1].WasteBytes = 1e17;   // a figure the dump writes with an exponent
    results.DriveTable[0].WasteBytes = 70020.5;
    scan::CompletedScan completed;
    completed.TotalTimeText = "No seconds.";
    const RunFacts facts{"safe", &report, &results, &completed, &settings};

    removal::RemovalSummary summary;
    summary.listCount = 5;
    summary.errorCount = 1;
    summary.bytes = 4096;
    for (const bool withRemoval : {false, true}) {
        SCOPED_TRACE(withRemoval ? "with a removal" : "report only");
        nlohmann::json whole = JsonReport(facts);
        std::ostringstream streamed;
        JsonReportWriter writer(streamed, facts);
        writer.WriteReport();
        if (withRemoval) {
            whole["removal"] = RemovalJson(summary, true);
            writer.WriteRemoval(RemovalJson(summary, true));
        }
        writer.Finish();
        EXPECT_EQ(streamed.str(), JsonText(whole) + "\n");
    }

    // With nothing found at all: empty lists, as the dump writes them.
    registry.Scans.Clear();
    registry.Categories.Clear();
    results.Found.Erase(false);
    ASSERT_TRUE(Build());
    std::ostringstream streamed;
    JsonReportWriter writer(streamed, facts);
    writer.WriteReport();
    writer.Finish();
    EXPECT_EQ(streamed.str(), JsonText(JsonReport(facts)) + "\n");
    EXPECT_NE(streamed.str().find("\"categories\": [],"), std::string::npos);
}

} // namespace
} // namespace vl::cli
