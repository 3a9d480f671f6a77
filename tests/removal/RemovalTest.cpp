#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "removal/RemovalEngine.h"
#include "report/ReportTestFixture.h"

namespace vl::test {
namespace {

using namespace report;
using removal::RemovalEngine;

struct RecordingRemovalView : removal::RemovalView {
    std::vector<std::string> progress;
    std::string caption, status;
    bool ended = false;
    std::function<void(int64_t)> onBar;
    void Begin(std::string_view c, std::string_view s) override
    {
        caption = c;
        status = s;
    }
    void PhaseBar(int64_t value, int64_t) override
    {
        if (onBar) onBar(value);
    }
    void ProgressText(std::string_view text) override { progress.emplace_back(text); }
    void End() override { ended = true; }
};

class Removal : public ReportFixture {
protected:
    RecordingRemovalView removalView;
    RemovalEngine engine{report, settings, messages.service, pacing, removalView};
    std::vector<size_t> batches;
    int scan = 0;

    void SetUp() override
    {
        scan = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
        engine.SetTrashCall([this](const std::vector<std::string>& paths) {
            batches.push_back(paths.size());
            return platform::MoveToTrash(paths);
        });
    }

    std::vector<std::string> Files(int count, const std::string& folder = "junk")
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(File(folder + "/f" + std::to_string(i) + ".tmp", "12345678"));
            Found(paths.back(), scan);
        }
        EXPECT_TRUE(Build());
        for (const auto& p : paths) report.SetTag(Position(p), kTagDelete, true);
        return paths;
    }

    std::filesystem::path Trash() const { return home.Root() / "home/.local/share/Trash"; }

    const MessageRequest* Shown(const std::string& title) const
    {
        for (const auto& r : messages.presenter.shown)
            if (r.title == title) return &r;
        return nullptr;
    }
};

TEST_F(Removal, TrashesInBatchesOf200AndCanBeRestored)
{
    const auto paths = Files(450);
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(batches, (std::vector<size_t>{200, 200, 50}));
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(summary.bytes, 450 * 8);
    EXPECT_EQ(report.delFileCount, 0);
    EXPECT_EQ(report.Tree().ChildCount(report.Tree().FindKey("scnTemp File#")), 0);
    for (const auto& p : paths) EXPECT_FALSE(PathExists(p));

    // Each trashed file has its info, pointing back where it came from.
    std::ifstream info(Trash() / "info/f7.tmp.trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    EXPECT_NE(text.str().find("Path=" + Host(paths[7]).string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Trash() / "files/f7.tmp"));

    const MessageRequest* r = Shown("Removal Report");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, 5u);
    EXPECT_EQ(r->text, "Velmora Professional has sucessfully sent 450 files and folders to the Recycle Bin,  with No "
                       "errors occuring during the removal progress.\r\n\r\nThe total size of the 450 files removed was "
                       "3 Kb");
    EXPECT_EQ(removalView.caption, "Deletion Progress");
    EXPECT_TRUE(removalView.ended);
}

TEST_F(Removal, AVanishedFileIsAnErrorButLeavesTheReport)
{
    const auto paths = Files(3);
    std::filesystem::remove(Host(paths[1]));
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 1);
    EXPECT_EQ(Entry(paths[1]), kNoEntry);
    const MessageRequest* gone = Shown("Delete");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->text, paths[1] + " was not found!");
    EXPECT_EQ(gone->tag, 6u);
    EXPECT_NE(Shown("Removal Report")->text.find("sent 2 files and folders to the Recycle Bin,  with One error "),
              std::string::npos);
}

TEST_F(Removal, AFileInATrashFolderIsNotTrashedAgain)
{
    home.MapDrive('D', home.Home());
    TestHome::WriteFile(Trash() / "files/old.tmp", "old");
    const std::string inTrash = "D:\\.local\\share\\Trash\\files\\old.tmp";
    const std::string other = File("junk/x.tmp");
    Found(inTrash, scan);
    Found(other, scan);
    ASSERT_TRUE(Build());
    report.SetTag(Position(inTrash), kTagDelete, true);
    report.SetTag(Position(other), kTagDelete, true);
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(batches, std::vector<size_t>{1});
    EXPECT_TRUE(std::filesystem::exists(Trash() / "files/old.tmp"));
    EXPECT_EQ(Entry(inTrash), kNoEntry);
    EXPECT_NE(Shown("Removal Report")->text.find("sent 2 files"), std::string::npos);
}

