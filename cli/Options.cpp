/*
 * Parses vlscan's command line with CLI11 into a Config. When the run should stop, it reports an
 * exit code through `exitCode`: 0 for help or version, 2 for any error. Options write straight
 * into Config fields, or into locals that are checked and converted once the parse has succeeded.
 * The steps run in order: the CLI11 parse, the drive letters, the rules on which options go
 * together, then the method, schedule, answers and inverted flags. A Config is returned even on
 * error, so the caller must look at `exitCode` before using it.
 */
#include <cctype>
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/Config.h"
#include "kernel/KernelSettings.h"
#include "platform/VersionNote.h"

namespace vl::cli {
namespace {

// "C", "c:", "C:\" -> 'C'.
std::optional<char> DriveLetter(const std::string& text)
{
    // One to three characters with a letter first: "d" and "D:" pass, while "" and "C:\\x" fail on
    // length.
    if (text.empty() || text.size() > 3 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    // "cd" fails here because the second character must be a colon.
    if (text.size() >= 2 && text[1] != ':') return std::nullopt;
    // Either slash is accepted, so "c:/" gives 'C' just as "c:\\" does.
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/') return std::nullopt;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

} // namespace

Config ParseCommandLine(int argc, char** argv, std::optional<int>& exitCode)
{
    Config config;
    CLI::App app{"Scans the drives for waste files, reports them with their safety percentage and tag, and "
                 "optionally removes the Delete-tagged files.",
                 "vlscan"};
    // The callback builds the text printed for --version, such as "vlscan 2.1 build 7". CLI11 then
    // ends the parse with an error that the handler below turns into exit code 0.
    app.set_version_flag("--version", [] {
        auto v = platform::OwnVersion();
        return "vlscan " + std::to_string(v.major) + "." + std::to_string(v.minor) + " build " +
               std::to_string(v.revision);
    });

    std::string method = "safe";
    // The default "safe" is shown in the help. The member check ignores case, so "Quick" passes;
    // the lowercase copy made after the parse compares the value regardless of case.
    auto* methodOption =
        app.add_option("-m,--method", method, "Clean method: safe, quick or custom (the saved selections)")
            ->check(CLI::IsMember({"safe", "quick", "custom"}, CLI::ignore_case))
            ->capture_default_str();
    app.add_option("--safe-threshold", config.safeThreshold,
                   "Safe method: scans with at least this safety percentage (default: the setting)")
        ->check(CLI::Range(0, 100));
    // Drive letters are kept as text here and converted by DriveLetter after the parse, so a bad
    // letter gets vlscan's own message and exit code 2.
    std::vector<std::string> drives;
    app.add_option("-d,--drive", drives, "Drive letter to scan (repeatable; default: every fixed drive)");
    app.add_option("folders", config.hostFolders, "Host folders to scan (each under the path of the drive it lies on)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--speed", config.scanSpeed, "Scan speed level (default: the setting)")->check(CLI::Range(0, 4));
    app.add_option("--delete-threshold", config.deleteThreshold,
                   "Tag Wizard: Delete files at or above this percentage, 1 to 100 (default: the setting)")
        ->check(CLI::Range(kDeleteTagLowest, kDeleteTagHighest));
    app.add_option("--lock-threshold", config.lockThreshold,
                   "Tag Wizard: Lock files at or below this percentage, 0 to 99 (default: the setting)")
        ->check(CLI::Range(kLockTagLowest, kLockTagHighest));
    // Kept as a local because Config stores the opposite, `lockLow`, which is set only when the
    // flag was given.
    bool noLock = false;
    app.add_flag("--no-lock", noLock, "Tag Wizard: set no Lock tags");
    app.add_flag("--json", config.json, "Write the report as one JSON document");
    app.add_flag("--remove", config.remove, "Remove the Delete-tagged files (to the Trash)");
    app.add_flag("--immediately", config.immediately, "With --remove: delete instead of moving to the Trash");
    // Inverted into `config.system` once the parse has succeeded.
    bool noSystem = false;
    app.add_flag("--no-system", noSystem,
                 "With --remove: leave the system files alone (otherwise those you may not remove are deleted for "
                 "good through velmora-system-clean, after one authentication as the administrator)");
    app.add_flag("--undo-last", config.undoLast,
                 "Put the files of the last removal to the Trash back where they were (never over a file that is there "
                 "now), and do nothing else");
    bool yes = false, no = false;
    auto* yesFlag = app.add_flag("-y,--yes", yes, "Answer Yes to every question (needed for --remove off a terminal)");
    // Giving both -y and -n is a parse error and ends with exit code 2.
    app.add_flag("-n,--no", no, "Answer No to every question")->excludes(yesFlag);
    bool noPrefetch = false;
    app.add_flag("--no-prefetch", noPrefetch,
                 "Read each folder only when the walk comes to it, without helpers reading ahead (for benchmarks)");
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "No progress line");
    std::string schedule;
    auto* scheduleOption =
        app.add_option("--schedule", schedule,
                       "Scheduled clean-up: daily, weekly or off (with -m, the method it uses, else the saved one; "
                       "the thresholds are the saved ones)")
            ->check(CLI::IsMember({"daily", "weekly", "off"}));
    auto* scheduledFlag = app.add_flag("--scheduled", config.scheduled,
                                       "The scheduled run: the saved method and thresholds, Delete-tagged files to "
                                       "the Trash, a summary on standard output");
    // --scheduled excludes --schedule and every option in the list below, and it also excludes
    // --method. --schedule excludes the same list but not --method, so "-m quick --schedule daily"
    // picks the method of the schedule.
    scheduledFlag->excludes(scheduleOption);
    for (const char* name : {"--safe-threshold", "--drive", "folders", "--speed", "--delete-threshold",
                             "--lock-threshold", "--no-lock", "--json", "--remove", "--immediately", "--no-system",
                             "--yes", "--no", "--undo-last"}) {
        scheduleOption->excludes(app.get_option(name));
        scheduledFlag->excludes(app.get_option(name));
    }
    scheduledFlag->excludes(app.get_option("--method"));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version also arrive as ParseError with exit value 0; every other code from
        // CLI11 is turned into 2.
        exitCode = app.exit(e, std::cout, std::cerr) == 0 ? 0 : 2;
        return config;
    }
    // The first value that is not a drive letter stops the run. Duplicates such as "-d C -d c:"
    // are kept as two 'C' entries.
    for (const std::string& d : drives) {
        auto letter = DriveLetter(d);
        if (!letter) {
            std::cerr << "vlscan: not a drive letter: " << d << "\n";
            exitCode = 2;
            return config;
        }
        config.driveLetters.push_back(*letter);
    }
    // --undo-last stands alone, and a host folder or drive counts against it just as --json or
    // --remove does.
    if (config.undoLast && (config.remove || config.json || !config.hostFolders.empty() || !drives.empty())) {
        std::cerr << "vlscan: --undo-last scans and removes nothing; it goes with no folder, drive, --json or --remove\n";
        exitCode = 2;
        return config;
    }
    if ((config.immediately || noSystem) && !config.remove) {
        // When both --immediately and --no-system lack --remove, the message names --no-system.
        std::cerr << "vlscan: " << (noSystem ? "--no-system" : "--immediately") << " goes with --remove\n";
        exitCode = 2;
        return config;
    }
    config.system = !noSystem;
    std::string m = method;
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The member check leaves only the three names, so any other text cannot reach here; "safe" is
    // the remaining case.
    config.method = m == "quick" ? CleanMethod::Quick : m == "custom" ? CleanMethod::Custom : CleanMethod::Safe;
    // Tells an explicit "-m safe" apart from the default, which is how --schedule knows whether to
    // use the saved method.
    config.methodChosen = methodOption->count() > 0;
    if (config.method == CleanMethod::Quick && (!config.driveLetters.empty() || !config.hostFolders.empty())) {
        std::cerr << "vlscan: the quick method chooses its own locations; drives and folders go with safe or custom\n";
        exitCode = 2;
        return config;
    }
    // Without --schedule, `config.schedule` keeps the value Config gave it.
    if (!schedule.empty()) config.schedule = ParseScheduleChoice(schedule);
    if (noLock) config.lockLow = false;
    // --yes and --no exclude each other, so at most one of them is set here.
    config.answers = yes ? AnswerMode::Yes : no ? AnswerMode::No : AnswerMode::Ask;
    config.progress = !quiet;
    config.prefetch = !noPrefetch;
    return config;
}

} // namespace vl::cli
