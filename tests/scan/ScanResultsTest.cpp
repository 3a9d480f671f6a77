/*
 * Tests of the statistic text helpers, the ScanResults drive table, and the walk and found lists
 * that share one PathStore. They also cover FolderKeySet and the builders for report tabs and
 * detail labels. Each test starts from its own ScanResults.
 */
#include <gtest/gtest.h>

#include "scan/FolderKeySet.h"
#include "scan/ScanResults.h"
#include "scan/ScanRun.h"

namespace vl::scan {
namespace {

TEST(ScanStatistics, TimeTexts)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "No seconds."},
        {1, "One second."},
        {59, "59 seconds."},
        {60, "One minute, No seconds."},
        {61, "One minute, One second."},
        {125, "2 minutes, 5 seconds."},
        {7325, "122 minutes, 5 seconds."},   // minutes are not split into hours
    };
    // A count of 1 reads "One" and 0 reads "No"; 7325 seconds is 122 × 60 + 5.
    for (const auto& c : cases) EXPECT_EQ(TotalTimeText(c.seconds), c.text) << c.seconds;
}

TEST(ScanStatistics, RatesAndAverages)
{
    // A zero total gives "0%" with no decimals. Otherwise there are two decimals: 1/8 gives 12.50
    // and 2/3 = 0.6666… gives 66.67.
    EXPECT_EQ(ProblemFileRateText(0, 0), "0%");
    EXPECT_EQ(ProblemFileRateText(0, 10), "0.00%");
    EXPECT_EQ(ProblemFileRateText(1, 8), "12.50%");
    EXPECT_EQ(ProblemFileRateText(2, 3), "66.67%");
    EXPECT_EQ(AverageFilesPerSecond(0, 0), 0);
    EXPECT_EQ(AverageFilesPerSecond(45, 0), 45);   // no time passed: the count itself
    EXPECT_EQ(AverageFilesPerSecond(5, 2), 2);     // 2.5 rounds to even
    EXPECT_EQ(AverageFilesPerSecond(7, 2), 4);     // 3.5 rounds to even
    // 2000000 / 10 = 200000 does not fit in 16 bits.
    EXPECT_EQ(AverageFilesPerSecond(2000000, 10), 200000);   // beyond 16 bits
}

TEST(ScanResults, StatisticsSumTheDrives)
{
    ScanResults r;
    r.AddDrive("C:\\");
    r.AddDrive("D:\\");
    r.DriveTable[1].TotalFiles = 30;
    r.DriveTable[2].TotalFiles = 10;
    r.DriveTable[1].TotalFolders = 3;
    r.DriveTable[0].WasteFiles = 4;
    // Entry 0 is the all-drives total, filled by summing the drives: 30 + 10 = 40 files. That
    // gives 40 / 20 s = 2 files per second, and 4 waste files of 40 is 10.00%.
    r.ComputeStatistics(20);
    EXPECT_EQ(r.DriveTable[0].TotalFiles, 40);
    EXPECT_EQ(r.DriveTable[0].TotalFolders, 3);
    EXPECT_EQ(r.Statistics.AverageFilesPerSecond, 2);
    EXPECT_EQ(r.Statistics.ProblemFileRateText, "10.00%");
    EXPECT_EQ(r.Statistics.TotalTimeText, "20 seconds.");
    EXPECT_EQ(r.Statistics.SystemProblemRateText, "");
}

TEST(ScanResults, DriveTableHoldsTwentyFiveDrivesAndFindsThemByRoot)
{
    ScanResults r;
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(r.AddDrive(std::string(1, char('A' + i)) + ":\\"));
    // The table is full at 25 drives, so a 26th is refused.
    EXPECT_FALSE(r.AddDrive("Z:\\"));
    EXPECT_EQ(r.DriveCount, 25);
    // Lookup ignores case and any text after the root; C was the third drive added. An unknown
    // root gives 0.
    EXPECT_EQ(r.DriveIndexOf("c:\\temp\\"), 3);
    EXPECT_EQ(r.DriveIndexOf("Z:\\x\\"), 0);
    r.Reset();
    EXPECT_EQ(r.DriveCount, 0);
    EXPECT_EQ(r.DriveTable[3].RootPath, "");
}

