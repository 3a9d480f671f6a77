/*
 * Exercises the report's tags: Delete and Free tags with their running totals, locks kept in the
 * hidden lock list file, bulk tag commands and entry size refreshes. The Tags fixture builds one
 * report with two temp files of 2048 and 100 bytes and a log file of 10 bytes. Each test toggles
 * or sets tags by tree position and reads back pictures, totals, shown messages and the lock
 * file's text. Several tests make the lock list unreadable, unwritable or invalid, to pin that
 * such a list is not overwritten and that every file then counts as locked. A separate LockList
 * test pins how unlocking reorders the list.
 */
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "report/ReportTestFixture.h"
#include "report/TagWizard.h"
#include "support/Unreadable.h"

namespace vl::test {
namespace {

using namespace report;

// A folder nobody may write into: chmod for a user, the immutable flag for root (who ignores
// permission bits).
class UnwritableFolder {
public:
    // For root, the immutable flag is set through chattr, and ok_ reports whether that command
    // succeeded. For a user, the owner keeps only read and execute rights, which is taken as
    // success.
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder))
    {
        if (geteuid() == 0)
            ok_ = std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
        else {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            ok_ = true;
        }
    }
    // Undoes the constructor's change so later writes into the folder succeed again. For a user,
    // it gives the owner all rights.
    ~UnwritableFolder()
    {
        if (geteuid() == 0)
            std::system(("chattr -i '" + folder_.string() + "' 2>/dev/null").c_str());
        else
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path folder_;
    // Stays false unless the constructor managed to lock the folder; the test using it skips when
    // it is false.
    bool ok_ = false;
};

class Tags : public ReportFixture {
protected:
    int tempScan = 0, logScan = 0;
    std::string a, b, log;

    // a and b are found by the temp scan at 80 and the log by the log scan at 30. Build must
    // succeed before any test reads positions.
    void SetUp() override
    {
        const int cat = AddCategory("Temporary Files");
        tempScan = AddScan("Temp File#", cat, 80, "TMP");
        logScan = AddScan("Log File#", cat, 30, "LOG");
        a = File("data/a.tmp", std::string(2048, 'x'));
        b = File("data/b.tmp", std::string(100, 'x'));
        log = File("logs/c.log", std::string(10, 'x'));
        Found(a, tempScan);
        Found(b, tempScan);
        Found(log, logScan);
        ASSERT_TRUE(Build());
    }

