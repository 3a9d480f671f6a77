#pragma once
// Wildcards in scan locations and names, shared by the scan run and the safety evaluation.
//
// A location is a folder, upper-cased and ending in "\". A component of it may hold "*",
// which stands for any run of characters within that one folder name ("DAWN*CACHE"), and a
// component that is exactly "**" stands for any number of folders, none included. So
// "C:\HOME\ANN\**\GPUCACHE\" names every GPUCache folder below the home folder, however deep,
// and "C:\HOME\ANN\.VAR\APP\*\CACHE\" the cache folder of every Flatpak application. Windows
// names never hold "*", so a location without one keeps its plain meaning: equal to the
// folder, or a prefix of it with subfolders.
//
// A name of a MatchName test may hold "*" in the same way ("#*#" is a name that starts and
// ends with "#"); the other name tests compare as written.

#include <string_view>

namespace vl {

// True when the text holds a wildcard.
inline bool HasWildcard(std::string_view text)
{
    return text.find('*') != std::string_view::npos;
}

// The location test: `folder` equals `location`, or with `includeSubfolders` lies below it.
// Both upper-cased and ending in "\".
bool LocationMatches(std::string_view folder, std::string_view location, bool includeSubfolders);

// The MatchName test of one name against one entry of Names.
bool NameMatches(std::string_view name, std::string_view pattern);

// The folder part of a location up to the component that holds the first wildcard, ending
// in "\" ("C:\HOME\ANN\.VAR\APP\" of the Flatpak location above); the whole location when it
// holds none.
std::string_view LiteralFolderOf(std::string_view location);

} // namespace vl
