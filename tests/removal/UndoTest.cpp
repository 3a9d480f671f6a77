#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "removal/RemovalEngine.h"
#include "removal/RemovalJournal.h"
#include "report/ReportTestFixture.h"

namespace vl::test {
namespace {

using namespace report;
using removal::RemovalEngine;
using removal::RemovalJournal;

struct UndoView : removal::RemovalView {
    std::optional<bool> answer;   // what the report's buttons answer; none: no Undo offered
    std::vector<std::string> reports;
    std::optional<bool> ReportWithUndo(std::string_view text) override
    {
        reports.emplace_back(text);
        return answer;
    }
};

// Removals to the real Trash of a temporary home, and their undo.
class Undo : public ReportFixture {
protected:
    UndoView view;
    RemovalEngine engine{report, settings, messages.service, pacing, view};
    int scan = 0;

    void SetUp() override { scan = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP"); }

    std::filesystem::path Trash() const { return home.Root() / "home/.local/share/Trash"; }

    // Files with distinct contents, found, built into the report and Delete-tagged.
    std::vector<std::string> Remove(const std::vector<std::string>& relative)
    {
        std::vector<std::string> paths;
        for (const auto& r : relative) {
            paths.push_back(File(r, "contents of " + r));
            Found(paths.back(), scan);
        }
        EXPECT_TRUE(Build());
        for (const auto& p : paths) report.SetTag(Position(p), kTagDelete, true);
        const auto summary = engine.StartDeletion(-1, false);
        EXPECT_EQ(summary.errorCount, 0);
        EXPECT_EQ(summary.journaled, int32_t(paths.size()));
        return paths;
    }
};

TEST_F(Undo, PutsARemovalBackByteForByteAndEmptiesItsTrashRecords)
{
    const auto paths = Remove({"junk/a.tmp", "junk/deep/b.tmp", "other/c.tmp"});
    for (const auto& p : paths) ASSERT_FALSE(std::filesystem::exists(Host(p)));
    // A whole folder that went meanwhile is made again.
    std::filesystem::remove_all(drive / "junk/deep");

    const RemovalJournal& journal = engine.Journal();
    EXPECT_EQ(journal.Path(), (home.Home() / ".local/state/velmora/removals").string());
    const removal::UndoSummary undo = journal.UndoLast();
    EXPECT_EQ(undo.restored, 3);
    EXPECT_TRUE(undo.notRestored.empty());
    EXPECT_EQ(test::TestHome::ReadFile(Host(paths[0])), "contents of junk/a.tmp");
    EXPECT_EQ(test::TestHome::ReadFile(Host(paths[1])), "contents of junk/deep/b.tmp");
    EXPECT_EQ(test::TestHome::ReadFile(Host(paths[2])), "contents of other/c.tmp");
    EXPECT_TRUE(std::filesystem::is_empty(Trash() / "files"));
    EXPECT_TRUE(std::filesystem::is_empty(Trash() / "info"));
    EXPECT_EQ(journal.LastRemoval(), "");
    EXPECT_EQ(removal::UndoText(undo), "Velmora Professional has put back 3 files where they were.");
    EXPECT_EQ(removal::UndoText(journal.UndoLast()), "There is no removal to the Trash to undo.");
}

TEST_F(Undo, NeverOverwritesAndKeepsWhatCouldNotGoBackForALaterTry)
{
    const auto paths = Remove({"junk/a.tmp", "junk/b.tmp", "junk/c.tmp"});
    TestHome::WriteFile(Host(paths[0]), "a new file");   // appeared since
    std::filesystem::remove(Trash() / "files/b.tmp");     // the Trash was emptied of it
    std::filesystem::remove(Trash() / "files/c.tmp");     // ...and another file took its name there,
    // often with the freed inode number: only its change time, a clock tick later, differs.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TestHome::WriteFile(Trash() / "files/c.tmp", "someone else's");

    const removal::UndoSummary undo = engine.Journal().UndoLast();
    EXPECT_EQ(undo.restored, 0);
    ASSERT_EQ(undo.notRestored.size(), 3u);
    EXPECT_EQ(test::TestHome::ReadFile(Host(paths[0])), "a new file");
    EXPECT_EQ(test::TestHome::ReadFile(Trash() / "files/a.tmp"), "contents of junk/a.tmp");
    EXPECT_TRUE(std::filesystem::exists(Trash() / "info/a.tmp.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(Host(paths[2])));
    EXPECT_EQ(test::TestHome::ReadFile(Trash() / "files/c.tmp"), "someone else's");
    const std::string text = removal::UndoText(undo);
    EXPECT_NE(text.find(Host(paths[0]).string() + " was not put back: another file has taken its place since; it "
                                                  "stays in the Trash."),
              std::string::npos);
    EXPECT_NE(text.find(Host(paths[1]).string() + " was not put back: the Trash no longer holds it."), std::string::npos);

    // Only the file that stays in the Trash keeps its record; once its place is free it goes back.
    std::string error;
    const auto left = engine.Journal().Read(error);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(left->front().file.originalPath, Host(paths[0]).string());
    std::filesystem::remove(Host(paths[0]));
    EXPECT_EQ(engine.Journal().UndoLast().restored, 1);
    EXPECT_EQ(test::TestHome::ReadFile(Host(paths[0])), "contents of junk/a.tmp");
}

TEST_F(Undo, TakesBackOnlyTheLastRemoval)
{
    const auto first = Remove({"junk/a.tmp"});
    const auto firstName = engine.Journal().LastRemoval();
    const auto second = Remove({"junk/b.tmp", "junk/c.tmp"});
    EXPECT_NE(engine.Journal().LastRemoval(), firstName);
    EXPECT_EQ(engine.Journal().UndoLast().restored, 2);
    EXPECT_TRUE(std::filesystem::exists(Host(second[0])));
    EXPECT_FALSE(std::filesystem::exists(Host(first[0])));
    EXPECT_EQ(engine.Journal().LastRemoval(), firstName);
}

TEST_F(Undo, TheRemovalReportOffersUndoForTrashedFilesOnly)
{
    view.answer = true;
    const auto paths = Remove({"junk/a.tmp", "junk/b.tmp"});
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.reports[0].find("Velmora Professional has sucessfully sent 2 files and folders to the Recycle Bin"),
              0u);
    for (const auto& p : paths) EXPECT_TRUE(std::filesystem::exists(Host(p)));
    ASSERT_FALSE(messages.presenter.shown.empty());
    EXPECT_EQ(messages.presenter.shown.back().title, "Undo");
    EXPECT_EQ(messages.presenter.shown.back().text, "Velmora Professional has put back 2 files where they were.");

    // Deleted at once: nothing can be taken back, so the report is the plain message.
    settings.DefaultDelete = 0;
    const std::string gone = File("junk/d.tmp");
    Found(gone, scan);
    ASSERT_TRUE(Build());
    report.SetTag(Position(gone), kTagDelete, true);
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.journaled, 0);
    EXPECT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(messages.presenter.shown.back().title, "Removal Report");
}

TEST_F(Undo, JournalKeepsAnyBytesOfAPathAndSkipsDamagedLines)
{
    const std::string strange = home.Root().string() + "/a\tb%41\r\nc\xff.tmp";
    const RemovalJournal journal((home.Root() / "state/removals").string());
    std::string error;
    ASSERT_TRUE(journal.Record("r1", {{strange, "/t/Trash", "x\ty", {7, 9}}}, error)) << error;
    std::ofstream(journal.Path(), std::ios::app) << "r2\tbroken line\r\nr3\tt\t1\t2\t/p\t/t\t%G1\r\n";
    const auto entries = journal.Read(error);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().removal, "r1");
    EXPECT_EQ(entries->front().file.originalPath, strange);
    EXPECT_EQ(entries->front().file.trashName, "x\ty");
    EXPECT_EQ(entries->front().file.id, (platform::FileId{7, 9}));
}

TEST_F(Undo, AJournalThatCannotBeWrittenIsSaidOnceAndTheFilesStillGo)
{
    const std::filesystem::path blocker = home.Root() / "blocked";
    TestHome::WriteFile(blocker, "a file where the journal's folder should be");
    engine.SetJournal(RemovalJournal((blocker / "removals").string()));
    view.answer = true;
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        paths.push_back(File("junk/f" + std::to_string(i) + ".tmp"));
        Found(paths.back(), scan);
    }
    ASSERT_TRUE(Build());
    for (const auto& p : paths) report.SetTag(Position(p), kTagDelete, true);
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(summary.journaled, 0);
    EXPECT_TRUE(view.reports.empty());   // nothing to take back: no Undo offered
    int said = 0;
    for (const auto& r : messages.presenter.shown) said += r.tag == 15;
    EXPECT_EQ(said, 1);
    for (const auto& p : paths) EXPECT_FALSE(std::filesystem::exists(Host(p)));
}

} // namespace
} // namespace vl::test
