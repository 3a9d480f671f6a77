/*
 * Renders a finished scan as an aligned text report or as JSON, and adds the one-line summaries
 * for scheduled runs and removals. Both forms walk the report tree from the root through its
 * categories and scans to the files, and FactsOf turns each file entry into path, size, percent,
 * band and tag. The text report grows in a string that is written out whenever it passes 64 KiB.
 * JSON is either built whole by JsonReport or streamed by JsonReportWriter, which writes the keys
 * in the sorted order nlohmann's dump uses. The writer needs the calls WriteReport, then
 * WriteRemoval if there is one, then Finish.
 */
#include "cli/ReportOutput.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/Console.h"
#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/VersionNote.h"

namespace vl::cli {
namespace {

using report::EntryId;
using report::ReportTree;

// The values of one file row, shared by the text and JSON forms.
struct FileFacts {
    std::string path;
    std::string hostPath;
    int64_t size = 0;
    int percent = 0;
    SafetyBand band = SafetyBand::Critical;
    std::string tag;
};

// An entry's `data` is its size and its `key` gives the cached percent; a negative percent is
// shown as 0. The band follows from that percent and the settings, and the tag from the entry's
// picture.
FileFacts FactsOf(const report::ScanReport& report, EntryId id, const KernelSettings& settings)
{
    const auto& entry = report.Tree()[id];
    FileFacts f;
    f.path = entry.text;
    f.hostPath = report.HostPathOf(id).value_or(std::string());
    f.size = entry.data;
    f.percent = std::max(0, report::CachedPercent(entry.key));
    f.band = BandOf(f.percent, settings);
    f.tag = TagName(entry.picture);
    return f;
}

// The categories of the report (the root's children) with their scans and files.
template <class Visit>
void ForEachCategory(const ReportTree& tree, Visit visit)
{
    // The loop body runs at most once: `root` is set to kNoEntry after the first pass, so only the
    // first top-level entry's children are visited, and an empty tree visits nothing.
    for (EntryId root = tree.First(); root != report::kNoEntry; root = report::kNoEntry) {
        for (EntryId category : tree.Children(root)) visit(category);
    }
}

// A three-part form such as "2.1.7", unlike the "build" form that --version prints.
std::string Version()
{
    auto v = platform::OwnVersion();
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

// Never truncates: a longer text pushes the following columns to the right.
std::string Pad(std::string text, size_t width)
{
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

} // namespace

// Any picture other than Delete or Lock is reported as "Free".
std::string TagName(int16_t picture)
{
    switch (picture) {
    case report::kPictureDelete: return "Delete";
    case report::kPictureLock: return "Lock";
    default: return "Free";
    }
}

std::string BandName(SafetyBand band)
{
    switch (band) {
    case SafetyBand::Critical: return "Critical";
    case SafetyBand::Caution: return "Caution";
    case SafetyBand::Safe: return "Safe";
    }
    // Reached only by a value outside the three named bands.
    return "";
}

std::string TextReport(const RunFacts& facts)
{
    std::ostringstream text;
    WriteTextReport(text, facts);
    return std::move(text).str();
}

void WriteTextReport(std::ostream& os, const RunFacts& facts)
{
    const ReportTree& tree = facts.report->Tree();
    std::string out = "Velmora Professional Edition " + Version() + " - Scan Report (" + facts.method + " method)\n\n";
    // A report of many files goes out as it is made, never whole in memory.
    const auto spill = [&] {
        // The threshold is 65,536 bytes. It is checked only after a file row, so a chunk can pass
        // the limit by one row before it is written.
        if (out.size() < (size_t(1) << 16)) return;
        os << out;
        out.clear();
    };
    bool any = false;
    ForEachCategory(tree, [&](EntryId category) {
        // Set for every category, even one with no scans, so the "No waste files" line appears
        // only for an empty tree.
        any = true;
        out += TerminalText(tree[category].text) + "\n";
        for (EntryId scanEntry : tree.Children(category)) {
            const auto files = tree.Children(scanEntry);
            // A negative scan total is clamped to 0 before the unsigned cast, which would
            // otherwise turn it into a huge size.
            out += "  " + TerminalText(tree[scanEntry].text) + "  (" + CountText(int64_t(files.size()), "file") + ", " +
                   SizeText(uint64_t(std::max<int64_t>(0, tree[scanEntry].data)), false) + ")\n";
            for (EntryId file : files) {
                FileFacts f = FactsOf(*facts.report, file, *facts.settings);
                // The columns are 11, 5, 9 and 7 wide; 87 percent becomes "87%  ". The path comes
                // last and is escaped, because it can hold any byte.
                out += "    " + Pad(SizeText(uint64_t(f.size), false), 11) + Pad(std::to_string(f.percent) + "%", 5) +
                       Pad(BandName(f.band), 9) + Pad(f.tag, 7) + TerminalText(f.path) + "\n";
                spill();
            }
        }
    });
    if (!any) out += "No waste files were found.\n";

    const scan::ScanResults& r = *facts.results;
    out += "\nDrives\n";
    // DriveTable row 0 holds the totals and rows 1 through DriveCount hold the drives, so the loop
    // starts at 1.
    for (int i = 1; i <= r.DriveCount; ++i) {
        const scan::DriveInfo& d = r.DriveTable[size_t(i)];
        out += "  " + d.RootPath + "  " + d.DriveTypeText + ", " + TerminalText(d.FileSystem) +
               (d.VolumeLabel.empty() ? "" : ", \"" + TerminalText(d.VolumeLabel) + "\"") + ", capacity " +
               d.CapacityText + ", free " + d.FreeText + ", used " + d.UsedText + "\n";
        out += "      " + CountText(d.TotalFiles, "file") + " in " + CountText(d.TotalFolders, "folder") + ", " +
               CountText(d.WasteFiles, "waste file") + " (" + SizeText(uint64_t(d.WasteBytes), false) + ")\n";
    }
    const scan::DriveInfo& total = r.DriveTable[0];
    out += "  Total: " + CountText(total.TotalFiles, "file") + ", " + CountText(total.WasteFiles, "waste file") + " (" +
           SizeText(uint64_t(total.WasteBytes), false) + ")\n";

    const scan::CompletedScan& c = *facts.completed;
    out += "\nStatistics\n";
    out += "  Total time: " + c.TotalTimeText + "\n";
    out += "  Average files per second: " + c.AverageFilesPerSecondText + "\n";
    out += "  Problem file rate: " + c.ProblemFileRateText + "\n";
    out += "\nDelete-tagged: " + CountText(facts.report->delFileCount, "file") + " (" +
           SizeText(uint64_t(facts.report->delFileSize), false) + ")\n";
    // Writes whatever the last spill left behind, including the drive and statistics sections.
    os << out;
}

std::string ScheduledSummaryText(const RunFacts& facts)
{
    // Uses the totals row of DriveTable and the report's Delete counts as they stand when this is
    // called.
    const scan::DriveInfo& total = facts.results->DriveTable[0];
    return "Scheduled clean-up (" + facts.method + " method): " + CountText(total.TotalFiles, "file") + " scanned, " +
           CountText(total.WasteFiles, "waste file") + " (" + SizeText(uint64_t(total.WasteBytes), false) + "), " +
           CountText(facts.report->delFileCount, "Delete-tagged file") + " (" +
           SizeText(uint64_t(facts.report->delFileSize), false) + ")";
}

std::string ScheduledRemovalText(const removal::RemovalSummary& summary)
{
    // Starts with ", " so it can be appended to ScheduledSummaryText. The bytes not freed are the
    // ones waiting in the Trash: 10 MB removed with 4 MB freed shows 6 MB waiting. Each figure is
    // clamped at 0.
    return ", " + CountText(summary.RemovedCount(), "file") + " (" +
           SizeText(uint64_t(std::max<int64_t>(summary.bytes, 0)), false) + ") removed, " +
           SizeText(uint64_t(std::max<int64_t>(summary.freedBytes, 0)), false) + " freed now, " +
           SizeText(uint64_t(std::max<int64_t>(summary.bytes - summary.freedBytes, 0)), false) +
           " waiting in the Trash, " +
           (summary.errorCount ? CountText(summary.errorCount, "error") : "no errors") +
           (summary.cancelled ? ", cancelled" : "");
}

std::string RemovalText(const removal::RemovalSummary& summary, bool recycled)
{
    // The system files' paths come from the disk: escaped for the terminal.
    const std::string plain = TerminalText(removal::RemovalEngine::ReportText(recycled, summary), true);
    return "\n" + plain + (summary.cancelled ? "\nThe removal was cancelled.\n" : "\n");
}

namespace {

nlohmann::json FileJson(const RunFacts& facts, EntryId file)
{
    FileFacts f = FactsOf(*facts.report, file, *facts.settings);
    nlohmann::json item = {{"path", f.path},       {"host_path", f.hostPath},  {"size", f.size},
                           {"percent", f.percent}, {"band", BandName(f.band)}, {"tag", f.tag}};
    // JsonText replaces bytes that are not UTF-8, so the base64 copy is the only exact form of the
    // host path; `path` gets no such copy.
    if (!IsValidUtf8(f.hostPath)) item["host_path_base64"] = Base64(f.hostPath);
    return item;
}

nlohmann::json DrivesJson(const scan::ScanResults& r)
{
    using nlohmann::json;
    auto driveJson = [](const scan::DriveInfo& d) {
        return json{{"root", d.RootPath},          {"label", d.VolumeLabel},     {"serial", d.SerialNumber},
                    {"file_system", d.FileSystem}, {"type", d.DriveTypeText},    {"capacity", d.CapacityText},
                    {"free", d.FreeText},          {"used", d.UsedText},         {"total_files", d.TotalFiles},
                    {"total_folders", d.TotalFolders}, {"waste_files", d.WasteFiles}, {"waste_bytes", d.WasteBytes}};
    };
    json drives = json::array();
    // Skips row 0, the totals, which go to the statistics instead.
    for (int i = 1; i <= r.DriveCount; ++i) drives.push_back(driveJson(r.DriveTable[size_t(i)]));
    return drives;
}

nlohmann::json StatisticsJson(const RunFacts& facts)
{
    const scan::ScanResults& r = *facts.results;
    const scan::CompletedScan& c = *facts.completed;
    const scan::DriveInfo& total = r.DriveTable[0];
    // The average is the number from Statistics, while total time and problem rate are the display
    // texts.
    return {{"total_time", c.TotalTimeText},
            {"average_files_per_second", r.Statistics.AverageFilesPerSecond},
            {"problem_file_rate", c.ProblemFileRateText},
            {"total_files", total.TotalFiles},
            {"total_folders", total.TotalFolders},
            {"waste_files", total.WasteFiles},
            {"waste_bytes", total.WasteBytes},
            {"delete_tagged_files", facts.report->delFileCount},
            {"delete_tagged_bytes", facts.report->delFileSize}};
}

// A value as the whole document's dump shows it `indent` spaces in: nested lines move right.
std::string Nested(const nlohmann::json& value, size_t indent)
{
    // Scalars have no line break and pass unchanged. An object such as {"a":1} at indent 2 becomes
    // "{\n    \"a\": 1\n  }", matching where it sits in the whole dump.
    const std::string flat = JsonText(value);
    std::string out;
    out.reserve(flat.size());
    for (char ch : flat) {
        out += ch;
        if (ch == '\n') out.append(indent, ' ');
    }
    return out;
}

// Writes the elements of an array that sits `indent` spaces in, as the dump lays them out.
template <class Each>
void StreamArray(std::ostream& out, size_t indent, Each each)
{
    bool any = false;
    // `each` calls `next` before every element: the first call opens with "[\n" and later ones
    // separate with ",\n", each followed by the element's indent.
    auto next = [&] {
        out << (any ? ",\n" : "[\n") << std::string(indent + 2, ' ');
        any = true;
    };
    each(next);
    // An empty array is written as "[]", the same as dump writes one.
    if (any) out << "\n" << std::string(indent, ' ') << "]";
    else out << "[]";
}

} // namespace

nlohmann::json JsonReport(const RunFacts& facts)
{
    using nlohmann::json;
    const ReportTree& tree = facts.report->Tree();
    // Keys may be set in any order because the object sorts them when it is dumped.
    json doc;
    doc["program"] = "vlscan";
    doc["version"] = Version();
    doc["method"] = facts.method;
    doc["quick"] = facts.completed->QuickScan;
    json categories = json::array();
    ForEachCategory(tree, [&](EntryId category) {
        json scans = json::array();
        for (EntryId scanEntry : tree.Children(category)) {
            json files = json::array();
            for (EntryId file : tree.Children(scanEntry)) files.push_back(FileJson(facts, file));
            scans.push_back({{"name", tree[scanEntry].text}, {"bytes", tree[scanEntry].data}, {"files", files}});
        }
        categories.push_back({{"name", tree[category].text}, {"scans", scans}});
    });
    doc["categories"] = categories;
    doc["drives"] = DrivesJson(*facts.results);
    doc["statistics"] = StatisticsJson(facts);
    return doc;
}

// Keeps a reference to `facts`, which must outlive the writer.
JsonReportWriter::JsonReportWriter(std::ostream& out, const RunFacts& facts) : out_(out), facts_(facts) {}

void JsonReportWriter::WriteReport()
{
    // The keys in the order the whole document's dump sorts them.
    const ReportTree& tree = facts_.report->Tree();
    // The category objects sit 4 spaces in with their keys at 6. Scans sit at 8 with keys at 10,
    // and file objects sit at 12, the same depths as the whole dump.
    out_ << "{\n  \"categories\": ";
    StreamArray(out_, 2, [&](auto next) {
        ForEachCategory(tree, [&](EntryId category) {
            next();
            // "name" comes before "scans", and in each scan "bytes" then "files" then "name", as
            // sorted keys.
            out_ << "{\n      \"name\": " << Nested(tree[category].text, 6) << ",\n      \"scans\": ";
            StreamArray(out_, 6, [&](auto nextScan) {
                for (EntryId scanEntry : tree.Children(category)) {
                    nextScan();
                    out_ << "{\n          \"bytes\": " << Nested(tree[scanEntry].data, 10) << ",\n          \"files\": ";
                    StreamArray(out_, 10, [&](auto nextFile) {
                        for (EntryId file : tree.Children(scanEntry)) {
                            nextFile();
                            out_ << Nested(FileJson(facts_, file), 12);
                        }
                    });
                    out_ << ",\n          \"name\": " << Nested(tree[scanEntry].text, 10) << "\n        }";
                }
            });
            out_ << "\n    }";
        });
    });
    out_ << ",\n  \"drives\": " << Nested(DrivesJson(*facts_.results), 2);
    out_ << ",\n  \"method\": " << Nested(facts_.method, 2);
    out_ << ",\n  \"program\": " << Nested("vlscan", 2);
    // After "quick" comes "removal" if there is one, then "statistics" and "version", all written
    // by the later calls.
    out_ << ",\n  \"quick\": " << Nested(facts_.completed->QuickScan, 2);
    // As the report stands now, before any removal changes its Delete totals.
    statistics_ = Nested(StatisticsJson(facts_), 2);
}

void JsonReportWriter::WriteRemoval(const nlohmann::json& removal)
{
    out_ << ",\n  \"removal\": " << Nested(removal, 2);
}

void JsonReportWriter::Finish()
{
    // Until this runs, the document is not closed. The statistics captured in WriteReport go here,
    // after any removal, so they keep the Delete totals from before it.
    out_ << ",\n  \"statistics\": " << statistics_ << ",\n  \"version\": " << Nested(Version(), 2) << "\n}\n";
    out_.flush();
}

namespace {

// The system files of a removal: deleted for good through the system clean-up helper.
nlohmann::json SystemJson(const removal::SystemSummary& system)
{
    nlohmann::json json{{"handed", system.handed},
                        {"deleted", system.deleted},
                        {"bytes", system.bytes},
                        {"errors", system.errors},
                        {"left_out", system.leftOut}};
    // "journal_freed" appears only when the summary has that value, and "not_run" only when it is
    // not empty.
    if (system.journalFreed) json["journal_freed"] = *system.journalFreed;
    if (!system.notRun.empty()) json["not_run"] = system.notRun;
    return json;
}

} // namespace

nlohmann::json RemovalJson(const removal::RemovalSummary& summary, bool recycled)
{
    return {{"method", recycled ? "trash" : "immediately"},
            {"listed", summary.listCount},
            {"removed", summary.RemovedCount()},
            {"errors", summary.errorCount},
            {"bytes", summary.bytes},
            {"freed_bytes", summary.freedBytes},
            {"trash_bytes", std::max<int64_t>(summary.bytes - summary.freedBytes, 0)},
            {"cancelled", summary.cancelled},
            {"system", SystemJson(summary.system)}};
}

std::string JsonText(const nlohmann::json& doc)
{
    // Indented by 2 with non-ASCII kept as UTF-8. Invalid bytes become U+FFFD instead of making
    // dump throw.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Base64(std::string_view bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Each group of up to three bytes is read as 24 bits and written as four 6-bit letters. A
    // final group of n bytes gives n+1 letters and is padded with '='. Five bytes give "xxxx" and
    // then "xxx=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

} // namespace vl::cli
