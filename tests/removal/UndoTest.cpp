#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::vector<std::string> Tag(const std::vector<std::string>& relative)
    {
        std::vector<std::string> paths;
        for (const auto& r : relative) {
            paths.push_back(File(r, "contents of " + r));
            Found(paths.back(), scan);
        }
        EXPECT_TRUE(Build());
        for (const auto& p : paths) report.SetTag(Position(p), kTagDelete, true);
        return paths;
    }

    // The same, removed to the Trash.
    std::vector<std::string> Remove(const std::vector<std::string>& relative)
    {
        const auto paths = Tag(relative);
        const auto summary = engine.StartDeletion(-1, false);
        EXPECT_EQ(summary.errorCount, 0);
        EXPECT_EQ(summary.journaled, int32_t(paths.size()));
        return paths;
    }

    std::vector<removal::JournalEntry> Entries() const
    {
        std::string error;
        const auto entries = engine.Journal().Read(error);
        EXPECT_TRUE(entries) << error;
        return entries ? *entries : std::vector<removal::JournalEntry>{};
    }

    static size_t Count(const std::filesystem::path& folder)
    {
        return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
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
    {
        removal::JournalBatch batch(journal, "r1");
        batch.Moving({strange, "/t/Trash", "x\ty", {7, 9}, 11}, "2024-05-01T10:00:00");
        ASSERT_TRUE(batch.Usable()) << batch.Error();
        EXPECT_EQ(batch.Recorded(), 1);
    }
    std::ofstream(journal.Path(), std::ios::app) << "r2\tbroken line\r\nr3\tt\t1\t2\t/p\t/t\t%G1\r\n";
    std::string error;
    const auto entries = journal.Read(error);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().removal, "r1");
    EXPECT_EQ(entries->front().time, "2024-05-01T10:00:00");
    EXPECT_EQ(entries->front().file.originalPath, strange);
    EXPECT_EQ(entries->front().file.trashName, "x\ty");
    EXPECT_EQ(entries->front().file.id, (platform::FileId{7, 9}));
    EXPECT_EQ(entries->front().file.birthTime, 11u);
}

// Journals written by earlier versions: seven fields, then eight with the change time after the
// move. Their files go back like any; one whose change time differs now (a program wrote to it
// in the Trash, or another file took its freed inode) cannot be told apart, and stays.
TEST_F(Undo, LinesOfEarlierVersionsAreUndoneToo)
{
    std::vector<platform::FoundFile> found(3);
    const char* names[] = {"a.tmp", "b.tmp", "c.tmp"};
    for (int i = 0; i < 3; ++i) {
        File(std::string("old/") + names[i], names[i]);
        ASSERT_TRUE(platform::RecordFoundFile((drive / "old").string(), names[i], found[i]));
    }
    const auto moved = platform::MoveToTrash(found);
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(moved[i].trashed);
        const auto& w = moved[i].where;
        struct stat st {};
        ASSERT_EQ(::lstat((Trash() / "files" / w.trashName).c_str(), &st), 0);
        lines += "1714550400.5-42\t2024-05-01T10:00:00\t" + std::to_string(w.id.device) + "\t" +
                 std::to_string(w.id.inode) + "\t" + w.originalPath + "\t" + w.trashFolder + "\t" + w.trashName;
        if (i > 0)
            lines += "\t" + std::to_string(uint64_t(st.st_ctim.tv_sec) * 1000000000u + uint64_t(st.st_ctim.tv_nsec));
        lines += "\r\n";
    }
    TestHome::WriteFile(engine.Journal().Path(), lines);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // a clock tick for the change time
    std::filesystem::permissions(Trash() / "files/c.tmp", std::filesystem::perms::owner_read);

    const removal::UndoSummary undo = engine.Journal().UndoLast();
    EXPECT_EQ(undo.removal, "1714550400.5-42");
    EXPECT_EQ(undo.restored, 2);
    EXPECT_EQ(TestHome::ReadFile(drive / "old/a.tmp"), "a.tmp");
    EXPECT_EQ(TestHome::ReadFile(drive / "old/b.tmp"), "b.tmp");
    EXPECT_FALSE(std::filesystem::exists(drive / "old/c.tmp"));
    EXPECT_TRUE(std::filesystem::exists(Trash() / "info/c.tmp.trashinfo"));
    EXPECT_NE(removal::UndoText(undo).find((drive / "old/c.tmp").string() +
                                           " was not put back: it has changed in the Trash, so it cannot be told "
                                           "from another file that took its name there; it stays in the Trash."),
              std::string::npos)
        << removal::UndoText(undo);
    const auto left = Entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].file.trashName, "c.tmp");
}

