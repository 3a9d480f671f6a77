/*
 * Tests how the report tree is built from scan results: the order and keys of its entries, their
 * sizes, pictures and expansion, and how a claimed file's safety percentage is worked out. Further
 * tests cover content and location tests, locks, recolouring, a cancel during a pause, and the
 * crash record of a failed build. The Building fixture adds three categories and four scans in
 * SetUp, one of them inactive. Each test registers files with Found or FoundAsClaimed, calls Build
 * and then reads report.Tree(). File keys take the form "fil", a number, "=" and a three-digit
 * percentage, which CachedPercent reads back.
 */
#include <algorithm>
#include <filesystem>

#include "report/ReportTestFixture.h"
#include "report/ScanReportHost.h"

namespace vl::test {
namespace {

using namespace report;

class Building : public ReportFixture {
protected:
    // Scan and category indices from AddScan and AddCategory. SetUp fills them and the tests pass
    // them to Found.
    int temp = 0, empty = 0, inactiveCat = 0, inactive = 0, logs = 0;

    void SetUp() override
    {
        const int cat = AddCategory("Temporary Files");
        inactiveCat = AddCategory("Browsers");
        const int other = AddCategory("Logs");
        temp = AddScan("Temp File#", cat, 80, "TMP");
        // The trailing false makes this scan inactive. Neither it nor its category "Browsers"
        // appears among the keys built below, which AFailureFillsTheCrashRecord relies on.
        inactive = AddScan("Cache File#", inactiveCat, 50, "CACHE", false);
        empty = AddScan("Old Backup#", cat, 90, "BAK");
        logs = AddScan("Log File#", other, 30, "LOG");
    }

    // Collects keys in the tree's own walk order, from First through NextAfter until kNoEntry.
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (EntryId id = report.Tree().First(); id != kNoEntry; id = report.Tree().NextAfter(id))
            keys.push_back(report.Tree()[id].key);
        return keys;
    }
};

TEST_F(Building, BuildsCategoriesScansAndFilesInOrder)
{
    const std::string gone = "C:\\data\\gone.tmp";
    const std::string a = File("data/a.tmp", std::string(300, 'a'));
    const std::string l = File("logs/x.log", std::string(20, 'l'));
    const std::string b = File("data/b.tmp", std::string(5, 'b'));
    // Found in the order gone, a, l, b. The file keys follow that order, giving a 080, l 030 and b
    // 080, from the scans' percentages 80 and 30.
    Found(gone, temp);   // vanished since the scan
    Found(a, temp);
    Found(l, logs);
    Found(b, temp);
    ASSERT_TRUE(Build());

    // Seven entries precede the files; the vanished file's number is taken by the next one.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"keyALL", "catTemporary Files", "catLogs", "scnTemp File#",
                                                "scnOld Backup#", "scnLog File#", "fil6=080", "fil7=030",
                                                "fil8=080"}));
    const ReportTree& tree = report.Tree();
    EXPECT_EQ(tree[tree.FindKey("scnTemp File#")].text, "Temp Files");
    // A scan entry's data is the sum of its files' sizes: 300 + 5 = 305. A category entry keeps 0.
    EXPECT_EQ(tree[tree.FindKey("scnTemp File#")].data, 305);
    EXPECT_EQ(tree[tree.FindKey("catTemporary Files")].data, 0);
    EXPECT_EQ(tree.Children(tree.FindKey("scnTemp File#")), (std::vector<EntryId>{Entry(a), Entry(b)}));
    EXPECT_EQ(tree[Entry(a)].text, a);
    EXPECT_EQ(tree[Entry(a)].data, 300);

    // A scan that found nothing counts as read; the others stay unread.
    const ReportEntry& nothing = tree[tree.FindKey("scnOld Backup#")];
    EXPECT_EQ(nothing.picture, kPictureRead);
    EXPECT_EQ(nothing.selectedPicture, kPictureReadSelected);
    EXPECT_EQ(nothing.data, 0);
    EXPECT_EQ(tree[tree.FindKey("scnTemp File#")].picture, kPictureUnread);

    // The root and the categories are built expanded, while scans stay collapsed.
    EXPECT_TRUE(tree[tree.FindKey("keyALL")].expanded);
    EXPECT_TRUE(tree[tree.FindKey("catLogs")].expanded);
    EXPECT_FALSE(tree[tree.FindKey("scnLog File#")].expanded);
    EXPECT_TRUE(tree.Shown());
    // A successful build leaves no crash record.
    EXPECT_TRUE(crash.records.empty());
}

