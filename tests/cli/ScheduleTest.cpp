// The scheduled clean-up's plan: which unit files are written or removed and which systemctl
// calls turn the timer on or off, decided without systemd; then the plan carried out on disk
// with a recording runner.

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "cli/Schedule.h"
#include "platform/FileSystem.h"
#include "support/TestHome.h"

using namespace vl::cli;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Written(const SchedulePlan& plan)
{
    std::set<std::string> names;
    for (const auto& f : plan.write) names.insert(fs::path(f.path).lexically_relative("/u").string());
    return names;
}

std::set<std::string> Removed(const SchedulePlan& plan)
{
    std::set<std::string> names;
    for (const auto& p : plan.remove) names.insert(fs::path(p).lexically_relative("/u").string());
    return names;
}

std::vector<std::string> Commands(const SchedulePlan& plan)
{
    std::vector<std::string> lines;
    for (const auto& command : plan.commands) {
        std::string line;
        for (const auto& word : command) line += (line.empty() ? "" : " ") + word;
        lines.push_back(line);
    }
    return lines;
}

const std::string kDropIn = "velmora-clean.timer.d/schedule.conf";

} // namespace

TEST(Schedule, PlansForEachChoiceWithAndWithoutInstalledUnits)
{
    const std::vector<std::string> turnOn{"systemctl --user daemon-reload",
                                          "systemctl --user enable --now velmora-clean.timer",
                                          "systemctl --user restart velmora-clean.timer"};
    const std::vector<std::string> turnOff{"systemctl --user disable --now velmora-clean.timer",
                                           "systemctl --user daemon-reload"};
    const std::set<std::string> ownUnits{"velmora-clean.service", "velmora-clean.timer"};
    struct Case {
        const char* name;
        ScheduleChoice choice;
        bool installed;
        std::set<std::string> written, removed;
        std::vector<std::string> commands;
    } cases[] = {
        {"daily, installed", ScheduleChoice::Daily, true, {}, {kDropIn}, turnOn},
        {"weekly, installed", ScheduleChoice::Weekly, true, {kDropIn}, {}, turnOn},
        {"off, installed: the install's units stay", ScheduleChoice::Off, true, {}, {kDropIn}, turnOff},
        {"daily, from a build", ScheduleChoice::Daily, false, ownUnits, {kDropIn}, turnOn},
        {"weekly, from a build",
         ScheduleChoice::Weekly,
         false,
         {"velmora-clean.service", "velmora-clean.timer", kDropIn},
         {},
         turnOn},
        {"off, from a build: its units go",
         ScheduleChoice::Off,
         false,
         {},
         {"velmora-clean.service", "velmora-clean.timer", kDropIn},
         turnOff},
    };
    for (const Case& c : cases) {
        const SchedulePlan plan = PlanSchedule({c.choice, "/u", c.installed, "/opt/v l%/vlscan"});
        EXPECT_EQ(Written(plan), c.written) << c.name;
        EXPECT_EQ(Removed(plan), c.removed) << c.name;
        EXPECT_EQ(Commands(plan), c.commands) << c.name;
        for (const auto& f : plan.write) {
            if (f.path.ends_with(".service")) {
                EXPECT_NE(f.content.find("ExecStart=\"/opt/v l%%/vlscan\" --scheduled\n"), std::string::npos)
                    << c.name << ": the path is one word and its % is no specifier";
            }
            if (f.path.ends_with(".conf")) {
                EXPECT_EQ(f.content, "[Timer]\nOnCalendar=\nOnCalendar=weekly\n");
            }
        }
    }
}

TEST(Schedule, UnitsNeverDeleteOutright)
{
    const std::string service = ServiceUnitText("/usr/bin/vlscan");
    EXPECT_NE(service.find("ExecStart=\"/usr/bin/vlscan\" --scheduled"), std::string::npos);
    EXPECT_EQ(service.find("--immediately"), std::string::npos);
    EXPECT_EQ(service.find("@VLSCAN@"), std::string::npos);
    EXPECT_NE(TimerUnitText().find("OnCalendar=daily"), std::string::npos);
    EXPECT_NE(TimerUnitText().find("WantedBy=timers.target"), std::string::npos);
}

