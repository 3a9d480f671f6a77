// The main program's start-up without windows: the switch decision, the splash deadline, the
// order of the steps, a second copy, and the data files that stop it.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kernel/Clock.h"
#include "platform/SingleInstance.h"
#include "startup/StartupSequence.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedMessages.h"

namespace vl {
namespace {

// ReadStartSwitch compares the whole line case-sensitively: only "/VERIFIED", "/verified" and
// "/VERCHECK" are known. Another casing, a leading or trailing blank, or two switches together
// give Unknown.
TEST(StartSwitch, TheWholeCommandLineComparedCaseSensitively)
{
    const struct {
        const char* line;
        StartSwitch expected;
    } cases[] = {
        {"/VERIFIED", StartSwitch::Splash},      {"/verified", StartSwitch::NoSplash},
        {"/VERCHECK", StartSwitch::VersionCheck}, {"/Verified", StartSwitch::Unknown},
        {"", StartSwitch::Unknown},               {"/VERIFIED ", StartSwitch::Unknown},
        {" /verified", StartSwitch::Unknown},     {"/verified /VERCHECK", StartSwitch::Unknown},
        {"/vercheck", StartSwitch::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadStartSwitch(c.line), c.expected) << '"' << c.line << '"';

    // The arguments after the program name are joined with blanks. With argc 3 this gives
    // "/VERIFIED" plus a blank for the empty third argument; with argc 1 it gives an empty line.
    const char* argv[] = {"vlkernel", "/VERIFIED", ""};
    EXPECT_EQ(CommandLineText(3, argv), "/VERIFIED ");   // a trailing empty argument is a blank
    EXPECT_EQ(CommandLineText(1, argv), "");
}

// The deadline is now plus five, rounded to the nearest second with ties to even. 1000.4 gives
// 1005.4 and then 1005, 1000.5 gives 1005.5 and then 1006, and 1001.5 gives 1006.5 and also 1006.
TEST(SplashDeadline, FiveSecondsLaterRoundedToTheNearestSecond)
{
    const struct {
        double now, deadline;
    } cases[] = {{1000.0, 1005}, {1000.4, 1005}, {1000.6, 1006}, {1000.5, 1006}, {1001.5, 1006}, {86399.7, 86405}};
    for (const auto& c : cases) EXPECT_EQ(SplashDeadlineFrom(c.now), c.deadline) << c.now;
}

// Records the window steps and the clock at each; waiting moves the clock a quarter second.
struct RecordingWindows : StartupWindows {
    explicit RecordingWindows(FakeClock& c) : clock(c) {}
    void ShowSplash() override { Step("splash"); }
    void CreateWindows() override { Step("create"); }
    void WaitForEvents(double seconds) override
    {
        // A wait of zero or fewer seconds fails the test.
        EXPECT_GT(seconds, 0);
        ++waits;
        clock.Advance(0.25);
    }
    void CloseSplash() override { Step("close splash"); }
    void ShowReport() override
    {
        reportShownAt = clock.ElapsedSeconds();
        Step("report");
    }
    void ShowWizard() override { Step("wizard"); }
    void Step(const char* name) { steps.emplace_back(name); }

    FakeClock& clock;
    std::vector<std::string> steps;
    int waits = 0;
    double reportShownAt = -1;
};

// Records crash reports. The data-file test expects none, because bad files end the start-up
// through a message, not a crash.
struct NoCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

class Startup : public ::testing::Test {
protected:
    // Builds a new sequence for each call that shares the fixture's context, hooks, clock and
    // windows, so state kept in them carries over unless a test resets it. After the run, the
    // splash deadline is copied to `deadline`.
    StartupOutcome Run(const std::string& commandLine)
    {
        StartupSequence sequence(context, hooks, clock, windows);
        sequence.SetInstanceName(instanceName);
        sequence.SetVersionCheck([this] { ++versionChecks; });
        StartupOutcome outcome = sequence.Run(commandLine, folder.host.string());
        deadline = sequence.SplashDeadline();
        return outcome;
    }

    test::TestHome home;
    test::ProgramFolder folder{home};
    test::ScriptedMessages messages;
    NoCrash crash;
    int shutDowns = 0;
    // The hooks give the sequence the scripted message service, the crash recorder and a shut-down
    // callback that counts its calls.
    StartupHooks hooks{messages.service, crash, [this] { ++shutDowns; }, nullptr};
    KernelContext context;
    FakeClock clock;
    RecordingWindows windows{clock};
    // The sequence locks on this name, and tests take the same lock through SingleInstance to act
    // as a running copy.
    std::string instanceName = "vlkernel-test";
    int versionChecks = 0;
    double deadline = 0;
};

// Each case gives a command line, the outcome, the window steps in order, the version checks and
// whether the not-started-by-launcher message appears. Splash differs from NoSplash only by the
// first "splash" step, and Unknown lines end with no window at all.
TEST_F(Startup, SwitchesDecideTheSplashTheWindowsAndTheEnd)
{
    using Steps = std::vector<std::string>;
    const struct {
        const char* line;
        StartupOutcome outcome;
        Steps steps;
        int versionChecks;
        bool notByLauncher;
    } cases[] = {
        {"/VERIFIED", StartupOutcome::Ready, {"splash", "create", "close splash", "report", "wizard"}, 0, false},
        {"/verified", StartupOutcome::Ready, {"create", "close splash", "report", "wizard"}, 0, false},
        {"/Verified", StartupOutcome::Ended, {}, 0, true},
        {"", StartupOutcome::Ended, {}, 0, true},
        {"/VERCHECK", StartupOutcome::Ended, {}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Steps, messages, counters and context are reset because the fixture is shared by every
        // case in the loop.
        windows.steps.clear();
        messages.presenter.shown.clear();
        shutDowns = versionChecks = 0;
        context = KernelContext();
        EXPECT_EQ(Run(c.line), c.outcome);
        EXPECT_EQ(windows.steps, c.steps);
        EXPECT_EQ(versionChecks, c.versionChecks);
        // Every Ended case shuts down exactly once; Ready cases never do.
        EXPECT_EQ(shutDowns, c.outcome == StartupOutcome::Ended ? 1 : 0);
        if (c.notByLauncher) {
            ASSERT_EQ(messages.presenter.shown.size(), 1u);
            EXPECT_EQ(messages.presenter.shown[0].text, NotStartedByLauncherText());
            EXPECT_EQ(messages.presenter.shown[0].title, "Velmora Professional Edition Message");
            EXPECT_TRUE(context.folders.AppFolder.empty());   // nothing else of the start-up ran
        } else {
            EXPECT_TRUE(messages.presenter.shown.empty());
            EXPECT_EQ(context.folders.AppFolder, test::ProgramFolder::kWindowsPath);
            EXPECT_EQ(context.folders.TempFolder, "C:\\TEMP\\");
        }
        // The version check runs steps 3 to 8 only: no registry.
        if (c.versionChecks) {
            EXPECT_EQ(context.registry.Scans.Count(), 0);
        }
    }
}

// Both lines must hold the report back until the deadline, with the splash or without it. In the
// first pass the clock stands at 0.6, so the deadline is round(5.6) = 6 and the report must appear
// in [6, 6.25), at most one wait late.
TEST_F(Startup, ReportWaitsForTheDeadlineWithOrWithoutTheSplash)
{
    for (const char* line : {"/VERIFIED", "/verified"}) {
        SCOPED_TRACE(line);
        clock.Advance(0.6);   // not on a whole second: the deadline is rounded
        const double started = clock.ElapsedSeconds();
        windows.waits = 0;
        context = KernelContext();
        ASSERT_EQ(Run(line), StartupOutcome::Ready);
        EXPECT_EQ(deadline, std::nearbyint(started + 5));
        EXPECT_GE(windows.reportShownAt, deadline);
        EXPECT_LT(windows.reportShownAt, deadline + 0.25);
        // The deadline lies at least 4.5 s ahead and each wait moves 0.25 s. If only the waits
        // move the clock, at least 18 are needed, so 15 or fewer would mean the deadline was not
        // waited for.
        EXPECT_GT(windows.waits, 15);
        EXPECT_GT(context.registry.Scans.Count(), 0);
    }
}

// The lock is taken first, as a running copy would hold it. The run must show only the second-copy
// message, open no window and shut down once, and the lock must still be held afterwards.
TEST_F(Startup, SecondCopyShowsTheMessageAndLeavesTheFirstAlone)
{
    platform::SingleInstance first(instanceName);
    ASSERT_TRUE(first.Acquired());
    EXPECT_EQ(Run("/VERIFIED"), StartupOutcome::Ended);
    EXPECT_EQ(messages.presenter.Texts(), std::vector<std::string>{SecondInstanceText()});
    EXPECT_EQ(SecondInstanceText(), "There is already a copy of Velmora Professional Edition running.  You may only "
                                    "use one instance of this application at a time!");
    EXPECT_TRUE(windows.steps.empty());
    EXPECT_EQ(shutDowns, 1);
    EXPECT_FALSE(platform::SingleInstance(instanceName).Acquired());   // still held by the first
}

// The lock lives as long as the StartupSequence: it is held while the ready sequence exists and
// free once the block destroys it.
TEST_F(Startup, RunningCopyHoldsTheLockUntilItEnds)
{
    {
        StartupSequence sequence(context, hooks, clock, windows);
        sequence.SetInstanceName(instanceName);
        ASSERT_EQ(sequence.Run("/verified", folder.host.string()), StartupOutcome::Ready);
        EXPECT_FALSE(platform::SingleInstance(instanceName).Acquired());
    }
    EXPECT_TRUE(platform::SingleInstance(instanceName).Acquired());
}

// Each case damages one data file in a fresh program folder, so no case sees another's damage. The
// run must end with exactly one message, starting with the expected words and carrying the
// expected title.
TEST_F(Startup, BadDataFilesShowTheirMessageAndEndBeforeAnyWindow)
{
    const std::string missing = "The following file which is required by Velmora Professional Edition is missing:";
    const std::string defaultTitle = "Velmora Professional Edition Message";
    const std::string damagedRecords = "a registry whose records are damaged";
    const struct {
        const char* file;       // removed, or overwritten with `bytes`
        std::string bytes;      // empty: removed
        std::string expected;   // the start of the message
        std::string title;
    } cases[] = {
        {"vlpro.pak", "", missing + "\r\n\r\nC:\\program\\vlpro.pak\r\n\r\nUninstall", "Missing Program File"},
        {"zlibvl.so", "", missing + "\r\n\r\nC:\\program\\zlibvl.so\r\n\r\n", "Missing Program File"},
        {"vlpro.pak", "NOT_A_PACK_AT_ALL", "The following resource file is damaged:\r\n\r\nC:\\program\\vlpro.pak",
         defaultTitle},
        {"vlpro.pak", std::string("ORLUNDE_PAK\x02\x00\x00\x00\x00\x00", 17),
         "The following resource file is incompatible.", defaultTitle},
        {"vlpro.dat", damagedRecords, "Corrupt scan registry header!", defaultTitle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + (" " + c.bytes));
        test::TestHome caseHome;
        test::ProgramFolder caseFolder(caseHome);
        const std::filesystem::path file = caseFolder.host / c.file;
        // The damagedRecords text only marks this case and is never written itself.
        if (c.bytes == damagedRecords) {
            // The file header is kept; what follows is no record.
            std::string head(12, '\0');
            std::ifstream(file, std::ios::binary).read(head.data(), 12);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << head << std::string(120, 'X');
        } else if (!c.bytes.empty()) {
            // Writes the whole string with its stored length, so the zero bytes inside the 17-byte
            // case are written too.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        } else {
            std::filesystem::remove(file);
        }
        messages.presenter.shown.clear();
        windows.steps.clear();
        shutDowns = 0;
        context = KernelContext();
        StartupSequence sequence(context, hooks, clock, windows);
        sequence.SetInstanceName(instanceName);
        EXPECT_EQ(sequence.Run("/VERIFIED", caseFolder.host.string()), StartupOutcome::Ended);
        // The splash may have come up; the report and the wizard never do.
        EXPECT_TRUE(windows.steps.empty() || windows.steps == std::vector<std::string>{"splash"});
        ASSERT_EQ(messages.presenter.shown.size(), 1u);
        // rfind(expected, 0) == 0 is a starts-with test, so only the start of each message is
        // fixed.
        EXPECT_EQ(messages.presenter.shown[0].text.rfind(c.expected, 0), 0u) << messages.presenter.shown[0].text;
        EXPECT_EQ(messages.presenter.shown[0].title, c.title);
        EXPECT_EQ(shutDowns, 1);
        // Failures in the data files must come out as messages only.
        EXPECT_TRUE(crash.records.empty());
    }
}

} // namespace
} // namespace vl
