#pragma once
// Scheduled clean-ups: systemd user units that run "vlscan --scheduled" daily or weekly.
// The package and scripts/install.sh install velmora-clean.service and .timer disabled;
// "vlscan --schedule" turns the timer on or off through "systemctl --user", picks weekly
// runs with a drop-in over the timer, and writes the units itself into the user's unit
// folder when no install provides them (a run from a build's program folder).
//
// PlanSchedule decides every file and command without touching anything, so it is tested
// without systemd; ApplySchedule carries a plan out.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::cli {

enum class ScheduleChoice { Daily, Weekly, Off };
std::optional<ScheduleChoice> ParseScheduleChoice(std::string_view text);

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

struct SchedulePlan {
    struct File {
        std::string path;      // host path
        std::string content;
    };
    std::vector<File> write;
    std::vector<std::string> remove;                  // host paths; a missing one is no fault
    std::vector<std::vector<std::string>> commands;   // argument lists, each run in order
};

SchedulePlan PlanSchedule(const ScheduleSetting& setting);

// The user unit folders systemd reads besides the user's configuration folder, from the
// data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS) and the system's user-unit folders.
std::vector<std::string> InstalledUnitFolders();
// True when one of `folders` holds the timer.
bool UnitsInstalled(const std::vector<std::string>& folders);

// Whether "systemctl --user" can reach the user's service manager: through its private socket
// in the runtime folder ($XDG_RUNTIME_DIR), or through the user's bus (`busAddress`, the
// environment's DBUS_SESSION_BUS_ADDRESS, or "bus" in the runtime folder). With neither there
// is no systemd user instance here to hand the timer to.
bool UserManagerReachable(const std::string& runtimeFolder, const std::string& busAddress);
// Why nothing could be scheduled without a user instance, and how to get one; `retry` is the
// command to run once there is.
std::string NoUserManagerText(const std::string& retry);

// Writes and removes the plan's files, then runs its commands through `run` (which returns
// the exit status). False at the first failure, with the reason.
bool ApplySchedule(const SchedulePlan& plan, const std::function<int(const std::vector<std::string>&)>& run,
                   std::string& error);

} // namespace vl::cli
