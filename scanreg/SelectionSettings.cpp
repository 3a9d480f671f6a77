/*
 * Moves the user's selections between the settings store and the registry model. Reading sets
 * Selected on categories and scans and the hand-chosen folder of each user-folder scan. Saving
 * collects the same keys into one batch written with a single SetMany. Each key is a fixed prefix
 * plus the record's Name, so two records with the same name share one setting.
 */
#include "scanreg/SelectionSettings.h"

#include <utility>
#include <vector>

#include "kernel/KernelSettings.h"

namespace vl {

void ReadSelectionSettings(ScanRegistry& registry, const SettingsStore& store, bool categoriesOnly)
{
    for (int i = 1; i <= registry.Categories.Count(); ++i) {
        Category& category = registry.Categories[i];
        // The current Selected value, which is the file default, is the fallback, so a missing key
        // leaves the loaded choice as it is.
        category.Selected = ReadFlagSetting(store, "cat" + category.Name, category.Selected);
    }
    if (categoriesOnly) return;
    for (int i = 1; i <= registry.Scans.Count(); ++i) {
        ScanDef& scan = registry.Scans[i];
        scan.Selected = ReadFlagSetting(store, "scn" + scan.Name, scan.Selected);
        if (!scan.Has(ScanMatch::MatchUserFolder)) continue;
        // InitOrder always leaves one location; a registry not ordered yet may have none.
        if (scan.Locations.size() < 2) scan.Locations.resize(2);
        // The new length slot gets 0, and LocationCount is raised so that loops from 1 to
        // LocationCount reach the user folder.
        if (scan.LocationLengths.size() < 2) scan.LocationLengths.resize(2, 0);
        if (scan.LocationCount < 1) scan.LocationCount = 1;
        // The default "" overwrites any folder already in Locations(1) when the key is missing;
        // FillEmptyUserFolders can fill it afterwards.
        scan.Locations[1] = ReadTextSetting(store, "scnfld" + scan.Name, "");
    }
}

bool SaveSelectionSettings(const ScanRegistry& registry, SettingsStore& store, bool categories, std::string* error)
{
    std::vector<std::pair<std::string, std::string>> values;
    if (categories) {
        for (int i = 1; i <= registry.Categories.Count(); ++i) {
            const Category& category = registry.Categories[i];
            values.emplace_back("cat" + category.Name, FlagText(category.Selected));
        }
    } else {
        for (int i = 1; i <= registry.Scans.Count(); ++i) {
            const ScanDef& scan = registry.Scans[i];
            values.emplace_back("scn" + scan.Name, FlagText(scan.Selected));
            if (scan.Has(ScanMatch::MatchUserFolder))
                values.emplace_back("scnfld" + scan.Name, scan.Locations.size() > 1 ? scan.Locations[1] : std::string());
        }
    }
    // With no records there is nothing to write, and the store is left untouched.
    if (values.empty()) return true;
    return store.SetMany(kSettingsApplication, kSettingsSection, values, error);
}

} // namespace vl
