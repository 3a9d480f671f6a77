// The scheduled clean-up's plan: which unit files are written or removed and which systemctl
// calls turn the timer on or off, in which order, decided without systemd; then the plan
// carried out on disk with a recording runner, and the question whether a user manager answers.

#include <filesystem>

#include <gtest/gtest.h>

#include "cli/Schedule.h"
#include "platform/FileSystem.h"
#include "support/TestHome.h"

using namespace vl::cli;
namespace fs = std::filesystem;

namespace {

// The plan's steps as lines, with the unit folder "/u" left out of the paths.
std::vector<std::string> Steps(const SchedulePlan& plan)
{
    // Builds one line per step, so a whole plan compares as a list of strings.
    std::vector<std::string> lines;
    for (const ScheduleStep& step : plan.steps) {
        std::string line;
        if (step.kind == ScheduleStep::Kind::Run)
            for (const auto& word : step.command) line += (line.empty() ? "" : " ") + word;
        else
            line = (step.kind == ScheduleStep::Kind::Write ? "write " : "remove ") +
                   fs::path(step.path).lexically_relative("/u").string();
        lines.push_back(line);
    }
    return lines;
}

// The drop-in's path under the unit folder: written for weekly, removed for daily and off.
const std::string kDropIn = "velmora-clean.timer.d/schedule.conf";

} // namespace

