/*
 * Checks the search for a scan's application folder. A folder read from a registry value is
 * returned at once. Otherwise the local, non-removable drives are walked for the marker files,
 * with the walk reporting through the pacing view and stopping when cancelled. SearchFixture adds
 * a user-folder scan with a fixed registry key and value, writes that value, and runs the search
 * with the fixture's pacing and progress.
 */
#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "platform/Registry.h"
#include "scan/FolderSearch.h"

namespace vl::scan::test {
namespace {

using vl::test::TestHome;

struct SearchFixture : ScanFixture {
    int AddFolderScan(std::string marker1, std::string marker2 = {}, int32_t regRoot = 0)
    {
        // The scan matches by user folder. Its markers and registry location are filled in
        // afterwards, so one helper serves every test.
        const int index = AddScan({"App Cache#", {ScanMatch::MatchUserFolder}, {}, {""}});
        ScanDef& scan = registry.Scans[index];
        scan.MarkerFile1 = std::move(marker1);
        scan.MarkerFile2 = std::move(marker2);
        // With the default root of 0, the tests below walk the drives instead of reading a folder
        // from the registry.
        scan.FolderRegRoot = regRoot;
        scan.FolderRegKey = "Software\\Maker\\App";
        scan.FolderRegValue = "Path";
        return index;
    }
    void SetRegistryPath(const std::string& value)
    {
        using namespace platform;
        Registry::CreateKey(HKEY_CURRENT_USER, "Software\\Maker\\App");
        Registry::SetValue(HKEY_CURRENT_USER, "Software\\Maker\\App", "Path", RegValue{REG_SZ, value, 0});
    }
    std::string Find(int index) { return FindScanFolder(registry, index, pacing, progress); }
};

TEST(FolderSearch, RegistryFolderIsTakenWithoutWalking)
{
    SearchFixture f;
    const auto c = f.Drive('C');
    std::filesystem::create_directories(c / "Apps" / "Tool");
    const int scan = f.AddFolderScan("tool.exe", "", int32_t(platform::HKEY_CURRENT_USER));
    // The trailing backslash is dropped from the result. tool.exe has not been written yet, so the
    // registry folder is taken without the marker being present.
    f.SetRegistryPath("C:\\Apps\\Tool\\");
    EXPECT_EQ(f.Find(scan), "C:\\Apps\\Tool");
    EXPECT_EQ(f.view.messages, 0);   // no walk: no pacing point was reached
    EXPECT_TRUE(f.progress.closed);

    // A value naming a file in the folder gives its folder.
    TestHome::WriteFile(c / "Apps" / "Tool" / "tool.exe", "");
    f.SetRegistryPath("C:\\Apps\\Tool\\tool.exe");
    EXPECT_EQ(f.Find(scan), "C:\\Apps\\Tool");
}

TEST(FolderSearch, MissingRegistryFolderWithoutMarkerGivesNothing)
{
    SearchFixture f;
    f.Drive('C');
    const int scan = f.AddFolderScan("", "", int32_t(platform::HKEY_CURRENT_USER));
    f.SetRegistryPath("C:\\Gone\\");
    // The named folder is missing and there is no marker to walk for, so nothing is searched and
    // the result is empty.
    EXPECT_EQ(f.Find(scan), "");
    EXPECT_EQ(f.view.messages, 0);
}

TEST(FolderSearch, WalkReturnsTheLastFolderHoldingBothMarkers)
{
    SearchFixture f;
    const auto c = f.Drive('C');
    const auto d = f.Drive('D');
    f.Drive('E', 2);   // removable drives are not searched
    TestHome::WriteFile(c / "A" / "App.EXE", "");
    TestHome::WriteFile(c / "A" / "data.dat", "");
    TestHome::WriteFile(c / "B" / "app.exe", "");   // no second marker: rejected
    TestHome::WriteFile(d / "Deep" / "Er" / "app.exe", "");
    TestHome::WriteFile(d / "Deep" / "Er" / "DATA.DAT", "");
    TestHome::WriteFile(f.home.Root() / "drive-E" / "app.exe", "");
    TestHome::WriteFile(f.home.Root() / "drive-E" / "data.dat", "");
    const int scan = f.AddFolderScan("app.exe", "data.dat");
    // Markers match in any case. C:\B lacks data.dat, E is removable, and D is walked after C, so
    // D's folder is the last one found and is returned.
    EXPECT_EQ(f.Find(scan), "D:\\Deep\\Er");

    f.registry.Scans[scan].MarkerFile2.clear();
    const std::string found = f.Find(scan);
    // With only one marker, C:\A and C:\B both qualify now, yet D's folder is still returned
    // because it comes later.
    EXPECT_EQ(found, "D:\\Deep\\Er");
    EXPECT_TRUE(HoldsMarkerFiles("C:\\B", f.registry.Scans[scan]));
    EXPECT_FALSE(HoldsMarkerFiles("C:\\A\\", f.registry.Scans[f.AddFolderScan("app.exe", "other.dat")]));
}

TEST(FolderSearch, NoMarkerWalksAndFindsNothing)
{
    SearchFixture f;
    const auto c = f.Drive('C');
    TestHome::WriteFile(c / "A" / "x.txt", "");
    const int scan = f.AddFolderScan("");
    EXPECT_EQ(f.Find(scan), "");
    EXPECT_GT(f.view.messages, 0);
}

TEST(FolderSearch, CancelGivesAnEmptyResult)
{
    SearchFixture f;
    const auto c = f.Drive('C');
    TestHome::WriteFile(c / "A" / "app.exe", "");
    TestHome::WriteFile(c / "B" / "C" / "x", "");
    const int scan = f.AddFolderScan("app.exe");
    EXPECT_EQ(f.Find(scan), "C:\\A");
    f.view.messages = 0;
    f.view.onMessages = [&] {
        // The third pacing message cancels mid-walk. The search gives up with an empty result, and
        // pacing stays cancelled in folder-search mode.
        if (f.view.messages == 3) f.pacing.Cancel();
    };
    EXPECT_EQ(f.Find(scan), "");
    EXPECT_TRUE(f.pacing.Cancelled());
    EXPECT_EQ(f.pacing.Mode(), WindowMode::FolderSearch);
}

} // namespace
} // namespace vl::scan::test