TEST_F(Building, AClaimedFileIsJudgedByWhatTheScanReadOfIt)
{
    SafetyCheck keep;
    keep.Name = "Kept";
    // A check at -50 halves the scan's 80, giving the 40 of "marked". A read-only adjustment of 25
    // takes a quarter off, giving 60.
    keep.Percent = -50;
    keep.MatchFlags[CheckMatch::MatchContent] = true;
    keep.ContentStrings.push_back("KEEP");
    keep.ContentCount = 1;
    registry.SafetyChecks.Append(keep);
    settings.IsAttrR = true;
    settings.AttrR = 25;

    const std::string readOnly = File("data/ro.tmp", std::string(300, 'r'));
    const std::string marked = File("data/marked.tmp", "xxKEEPxx");
    const std::string gone = File("data/gone.tmp", "soon gone");
    // The file is read-only only while it is claimed. The permissions are then put back and the
    // file shrunk, so the results below can come only from what the claim recorded.
    std::filesystem::permissions(Host(readOnly), std::filesystem::perms::owner_read);
    for (const auto& path : {readOnly, marked, gone}) FoundAsClaimed(path, temp);
    // Changed after the claim: the report keeps what the claim read and does not look again.
    std::filesystem::permissions(Host(readOnly), std::filesystem::perms::owner_all);
    std::filesystem::resize_file(Host(readOnly), 5);
    std::filesystem::remove(Host(gone));
    ASSERT_TRUE(Build());

    const ReportTree& tree = report.Tree();
    EXPECT_EQ(tree[Entry(readOnly)].data, 300);
    EXPECT_EQ(tree[Entry(readOnly)].key, "fil6=060");   // 80, lowered by a quarter for read-only
    // Its bytes are still read, relative to its folder, for the content check.
    EXPECT_EQ(tree[Entry(marked)].key, "fil7=040");
    EXPECT_EQ(tree[Entry(gone)].data, 9);
    // The sizes come from the claims: 300 for the read-only file, though it is 5 bytes now; 8 for
    // "xxKEEPxx"; and 9 for "soon gone", though that file was removed.
    EXPECT_EQ(tree[tree.FindKey("scnTemp File#")].data, 300 + 8 + 9);
    // Its host path is the one the walk reached it by.
    EXPECT_EQ(report.HostPathOf(Entry(marked)), Host(marked).string());
}

TEST_F(Building, WorkTreeMarkersAreTakenFromWhatTheWalkSawOfTheFolder)
{
    // Each folder is a walk root here, so the folders above it are still looked at on the disk.
    struct Case {
        const char* folder;
        bool markerOnDisk;
        std::optional<bool> walkSaw;   // none: the walk did not list the folder
        // A voided file ends up at 0, the others at the scan's 80. Where the walk listed a folder,
        // its view wins over the disk. Where it did not, the disk decides.
        bool voided;
    } cases[] = {
        {"seen", false, true, true},          // the marker went after the walk
        {"unseen", true, false, false},       // it came after the walk
        {"unlisted", true, std::nullopt, true},
        {"plain", false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::string path = File(std::string(c.folder) + "/x.tmp");
        if (c.markerOnDisk) std::filesystem::create_directories(Host(path).parent_path() / ".git");
        FoundAsClaimed(path, temp);
        // Records what the walk saw of the file's folder: whether a marker was there.
        if (c.walkSaw) results.Paths().MarkListed(folders.at(FolderOf(path)), *c.walkSaw);
    }
    ASSERT_TRUE(Build());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(CachedPercent(report.Tree()[Entry("C:\\" + std::string(c.folder) + "\\x.tmp")].key), c.voided ? 0 : 80);
    }
}