    // The exact first line a valid lock list must have. Its lower-case spelling counts as invalid
    // in LoadingTheLockList.
    std::string Header() const { return "[HIDDEN FILE LIST]\r\n"; }
};

TEST_F(Tags, LockingADeleteEntryLowersTheTotalsFirst)
{
    // Tagging both temp files gives 2 files of 2048 + 100 = 2148 bytes, summarised as 2 Kb.
    report.ToggleTag(Position(a));
    report.ToggleTag(Position(b));
    EXPECT_EQ(report.delFileCount, 2);
    EXPECT_EQ(report.delFileSize, 2148);
    EXPECT_EQ(view.summaries.back(), "     2 tagged consuming 2 Kb");

    // Locking a tagged file takes it out of the delete totals first, leaving b's 1 file and 100
    // bytes. It also writes a's path in lower case with a CRLF ending.
    report.ToggleLock(Position(a));
    EXPECT_EQ(Picture(a), kPictureLock);
    EXPECT_EQ(report.delFileCount, 1);
    EXPECT_EQ(report.delFileSize, 100);
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\a.tmp\r\n");

    report.ToggleTag(Position(b));
    EXPECT_EQ(view.summaries.back(), "     No tagged files");

    // A locked file refuses the Delete toggle.
    report.ToggleTag(Position(a));
    EXPECT_EQ(Picture(a), kPictureLock);
    ASSERT_FALSE(messages.presenter.shown.empty());
    EXPECT_EQ(messages.presenter.shown.back().title, "Locked File");
}

TEST_F(Tags, FreeUsesTheCachedPercentage)
{
    // The entry key ends in = and three digits holding the percentage worked out at build time.
    const std::string key = report.Tree()[Entry(a)].key;
    ASSERT_EQ(key.substr(key.size() - 4), "=080");
    // Gone from disk, a fresh evaluation would give 0 and the Critical band.
    std::filesystem::remove(Host(a));
    // Free is set after Delete so that the picture is recomputed. It comes from the cached 80 in
    // the key rather than from the removed file, hence Safe and an unchanged key.
    report.SetTag(Position(a), kTagDelete, false);
    report.SetTag(Position(a), kTagFree, false);
    EXPECT_EQ(Picture(a), kPictureSafe);
    EXPECT_EQ(report.Tree()[Entry(a)].key, key);
}

TEST_F(Tags, SettingTheCurrentTagChangesNothing)
{
    report.SetTag(Position(a), kTagDelete, false);
    // The number of summary refreshes so far; setting Delete a second time must neither add one
    // nor change the count.
    const size_t refreshes = view.summaries.size();
    report.SetTag(Position(a), kTagDelete, false);
    EXPECT_EQ(view.summaries.size(), refreshes);
    EXPECT_EQ(report.delFileCount, 1);
    // An unknown code must not disturb the totals either.
    report.SetTag(Position(a), 7, false);
    EXPECT_EQ(report.delFileCount, 1);
    EXPECT_EQ(Picture(a), kPictureDelete);
}

TEST_F(Tags, OnePathLockedTwiceIsUnlockedOnce)
{
    // Being found again by the log scan gives a a second tree entry, the last child of that scan.
    Found(a, logScan);   // the same file found a second time
    ASSERT_TRUE(Build());
    const EntryId second = report.Tree().Children(report.Tree().FindKey("scnLog File#")).back();
    ASSERT_EQ(report.Tree()[second].text, a);
    // Each entry's lock writes its own line, so the same path appears twice.
    report.ToggleLock(Position(a));
    report.ToggleLock(report.Tree().PositionOf(second));
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\a.tmp\r\nc:\\data\\a.tmp\r\n");

    // Unlocking the first entry removes one line and leaves the second entry locked.
    report.ToggleLock(Position(a));
    EXPECT_NE(Picture(a), kPictureLock);
    EXPECT_EQ(report.Tree()[second].picture, kPictureLock);
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\a.tmp\r\n");

    report.ToggleLock(report.Tree().PositionOf(second));
    EXPECT_EQ(LockFile(), Header());
}

TEST_F(Tags, LoadingTheLockList)
{
    // content is written to the lock file, and answer is what the scripted question returns.
    // question says whether the invalid-list question must appear, and fileStays whether the file
    // survives the load.
    struct Case {
        const char* name;
        std::string content;
        bool answer;
        std::vector<std::string> expected;
        bool question;
        bool fileStays;
    } cases[] = {
        {"valid, a deleted file dropped", Header() + "C:\\DATA\\A.TMP\r\nc:\\gone.tmp\r\n" + log + "\n", true,
         {"c:\\data\\a.tmp", "c:\\logs\\c.log"}, false, true},
        {"lower-case header, kept on No", "[hidden file list]\r\nc:\\data\\a.tmp\r\n", false, {}, true, true},
        {"lower-case header, deleted on Yes", "[hidden file list]\r\nc:\\data\\a.tmp\r\n", true, {}, true, false},
        {"empty file", "", false, {}, true, true},
    };
    // In the valid case, paths come back lower-cased, a line ending in \n alone is accepted, and
    // the line of a file that no longer exists is dropped. An invalid header or an empty file
    // yields no entries and the question, whose Yes deletes the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome::WriteFile(drive / "app/hidlist.dat", c.content);
        messages.presenter.shown.clear();
        messages.presenter.Answer(c.answer);
        report.Locks().LoadHiddenList(messages.service);
        EXPECT_EQ(report.Locks().Entries(), c.expected);
        EXPECT_EQ(!messages.presenter.shown.empty(), c.question);
        if (c.question) {
            EXPECT_EQ(messages.presenter.shown[0].title, "Hidden File List");
            EXPECT_EQ(messages.presenter.shown[0].text,
                      "Hidden File List file is not valid!\r\nDelete the file and create a new hidden list?");
        }
        EXPECT_EQ(std::filesystem::exists(drive / "app/hidlist.dat"), c.fileStays);
        // Answers are cleared after each case so an unused answer does not carry into the next.
        messages.presenter.answers.clear();
    }