TEST(ScanResults, WalkListKeepsFoldersOnceAndDropsByMovingTheLast)
{
    ScanResults r;
    PathStore& paths = r.Paths();
    const auto root = paths.AddRoot("C:\\", "/drive");
    const auto sub = paths.AddChild(root, "Sub Folder");
    const auto deep = paths.AddChild(sub, "x");
    r.Walk.Add(root, "a.txt");
    r.Walk.Add(deep, "b.txt");
    r.Walk.Add(sub, "c.txt");
    r.Walk.Add(deep, "d.txt");
    // The folder text ends with a backslash, while the host path joins the root's host path with
    // forward slashes.
    EXPECT_EQ(r.Walk.WalkFolder(2), "C:\\Sub Folder\\x\\");
    EXPECT_EQ(r.Walk.HostPath(2), "/drive/Sub Folder/x/b.txt");
    EXPECT_EQ(r.Walk.WalkFolder(1), "C:\\");

    // Dropping entry 2 moves the last entry, d.txt, into its slot. Dropping the last entry only
    // shrinks the list.
    r.Walk.Drop(2);
    ASSERT_EQ(r.Walk.WalkCount(), 3);
    EXPECT_EQ(r.Walk.WalkName(2), "d.txt");
    EXPECT_EQ(r.Walk.WalkFolder(2), "C:\\Sub Folder\\x\\");
    r.Walk.Drop(3);
    EXPECT_EQ(r.Walk.WalkCount(), 2);
    EXPECT_EQ(r.Walk.WalkName(2), "d.txt");

    // The found entry reuses the walk's stored name. Reason 7 and file id {3, 99} are kept as
    // given, and the only root has index 0.
    r.Found.Add(deep, r.Walk.NameRefOf(2), 7, platform::FileId{3, 99});
    EXPECT_EQ(r.Found.FoundName(1), "d.txt");
    EXPECT_EQ(r.Found.FoundId(1), (platform::FileId{3, 99}));
    EXPECT_EQ(r.Found.FoundRoot(1), 0u);
    // false clears only the walk list; true clears the found list as well.
    r.EraseLists(false);
    EXPECT_EQ(r.Walk.WalkCount(), 0);
    EXPECT_EQ(r.Found.FoundCount(), 1);   // a finished run keeps the count
    r.EraseLists(true);
    EXPECT_EQ(r.Found.FoundCount(), 0);
}

TEST(ScanResults, ManyNamesSpanArenaBlocks)
{
    ScanResults r;
    const auto root = r.Paths().AddRoot("C:\\", "/d");
    const std::string longName(200, 'n');
    // 20000 names of about 205 bytes come to roughly 4 MB. The comment below puts a block under 3
    // MiB, so these names span blocks.
    for (int i = 0; i < 20000; ++i) r.Walk.Add(root, longName + std::to_string(i));
    EXPECT_EQ(r.Walk.WalkName(1), longName + "0");
    EXPECT_EQ(r.Walk.WalkName(20000), longName + "19999");
    // After a name longer than a block (a found file recorded by its text), entries still
    // come back whole.
    r.Paths().AddName(std::string(3 << 20, 'x'));
    r.Walk.Add(root, "after");
    EXPECT_EQ(r.Walk.WalkName(20001), "after");
    EXPECT_EQ(r.Walk.WalkName(20000), longName + "19999");
}

TEST(ScanResults, FolderKeySetTellsFoldersMetBefore)
{
    FolderKeySet set;
    // Keys pair a device (inode % 3) with an inode. Insert returns true the first time a key is
    // met and false after that.
    for (uint64_t inode = 0; inode < 1000; ++inode) EXPECT_TRUE(set.Insert(inode % 3, inode)) << inode;
    for (uint64_t inode = 0; inode < 1000; ++inode) EXPECT_FALSE(set.Insert(inode % 3, inode)) << inode;
    EXPECT_TRUE(set.Insert(1, 0));   // same inode on another device
    // After Clear, every key counts as new again.
    set.Clear();
    EXPECT_TRUE(set.Insert(0, 0));
    EXPECT_TRUE(set.Insert(2, 2));
}

TEST(ScanResults, ReportTabs)
{
    ScanResults r;
    r.AddDrive("C:\\");
    // A single drive gives one "Quick Search" tab. Two drives give an all-drives tab plus one tab
    // per drive.
    auto tabs = ReportTabs(r, true);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].caption, "Quick Search");
    r.AddDrive("D:\\");
    tabs = ReportTabs(r, true);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].caption, "All Drives");
    EXPECT_EQ(tabs[0].toolTip, "Show information about all drives scanned");
    EXPECT_EQ(tabs[1].caption, "Drive C");
    EXPECT_EQ(tabs[2].toolTip, "Show information about drive D");
}

TEST(ScanResults, DetailLabels)
{
    ScanResults r;
    r.DriveTable[0].WasteFiles = 1234;
    r.DriveTable[0].WasteBytes = 2048;
    // 2048 bytes shows as "2 Kb" and 1234 files as "1,234"; a count of 1 reads "One" and the noun
    // becomes singular.
    DetailLabels labels = RefreshDlgTexts(12, 512, r);
    EXPECT_EQ(labels.FileType, "12 files consuming 512 Bytes");
    EXPECT_EQ(labels.Progress, "Found 12  File Filter Problems...");
    EXPECT_EQ(labels.ScanSize, "2 Kb");
    EXPECT_EQ(labels.ScanFiles, "1,234");
    EXPECT_EQ(RefreshDlgTexts(1, 1, r).Progress, "Found One  File Filter Problem...");
}

} // namespace
} // namespace vl::scan