// systemd is told while the files are there: disabled and stopped before the files go, and a
// timer from a build gets its files back first, so that systemctl, which refuses to disable a
// unit whose file is gone, can still disable and stop one an earlier removal left behind.
TEST(Schedule, PlansEachChoiceInOrderWithAndWithoutInstalledUnits)
{
    // Every plan that turns the timer on ends with these three calls, in this order: reload so
    // systemd reads the files, enable --now, then restart, since enable --now does not restart a
    // timer that is already running.
    const std::vector<std::string> turnOn{"systemctl --user daemon-reload",
                                          "systemctl --user enable --now velmora-clean.timer",
                                          "systemctl --user restart velmora-clean.timer"};
    // Takes `a` by value, so each call returns a new list; nested calls build plans of three
    // parts.
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Without installed units (installed false) the plan writes its own service and timer before
    // anything else.
    const std::vector<std::string> ownUnits{"write velmora-clean.service", "write velmora-clean.timer"};
    struct Case {
        const char* name;
        ScheduleChoice choice;
        bool installed;
        std::vector<std::string> steps;
    } cases[] = {
        {"daily, installed", ScheduleChoice::Daily, true, join({"remove " + kDropIn}, turnOn)},
        {"weekly, installed", ScheduleChoice::Weekly, true, join({"write " + kDropIn}, turnOn)},
        {"daily, from a build", ScheduleChoice::Daily, false, join(join(ownUnits, {"remove " + kDropIn}), turnOn)},
        {"weekly, from a build", ScheduleChoice::Weekly, false, join(join(ownUnits, {"write " + kDropIn}), turnOn)},
        {"off, installed: the install's units stay",
         ScheduleChoice::Off,
         true,
         {"systemctl --user disable --now velmora-clean.timer", "remove " + kDropIn, "systemctl --user daemon-reload"}},
        {"off, from a build: its units go, after the timer",
         ScheduleChoice::Off,
         false,
         join(ownUnits, {"systemctl --user daemon-reload", "systemctl --user disable --now velmora-clean.timer",
                         "remove " + kDropIn, "remove velmora-clean.timer", "remove velmora-clean.service",
                         "systemctl --user daemon-reload"})},
    };
    for (const Case& c : cases) {
        // The arguments are the choice, the unit folder, whether units are installed, and the
        // program path; the path holds a blank and a percent sign so that its quoting and escaping
        // are tested.
        const SchedulePlan plan = PlanSchedule({c.choice, "/u", c.installed, "/opt/v l%/vlscan"});
        EXPECT_EQ(Steps(plan), c.steps) << c.name;
        for (const ScheduleStep& step : plan.steps) {
            if (step.kind != ScheduleStep::Kind::Write) continue;
            if (step.path.ends_with(".service")) {
                EXPECT_NE(step.content.find("ExecStart=\"/opt/v l%%/vlscan\" --scheduled\n"), std::string::npos)
                    << c.name << ": the path is one word and its % is no specifier";
            }
            if (step.path.ends_with(".timer")) {
                // The written timer is the same text whatever the choice; the calendar is set only
                // through the drop-in.
                EXPECT_EQ(step.content, TimerUnitText()) << c.name;
            }
            if (step.path.ends_with(".conf")) {
                // The empty OnCalendar= clears the calendar the timer itself sets before weekly is
                // added, so the two are not both in force.
                EXPECT_EQ(step.content, "[Timer]\nOnCalendar=\nOnCalendar=weekly\n");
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
    // The timer's own calendar is daily, which is why the daily plans remove the drop-in rather
    // than write one.
    EXPECT_NE(TimerUnitText().find("OnCalendar=daily"), std::string::npos);
    EXPECT_NE(TimerUnitText().find("WantedBy=timers.target"), std::string::npos);
}

TEST(Schedule, ApplyingTakesTheStepsInOrderAndNamesWhatIsLeftAtAFailure)
{
    vl::test::TestHome home;
    const fs::path units = home.Root() / "units";
    // With installed false, every plan here writes the service and timer into a real folder under
    // the test home.
    auto plan = [&units](ScheduleChoice choice) { return PlanSchedule({choice, units.string(), false, "/x/vlscan"}); };
    // Answers `status` to the commands that hold `refused` ("" for every one), 0 to the others.
    std::vector<std::string> ran;
    // Records each command as one line; std::string::find of "" matches at 0, so an empty
    // `refused` gives `status` to every command.
    auto answer = [&ran](std::string_view refused, int status) {
        return [&ran, refused, status](const std::vector<std::string>& command) {
            std::string line;
            for (const auto& word : command) line += (line.empty() ? "" : " ") + word;
            ran.push_back(line);
            return line.find(refused) != std::string::npos ? status : 0;
        };
    };
    std::string error;
    // Weekly from a build writes the service, timer and drop-in, then makes exactly the three
    // turn-on calls counted below.
    ASSERT_TRUE(ApplySchedule(plan(ScheduleChoice::Weekly), answer("", 0), error)) << error;
    EXPECT_TRUE(fs::exists(units / kDropIn));
    EXPECT_EQ(vl::platform::ReadWholeHostFile((units / "velmora-clean.service").string()), ServiceUnitText("/x/vlscan"));
    EXPECT_EQ(ran.size(), 3u);

    // The timer refuses to go: nothing is removed, and the message lists every step not taken.
    ran.clear();
    // Off first rewrites the units, then reloads (answered 0); the disable gets status 1, so the
    // sequence stops there.
    EXPECT_FALSE(ApplySchedule(plan(ScheduleChoice::Off), answer("disable", 1), error));
    EXPECT_EQ(ran, (std::vector<std::string>{"systemctl --user daemon-reload",
                                             "systemctl --user disable --now velmora-clean.timer"}));
    for (const char* name : {"velmora-clean.timer", "velmora-clean.service", "velmora-clean.timer.d/schedule.conf"})
        EXPECT_TRUE(fs::exists(units / name)) << name;
    // The message names the failed command and its status, then lists every remaining step in
    // order with full paths; the writes already done are not listed.
    EXPECT_EQ(error, "systemctl --user disable --now velmora-clean.timer failed (status 1); systemctl's own message "
                     "above says why, and \"systemctl --user status velmora-clean.timer\" shows where the timer "
                     "stands.\nLeft undone, in order:\n  remove " +
                         (units / kDropIn).string() + "\n  remove " + (units / "velmora-clean.timer").string() +
                         "\n  remove " + (units / "velmora-clean.service").string() +
                         "\n  systemctl --user daemon-reload");

    // The last step failing leaves the files gone and nothing else to do.
    ran.clear();
    // The first daemon-reload already fails, so that single call is all that runs and the timer
    // file just written stays.
    EXPECT_FALSE(ApplySchedule(plan(ScheduleChoice::Off), answer("reload", 5), error));
    EXPECT_EQ(ran.size(), 1u) << "nothing runs after a failure";
    EXPECT_TRUE(fs::exists(units / "velmora-clean.timer"));
    ran.clear();
    int reloads = 0;
    auto lastReloadFails = [&](const std::vector<std::string>& command) {
        // Because of the short-circuit, reloads counts only daemon-reload calls: the first gets 0,
        // the disable and the removals go through, and the second, reloads == 2, gets 5.
        return command.back() == "daemon-reload" && ++reloads == 2 ? 5 : 0;
    };
    EXPECT_FALSE(ApplySchedule(plan(ScheduleChoice::Off), lastReloadFails, error));
    EXPECT_FALSE(fs::exists(units / "velmora-clean.timer"));
    EXPECT_FALSE(fs::exists(units / kDropIn));
    // The failing step was the last one, so nothing is left to list.
    EXPECT_EQ(error.find("Left undone"), std::string::npos) << error;

    // Status 127, the shell's answer for a command it cannot find, is reported as systemctl
    // missing rather than as a failed step.
    EXPECT_FALSE(ApplySchedule(plan(ScheduleChoice::Daily), answer("", 127), error));
    EXPECT_NE(error.find("systemctl was not found"), std::string::npos) << error;
}

TEST(Schedule, TheUserManagerIsAskedOfSystemdItself)
{
    std::vector<std::vector<std::string>> asked;
    auto answering = [&asked](int status) {
        return [&asked, status](const std::vector<std::string>& command) {
            asked.push_back(command);
            return status;
        };
    };
    // An answering manager gives no message, and the question is exactly one call to systemctl
    // show.
    EXPECT_FALSE(UserManagerMissing(answering(0), "vlscan --schedule daily"));
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"systemctl", "--user", "show", "--property=Version"}}));

    // A non-zero status gives a message naming the linger command and the command line to run
    // again, which is taken from the second argument.
    const auto none = UserManagerMissing(answering(1), "vlscan --schedule daily");
    ASSERT_TRUE(none);
    for (const char* needed : {"no systemd user instance answers", "nothing was scheduled or changed",
                               "loginctl enable-linger", "\"vlscan --schedule daily\" again"})
        EXPECT_NE(none->find(needed), std::string::npos) << *none;
    // Status 127 gets its own message saying systemctl is missing.
    const auto noSystemctl = UserManagerMissing(answering(127), "vlscan --schedule off");
    ASSERT_TRUE(noSystemctl);
    EXPECT_NE(noSystemctl->find("systemctl was not found, so nothing was scheduled or changed"), std::string::npos)
        << *noSystemctl;
}