// What a program can still do to a file it held open when the file went to the Trash (it opened
// it after the batch's snapshot of open files, or /proc does not show it): none of it makes the
// file another, and the undo puts it back as it is now.
TEST_F(Undo, AFileAProgramChangedInTheTrashStillComesBack)
{
    engine.SetOpenFilesCall([] { return platform::OpenFileSet(); });
    const auto paths = Tag({"cache/mozilla/firefox/a.tmp", "cache/mozilla/firefox/b.tmp", "cache/c.tmp"});
    std::vector<int> held;
    for (const auto& p : paths) held.push_back(::open(Host(p).c_str(), O_RDWR | O_CLOEXEC));
    for (int fd : held) ASSERT_GE(fd, 0);
    EXPECT_EQ(engine.StartDeletion(-1, false).journaled, 3);
    for (const auto& p : paths) ASSERT_FALSE(std::filesystem::exists(Host(p)));

    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // a clock tick for the change time
    EXPECT_EQ(::lseek(held[0], 0, SEEK_END), 39);
    EXPECT_EQ(::write(held[0], " and more", 9), 9);         // written on
    EXPECT_EQ(::fchmod(held[1], 0400), 0);                  // its mode changed
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    EXPECT_EQ(::futimens(held[2], times), 0);               // touched
    for (int fd : held) ::close(fd);

    const removal::UndoSummary undo = engine.Journal().UndoLast();
    EXPECT_EQ(undo.restored, 3) << removal::UndoText(undo);
    EXPECT_TRUE(undo.notRestored.empty());
    EXPECT_EQ(TestHome::ReadFile(Host(paths[0])), "contents of cache/mozilla/firefox/a.tmp and more");
    EXPECT_EQ(TestHome::ReadFile(Host(paths[1])), "contents of cache/mozilla/firefox/b.tmp");
    EXPECT_EQ(TestHome::ReadFile(Host(paths[2])), "contents of cache/c.tmp");
    EXPECT_EQ(Count(Trash() / "files"), 0u);
    EXPECT_EQ(Count(Trash() / "info"), 0u);
    EXPECT_TRUE(Entries().empty());
}

// Between a removal and its undo a folder on a file's way was replaced by a link to another
// folder: the undo does not follow it; the file stays in the Trash with its record until the
// way is a folder again.
TEST_F(Undo, AFolderSwappedForALinkKeepsTheFileInTheTrash)
{
    const struct {
        const char* root;
        const char* swapped;   // the folder a link takes the place of
        size_t behindLink;     // files whose way goes through it
    } cases[] = {{"one", "one/junk/deep", 1}, {"two", "two/junk", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swapped);
        const std::string root = c.root;
        const auto paths = Remove({root + "/junk/deep/a.tmp", root + "/junk/b.tmp", root + "/other/c.tmp"});
        const std::filesystem::path documents = drive / (root + "-Documents");
        TestHome::WriteFile(documents / "letter.txt", "mine");
        std::filesystem::remove_all(drive / c.swapped);
        std::filesystem::create_directory_symlink(documents, drive / c.swapped);

        removal::UndoSummary undo = engine.Journal().UndoLast();
        EXPECT_EQ(undo.restored, int32_t(3 - c.behindLink));
        ASSERT_EQ(undo.notRestored.size(), c.behindLink);
        for (const auto& [path, outcome] : undo.notRestored)
            EXPECT_EQ(outcome.state, platform::RestoreState::LinkOnPath) << path;
        EXPECT_EQ(Count(documents), 1u) << "nothing was written through the link";
        EXPECT_EQ(TestHome::ReadFile(Trash() / "files/a.tmp"), "contents of " + root + "/junk/deep/a.tmp");
        EXPECT_TRUE(std::filesystem::exists(Trash() / "info/a.tmp.trashinfo"));
        EXPECT_EQ(TestHome::ReadFile(Host(paths[2])), "contents of " + root + "/other/c.tmp");
        EXPECT_NE(removal::UndoText(undo).find(Host(paths[0]).string() +
                                               " was not put back: a folder on its way has been replaced by a "
                                               "symbolic link since; it stays in the Trash."),
                  std::string::npos)
            << removal::UndoText(undo);
        EXPECT_EQ(Entries().size(), c.behindLink);

        // With its record it goes back once the way is made of folders again.
        std::filesystem::remove(drive / c.swapped);
        undo = engine.Journal().UndoLast();
        EXPECT_EQ(undo.restored, int32_t(c.behindLink)) << removal::UndoText(undo);
        EXPECT_EQ(TestHome::ReadFile(Host(paths[0])), "contents of " + root + "/junk/deep/a.tmp");
        EXPECT_EQ(TestHome::ReadFile(Host(paths[1])), "contents of " + root + "/junk/b.tmp");
        EXPECT_EQ(Count(documents), 1u);
        EXPECT_EQ(Count(Trash() / "files"), 0u);
        EXPECT_TRUE(Entries().empty());
    }
}