    // The dropped line is gone at the next write.
    TestHome::WriteFile(drive / "app/hidlist.dat", Header() + "c:\\gone.tmp\r\nc:\\data\\a.tmp\r\n");
    // Loading drops c:\gone.tmp. The next write, caused by locking b, rewrites the file from the
    // loaded entries, so the dropped line is gone.
    report.Locks().LoadHiddenList(messages.service);
    report.ToggleLock(Position(b));
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\a.tmp\r\nc:\\data\\b.tmp\r\n");
}

// Linux names may hold line breaks and wildcard characters: a lock names its file exactly,
// survives a reload, and goes when that file goes, whatever else matches a pattern.
TEST_F(Tags, LocksOfNamesWithLineBreaksAndWildcardsAreKeptAsTheyStand)
{
    // One name holds CR LF and the other a literal asterisk. patx.tmp exists so that the asterisk
    // would match another file if it were read as a pattern.
    const std::string split = File("data/two\r\nlines.tmp"), star = File("data/pat*.tmp");
    File("data/patx.tmp");
    Found(split, tempScan);
    Found(star, tempScan);
    ASSERT_TRUE(Build());
    report.ToggleLock(Position(split));
    report.ToggleLock(Position(star));
    // The name with a line break is written with a leading backslash and its CR LF as %0D%0A, so
    // each entry stays on one line. The asterisk is stored as it is.
    EXPECT_EQ(LockFile(), Header() + "\\c:\\data\\two%0D%0Alines.tmp\r\nc:\\data\\pat*.tmp\r\n");

    // Reloading decodes the escaped line back to the real name, and a fresh Build marks both files
    // locked again.
    report.Locks().LoadHiddenList(messages.service);
    EXPECT_EQ(report.Locks().Entries(), (std::vector<std::string>{"c:\\data\\two\r\nlines.tmp", "c:\\data\\pat*.tmp"}));
    ASSERT_TRUE(Build());
    EXPECT_EQ(Picture(split), kPictureLock);
    EXPECT_EQ(Picture(star), kPictureLock);

    // Once pat*.tmp itself is gone its line is dropped on reload, although patx.tmp still exists.
    std::filesystem::remove(Host(star));
    report.Locks().LoadHiddenList(messages.service);
    EXPECT_EQ(report.Locks().Entries(), (std::vector<std::string>{"c:\\data\\two\r\nlines.tmp"}));
}

TEST_F(Tags, AListThatCannotBeReadIsNeverWrittenOver)
{
    const std::string before = Header() + "c:\\data\\a.tmp\r\nc:\\logs\\c.log\r\n";
    TestHome::WriteFile(drive / "app/hidlist.dat", before);
    {
        // While the file is unreadable, loading leaves the list empty. The lock on b is held in
        // memory but not written, so the file keeps its old lines.
        Unreadable unreadable(drive / "app/hidlist.dat");
        ASSERT_TRUE(unreadable.Active());
        report.Locks().LoadHiddenList(messages.service);
        EXPECT_TRUE(report.Locks().Empty());
        report.ToggleLock(Position(b));
    }
    EXPECT_EQ(Picture(b), kPictureLock) << "the lock holds for this run";
    EXPECT_EQ(LockFile(), before);
    // Once the file reads again it is reloaded, and the next lock toggle writes it with the old
    // lines kept and b appended.
    report.Locks().LoadHiddenList(messages.service);
    report.SetTag(Position(b), 10, false);
    report.ToggleLock(Position(b));
    EXPECT_EQ(LockFile(), before + "c:\\data\\b.tmp\r\n") << "written again once it reads";
}