TEST_F(Removal, ImmediateDeletionInAnUnwritableFolderKeepsTheEntry)
{
    settings.DefaultDelete = 0;
    const auto paths = Files(2, "locked");
    const auto folder = drive / "locked";
    bool guarded;
    if (geteuid() == 0)
        guarded = std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
    else
        guarded = (std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec),
                   true);
    if (!guarded) GTEST_SKIP() << "cannot make a folder unwritable here";
    const auto summary = engine.StartDeletion(Position(paths[0]), false);
    if (geteuid() == 0)
        std::system(("chattr -i '" + folder.string() + "'").c_str());
    else
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

    EXPECT_EQ(summary.errorCount, 1);
    EXPECT_TRUE(std::filesystem::exists(Host(paths[0])));
    EXPECT_NE(Entry(paths[0]), kNoEntry);
    const MessageRequest* failure = Shown("Delete");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->tag, 9u);
    EXPECT_EQ(failure->text.rfind(paths[0] + " could not be modified due to:\r\n\r\n", 0), 0u);
    EXPECT_NE(failure->text.find("  (ERR #"), std::string::npos);
    EXPECT_TRUE(batches.empty());
    EXPECT_NE(Shown("Removal Report")->text.find("deleted No files and folders,  with One error "),
              std::string::npos);

    // Writable again, the other file goes at once.
    engine.StartDeletion(Position(paths[1]), false);
    EXPECT_FALSE(std::filesystem::exists(Host(paths[1])));
    EXPECT_EQ(Entry(paths[1]), kNoEntry);
}

TEST_F(Removal, TheProbeNeverReplacesAFile)
{
    const auto paths = Files(1);
    const auto probe = drive / "junk/tmp12345.tmp";
    TestHome::WriteFile(probe, "precious");
    settings.DefaultDelete = 0;
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_FALSE(std::filesystem::exists(Host(paths[0])));
    std::ifstream in(probe);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");
    EXPECT_FALSE(std::filesystem::exists(drive / "junk/tmp12346.tmp"));
}

TEST_F(Removal, ACancelHandsOverTheQueuedFilesAndShowsNoReport)
{
    const auto paths = Files(250);
    // The removal point of item 230 sees the window closed.
    removalView.onBar = [this](int64_t value) {
        if (value == 230) pacing.Cancel();
    };
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(batches, (std::vector<size_t>{200, 30}));
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        // Every file either left with its entry or stayed with it.
        EXPECT_EQ(PathExists(paths[i]), Entry(paths[i]) != kNoEntry);
        EXPECT_EQ(PathExists(paths[i]), i >= 230);
    }
    EXPECT_EQ(Shown("Removal Report"), nullptr);
    EXPECT_FALSE(report.Tree().UpdatesLocked());
    EXPECT_EQ(report.delFileCount, 20);
}

TEST_F(Removal, ScopeOfACategoryAndTheFlushPath)
{
    const auto paths = Files(2);
    const std::string loose = File("elsewhere/y.tmp");
    const int otherScan = AddScan("Other#", AddCategory("Other"), 80, "TMP");
    Found(loose, otherScan);
    ASSERT_TRUE(Build());
    for (const auto& p : {paths[0], paths[1], loose}) report.SetTag(Position(p), kTagDelete, true);
    engine.StartDeletion(report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files")), true);
    EXPECT_FALSE(PathExists(paths[0]));
    EXPECT_TRUE(PathExists(loose));
    EXPECT_EQ(report.delFileCount, 1);

    int64_t bytes = -5;
    EXPECT_EQ(engine.RemoveItem("#F", bytes), 0);   // nothing queued
    EXPECT_EQ(bytes, 0);
}

TEST(RemovalReport, Texts)
{
    EXPECT_EQ(RemovalEngine::ReportText(false, 1, 1, 2048),
              "Velmora Professional has sucessfully deleted One file and folder,  with One error occuring during the "
              "removal progress.\r\n\r\nThe total size of the One file removed was 2 Kb");
    EXPECT_EQ(RemovalEngine::ReportText(true, 0, 2, 0).substr(0, 100),
              "Velmora Professional has sucessfully sent No files and folders to the Recycle Bin,  with 2 errors oc");
}

} // namespace
} // namespace vl::test