// Root's file in a shared, sticky folder: its folder went, and another user planted a link to a
// folder of their choice in its place. Root's undo must not put the file there.
TEST_F(Undo, RootsUndoDoesNotFollowAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can plant a link owned by another user";
    const uid_t other = 65534;   // nobody
    const std::filesystem::path shared = drive / "shared", chosen = drive / "chosen";
    for (const auto& folder : {home.Root(), drive})
        std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    std::filesystem::create_directories(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    const auto paths = Remove({"shared/session/state.tmp"});
    std::filesystem::remove(shared / "session");   // emptied by the removal, then cleared away
    std::filesystem::create_directories(chosen);
    ASSERT_EQ(::chown(chosen.c_str(), other, other), 0);

    // The link is made by the other user, in a process of their own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        ::_exit(::symlink(chosen.c_str(), (shared / "session").c_str()) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not plant the link";
    struct stat link {};
    ASSERT_EQ(::lstat((shared / "session").c_str(), &link), 0);
    ASSERT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(link.st_uid, other);

    const removal::UndoSummary undo = engine.Journal().UndoLast();
    EXPECT_EQ(undo.restored, 0);
    ASSERT_EQ(undo.notRestored.size(), 1u);
    EXPECT_EQ(undo.notRestored[0].second.state, platform::RestoreState::LinkOnPath);
    EXPECT_TRUE(std::filesystem::is_empty(chosen));
    EXPECT_EQ(TestHome::ReadFile(Trash() / "files/state.tmp"), "contents of shared/session/state.tmp");
    EXPECT_EQ(Entries().size(), 1u);
}

// A kill in the middle of a journal write leaves a line without its end. Whatever comes next
// starts a line of its own, so the next removal comes back whole; a cut line that the killed
// run's mark does not account for (an earlier version's) is named by the undo.
TEST_F(Undo, ALineCutShortByAKillSwallowsNoLaterLine)
{
    const struct {
        const char* name;
        std::string folder;
        std::string cut;
        bool marked;   // the killed run's lock file says where its batch began
        size_t named;
    } cases[] = {
        {"this version, killed in a batch", "now",
         "2\t1714550400.5-42\t2024-05-01T10:00:00\t2049\t123\t0\t/home/ann/x.tmp\t/home/ann/.local/share/Trash\tx.t",
         true, 0},
        {"an earlier version", "then", "1714550400.5-42\t2024-05-01T10:00:00\t2049\t123\t/home/ann/x.tmp\t/home/ann/.local/sh",
         false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome::WriteFile(engine.Journal().Path(), c.cut);
        TestHome::WriteFile(engine.Journal().LockPath(), c.marked ? "0\n" : "");
        std::vector<std::string> names;
        for (const char* name : {"1.tmp", "2.tmp", "3.tmp", "4.tmp", "5.tmp"}) names.push_back(c.folder + "/" + name);
        const auto paths = Remove(names);

        const removal::UndoSummary undo = engine.Journal().UndoLast();
        EXPECT_EQ(undo.restored, 5) << removal::UndoText(undo);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(TestHome::ReadFile(Host(paths[i])), "contents of " + names[i]) << names[i];
        EXPECT_EQ(Count(Trash() / "files"), 0u);
        ASSERT_EQ(undo.unreadable.size(), c.named);
        if (c.named) {
            EXPECT_NE(removal::UndoText(undo).find("This line of the record of removals could not be read"),
                      std::string::npos);
            EXPECT_NE(removal::UndoText(undo).find("/home/ann/.local/sh"), std::string::npos);
        }
        EXPECT_EQ(TestHome::ReadFile(engine.Journal().Path()), "") << "settled, or said and dropped";
    }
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
