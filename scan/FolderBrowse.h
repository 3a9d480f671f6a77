#pragma once
// The rules of the folder browse window (DirFind, ShowFind): the folders a tree entry holds,
// read when it is opened; whether "&Okay" accepts the chosen folder (the scan's marker files,
// unless the caller only browses); and the window's messages.

#include <string>
#include <string_view>
#include <vector>

namespace vl {
struct ScanDef;
}

namespace vl::scan {

// The folders directly in a folder, sorted ignoring case. False with the system's description
// when the folder cannot be listed.
bool SubFolders(std::string_view folder, std::vector<std::string>& names, std::string& error);

// The title of the message about a drive or folder that cannot be read: "Drive C Error".
std::string DriveErrorTitle(std::string_view path);

// "The folder selected could not find ...": the marker files a rejected folder lacks.
std::string IncorrectFolderText(const ScanDef& scan);

struct BrowseAnswer {
    bool accepted = false;
    std::string folder;    // accepted: the folder without a trailing "\"
    std::string title;     // not accepted: the message to show
    std::string message;
};
// "&Okay" on `folder`: with `justBrowse` any folder that still exists; otherwise, when the scan
// has a first marker file, only a folder holding its marker files.
BrowseAnswer CheckChosenFolder(std::string_view folder, const ScanDef* scan, bool justBrowse);

} // namespace vl::scan
