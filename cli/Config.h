#pragma once
// What one run of vlscan is asked to do, as parsed from its command line.

#include <optional>
#include <string>
#include <vector>

#include "cli/Schedule.h"
#include "scan/ScanSetup.h"

namespace vl::cli {

using scan::CleanMethod;
enum class AnswerMode { Ask, Yes, No };

struct Config {
    CleanMethod method = CleanMethod::Safe;   // which scans take part
    bool methodChosen = false;                // -m was given (--schedule keeps the saved method otherwise)
    std::optional<int> safeThreshold;         // Safe Search: lowest SafetyPercent (default "SafeMinValue")
    std::vector<char> driveLetters;           // drives to scan; empty: every fixed drive
    std::vector<std::string> hostFolders;     // host folders to scan, each under its drive's path
    std::optional<int> scanSpeed;             // pacing level (default "ScanSpeed")
    std::optional<int> deleteThreshold;       // Tag Wizard: Delete at or above (default "DeleteTag")
    std::optional<int> lockThreshold;         // Tag Wizard: Lock at or below (default "LockTag")
    std::optional<bool> lockLow;              // Tag Wizard: set Lock tags at all (default "IsLock")
    bool json = false;                        // one JSON document on standard output
    bool remove = false;                      // remove the Delete-tagged files after the report
    bool immediately = false;                 // delete instead of moving to the Trash
    bool system = true;                       // with --remove: system files through the system clean-up helper
    AnswerMode answers = AnswerMode::Ask;     // questions: asked on a terminal, else --yes/--no
    bool prefetch = true;                     // helper threads read folders ahead of the walk
    bool progress = true;                     // progress line on a terminal (--quiet turns it off)
    bool undoLast = false;                    // put back the files of the last removal to the Trash, nothing else
    std::optional<ScheduleChoice> schedule;   // --schedule: turn the scheduled clean-up on or off, no scan
    bool scheduled = false;                   // --scheduled: the timer's run (saved method, to the Trash)
};

// Parses the command line. On --help or --version prints and sets `exitCode` to 0; on bad
// usage prints the reason and sets it to 2; otherwise leaves it unset.
Config ParseCommandLine(int argc, char** argv, std::optional<int>& exitCode);

} // namespace vl::cli
