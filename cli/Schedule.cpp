/*
 * Turns a schedule request into an ordered list of file writes, file removals and systemctl calls,
 * then carries them out. PlanSchedule only builds the steps; it uses ExecWord and the unit texts
 * to produce the service file. ApplySchedule runs each step through Carry and stops at the first
 * failure, reporting what failed and the steps left undone. UserManagerMissing is the probe that
 * should come first, so that no step runs without a user manager. Every systemctl command runs
 * with --user.
 */
#include "cli/Schedule.h"

#include <filesystem>
#include <system_error>

#include "cli/UnitTexts.h"
#include "platform/FileSystem.h"
#include "platform/Xdg.h"

namespace vl::cli {
namespace {

// Only the first occurrence in the service template is replaced.
constexpr std::string_view kVlscanPlaceholder = "@VLSCAN@";
// The empty OnCalendar= clears the calendar the timer unit sets; without it the weekly entry would
// be added alongside the daily one instead of replacing it.
constexpr std::string_view kWeeklyDropIn = "[Timer]\nOnCalendar=\nOnCalendar=weekly\n";

// A path as one ExecStart word: quoted, with "\" and '"' escaped and "%" doubled so that
// systemd takes it as it stands.
std::string ExecWord(const std::string& path)
{
    // For example /opt/a%b gives "/opt/a%%b" with the quotes included, and a path holding " gives
    // \" inside them.
    std::string word = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"') word += '\\';
        if (c == '%') word += '%';
        word += c;
    }
    return word + "\"";
}

std::vector<std::string> Systemctl(std::initializer_list<std::string_view> arguments)
{
    // Every command is a user-manager call; none touches the system manager.
    std::vector<std::string> command{"systemctl", "--user"};
    for (std::string_view a : arguments) command.emplace_back(a);
    return command;
}

std::string StepText(const ScheduleStep& step)
{
    switch (step.kind) {
    case ScheduleStep::Kind::Write: return "write " + step.path;
    case ScheduleStep::Kind::Remove: return "remove " + step.path;
    case ScheduleStep::Kind::Run: break;
    }
    std::string line;
    // Words are joined with single spaces and no quoting, for messages only;
    // {"systemctl","--user","daemon-reload"} gives "systemctl --user daemon-reload".
    for (const std::string& word : step.command) line += (line.empty() ? "" : " ") + word;
    return line;
}

// Why a step failed, or nothing.
std::optional<std::string> Carry(const ScheduleStep& step, const CommandRunner& run)
{
    std::error_code ec;
    std::string reason;
    switch (step.kind) {
    case ScheduleStep::Kind::Write:
        // A folder that cannot be made is not reported here; the write then fails and reports its
        // own reason.
        std::filesystem::create_directories(std::filesystem::path(step.path).parent_path(), ec);
        if (platform::WriteWholeHostFile(step.path, step.content, &reason)) return std::nullopt;
        return "cannot write " + step.path + ": " + reason;
    case ScheduleStep::Kind::Remove:
        // Removing a path that does not exist sets no error, so a missing file counts as removed.
        std::filesystem::remove(step.path, ec);
        if (!ec) return std::nullopt;
        return "cannot remove " + step.path + ": " + ec.message();
    case ScheduleStep::Kind::Run: break;
    }
    // Per CommandRunner's contract, 127 means the command could not be started at all.
    const int status = run(step.command);
    if (status == 0) return std::nullopt;
    std::string text = StepText(step) + " failed (status " + std::to_string(status) + ")";
    if (status == 127) return text + ": systemctl was not found; scheduled clean-ups need systemd";
    return text + "; systemctl's own message above says why, and \"systemctl --user status " +
           std::string(kTimerUnit) + "\" shows where the timer stands";
}

} // namespace

std::optional<ScheduleChoice> ParseScheduleChoice(std::string_view text)
{
    // Only these exact lowercase words are accepted; "Daily" or " daily" give no value.
    if (text == "daily") return ScheduleChoice::Daily;
    if (text == "weekly") return ScheduleChoice::Weekly;
    if (text == "off") return ScheduleChoice::Off;
    return std::nullopt;
}

std::string ServiceUnitText(const std::string& vlscanHostPath)
{
    std::string text(kServiceUnitTemplate);
    const size_t at = text.find(kVlscanPlaceholder);
    // A template without the placeholder is returned unchanged.
    if (at != std::string::npos) text.replace(at, kVlscanPlaceholder.size(), ExecWord(vlscanHostPath));
    return text;
}

std::string TimerUnitText()
{
    return std::string(kTimerUnitTemplate);
}

std::string_view ScheduleChoiceName(ScheduleChoice choice)
{
    switch (choice) {
    case ScheduleChoice::Daily: return "daily";
    case ScheduleChoice::Weekly: return "weekly";
    case ScheduleChoice::Off: return "off";
    }
    // Reached only by a value outside the three listed.
    return "";
}

