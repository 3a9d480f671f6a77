#pragma once
// The user's category and scan selections and the scan folders chosen by hand, kept in the
// settings under "cat" + Name, "scn" + Name and "scnfld" + Name. They live in the registry
// model itself, so they are applied after InitOrder has built each scan's Locations.

#include <string>

#include "kernel/SettingsStore.h"
#include "scanreg/ScanRegistry.h"

namespace vl {

// Categories' Selected from "cat" + Name (default: the current value). Unless categoriesOnly,
// also scans' Selected from "scn" + Name and, for scans with MatchUserFolder, Locations(1)
// from "scnfld" + Name (default "").
void ReadSelectionSettings(ScanRegistry& registry, const SettingsStore& store, bool categoriesOnly);

// categories true: writes "cat" + Name of every category; false: "scn" + Name of every scan
// and "scnfld" + Name of every scan with MatchUserFolder. One rewrite of the store; false
// (with the reason) when it could not be written.
bool SaveSelectionSettings(const ScanRegistry& registry, SettingsStore& store, bool categories,
                           std::string* error = nullptr);

} // namespace vl