TEST(Schedule, ApplyingWritesRemovesAndStopsAtAFailedCommand)
{
    vl::test::TestHome home;
    const fs::path units = home.Root() / "units";
    std::vector<std::vector<std::string>> ran;
    auto record = [&](const std::vector<std::string>& command) {
        ran.push_back(command);
        return 0;
    };
    std::string error;
    ASSERT_TRUE(ApplySchedule(PlanSchedule({ScheduleChoice::Weekly, units.string(), false, "/x/vlscan"}), record, error))
        << error;
    EXPECT_TRUE(fs::exists(units / kDropIn));
    EXPECT_EQ(vl::platform::ReadWholeHostFile((units / "velmora-clean.service").string()), ServiceUnitText("/x/vlscan"));
    EXPECT_EQ(ran.size(), 3u);

    ASSERT_TRUE(ApplySchedule(PlanSchedule({ScheduleChoice::Daily, units.string(), false, "/x/vlscan"}), record, error));
    EXPECT_FALSE(fs::exists(units / kDropIn)) << "daily is the timer's own calendar";
    EXPECT_TRUE(fs::exists(units / "velmora-clean.timer"));

    ran.clear();
    auto refuse = [&](const std::vector<std::string>& command) {
        ran.push_back(command);
        return 5;
    };
    EXPECT_FALSE(ApplySchedule(PlanSchedule({ScheduleChoice::Off, units.string(), false, "/x/vlscan"}), refuse, error));
    EXPECT_EQ(error.rfind("systemctl --user disable --now velmora-clean.timer failed (status 5); ", 0), 0u) << error;
    EXPECT_NE(error.find("your user's systemd instance"), std::string::npos) << error;
    EXPECT_EQ(ran.size(), 1u) << "nothing runs after a failure";
    auto missing = [](const std::vector<std::string>&) { return 127; };
    EXPECT_FALSE(ApplySchedule(PlanSchedule({ScheduleChoice::Off, units.string(), false, "/x/vlscan"}), missing, error));
    EXPECT_NE(error.find("systemctl was not found"), std::string::npos) << error;
}

TEST(Schedule, AUserManagerIsReachableThroughItsSocketOrTheUserBus)
{
    vl::test::TestHome home;
    const fs::path bare = home.Root() / "bare", managed = home.Root() / "managed", bussed = home.Root() / "bussed";
    fs::create_directories(bare);
    vl::test::TestHome::WriteFile(managed / "systemd/private", "");
    vl::test::TestHome::WriteFile(bussed / "bus", "");
    const struct {
        std::string runtime, bus;
        bool reachable;
    } cases[] = {
        {"", "", false},                                   // su, sudo, a container
        {bare.string(), "", false},                        // a runtime folder without a manager
        {managed.string(), "", true},
        {bussed.string(), "", true},
        {"", "unix:path=/run/user/1000/bus", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserManagerReachable(c.runtime, c.bus), c.reachable) << "'" << c.runtime << "' '" << c.bus << "'";
    const std::string text = NoUserManagerText("vlscan --schedule daily");
    EXPECT_NE(text.find("nothing was scheduled or changed"), std::string::npos) << text;
    EXPECT_NE(text.find("\"vlscan --schedule daily\" again"), std::string::npos) << text;
}

TEST(Schedule, ChoicesAndInstalledUnits)
{
    EXPECT_EQ(ParseScheduleChoice("daily"), ScheduleChoice::Daily);
    EXPECT_EQ(ParseScheduleChoice("weekly"), ScheduleChoice::Weekly);
    EXPECT_EQ(ParseScheduleChoice("off"), ScheduleChoice::Off);
    EXPECT_FALSE(ParseScheduleChoice("hourly"));

    vl::test::TestHome home;
    const fs::path empty = home.Root() / "empty", filled = home.Root() / "filled";
    fs::create_directories(empty);
    vl::test::TestHome::WriteFile(filled / "velmora-clean.timer", TimerUnitText());
    EXPECT_FALSE(UnitsInstalled({empty.string()}));
    EXPECT_TRUE(UnitsInstalled({empty.string(), filled.string()}));
    const auto folders = InstalledUnitFolders();
    EXPECT_EQ(folders.front(), (home.Home() / ".local/share/systemd/user").string()) << "a per-user install's units";
    EXPECT_EQ(folders.back(), "/usr/lib/systemd/user") << "a package's units";
}
