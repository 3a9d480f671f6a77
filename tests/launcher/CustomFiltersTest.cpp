/*
 * gtest suite for ConfigureCustomFilters and FillEmptyUserFolders, which give each user-folder
 * scan in a ScanRegistry its folder in Locations[1]. The fixture builds drive C in a TestHome and
 * an emulated registry key, and adds scans through AddScan; Run calls ConfigureCustomFilters with
 * a Windows folder and with disk searching on or off. A folder comes either from a registry value,
 * which may name a folder or a file whose folder is used, plus an optional sub-path, or from a
 * walk for marker files when searching is allowed. A fault makes Run return false and leaves a
 * record in the recording reporter.
 */
#include <gtest/gtest.h>

#include "launcher/CustomFilters.h"
#include "platform/Registry.h"
#include "scan/MarkerWalk.h"
#include "support/TestHome.h"

namespace vl {
namespace {

using platform::HKEY_CURRENT_USER;

struct RecordingCrash : CrashReporter {
    // Keeps every record passed in, so a test can count faults and read their fields.
    std::vector<ErrorRecord> records;
    void ReportCrash(const ErrorRecord& r) override { records.push_back(r); }
};

class CustomFilters : public ::testing::Test {
protected:
    test::TestHome home;
    std::filesystem::path c = home.MakeDrive('C');
    ScanRegistry registry;
    RecordingCrash crash;
    const char* key = "Software\\Velmora\\Apps";

    // The key must exist before SetValue writes values under it.
    void SetUp() override { platform::Registry::CreateKey(HKEY_CURRENT_USER, key); }

    int AddScan(std::string name, std::string regValue, std::string marker1 = {}, std::string subPath = {})
    {
        ScanDef scan;
        scan.Name = std::move(name);
        scan.MatchFlags[ScanMatch::MatchUserFolder] = true;
        // Two empty slots; the tests read the configured folder from index 1.
        scan.Locations = {"", ""};
        scan.LocationCount = 1;
        // An empty regValue leaves the registry fields unset, so only a marker search can give the
        // scan a folder.
        if (!regValue.empty()) {
            scan.FolderRegRoot = int32_t(HKEY_CURRENT_USER);
            scan.FolderRegKey = key;
            scan.FolderRegValue = std::move(regValue);
        }
        scan.MarkerFile1 = std::move(marker1);
        scan.FolderSubPath = std::move(subPath);
        // The index returned by Append is how the tests find the scan again.
        return registry.Scans.Append(std::move(scan));
    }

    void SetValue(const char* name, const std::string& text)
    {
        platform::Registry::SetValue(HKEY_CURRENT_USER, key, name, platform::RegValue{platform::REG_SZ, text, 0});
    }

