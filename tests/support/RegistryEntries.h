#pragma once
// Categories and scans for test registries.

#include <string>

#include "scanreg/ScanRegistry.h"

namespace vl::test {

inline int AddCategory(ScanRegistry& registry, const std::string& name)
{
    Category c;
    c.Name = name;
    return registry.Categories.Append(c);
}

// A scan claiming files by extension, with its base percentage.
inline int AddExtensionScan(ScanRegistry& registry, const std::string& name, int category, int16_t percent,
                            const std::string& extension, bool active = true)
{
    ScanDef s;
    s.Name = name;
    s.CategoryIndex = int16_t(category);
    s.SafetyPercent = percent;
    s.Active = active;
    s.MatchFlags[ScanMatch::MatchExtension] = true;
    s.Names.push_back(extension);
    s.NameLengths.push_back(int16_t(extension.size()));
    s.NameCount = 1;
    s.Overrides = FlagList(0, 16);
    return registry.Scans.Append(s);
}

} // namespace vl::test
