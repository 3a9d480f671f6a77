/*
 * Keeps the in-memory scan registry consistent while records move and finds scan folders through
 * the system registry. Clear and FindIcon work on the four 1-based tables. CopyScan and
 * CopySafetyCheck copy one record's loaded fields to another slot and carry along the matching
 * column of every scan's Overrides or IgnoredChecks flags, so cross-references follow the record.
 * FolderFromRegistry reads a scan's registry value as a folder, FolderOfRegistryValue turns that
 * into an existing folder with FolderSubPath, and FillEmptyUserFolders puts the result into
 * Locations(1) of each user-folder scan that still has none.
 */
#include "scanreg/ScanRegistry.h"

#include "kernel/Helpers.h"
#include "platform/Text.h"

namespace vl {

void ScanRegistry::Clear()
{
    Categories.Clear();
    Scans.Clear();
    SafetyChecks.Clear();
    Icons.Clear();
}

int ScanRegistry::FindIcon(std::string_view name, bool exact) const
{
    // Linear search from 1, so entry 0 never matches; the comparison is case-sensitive and with
    // duplicate names the lowest index wins.
    for (int i = 1; i <= Icons.Count(); ++i)
        if (Icons[i].Name == name) return i;
    return exact ? 0 : 1;
}

void ScanRegistry::CopyScan(int destination, int source)
{
    // Returning early also skips the column loop, which would only copy each flag onto itself.
    if (destination == source) return;
    // Both references stay valid because nothing below adds to or clears Scans.
    const ScanDef& from = Scans[source];
    ScanDef& to = Scans[destination];
    to.Name = from.Name;
    to.BrowseNote = from.BrowseNote;
    to.CategoryIndex = from.CategoryIndex;
    // The Reserved fields are copied too, so every loaded field matches; derived and run-time
    // fields (Names, Locations, their counts, Active, ScanLocations) keep the destination's old
    // values.
    to.Reserved1 = from.Reserved1;
    to.IncludeSubfolders = from.IncludeSubfolders;
    to.NameList = from.NameList;
    to.SizeValue = from.SizeValue;
    to.FolderRegKey = from.FolderRegKey;
    to.FolderRegRoot = from.FolderRegRoot;
    to.FolderRegValue = from.FolderRegValue;
    to.MarkerFile1 = from.MarkerFile1;
    to.MarkerFile2 = from.MarkerFile2;
    to.LocationList = from.LocationList;
    to.FolderSubPath = from.FolderSubPath;
    to.ContentOffset = from.ContentOffset;
    to.ContentSignature = from.ContentSignature;
    to.IconName = from.IconName;
    to.ProblemText = from.ProblemText;
    to.SituationText = from.SituationText;
    to.Reserved2 = from.Reserved2;
    to.Reserved3 = from.Reserved3;
    to.Overrides = from.Overrides;
    to.MatchFlags = from.MatchFlags;
    to.Selected = from.Selected;
    to.SafetyPercent = from.SafetyPercent;
    to.IgnoredChecks = from.IgnoredChecks;
    to.Reserved4 = from.Reserved4;
    to.Reserved5 = from.Reserved5;
    to.Reserved6 = from.Reserved6;
    to.AddAsNew = from.AddAsNew;
    // The column moves too, so every Overrides index keeps naming the same scan. A row that
    // was never loaded (an unused entry 0) has no columns; a loaded row too short for the
    // index throws, as OverrideSlots below the number of scans must.
    for (int i = 0; i <= Scans.Count(); ++i) {
        FlagList& row = Scans[i].Overrides;
        if (row.Last() < row.First()) continue;
        // Example: if Scans(3).Overrides(5) is set and scan 5 is copied to slot 2,
        // Scans(3).Overrides(2) becomes set; in the destination row itself, already a copy of the
        // source row, entry 2 takes the value of entry 5.
        row.Set(destination, row[source]);
    }
}

void ScanRegistry::CopySafetyCheck(int destination, int source)
{
    if (destination == source) return;
    const SafetyCheck& from = SafetyChecks[source];
    SafetyCheck& to = SafetyChecks[destination];
    to.Name = from.Name;
    to.InfoText = from.InfoText;
    to.IncludeSubfolders = from.IncludeSubfolders;
    to.FileNameList = from.FileNameList;
    to.LocationList = from.LocationList;
    to.IconName = from.IconName;
    to.ContentList = from.ContentList;
    to.Percent = from.Percent;
    to.MatchFlags = from.MatchFlags;
    to.AddAsNew = from.AddAsNew;
    // Starts at 1, so entry 0 keeps its flags; every IgnoredChecks row spans -5 to 255 from
    // construction, so no empty-row skip is needed.
    for (int i = 1; i <= Scans.Count(); ++i) {
        FlagList& row = Scans[i].IgnoredChecks;
        // Example: copying check 7 to slot 4 makes every scan that ignores check 7 ignore check 4,
        // and every scan that does not ignore 7 stop ignoring 4.
        row.Set(destination, row[source]);
    }
}

std::string DisplayName(std::string_view name, bool plural)
{
    // Example: "Log file" gives "Log files" in the plural and stays "Log file" in the singular.
    if (name.find('#') == std::string_view::npos) return plural ? std::string(name) + "s" : std::string(name);
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // Example: "Temporary file#" gives "Temporary files" in the plural and "Temporary file" in
        // the singular.
        if (c != '#') out += c;
        else if (plural) out += 's';
    }
    return out;
}