// A lock list that exists but cannot be read protects more, not less: the user hears which file
// and why, and every file counts as locked for Delete tags until the list reads again. The
// report still shows the files.
TEST_F(Tags, AListThatCannotBeReadLocksEveryFileUntilItReads)
{
    TestHome::WriteFile(drive / "app/hidlist.dat", Header() + "c:\\data\\a.tmp\r\n");
    // An empty type derived from TagWizardView is enough to run the wizard search.
    struct : TagWizardView {} wizardView;
    // Runs the tag wizard with the choices the settings give by default; the Delete tags it sets
    // show which files count as locked.
    auto wizardDefaults = [&] {
        TagWizardSearch(report, settings, nullptr, wizardView).Begin(TagWizardChoices::FromSettings(settings));
    };
    {
        Unreadable unreadable(drive / "app/hidlist.dat");
        ASSERT_TRUE(unreadable.Active());
        messages.presenter.shown.clear();
        // Building with the unreadable list shows exactly one message, naming the file, the
        // system's reason and that every file counts as locked. Both temp files still appear in
        // the tree.
        ASSERT_TRUE(Build());
        ASSERT_EQ(messages.presenter.shown.size(), 1u);
        EXPECT_EQ(messages.presenter.shown[0].title, "File Lock List");
        for (const char* part : {"C:\\app\\hidlist.dat", "Permission denied", "every file counts as locked"})
            EXPECT_NE(messages.presenter.shown[0].text.find(part), std::string::npos) << part;
        EXPECT_EQ(report.Tree().ChildCount(report.Tree().FindKey("scnTemp File#")), 2u);

        // No file gets a Delete tag here. The wizard tags nothing, a single toggle on b shows the
        // lock list message again, and the bulk command tags nothing even when its question is
        // answered Yes.
        wizardDefaults();
        EXPECT_EQ(report.delFileCount, 0);
        report.ToggleTag(Position(b));
        EXPECT_EQ(Picture(b), kPictureSafe);
        EXPECT_EQ(messages.presenter.shown.back().title, "File Lock List");
        messages.presenter.Answer(true);
        report.RunBulkCommand(BulkCommand::DeleteTagAll, report.Tree().PositionOf(report.Tree().FindKey("scnTemp File#")));
        EXPECT_EQ(report.delFileCount, 0);
    }
    // Readable again: the next report honours its locks and tags the rest.
    ASSERT_TRUE(Build());
    EXPECT_EQ(Picture(a), kPictureLock);
    wizardDefaults();
    EXPECT_EQ(Picture(b), kPictureDelete);
    EXPECT_EQ(report.delFileCount, 1);
}

