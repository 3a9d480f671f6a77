/*
 * Checks how `UpdaterLink` hands a request to the updater in the program folder. `Run` writes the
 * pack's task file, and the variables file when there are variables. It then starts quenlo with
 * the switch followed by the task name, waits, and deletes both files whatever the outcome.
 * `HandOver` starts quenlo without waiting and leaves the task file for it. `Start` passes its
 * arguments unchanged. The test updater reports that it is running `pollsWhileRunning` times, so
 * the `polls` value left afterwards shows whether the link waited.
 */
#include <gtest/gtest.h>

#include "ReportsFixture.h"

namespace vl::reports::test {
namespace {

struct UpdaterLinkTest : ReportsFixture, ::testing::Test {
    // Gives the text of a task file as stored in the pack, to compare with what the updater found.
    std::string PackedTask(const char* name) { return pack.GetResource(name)->text; }
};

// The stale files written first must be replaced before the start, or the updater would see
// "stale".
TEST_F(UpdaterLinkTest, WritesTheFilesStartsTheUpdaterWaitsAndDeletesThem)
{
    // Left over from a run that ended before it could tidy up: never sent again.
    vl::test::TestHome::WriteFile(app / "feedback.var", updater::WriteVariables({{"%id%", "stale"}}));
    vl::test::TestHome::WriteFile(app / "feedback.qnl", "stale task");

    ASSERT_EQ(link.Run("feedback.qnl", "/S", updater::Variables{{"%subject%", "2.41"}, {"%id%", "2"}}).outcome,
              UpdaterRun::Outcome::Done);
    ASSERT_EQ(updater.starts.size(), 1u);
    const UpdaterStart& start = updater.starts[0];
    EXPECT_EQ(start.program, (app / "quenlo").string());
    EXPECT_EQ(start.folder, app.string());
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"/S", "feedback.qnl"}));
    EXPECT_EQ(start.taskFile, PackedTask("feedback.qnl")) << "the pack's task file, unchanged";
    EXPECT_EQ(start.variables, (updater::Variables{{"%subject%", "2.41"}, {"%id%", "2"}}));
    // With `pollsWhileRunning` at 2, `Running` answers true twice and then false. `polls` reaching
    // 0 shows `Run` kept polling until the process had ended.
    EXPECT_EQ(updater.polls, 0) << "waited until the process had ended";
    EXPECT_FALSE(Exists("feedback.qnl"));
    EXPECT_FALSE(Exists("feedback.var"));
}

TEST_F(UpdaterLinkTest, HandOverLeavesTheTaskFileToTheUpdaterWithoutWaiting)
{
    vl::test::TestHome::WriteFile(app / "comctl.qnl", "stale task");
    ASSERT_TRUE(link.HandOver("comctl.qnl", "/E"));
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/E", "comctl.qnl"}));
    EXPECT_EQ(updater.starts[0].taskFile, PackedTask("comctl.qnl"));
    // `polls` is untouched, so `Running` was never asked and `HandOver` did not wait.
    EXPECT_EQ(updater.polls, updater.pollsWhileRunning) << "not waited for";
    EXPECT_TRUE(Exists("comctl.qnl")) << "the updater reads it after we have ended";

    updater.canStart = false;
    // When the updater cannot be started, `HandOver` reports failure.
    EXPECT_FALSE(link.HandOver("comctl.qnl", "/E"));
}

TEST_F(UpdaterLinkTest, ARequestWithoutVariablesLeavesNoStaleVariablesFile)
{
    // A request without variables must still remove the leftover file, so the updater sees no
    // variables at all.
    vl::test::TestHome::WriteFile(app / "feedback.var", updater::WriteVariables({{"%id%", "stale"}}));
    ASSERT_EQ(link.Run("vercheck.qnl", "/S").outcome, UpdaterRun::Outcome::Done);
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_FALSE(updater.starts[0].variables.has_value());
    EXPECT_EQ(updater.starts[0].taskFile, PackedTask("vercheck.qnl"));
    EXPECT_FALSE(Exists("vercheck.qnl"));
}

// The caller learns whether its request got anywhere: the updater ends with status 0 only when
// its work is done. Whatever the outcome, the request files are gone afterwards.
TEST_F(UpdaterLinkTest, TheOutcomeFollowsHowTheUpdaterEnded)
{
    // This is the expected text when quenlo cannot start; it ends with the starter's default
    // `failureText`.
    const std::string notStarted =
        "The file quenlo could not be started.  The system returned the error:\r\n\r\nNo such file or directory";
    const struct {
        const char* name;
        bool canStart;
        std::optional<int> exitCode;
        UpdaterRun::Outcome outcome;
        std::string problem;
    } cases[] = {
        {"ended with status 0", true, 0, UpdaterRun::Outcome::Done, ""},
        {"ended without finishing", true, 1, UpdaterRun::Outcome::Failed, ""},
        {"a starter that cannot tell how it ended", true, std::nullopt, UpdaterRun::Outcome::Done, ""},
        {"could not be started", false, 0, UpdaterRun::Outcome::NotStarted, notStarted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        updater.canStart = c.canStart;
        updater.exitCode = c.exitCode;
        const UpdaterRun run = link.Run("feedback.qnl", "/S", updater::Variables{{"%id%", "3"}});
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.problem, c.problem);
        // The variables are present even in the case that cannot start, because the file is
        // written before `Start` is called.
        EXPECT_EQ(updater.starts.back().variables, (updater::Variables{{"%id%", "3"}})) << "written before the start";
        EXPECT_FALSE(Exists("feedback.qnl"));
        EXPECT_FALSE(Exists("feedback.var"));
    }
}

TEST_F(UpdaterLinkTest, AVariablesFileThatCannotBeWrittenStartsNothingAndSaysWhy)
{
    // A directory with something in it stands where `feedback.var` should go, so writing the file
    // fails.
    fs::create_directories(app / "feedback.var" / "in the way");
    const UpdaterRun run = link.Run("feedback.qnl", "/S", updater::Variables{{"%id%", "3"}});
    EXPECT_EQ(run.outcome, UpdaterRun::Outcome::NotStarted);
    // The problem names the file by its path inside the program (C:\app\...), not by its host
    // path.
    EXPECT_TRUE(run.problem.starts_with("The file C:\\app\\feedback.var could not be written:\r\n\r\n")) << run.problem;
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_FALSE(Exists("feedback.qnl"));
}

TEST_F(UpdaterLinkTest, ATaskFileMissingFromThePackStartsNothing)
{
    const UpdaterRun run = link.Run("missing.qnl", "/S", updater::Variables{{"%id%", "3"}});
    EXPECT_EQ(run.outcome, UpdaterRun::Outcome::NotStarted);
    // The problem text is empty because the pack shows its own message and calls the shutdown
    // hook.
    EXPECT_EQ(run.problem, "") << "the pack has said it";
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_EQ(shutDowns, 1) << "the pack's own message ends the program";
    // The run stops before any variables file is written.
    EXPECT_FALSE(Exists("feedback.var"));
}

TEST_F(UpdaterLinkTest, StartWithoutWaitingTakesTheArgumentsAsGiven)
{
    ASSERT_TRUE(link.Start({"/E:2.41", "version.dat"}));
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/E:2.41", "version.dat"}));
    // `Start` returns without polling, so all of `pollsWhileRunning` is left.
    EXPECT_EQ(updater.polls, updater.pollsWhileRunning) << "not waited for";
}

} // namespace
} // namespace vl::reports::test
