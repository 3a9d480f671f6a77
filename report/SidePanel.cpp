/*
 * Turns report and drive state into the values the Scan Report's side panel displays: the
 * selection's tabs, menu and status percentage, the drive figures, the General or Problem page of
 * a category or scan, and a file's properties. The functions keep no state. Each reads the
 * ScanReport tree, the scan registry or a DriveInfo and returns a value struct. A file's
 * percentage comes from its key's cached digits, and registry look-ups match an entry key against
 * "cat" or "scn" followed by the registered name.
 */
#include "report/SidePanel.h"

#include <cstdio>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "scan/FileTimes.h"
#include "report/SafetyEvaluation.h"
#include "report/ScanReport.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::report {

// The root gets only its menu and stays on the Results panel. Categories and scans get the General
// tab, and files get the three file tabs. The percentage appears only once cached: key "fil3=045"
// gives "      45%" and the band picture for 45.
SelectionView ViewForSelection(int16_t kind, std::string_view key, const KernelSettings& settings)
{
    SelectionView view;
    view.menu = EditMenuFor(kind);
    if (kind == kItemRoot) return view;
    view.panel = SidePanelKind::Details;
    if (kind != kItemFile) {
        view.tabs = {kGeneralTab};
        return view;
    }
    view.tabs.assign(std::begin(kFileTabs), std::end(kFileTabs));
    const int percent = CachedPercent(key);
    if (percent >= 0) {
        view.statusPercent = "      " + std::to_string(percent) + "%";
        view.statusPicture = GetFileTagImage(percent, settings);
    }
    return view;
}

// 0x1234ABCD gives "1234ABCD" and then "1234-ABCD"; 0xABC stays "ABC" with no dash.
std::string SerialNumberText(uint32_t serial)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", serial);
    std::string text = hex;
    if (text.size() > 4) text.insert(4, "-");
    return text;
}

// With "All Drives" first, tab 2 shows entry 2; without it, tab 2 shows entry 3.
int DriveEntryOfTab(int tab, bool allDrivesFirst)
{
    return allDrivesFirst ? tab : tab + 1;
}

// A quick scan or the total entry shows the program picture and hides the volume, serial, type and
// file-system fields. Only a quick scan hides capacity, used and free space.
DrivePanel DrivePanelFor(const scan::DriveInfo& drive, int entry, bool quickScan, bool totalEntry)
{
    DrivePanel panel;
    const bool general = quickScan || totalEntry;
    panel.programPicture = general;
    panel.drivePicture = general ? 0 : entry;
    for (DriveField* f : {&panel.volumeLabel, &panel.serialNumber, &panel.driveType, &panel.fileSystem}) f->shown = !general;
    if (!general) {
        panel.volumeLabelMissing = drive.VolumeLabel.empty();
        panel.volumeLabel.text = panel.volumeLabelMissing ? "< none >" : drive.VolumeLabel;
        panel.serialNumber.text = SerialNumberText(drive.SerialNumber);
        panel.driveType.text = drive.DriveTypeText;
        panel.fileSystem.text = drive.FileSystem;
    }
    panel.totalFiles = NumberText(drive.TotalFiles, 0, true);
    panel.totalFolders = NumberText(drive.TotalFolders, 0, true);
    panel.wastefulFiles = NumberText(drive.WasteFiles, 0, true);
    panel.wastedSpace = scan::SpaceText(drive.WasteBytes, true);
    for (DriveField* f : {&panel.capacity, &panel.used, &panel.free}) f->shown = !quickScan;
    if (!quickScan) {
        panel.capacity.text = drive.CapacityText;
        panel.used.text = drive.UsedText;
        panel.free.text = drive.FreeText;
    }
    // For 37 wasteful files out of 200, 18.5 rounds half-even to 18, giving {18, 82}. The min
    // keeps the slice at or below 100, and no files leave the pie empty.
    if (drive.TotalFiles > 0) {
        const int waste = int(RoundHalfEven(100.0 * std::min(drive.WasteFiles, drive.TotalFiles) / drive.TotalFiles));
        panel.pie = {waste, 100 - waste};
    }
    return panel;
}

