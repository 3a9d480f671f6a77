// A folder on no drive borrows a letter: the program folder, so that it has a Windows-style
// path, and a folder named for a scan. Such a letter is a folder of its own, never a local disk:
// every rule that takes "all local drives" leaves it out, while a folder named for the scan is
// walked because it was named.

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scan/DriveType.h"
#include "scan/FolderSearch.h"
#include "scan/ScanSetup.h"
#include "scan/WizardDrives.h"
#include "scanreg/InitOrder.h"

namespace vl::scan::test {
namespace {

namespace fs = std::filesystem;
using vl::test::TestHome;

const Folders kFolders{"C:\\APP\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "C:\\TEMP\\", "C:\\APP\\"};

char LetterOf(const std::optional<std::string>& windowsFolder)
{
    return windowsFolder ? platform::DriveLetterOf(*windowsFolder) : 0;
}

bool Ticked(const std::vector<DriveRow>& rows, char letter)
{
    return std::any_of(rows.begin(), rows.end(),
                       [letter](const DriveRow& r) { return r.text[0] == letter && r.ticked; });
}

// A scan of the drive roots ("%localdrives%") and one of names alone, both for ".dat" files,
// brought into working form the way the registry loader does it.
void AddDataScans(ScanRegistry& registry)
{
    ScanDef roots;
    roots.Name = "Drive Root Data File#";
    roots.MatchFlags[ScanMatch::MatchLocation] = roots.MatchFlags[ScanMatch::MatchExtension] = true;
    roots.LocationList = "%localdrives%";
    roots.NameList = "dat";
    ScanDef names;
    names.Name = "Stray Data File#";
    names.MatchFlags[ScanMatch::MatchExtension] = true;
    names.NameList = "dat";
    for (ScanDef* scan : {&roots, &names}) {
        scan->Active = true;
        scan->Overrides = FlagList(0, 2);
        registry.Scans.Append(std::move(*scan));
    }
    RecordingCrash crash;
    ASSERT_TRUE(InitOrder(registry, kFolders, crash));
}

std::string FindByMarker(const std::string& marker)
{
    ScanRegistry registry;
    ScanDef scan;
    scan.Name = "Tool#";
    scan.MatchFlags[ScanMatch::MatchUserFolder] = true;
    scan.MarkerFile1 = marker;
    registry.Scans.Append(std::move(scan));
    FakeClock clock;
    RecordingView view;
    Pacing pacing{clock, view};
    RecordingProgress progress;
    return FindScanFolder(registry, 1, pacing, progress);
}

TEST(LentLetter, EveryRuleThatTakesTheLocalDrivesLeavesItOut)
{
    TestHome home;
    home.MakeDrive('C', platform::DRIVE_FIXED);
    home.MakeDrive('D', platform::DRIVE_REMOTE);
    home.MakeDrive('E', platform::DRIVE_FOLDER);
    // The program folder and a folder named for a scan lie on none of these drives.
    const fs::path program = home.Root() / "program", named = home.Root() / "named";
    fs::create_directories(program);
    fs::create_directories(named);
    const char programLetter = LetterOf(platform::ProgramFolderOf(program.string()));
    const char namedLetter = LetterOf(platform::Drives::Get().WindowsFolderOf(named.string()));
    ASSERT_NE(programLetter, 0);
    ASSERT_NE(namedLetter, 0);
    ASSERT_NE(programLetter, namedLetter);

    ScanRegistry registry;
    ScanDef scan;
    scan.Name = "Everywhere#";
    scan.MatchFlags[ScanMatch::MatchLocation] = true;
    scan.LocationList = "%localdrives%Tool";
    scan.Overrides = FlagList(0, 1);
    registry.Scans.Append(std::move(scan));
    RecordingCrash crash;
    ASSERT_TRUE(InitOrder(registry, kFolders, crash));
    const std::vector<std::string>& localDrives = registry.Scans[1].Locations;

    const auto defaultRows = WizardDriveRows({});
    ASSERT_TRUE(defaultRows);
    WizardDrives wizard;
    wizard.Build("C:\\WINDOWS\\SYSTEM32\\");
    wizard.OptionClicked(DriveOption::AllLocal);
    const std::vector<DriveRow> allLocal = wizard.Rows();
    wizard.OptionClicked(DriveOption::LocalAndNetwork);
    const std::vector<DriveRow> localAndNetwork = wizard.Rows();

    const struct {
        const char* name;
        char letter;
        unsigned type;
        const char* text;
        bool local, network;
    } cases[] = {
        {"a fixed disk", 'C', platform::DRIVE_FIXED, "Local disk", true, true},
        {"a network drive", 'D', platform::DRIVE_REMOTE, "Remote disk", false, true},
        {"a folder mapped as a drive of its own", 'E', platform::DRIVE_FOLDER, "Folder", false, false},
        {"the program folder on no drive", programLetter, platform::DRIVE_FOLDER, "Folder", false, false},
        {"a folder named for the scan on no drive", namedLetter, platform::DRIVE_FOLDER, "Folder", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = std::string(1, c.letter) + ":\\";
        EXPECT_EQ(platform::GetDriveType(root), c.type);
        EXPECT_EQ(DriveType(root), c.text);
        const bool expanded = std::find(localDrives.begin(), localDrives.end(), root + "Tool") != localDrives.end();
        EXPECT_EQ(expanded, c.local) << "%localdrives%";
        EXPECT_EQ(Ticked(*defaultRows, c.letter), c.local) << "vlscan without drives or folders";
        EXPECT_EQ(Ticked(allLocal, c.letter), c.local) << "All Local Hard Disk Drives";
        EXPECT_EQ(Ticked(localAndNetwork, c.letter), c.network) << "All Local and Network Hard Disk Drives";

        // The search of the disks for an application's folder by its marker file.
        const fs::path tool = fs::path(*platform::Drives::Get().ToHost(root)) / "Tool";
        TestHome::WriteFile(tool / "tool.bin", "");
        EXPECT_EQ(FindByMarker("tool.bin"), c.local ? root + "Tool" : "") << "folder search";
        fs::remove_all(tool);
    }
}

// The wizard's own road, as the main program takes it: the program folder is named first (on a
// lent letter, as no drive holds it), the registry is brought into working form, the drive list
// is built and the run walks what it ticks. The suite's own registry files are never walked, so
// no scan can claim them; a folder named for the scan is walked, by the scans of names alone.
TEST(LentLetter, TheProgramFolderOnNoDriveIsNeverScannedAsALocalDisk)
{
    ScanFixture f;
    const fs::path driveC = f.home.MakeDrive('C');
    const fs::path program = f.home.Root() / "program", named = f.home.Root() / "named";
    for (const char* name : {"vlpro.dat", "vlreg.dat"}) TestHome::WriteFile(program / name, "registry");
    TestHome::WriteFile(driveC / "old.dat", "x");
    TestHome::WriteFile(driveC / "sub" / "deep.dat", "x");
    TestHome::WriteFile(named / "left.dat", "x");
    const auto programFolder = platform::ProgramFolderOf(program.string());
    ASSERT_TRUE(programFolder);
    AddDataScans(f.registry);
    const auto namedFolder = platform::Drives::Get().WindowsFolderOf(named.string());
    ASSERT_TRUE(namedFolder);
    const std::string namedRoot = namedFolder->substr(0, 3);

    WizardDrives wizard;
    wizard.Build("C:\\WINDOWS\\SYSTEM32\\");
    wizard.OptionClicked(DriveOption::AllLocal);
    using Found = std::map<std::string, std::string>;   // upper-cased path -> scan
    const Found onC = {{"C:\\OLD.DAT", "Drive Root Data File#"}, {"C:\\SUB\\DEEP.DAT", "Stray Data File#"}};
    const struct {
        const char* name;
        std::vector<DriveRow> rows;
        bool quick;
        Found found;
    } cases[] = {
        {"All Local Hard Disk Drives", wizard.Rows(), false, onC},
        {"vlscan with no drive or folder", *WizardDriveRows({}), false, onC},
        {"Quick Search", wizard.Rows(), true, {{"C:\\OLD.DAT", "Drive Root Data File#"}}},
        {"a folder on no drive named for the scan", *WizardDriveRows({}, {*namedFolder}), false,
         {{ToUpper(namedRoot) + "LEFT.DAT", "Stray Data File#"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.drives = c.rows;
        f.host = RecordingHost();
        ASSERT_EQ(f.Run(c.quick), ScanRun::Outcome::Completed);
        Found found;
        for (const auto& [path, reason] : f.host.found) found[ToUpper(path)] = f.registry.Scans[reason].Name;
        EXPECT_EQ(found, c.found);
        for (const std::string& walked : f.host.walked)
            EXPECT_NE(ToUpper(walked).rfind(ToUpper(*programFolder), 0), 0u) << walked;
    }
}

} // namespace
} // namespace vl::scan::test