// The heads read ahead on another thread answer every content test as reading the file would:
// inside the head, across its end, beyond it, past the end of the file, and for a file that
// became shorter after the scan claimed it.
TEST_F(Building, ContentTestsGiveTheSameAnswersWithTheHeadsReadAhead)
{
    const int cat = AddCategory("Signed");
    // Places the mark at a zero-based index, so each case's 1-based offset is that index plus one.
    // For example, index 2 pairs with offset 3.
    auto bytesWith = [](size_t length, size_t at, const std::string& mark) {
        std::string bytes(length, '.');
        bytes.replace(at, mark.size(), mark);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        int32_t offset;   // 1-based, as the scan definitions give it
        std::string signature;
        int16_t expected;
    } cases[] = {
        {"inside the head", bytesWith(6000, 2, "ta"), 3, "ta", 70},
        {"across the head's end", bytesWith(6000, 5118, "WXYZ"), 5119, "WXYZ", 71},
        {"beyond the head", bytesWith(7000, 6000, "SIG"), 6001, "SIG", 72},
        {"past the end of the file", bytesWith(10, 8, "ab"), 9, "abcd", 0},
        {"in a short file", "abc", 2, "bc", 74},
    };
    std::vector<std::string> paths;
    // Each case gets its own scan, percentage and extension, S70 to S74, so a match shows up as
    // that scan's percentage. "past the end of the file" places only "ab" of the signature "abcd"
    // inside its 10 bytes, so it expects 0.
    int16_t percent = 70;
    for (const auto& c : cases) {
        const std::string extension = "S" + std::to_string(percent);
        const int scan = AddScan(std::string(c.name) + "#", cat, percent++, extension);
        registry.Scans[scan].MatchFlags[ScanMatch::MatchContent] = true;
        registry.Scans[scan].ContentOffset = c.offset;
        registry.Scans[scan].ContentSignature = c.signature;
        paths.push_back(File("signed/f." + extension, c.bytes));
        FoundAsClaimed(paths.back(), scan);
    }
    // Shorter since the claim, its mark still in place.
    const std::string shrunk = File("signed/g.S70", bytesWith(6000, 2, "ta"));
    FoundAsClaimed(shrunk, temp);
    TestHome::WriteFile(Host(shrunk), "..ta");

    // Builds twice over the same results, once with read-ahead and once without. Both builds must
    // give the same keys.
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        report.ReadAhead = ahead;
        report.ReadAheadFrom = 1;
        ASSERT_TRUE(Build());
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(CachedPercent(report.Tree()[Entry(paths[i])].key), cases[i].expected) << cases[i].name;
        EXPECT_EQ(CachedPercent(report.Tree()[Entry(shrunk)].key), 70);
    }
}

// The location tests of scans and checks hold for the folder of each file, as the found files
// come in runs of one folder and go back to a folder met before.
TEST_F(Building, LocationTestsFollowEachFilesFolder)
{
    const int cache = AddScan("Cache Folder#", 1, 20, "NONE");
    ScanDef& folderScan = registry.Scans[cache];
    folderScan.MatchFlags[ScanMatch::MatchExtension] = false;
    folderScan.MatchFlags[ScanMatch::MatchLocation] = true;
    // Slot 0 of the location list is left empty and LocationCount counts the entries after it, as
    // LocationScan in BuildOutputTest also does.
    folderScan.ScanLocations = {"", "C:\\CACHE\\"};
    folderScan.LocationCount = 1;
    folderScan.IncludeSubfolders = true;
    SafetyCheck keep;
    keep.Name = "Kept folder";
    keep.Percent = -50;
    keep.MatchFlags[CheckMatch::MatchLocation] = true;
    keep.Locations = {"", "C:\\KEEP\\"};
    keep.LocationCount = 1;
    keep.IncludeSubfolders = true;
    registry.SafetyChecks.Append(keep);

    const struct {
        const char* path;
        int percent;
    } files[] = {{"cache/a.tmp", 50}, {"cache/b.tmp", 50}, {"data/c.tmp", 80}, {"cache/d.tmp", 50},
                 {"keep/e.tmp", 40}, {"data/f.tmp", 80}};
    // Claimed in this order, the files' folders run cache, cache, data, cache, keep, data. Each
    // folder change, including the return to one met before, must pick up that folder's tests.
    for (const auto& f : files) FoundAsClaimed(File(f.path), temp);
    ASSERT_TRUE(Build());
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        std::string path = std::string("C:\\") + f.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        EXPECT_EQ(CachedPercent(report.Tree()[Entry(path)].key), f.percent);
    }
}

TEST_F(Building, TheScanRunHandsOverThroughItsHost)
{
    const std::string a = File("data/a.tmp");
    Found(a, temp);
    ScanReportHost host(report);
    // The host is used through its ScanRunHost base, the way the scan run calls it. ActivateNodes
    // then builds the report, and the host records that the build completed.
    scan::ScanRunHost& asSeenByTheRun = host;
    scan::ScanProgress sink;
    scan::ProgressState progress(sink);
    asSeenByTheRun.ActivateNodes(results, pacing, progress);
    EXPECT_TRUE(host.LastBuildCompleted());
    EXPECT_EQ(Picture(a), kPictureSafe);
}

TEST_F(Building, ALockedPathShowsTheLockAndKeepsItsPercentage)
{
    const std::string a = File("Data/A.tmp");
    // The lock list names the file in lower case while the file is "Data/A.tmp". It is still
    // matched, so the lookup does not depend on case. The lock list file is left exactly as
    // written.
    TestHome::WriteFile(drive / "app/hidlist.dat", "[HIDDEN FILE LIST]\r\nc:\\data\\a.tmp\r\n");
    Found(a, temp);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Picture(a), kPictureLock);
    EXPECT_EQ(report.Tree()[Entry(a)].key, "fil6=080");
    EXPECT_EQ(report.Locks().Count(), 1);
    EXPECT_EQ(LockFile(), "[HIDDEN FILE LIST]\r\nc:\\data\\a.tmp\r\n");
}

