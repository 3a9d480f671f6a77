// vlscan: the suite's engine from the command line. Same registry, settings, lock list,
// exclusion list, safety percentages, Tag Wizard and removal rules as the windows.
//
// Exit codes: 0 done, 1 done with removal errors, 2 bad usage, 3 a data file unusable,
// 130 cancelled.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "cli/Config.h"
#include "cli/Console.h"
#include "cli/ReportOutput.h"
#include "cli/ScanSession.h"
#include "kernel/Helpers.h"
#include "startup/KernelStartup.h"
#include "launcher/CustomFilters.h"
#include "platform/Drives.h"
#include "platform/Process.h"
#include "removal/RemovalJournal.h"
#include "platform/Xdg.h"

namespace {

using namespace vl;
using namespace vl::cli;

enum ExitCode { kDone = 0, kErrors = 1, kUsage = 2, kDataFile = 3, kCancelled = 130 };

const char* MethodName(CleanMethod method)
{
    switch (method) {
    case CleanMethod::Safe: return "safe";
    case CleanMethod::Quick: return "quick";
    case CleanMethod::Custom: return "custom";
    }
    return "";
}

// The host folders as the suite names them: each by its path on the drive it lies on, so the
// locks, exclusions and scan locations kept under that drive apply; one on no drive borrows a
// letter of its own.
std::optional<std::vector<std::string>> ChosenFolders(const Config& config)
{
    std::vector<std::string> folders;
    for (const std::string& folder : config.hostFolders) {
        char* real = ::realpath(folder.c_str(), nullptr);
        std::string host = real ? real : folder;
        std::free(real);
        auto path = platform::Drives::Get().WindowsFolderOf(host);
        if (!path) {
            std::cerr << "vlscan: no drive letter is free for " << folder << "\n";
            return std::nullopt;
        }
        folders.push_back(std::move(*path));
    }
    return folders;
}

std::optional<CleanMethod> MethodOfName(std::string_view name)
{
    for (CleanMethod m : {CleanMethod::Safe, CleanMethod::Quick, CleanMethod::Custom})
        if (name == MethodName(m)) return m;
    return std::nullopt;
}

// The method scheduled runs use: the one --schedule saved, else the safe method.
CleanMethod ScheduledMethod(const SettingsStore& store)
{
    return MethodOfName(ReadTextSetting(store, kScheduleMethodKey, "safe")).value_or(CleanMethod::Safe);
}

// --schedule: the method, when one is given, is saved for the timer's runs (the thresholds are
// the saved ones the windows edit), then the timer is turned on or off.
int Schedule(const Config& config)
{
    std::string error;
    const ScheduleChoice choice = *config.schedule;
    // Asked before anything is saved or written, so a session without a manager keeps all as it was.
    const auto quietly = [](const std::vector<std::string>& command) {
        return platform::RunAndWait(command.front(), {command.begin() + 1, command.end()}, true);
    };
    if (auto missing = UserManagerMissing(quietly, "vlscan --schedule " + std::string(ScheduleChoiceName(choice)))) {
        std::cerr << "vlscan: " << *missing << "\n";
        return kErrors;
    }
    SettingsStore store;
    if (choice != ScheduleChoice::Off && config.methodChosen &&
        !WriteSetting(store, kScheduleMethodKey, MethodName(config.method), &error)) {
        std::cerr << "vlscan: the method could not be saved: " << error << "\n";
        return kErrors;
    }
    const ScheduleSetting setting{choice, platform::XdgConfigHome() + "/systemd/user",
                                  UnitsInstalled(InstalledUnitFolders()), platform::ProgramFolder() + "/vlscan"};
    if (!ApplySchedule(
            PlanSchedule(setting),
            [](const std::vector<std::string>& command) {
                return platform::RunAndWait(command.front(), {command.begin() + 1, command.end()});
            },
            error)) {
        std::cerr << "vlscan: " << error << "\n";
        return kErrors;
    }
    if (choice == ScheduleChoice::Off) std::cout << "The scheduled clean-up is off.\n";
    else
        std::cout << "A " << ScheduleChoiceName(choice) << " clean-up ("
                  << MethodName(ScheduledMethod(store))
                  << " method, the saved thresholds) moves Delete-tagged files to the Trash; its summary goes to the "
                     "journal (journalctl --user -u velmora-clean).\n";
    return kDone;
}

int Scan(Config config, TerminalPresenter& presenter)
{
    MessageService messages(presenter);
    ConsoleCrashReporter crash;
    SystemClock clock;
    CatchInterrupt();

    KernelContext context;
    StartupHooks hooks{messages, crash, nullptr, nullptr};
    if (PrepareFolders(context, hooks, platform::ProgramFolder()) != StartupOutcome::Ready) return kDataFile;
    if (LoadKernelData(context, hooks) != StartupOutcome::Ready) return kDataFile;
    if (config.scheduled) config.method = ScheduledMethod(context.store);
    // Questions and messages stay silent on the command line: no scheme sounds.
    messages.SetSoundPlayer(nullptr);
    // Without the launcher's first-run configuration the scans of user folders take their
    // folders from the registry now (the search of whole disks is left to the launcher).
    if (ReadTextSetting(context.store, "InitSettings", "") != "True") {
        CustomFilterOptions options;
        options.searchDrives = false;
        options.windowsFolder = context.folders.WindowsFolder;
        if (!ConfigureCustomFilters(context.registry, options, crash)) return kDataFile;
    }

    auto folders = ChosenFolders(config);
    if (!folders) return kUsage;
    auto rows = scan::WizardDriveRows(config.driveLetters, *folders);
    if (!rows) {
        std::cerr << "vlscan: no such drive; the drives are:";
        for (const auto& d : platform::Drives::Get().List()) std::cerr << " " << d.letter << ":";
        std::cerr << "\n";
        return kUsage;
    }

    ProgressLine console(clock, config.progress);
    report::ScanReport report(context.registry, context.settings, messages, crash,
                              context.folders.DataFolder + std::string(report::kLockListFileName));
    // An answer given in advance never deletes the user's lock list.
    report.Locks().SetUnattended(!presenter.Interactive());
    ScanSession session(context, report, messages, crash, clock, console);
    ScanSession::Outcome outcome = session.Scan(config, *rows);
    if (crash.Crashed()) return kDataFile;
    if (outcome == ScanSession::Outcome::Cancelled || Interrupted()) {
        console.Clear();
        std::cerr << "vlscan: cancelled; no report was made and nothing was removed\n";
        return kCancelled;
    }
    if (outcome == ScanSession::Outcome::NoDrive) {
        console.Clear();
        std::cerr << "vlscan: no drive could be scanned\n";
        return kErrors;
    }
    if (outcome == ScanSession::Outcome::Failed) return kDataFile;
    session.TagReport(config);
    console.Clear();

    RunFacts facts{MethodName(config.method), &session.Report(), &session.Results(), &session.Completed(),
                   &context.settings};
    std::optional<JsonReportWriter> json;
    // The scheduled run's one line for the journal, its counts as the report stands before the removal.
    std::string scheduledLine;
    if (config.json) {
        json.emplace(std::cout, facts);
        json->WriteReport();
    } else if (config.scheduled) {
        scheduledLine = ScheduledSummaryText(facts);
    } else {
        WriteTextReport(std::cout, facts);
        std::cout << std::flush;
    }

    int code = kDone;
    const report::LockList& locks = session.Report().Locks();
    if (config.remove && locks.Unreadable()) {
        // Every file counts as locked until the list reads again: nothing is Delete-tagged, and
        // an unattended run must not look like one that found nothing to do.
        std::cerr << "vlscan: nothing was removed: the file lock list " << TerminalText(locks.FilePath(), false)
                  << " could not be read (" << locks.ReadError() << ")\n";
        if (config.scheduled) scheduledLine += ", nothing moved: the file lock list could not be read";
        code = kDataFile;
    } else if (config.remove) {
        const bool recycle = !config.immediately;
        const int32_t count = session.Report().delFileCount;
        const std::string what = CountText(count, "Delete-tagged file") + " (" +
                                 SizeText(uint64_t(session.Report().delFileSize), false) + ")";
        if (count == 0) {
            std::cerr << "vlscan: no Delete-tagged files to remove\n";
        } else if (!messages.AskQuestion("Remove " + what + (recycle ? " to the Trash?" : " immediately?  They cannot be restored.") +
                                             session.SystemNote(config.system),
                                         "Remove Files", 0)) {
            std::cerr << "vlscan: nothing was removed\n";
        } else {
            removal::RemovalSummary summary = session.Remove(config.immediately, config.system);
            console.Clear();
            if (json) json->WriteRemoval(RemovalJson(summary, recycle));
            else if (config.scheduled) scheduledLine += ScheduledRemovalText(summary);
            else std::cout << RemovalText(summary, recycle) << std::flush;
            if (summary.cancelled) code = kCancelled;
            else if (summary.errorCount > 0) code = kErrors;
        }
    }
    if (json) json->Finish();
    if (config.scheduled) std::cout << scheduledLine << "\n" << std::flush;
    return code;
}

// The last removal to the Trash, put back from the journal.
int UndoLast()
{
    const removal::UndoSummary undo = removal::RemovalJournal().UndoLast();
    const std::string text = TerminalText(removal::UndoText(undo), true);
    if (undo.removal.empty()) {
        std::cerr << "vlscan: " << text << "\n";
        return kErrors;
    }
    std::cout << text << "\n" << std::flush;
    return undo.notRestored.empty() && undo.unreadable.empty() && undo.journalError.empty() ? kDone : kErrors;
}

int Run(Config config)
{
    if (config.undoLast) return UndoLast();
    if (config.schedule) return Schedule(config);
    if (config.scheduled) {
        // Unattended: to the Trash only, never deleted outright, and no progress line.
        config.remove = true;
        config.immediately = false;
        // Nobody is there to give the administrator's password: system files stay.
        config.system = false;
        config.answers = AnswerMode::Yes;
        config.progress = false;
    }
    if (config.remove && config.answers != AnswerMode::Yes && !::isatty(STDIN_FILENO)) {
        std::cerr << "vlscan: --remove needs --yes when no terminal is attached\n";
        return kUsage;
    }
    TerminalPresenter presenter(config.answers, ::isatty(STDIN_FILENO), std::cerr);
    const int code = Scan(config, presenter);
    presenter.PrintRepeats();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // A report to a pipe or a file goes out in large writes; a terminal keeps its line buffering.
    static char outBuffer[size_t(1) << 18];
    if (!::isatty(STDOUT_FILENO)) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::optional<int> exitCode;
    vl::cli::Config config = vl::cli::ParseCommandLine(argc, argv, exitCode);
    if (exitCode) return *exitCode;
    return Run(config);
}
