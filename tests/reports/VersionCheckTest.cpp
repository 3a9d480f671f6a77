/*
 * Tests the version check against a scripted updater: CompareRelease is checked on its own against
 * 2.41, then CheckForNewVersion and LauncherVersionCheck run through the fixture's message
 * presenter and updater. Each fixture test scripts the updater through ServerAnnounces, whose
 * script writes a version.dat into the updater's exchange folder when the updater is started with
 * /S. The hooks then drive the questions, a second start with /E for an upgrade, and the minimise,
 * restore and end callbacks, which the fixture records. Answers are queued on the presenter before
 * a check runs, in the order its questions appear.
 */
#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "reports/VersionCheck.h"

namespace vl::reports::test {
namespace {

// The installed release is 2.41. A release equal to it counts as NotNewer, as does a lower minor
// under the same major. Only a lower major gives Older, and the fixture tests below show that
// Older ends in a version error rather than a "no new version" message.
TEST(CompareRelease, AgainstVersion241)
{
    struct Case {
        uint32_t major, minor;
        ReleaseComparison expected;
    } cases[] = {
        {3, 0, ReleaseComparison::Newer}, // a newer major wins whatever the minors
        {3, 99, ReleaseComparison::Newer},    {2, 42, ReleaseComparison::Newer},
        {2, 41, ReleaseComparison::NotNewer}, {2, 5, ReleaseComparison::NotNewer}, // minors are numbers: 5 is below 41
        {1, 90, ReleaseComparison::Older},    {1, 99, ReleaseComparison::Older},
    };
    for (const Case& c : cases) {
        // Labels any failure with the row's version, such as "2.5", so a failing row can be told
        // apart from the others in the loop.
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(CompareRelease(2, 41, c.major, c.minor), c.expected);
    }
}

// The upgrade task: a version list and one entry, as the server would carry it.
std::string UpgradeTask()
{
    // The task declares three version steps and one entry bound to step 3. Each call serialises
    // the same fields, so tests can compare what the updater received, or what version.dat holds,
    // against a fresh call.
    updater::TaskFile task;
    task.header.flags = updater::kVersionList;
    task.header.caption = "Upgrade";
    task.steps = {{2, 30}, {2, 41}, {3, 0}};
    updater::TaskEntry entry;
    entry.flags = updater::kInProgramFolder;
    entry.step = 3;
    entry.url = "http://update.velmora.example/quenlo/vlkernel.qnf";
    entry.target = "vlkernel";
    task.entries = {entry};
    return *updater::WriteTaskFile(task);
}

// Joins the report fixture, which supplies the presenter, the scripted updater and the program
// folder app, with gtest. The members here record window changes and end calls so the upgrade path
// can be checked.
struct VersionCheckTest : ReportsFixture, ::testing::Test {
    VersionCheckTest()
    {
        // These callbacks are assigned in the constructor body because they capture this. Each one
        // appends a word, so windowStates keeps the order in which the window was minimised and
        // restored.
        hooks.minimise = [this] { windowStates.push_back("minimised"); };
        hooks.restore = [this] { windowStates.push_back("restored"); };
    }

    // The updater fetches a version.dat announcing this release (none for a server that is down).
    void ServerAnnounces(std::optional<std::pair<int, int>> release)
    {
        // Only a silent fetch, whose first argument is /S, produces a file. The /E upgrade start
        // writes nothing, and so does a nullopt release, which is how a server that is down is
        // modelled. The file goes to updater.dataHost when that is set, otherwise to the program
        // folder app.
        updater.onStart = [this, release](const UpdaterStart& start) {
            if (!release || start.arguments.at(0) != "/S") return;
            // Narrows the release numbers to bytes and embeds UpgradeTask as the payload that the
            // upgrade start must later receive on its own.
            const auto dat = updater::WriteVersionDat(
                {uint8_t(release->first), uint8_t(release->second), "23rd September 2005", UpgradeTask()});
            vl::test::TestHome::WriteFile((updater.dataHost.empty() ? app : updater.dataHost) / "version.dat", *dat);
        };
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        // Joins each shown message as title|text so that a whole dialog can be compared as one
        // string, in the same form as kAsk.
        for (const auto& r : messages.presenter.shown) shown.push_back(r.title + "|" + r.text);
        return shown;
    }

