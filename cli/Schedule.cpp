#include "cli/Schedule.h"

#include <filesystem>
#include <system_error>

#include "cli/UnitTexts.h"
#include "platform/FileSystem.h"
#include "platform/Xdg.h"

namespace vl::cli {
namespace {

constexpr std::string_view kVlscanPlaceholder = "@VLSCAN@";
constexpr std::string_view kWeeklyDropIn = "[Timer]\nOnCalendar=\nOnCalendar=weekly\n";

// A path as one ExecStart word: quoted, with "\" and '"' escaped and "%" doubled so that
// systemd takes it as it stands.
std::string ExecWord(const std::string& path)
{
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
    std::vector<std::string> command{"systemctl", "--user"};
    for (std::string_view a : arguments) command.emplace_back(a);
    return command;
}

} // namespace

std::optional<ScheduleChoice> ParseScheduleChoice(std::string_view text)
{
    if (text == "daily") return ScheduleChoice::Daily;
    if (text == "weekly") return ScheduleChoice::Weekly;
    if (text == "off") return ScheduleChoice::Off;
    return std::nullopt;
}

std::string ServiceUnitText(const std::string& vlscanHostPath)
{
    std::string text(kServiceUnitTemplate);
    const size_t at = text.find(kVlscanPlaceholder);
    if (at != std::string::npos) text.replace(at, kVlscanPlaceholder.size(), ExecWord(vlscanHostPath));
    return text;
}

std::string TimerUnitText()
{
    return std::string(kTimerUnitTemplate);
}

SchedulePlan PlanSchedule(const ScheduleSetting& setting)
{
    SchedulePlan plan;
    const std::string folder = setting.userUnitFolder + "/";
    const std::string dropIn = folder + std::string(kTimerUnit) + ".d/schedule.conf";
    const std::string ownService = folder + std::string(kServiceUnit);
    const std::string ownTimer = folder + std::string(kTimerUnit);
    const std::string timer(kTimerUnit);

    if (setting.choice == ScheduleChoice::Off) {
        // Disabled before the files go, so systemd still knows what it stops.
        plan.commands.push_back(Systemctl({"disable", "--now", timer}));
        plan.remove.push_back(dropIn);
        // Units written here for a build's program folder go too; an install's units stay,
        // disabled, as the install left them.
        if (!setting.unitsInstalled) {
            plan.remove.push_back(ownTimer);
            plan.remove.push_back(ownService);
        }
        plan.commands.push_back(Systemctl({"daemon-reload"}));
        return plan;
    }
    if (!setting.unitsInstalled) {
        plan.write.push_back({ownService, ServiceUnitText(setting.vlscanHostPath)});
        plan.write.push_back({ownTimer, TimerUnitText()});
    }
    if (setting.choice == ScheduleChoice::Weekly) plan.write.push_back({dropIn, std::string(kWeeklyDropIn)});
    else plan.remove.push_back(dropIn);
    plan.commands.push_back(Systemctl({"daemon-reload"}));
    plan.commands.push_back(Systemctl({"enable", "--now", timer}));
    // A timer already running keeps its old calendar until it is started again.
    plan.commands.push_back(Systemctl({"restart", timer}));
    return plan;
}

std::vector<std::string> InstalledUnitFolders()
{
    std::vector<std::string> folders{platform::XdgDataHome() + "/systemd/user"};
    for (const std::string& dir : platform::XdgDataDirs()) folders.push_back(dir + "/systemd/user");
    for (const char* dir : {"/etc/systemd/user", "/usr/local/lib/systemd/user", "/usr/lib/systemd/user"})
        folders.emplace_back(dir);
    return folders;
}

bool UnitsInstalled(const std::vector<std::string>& folders)
{
    std::error_code ec;
    for (const std::string& folder : folders)
        if (std::filesystem::is_regular_file(std::filesystem::path(folder) / kTimerUnit, ec)) return true;
    return false;
}

bool UserManagerReachable(const std::string& runtimeFolder, const std::string& busAddress)
{
    if (!busAddress.empty()) return true;
    if (runtimeFolder.empty()) return false;
    std::error_code ec;
    const std::filesystem::path runtime(runtimeFolder);
    return std::filesystem::exists(runtime / "systemd/private", ec) || std::filesystem::exists(runtime / "bus", ec);
}

std::string NoUserManagerText(const std::string& retry)
{
    return "no systemd user instance answers in this session, so nothing was scheduled or changed.\n"
           "Scheduled clean-ups are a systemd user timer, and this session has no $XDG_RUNTIME_DIR with your "
           "user's manager in it, nor a session bus (as after su or sudo, or in a container).\n"
           "To get one: log in as this user on the desktop or over ssh, so that systemd-logind starts your user "
           "instance (\"loginctl user-status\" shows it); for runs while you are not logged in, also run "
           "\"loginctl enable-linger\" once. Then run \"" +
           retry + "\" again.";
}

bool ApplySchedule(const SchedulePlan& plan, const std::function<int(const std::vector<std::string>&)>& run,
                   std::string& error)
{
    for (const SchedulePlan::File& file : plan.write) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file.path).parent_path(), ec);
        std::string reason;
        if (!platform::WriteWholeHostFile(file.path, file.content, &reason)) {
            error = "cannot write " + file.path + ": " + reason;
            return false;
        }
    }
    for (const std::string& path : plan.remove) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) {
            error = "cannot remove " + path + ": " + ec.message();
            return false;
        }
    }
    for (const auto& command : plan.commands) {
        const int status = run(command);
        if (status != 0) {
            std::string line;
            for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
            error = line + " failed (status " + std::to_string(status) + ")";
            if (status == 127) error += ": systemctl was not found; scheduled clean-ups need systemd";
            else
                error += "; systemctl's own message above says why. Scheduled clean-ups need your user's systemd "
                         "instance, which a login session starts (\"loginctl user-status\" shows it)";
            return false;
        }
    }
    return true;
}

} // namespace vl::cli
