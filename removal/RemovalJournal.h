#pragma once
// The record of removals to the Trash, so that one can be taken back: every trashed file with
// the path it had, the trash and the name it has there, and the time. It lives in
// $XDG_STATE_HOME/velmora/removals, a text file of one line per file that grows by appending;
// an undo puts the files of one removal back where they were, never over a file that has
// appeared there since, and drops from the journal what it has settled.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Trash.h"

namespace vl::removal {

struct JournalEntry {
    std::string removal;   // the removal the file belongs to
    std::string time;      // when it went to the Trash, local "YYYY-MM-DDTHH:MM:SS"
    platform::TrashedFile file;
};

// $XDG_STATE_HOME/velmora/removals
std::string JournalPath();

struct UndoSummary {
    std::string removal;   // the removal taken back; empty when there was none
    int32_t restored = 0;
    // The files that stay in the Trash (or are no longer there), with why.
    std::vector<std::pair<std::string, platform::RestoreOutcome>> notRestored;
    std::string journalError;   // the journal could not be read or rewritten: the system's reason
};

// What an undo did, for the user.
std::string UndoText(const UndoSummary& summary);

class RemovalJournal {
public:
    explicit RemovalJournal(std::string path = JournalPath()) : path_(std::move(path)) {}

    // A name for a new removal, unique to this process and moment.
    static std::string NewRemovalName();

    // Appends the files of one batch of a removal, in one write. False with the system's reason.
    bool Record(const std::string& removal, const std::vector<platform::TrashedFile>& files, std::string& error) const;
    // Every readable entry in the order recorded; none with the reason when the journal exists but
    // cannot be read. A missing journal is an empty one.
    std::optional<std::vector<JournalEntry>> Read(std::string& error) const;
    // The last removal recorded; empty when the journal holds none.
    std::string LastRemoval() const;

    // Puts back the files of a removal; the entries of files put back, or no longer in the
    // Trash, leave the journal; a file that could not go back keeps its entry for a later try.
    UndoSummary Undo(const std::string& removal) const;
    UndoSummary UndoLast() const { return Undo(LastRemoval()); }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace vl::removal