// The user answered No to replacing a list with a wrong header: nothing writes that file in this
// run. Locks set meanwhile hold for the run, and the first one says once that they are not saved.
TEST_F(Tags, AListKeptAsItIsIsNeverWrittenOver)
{
    const std::string kept = "[hidden file list]\r\nc:\\data\\a.tmp\r\n";
    TestHome::WriteFile(drive / "app/hidlist.dat", kept);
    messages.presenter.shown.clear();
    // Answering No to the invalid-list question keeps the list as it is.
    messages.presenter.Answer(false);
    ASSERT_TRUE(Build());
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Hidden File List");

    TagWizardChoices choices = TagWizardChoices::FromSettings(settings);
    // LockTag is set equal to the log scan's 30 percent.
    choices.LockTag = 30;   // locks the log file
    struct : TagWizardView {} wizardView;
    TagWizardSearch(report, settings, nullptr, wizardView).Begin(choices);
    EXPECT_EQ(Picture(log), kPictureLock);
    report.ToggleLock(Position(a));
    // UpdateHiddenInfo with the log's path keeps it locked. Neither this, the wizard nor the lock
    // on a rewrites the kept list, and only the first unsaved lock shows the not saved message.
    report.UpdateHiddenInfo({"c:\\logs\\c.log"});
    EXPECT_EQ(Picture(log), kPictureLock);
    EXPECT_EQ(LockFile(), kept);
    ASSERT_EQ(messages.presenter.shown.size(), 2u) << "said once";
    EXPECT_EQ(messages.presenter.shown[1].title, "Hidden File List");
    EXPECT_NE(messages.presenter.shown[1].text.find("not saved"), std::string::npos);

    // With no one to answer (a scheduled run), such a list is neither deleted nor ignored: it
    // is kept and, its locks unknown, every file counts as locked.
    report.Locks().Clear();
    report.Locks().SetUnattended(true);
    messages.presenter.shown.clear();
    ASSERT_TRUE(Build());
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "File Lock List");
    EXPECT_TRUE(report.Locks().Unreadable());
    EXPECT_FALSE(report.IsRemovable(Entry(b)));
    EXPECT_EQ(LockFile(), kept);
}

TEST_F(Tags, AFailedWriteKeepsTheOldList)
{
    report.ToggleLock(Position(a));
    const std::string before = LockFile();
    // The guard restores the folder in its destructor when the test ends, also after GTEST_SKIP
    // returns.
    UnwritableFolder guard(drive / "app");
    if (!guard.ok()) GTEST_SKIP() << "cannot make a folder unwritable here";
    report.ToggleLock(Position(b));   // silent failure
    // The lock holds in memory although the file could not be written.
    EXPECT_EQ(Picture(b), kPictureLock);
    EXPECT_EQ(LockFile(), before);
}

TEST_F(Tags, BulkCommandsAskAndActOnTheirScopeOnly)
{
    // Tree positions of the temp scan and its category, the scopes of the bulk commands below.
    const int32_t tempScope = report.Tree().PositionOf(report.Tree().FindKey("scnTemp File#"));
    const int32_t category = report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files"));
    report.ToggleLock(Position(b));

    // A No answer makes RunBulkCommand return false and change nothing. The question shows the
    // scan key Temp File# as Temp Files.
    messages.presenter.Answer(false);
    EXPECT_FALSE(report.RunBulkCommand(BulkCommand::DeleteTagAll, tempScope));
    EXPECT_NE(Picture(a), kPictureDelete);
    EXPECT_EQ(messages.presenter.shown.back().text,
              "Set all 'Free' Tags to 'Delete' Tags under category:\r\n\r\nTemp Files");
    EXPECT_EQ(messages.presenter.shown.back().tag, 16u);

    // A Yes tags every Free entry under the temp scan: a changes, while the locked b and the log
    // file under the other scan do not.
    EXPECT_TRUE(report.RunBulkCommand(BulkCommand::DeleteTagAll, tempScope));
    EXPECT_EQ(Picture(a), kPictureDelete);
    EXPECT_EQ(Picture(b), kPictureLock);       // locked entries are never changed
    EXPECT_NE(Picture(log), kPictureDelete);   // another scan
    EXPECT_EQ(report.delFileCount, 1);

    // LockDeleteTags over the category locks a, takes it out of the delete count, and appends it
    // after b in the lock file.
    EXPECT_TRUE(report.RunBulkCommand(BulkCommand::LockDeleteTags, category));
    EXPECT_EQ(Picture(a), kPictureLock);
    EXPECT_EQ(report.delFileCount, 0);
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\b.tmp\r\nc:\\data\\a.tmp\r\n");
    EXPECT_EQ(messages.presenter.shown.back().title, "Set Lock Tag");
    EXPECT_EQ(messages.presenter.shown.back().tag, 23u);

    // The lock list window took b out: its entry is freed, a stays locked.
    report.UpdateHiddenInfo({"c:\\data\\a.tmp"});
    EXPECT_EQ(Picture(a), kPictureLock);
    // Freed, b shows its band picture again, and the file is rewritten from the list given.
    EXPECT_EQ(Picture(b), kPictureSafe);
    EXPECT_EQ(LockFile(), Header() + "c:\\data\\a.tmp\r\n");
}

