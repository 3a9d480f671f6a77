// The rules behind the Scan Report window: its menus and keys, what a selection shows, the side
// panel's texts, the layout, the file type lookup and the commands that start outside programs.

#include <algorithm>

#include "ReportTestFixture.h"
#include "kernel/SettingsStore.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "report/FileType.h"
#include "report/ReportCommands.h"
#include "report/ReportLayout.h"
#include "report/ReportMenus.h"
#include "report/SidePanel.h"

namespace vl::report {
namespace {

using test::ReportFixture;

// Passed as the offered tools wherever a test wants no item greyed for lack of a tool; every bit
// of the low byte is set.
constexpr ReportTools kAllTools = 0xFFu;

// Looks an item up by its command. A missing item fails the test and yields a static default
// entry, so the caller can still read its fields.
const MenuEntry& Entry(const std::vector<MenuEntry>& menu, ReportCommand command)
{
    const MenuEntry* e = FindCommand(menu, command);
    EXPECT_NE(e, nullptr);
    static const MenuEntry none;
    return e ? *e : none;
}

// Works like Entry but matches the item's key, for submenu headers that carry no command.
const MenuEntry& Keyed(const std::vector<MenuEntry>& menu, const std::string& key)
{
    for (const MenuEntry& e : menu)
        if (e.key == key) return e;
    ADD_FAILURE() << key;
    static const MenuEntry none;
    return none;
}

// ---- PrepareEditMenu ----

TEST(EditMenus, TheFileMenuFollowsTheTag)
{
    // picture is the file entry's tag picture; the other fields are the captions and enabled
    // states the File menu must show for it.
    struct Case {
        const char* name;
        int16_t picture;
        const char* tagCaption;
        bool tagEnabled;
        const char* lockCaption;
        bool deleteEnabled;
    };
    const Case cases[] = {
        {"free, safe band", kPictureSafe, "Set Delete Tag\tEnter", true, "Lock File\tF3", false},
        {"free, critical band", kPictureCritical, "Set Delete Tag\tEnter", true, "Lock File\tF3", false},
        {"delete-tagged", kPictureDelete, "Set Free Tag\tEnter", true, "Lock File\tF3", true},
        {"locked", kPictureLock, "Set Delete Tag\tEnter", false, "Unlock File\tF3", false},
    };
    // The Tag item reads Set Free Tag only on a delete-tagged file and is greyed on a locked one.
    // The Lock item becomes Unlock on a locked file, and Delete File is enabled only for a
    // delete-tagged file. Each caption carries its key after a tab.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto menu = EditMenu(EditMenuKind::File, {kItemFile, c.picture, false, 3}, kAllTools);
        EXPECT_EQ(Entry(menu, ReportCommand::ToggleTag).caption, c.tagCaption);
        EXPECT_EQ(Entry(menu, ReportCommand::ToggleTag).enabled, c.tagEnabled);
        EXPECT_EQ(Entry(menu, ReportCommand::ToggleLock).caption, c.lockCaption);
        EXPECT_EQ(Entry(menu, ReportCommand::DeleteFile).enabled, c.deleteEnabled);
        EXPECT_EQ(Entry(menu, ReportCommand::DeleteFile).caption, "&Delete File\tDel");
        EXPECT_TRUE(Entry(menu, ReportCommand::ViewWithNotePad).enabled);
    }
}

TEST(EditMenus, TheCategoryAndRootMenusFollowTheEntry)
{
    // A scan entry with false and 0 in its last two fields greys the tag and lock submenus and
    // Delete All. The Read item's caption follows the picture: Read offers Mark Category Unread,
    // and Unread offers Mark Category Read.
    const auto empty = EditMenu(EditMenuKind::Category, {kItemScan, kPictureRead, false, 0}, kAllTools);
    EXPECT_FALSE(Keyed(empty, "catSetTag").enabled);
    EXPECT_FALSE(Keyed(empty, "catLockAll").enabled);
    EXPECT_FALSE(Entry(empty, ReportCommand::DeleteAll).enabled);
    // The items of a greyed submenu are greyed too, so that their keys do nothing.
    EXPECT_FALSE(Entry(empty, ReportCommand::DeleteTagAll).enabled);
    EXPECT_EQ(Entry(empty, ReportCommand::ReadMark).caption, "Mark Category Unread");

    const auto full = EditMenu(EditMenuKind::Category, {kItemCategory, kPictureUnread, true, 0}, kAllTools);
    EXPECT_TRUE(Keyed(full, "catSetTag").enabled);
    EXPECT_TRUE(Entry(full, ReportCommand::DeleteAll).enabled);
    EXPECT_TRUE(Entry(full, ReportCommand::LockFreeTags).enabled);
    // Lock Free sits inside the Lock All submenu, as its parent key shows.
    EXPECT_EQ(Keyed(full, "catLockFree").parentKey, "catLockAll");
    EXPECT_EQ(Entry(full, ReportCommand::ReadMark).caption, "Mark Category Read");
    EXPECT_EQ(Entry(full, ReportCommand::TagWizard).caption, "&Tag Wizard\tF2");
    EXPECT_EQ(Entry(full, ReportCommand::Find).caption, "&Find...\tF4");

    // On the root, Delete Report follows the entry's last field: 0 greys it and 1 enables it.
    EXPECT_FALSE(Entry(EditMenu(EditMenuKind::Root, {kItemRoot, kPictureRoot, true, 0}, kAllTools),
                       ReportCommand::DeleteReport).enabled);
    EXPECT_TRUE(Entry(EditMenu(EditMenuKind::Root, {kItemRoot, kPictureRoot, true, 1}, kAllTools),
                      ReportCommand::DeleteReport).enabled);
}

TEST(EditMenus, ItemsOfWindowsNotOfferedStayGreyed)
{
    // With no tool offered, nothing that needs one can be chosen, whatever the entry allows.
    std::vector<MenuEntry> all = FileMenu(true, true, 0);
    for (auto menu : {HelpMenu(0), EditMenu(EditMenuKind::File, {kItemFile, kPictureDelete, false, 1}, 0),
                      EditMenu(EditMenuKind::Category, {kItemCategory, kPictureUnread, true, 1}, 0),
                      EditMenu(EditMenuKind::Root, {kItemRoot, kPictureRoot, true, 1}, 0)})
        all.insert(all.end(), menu.begin(), menu.end());
    int needing = 0;
    for (const MenuEntry& e : all) {
        // ToolOf gives 0 for items that need no tool, and those are skipped.
        if (ToolOf(e.command) == 0) continue;
        ++needing;
        EXPECT_FALSE(e.enabled) << e.caption;
    }
    // Twelve items across these menus need a tool, and each of them must be greyed.
    EXPECT_EQ(needing, 12);
    // Offered, the removal items follow the rules above.
    EXPECT_TRUE(Entry(EditMenu(EditMenuKind::File, {kItemFile, kPictureDelete, false, 1}, uint32_t(ReportTool::Removal)),
                      ReportCommand::DeleteFile).enabled);
}

TEST(EditMenus, FileAndHelpMenusInTheirOrder)
{
    // Flattens a menu to its captions, indenting submenu items by two spaces so that nesting is
    // part of the comparison; - stands for a separator.
    auto captions = [](const std::vector<MenuEntry>& menu) {
        std::vector<std::string> out;
        for (const MenuEntry& e : menu) out.push_back(e.parentKey.empty() ? e.caption : "  " + e.caption);
        return out;
    };
    EXPECT_EQ(captions(HelpMenu(0)),
              (std::vector<std::string>{"&Help", "&Quick Tutorial", "-", "&Version History", "-",
                                        "&Check For New Version", "Visit Pellacor Software on the web", "-",
                                        "&Report a bug", "&Send us Feedback", "-", "&About Velmora Professional"}));
    // The first two arguments give the check marks of Show Legend and Show Status Bar, here off
    // and on.
    const auto file = FileMenu(false, true, 0);
    EXPECT_EQ(captions(file), (std::vector<std::string>{"&New Scan", "&Options", "&Toolbars", "  &Show Legend",
                                                        "  &Show Status Bar", "&Close\tCtrl+X"}));
    EXPECT_FALSE(Entry(file, ReportCommand::ShowLegend).checked);
    EXPECT_TRUE(Entry(file, ReportCommand::ShowStatusBar).checked);
}

TEST(EditMenus, KeysStandForEnabledItemsOfTheVisibleMenu)
{
    const auto freeFile = EditMenu(EditMenuKind::File, {kItemFile, kPictureSafe, false, 0}, kAllTools);
    const auto deleteFile = EditMenu(EditMenuKind::File, {kItemFile, kPictureDelete, false, 1}, kAllTools);
    const auto lockedFile = EditMenu(EditMenuKind::File, {kItemFile, kPictureLock, false, 0}, kAllTools);
    const auto category = EditMenu(EditMenuKind::Category, {kItemCategory, kPictureUnread, true, 0}, kAllTools);
    const auto emptyScan = EditMenu(EditMenuKind::Category, {kItemScan, kPictureRead, false, 0}, kAllTools);
    const auto root = EditMenu(EditMenuKind::Root, {kItemRoot, kPictureRoot, true, 0}, kAllTools);
    // Each key is resolved against a menu built for one kind of entry; None means the key does
    // nothing there.
    struct Case {
        const char* name;
        ReportKey key;
        const std::vector<MenuEntry>* menu;
        ReportCommand expected;
    };
    const Case cases[] = {
        {"Del on a free file", ReportKey::Delete, &freeFile, ReportCommand::None},
        {"Del on a locked file", ReportKey::Delete, &lockedFile, ReportCommand::None},
        {"Del on a delete-tagged file", ReportKey::Delete, &deleteFile, ReportCommand::DeleteFile},
        {"Del on a category", ReportKey::Delete, &category, ReportCommand::DeleteAll},
        {"Del on an empty scan", ReportKey::Delete, &emptyScan, ReportCommand::None},
        {"Del on the root, nothing tagged", ReportKey::Delete, &root, ReportCommand::None},
        {"F2 on the root", ReportKey::F2, &root, ReportCommand::TagWizard},
        {"F2 on a file", ReportKey::F2, &freeFile, ReportCommand::None},
        {"F4 on a category", ReportKey::F4, &category, ReportCommand::Find},
        {"F4 on the root", ReportKey::F4, &root, ReportCommand::None},
        {"Ctrl+D on a category", ReportKey::CtrlD, &category, ReportCommand::DeleteTagAll},
        {"Ctrl+F on an empty scan", ReportKey::CtrlF, &emptyScan, ReportCommand::None},
        {"F3 anywhere", ReportKey::F3, &root, ReportCommand::ToggleLock},
        {"Ctrl+X anywhere", ReportKey::CtrlX, &category, ReportCommand::Close},
        {"Enter on a locked file", ReportKey::Enter, &lockedFile, ReportCommand::ToggleTag},
        {"Enter on a category", ReportKey::Enter, &category, ReportCommand::None},
    };
    // A key yields a command only when that menu holds a matching enabled item. Del needs an
    // enabled Delete File or Delete All, F2 resolves on the root but not on a file, and F4 on a
    // category but not on the root. Enter on a locked file is the exception: it yields ToggleTag
    // although that item is greyed.
    for (const Case& c : cases) EXPECT_EQ(CommandForKey(c.key, *c.menu), c.expected) << c.name;
}

// ---- what a selection shows ----

TEST(SidePanelTexts, TheSelectionDecidesPanelTabsMenuAndStatus)
{
    const KernelSettings settings;
    // The root selects the Results panel and the Root menu, with no percentage text.
    const SelectionView root = ViewForSelection(kItemRoot, "keyALL", settings);
    EXPECT_EQ(root.panel, SidePanelKind::Results);
    EXPECT_EQ(root.menu, EditMenuKind::Root);
    EXPECT_TRUE(root.statusPercent.empty());

    const SelectionView scan = ViewForSelection(kItemScan, "scnTemporary File#", settings);
    EXPECT_EQ(scan.panel, SidePanelKind::Details);
    EXPECT_EQ(scan.menu, EditMenuKind::Category);
    EXPECT_EQ(scan.tabs, std::vector<std::string>{"General"});
    EXPECT_EQ(scan.statusPicture, 0);

    // A file key carries its percentage after the =. fil12=070 shows 70% right-aligned in nine
    // characters and, with the default bands, the Caution picture. 040 gives Critical, and nothing
    // after the = gives no text.
    const SelectionView file = ViewForSelection(kItemFile, "fil12=070", settings);
    EXPECT_EQ(file.menu, EditMenuKind::File);
    EXPECT_EQ(file.tabs, (std::vector<std::string>{"Problem", "File Properties", "Wizard"}));
    EXPECT_EQ(file.statusPercent, "      70%");
    EXPECT_EQ(file.statusPicture, kPictureCaution);
    EXPECT_EQ(ViewForSelection(kItemFile, "fil12=040", settings).statusPicture, kPictureCritical);
    EXPECT_EQ(ViewForSelection(kItemFile, "fil12=", settings).statusPercent, "");
}

TEST(SidePanelTexts, SerialNumbers)
{
    struct Case {
        uint32_t serial;
        const char* text;
    };
    // The serial prints as upper-case hex without leading zeros, with a dash after the fourth
    // digit when there are more than four. So 0x0234ABCD gives 234ABCD, shown as 234A-BCD, while
    // 0xABCD stays ABCD.
    const Case cases[] = {{0x1234ABCDu, "1234-ABCD"}, {0x0234ABCDu, "234A-BCD"}, {0xFFFFFFFFu, "FFFF-FFFF"},
                          {0x0000ABCDu, "ABCD"},      {0x000001A3u, "1A3"},     {0u, "0"}};
    for (const Case& c : cases) EXPECT_EQ(SerialNumberText(c.serial), c.text) << std::hex << c.serial;
}

TEST(SidePanelTexts, DriveFiguresByKindOfTab)
{
    scan::DriveInfo drive;
    drive.VolumeLabel = "";
    drive.SerialNumber = 0x0234ABCD;
    drive.FileSystem = "ext4";
    drive.DriveTypeText = "Local disk";
    drive.CapacityText = "2,000 bytes  (1 Kb)";
    drive.TotalFiles = 8;
    drive.WasteFiles = 3;
    drive.WasteBytes = 1024;

    // Drive picture 2 with both flags false shows every field. The empty label reads < none > and
    // sets volumeLabelMissing, and 1024 waste bytes read 1,024 bytes  (1 Kb). The pie's first
    // slice is the 3 waste files out of 8, with the rest in the second slice.
    const DrivePanel plain = DrivePanelFor(drive, 2, false, false);
    EXPECT_FALSE(plain.programPicture);
    EXPECT_EQ(plain.drivePicture, 2);
    EXPECT_TRUE(plain.volumeLabelMissing);
    EXPECT_EQ(plain.volumeLabel.text, "< none >");
    EXPECT_EQ(plain.serialNumber.text, "234A-BCD");
    EXPECT_EQ(plain.capacity.text, "2,000 bytes  (1 Kb)");
    EXPECT_EQ(plain.wastedSpace, "1,024 bytes  (1 Kb)");
    EXPECT_EQ(plain.pie, (std::vector<int>{38, 62}));   // 37.5 rounds to even

    // With the fourth flag set, the program picture is shown and the serial and label are hidden,
    // while the capacity stays.
    const DrivePanel total = DrivePanelFor(drive, 0, false, true);
    EXPECT_TRUE(total.programPicture);
    EXPECT_FALSE(total.serialNumber.shown);
    EXPECT_FALSE(total.volumeLabel.shown);
    EXPECT_TRUE(total.capacity.shown);

    // With the third flag set, drive type, capacity and free space are hidden, but the file counts
    // remain.
    const DrivePanel quick = DrivePanelFor(drive, 1, true, false);
    EXPECT_TRUE(quick.programPicture);
    EXPECT_FALSE(quick.driveType.shown);
    EXPECT_FALSE(quick.capacity.shown);
    EXPECT_FALSE(quick.free.shown);
    EXPECT_EQ(quick.totalFiles, "8");

    // With no files there is nothing to divide by, so the pie is empty. DriveEntryOfTab maps tab 0
    // to entry 0 when its flag is true and to entry 1 otherwise.
    drive.TotalFiles = 0;
    EXPECT_TRUE(DrivePanelFor(drive, 1, false, false).pie.empty());
    EXPECT_EQ(DriveEntryOfTab(0, true), 0);
    EXPECT_EQ(DriveEntryOfTab(0, false), 1);
}

class SidePanelReport : public ReportFixture {};

TEST_F(SidePanelReport, CategoryAndScanPagesWithTheirStatistics)
{
    // Two scans share one category, and only the first has files: 1000 + 24 = 1024 bytes, which
    // the statistics show as 1 Kb.
    const int cat = AddCategory("Junk");
    registry.Categories[cat].Description = "Files nobody needs.";
    registry.Categories[cat].Details = "They pile up.";
    const int tmp = AddScan("Temporary File#", cat, 80, "TMP");
    registry.Scans[tmp].ProblemText = "They are left behind.";
    registry.Scans[tmp].SituationText = "Programs forget them.";
    AddScan("Empty Log#", cat, 60, "LOG");
    Found(File("a.tmp", std::string(1000, 'x')), tmp);
    Found(File("b.tmp", std::string(24, 'x')), tmp);
    ASSERT_TRUE(Build());
    const ReportTree& tree = report.Tree();

    // The category page joins description and details with a blank line and counts its scans as
    // sub categories.
    const KeyInfoPage category = KeyInfoFor(report, registry, tree.FindKey("catJunk"), true);
    EXPECT_EQ(category.title, "Junk");
    EXPECT_EQ(category.details, "Files nobody needs.\r\n\r\nThey pile up.");
    EXPECT_EQ(category.statistics,
              "This category is combined of 2 sub category's consisting of a total size of 1 Kb");

    const KeyInfoPage empty = KeyInfoFor(report, registry, tree.FindKey("scnEmpty Log#"), true);
    EXPECT_EQ(empty.statistics, "This category has No problems which are consuming a total size of 0 Bytes");

    // The scan's page turns Temporary File# into Temporary Files and opens the problem text with a
    // fixed sentence naming the category. Passing false instead gives the file's Problem tab, with
    // statistics hidden and a sentence naming a single file.
    const KeyInfoPage general = KeyInfoFor(report, registry, tree.FindKey("scnTemporary File#"), true);
    EXPECT_EQ(general.title, "Temporary Files");
    EXPECT_EQ(general.details, "Problem:\r\nFiles that are listed in this category are Temporary Files.  They are "
                               "left behind.\r\n\r\nSituation:\r\nPrograms forget them.");
    EXPECT_EQ(general.statistics, "This category has 2 problems which are consuming a total size of 1 Kb");

    const KeyInfoPage problem = KeyInfoFor(report, registry, tree.FindKey("scnTemporary File#"), false);
    EXPECT_FALSE(problem.statisticsShown);
    EXPECT_EQ(problem.details.substr(0, 40), "Problem:\r\nThis file is a Temporary File.");

    // The root has no info page and yields an error message instead.
    const KeyInfoPage root = KeyInfoFor(report, registry, tree.FindKey("keyALL"), true);
    EXPECT_EQ(root.errorMessage, "Invalid Itemtype in KeyInfo : 4");
}

TEST_F(SidePanelReport, FilePropertiesAndAFileThatWentAway)
{
    const int cat = AddCategory("Junk");
    const int tmp = AddScan("Temporary File#", cat, 80, "TMP");
    const std::string kept = File("docs/report.tmp", std::string(2048, 'x'));
    const std::string gone = File("docs/old.tmp", "x");
    Found(kept, tmp);
    Found(gone, tmp);
    ASSERT_TRUE(Build());

    // The location keeps a trailing backslash, and the size shows Kb first with the exact byte
    // count in brackets.
    const FileProperties p = FilePropertiesFor(report, Entry(kept));
    EXPECT_TRUE(p.available);
    EXPECT_EQ(p.title, "Temporary Files");
    EXPECT_EQ(p.fileName, "report.tmp");
    EXPECT_EQ(p.location, "C:\\docs\\");
    EXPECT_EQ(p.size, "2 Kb (2,048 bytes)");
    EXPECT_TRUE(p.archive);
    EXPECT_FALSE(p.hidden);
    EXPECT_NE(p.modified, "");

    std::filesystem::remove(Host(gone));
    // A removed file is still named from its path, but its size becomes a notice and its date is
    // empty.
    const FileProperties vanished = FilePropertiesFor(report, Entry(gone));
    EXPECT_FALSE(vanished.available);
    EXPECT_EQ(vanished.size, "File is no longer available!");
    EXPECT_EQ(vanished.modified, "");
    EXPECT_EQ(vanished.fileName, "old.tmp");

    // Below 1024 the size is shown in plain bytes; from 1024 on, in Kb with a grouped byte count.
    // The percent text is padded to four characters.
    EXPECT_EQ(FileSizeText(500), "500 Bytes");
    EXPECT_EQ(FileSizeText(1023), "1023 Bytes");
    EXPECT_EQ(FileSizeText(1024), "1 Kb (1,024 bytes)");
    EXPECT_EQ(SafetyPercentText(70), " 70%");
}

// ---- the type of a file ----

class FileTypeTest : public ::testing::Test {
protected:
    test::TestHome home;

