#include <gtest/gtest.h>

#include "ReportsFixture.h"

namespace vl::reports::test {
namespace {

struct UpdaterLinkTest : ReportsFixture, ::testing::Test {
    std::string PackedTask(const char* name) { return pack.GetResource(name)->text; }
};

TEST_F(UpdaterLinkTest, WritesTheFilesStartsTheUpdaterWaitsAndDeletesThem)
{
    // Left over from a run that ended before it could tidy up: never sent again.
    vl::test::TestHome::WriteFile(app / "feedback.var", updater::WriteVariables({{"%id%", "stale"}}));
    vl::test::TestHome::WriteFile(app / "feedback.qnl", "stale task");

    ASSERT_TRUE(link.Run("feedback.qnl", "/S", updater::Variables{{"%subject%", "2.41"}, {"%id%", "2"}}));
    ASSERT_EQ(updater.starts.size(), 1u);
    const UpdaterStart& start = updater.starts[0];
    EXPECT_EQ(start.program, (app / "quenlo").string());
    EXPECT_EQ(start.folder, app.string());
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"/S", "feedback.qnl"}));
    EXPECT_EQ(start.taskFile, PackedTask("feedback.qnl")) << "the pack's task file, unchanged";
    EXPECT_EQ(start.variables, (updater::Variables{{"%subject%", "2.41"}, {"%id%", "2"}}));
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
    EXPECT_EQ(updater.polls, updater.pollsWhileRunning) << "not waited for";
    EXPECT_TRUE(Exists("comctl.qnl")) << "the updater reads it after we have ended";

    updater.canStart = false;
    EXPECT_FALSE(link.HandOver("comctl.qnl", "/E"));
}

TEST_F(UpdaterLinkTest, ARequestWithoutVariablesLeavesNoStaleVariablesFile)
{
    vl::test::TestHome::WriteFile(app / "feedback.var", updater::WriteVariables({{"%id%", "stale"}}));
    ASSERT_TRUE(link.Run("vercheck.qnl", "/S"));
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_FALSE(updater.starts[0].variables.has_value());
    EXPECT_EQ(updater.starts[0].taskFile, PackedTask("vercheck.qnl"));
    EXPECT_FALSE(Exists("vercheck.qnl"));
}

TEST_F(UpdaterLinkTest, AnUpdaterThatCannotStartLeavesNothingBehind)
{
    updater.canStart = false;
    EXPECT_FALSE(link.Run("feedback.qnl", "/S", updater::Variables{{"%id%", "3"}}));
    EXPECT_EQ(updater.starts.size(), 1u);
    EXPECT_FALSE(Exists("feedback.qnl"));
    EXPECT_FALSE(Exists("feedback.var"));
}

TEST_F(UpdaterLinkTest, ATaskFileMissingFromThePackStartsNothing)
{
    EXPECT_FALSE(link.Run("missing.qnl", "/S", updater::Variables{{"%id%", "3"}}));
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_EQ(shutDowns, 1) << "the pack's own message ends the program";
    EXPECT_FALSE(Exists("feedback.var"));
}

TEST_F(UpdaterLinkTest, StartWithoutWaitingTakesTheArgumentsAsGiven)
{
    ASSERT_TRUE(link.Start({"/E:2.41", "version.dat"}));
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/E:2.41", "version.dat"}));
    EXPECT_EQ(updater.polls, updater.pollsWhileRunning) << "not waited for";
}

} // namespace
} // namespace vl::reports::test