    // Counts calls to the hooks' end callback; only an accepted upgrade should raise it.
    int ends = 0;
    std::vector<std::string> windowStates;
    // Passes the current version, which the offer text shows as 2.41, and the product name that
    // appears in every message. The minimise and restore callbacks are set in the constructor
    // rather than in this initialiser.
    VersionCheckHooks hooks{messages.service,   link, {2, 41, 13}, "Velmora Professional Edition",
                            [this] { ++ends; }, {},   {}};
};

// The connection question that CheckForNewVersion asks first. The launcher check asks nothing
// first, which TheLauncherIsSilentWhenNothingIsNewer shows by expecting no message at all.
constexpr const char* kAsk = "Version Check|You need to be connected to the internet to check for new versions of "
                             "Velmora Professional Edition.\r\n\r\nContinue Version Checking?";

TEST_F(VersionCheckTest, ANewerReleaseAcceptedHandsVersionDatOverAndEnds)
{
    ServerAnnounces(std::pair{3, 0});
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::Upgrading);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{
                  kAsk, "Check Version|There is a new version of Velmora Professional Edition available:\r\n\r\n"
                        "Your Version: 2.41\r\nNew Version: 3.0\r\nReleased: 23rd September 2005\r\n\r\n"
                        "Would you like to automatically upgrade to this version now?"}));
    // There are two starts: first the silent fetch with vercheck.qnl, then the upgrade with /E
    // followed by the current version and version.dat. By the time of the upgrade start,
    // version.dat has been rewritten to hold only the task file.
    ASSERT_EQ(updater.starts.size(), 2u);
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/S", "vercheck.qnl"}));
    EXPECT_EQ(updater.starts[1].arguments, (std::vector<std::string>{"/E:2.41", "version.dat"}));
    EXPECT_EQ(updater.starts[1].taskFile, UpgradeTask()) << "version.dat holds the task file alone";
    EXPECT_EQ(platform::ReadWholeHostFile((app / "version.dat").string()), UpgradeTask());
    // When polls equals pollsWhileRunning, the check stopped polling once the upgrade had started
    // and did not wait for the updater to exit.
    EXPECT_EQ(updater.polls, updater.pollsWhileRunning) << "the upgrade is not waited for";
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(windowStates, (std::vector<std::string>{"minimised", "restored"}));
    // The fetch's task file is removed once the check is done.
    EXPECT_FALSE(Exists("vercheck.qnl"));
}

// A program folder the user may not write keeps nothing: the task files and version.dat come
// and go in the data folder, where the updater looks for them.
TEST_F(VersionCheckTest, APackagedInstallKeepsTheExchangeInTheDataFolder)
{
    const fs::path data = drive / "data";
    fs::create_directories(data);
    folders.DataFolder = "C:\\data\\";
    updater.dataHost = data;
    ServerAnnounces(std::pair{3, 0});
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::Upgrading);
    ASSERT_EQ(updater.starts.size(), 2u);
    // The first start carries the text of the packaged vercheck.qnl resource, even though no copy
    // of that file stays in the program folder.
    EXPECT_EQ(updater.starts[0].taskFile, pack.GetResource("vercheck.qnl")->text);
    EXPECT_EQ(updater.starts[0].folder, app.string()) << "the updater still runs in the program folder";
    EXPECT_EQ(updater.starts[1].taskFile, UpgradeTask());
    EXPECT_EQ(platform::ReadWholeHostFile((data / "version.dat").string()), UpgradeTask());
    // Afterwards only vlpro.pak and zlibvl.so remain in the program folder, so no task file or
    // version.dat was left there.
    for (const auto& entry : fs::directory_iterator(app))
        EXPECT_TRUE(entry.path().filename() == "vlpro.pak" || entry.path().filename() == "zlibvl.so") << entry.path();
}