    // Creates a class key and sets its unnamed default value to a string, the form the file type
    // lookup reads.
    static void Put(const std::string& key, const std::string& value)
    {
        using namespace platform;
        Registry::CreateKey(HKEY_CLASSES_ROOT, key);
        Registry::SetValue(HKEY_CLASSES_ROOT, key, "", RegValue{REG_SZ, value, 0});
    }
};

TEST_F(FileTypeTest, FollowsTheClassChainToAnIcon)
{
    // An extension's default value names a class, and the class's default value and DefaultIcon
    // give the type text and icon source. .zzr has no class key but its own DefaultIcon of %1.
    // loopa and loopb name each other, and nowhere has no key at all.
    Put(".zzq", "zzqfile");
    Put("zzqfile", "ZZQ Document");
    Put("zzqfile\\DefaultIcon", "C:\\icons\\zzq.ico,2");
    Put(".zzr", "zzrfile");
    Put(".zzr\\DefaultIcon", "%1");
    Put(".zzl", "loopa");
    Put("loopa", "loopb");
    Put("loopb", "loopa");
    Put(".zzn", "nowhere");

    struct Case {
        const char* path;
        bool known;
        const char* type;
        const char* icon;
    };
    const Case cases[] = {
        {"C:\\x\\report.zzq", true, "ZZQ Document", "C:\\icons\\zzq.ico,2"},
        {"C:\\x\\REPORT.ZZQ", true, "ZZQ Document", "C:\\icons\\zzq.ico,2"},
        {"C:\\x\\self.zzr", true, "zzrfile", "C:\\x\\self.zzr"},
        {"C:\\x\\a.zzl", false, "Unknown File Type", ""},
        {"C:\\x\\a.zzn", false, "Unknown File Type", ""},
        {"C:\\x\\README", false, "Unknown File Type", ""},
        {"C:\\x.zzq\\README", false, "Unknown File Type", ""},
    };
    // Extension case is ignored, and %1 is replaced by the file's own path. When the class has no
    // key, the class name stands as the type text. A loop or a class with no key gives Unknown
    // File Type, and a dot only in a folder name is no extension.
    for (const Case& c : cases) {
        const FileTypeInfo info = FileTypeOf(c.path);
        EXPECT_EQ(info.known, c.known) << c.path;
        EXPECT_EQ(info.typeText, c.type) << c.path;
        EXPECT_EQ(info.iconSource, c.icon) << c.path;
        EXPECT_EQ(info.genericIcon, "") << c.path;   // the registry's own classes have none
    }
}

TEST_F(FileTypeTest, TheMimeDatabaseAnswersForTheDesktop)
{
    // The extension runs from the first dot: a.tar.gz is a compressed tar archive.
    const FileTypeInfo text = FileTypeOf("C:\\notes\\a.txt");
    EXPECT_TRUE(text.known);
    EXPECT_EQ(text.iconSource, "text-plain,0");
    EXPECT_EQ(text.genericIcon, "text-x-generic");   // the desktop's icon for the kind, tried next
    EXPECT_NE(text.typeText, "");
    const FileTypeInfo picture = FileTypeOf("C:\\notes\\a.png");
    EXPECT_EQ(picture.iconSource, "image-png,0");
    EXPECT_EQ(picture.genericIcon, "image-x-generic");
    const FileTypeInfo archive = FileTypeOf("C:\\notes\\a.tar.gz");
    EXPECT_TRUE(archive.known);
    EXPECT_NE(archive.iconSource.find("tar"), std::string::npos) << archive.iconSource;
}

// ---- the layout ----

TEST(ReportLayoutRules, TreePanelsAndStatusBarFollowTheSize)
{
    // The expected rectangles of the tree, the results panel, the details panel, the status bar
    // and the picture at the status bar's right.
    struct Case {
        int width, height;
        bool bar;
        LayoutRect tree, results, details, status, right;
    };
    // At 800x600 with the bar, the status bar spans y 576 to 600, and the tree starts at y 25 and
    // is 550 high; without the bar the tree gains the bar's 24. Results and details keep widths
    // 312 and 304 and stay anchored right, results at width - 316 and details 8 further in, so 800
    // gives 484 and 640 gives 324. The tree takes the width left over, and the right picture sits
    // at width - 74, 6 below the bar's top.
    const Case cases[] = {
        {800, 600, true, {2, 25, 477, 550}, {484, 25, 312, 550}, {492, 25, 304, 550}, {0, 576, 800, 24},
         {726, 582, 16, 16}},
        {800, 600, false, {2, 25, 477, 574}, {484, 25, 312, 574}, {492, 25, 304, 574}, {}, {}},
        // Smaller than the minimum: set back to it.
        {300, 200, true, {2, 25, 317, 402}, {324, 25, 312, 402}, {332, 25, 304, 402}, {0, 428, 640, 24},
         {566, 434, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.bar ? " with bar" : ""));
        // A 300x200 request is raised to the minimum client size, which the status bar at y 428
        // with width 640 shows to be 640x452.
        const ReportLayout l = LayOutReport(c.width, c.height, c.bar);
        EXPECT_EQ(l.tree, c.tree);
        EXPECT_EQ(l.results, c.results);
        EXPECT_EQ(l.details, c.details);
        EXPECT_EQ(l.statusBar, c.status);
        EXPECT_EQ(l.rightPicture, c.right);
        EXPECT_EQ(l.cover.height, l.tree.height);
        EXPECT_EQ(l.tree.height, l.outerHeight - (c.bar ? kStatusBarHeight : 0) - 48);
        // The tree ends one pixel above the status bar, or above the bottom without it.
        EXPECT_EQ(l.tree.Bottom(), (c.bar ? l.statusBar.y : std::max(c.height, MinimumClientHeight())) - 1);
    }
    // The minimum client size plus the frame gives the smallest outer window, 648 by 474.
    EXPECT_EQ(MinimumClientWidth() + kFrameWidth, 648);
    EXPECT_EQ(MinimumClientHeight() + kFrameHeight, 474);
}

TEST(ReportLayoutRules, TheLegendComesBackWhereItWasLeft)
{
    test::TestHome home;
    SettingsStore store;
    const LayoutRect screen{0, 0, 1280, 1024};
    // With nothing saved, the legend goes to the bottom-right corner: 1280 - 150 = 1130 and 1024 -
    // 200 = 824.
    EXPECT_EQ(LegendPosition(store, screen, 150, 200), (LayoutPoint{1130, 824}));
    SaveLegendPosition(store, {40, 60});
    // The saved text is not the pixel value itself, yet reading it back gives 40, 60.
    EXPECT_EQ(ReadTextSetting(store, "hwndLegendLeft", ""), "600");
    EXPECT_EQ(LegendPosition(store, screen, 150, 200), (LayoutPoint{40, 60}));
    // Saved on a screen that is no longer there: brought back onto this one.
    SaveLegendPosition(store, {3000, -500});
    // A position off this screen is clamped: x to 1130, the last place the 150-wide legend fits,
    // and y to 0.
    EXPECT_EQ(LegendPosition(store, screen, 150, 200), (LayoutPoint{1130, 0}));
    WriteSetting(store, "hwndLegendTop", "nonsense");
    // A value that does not parse sends the legend back to its default corner.
    EXPECT_EQ(LegendPosition(store, screen, 150, 200), (LayoutPoint{1130, 824}));
}

// ---- commands that start outside programs ----

struct FakeDesktop : platform::Desktop {
    // Each call is recorded as one string, so a test compares the exact calls and their arguments.
    std::vector<std::string> calls;
    // The result every method returns; tests set it to false to trigger the failure messages.
    bool ok = true;
    // The editor name reported as started, which the failure message of VersionHistory quotes.
    std::string editor = "gedit";
    Started OpenInTextEditor(const std::string& file) override
    {
        calls.push_back("editor " + file);
        return {ok, editor};
    }
    bool ShowInFileManager(const std::string& file) override
    {
        calls.push_back("file manager " + file);
        return ok;
    }
    bool OpenDefault(std::string_view target) override
    {
        calls.push_back("open " + std::string(target));
        return ok;
    }
    bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) override
    {
        // Only the first argument is recorded, and args.at(0) throws if none is passed.
        calls.push_back("start " + program + " " + args.at(0) + " in " + folder);
        return ok;
    }
};

