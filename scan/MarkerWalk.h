#pragma once
// The one walk that looks for marker files: a scan's folder search and the launcher's first-run
// search both list every folder below a starting folder once and note the folders holding a
// file named like one of the searched names. Their differences are rules of the walk, not
// walks of their own.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vl::scan {

struct MarkerWalkRules {
    // The searched file names in lower case; a folder holding two of them is noted twice.
    std::vector<std::string> names;
    // A folder not entered (Windows-style, trailing "\" optional); empty: none.
    std::string skipFolder;
    // A file counts only when its length can be read (it is still there after the listing).
    bool requireLength = false;
    // Called before each folder is listed; false ends the walk. Empty: always on.
    std::function<bool()> folderPoint;
    // Called before each folder of the starting folder is walked (a progress step).
    std::function<void()> firstLevelStep;
};

// Where the walk is, for a crash report: the entry it looked at last, its folder and the
// number of folders listed.
struct MarkerWalkPosition {
    std::string entry;
    std::string folder;
    int folders = 0;
};

class MarkerWalk {
public:
    explicit MarkerWalk(MarkerWalkRules rules);

    // Walks the Windows-style folder and everything below it, appending to Found(); false when
    // the starting folder could not be opened or the walk was ended by folderPoint.
    bool Walk(const std::string& folder);

    const std::vector<std::string>& Found() const { return found_; }
    std::vector<std::string> TakeFound() { return std::move(found_); }
    const MarkerWalkPosition& Position() const { return position_; }

private:
    struct Impl;
    MarkerWalkRules rules_;
    std::vector<std::string> found_;
    MarkerWalkPosition position_;
    bool stopped_ = false;
};

} // namespace vl::scan
