#pragma once
// The freedesktop base folders, read from the environment each time (tests change it).

#include <string>
#include <vector>

namespace vl::platform {

std::string HomeFolder();
// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME when absolute, else their defaults below HOME.
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();
std::string XdgStateHome(); // $XDG_STATE_HOME or ~/.local/state
// $XDG_CONFIG_DIRS and $XDG_DATA_DIRS in order of preference, or their defaults when unset or
// empty; relative entries are ignored.
std::vector<std::string> XdgConfigDirs();
std::vector<std::string> XdgDataDirs();

} // namespace vl::platform