class CommandsTest : public ::testing::Test {
protected:
    test::TestHome home;
    std::filesystem::path drive = home.MakeDrive('C');
    test::ScriptedMessages messages;
    FakeDesktop desktop;
    Folders folders{"C:\\app\\", "C:\\USR\\", "C:\\USR\\LIB\\", "C:\\TMP\\", "C:\\app\\"};
    // Members are initialised in declaration order, and commands comes last because it is built
    // from the messages, folders and desktop above it.
    ReportCommands commands{messages.service, folders, desktop, kDefaultWebAddress};

    std::string Shown() const
    {
        // The last message as title: text, or an empty string when nothing was shown.
        return messages.presenter.shown.empty() ? std::string()
                                                : messages.presenter.shown.back().title + ": " +
                                                      messages.presenter.shown.back().text;
    }
};

TEST_F(CommandsTest, OutsideProgramsGetHostPathsAndFailuresTheirMessages)
{
    test::TestHome::WriteFile(drive / "app/vlpro.html", "<html>");
    test::TestHome::WriteFile(drive / "app/history.txt", "history");
    const std::string app = (drive / "app").string();
    struct Case {
        const char* name;
        std::function<void(ReportCommands&)> run;
        std::string call;
        std::string failure;
    };
    const Case cases[] = {
        {"view", [](ReportCommands& c) { c.ViewWithNotePad("C:\\app\\a b.log"); }, "editor " + app + "/a b.log",
         "View with NotePad: Velmora Professional Edition was unable to execute NotePad!"},
        {"find target", [](ReportCommands& c) { c.FindTarget("C:\\app\\x.tmp"); }, "file manager " + app + "/x.tmp",
         "Find Target: There was a problem starting Explorer."},
        {"help", [](ReportCommands& c) { c.Help(); }, "open " + app + "/vlpro.html",
         "Error starting Help: There was a problem starting xdg-open.  View the vlpro.html file manually in the "
         "following folder:\r\n\r\nC:\\app\\"},
        {"tutorial", [](ReportCommands& c) { c.QuickTutorial(); }, "start " + app + "/vlpro /TUTOR in " + app,
         "Velmora Professional Edition Message: There was a critical problem starting the tutorial."},
        {"history", [](ReportCommands& c) { c.VersionHistory(); }, "editor " + app + "/history.txt",
         "Error starting NotePad: There was a problem starting gedit.  View the history.txt file manually in the "
         "following folder:\r\n\r\nC:\\app\\"},
    };
    // Each command runs once with a desktop that succeeds, expecting one call with the drive path
    // in host form and no message. It then runs once with a failing desktop, expecting its own
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.calls.clear();
        messages.presenter.shown.clear();
        desktop.ok = true;
        c.run(commands);
        EXPECT_EQ(desktop.calls, std::vector<std::string>{c.call});
        EXPECT_TRUE(messages.presenter.shown.empty());
        desktop.ok = false;
        c.run(commands);
        EXPECT_EQ(Shown(), c.failure);
    }

    // A help document that is missing is not handed to the opener.
    desktop.ok = true;
    desktop.calls.clear();
    std::filesystem::remove(drive / "app/vlpro.html");
    commands.Help();
    EXPECT_TRUE(desktop.calls.empty());
    EXPECT_EQ(Shown().find("Error starting Help: "), 0u);
    // No editor at all: the message says so without a program name.
    std::filesystem::remove(drive / "app/history.txt");
    commands.VersionHistory();
    EXPECT_EQ(Shown().find("Error starting NotePad: There was a problem starting the text editor.  View"), 0u);

    desktop.calls.clear();
    // VisitWeb hands the configured web address to the default opener.
    commands.VisitWeb();
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"open http://www.velmora.example/"});
}

TEST_F(CommandsTest, QuestionsOfNewScanAndClose)
{
    // AskNewScan(true) returns true without a question. With false it asks and returns the answer,
    // and AskClose likewise asks and returns the answer.
    EXPECT_TRUE(commands.AskNewScan(true));
    EXPECT_TRUE(messages.presenter.shown.empty()) << "before the first report the wizard opens at once";
    messages.presenter.Answer(false);
    EXPECT_FALSE(commands.AskNewScan(false));
    EXPECT_EQ(Shown(), "New Scan: Are you sure you want to begin a new scan?");
    EXPECT_EQ(messages.presenter.shown.back().tag, 30u);
    messages.presenter.Answer(true);
    EXPECT_TRUE(commands.AskClose());
    EXPECT_EQ(Shown(), "Close: Are you sure you want to close Velmora Professional Edition?");
    EXPECT_EQ(messages.presenter.shown.back().tag, 0u);
}

} // namespace
} // namespace vl::report