SchedulePlan PlanSchedule(const ScheduleSetting& setting)
{
    SchedulePlan plan;
    auto write = [&plan](std::string path, std::string content) {
        plan.steps.push_back({ScheduleStep::Kind::Write, std::move(path), std::move(content), {}});
    };
    auto remove = [&plan](std::string path) {
        plan.steps.push_back({ScheduleStep::Kind::Remove, std::move(path), {}, {}});
    };
    auto run = [&plan](std::initializer_list<std::string_view> arguments) {
        plan.steps.push_back({ScheduleStep::Kind::Run, {}, {}, Systemctl(arguments)});
    };
    // The drop-in lands at <folder>/velmora-clean.timer.d/schedule.conf, a file systemd merges
    // over the timer unit.
    const std::string folder = setting.userUnitFolder + "/";
    const std::string dropIn = folder + std::string(kTimerUnit) + ".d/schedule.conf";
    const std::string ownService = folder + std::string(kServiceUnit);
    const std::string ownTimer = folder + std::string(kTimerUnit);
    const std::string timer(kTimerUnit);
    auto writeOwnUnits = [&] {
        write(ownService, ServiceUnitText(setting.vlscanHostPath));
        write(ownTimer, TimerUnitText());
    };

    // Trace: without installed units, Off gives eight steps: write service, write timer,
    // daemon-reload, disable --now, remove drop-in, remove timer, remove service, daemon-reload.
    // With installed units it gives only disable, remove drop-in, daemon-reload.
    if (setting.choice == ScheduleChoice::Off) {
        // systemctl refuses to disable a unit whose file is gone, and a timer it cannot
        // disable stays linked and running. Units written here go back first (an earlier
        // "off" may have removed them and left the timer on), so systemd finds what it
        // disables and stops; only then do the files go.
        if (!setting.unitsInstalled) {
            writeOwnUnits();
            run({"daemon-reload"});
        }
        run({"disable", "--now", timer});
        remove(dropIn);
        // An install's units stay, disabled, as the install left them.
        if (!setting.unitsInstalled) {
            remove(ownTimer);
            remove(ownService);
        }
        run({"daemon-reload"});
        return plan;
    }
    // Trace for daily without installed units: write service, write timer, remove drop-in,
    // daemon-reload, enable --now, restart, which is six steps.
    if (!setting.unitsInstalled) writeOwnUnits();
    // Daily removes any earlier weekly drop-in, so the timer's own calendar applies again.
    if (setting.choice == ScheduleChoice::Weekly) write(dropIn, std::string(kWeeklyDropIn));
    else remove(dropIn);
    // The reload must come after the file changes and before enable, or systemd would enable the
    // old unit text.
    run({"daemon-reload"});
    run({"enable", "--now", timer});
    // A timer already running keeps its old calendar until it is started again.
    run({"restart", timer});
    return plan;
}

std::vector<std::string> InstalledUnitFolders()
{
    // Checked in this order: data home, the data directories, then the three system folders. The
    // configuration folder that PlanSchedule writes to is not in the list, so units written there
    // never count as an install.
    std::vector<std::string> folders{platform::XdgDataHome() + "/systemd/user"};
    for (const std::string& dir : platform::XdgDataDirs()) folders.push_back(dir + "/systemd/user");
    for (const char* dir : {"/etc/systemd/user", "/usr/local/lib/systemd/user", "/usr/lib/systemd/user"})
        folders.emplace_back(dir);
    return folders;
}

bool UnitsInstalled(const std::vector<std::string>& folders)
{
    // The error code keeps the check from throwing; a folder that cannot be read counts as not
    // holding the timer.
    std::error_code ec;
    for (const std::string& folder : folders)
        if (std::filesystem::is_regular_file(std::filesystem::path(folder) / kTimerUnit, ec)) return true;
    return false;
}

std::optional<std::string> UserManagerMissing(const CommandRunner& quietRun, const std::string& retry)
{
    // The manager's own answer, not a guess from the environment: a session bus (as
    // dbus-run-session gives, or a desktop without systemd) has no manager behind it.
    const int status = quietRun(Systemctl({"show", "--property=Version"}));
    // Any other non-zero status means systemctl ran but reached no user manager.
    if (status == 0) return std::nullopt;
    if (status == 127)
        return "systemctl was not found, so nothing was scheduled or changed: scheduled clean-ups are a systemd "
               "user timer, and this system does not run systemd.";
    return "no systemd user instance answers in this session (\"systemctl --user\" reaches none), so nothing was "
           "scheduled or changed.\n"
           "Scheduled clean-ups are a systemd user timer; there is no user instance after su or sudo, in a "
           "container, or on a desktop that does not run systemd.\n"
           "To get one: log in as this user on the desktop or over ssh, so that systemd-logind starts your user "
           "instance (\"loginctl user-status\" shows it); for runs while you are not logged in, also run "
           "\"loginctl enable-linger\" once. Then run \"" +
           retry + "\" again.";
}

bool ApplySchedule(const SchedulePlan& plan, const CommandRunner& run, std::string& error)
{
    // Steps already carried out are not undone when a later one fails.
    for (auto step = plan.steps.begin(); step != plan.steps.end(); ++step) {
        const std::optional<std::string> failure = Carry(*step, run);
        if (!failure) continue;
        // Example: if step 2 of 4 fails, the message is that failure, a full stop, then "Left
        // undone, in order:" and the text of steps 3 and 4, one per indented line.
        error = *failure + ".";
        if (step + 1 != plan.steps.end()) {
            error += "\nLeft undone, in order:";
            for (auto left = step + 1; left != plan.steps.end(); ++left) error += "\n  " + StepText(*left);
        }
        return false;
    }
    return true;
}

} // namespace vl::cli
