#pragma once
// The freedesktop.org Trash in place of the Recycle Bin: files go to the home trash, or to
// ".Trash-$uid" at the top of another file system, each with its ".trashinfo" so the
// desktop can restore them.

#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

struct TrashOutcome {
    bool trashed = false;
    std::string error;   // the system's error text when not trashed
};

// Moves a batch of Windows-style paths to the Trash in one call; one outcome per path,
// in the same order.
std::vector<TrashOutcome> MoveToTrash(const std::vector<std::string>& paths);

// True when the path lies inside a Trash folder (already in the recycle folder).
bool IsInTrash(std::string_view path);

} // namespace vl::platform