TEST(Schedule, ChoicesAndInstalledUnits)
{
    EXPECT_EQ(ParseScheduleChoice("daily"), ScheduleChoice::Daily);
    EXPECT_EQ(ParseScheduleChoice("weekly"), ScheduleChoice::Weekly);
    EXPECT_EQ(ParseScheduleChoice("off"), ScheduleChoice::Off);
    // An unknown word gives an empty result rather than a choice.
    EXPECT_FALSE(ParseScheduleChoice("hourly"));
    for (ScheduleChoice c : {ScheduleChoice::Daily, ScheduleChoice::Weekly, ScheduleChoice::Off})
        EXPECT_EQ(ParseScheduleChoice(ScheduleChoiceName(c)), c);

    vl::test::TestHome home;
    const fs::path empty = home.Root() / "empty", filled = home.Root() / "filled";
    fs::create_directories(empty);
    vl::test::TestHome::WriteFile(filled / "velmora-clean.timer", TimerUnitText());
    // Units count as installed when any one of the given folders holds the timer file; an empty
    // folder alone does not.
    EXPECT_FALSE(UnitsInstalled({empty.string()}));
    EXPECT_TRUE(UnitsInstalled({empty.string(), filled.string()}));
    const auto folders = InstalledUnitFolders();
    // The list begins with the per-user folder under HOME and ends with the package folder.
    EXPECT_EQ(folders.front(), (home.Home() / ".local/share/systemd/user").string()) << "a per-user install's units";
    EXPECT_EQ(folders.back(), "/usr/lib/systemd/user") << "a package's units";
}
