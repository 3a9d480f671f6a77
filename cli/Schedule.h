#pragma once
// Scheduled clean-ups: systemd user units that run "vlscan --scheduled" daily or weekly.
// The package and scripts/install.sh install velmora-clean.service and .timer disabled;
// "vlscan --schedule" turns the timer on or off through "systemctl --user", picks weekly
// runs with a drop-in over the timer, and writes the units itself into the user's unit
// folder when no install provides them (a run from a build's program folder).
//
// PlanSchedule decides every file and command without touching anything, so it is tested
// without systemd; ApplySchedule carries a plan out once UserManagerMissing has found the
// user's manager there to take it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::cli {

enum class ScheduleChoice { Daily, Weekly, Off };
std::optional<ScheduleChoice> ParseScheduleChoice(std::string_view text);
std::string_view ScheduleChoiceName(ScheduleChoice choice);

inline constexpr std::string_view kTimerUnit = "velmora-clean.timer";
inline constexpr std::string_view kServiceUnit = "velmora-clean.service";
// The settings key holding the clean method a scheduled run uses ("safe", "quick", "custom").
inline constexpr std::string_view kScheduleMethodKey = "ScheduleMethod";

// The unit texts, with `vlscanHostPath` quoted for ExecStart.
std::string ServiceUnitText(const std::string& vlscanHostPath);
std::string TimerUnitText();

struct ScheduleSetting {
    ScheduleChoice choice = ScheduleChoice::Off;
    std::string userUnitFolder;    // $XDG_CONFIG_HOME/systemd/user
    bool unitsInstalled = false;   // an install put the units where systemd finds them
    std::string vlscanHostPath;    // this program, for units written here
};

// One step of turning the timer on or off. The steps run in order: systemd is told about
// the units while their files are there, so it can still find what it disables and stops.
struct ScheduleStep {
    enum class Kind { Write, Remove, Run };
    Kind kind = Kind::Run;
    std::string path;                   // Write, Remove: a host path (a missing one is no fault to remove)
    std::string content;                // Write
    std::vector<std::string> command;   // Run: the argument list
};

struct SchedulePlan {
    std::vector<ScheduleStep> steps;
};

SchedulePlan PlanSchedule(const ScheduleSetting& setting);

// The user unit folders systemd reads besides the user's configuration folder, from the
// data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS) and the system's user-unit folders.
std::vector<std::string> InstalledUnitFolders();
// True when one of `folders` holds the timer.
bool UnitsInstalled(const std::vector<std::string>& folders);

// Runs an argument list and returns its exit status (127: it could not be started).
using CommandRunner = std::function<int(const std::vector<std::string>&)>;

// Asks systemd itself whether the user's service manager answers in this session, through
// `quietRun` (which drops the command's output). No value when it does; otherwise why nothing
// can be scheduled here and how to get a manager, with `retry` the command to run then.
std::optional<std::string> UserManagerMissing(const CommandRunner& quietRun, const std::string& retry);

// Carries out the plan's steps in order. False at the first failure, with what failed and
// every step left undone.
bool ApplySchedule(const SchedulePlan& plan, const CommandRunner& run, std::string& error);

} // namespace vl::cli
