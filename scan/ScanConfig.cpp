/*
 * Runs the advanced scan settings one category tab at a time, over a shared scan registry.
 * SelectTab builds the rows from that category's scans. Every tick goes through TickHandler, which
 * will not choose a folder-searching scan while its user folder (Locations[1]) is empty. Panel
 * describes the selected row, and Browse and AutoFind fill that folder through the injected
 * finders. Ticks and folders are written straight into the registry. Apply saves and re-snapshots,
 * and Cancel restores from the snapshot, which the constructor takes first so there is always one
 * to restore.
 */
#include "scan/ScanConfig.h"

#include "kernel/Helpers.h"
#include "kernel/Messages.h"
#include "platform/Text.h"
#include "scanreg/ScanRegistry.h"
#include "scanreg/SelectionSettings.h"

namespace vl::scan {

std::string WithFolderSubPath(const std::string& folder, const std::string& subPath)
{
    // The match is a case-insensitive substring anywhere in the folder, not only at its end:
    // "C:\App\Data\X" already holds "data" and comes back unchanged.
    if (subPath.empty() || ToLower(folder).find(ToLower(subPath)) != std::string::npos) return folder;
    // Dropping the trailing backslash keeps a sub-path given as "Data\" from ending the result in
    // "\".
    std::string extended = WithoutTrailingBackslash(folder + "\\" + subPath);
    // A folder ending in "\" (a drive's root) or a sub-path starting with one would double it.
    return ReplaceText(extended, "\\\\", "\\");
}

ScanConfig::ScanConfig(ScanRegistry& registry, SettingsStore& store, Messages& messages, ScanFolderFinders finders)
    : registry_(registry), store_(store), messages_(messages), finders_(std::move(finders))
{
    TakeSnapshot();
}

ScanDef& ScanConfig::ScanOf(int row) const
{
    // `row` is 0-based into rows_, while the registry is indexed by the row's 1-based scan number.
    // Nothing is bounds-checked, so callers keep `row` inside rows_.
    return registry_.Scans[rows_[size_t(row)].scan];
}

std::string& ScanConfig::FolderOf(ScanDef& scan) const
{
    // A registry not ordered yet may lack the user's folder entry.
    if (scan.Locations.size() < 2) scan.Locations.resize(2);
    // This is a reference, so assigning through it writes the registry's folder directly.
    return scan.Locations[1];
}

void ScanConfig::SelectTab(int category)
{
    category_ = category;
    rows_.clear();
    selected_ = -1;
    categoryTicked_ = registry_.Categories[category].Selected;
    // Registry scans run from 1 to Count inclusive.
    for (int i = 1; i <= registry_.Scans.Count(); ++i) {
        const ScanDef& scan = registry_.Scans[i];
        if (scan.CategoryIndex != category) continue;
        // Each row starts unticked, so TickHandler alone decides whether a chosen scan is shown
        // ticked.
        rows_.push_back({i, DisplayName(scan.Name, true), false});
        // Ticked as the user would tick it, so a folder scan without its folder is refused.
        if (scan.Selected) TickHandler(int(rows_.size()) - 1, true);
    }
    if (!rows_.empty()) selected_ = 0;
    // Reapplies the category state read above. Ticked with no row left ticked (say its only chosen
    // scan was refused), it tries the first row. Unticked, it clears the selection.
    SetCategoryTicked(categoryTicked_);
}

std::string ScanConfig::CategoryTitle() const
{
    // Category 0 means no tab has been shown yet.
    return category_ > 0 ? DisplayName(registry_.Categories[category_].Name, false) : std::string();
}

void ScanConfig::SetCategoryTicked(bool ticked)
{
    // Before the first SelectTab there is no category to change.
    if (category_ < 1) return;
    categoryTicked_ = ticked;
    registry_.Categories[category_].Selected = ticked;
    if (!ticked) {
        selected_ = -1;
        return;
    }
    // The first row may itself be refused if it is a folder scan without a folder, leaving the
    // category ticked with nothing chosen.
    if (!rows_.empty() && !AnyRowTicked()) TickHandler(0, true);
}

void ScanConfig::SetRowTicked(int row, bool ticked)
{
    // Rows of an unticked category cannot be changed by the user.
    if (row < 0 || row >= int(rows_.size()) || !categoryTicked_) return;
    TickHandler(row, ticked);
}

void ScanConfig::TickHandler(int row, bool ticked)
{
    ScanDef& scan = ScanOf(row);
    const bool folderScan = scan.Has(ScanMatch::MatchUserFolder);
    // Unticking always takes; only choosing a folder scan needs its folder.
    if (!ticked || !folderScan || !FolderOf(scan).empty() || clearing_) {
        rows_[size_t(row)].ticked = ticked;
        scan.Selected = ticked;
        // Unticking the last ticked row also unticks the category, which clears the selection. A
        // successful tick never reaches that call.
        if (!AnyRowTicked()) SetCategoryTicked(false);
        return;
    }
    // A refused tick forces both the row and the registry to unticked, even if the scan was
    // selected before.
    rows_[size_t(row)].ticked = false;
    scan.Selected = false;
    messages_.ShowMessage("You must find the folder location of " + rows_[size_t(row)].text + " first!", "", 15);
}

bool ScanConfig::AnyRowTicked() const
{
    for (const ScanConfigRow& row : rows_)
        if (row.ticked) return true;
    return false;
}

void ScanConfig::SelectRow(int row)
{
    // An out-of-range row becomes -1, which Panel shows as "No scan selected".
    selected_ = (row >= 0 && row < int(rows_.size())) ? row : -1;
}

ScanPanel ScanConfig::Panel() const
{
    ScanPanel panel;
    if (selected_ < 0) {
        panel.title = "No scan selected";
        return panel;
    }
    ScanDef& scan = ScanOf(selected_);
    const std::string& plural = rows_[size_t(selected_)].text;
    panel.title = plural;
    panel.scan = rows_[size_t(selected_)].scan;
    if (!scan.Has(ScanMatch::MatchUserFolder)) {
        panel.kind = ScanPanel::Kind::NoOptions;
        return panel;
    }
    panel.kind = ScanPanel::Kind::Folder;
    // Browse is offered only for scans carrying a BrowseNote.
    panel.browseVisible = !scan.BrowseNote.empty();
    panel.folderInfo = "This file filter scan needs to find the folder location of " + plural + ".\r\n\r\n" +
                       "Velmora Professional can attempt to find this folder for you by selecting 'Auto Find'" +
                       (panel.browseVisible ? " otherwise select browse to manually find " + plural + "." : ".");
    panel.tipLocation = plural + " Folder:";
    panel.location = FolderOf(scan);
    return panel;
}

void ScanConfig::SetLocation(const std::string& folder)
{
    if (selected_ >= 0) FolderOf(ScanOf(selected_)) = folder;
}

void ScanConfig::Browse()
{
    // Without a selection or a browse finder, nothing happens.
    if (selected_ < 0 || !finders_.browse) return;
    ScanDef& scan = ScanOf(selected_);
    const std::string chosen = finders_.browse(FolderOf(scan), scan);
    // An empty answer leaves the current folder as it was.
    if (chosen.empty()) return;
    SetLocation(WithFolderSubPath(chosen, scan.FolderSubPath));
}

void ScanConfig::AutoFind()
{
    if (selected_ < 0 || !finders_.find) return;
    const int row = selected_;
    ScanDef& scan = ScanOf(row);
    const std::string plural = rows_[size_t(row)].text;
    std::string found = finders_.find(rows_[size_t(row)].scan);
    // Not found: the folder is cleared and the row unticked. Unticking always takes the first
    // branch of TickHandler, so this also unticks the category when it was its last chosen scan.
    if (found.empty()) {
        SetLocation("");
        clearing_ = true;
        TickHandler(row, false);
        clearing_ = false;
        messages_.ShowMessage("The folder of " + plural + " was not detected on your computer.", "", 0);
        return;
    }
    found = WithFolderSubPath(found, scan.FolderSubPath);
    const std::string current = FolderOf(scan);
    // A different existing folder (compared ignoring case) is replaced only if the user agrees.
    // Either way the row's tick is left alone. The same folder falls through to be set and ticked.
    if (!current.empty() && ToLower(current) != ToLower(found)) {
        if (messages_.AskQuestion("The folder of " + plural + " was found in the following location:\r\n\r\n" + found +
                                      "\r\n\r\nThe current folder location set in Velmora Professional is:\r\n\r\n" +
                                      current +
                                      "\r\n\r\nDo you wish to overwrite the current setting with the new folder "
                                      "location of " +
                                      DisplayName(scan.Name, false) + "?",
                                  "Folder Change", 21))
            SetLocation(found);
        return;
    }
    // The folder must be set before the tick, or TickHandler would refuse the folder scan.
    SetLocation(found);
    TickHandler(row, true);
}

bool ScanConfig::Apply(std::string* error)
{
    // On failure the old snapshot stays, so Cancel still returns to the last successful Apply.
    if (!SaveSelectionSettings(registry_, store_, false, error)) return false;
    // Re-snapshotting after a save means Cancel undoes only changes made after this Apply.
    TakeSnapshot();
    return true;
}

void ScanConfig::Cancel()
{
    // From what was applied, not from the settings: the categories are the wizard's own and are
    // saved only by its "&Save Default", and a scan never saved would keep the unapplied change.
    for (int i = 1; i <= registry_.Categories.Count(); ++i) registry_.Categories[i].Selected = applied_.categories[size_t(i)];
    for (int i = 1; i <= registry_.Scans.Count(); ++i) {
        ScanDef& scan = registry_.Scans[i];
        scan.Selected = applied_.scans[size_t(i)];
        // Only folder scans get their folder restored; other scans' locations are left untouched.
        if (scan.Has(ScanMatch::MatchUserFolder)) FolderOf(scan) = applied_.folders[size_t(i)];
    }
}

void ScanConfig::TakeSnapshot()
{
    applied_ = Snapshot{};
    // Slot 0 is left unused so the indexes match the registry's 1-based numbering.
    applied_.categories.resize(size_t(registry_.Categories.Count()) + 1);
    for (int i = 1; i <= registry_.Categories.Count(); ++i) applied_.categories[size_t(i)] = registry_.Categories[i].Selected;
    applied_.scans.resize(size_t(registry_.Scans.Count()) + 1);
    applied_.folders.resize(size_t(registry_.Scans.Count()) + 1);
    for (int i = 1; i <= registry_.Scans.Count(); ++i) {
        ScanDef& scan = registry_.Scans[i];
        applied_.scans[size_t(i)] = scan.Selected;
        // For scans that do not search a user folder, the folder entry stays empty.
        if (scan.Has(ScanMatch::MatchUserFolder)) applied_.folders[size_t(i)] = FolderOf(scan);
    }
}

} // namespace vl::scan
