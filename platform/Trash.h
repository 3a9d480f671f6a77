#pragma once
// The freedesktop.org Trash in place of the Recycle Bin: files go to the home trash, or to the
// trash at the top of their own file system (".Trash/$uid" when an administrator made a sticky
// ".Trash" there, else ".Trash-$uid"), each with its ".trashinfo" so the desktop can restore
// them. The top of a file system is found from the file's folder with every link resolved, and
// a top trash records paths relative to that top, so a removable disk's trash stays right
// wherever the disk is mounted next.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FoundFile.h"

struct statx;   // <sys/stat.h>

namespace vl::platform {

// Where a trashed file went: enough to put it back, and to know it is still the same file.
// A file deleted from the Trash can leave its inode number to a newcomer under the same name;
// the birth time tells them apart, and nothing a program does to the file while it lies in the
// Trash (writing to it through a descriptor it kept, changing its mode) changes that time.
struct TrashedFile {
    std::string originalPath;   // the host path it had, its folder's links resolved
    std::string trashFolder;    // the trash holding it (the folder of "files" and "info")
    std::string trashName;      // its name in "files"
    FileId id;                  // its device and inode, which the move kept
    uint64_t birthTime = 0;     // in nanoseconds, where its file system keeps one (0: not known)
    // Records of earlier versions carry the change time after the move instead (0: none). Any
    // write changes it, so a file whose change time differs may still be the one that went.
    uint64_t changeTime = 0;
};

// Told of each move to the Trash just before it is made, and of a move that then did not
// happen, so that a record of the moves can be written ahead of them: whenever the process
// dies, every file in the Trash has its record, and a record whose move never happened names
// a file that is not in the Trash under that name. Calls come in pairs for one file at a time:
// Moving, then NotMoved only if the move did not happen.
class TrashLog {
public:
    virtual ~TrashLog() = default;
    // `deletionDate` is the one its ".trashinfo" gets.
    virtual void Moving(const TrashedFile& file, const std::string& deletionDate) = 0;
    virtual void NotMoved(const TrashedFile& file) = 0;
};

struct TrashOutcome {
    bool trashed = false;
    FoundState state = FoundState::Same;   // Same unless the file was no longer the one found
    int error = 0;                         // errno of a failed move (or why the file was unreachable)
    std::string errorText;                 // the system's text for it
    TrashedFile where;                     // when trashed
};

class TrashFolder;

// Moves found files to the Trash, batch after batch. The trash folders it opened, the folders of
// the files and, for every name, the number where the search for a free name in "files/" goes on
// are kept from one batch to the next, so many files of one name ("index", "data_0") cost one
// look each instead of a search past all those before them. One object serves one removal:
// its folders stay open until it goes.
class TrashMover {
public:
    TrashMover();
    ~TrashMover();
    TrashMover(const TrashMover&) = delete;
    TrashMover& operator=(const TrashMover&) = delete;

    // One outcome per file, in the same order. Each file is reached exactly as FoundFiles
    // reaches it, and moved from its opened folder; `log`, when given, hears of every move first.
    std::vector<TrashOutcome> Move(const std::vector<FoundFile>& files, TrashLog* log = nullptr);

private:
    struct MountKey {
        uint64_t device = 0;
        uint64_t mount = 0;
        bool operator<(const MountKey& o) const { return device != o.device ? device < o.device : mount < o.mount; }
        bool operator==(const MountKey& o) const { return device == o.device && mount == o.mount; }
    };
    static std::optional<MountKey> KeyOf(const std::string& hostPath);
    static std::optional<MountKey> KeyOfFolder(int folder);
    static MountKey KeyFrom(const struct statx& sx);
    static std::string MountTop(std::string folder, const MountKey& key);

    FoundFiles found_;
    std::unique_ptr<TrashFolder> homeTrash_;
    std::optional<MountKey> homeKey_;
    bool homeTried_ = false;
    // A top trash by the mount it serves, with that mount's top folder.
    std::map<MountKey, std::pair<std::unique_ptr<TrashFolder>, std::string>> otherTrashes_;
};

// One batch on its own (a TrashMover for a single call).
std::vector<TrashOutcome> MoveToTrash(const std::vector<FoundFile>& files, TrashLog* log = nullptr);

// Where a folder (a resolved host path) stands to the Trash: inside a Trash folder at all, and
// whether it is a trash's "files" folder itself, whose entries each have a ".trashinfo".
struct TrashPlace {
    bool inTrash = false;
    bool isFilesFolder = false;
};
TrashPlace PlaceInTrash(const std::string& resolvedFolder);

// The same for the many folders of one removal: the home trash is resolved once, at the first
// question. A home trash that does not exist then holds none of the found files.
class TrashPlaces {
public:
    TrashPlace Of(const std::string& resolvedFolder);

private:
    std::optional<std::string> homeTrash_;   // resolved; empty when there is none
};

// Deletes a file that lies in a Trash folder for good, and with it its ".trashinfo" when the
// file sits in the trash's "files" folder. 0 or the errno of the failed deletion.
int DeleteFromTrash(const FoundHandle& file, const TrashPlace& place);

// The trash entry (a name in a trash's "files" folder) that holds a file, and when it went to
// the Trash, from the "DeletionDate" of the entry's ".trashinfo".
struct TrashEntryAge {
    bool inFiles = false;     // the file is, or lies inside, an entry of a trash's "files" folder
    bool ownTrash = false;    // the home trash, or a trash at the top of a file system that is this user's
    std::optional<int64_t> deletedAt;   // Unix seconds; none when the record is missing or unreadable
};
TrashEntryAge TrashEntryOf(const std::string& hostPath);

// A "DeletionDate" value ("YYYY-MM-DDThh:mm:ss", local time as the desktop writes it) as Unix
// seconds; none for anything else.
std::optional<int64_t> ParseDeletionDate(std::string_view text);

enum class RestoreState : uint8_t {
    Restored,     // back at its original path, its ".trashinfo" gone
    Occupied,     // something has taken the original path (or a folder's place on it) since
    LinkOnPath,   // a folder on the way to the original path is a symbolic link now
    Changed,      // an old record whose file has changed in the Trash: it cannot be told from a newcomer
    NotInTrash,   // the Trash no longer holds that file (emptied, restored, or another file has its name)
    Failed,       // the system refused; `error` says why and the file stays in the Trash
};

struct RestoreOutcome {
    RestoreState state = RestoreState::Failed;
    int error = 0;
};

// Whether the Trash still holds the file under its name.
bool TrashHolds(const TrashedFile& file);

// Puts a trashed file back where it was, never over whatever stands there now, re-creating
// missing folders on the way. The original folder is reached as the removal reached it, without
// following a link (platform/FoundFile.h), so a folder swapped for a link since cannot send the
// file elsewhere; the file then stays in the Trash. Its ".trashinfo" goes first and comes back
// if the file cannot move, so that a process killed at any moment leaves no ".trashinfo" without
// its file; one that is missing is written anew (with `deletionDate`) for a file that stays.
// A file that is already back at its original path (an earlier undo was killed before it could
// say so) counts as restored.
RestoreOutcome RestoreFromTrash(const TrashedFile& file, const std::string& deletionDate = {});

// For a record whose move never happened (the process died between the two): takes away the
// ".trashinfo" the move had begun to write, when it is still there without a file and holds what
// the move wrote for it (its date is the one the record has), or the start of that.
void RemoveUnmovedInfo(const TrashedFile& file, const std::string& deletionDate);

} // namespace vl::platform
