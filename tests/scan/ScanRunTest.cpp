/*
 * Exercises the scan run end to end on drives that ScanFixture builds as folders under a drive
 * letter. Most tests write files, add scans, run a full or quick search (with or without
 * read-ahead) and then check what the fixture's host, progress, pacing, message and crash records
 * captured. A few tests instead call ScanRun's steps directly, in the order InitScan, DirSearch,
 * FileTypeScan and ListAddItem, to check one step's effect on the walk and found lists. Small
 * helpers sort recorded lists, drop the capabilities that override permissions, and build folder
 * chains too deep for one path. Every path is checked in the drive-letter, backslash form that the
 * run reports.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "scan/ScanSetup.h"

namespace vl::scan::test {
namespace {

namespace fs = std::filesystem;
using vl::test::TestHome;

// Takes the list by value and sorts the copy, so a recorded list can be compared with an expected
// one whatever order the walk produced.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

bool Contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Drops the capabilities that let root pass over file permissions, for the rest of the process.
void WithoutPermissionOverrides()
{
    // A version 3 header goes with two data words: capabilities 0 to 31 sit in data[0] and 32 to
    // 63 in data[1]. A pid of 0 names the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // If the current sets cannot be read, nothing is changed and the caller goes on with whatever
    // capabilities it has.
    if (::syscall(SYS_capget, &header, data) != 0) return;
    // Only the effective bits are cleared. Each capability's word is cap / 32 and its bit is cap %
    // 32, so CAP_FOWNER (3) clears bit 3 of data[0].
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    ::syscall(SYS_capset, &header, data);
}

// A drive with no files still completes with a full report: one drive row plus the totals row.
TEST(ScanRun, EmptyDriveCompletesWithEmptyReport)
{
    ScanFixture f;
    f.Drive('C');
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_TRUE(f.host.completed);
    // The host sees a walk count of 0 once the report is built, while a cancelled run leaves -1.
    EXPECT_EQ(f.host.walkCount, 0);
    EXPECT_TRUE(f.host.found.empty());
    EXPECT_EQ(f.results.DriveCount, 1);
    // DriveTable[1] is the first drive scanned, and row 0 holds the sums over all drives.
    EXPECT_EQ(f.results.DriveTable[1].RootPath, "C:\\");
    EXPECT_EQ(f.results.DriveTable[1].DriveTypeText, "Local disk");
    EXPECT_EQ(f.results.DriveTable[1].FileSystem, "EXT4");
    const std::string& capacity = f.results.DriveTable[1].CapacityText;
    // The capacity text carries the byte count followed by a bracketed part, checked here only by
    // its separator and closing bracket.
    EXPECT_NE(capacity.find(" bytes  ("), std::string::npos);
    EXPECT_EQ(capacity.back(), ')');
    EXPECT_EQ(f.results.DriveTable[0].CapacityText, capacity);   // one drive: the sums are its own
    EXPECT_EQ(f.results.DriveTable[0].WasteFiles, 0);
    // With no files walked, the rate reads a plain "0%" rather than the two-decimal form that a
    // real rate gets.
    EXPECT_EQ(f.results.Statistics.ProblemFileRateText, "0%");
    EXPECT_EQ(f.results.Statistics.AverageFilesPerSecond, 0);
    // A single drive gets only its own tab, whereas three drives also get an "All Drives" tab
    // first.
    EXPECT_EQ(f.host.summary.tabs.size(), 1u);
    EXPECT_EQ(f.host.summary.tabs[0].caption, "Drive C");
    EXPECT_TRUE(f.progress.closed);
    EXPECT_TRUE(f.pacing.FinishingQuietly());
    EXPECT_TRUE(f.crash.records.empty());
}

TEST(ScanRun, DriveTotalsAddUpOverThreeDrives)
{
    ScanFixture f;
    // Files per drive. Odd indices go into "sub", so each drive holds exactly one folder.
    const int counts[] = {10, 20, 30};
    const char letters[] = {'C', 'D', 'E'};
    for (int d = 0; d < 3; ++d) {
        const fs::path root = f.Drive(letters[d]);
        // Half of the files one folder down, so folders are counted as well.
        for (int i = 0; i < counts[d]; ++i)
            TestHome::WriteFile(root / (i % 2 ? "sub" : "") / ("f" + std::to_string(i) + ".txt"), "x");
    }
    // Every file is .txt, so every file is waste and each drive's waste count equals its file
    // count.
    f.AddScan({"Text File#", {ScanMatch::MatchExtension}, {"TXT"}});
    f.clock.Advance(0.2);
    // The clock moves 125 seconds while the host is activated, which the summary shows as 2
    // minutes, 5 seconds. Sixty files over 125 s is 0.48 per second, shown as "0".
    f.host.onActivate = [&](Pacing&) { f.clock.Advance(125); };
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);

    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(f.results.DriveTable[size_t(d + 1)].TotalFiles, counts[d]);
        EXPECT_EQ(f.results.DriveTable[size_t(d + 1)].TotalFolders, 1);
        EXPECT_EQ(f.results.DriveTable[size_t(d + 1)].WasteFiles, counts[d]);
    }
    EXPECT_EQ(f.results.DriveTable[0].TotalFiles, 60);
    EXPECT_EQ(f.results.DriveTable[0].TotalFolders, 3);
    EXPECT_EQ(f.results.DriveTable[0].WasteFiles, 60);
    // Each file holds the single byte "x", so 60 files make 60 waste bytes.
    EXPECT_EQ(f.results.DriveTable[0].WasteBytes, 60.0);
    EXPECT_EQ(f.results.Found.FoundCount(), 60);   // kept after the lists are erased
    // The walk list is emptied once the report is built, while the found count survives.
    EXPECT_EQ(f.results.Walk.WalkCount(), 0);
    // Sixty waste files out of sixty walked gives "100.00%".
    EXPECT_EQ(f.results.Statistics.ProblemFileRateText, "100.00%");
    EXPECT_EQ(f.host.summary.TotalTimeText, "2 minutes, 5 seconds.");
    EXPECT_EQ(f.host.summary.AverageFilesPerSecondText, "0");
    ASSERT_EQ(f.host.summary.tabs.size(), 4u);
    EXPECT_EQ(f.host.summary.tabs[0].caption, "All Drives");
    EXPECT_EQ(f.host.summary.tabs[3].caption, "Drive E");
    EXPECT_EQ(f.host.summary.tabs[3].toolTip, "Show information about drive E");
}

TEST(ScanRun, ExcludedFolderIsNotEnteredNorItsSubfolders)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "Temp" / "a.tmp", "");
    TestHome::WriteFile(c / "Temp" / "Sub" / "b.tmp", "");
    TestHome::WriteFile(c / "Other" / "c.tmp", "");
    TestHome::WriteFile(c / "Keep" / "d.tmp", "");
    // As the options window writes it, and a hand-written line without the trailing "\".
    f.Exclude({"c:\\temp\\", "C:\\Other"});
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    // The exclusions match without regard to case and cover subfolders, so Temp\Sub\b.tmp is
    // skipped along with Temp itself.
    EXPECT_EQ(f.host.walked, std::vector<std::string>{"C:\\Keep\\d.tmp"});
    EXPECT_EQ(f.FoundPaths(), std::vector<std::string>{"C:\\Keep\\d.tmp"});
}

// Folders given for a drive are walked instead of the whole drive, under the drive's own paths.
TEST(ScanRun, AFullSearchWalksTheFoldersGivenForADrive)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "home" / "ann" / "Downloads" / "a.tmp", "");
    TestHome::WriteFile(c / "home" / "ann" / "Downloads" / "deep" / "b.tmp", "");
    TestHome::WriteFile(c / "srv" / "c.tmp", "");
    TestHome::WriteFile(c / "d.tmp", "");
    // Folders given for the row replace the whole-drive walk, so d.tmp at the drive root is never
    // seen.
    f.drives[0].folders = {"C:\\home\\ann\\Downloads\\", "C:\\srv\\"};
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(Sorted(f.host.walked),
              (std::vector<std::string>{"C:\\home\\ann\\Downloads\\a.tmp", "C:\\home\\ann\\Downloads\\deep\\b.tmp",
                                        "C:\\srv\\c.tmp"}));
    EXPECT_EQ(f.results.DriveCount, 1);
    EXPECT_EQ(f.results.DriveTable[1].TotalFiles, 3);
    // Only "deep" counts as a folder: the given folders are walk roots and are not counted
    // themselves.
    EXPECT_EQ(f.results.DriveTable[1].TotalFolders, 1);
}

TEST(ScanSetup, DriveRowsOfFoldersTakeTheirDrivesAndLeaveNestedFoldersToTheOuterOne)
{
    TestHome home;
    home.MakeDrive('C');
    home.MakeDrive('D');
    home.MakeDrive('E');
    // Per drive C, D, E: "-" not ticked, "" ticked whole, else the folders to walk joined by "|".
    struct Case {
        const char* name;
        std::vector<char> letters;
        std::vector<std::string> folders;
        // Expected text per drive C, D, E, in the form described above.
        std::vector<std::string> expected;
    } cases[] = {
        {"folders on one drive", {}, {"C:\\a\\b", "C:\\x\\"}, {"C:\\a\\b\\|C:\\x\\", "-", "-"}},
        {"a folder inside another", {}, {"C:\\a\\b\\c\\", "C:\\a\\"}, {"C:\\a\\", "-", "-"}},
        {"a name that only begins like another", {}, {"C:\\ab\\", "C:\\a\\"}, {"C:\\a\\|C:\\ab\\", "-", "-"}},
        {"the drive asked for whole", {'C'}, {"C:\\a\\"}, {"", "-", "-"}},
        {"a drive root as a folder", {}, {"D:\\", "D:\\a\\"}, {"-", "", "-"}},
        {"letters and folders", {'E'}, {"D:\\a\\"}, {"-", "D:\\a\\", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = WizardDriveRows(c.letters, c.folders);
        // Every case names folders on existing drives only, so a list of rows is always expected.
        ASSERT_TRUE(rows);
        std::vector<std::string> shown;
        for (const DriveRow& row : *rows) {
            std::string text = row.ticked ? "" : "-";
            // Folders are sorted before joining, so the expected text does not depend on the order
            // of the rows.
            for (const std::string& folder : Sorted(row.folders)) text += (text.empty() ? "" : "|") + folder;
            shown.push_back(text);
        }
        EXPECT_EQ(shown, c.expected);
    }
    // A folder on a drive the home does not have makes the whole call fail.
    EXPECT_FALSE(WizardDriveRows({}, {"Q:\\a\\"})) << "a folder on no drive";
}

TEST(ScanRun, QuickSearchSkipsALocationUnderAnExcludedFolder)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    f.drives[0].ticked = false;   // a Quick Search ticks the drives of its locations itself
    TestHome::WriteFile(c / "Temp" / "Sub" / "a.log", "");
    TestHome::WriteFile(c / "Keep" / "b.log", "");
    f.Exclude({"c:\\temp\\"});
    // A location scan that starts inactive. The quick search activates it because it has
    // locations.
    f.AddScan({"Log#", {ScanMatch::MatchLocation}, {}, {"C:\\Temp\\Sub", "C:\\Keep"}, false});
    ASSERT_EQ(f.Run(true), ScanRun::Outcome::Completed);
    // The quick search ticks the drive that holds the scan's locations.
    EXPECT_TRUE(f.drives[0].ticked);
    EXPECT_TRUE(f.results.QuickScan);
    // The Temp\Sub location lies under the excluded Temp, so it is not walked at all. Only Keep is
    // walked.
    EXPECT_EQ(f.host.walked, std::vector<std::string>{"C:\\Keep\\b.log"});
    EXPECT_EQ(f.results.DriveTable[1].TotalFiles, 1);
    ASSERT_FALSE(f.host.summary.tabs.empty());
    EXPECT_EQ(f.host.summary.tabs[0].caption, "Quick Search");
}

// Removal later acts on exactly what the scan found: each found file carries its device and
// inode, and its walk's root the host folder the walk really opened, whatever the location's case.
TEST(ScanRun, FoundFilesCarryWhatTheWalkSaw)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    // Two names that differ only in case, looked up through an upper-case location.
    TestHome::WriteFile(c / "Temp" / "X.log", "found");
    TestHome::WriteFile(c / "Temp" / "x.log", "its case variant");
    f.AddScan({"Log#", {ScanMatch::MatchLocation}, {}, {"C:\\TEMP"}, false});
    ASSERT_EQ(f.Run(true), ScanRun::Outcome::Completed);
    ASSERT_EQ(f.host.found.size(), 2u);
    for (size_t k = 0; k < f.host.found.size(); ++k) {
        SCOPED_TRACE(f.host.found[k].first);
        const auto& identity = f.host.identities[k];
        // The root kept is the host folder as it exists on disk, not the location's spelling.
        EXPECT_EQ(identity.rootHost, (c / "Temp").string());
        platform::FileId root, file;
        ASSERT_TRUE(platform::HostFileId((c / "Temp").string(), root));
        const std::string& text = f.host.found[k].first;
        // Reported paths keep the location's spelling as their prefix.
        ASSERT_EQ(text.rfind("C:\\TEMP\\", 0), 0u);
        // The host path is rebuilt from the last part of the reported name, so the inode check
        // proves which of the two files each record means.
        ASSERT_TRUE(platform::HostFileId((c / "Temp" / text.substr(text.rfind('\\') + 1)).string(), file));
        EXPECT_EQ(identity.root, root);
        EXPECT_EQ(identity.file, file);
        // The facts the report works from are the file's own, read when it was claimed.
        const auto info = platform::GetFileInfo(text);
        ASSERT_TRUE(info && identity.facts);
        EXPECT_EQ(identity.facts->size, info->size);
        EXPECT_EQ(identity.facts->attributes, info->attributes);
        EXPECT_EQ(identity.facts->modified, info->modified);
        EXPECT_EQ(identity.facts->created, info->created);
    }
    // The case variants are distinct files, and each record keeps its own inode.
    EXPECT_NE(f.host.identities[0].file, f.host.identities[1].file);
}

TEST(ScanRun, TheWalkNotesWhichFoldersHoldWorkTreeMarkers)
{
    ScanFixture f;
    const fs::path temp = f.Drive('C') / "Temp";
    // A .git folder, a .hg file, and a .github folder with a .gitignore file that must not count
    // as markers.
    fs::create_directories(temp / "repo/.git");
    TestHome::WriteFile(temp / "repo/src/a.log", "a");
    TestHome::WriteFile(temp / "hg/.hg", "a marker that is a file");
    TestHome::WriteFile(temp / "hg/b.log", "b");
    fs::create_directories(temp / "plain/.github");   // only looks like a marker
    TestHome::WriteFile(temp / "plain/.gitignore", "");
    TestHome::WriteFile(temp / "plain/c.log", "c");
    f.AddScan({"Log#", {ScanMatch::MatchLocation}, {}, {"C:\\TEMP"}, false, true});
    ASSERT_EQ(f.Run(true), ScanRun::Outcome::Completed);

    using Seen = std::vector<std::optional<bool>>;
    // One entry per folder, from the file's own folder up to the location's root. For a.log that
    // is src false, repo true, TEMP false. For b.log it is hg true (a marker file counts), then
    // TEMP false.
    const std::map<std::string, Seen> expected{
        {"C:\\TEMP\\repo\\src\\a.log", {false, true, false}},
        {"C:\\TEMP\\hg\\b.log", {true, false}},
        {"C:\\TEMP\\hg\\.hg", {true, false}},
        {"C:\\TEMP\\plain\\c.log", {false, false}},
        {"C:\\TEMP\\plain\\.gitignore", {false, false}},
    };
    std::map<std::string, Seen> seen;
    // Found paths and identities are parallel lists matched by index.
    for (size_t k = 0; k < f.host.found.size(); ++k) seen[f.host.found[k].first] = f.host.identities[k].markers;
    EXPECT_EQ(seen, expected);
}

TEST(ScanRun, ReadingAheadChangesNothingTheRunRecords)
{
    // Folders in several levels, an excluded one, files to find: the walk list, its order and the
    // found list are the same with the helpers reading ahead and without.
    std::vector<std::string> walked[2];
    std::vector<std::pair<std::string, int>> found[2];
    for (const bool prefetch : {true, false}) {
        ScanFixture f;
        const fs::path c = f.Drive('C');
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 4; ++b)
                for (const char* name : {"x.tmp", "y.txt"})
                    TestHome::WriteFile(c / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / name, "data");
        // Excluding a2 leaves 5 of 6 top folders. At 4 subfolders each with 2 files, that makes
        // the 40 walked entries checked below.
        f.Exclude({"c:\\a2\\"});
        f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
        ASSERT_EQ(f.Run(false, prefetch), ScanRun::Outcome::Completed);
        walked[prefetch] = f.host.walked;
        found[prefetch] = f.host.found;
    }
    EXPECT_EQ(walked[0].size(), 5u * 4 * 2);
    // Compared unsorted, so read-ahead must keep the walk order as well as its contents.
    EXPECT_EQ(walked[1], walked[0]);
    EXPECT_EQ(found[1], found[0]);
}

TEST(ScanRun, QuickSearchWalksAFolderNamedTwiceOnce)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "Temp" / "a.txt", "");
    TestHome::WriteFile(c / "Temp" / "b.txt", "");
    TestHome::WriteFile(c / "Temp" / "In" / "c.txt", "");
    // Three scans name the same folder with different case, trailing separator and subfolder
    // setting. Only the first is walked, and every file is credited to it.
    const int first = f.AddScan({"Temp File#", {ScanMatch::MatchLocation}, {}, {"C:\\Temp"}, false});
    f.AddScan({"Other#", {ScanMatch::MatchLocation}, {}, {"c:\\TEMP\\"}, false});
    // The same folder with subfolders is skipped too: the location was walked.
    f.AddScan({"Deep#", {ScanMatch::MatchLocation}, {}, {"C:\\temp"}, false, true});
    ASSERT_EQ(f.Run(true), ScanRun::Outcome::Completed);
    // The first scan does not descend, so "In" is listed as an entry and c.txt is never walked,
    // even though the third scan asks for subfolders.
    EXPECT_EQ(Sorted(f.host.walked), (std::vector<std::string>{"C:\\Temp\\In", "C:\\Temp\\a.txt", "C:\\Temp\\b.txt"}));
    ASSERT_EQ(f.host.found.size(), 3u);
    // The second field of a found record is the index of the scan that claimed it.
    for (const auto& found : f.host.found) EXPECT_EQ(found.second, first);
}

// A wildcard location stands for the folders that match it; "**" goes a few levels deep, and
// never over a whole drive. The full search finds the same files with the same scans.
TEST(ScanRun, WildcardLocationsInBothSearches)
{
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "full");
        ScanFixture f;
        const fs::path c = f.Drive('C');
        TestHome::WriteFile(c / "h/.var/app/org.a/cache/x/a.bin", "");
        TestHome::WriteFile(c / "h/.var/app/org.b/cache/b.bin", "");
        TestHome::WriteFile(c / "h/.var/app/org.b/data/keep.bin", "");
        TestHome::WriteFile(c / "h/.config/Slack/GPUCache/d.bin", "");
        TestHome::WriteFile(c / "h/.config/Brave/Default/GPUCache/e.bin", "");
        // "GPUCache" must match a whole folder name, so this folder is never matched.
        TestHome::WriteFile(c / "h/GPUCacheNot/f.bin", "");
        TestHome::WriteFile(c / "h/a/b/c/d/e/GPUCache/deep.bin", "");   // beyond a Quick Search
        TestHome::WriteFile(c / "p/__pycache__/m.pyc", "");
        // "*" stands for exactly one folder name, so org.a and org.b match while data under org.b
        // does not.
        f.AddScan({"App Cache#", {ScanMatch::MatchLocation}, {}, {"C:\\h\\.var\\app\\*\\cache"}, true, true});
        f.AddScan({"GPU Cache#", {ScanMatch::MatchLocation}, {}, {"C:\\h\\**\\GPUCache"}, true, true});
        // A "**" at the drive root would cover the whole drive, so the quick search skips it and
        // only the full search finds m.pyc.
        f.AddScan({"Bytecode#", {ScanMatch::MatchLocation}, {}, {"C:\\**\\__pycache__"}, true});
        ASSERT_EQ(f.Run(quick), ScanRun::Outcome::Completed);
        std::vector<std::string> expected{"C:\\h\\.config\\Brave\\Default\\GPUCache\\e.bin",
                                          "C:\\h\\.config\\Slack\\GPUCache\\d.bin",
                                          "C:\\h\\.var\\app\\org.a\\cache\\x\\a.bin",
                                          "C:\\h\\.var\\app\\org.b\\cache\\b.bin"};
        if (!quick) {
            // Only the full search reaches a GPUCache that deep.
            expected.push_back("C:\\h\\a\\b\\c\\d\\e\\GPUCache\\deep.bin");
            expected.push_back("C:\\p\\__pycache__\\m.pyc");
        }
        EXPECT_EQ(Sorted(f.FoundPaths()), expected);
    }
}

TEST(ScanRun, OverlappingQuickSearchLocationsListEachFileOnce)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "Temp" / "a.txt", "");
    TestHome::WriteFile(c / "Temp" / "In" / "c.txt", "");
    // The inner location is added first, but each file is still walked once. c.txt goes to the
    // inner scan and a.txt to the outer one.
    const int inner = f.AddScan({"Inner#", {ScanMatch::MatchLocation}, {}, {"C:\\Temp\\In"}, false, true});
    const int outer = f.AddScan({"Outer#", {ScanMatch::MatchLocation}, {}, {"C:\\Temp"}, false, true});
    ASSERT_EQ(f.Run(true), ScanRun::Outcome::Completed);
    EXPECT_EQ(Sorted(f.host.walked), (std::vector<std::string>{"C:\\Temp\\In\\c.txt", "C:\\Temp\\a.txt"}));
    EXPECT_EQ(Sorted(f.FoundPaths()), Sorted(f.host.walked));
    for (const auto& found : f.host.found) EXPECT_EQ(found.second, found.first.find("In") != std::string::npos ? inner : outer);
}

TEST(ScanRun, FileExclusionsCompareBareNamesOnly)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "THUMBS.DB", "");
    TestHome::WriteFile(c / "Pics" / "Thumbs.db", "");
    TestHome::WriteFile(c / "Temp" / "a.txt", "");
    TestHome::WriteFile(c / "Temp" / "b.txt", "");
    // A bare name excludes that file in any folder regardless of case, but a full file path is not
    // applied: Temp\a.txt is still walked.
    f.Exclude({"thumbs.db", "c:\\temp\\a.txt"});
    // An empty prefix matches every name, so any walked file is claimed.
    f.AddScan({"Any#", {ScanMatch::MatchNamePrefix}, {""}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(Sorted(f.host.walked), (std::vector<std::string>{"C:\\Temp\\a.txt", "C:\\Temp\\b.txt"}));
}

// One row of NameAndSizeTests. The tests to switch on, the names they compare, the size in bytes,
// and the bare names expected to be claimed.
struct ClaimCase {
    const char* name;
    std::initializer_list<ScanMatch::Index> flags;
    std::vector<std::string> names;
    int32_t sizeValue;
    std::vector<std::string> claimed;
};

// Files: a.tmp (1 byte), b.TMP (2), tmp (3), a.tmp.bak (4), README (5), note. (6), x.txt (7)
TEST(ScanRun, NameAndSizeTests)
{
    // Names compare without regard to case. An empty extension matches "tmp", "README" and "note."
    // because none has an extension. Size equal takes precedence over size above. Size tests are
    // strict, and name and size tests must both pass.
    const ClaimCase cases[] = {
        {"extension", {ScanMatch::MatchExtension}, {"TMP"}, 0, {"a.tmp", "b.TMP"}},
        {"empty extension entry", {ScanMatch::MatchExtension}, {""}, 0, {"README", "note.", "tmp"}},
        {"empty prefix entry", {ScanMatch::MatchNamePrefix}, {"ZZZ", ""}, 0,
         {"README", "a.tmp", "a.tmp.bak", "b.TMP", "note.", "tmp", "x.txt"}},
        {"empty contains entry", {ScanMatch::MatchNameContains}, {""}, 0,
         {"README", "a.tmp", "a.tmp.bak", "b.TMP", "note.", "tmp", "x.txt"}},
        {"whole name", {ScanMatch::MatchName}, {"TMP", "A.TMP"}, 0, {"a.tmp", "tmp"}},
        {"contains", {ScanMatch::MatchNameContains}, {".TMP"}, 0, {"a.tmp", "a.tmp.bak", "b.TMP"}},
        {"size equal wins over above", {ScanMatch::MatchSizeEqual, ScanMatch::MatchSizeAbove}, {}, 3, {"tmp"}},
        {"size above", {ScanMatch::MatchSizeAbove}, {}, 5, {"note.", "x.txt"}},
        {"size below with a name", {ScanMatch::MatchSizeBelow, ScanMatch::MatchNamePrefix}, {"A"}, 4, {"a.tmp"}},
        {"no test at all", {}, {"TMP"}, 0, {}},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture f;
        const fs::path root = f.Drive('C');
        // Files get 1 to 7 bytes in list order, as listed above the test.
        int size = 1;
        for (const char* name : {"a.tmp", "b.TMP", "tmp", "a.tmp.bak", "README", "note.", "x.txt"})
            TestHome::WriteFile(root / name, std::string(size_t(size++), 'x'));
        TestScan wanted{"Case", c.flags, c.names};
        wanted.sizeValue = c.sizeValue;
        f.AddScan(wanted);
        ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
        std::vector<std::string> expected;
        for (const std::string& n : c.claimed) expected.push_back("C:\\" + n);
        EXPECT_EQ(Sorted(f.FoundPaths()), Sorted(expected));
    }
}

TEST(ScanRun, ContentTestComparesExactBytesAtTheOffset)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    // An offset of 3 points at the third byte: X in "abXYZ!". So "aXYZ" (Y there), the lower-case
    // copy and the short "abXY" all fail.
    TestHome::WriteFile(c / "match.dat", "abXYZ!");
    TestHome::WriteFile(c / "lower.dat", "abxyz!");
    TestHome::WriteFile(c / "short.dat", "abXY");
    TestHome::WriteFile(c / "shifted.dat", "aXYZ");
    TestScan wanted{"Signature#", {ScanMatch::MatchExtension, ScanMatch::MatchContent}, {"DAT"}};
    wanted.contentOffset = 3;
    wanted.signature = "XYZ";
    f.AddScan(wanted);
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(f.FoundPaths(), std::vector<std::string>{"C:\\match.dat"});
}

TEST(ScanRun, OnlyTheFirstMatchingScanDecides)
{
    struct Case {
        bool firstActive;
        std::vector<int> reasons;
    };
    // Index 1 is the location scan. When it is inactive, nothing is claimed, even though the
    // second scan's extension matches.
    for (const Case& c : {Case{true, {1}}, Case{false, {}}}) {
        SCOPED_TRACE(c.firstActive);
        ScanFixture f;
        const fs::path root = f.Drive('C');
        TestHome::WriteFile(root / "Temp" / "a.tmp", "");
        f.AddScan({"In Temp#", {ScanMatch::MatchLocation}, {}, {"C:\\Temp"}, c.firstActive});
        f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
        ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
        std::vector<int> reasons;
        for (const auto& found : f.host.found) reasons.push_back(found.second);
        EXPECT_EQ(reasons, c.reasons);
    }
}

TEST(ScanRun, NoActiveScanBypassesTheFilter)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "a.tmp", "");
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}, {}, false});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    // With no active scan, the filter phase is marked Bypassed and its searching status is never
    // shown.
    EXPECT_EQ(f.progress.mark, PhaseMark::Bypassed);
    EXPECT_EQ(f.progress.markText, "Bypassed");
    EXPECT_FALSE(Contains(f.progress.statuses, "Velmora Professional is searching for File Filter Waste..."));
    // The file is still walked, so the report counts one walked entry and finds none.
    EXPECT_EQ(f.host.walkCount, 1);
    EXPECT_TRUE(f.host.found.empty());
}

TEST(ScanRun, FoundFileOnAnUnscannedDriveIsNotRecorded)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "a.tmp", "abc");
    // Used without InitScan: only a drive and a walk are set up, so ListAddItem can be called
    // directly.
    ScanRun run(f.Context());
    f.results.AddDrive("C:\\");
    run.DirSearch("C:\\", true);
    ASSERT_EQ(f.results.Walk.WalkCount(), 1);
    // No scanned drive holds D:\Temp\, so a "Runtime Error" message is shown with tag 3 and
    // nothing is counted.
    EXPECT_EQ(run.ListAddItem("D:\\Temp\\", 1, "a.tmp", 1), ScanRun::AddResult::NotRecorded);
    ASSERT_EQ(f.messages.presenter.shown.size(), 1u);
    EXPECT_EQ(f.messages.presenter.shown[0].text, "Unable to determine drive type for path of D:\\Temp\\ with 1 drive(s).");
    EXPECT_EQ(f.messages.presenter.shown[0].title, "Runtime Error");
    EXPECT_EQ(f.messages.presenter.shown[0].tag, 3u);
    EXPECT_EQ(f.results.Found.FoundCount(), 0);
    EXPECT_EQ(f.results.DriveTable[0].WasteFiles, 0);
    EXPECT_EQ(run.DetectedCount(), 0);

    // The drive is matched without regard to case. The 3-byte file adds 3 waste bytes, and the
    // folder is kept as written.
    EXPECT_EQ(run.ListAddItem("c:\\", 1, "a.tmp", 1), ScanRun::AddResult::Recorded);
    EXPECT_EQ(f.results.DriveTable[1].WasteBytes, 3.0);
    EXPECT_EQ(f.results.Found.FoundFolder(1), "c:\\");
    EXPECT_TRUE(f.pacing.LabelsNeedRefresh());
}

// A file gone between the walk and the filter: a claim by name alone reports it as gone, and a
// size test that cannot read its size drops it quietly. Either way the entry moved into its place
// is still examined.
TEST(ScanRun, FileRemovedBeforeItsRecordIsDroppedAndTheMovedEntryStillExamined)
{
    for (const bool sizeTest : {false, true}) {
        SCOPED_TRACE(sizeTest ? "size test" : "name alone");
        ScanFixture f;
        const fs::path c = f.Drive('C');
        for (const char* n : {"a.tmp", "b.tmp", "c.tmp"}) TestHome::WriteFile(c / n, "x");
        TestScan tmp{"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}};
        if (sizeTest) {
            tmp.flags.push_back(ScanMatch::MatchSizeBelow);
            tmp.sizeValue = 10;
        }
        f.AddScan(tmp);
        ScanRun run(f.Context());
        // InitScan must come before DirSearch and FileTypeScan, so the scan's tests are ready when
        // the filter runs.
        run.InitScan(false);
        f.results.AddDrive("C:\\");
        run.DirSearch("C:\\", true);
        ASSERT_EQ(f.results.Walk.WalkCount(), 3);
        // One walked entry is removed from disk after the walk and before the filter sees it.
        const std::string gone(f.results.Walk.WalkName(1));
        fs::remove(c / gone);

        // The filter must still examine the entry that takes the removed one's place, so two of
        // three are found.
        ASSERT_TRUE(run.FileTypeScan());
        EXPECT_EQ(f.results.Found.FoundCount(), 2);
        // The vanished entry is also taken off the walk list.
        EXPECT_EQ(f.results.Walk.WalkCount(), 2);
        if (sizeTest) {
            // A failed size read drops the file without any message.
            EXPECT_TRUE(f.messages.presenter.shown.empty());
            continue;
        }
        ASSERT_EQ(f.messages.presenter.shown.size(), 1u);
        EXPECT_EQ(f.messages.presenter.shown[0].title, "File no long available");
        // The name-only claim reports the file with tag 4 and names its path.
        EXPECT_EQ(f.messages.presenter.shown[0].tag, 4u);
        EXPECT_NE(f.messages.presenter.shown[0].text.find("C:\\" + gone), std::string::npos);
    }
}

// The listing tells a file's kind, and its inode is read only when a test asks: but a folder that
// lets its names be listed and not looked up (read without search permission) keeps its files'
// attributes, and they are left out of the walk rather than reported as gone later. Run in a child
// process without the capabilities that pass over permissions, so that it holds for root too.
TEST(ScanRun, FilesOfAFolderThatCannotBeSearchedAreLeftOut)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "open" / "a.tmp", "x");
    TestHome::WriteFile(c / "closed" / "b.tmp", "x");
    // Read and write without execute: names can be listed but not looked up, even by root once the
    // override capabilities are dropped.
    fs::permissions(c / "closed", fs::perms::owner_read | fs::perms::owner_write);
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    // The block runs in a forked child, so dropping capabilities there leaves this process's own
    // capabilities alone. The child's exit code carries the result.
    EXPECT_EXIT(
        {
            WithoutPermissionOverrides();
            const bool walked = f.Run() == ScanRun::Outcome::Completed &&
                                f.FoundPaths() == std::vector<std::string>{"C:\\open\\a.tmp"} &&
                                f.messages.presenter.shown.empty() && f.results.DriveTable[1].TotalFiles == 1;
            std::_Exit(walked ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Search permission is restored, because without it the closed folder's contents could not be
    // removed afterwards.
    fs::permissions(c / "closed", fs::perms::owner_all);
}

TEST(ScanRun, CancelEndsTheRunWithBothListsEmpty)
{
    for (const bool duringWalk : {true, false}) {
        SCOPED_TRACE(duringWalk ? "walk" : "filter");
        ScanFixture f;
        const fs::path c = f.Drive('C');
        for (int d = 0; d < 4; ++d)
            for (int i = 0; i < 5; ++i) TestHome::WriteFile(c / ("d" + std::to_string(d)) / ("f" + std::to_string(i) + ".tmp"), "");
        f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
        bool walking = false;
        f.view.onMessages = [&] {
            // Each folder's walk shows an "analysing" status. The first one only sets walking, and
            // a later one with at least five entries is the third folder.
            if (!f.progress.statuses.empty() && f.progress.statuses.back().find("analysing") != std::string::npos) {
                // The third folder of the walk.
                if (duringWalk && walking && f.results.Walk.WalkCount() >= 5) f.pacing.Cancel();
                walking = true;
            }
            // The filter run is cancelled once the view reaches the seventh item.
            if (!duringWalk && f.view.lastItem >= 7) f.pacing.Cancel();
        };
        EXPECT_EQ(f.Run(), ScanRun::Outcome::Cancelled);
        EXPECT_TRUE(f.host.cancelled);
        EXPECT_FALSE(f.host.completed);
        // A cancelled run leaves the host's walk count at -1, and both lists end empty.
        EXPECT_EQ(f.host.walkCount, -1);   // the report was never built
        EXPECT_EQ(f.results.Walk.WalkCount(), 0);
        EXPECT_EQ(f.results.Found.FoundCount(), 0);
        // The progress window is not closed. It is left with the "Closing..." caption.
        EXPECT_FALSE(f.progress.closed);
        EXPECT_EQ(f.progress.caption, "Closing...");
    }
}

TEST(ScanRun, PauseHoldsTheFilterUntilResumed)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    for (int i = 0; i < 6; ++i) TestHome::WriteFile(c / ("f" + std::to_string(i) + ".tmp"), "");
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    int heldAt = 0, waits = 0;
    f.view.onMessages = [&] {
        // Pauses once, at the third item. Later message rounds count the waits while paused and
        // resume on the fifth.
        if (f.view.lastItem == 3 && !heldAt) {
            heldAt = 3;
            f.pacing.RequestPause();
        } else if (f.pacing.Paused() && ++waits == 5) {
            // Two of six files are found while the run is held at the third item.
            EXPECT_EQ(f.results.Found.FoundCount(), 2);   // nothing moved while paused
            f.pacing.Resume();
        }
    };
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(f.view.pauses, 1);
    EXPECT_EQ(f.view.resumes, 1);
    EXPECT_EQ(f.host.found.size(), 6u);
}

TEST(ScanRun, DrivesThatAreNotReadyEndTheRun)
{
    ScanFixture f;
    f.drives.push_back(DriveRow{"Q:", true});   // no such drive
    // The queued answers: the first prompt is retried, and the second one gives up.
    f.messages.presenter.Answer(true);          // retry once
    f.messages.presenter.Answer(false);
    EXPECT_EQ(f.Run(), ScanRun::Outcome::NoDriveReady);
    const auto texts = f.messages.presenter.Texts();
    // Two not-ready prompts for drive Q, then "Scan Cancelled" once no drive is left.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("Drive Q can not be accessed!", 0), 0u);
    EXPECT_EQ(f.messages.presenter.shown[1].title, "Drive Not Ready");
    EXPECT_EQ(texts[2], "None of the selected drives were ready to be scanned!");
    EXPECT_EQ(f.messages.presenter.shown[2].title, "Scan Cancelled");
    // After no drive is ready, the run goes back to the wizard once.
    EXPECT_EQ(f.host.wizardShown, 1);
    EXPECT_TRUE(f.progress.closed);
}

TEST(ScanRun, CdRomDriveIsScannedOnlyWhenTheUserInsists)
{
    for (const bool yes : {true, false}) {
        ScanFixture f;
        f.Drive('C');
        // Drive E is made so that the run asks "CD-ROM Disc" before scanning it. The queued answer
        // decides whether it is counted.
        f.Drive('E', 5);
        f.messages.presenter.Answer(yes);
        ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
        EXPECT_EQ(f.messages.presenter.shown.at(0).title, "CD-ROM Disc");
        EXPECT_EQ(f.results.DriveCount, yes ? 2 : 1);
    }
}

// A symbolic link holds no data: it is never listed, so never found as an empty file or as
// waste by its name, whether it points at a file, a folder or nothing (an editor's lock).
TEST(ScanRun, WalkListsHiddenEntriesAndSkipsLinks)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    const fs::path outside = f.home.Root() / "outside";
    TestHome::WriteFile(outside / "secret.tmp", "");
    TestHome::WriteFile(c / ".hidden" / ".cache.tmp", "");
    // A link to a folder outside the drive, a link to a file, and a dangling link. None of them is
    // listed.
    fs::create_directory_symlink(outside, c / "link");
    fs::create_symlink(outside / "secret.tmp", c / "file-link.tmp");
    fs::create_symlink("ann@host.4242:1700000000", c / ".#notes.org");
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    // The size-equal scan also matches the empty .cache.tmp, but the file is listed once because
    // the first matching scan decides.
    TestScan empty{"Empty File#", {ScanMatch::MatchSizeEqual}};
    f.AddScan(empty);
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(Sorted(f.host.walked), (std::vector<std::string>{"C:\\.hidden\\.cache.tmp"}));
    EXPECT_EQ(f.FoundPaths(), (std::vector<std::string>{"C:\\.hidden\\.cache.tmp"}));
    // Only .hidden counts as a folder, since the folder link is not followed.
    EXPECT_EQ(f.results.DriveTable[1].TotalFolders, 1);
}

TEST(ScanRun, VeryDeepTreesAreWalkedToTheBottom)
{
    ScanFixture f;
    fs::path deep = f.Drive('C');
    std::string expected = "C:\\";
    // Deeper than the walk keeps folders open, so the bottom levels are opened by path.
    for (int level = 0; level < 150; ++level) {
        deep /= "d";
        expected += "d\\";
        // Each level holds its own f.tmp, so 150 files are expected.
        TestHome::WriteFile(deep / "f.tmp", "");
    }
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    EXPECT_EQ(f.results.DriveTable[1].TotalFolders, 150);
    ASSERT_EQ(f.host.found.size(), 150u);
    EXPECT_TRUE(Contains(f.FoundPaths(), expected + "f.tmp"));
}

// A chain of folders made and removed through descriptors: its full path is longer than the
// system takes in one call, which std::filesystem cannot make or remove.
class DeepChain {
public:
    // Works through descriptors, one level at a time, so no call is ever given the full path. A
    // failed mkdirat is ignored, and the chain stops at the first folder that cannot be opened.
    DeepChain(const fs::path& top, const std::string& name, int levels) : top_(top), name_(name), levels_(levels)
    {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < levels && fd >= 0; ++level) {
            ::mkdirat(fd, name.c_str(), 0755);
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = sub;
            // Each level gets an empty f.tmp, created and closed at once.
            if (fd >= 0) ::close(::openat(fd, "f.tmp", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        if (fd >= 0) ::close(fd);
    }
    ~DeepChain()
    {
        // Reopens the chain from the top and keeps every descriptor, so each level can be emptied
        // through its parent.
        std::vector<int> fds{::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        for (int level = 0; level < levels_ && fds.back() >= 0; ++level)
            fds.push_back(::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Works from the bottom up: remove the level's f.tmp, close it, then remove the level from
        // its parent's descriptor.
        for (size_t i = fds.size(); i-- > 1;) {
            ::unlinkat(fds[i], "f.tmp", 0);
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        ::close(fds[0]);
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

private:
    // Kept so the destructor can walk the same chain again.
    fs::path top_;
    std::string name_;
    int levels_;
};

TEST(ScanRun, FoldersPastThePathLimitAreWalkedAndTheirFilesFound)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    // 150 levels of 40 characters: the bottom lies some 6,000 bytes deep, past PATH_MAX and
    // past the depth at which the walk stops holding a descriptor per folder.
    const std::string name(40, 'd');
    DeepChain chain(c, name, 150);
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    ASSERT_EQ(f.Run(), ScanRun::Outcome::Completed);
    // Each of the 150 levels counts as a folder and holds one found file.
    EXPECT_EQ(f.results.DriveTable[1].TotalFolders, 150);
    EXPECT_EQ(f.host.walkCount, 150);
    EXPECT_EQ(f.host.found.size(), 150u);
    std::string bottom = "C:\\";
    for (int level = 0; level < 150; ++level) bottom += name + "\\";
    EXPECT_TRUE(Contains(f.FoundPaths(), bottom + "f.tmp"));
    // No message is shown and no crash is recorded, even for paths past the limit.
    EXPECT_TRUE(f.messages.presenter.Texts().empty());
    EXPECT_TRUE(f.crash.records.empty());
}

TEST(ScanRun, FullSearchWalksAFolderReachedTwiceOnce)
{
    // A bind mount needs a mount namespace of this test's own, so nothing outside sees it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "data" / "sub" / "a.tmp", "");
    fs::create_directory(c / "mirror");
    // "mirror" shows the same folder as "data", so its contents can be reached by two paths.
    ASSERT_EQ(::mount((c / "data").c_str(), (c / "mirror").c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    const ScanRun::Outcome outcome = f.Run();
    ::umount((c / "mirror").c_str());
    ASSERT_EQ(outcome, ScanRun::Outcome::Completed);
    ASSERT_EQ(f.host.walked.size(), 1u);
    // Which of the two paths is walked is not fixed. Only that exactly one is walked.
    EXPECT_TRUE(f.host.walked[0] == "C:\\data\\sub\\a.tmp" || f.host.walked[0] == "C:\\mirror\\sub\\a.tmp")
        << f.host.walked[0];
    EXPECT_EQ(f.host.found.size(), 1u);
}

TEST(ScanRun, QuickSearchMarksLocationScansActiveAndBuildsScanLocations)
{
    ScanFixture f;
    f.Drive('C');
    f.drives.push_back(DriveRow{"D:", true});
    // A user-folder scan with no folder set stays inactive even in a quick search.
    const int folderScan = f.AddScan({"App Cache#", {ScanMatch::MatchUserFolder}, {}, {""}, false});
    // The locations are trimmed, upper-cased and given a trailing separator.
    const int located = f.AddScan({"Temp#", {ScanMatch::MatchLocation}, {}, {" c:\\temp ", "C:\\X\\"}, false});
    const int plain = f.AddScan({"Any#", {ScanMatch::MatchExtension}, {"TMP"}, {}, false});
    ScanRun run(f.Context());
    run.InitScan(true);
    EXPECT_FALSE(f.registry.Scans[folderScan].Active);   // its folder is not set
    EXPECT_TRUE(f.registry.Scans[located].Active);
    EXPECT_FALSE(f.registry.Scans[plain].Active);
    // Slot 0 stays empty. The lengths count characters: "C:\TEMP\" is 8 and "C:\X\" is 5.
    EXPECT_EQ(f.registry.Scans[located].ScanLocations, (std::vector<std::string>{"", "C:\\TEMP\\", "C:\\X\\"}));
    EXPECT_EQ(f.registry.Scans[located].LocationLengths, (std::vector<int16_t>{0, 8, 5}));
    // Only drive C holds a location, so D is left unticked.
    EXPECT_TRUE(f.drives[0].ticked);
    EXPECT_FALSE(f.drives[1].ticked);
    EXPECT_EQ(run.Progress().PhaseMax(), 3);
    EXPECT_EQ(run.Progress().OverallMax(), 4);
}

TEST(ScanRun, UnexpectedFaultGoesToTheCrashReport)
{
    ScanFixture f;
    const fs::path c = f.Drive('C');
    TestHome::WriteFile(c / "a.tmp", "");
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    // Any exception thrown during activation ends the run as Failed with a single crash record.
    f.host.onActivate = [](Pacing&) { throw std::out_of_range("entry 99"); };
    EXPECT_EQ(f.Run(), ScanRun::Outcome::Failed);
    ASSERT_EQ(f.crash.records.size(), 1u);
    EXPECT_EQ(f.crash.records[0].location, "StartScan");
    EXPECT_EQ(f.crash.records[0].number, 9);
    EXPECT_EQ(f.crash.records[0].line, 10);
    // The exception's message becomes the record's description.
    EXPECT_EQ(f.crash.records[0].description, "entry 99");
    EXPECT_FALSE(f.host.completed);
}

// Each guarded routine of the run reports its own location with its own values, once, and the
// run ends there.
TEST(ScanRun, EachGuardedRoutineReportsItsPlaceAndValues)
{
    struct Case {
        const char* name;
        std::function<void(ScanFixture&)> arm;
        const char* location;
        int16_t line;
        std::string value1, value2, value3;
        // Values match the exception type used: 5 for the runtime_error cases and 7 for bad_alloc.
        int16_t number = 5;
    };
    // Throws from wherever a case's callback arms it.
    const auto fault = [] { throw std::runtime_error("forced"); };
    const Case cases[] = {
        {"InitScan",
         [&](ScanFixture& f) {
             f.progress.onStatus = [&](std::string_view text) {
                 // Fails at InitScan's first status. The record's first value is "False".
                 if (text == "Velmora Professional is initializing...") fault();
             };
         },
         "InitScan", 4, "False", "", ""},
        {"StartScan at a drive",
         [&](ScanFixture& f) {
             f.view.onMessages = [&f, fault] {
                 // Fails on the second message round, when the run is at drive C:\.
                 if (f.view.messages == 2) fault();
             };
         },
         "StartScan", 2, "", "C:\\", ""},
        {"DirSearch in a subfolder",
         [&](ScanFixture& f) {
             f.view.onMessages = [&f, fault] {
                 // Fails once a second folder has been recorded, which puts the fault inside the
                 // walk of C:\sub\.
                 if (f.results.Paths().FolderCount() >= 2) fault();
             };
         },
         "DirSearch", 0, "C:\\sub\\", "", ""},
        {"FileTypeScan",
         [&](ScanFixture& f) {
             f.view.onMessages = [&f, fault] {
                 // Fails once the filter's caption is shown, with the folder, name and item number
                 // recorded.
                 if (f.progress.caption == "File Filter Scan") fault();
             };
         },
         "FileTypeScan", 0, "C:\\sub\\", "a.tmp", "1"},
        {"ListAddItem, out of memory",
         [&](ScanFixture& f) {
             // The file goes between the walk and its record; the message about it fails.
             f.view.onMessages = [&f] {
                 // Removes the walked file once the filter starts, so ListAddItem has to report it
                 // as gone.
                 if (f.progress.caption == "File Filter Scan") fs::remove(f.home.Root() / "drive-C" / "sub" / "a.tmp");
             };
             // The message about the vanished file then throws bad_alloc, which ListAddItem
             // reports itself.
             f.messages.presenter.onPresent = [](const MessageRequest&) { throw std::bad_alloc(); };
         },
         "ListAddItem", 2, "C:\\sub\\a.tmp", "1", "0", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFixture f;
        const fs::path drive = f.Drive('C');
        TestHome::WriteFile(drive / "sub" / "a.tmp", "x");
        f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
        c.arm(f);
        const ScanRun::Outcome outcome = f.Run();
        // A report that comes back (tests only) ends the routine; InitScan's run then goes on.
        if (std::string(c.location) != "InitScan") {
            EXPECT_EQ(outcome, ScanRun::Outcome::Failed);
        }
        // Each case makes exactly one record: the fault is reported once, at its own routine, and
        // not again by the callers.
        ASSERT_EQ(f.crash.records.size(), 1u);
        const ErrorRecord& r = f.crash.records[0];
        EXPECT_EQ(r.location, c.location);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.value1, c.value1);
        EXPECT_EQ(r.value2, c.value2);
        EXPECT_EQ(r.value3, c.value3);
    }
}

} // namespace
} // namespace vl::scan::test