namespace {

// Searches the 1-based category list in order and returns the first name match, or nullptr when
// none matches.
const Category* CategoryByKey(const ScanRegistry& registry, std::string_view key)
{
    for (int c = 1; c <= registry.Categories.Count(); ++c)
        if ("cat" + registry.Categories[c].Name == key) return &registry.Categories[c];
    return nullptr;
}

const ScanDef* ScanByKey(const ScanRegistry& registry, std::string_view key)
{
    for (int s = 1; s <= registry.Scans.Count(); ++s)
        if ("scn" + registry.Scans[s].Name == key) return &registry.Scans[s];
    return nullptr;
}

// A category sums its children's data; a scan uses its own data. Negative sums print as 0.
std::string Statistics(const ReportTree& tree, EntryId entry, int16_t kind)
{
    const int children = tree.ChildCount(entry);
    if (kind == kItemCategory) {
        if (children == 0) return "No problems detected for this category.";
        int64_t total = 0;
        for (EntryId child : tree.Children(entry)) total += tree[child].data;
        return "This category is combined of " + CountText(children, "sub category", "sub category's") +
               " consisting of a total size of " + SizeText(uint64_t(std::max<int64_t>(total, 0)), true);
    }
    return "This category has " + CountText(children, "problem", "problems") + " which are consuming a total size of " +
           SizeText(uint64_t(std::max<int64_t>(tree[entry].data, 0)), true);
}

} // namespace

// Any kind other than category or scan gives only the error texts. A key missing from the registry
// leaves the details and icon empty but keeps the title. generalTab chooses the lead sentence and
// whether statistics are filled in.
KeyInfoPage KeyInfoFor(const ScanReport& report, const ScanRegistry& registry, EntryId entry, bool generalTab)
{
    KeyInfoPage page;
    const ReportTree& tree = report.Tree();
    const int16_t kind = report.KindOf(entry);
    if (kind != kItemCategory && kind != kItemScan) {
        page.details = "Error reading type in Scan Registry data!  Reinstall Velmora Professional Edition";
        page.errorMessage = "Invalid Itemtype in KeyInfo : " + std::to_string(kind);
        return page;
    }
    page.title = tree[entry].text;
    if (kind == kItemCategory) {
        if (const Category* category = CategoryByKey(registry, tree[entry].key)) {
            page.details = category->Description + "\r\n\r\n" + category->Details;
            page.iconName = category->IconName;
        }
    } else if (const ScanDef* scan = ScanByKey(registry, tree[entry].key)) {
        page.iconName = scan->IconName;
        const std::string lead = generalTab ? "Files that are listed in this category are " + DisplayName(scan->Name, true)
                                            : "This file is a " + DisplayName(scan->Name, false);
        page.details = "Problem:\r\n" + lead + ".  " + scan->ProblemText + "\r\n\r\nSituation:\r\n" + scan->SituationText;
    }
    page.statisticsShown = generalTab;
    if (generalTab) page.statistics = Statistics(tree, entry, kind);
    return page;
}

// Negative byte counts show as 0. From 1024 bytes on, the grouped exact count follows the short
// size.
std::string FileSizeText(int64_t bytes)
{
    const uint64_t size = uint64_t(std::max<int64_t>(bytes, 0));
    std::string text = SizeText(size, true);
    if (size >= 1024) text += " (" + NumberText(double(size), 0, true) + " bytes)";
    return text;
}

// A non-file entry returns the defaults. If the file cannot be read, available stays false and
// size shows kFileGone. The size comes from the entry's data rather than the fresh file
// information, while dates, type and attributes are read anew.
FileProperties FilePropertiesFor(const ScanReport& report, EntryId file)
{
    FileProperties p;
    const ReportTree& tree = report.Tree();
    if (report.KindOf(file) != kItemFile) return p;
    const ReportEntry& entry = tree[file];
    if (entry.parent != kNoEntry) p.title = tree[entry.parent].text;
    p.fileName = FileNameOf(entry.text);
    p.location = FolderOf(entry.text);
    const auto info = platform::GetFileInfo(entry.text);
    if (!info) {
        p.size = kFileGone;
        return p;
    }
    p.available = true;
    p.size = FileSizeText(entry.data);
    p.created = scan::CreatedText(entry.text);
    p.modified = scan::ModifiedText(entry.text);
    p.accessed = scan::AccessedText(entry.text);
    p.type = FileTypeOf(entry.text);
    p.archive = (info->attributes & platform::FILE_ATTRIBUTE_ARCHIVE) != 0;
    p.hidden = (info->attributes & platform::FILE_ATTRIBUTE_HIDDEN) != 0;
    p.readOnly = (info->attributes & platform::FILE_ATTRIBUTE_READONLY) != 0;
    p.system = (info->attributes & platform::FILE_ATTRIBUTE_SYSTEM) != 0;
    return p;
}

// 70 gives " 70%".
std::string SafetyPercentText(int percent)
{
    return " " + std::to_string(percent) + "%";
}

} // namespace vl::report
