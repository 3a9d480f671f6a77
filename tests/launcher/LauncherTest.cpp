/*
 * Tests the launcher from start to finish. The pure decision table maps the command-line switch,
 * the stored settings and the common-controls version to a start decision. Whole runs of
 * LauncherStartup go through the shared setup, which records started programs, shown windows,
 * messages and shut-downs. Further tests cover the configuration run, the intro page order and the
 * picture buttons' shape and highlight rules. The context and its settings store live for the
 * whole test, while hooks are built anew for each run, so counters add up across several runs in
 * one test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "launcher/ConfigurationRun.h"
#include "launcher/IntroFlow.h"
#include "launcher/LauncherSetup.h"
#include "launcher/LauncherStartup.h"
#include "launcher/PictureButtons.h"
#include "platform/SingleInstance.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using platform::FileVersion;

// The stored version is compared to the running "2.41" as text. "2.5" and "2.410" sort after it
// and ask, while "2.40" and an empty value start the kernel. Without "True" in InitSettings the
// switch only matters for removal, and old or absent controls turn a start into the component
// page.
TEST(LauncherDecision, FollowsTheCommandLineTheStoredVersionAndTheCommonControls)
{
    const FileVersion qt6{6, 4, 2}, qt5{5, 15, 0};
    struct Case {
        LaunchSwitch sw;
        const char* init;
        const char* stored;
        std::optional<FileVersion> controls;
        StartDecision expected;
    } cases[] = {
        {LaunchSwitch::Normal, "True", "2.41", qt6, StartDecision::StartKernel},
        {LaunchSwitch::Normal, "True", "2.5", qt6, StartDecision::AskIncompatible},   // newer as text
        {LaunchSwitch::Normal, "True", "2.40", qt6, StartDecision::StartKernel},
        {LaunchSwitch::Normal, "True", "2.410", qt6, StartDecision::AskIncompatible},
        {LaunchSwitch::Normal, "True", "", qt6, StartDecision::StartKernel},
        {LaunchSwitch::Normal, "", "", qt5, StartDecision::Configure},                // no check at start-up
        {LaunchSwitch::Normal, "", "9.9", qt6, StartDecision::Configure},
        {LaunchSwitch::Normal, "True", "2.41", qt5, StartDecision::ComponentUpdate},
        {LaunchSwitch::Normal, "True", "2.41", std::nullopt, StartDecision::ComponentUpdate},
        {LaunchSwitch::Tutor, "True", "2.41", qt6, StartDecision::Tutorial},
        {LaunchSwitch::Tutor, "True", "2.41", qt5, StartDecision::ComponentUpdate},
        {LaunchSwitch::Tutor, "", "", qt6, StartDecision::Configure},
        {LaunchSwitch::Uninstall, "", "", std::nullopt, StartDecision::Removal},
        {LaunchSwitch::Uninstall, "True", "2.5", qt6, StartDecision::Removal},
    };
    // Every case runs against the same running version, "2.41", and the streamed text names the
    // failing case.
    for (const Case& c : cases)
        EXPECT_EQ(DecideStart({c.sw, c.init, c.stored, "2.41", c.controls}), c.expected)
            << "stored '" << c.stored << "' init '" << c.init << "'";

    // The switch is matched exactly and case-sensitively against the whole command line, so a
    // lowercase switch, a trailing space or two switches all read as Normal.
    EXPECT_EQ(ReadLaunchSwitch("/UNINSTALL"), LaunchSwitch::Uninstall);
    EXPECT_EQ(ReadLaunchSwitch("/TUTOR"), LaunchSwitch::Tutor);
    for (const char* other : {"/tutor", "/TUTOR ", "", "/UNINSTALL /TUTOR"})
        EXPECT_EQ(ReadLaunchSwitch(other), LaunchSwitch::Normal) << other;
}

// Records the windows in the order they are asked for, so one test can check the pages of several
// runs as one sequence.
struct RecordingWindows : LauncherWindows {
    void ShowWelcome() override { shown.push_back("welcome"); }
    void ShowComponentUpdate() override { shown.push_back("component"); }
    void ShowTutorial() override { shown.push_back("tutorial"); }
    std::vector<std::string> shown;
};

class Launcher : public ::testing::Test, protected test::LauncherSetup {
protected:
    // The fourth startup hook is left null. The program folder handed over is the fixture's host
    // path, which the start test later finds as the kernel's working folder.
    LaunchOutcome Run(const std::string& commandLine, std::optional<FileVersion> controls = FileVersion{6, 4, 0})
    {
        LauncherHooks hooks{{messages.service, crash, [this] { ++shutDowns; }, nullptr},
                            starter,
                            FileVersion{2, 41, 13},
                            controls,
                            [this] { ++versionChecks; }};
        LauncherStartup startup(context, hooks, windows);
        // The name is set before running so that a test can hold the same single-instance name
        // itself and look like a copy already running.
        startup.SetInstanceName(instanceName);
        return startup.Run(commandLine, folder.host.string());
    }
    void Store(const char* key, const char* value)
    {
        context.store.Set(kSettingsApplication, kSettingsSection, key, value);
    }
    // An absent key reads as "", which the removal test uses to see that InitSettings was erased.
    std::string Setting(const char* key) const
    {
        return context.store.Get(kSettingsApplication, kSettingsSection, key, "");
    }
    RecordingWindows windows;
    std::string instanceName = "vlpro-test";
    int shutDowns = 0;
    int versionChecks = 0;
};

// A matching stored version starts vlkernel once with /VERIFIED in the program folder. It shows no
// window and no message, and it shuts down exactly once.
TEST_F(Launcher, ConfiguredStartsTheMainProgramOnceAndEnds)
{
    Store("InitSettings", "True");
    Store("VelmoraVersion", "2.41");
    EXPECT_EQ(Run(""), LaunchOutcome::Ended);
    EXPECT_EQ(Starts(), (std::vector<std::string>{"vlkernel /VERIFIED"}));
    EXPECT_EQ(starter.starts[0].folder, folder.host.string());
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_EQ(shutDowns, 1);
    EXPECT_TRUE(messages.presenter.shown.empty());
}

// Only InitSettings is stored, so the decision is a plain start, and the starter's refusal text is
// carried into the message.
TEST_F(Launcher, AMainProgramThatCannotStartGivesTheCriticalError)
{
    Store("InitSettings", "True");
    starter.canStart = false;
    starter.failureText = "Permission denied";
    EXPECT_EQ(Run(""), LaunchOutcome::Ended);
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Critical Error");
    EXPECT_EQ(messages.presenter.shown[0].text,
              "Could not start Velmora Professional Edition because the file vlkernel could not be started.  The "
              "system returned the error:\r\n\r\nPermission denied\r\n\r\nPlease reinstall Velmora Professional "
              "Edition.");
    EXPECT_EQ(shutDowns, 1);
}

TEST_F(Launcher, ANewerStoredVersionAsksWhetherToReconfigure)
{
    Store("InitSettings", "True");
    Store("VelmoraVersion", "2.5");
    // The scripted answer is the reply to the next question. "No" ends the launcher without a
    // start and without a version check, so the one check counted below comes only from the "Yes"
    // run.
    messages.presenter.Answer(false);
    EXPECT_EQ(Run(""), LaunchOutcome::Ended);
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Version Incompatibility");
    EXPECT_TRUE(windows.shown.empty());
    EXPECT_TRUE(starter.starts.empty());

    messages.presenter.Answer(true);
    EXPECT_EQ(Run(""), LaunchOutcome::WindowShown);
    EXPECT_EQ(versionChecks, 1) << "a configuration is preceded by the version check";
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"welcome"}));
}

TEST_F(Launcher, TutorShowsTheTutorialOrTheComponentPageOrTheConfiguration)
{
    EXPECT_EQ(Run("/TUTOR"), LaunchOutcome::WindowShown);   // never configured
    Store("InitSettings", "True");
    EXPECT_EQ(Run("/TUTOR", FileVersion{5, 15, 2}), LaunchOutcome::WindowShown);
    EXPECT_EQ(Run("/TUTOR"), LaunchOutcome::WindowShown);
    EXPECT_EQ(windows.shown, (std::vector<std::string>{"welcome", "component", "tutorial"}));
    EXPECT_TRUE(starter.starts.empty());
}

TEST_F(Launcher, StartUpFailuresEndWithTheirMessage)
{
    {
        // The block holds the instance name only for the first run; leaving it frees the name
        // before the missing-resource run.
        platform::SingleInstance running(instanceName);
        EXPECT_EQ(Run(""), LaunchOutcome::Ended);
    }
    fs::remove(folder.host / "vlpro.pak");
    EXPECT_EQ(Run(""), LaunchOutcome::Ended);
    EXPECT_EQ(messages.presenter.Texts(),
              (std::vector<std::string>{"There is already a copy of VLPRO Booter running.  You may only use one "
                                        "instance of this application at a time!",
                                        "Error locating resource file"}));
    // Each of the two failures shows its message and shuts down once.
    EXPECT_EQ(shutDowns, 2);
    EXPECT_TRUE(starter.starts.empty());
}

TEST_F(Launcher, RemovalKeepsOrRemovesTheSettingsAndLockListButAlwaysTheMainProgram)
{
    // Both answers run in turn, and the files are written again on each pass because the pass
    // before deleted them. Only "Yes" removes hidlist.dat and the settings; the three program
    // files go either way.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        for (const char* name : {"vlkernel", "comctl.qnl", "version.qnl", "hidlist.dat"})
            test::TestHome::WriteFile(folder.host / name, "x");
        Store("InitSettings", "True");
        messages.presenter.Answer(yes);
        EXPECT_EQ(Run("/UNINSTALL"), LaunchOutcome::Ended);
        EXPECT_EQ(messages.presenter.shown.back().title, "Remove All Settings");
        for (const char* name : {"vlkernel", "comctl.qnl", "version.qnl"}) EXPECT_FALSE(fs::exists(folder.host / name));
        EXPECT_EQ(fs::exists(folder.host / "hidlist.dat"), !yes);
        EXPECT_EQ(Setting("InitSettings"), yes ? "" : "True");
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_TRUE(windows.shown.empty());
    }
    // Nothing there to delete is no fault.
    messages.presenter.Answer(true);
    EXPECT_EQ(Run("/UNINSTALL"), LaunchOutcome::Ended);
}

// Points both folders at the program folder's Windows path and requires folder preparation to be
// Ready before configuring. Pauses are summed in seconds, and each status change is logged as the
// line number followed by "w " while working or "d " when done. The result is the page the run
// ends on.
class Configuration : public Launcher {
protected:
    std::optional<int> Configure(std::optional<FileVersion> controls)
    {
        StartupHooks hooks{messages.service, crash, [this] { ++shutDowns; }, nullptr};
        context.folders.AppFolder = test::ProgramFolder::kWindowsPath;
        context.folders.DataFolder = test::ProgramFolder::kWindowsPath;
        EXPECT_EQ(PrepareSystemFolders(context.folders, hooks), StartupOutcome::Ready);
        ConfigurationHooks run{messages.service, crash, [this] { ++shutDowns; }, {}, [this](double s) { paused += s; },
                               [this](int line, StatusState state) {
                                   statuses += std::to_string(line) + (state == StatusState::Working ? "w " : "d ");
                               },
                               FileVersion{2, 41, 13}, controls, false};
        return RunConfiguration(context, run);
    }
    std::string statuses;
    double paused = 0;
};

TEST_F(Configuration, RebuildsTheSettingsAndEndsOnTheCompletedOrComponentPage)
{
    Store("catTemporary Files", "False");   // a category selection the run does not keep
    Store("IsLock", "False");                 // a main setting it does keep
    context.store.Set("Velmora", "Settings", "Old", "1");
    EXPECT_EQ(Configure(FileVersion{6, 4, 0}), 3);
    EXPECT_EQ(Setting("InitSettings"), "True");
    EXPECT_EQ(Setting("VelmoraVersion"), "2.41");
    EXPECT_EQ(Setting("IsLock"), "False");
    EXPECT_EQ(context.store.Get("Velmora", "Settings", "Old"), std::nullopt);
    std::ifstream file(context.store.Path());
    std::stringstream text;
    text << file.rdbuf();
    // The file text is searched for lines starting with "cat" and "scn", since keys begin a line.
    EXPECT_EQ(text.str().find("\ncat"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nscn"), std::string::npos) << "the scan selections are saved";
    EXPECT_EQ(statuses, "0w 0d 1w 1d 2w 2d 3w ");
    EXPECT_EQ(paused, 2.0);
    EXPECT_TRUE(crash.records.empty());

    EXPECT_EQ(Configure(FileVersion{5, 0, 0}), 2);
    EXPECT_EQ(Configure(std::nullopt), 2);
}

// From page 0, Continue asks for the configuration on page 1, which hides Continue.
// ConfigurationDone(3) jumps to page 3, and page 10 is skipped on the way to 11, whose button
// reads "Close". Declining from any page still starts the kernel.
TEST(IntroFlowTest, FirstRunGoesThroughEveryPageAndCloseStartsTheMainProgram)
{
    IntroFlow flow(false, 0);
    std::vector<int> pages{flow.Page()};
    EXPECT_EQ(flow.Continue(true), IntroAction::RunConfiguration);
    pages.push_back(flow.Page());
    EXPECT_FALSE(flow.ContinueVisible());
    flow.ConfigurationDone(3);
    pages.push_back(flow.Page());
    while (flow.Page() != 11) {
        EXPECT_EQ(flow.Continue(true), IntroAction::ShowPage);
        EXPECT_EQ(flow.ContinueCaption(), flow.Page() == 11 ? "Close" : "Continue");
        pages.push_back(flow.Page());
    }
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 11}));
    EXPECT_EQ(flow.Continue(true), IntroAction::StartKernelAndEnd);

    IntroFlow declined(false, 4);
    EXPECT_EQ(declined.Continue(false), IntroAction::StartKernelAndEnd);
}

// A tutorial from page 5 shows 5, 6, 7, 8, 9 and 11, six pages in all, and then ends the launcher
// without starting the kernel. Page 10 has no content and throws.
TEST(IntroFlowTest, TutorialAloneHasSixPagesAndEndsWithoutTheMainProgram)
{
    IntroFlow flow(true, 5);
    int shown = 1;
    while (flow.Continue(true) == IntroAction::ShowPage) {
        ++shown;
        EXPECT_FALSE(IntroPageContent(flow.Page()).title.empty());
    }
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(flow.Page(), 11);
    EXPECT_EQ(flow.Continue(true), IntroAction::EndLauncher);
    EXPECT_THROW(IntroPageContent(10), std::out_of_range);
}

TEST(PictureButtonsTest, ShapeFollowsTheKeyColourAndOnlyAHighlightedButtonActs)
{
    // On a 4x2 dark-blue image, pure red is turned into the black key colour and so falls outside
    // the shape, while the nearly red pixel stays inside. A point past the right edge, such as x =
    // 4, is outside too.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 128));
    image.setPixel(0, 0, qRgb(255, 0, 0));   // a corner, outside the shape
    image.setPixel(1, 0, qRgb(254, 0, 0));   // nearly red is part of the button
    const QRgb key = qRgb(0, 0, 0);
    const QImage prepared = PrepareButtonImage(image, key);
    EXPECT_EQ(prepared.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_FALSE(InsideShape(prepared, {0, 0}, key));
    EXPECT_TRUE(InsideShape(prepared, {1, 0}, key));
    EXPECT_TRUE(InsideShape(prepared, {3, 1}, key));
    EXPECT_FALSE(InsideShape(prepared, {4, 1}, key));

    // Only one button is highlighted at a time, and only a highlighted one accepts a click and
    // becomes Pressed. Releasing returns it to Normal, and moving over the background drops the
    // highlight, so a later click does nothing.
    PictureButtons buttons(3);
    EXPECT_FALSE(buttons.Click(0)) << "a click outside the shape does nothing";
    buttons.MoveOver(1, true);
    buttons.MoveOver(2, true);
    EXPECT_EQ(buttons.State(1), PictureState::Normal) << "only one highlighted";
    EXPECT_EQ(buttons.State(2), PictureState::Highlighted);
    buttons.MoveOver(2, false);
    EXPECT_EQ(buttons.State(2), PictureState::Normal);
    buttons.MoveOver(0, true);
    EXPECT_TRUE(buttons.Click(0));
    EXPECT_EQ(buttons.State(0), PictureState::Pressed);
    buttons.Released();
    EXPECT_EQ(buttons.State(0), PictureState::Normal);
    buttons.MoveOver(0, true);
    buttons.MoveOverBackground();
    EXPECT_FALSE(buttons.Click(0));
}

} // namespace
} // namespace vl
