#pragma once
// Icons of the desktop's icon theme, found the way the desktop finds them (the freedesktop icon
// theme specification): the theme first, then the themes it inherits (depth first), then
// "hicolor", which every theme falls back on; within each theme every name asked for, best
// first; loose pictures in the base folders last. A type's own icon missing from the theme is
// so replaced by the theme's generic icon for its kind before another theme's exact one.

#include <string>
#include <vector>

namespace vl::platform {

struct ThemeIconFile {
    std::string path;
    int size = 0;          // the nominal size of its folder; 0 for a loose picture
    bool scalable = false; // from a folder of scalable icons (any size)
};

// The folders that hold icon themes, in the desktop's order: $HOME/.icons, then "icons" in
// $XDG_DATA_HOME and in each of $XDG_DATA_DIRS, then /usr/share/pixmaps.
std::vector<std::string> IconBaseFolders();

// The themes looked in for `theme`, in order: itself, what it inherits, "hicolor". A theme
// that no base folder holds is passed over; a loop of inheritance is followed once.
std::vector<std::string> IconThemeChain(const std::string& theme, const std::vector<std::string>& baseFolders);

// Every size of the first of `names` that a theme of the chain holds (png, svg or xpm); empty
// when none is found.
std::vector<ThemeIconFile> FindThemeIcon(const std::vector<std::string>& names, const std::string& theme,
                                         const std::vector<std::string>& baseFolders);

} // namespace vl::platform
