/*
 * Runs the crash report: one box asks whether to report, then up to five input boxes and a yes/no
 * box collect details, and the log built by CrashLog is handed to the updater. ReportCrash handles
 * a fault in this run: it releases the memory reserve, keeps the record, releases the windows,
 * reports, and ends the process through shutDown(false). OfferEarlierCrash handles a fatal-signal
 * record left by an earlier run of the same executable and returns so the start can go on.
 */
#include "reports/CrashReport.h"

#include <QDateTime>

#include "reports/UpdaterLink.h"

namespace vl::reports {
namespace {

// 256 KiB (262144 bytes), allocated when the report is constructed.
constexpr size_t kReserveBytes = 256 * 1024;

constexpr std::string_view kCrashedTitle = "Program has crashed!";

// The first question. At the next start, about the run that ended, the program it is asked in
// is sound and goes on, and the text says so.
std::string CrashedText(bool earlierRun)
{
    // The first sentence says whether the fault was in an earlier run or in this one.
    std::string text = earlierRun ? "A critical error occured while Velmora Professional Edition was last running "
                                    "that caused the software to become unstable."
                                  : "A critical error occured while running Velmora Professional Edition that has "
                                    "caused the software to become unstable.";
    text += "  This problem, also known as a runtime error, needs to be resolved by Orlunde (the Developer).\r\n\r\n"
            "Please assist us by processing a bug report now, which will allow us to fix this problem as soon as "
            "possible.\r\n\r\nClick Yes to process a bug submission now, or Click No if you have already submitted "
            "this bug.\r\n\r\n";
    // The closing sentence tells the user whether the program ends after the report.
    text += earlierRun ? "The program has started again and will carry on after processing the bug submission or "
                         "after clicking No.\r\n"
                       : "Because the program has become unstable, it will terminate after processing the bug "
                         "submission or after clicking No.\r\n";
    return text;
}

constexpr std::string_view kSupplyText = "This bug submission will require you to supply some information that may "
                                         "help us speed up fixing this problem, press Ok to continue...";

struct Question {
    // key is written on its own line with the answer on the next line, not as a key=value line.
    std::string_view key, prompt, title;
};
constexpr Question kQuestions[] = {
    {"Bug Location=",
     "Please detail the exact location of this error...  (ie. During Scan, Tutorial, Configuring settings etc)",
     "Error Location?"},
    {"Bug Path=",
     "Please detail what you did from starting this program to get to this error  (ie. Ran QuickScan, Got to report, "
     "Start New Scan, Ran Safe Scan)",
     "Session Route"},
    {"Addition=",
     "Is there any other information that you believe could help us determine the cause of the problem?   (ie.  You "
     "may of set a setting that shouldnt be possible, therefore it crashed unexpectedly",
     "Additional Information"},
};
constexpr std::string_view kEmailText =
    "In the case of us needing assistance for solving this problem, we may need to contact you by email.\r\n\r\n"
    "Your email address will be only used by us for assistance with this bug.  If you wish to remain annoynomous, "
    "leave this field blank.";

std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    // Trims spaces and tabs at both ends: "  x y\t" gives "x y", and an all-blank text gives "".
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace

CrashReport::CrashReport(CrashLogSource source, CrashReportHooks hooks, ErrorRecord& programRecord)
    : source_(std::move(source)), hooks_(std::move(hooks)), programRecord_(programRecord),
      reserve_(new char[kReserveBytes])
{
}

void CrashReport::ReportCrash(const ErrorRecord& record)
{
    // Freed first, so the allocations made while building the report can succeed after memory has
    // run out.
    reserve_.reset();
    try {
        // Submit works from this copy, so later changes to the program's record do not reach the
        // log.
        const ErrorRecord kept = record;
        programRecord_ = kept;
        // Releases the windows before any box is shown.
        if (hooks_.shutDown) hooks_.shutDown(true);
        Submit(kept, CrashedText(false));
    } catch (...) {
        // Nothing of the report may keep the program from ending.
    }
    // Reached whether Submit finished, the user said No, or something threw, so the process always
    // ends.
    if (hooks_.shutDown) hooks_.shutDown(false);
}

bool CrashReport::OfferEarlierCrash(const std::string& recordHostPath)
{
    const auto signal = platform::TakeFatalSignalRecord(recordHostPath);
    // A record from a different executable is not offered, and false is returned.
    if (!signal || signal->program != source_.fileName) return false;
    try {
        // True is returned even when the user answers No, because the report was still offered.
        Submit(RecordOfSignal(*signal), CrashedText(true));
    } catch (...) {
        // The earlier run's report is not worth failing this start for.
    }
    return true;
}

ErrorRecord CrashReport::RecordOfSignal(const platform::FatalSignalRecord& signal)
{
    ErrorRecord record;
    // The signal number is stored in the 16-bit error number.
    record.number = static_cast<int16_t>(signal.signal);
    record.description = platform::SignalName(signal.signal) + ": the program ended on a fatal signal";
    // An empty version gives "(version unknown)"; a time of 0 or less leaves the time out of the
    // parentheses.
    record.description += " (version " + (signal.version.empty() ? std::string("unknown") : signal.version);
    if (signal.time > 0)
        record.description += ", " + QDateTime::fromSecsSinceEpoch(signal.time).toString(Qt::ISODate).toStdString();
    record.description += ")";
    record.location = signal.location;
    return record;
}

bool CrashReport::Submit(const ErrorRecord& record, std::string_view question)
{
    CrashPrompts& prompts = hooks_.prompts;
    CrashLogWriter log;
    // The head is written before the first question, but it is discarded if the user answers No.
    log.Group([&] { WriteLogHead(log, source_); });
    if (!prompts.Ask(question, kCrashedTitle, CrashPrompts::Icon::Error)) return false;
    log.Group([&] { prompts.Tell(kSupplyText, source_.title); });
    for (const Question& q : kQuestions) {
        log.Group([&] {
            // A cancelled or empty answer still writes the key line followed by an empty line.
            const std::string answer = prompts.Input(q.prompt, q.title, "");
            log.Line(q.key);
            log.Line(answer);
        });
    }
    log.Group([&] {
        const std::string address = Trimmed(prompts.Input(kEmailText, "Email Contact", ""));
        // An empty or whitespace-only address skips the contact name, the notify question and all
        // three lines.
        if (address.empty()) return;
        log.KeyLine("Email=", address);
        log.KeyLine("strContactName=",
                    prompts.Input("By what name shall we address an email to?   (ie. John)", "Contact Name", ""));
        const bool notify = prompts.Ask("Would you like us to contact you when we fix this problem, and a new version "
                                        "is available to be upgraded to?",
                                        "Notification of fix", CrashPrompts::Icon::Information);
        log.KeyLine("NotifyFix=", notify ? "Yes" : "No");
    });
    // Not wrapped in a group: WriteLogDetails sets up its own groups.
    WriteLogDetails(log, source_, record, hooks_.clock.Now());

    const updater::Variables variables = {{"%subject%", VersionText(source_.version)},
                                          {"%username%", "Runtime"},
                                          {"%message%", log.Text()},
                                          {"%id%", "1"}};
    hooks_.updater.Run("feedback.qnl", "/S", variables);
    return true;
}

} // namespace vl::reports