TEST_F(Building, RecolouringRebandsFreeEntriesOnly)
{
    const std::string a = File("data/a.tmp"), b = File("data/b.tmp"), c = File("data/c.tmp");
    for (const auto& p : {a, b, c}) Found(p, temp);
    ASSERT_TRUE(Build());
    // Entry b gets a Delete tag and entry c a Lock tag before the recolouring.
    report.SetTag(Position(b), kTagDelete, false);
    report.SetTag(Position(c), kTagLock, false);
    ASSERT_EQ(Picture(a), kPictureSafe);

    // Lowering the red value to 80 moves "a", at 80 %, into the critical band. The tagged entries
    // keep their tag pictures.
    settings.FileRedValue = 80;
    report.RecolourFileEntries();
    EXPECT_EQ(Picture(a), kPictureCritical);
    EXPECT_EQ(Picture(b), kPictureDelete);
    EXPECT_EQ(Picture(c), kPictureLock);
}

TEST_F(Building, ACancelDuringAPauseLeavesTheTreeHidden)
{
    for (int i = 0; i < 5; ++i) Found(File("data/f" + std::to_string(i) + ".tmp"), temp);
    // Each item advances the clock, and a pause is requested at item 3. Once paused, the message
    // pump cancels the build.
    pacingView.onItem = [this](int64_t item) {
        clock.Advance(1);
        if (item == 3) pacing.RequestPause();
    };
    pacingView.onMessages = [this] {
        if (pacing.Paused()) pacing.Cancel();
    };
    EXPECT_FALSE(Build());
    EXPECT_FALSE(report.Tree().Shown());
    EXPECT_FALSE(report.Tree().UpdatesLocked());
    // The scan keeps the two files added before the cancel, but the tree stays hidden and its
    // update lock is released.
    EXPECT_EQ(report.Tree().ChildCount(report.Tree().FindKey("scnTemp File#")), 2);
}

TEST_F(Building, AFailureFillsTheCrashRecord)
{
    const std::string a = File("data/a.cache");
    // Found under the inactive scan, which has no entry, so Build fails. The crash record gets the
    // folder and the name joined by " | ", and the scan's index.
    Found(a, inactive);   // a scan without an entry in the report
    EXPECT_FALSE(Build());
    ASSERT_EQ(crash.records.size(), 1u);
    const ErrorRecord& r = crash.records[0];
    EXPECT_EQ(r.location, "ActivateNodes");
    EXPECT_EQ(r.line, 9);
    EXPECT_EQ(r.value1, "C:\\data\\ | a.cache");
    EXPECT_EQ(r.value2, "FileExist:True");
    EXPECT_EQ(r.value3, std::to_string(inactive));
    EXPECT_FALSE(report.Tree().UpdatesLocked());
}

TEST_F(Building, ReadMarks)
{
    const std::string a = File("data/a.tmp");
    Found(a, temp);
    ASSERT_TRUE(Build());
    ReportTree& tree = report.Tree();
    const EntryId scanEntry = tree.FindKey("scnTemp File#");
    const EntryId category = tree.FindKey("catTemporary Files");

    // A collapsed scan is not marked read when one of its files is selected.
    report.FileSelected(Position(a));   // its scan is collapsed
    EXPECT_EQ(tree[scanEntry].picture, kPictureUnread);

    tree.SetExpanded(scanEntry, true);
    settings.AutoCategoryMark = false;
    report.FileSelected(Position(a));
    EXPECT_EQ(tree[scanEntry].picture, kPictureUnread);

    // With the scan expanded and AutoCategoryMark on, selecting the file marks the scan read. The
    // category follows, because its other scan, "Old Backup#", already counted as read.
    settings.AutoCategoryMark = true;
    report.FileSelected(Position(a));
    EXPECT_EQ(tree[scanEntry].picture, kPictureRead);
    // The category's other scan found nothing and was read already.
    EXPECT_EQ(tree[category].picture, kPictureRead);
    EXPECT_EQ(tree[category].selectedPicture, kPictureReadSelected);

    // ToggleReadMark flips both pictures of the category, then flips them back.
    report.ToggleReadMark(tree.PositionOf(category));
    EXPECT_EQ(tree[category].picture, kPictureUnread);
    EXPECT_EQ(tree[category].selectedPicture, kPictureUnreadSelected);
    report.ToggleReadMark(tree.PositionOf(category));
    EXPECT_EQ(tree[category].picture, kPictureRead);
}

} // namespace
} // namespace vl::test