// A release of 2.41 equals the installed one and gives NoNewVersion. A release of 1.90 is Older
// and gives VersionError with error #1. Neither case reaches the upgrade start or the end
// callback.
TEST_F(VersionCheckTest, ReleasesThatAreNotNewer)
{
    struct Case {
        std::pair<int, int> release;
        VersionCheckOutcome outcome;
        std::string shown;
    } cases[] = {
        {{2, 41},
         VersionCheckOutcome::NoNewVersion,
         "Velmora Professional Edition Message|There is no new version of Velmora Professional Edition available."
         "\r\n\r\nPlease try again later."},
        {{1, 90}, VersionCheckOutcome::VersionError, "Velmora Professional Edition Message|Version check error #1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.release.first) + "." + std::to_string(c.release.second));
        // Clearing the records for each row keeps the rows independent, and ServerAnnounces
        // replaces the previous row's script.
        messages.presenter.shown.clear();
        updater.starts.clear();
        ServerAnnounces(c.release);
        EXPECT_EQ(CheckForNewVersion(hooks), c.outcome);
        EXPECT_EQ(Shown(), (std::vector<std::string>{kAsk, c.shown}));
        EXPECT_EQ(updater.starts.size(), 1u);
        EXPECT_TRUE(Exists("version.dat")) << "left in place; the next check deletes it first";
        EXPECT_EQ(ends, 0);
    }
}

TEST_F(VersionCheckTest, NoAnswerFromTheServerIsAProblemEvenWithAnOldVersionDatLeftOver)
{
    // A stale version.dat announcing 3.0 is already in the program folder. The fetch writes no
    // fresh file, and the check still reports Problem, so the leftover file is not read as the
    // server's answer.
    vl::test::TestHome::WriteFile(app / "version.dat", *updater::WriteVersionDat({3, 0, "old", UpgradeTask()}));
    ServerAnnounces(std::nullopt);
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::Problem);
    EXPECT_EQ(
        Shown().back(),
        "Version Check|There was a problem with performing a version check.\r\n\r\nPlease ensure your connected to "
        "the internet, and that there is no firewall blocking communication.\r\n\r\nIf problems persist, visit "
        "our website and check for a new verison of Velmora Professional Edition.");
}

TEST_F(VersionCheckTest, DecliningTheQuestionOrTheOffer)
{
    // A single "no" to the connection question stops the check before any updater start or window
    // change.
    messages.presenter.Answer(false);
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::NotAsked);
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_TRUE(windowStates.empty());

    // 2.50 is newer than 2.41, so the offer is shown. The answers are "yes" to the connection
    // question and "no" to the offer. Unlike the not-newer cases, declining removes version.dat.
    ServerAnnounces(std::pair{2, 50});
    messages.presenter.Answer(true);
    messages.presenter.Answer(false);
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::OfferDeclined);
    EXPECT_FALSE(Exists("version.dat"));
    EXPECT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(ends, 0);
}

TEST_F(VersionCheckTest, TheLauncherIsSilentWhenNothingIsNewer)
{
    ServerAnnounces(std::pair{2, 41});
    // The launcher fetches with install.qnl instead of vercheck.qnl. It asks nothing first, shows
    // nothing when the release is not newer, and removes version.dat.
    EXPECT_EQ(LauncherVersionCheck(hooks), VersionCheckOutcome::NoNewVersion);
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/S", "install.qnl"}));
    EXPECT_FALSE(Exists("version.dat"));
    EXPECT_TRUE(windowStates.empty());
}

TEST_F(VersionCheckTest, TheLauncherRetriesWhenAskedThenUpgrades)
{
    int fetches = 0;
    // Replaces ServerAnnounces with a script of its own. The first /S fetch writes nothing, which
    // leads to the launcher's retry question. The second fetch writes a version.dat for 3.0.
    updater.onStart = [&](const UpdaterStart& start) {
        if (start.arguments.at(0) != "/S" || ++fetches < 2) return; // the first fetch brings nothing
        vl::test::TestHome::WriteFile(app / "version.dat", *updater::WriteVersionDat({3, 0, "today", UpgradeTask()}));
    };
    messages.presenter.Answer(true); // try again
    messages.presenter.Answer(true); // upgrade
    EXPECT_EQ(LauncherVersionCheck(hooks), VersionCheckOutcome::Upgrading);
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].starts_with("Version Check|There was a problem with checking for the latest version of "
                                     "Velmora Professional Edition."));
    EXPECT_TRUE(shown[0].ends_with("Would you like to attempt checking for the latest version again?"));
    EXPECT_TRUE(shown[1].starts_with("Check Version|There is a newer version of Velmora Professional Edition "
                                     "available:\r\n\r\nYour Version: 2.41\r\nNew Version: 3.0\r\n"));
    // There are three starts: two fetches, then the upgrade.
    ASSERT_EQ(updater.starts.size(), 3u);
    EXPECT_EQ(updater.starts[2].arguments, (std::vector<std::string>{"/E:2.41", "version.dat"}));
    EXPECT_EQ(ends, 1);
}

TEST_F(VersionCheckTest, TheLauncherGivesUpWhenNotAskedToRetry)
{
    // With no file from the server and a "no" to the retry question, there is a single fetch and
    // the outcome is Problem.
    ServerAnnounces(std::nullopt);
    messages.presenter.Answer(false);
    EXPECT_EQ(LauncherVersionCheck(hooks), VersionCheckOutcome::Problem);
    EXPECT_EQ(updater.starts.size(), 1u);
    EXPECT_EQ(ends, 0);
}

} // namespace
} // namespace vl::reports::test
