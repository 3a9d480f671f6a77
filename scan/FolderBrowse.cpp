/*
 * Backs the folder browse window: SubFolders fills a tree entry from the platform listing,
 * CheckChosenFolder decides whether "&Okay" accepts a folder, and the two text builders give its
 * messages. CheckChosenFolder uses HoldsMarkerFiles from the folder search, so a folder accepted
 * here and a folder found by the search pass the same marker test.
 */
#include "scan/FolderBrowse.h"

#include <algorithm>
#include <cerrno>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "scan/FolderSearch.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {

bool SubFolders(std::string_view folder, std::vector<std::string>& names, std::string& error)
{
    names.clear();
    std::vector<platform::FileEntry> entries;
    // Cleared so that a stale errno from an earlier call is not reported; a failure that sets none
    // is reported as ENOENT.
    errno = 0;
    if (!platform::ListFolder(folder, entries)) {
        error = platform::SystemErrorText(errno ? errno : ENOENT);
        return false;
    }
    for (const platform::FileEntry& entry : entries)
        if (entry.IsFolder()) names.push_back(entry.name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ToLower(a) < ToLower(b); });
    return true;
}

std::string DriveErrorTitle(std::string_view path)
{
    const char letter = path.empty() ? '?' : ToUpperAscii(path.front());
    return std::string("Drive ") + letter + " Error";
}

std::string IncorrectFolderText(const ScanDef& scan)
{
    const bool two = !scan.MarkerFile2.empty();
    return "The folder selected could not find " + scan.Name + "!\r\n\r\nThe following " +
           (two ? "files were" : "file was") + " not found:\r\n\r\n" + scan.MarkerFile1 +
           (two ? "\r\n" + scan.MarkerFile2 : std::string()) + "\r\n\r\nPlease select the correct folder.";
}

BrowseAnswer CheckChosenFolder(std::string_view folder, const ScanDef* scan, bool justBrowse)
{
    BrowseAnswer answer;
    std::string chosen(folder);
    // Only a trailing "\" past the third character is dropped, so "D:\Games\" is checked as
    // "D:\Games" while "C:\" keeps its "\".
    if (chosen.size() > 3 && chosen.back() == '\\') chosen.pop_back();
    // Chosen from the tree, yet another program may have removed it meanwhile.
    if (!IsFolder(chosen)) {
        answer.title = "Browse for Folder";
        answer.message = chosen + " cannot be found.  It may have been removed or renamed.";
        return answer;
    }
    // The marker test is skipped when only browsing, when there is no scan, or when the scan names
    // no first marker file.
    if (!justBrowse && scan && !scan->MarkerFile1.empty() && !HoldsMarkerFiles(chosen, *scan)) {
        answer.title = "Incorrect Folder";
        answer.message = IncorrectFolderText(*scan);
        return answer;
    }
    answer.accepted = true;
    // A drive root keeps its "\" while it is checked; the answer goes without it.
    if (chosen.size() == 3 && chosen.back() == '\\') chosen.pop_back();
    answer.folder = chosen;
    return answer;
}

} // namespace vl::scan