    bool Run(bool searchDrives = true)
    {
        CustomFilterOptions options;
        options.searchDrives = searchDrives;
        // This is the folder the marker search must skip.
        options.windowsFolder = "C:\\WIN\\";
        return ConfigureCustomFilters(registry, options, crash);
    }
};

// A scan that a registry update adds after the user's configuration has an empty folder; at
// start-up it takes the one a first run would have given it, without searching the disks, and
// the folders of the scans configured before stay as they were.
TEST_F(CustomFilters, AScanAddedByAnUpdateTakesTheFolderAFirstRunWouldGiveIt)
{
    std::filesystem::create_directories(c / "cache" / "thumbnails");
    std::filesystem::create_directories(c / "cache" / "newtool");
    std::filesystem::create_directories(c / "chosen");
    SetValue("Cache", "C:\\cache\\");
    const int configured = AddScan("Thumbnail#", "Cache", "", "thumbnails");
    // A first run without disk search sets the configured scan's folder; it is then changed by
    // hand, and FillEmptyUserFolders must keep that change.
    ASSERT_TRUE(Run(false));
    registry.Scans[configured].Locations[1] = "C:\\chosen";   // browsed for by hand since
    const int added = AddScan("New Tool Cache#", "Cache", "", "newtool");
    const int searched = AddScan("Found By Search#", "", "marker.bin");
    const int missing = AddScan("Missing#", "Missing");
    // Only the added scan, whose registry value resolves, is filled, so the count is 1. The
    // marker-only scan is not searched at start-up, and a missing value gives nothing.
    EXPECT_EQ(FillEmptyUserFolders(registry), 1);
    EXPECT_EQ(registry.Scans[configured].Locations[1], "C:\\chosen");
    EXPECT_EQ(registry.Scans[added].Locations[1], "C:\\cache\\newtool");
    EXPECT_EQ(registry.Scans[searched].Locations[1], "") << "no search of the disks at start-up";
    EXPECT_EQ(registry.Scans[missing].Locations[1], "");

    // The same folder as the first run gives the scan.
    ScanRegistry fresh;
    // Cleared and run alone through a fresh registry, where it lands at index 1, the added scan
    // gets the same folder from the first-run path.
    registry.Scans[added].Locations[1].clear();
    fresh.Scans.Append(registry.Scans[added]);
    std::swap(registry, fresh);
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(registry.Scans[1].Locations[1], "C:\\cache\\newtool");
}

TEST_F(CustomFilters, RegistryFolderOrFileGivesTheFolderAndSelectsTheScan)
{
    std::filesystem::create_directories(c / "cache" / "thumbnails");
    test::TestHome::WriteFile(c / "apps" / "editor" / "editor.bin", "x");
    const int folder = AddScan("Thumbnail#", "Cache", "", "thumbnails");
    const int file = AddScan("Editor Temp#", "Editor");
    const int gone = AddScan("Gone#", "Gone");
    const int already = AddScan("Already#", "Already", "", "Thumbnails");
    SetValue("Cache", "C:\\cache\\");
    SetValue("Editor", "C:\\apps\\editor\\editor.bin");
    SetValue("Gone", "C:\\nowhere\\at\\all");
    SetValue("Already", "C:\\cache\\THUMBNAILS");
    ASSERT_TRUE(Run());
    // Cache plus the sub-path gives C:\cache\thumbnails and selects the scan. A file value gives
    // that file's folder, and a path that does not exist gives nothing. A value already ending in
    // the sub-path, in any case, is kept rather than extended again.
    EXPECT_EQ(registry.Scans[folder].Locations[1], "C:\\cache\\thumbnails");
    EXPECT_TRUE(registry.Scans[folder].Selected);
    EXPECT_EQ(registry.Scans[file].Locations[1], "C:\\apps\\editor");
    EXPECT_EQ(registry.Scans[gone].Locations[1], "") << "no marker to search for";
    EXPECT_FALSE(registry.Scans[gone].Selected);
    EXPECT_EQ(registry.Scans[already].Locations[1], "C:\\cache\\THUMBNAILS") << "not extended twice";
    EXPECT_TRUE(crash.records.empty());
}

TEST_F(CustomFilters, MarkerSearchTakesTheLastMatchingFolderAndSkipsTheWindowsFolder)
{
    // A folder's own files are checked before its subfolders, so "a" is found before "a\deep".
    test::TestHome::WriteFile(c / "a" / "app.cfg", "x");
    test::TestHome::WriteFile(c / "a" / "deep" / "APP.CFG", "x");
    test::TestHome::WriteFile(c / "a" / "deep" / "second.dat", "x");
    test::TestHome::WriteFile(c / "WIN" / "app.cfg", "x");
    // Scan one takes C:\a\deep, the later of the two folders holding app.cfg in any case, and
    // C:\WIN is skipped. Scan two also needs second.dat, which only the deep folder has, and gets
    // its sub-path appended without the trailing backslash.
    const int one = AddScan("One#", "Missing", "app.cfg");
    const int two = AddScan("Two#", "", "app.cfg", "sub\\");
    registry.Scans[two].MarkerFile2 = "second.dat";
    ASSERT_TRUE(Run());
    EXPECT_EQ(registry.Scans[one].Locations[1], "C:\\a\\deep");
    EXPECT_EQ(registry.Scans[two].Locations[1], "C:\\a\\deep\\sub");

    // The first run's rules of the one marker walk: all names at once, a folder noted once per
    // name it holds, the Windows folder left out.
    scan::MarkerWalk walk({{"app.cfg", "second.dat"}, "C:\\WIN\\", false, {}, {}});
    ASSERT_TRUE(walk.Walk("C:\\"));
    // C:\a\deep appears twice because it holds two of the names, and C:\WIN is absent.
    EXPECT_EQ(walk.Found(), (std::vector<std::string>{"C:\\a", "C:\\a\\deep", "C:\\a\\deep"}));
}

TEST_F(CustomFilters, WithoutTheDiskSearchOnlyTheRegistryCounts)
{
    test::TestHome::WriteFile(c / "a" / "app.cfg", "x");
    const int scan = AddScan("One#", "", "app.cfg", "sub");
    ASSERT_TRUE(Run(false));
    // With neither a registry value nor a disk search, the scan gets no folder, and the sub-path
    // is not used on its own.
    EXPECT_EQ(registry.Scans[scan].Locations[1], "") << "no folder, and no sub-path alone either";
}

TEST_F(CustomFilters, AFaultGoesToTheCrashReport)
{
    const int scan = AddScan("Broken#", "Cache");
    // A single Locations entry leaves no index 1. The test expects Run to fail with one crash
    // record, located at DoFrame with value1 "1".
    registry.Scans[scan].Locations = {""};   // no Locations(1)
    std::filesystem::create_directories(c / "cache");
    SetValue("Cache", "C:\\cache");
    EXPECT_FALSE(Run());
    ASSERT_EQ(crash.records.size(), 1u);
    EXPECT_EQ(crash.records[0].location, "DoFrame");
    EXPECT_EQ(crash.records[0].value1, "1");
}

} // namespace
} // namespace vl
