#pragma once
// The folders a Quick Search walks for a location that holds wildcards (see
// scanreg/MatchPatterns.h): the literal part is listed, "*" components are matched against the
// folders found there, and "**" descends a few levels at most, since a Quick Search looks at
// the places the scans name, not at whole trees. A location that starts with "**" at a drive
// root names the whole drive and gives no folder.

#include <string>
#include <string_view>
#include <vector>

namespace vl::scan {

// How deep "**" goes in a Quick Search.
inline constexpr int kQuickAnyDepth = 4;

// The existing folders that match `location` (Windows-style, ending in "\"), each ending in
// "\" and spelled as the disk spells it; the location itself when it holds no wildcard.
std::vector<std::string> QuickSearchFolders(std::string_view location);

} // namespace vl::scan