std::string FolderFromRegistry(const ScanDef& scan)
{
    if (scan.FolderRegRoot == 0) return {};
    std::string text;
    const auto value =
        ReadRegistryValue(platform::RegRoot(uint32_t(scan.FolderRegRoot)), scan.FolderRegKey, scan.FolderRegValue);
    // A missing or numeric value leaves text empty.
    if (value && !value->isNumber) text = value->text;
    // A value that is not itself a folder, such as a path to a program file, is cut back to its
    // folder part.
    if (!IsFolder(text)) text = FolderOf(text);
    return WithoutTrailingBackslash(text);
}

std::string FolderOfRegistryValue(const ScanDef& scan)
{
    std::string folder = FolderFromRegistry(scan);
    // IsFolder is checked again because the folder part taken above need not exist.
    if (folder.empty() || !IsFolder(folder)) return {};
    // The case-insensitive containment test avoids appending twice: with sub path "Bin", "C:\Tool"
    // becomes "C:\Tool\Bin", while "C:\TOOL\bin" is kept as it is.
    if (!scan.FolderSubPath.empty() && ToLower(folder).find(ToLower(scan.FolderSubPath)) == std::string::npos) {
        folder = WithoutTrailingBackslash(WithTrailingBackslash(folder) + scan.FolderSubPath);
        // A sub path that starts with "\" would otherwise leave a doubled separator: "C:\Tool\" +
        // "\Bin" gives "C:\Tool\\Bin", which becomes "C:\Tool\Bin".
        folder = ReplaceText(folder, "\\\\", "\\");
    }
    return folder;
}

int FillEmptyUserFolders(ScanRegistry& registry)
{
    int given = 0;
    for (int i = 1; i <= registry.Scans.Count(); ++i) {
        ScanDef& scan = registry.Scans[i];
        if (!scan.Has(ScanMatch::MatchUserFolder)) continue;
        if (scan.Locations.size() < 2) scan.Locations.resize(2);
        // A folder that is already set, such as one read from the "scnfld" setting, is kept.
        if (!scan.Locations[1].empty()) continue;
        scan.Locations[1] = FolderOfRegistryValue(scan);
        // Counts only scans that got a folder; a scan whose value names no folder stays empty and
        // is tried again on the next call.
        given += !scan.Locations[1].empty();
    }
    return given;
}

} // namespace vl
