#pragma once
// The freedesktop.org Trash in place of the Recycle Bin: files go to the home trash, or to the
// trash at the top of their own file system (".Trash/$uid" when an administrator made a sticky
// ".Trash" there, else ".Trash-$uid"), each with its ".trashinfo" so the desktop can restore
// them. The top of a file system is found from the file's folder with every link resolved, and
// a top trash records paths relative to that top, so a removable disk's trash stays right
// wherever the disk is mounted next.

#include <string>
#include <vector>

#include "platform/FoundFile.h"

namespace vl::platform {

struct TrashOutcome {
    bool trashed = false;
    FoundState state = FoundState::Same;   // Same unless the file was no longer the one found
    int error = 0;                         // errno of a failed move (or why the file was unreachable)
    std::string errorText;                 // the system's text for it
};

// Moves a batch of found files to the Trash in one call; one outcome per file, in the same
// order. Each file is reached exactly as FoundFiles reaches it, and moved from its opened folder.
std::vector<TrashOutcome> MoveToTrash(const std::vector<FoundFile>& files);

// Where a folder (a resolved host path) stands to the Trash: inside a Trash folder at all, and
// whether it is a trash's "files" folder itself, whose entries each have a ".trashinfo".
struct TrashPlace {
    bool inTrash = false;
    bool isFilesFolder = false;
};
TrashPlace PlaceInTrash(const std::string& resolvedFolder);

// Deletes a file that lies in a Trash folder for good, and with it its ".trashinfo" when the
// file sits in the trash's "files" folder. 0 or the errno of the failed deletion.
int DeleteFromTrash(const FoundHandle& file, const TrashPlace& place);

} // namespace vl::platform