TEST_F(Tags, ItemTypes)
{
    // Position 1 is the root. A position one past the last entry is unknown and raises a Runtime
    // Error message, while the valid lookups show none.
    EXPECT_EQ(report.ItemType(1), kItemRoot);
    EXPECT_EQ(report.ItemType(report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files"))), kItemCategory);
    EXPECT_EQ(report.ItemType(report.Tree().PositionOf(report.Tree().FindKey("scnLog File#"))), kItemScan);
    EXPECT_EQ(report.ItemType(Position(log)), kItemFile);
    EXPECT_TRUE(messages.presenter.shown.empty());
    EXPECT_EQ(report.ItemType(report.Tree().Count() + 1), kItemUnknown);
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].text, "Unknown Itemtype: 0");
    EXPECT_EQ(messages.presenter.shown[0].title, "Runtime Error");
}

TEST_F(Tags, RefreshEntrySizeKeepsTotalsAndDropsVanishedFiles)
{
    // The scan entry's data is the sum of its files' sizes, 2048 + 100 = 2148.
    const EntryId scanEntry = report.Tree().FindKey("scnTemp File#");
    EXPECT_EQ(report.Tree()[scanEntry].data, 2148);
    report.SetTag(Position(a), kTagDelete, false);
    TestHome::WriteFile(Host(a), std::string(4096, 'y'));
    // After a grows to 4096 bytes, the refresh updates a and brings the scan total to 4096 + 100 =
    // 4196. Because a is delete-tagged, the delete size changes as well.
    EXPECT_TRUE(report.RefreshEntrySize(Position(a)));
    EXPECT_EQ(report.Tree()[Entry(a)].data, 4096);
    EXPECT_EQ(report.Tree()[scanEntry].data, 4196);
    EXPECT_EQ(report.delFileSize, 4096);

    std::filesystem::remove(Host(a));
    // For a file that is gone, the refresh returns false and removes the entry. Its size leaves
    // the scan total and its tag leaves the delete totals.
    EXPECT_FALSE(report.RefreshEntrySize(Position(a)));
    EXPECT_EQ(Entry(a), kNoEntry);
    EXPECT_EQ(report.Tree()[scanEntry].data, 100);
    EXPECT_EQ(report.delFileCount, 0);
    EXPECT_EQ(view.summaries.back(), "     No tagged files");
}

} // namespace
} // namespace vl::test

namespace vl::report {
namespace {

// Entries are kept as appended, but lookups ignore case. RemoveFirst removes the first match and
// moves the last entry into its place. Removing C:\A from {C:\A, c:\b, c:\c, c:\a} gives {c:\a,
// c:\b, c:\c}, and removing c:\a after that gives {c:\c, c:\b}.
TEST(LockList, UnlockMovesTheLastEntryIntoTheGap)
{
    LockList list("C:\\app\\hidlist.dat");
    for (const char* p : {"C:\\A", "c:\\b", "c:\\c", "c:\\a"}) list.Append(p);
    EXPECT_TRUE(list.IsInLockList("C:\\B"));
    EXPECT_TRUE(list.RemoveFirst("c:\\A"));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"c:\\a", "c:\\b", "c:\\c"}));
    EXPECT_TRUE(list.IsInLockList("c:\\a"));   // still there once
    EXPECT_TRUE(list.RemoveFirst("c:\\a"));
    EXPECT_FALSE(list.IsInLockList("c:\\a"));
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"c:\\c", "c:\\b"}));
    EXPECT_FALSE(list.RemoveFirst("c:\\zz"));
}

} // namespace
} // namespace vl::report
