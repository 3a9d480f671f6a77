#pragma once
// The record of removals to the Trash, so that one can be taken back: every trashed file with
// the path it had, the trash and the name it has there, and the time. It lives in
// $XDG_STATE_HOME/velmora/removals, a text file of one line per file that grows by appending;
// an undo puts the files of one removal back where they were, never over a file that has
// appeared there since, and drops from the journal what it has settled.
//
// A run may be killed at any moment, and two may run at once:
// - A file's line is written before its move (platform::TrashLog), in one write; a line whose
//   move then fails is cut off again at once.
// - Every append and rewrite holds the lock of "removals.lock" (flock), the appends of a batch
//   together with its moves, so an undo never meets a line whose move is still to come, and no
//   run rewrites the journal from lines another run has appended to since.
// - While a batch is written, the lock file holds the journal's length before it. Whoever takes
//   the lock next and finds a length there, left by a killed run, settles that batch: a line
//   whose file is not in the Trash goes, with the ".trashinfo" its move had written, and so
//   does a line the kill cut short. A line cut short by a writer of an earlier version is
//   sealed, so that the next line cannot be glued to it.
// - A rewrite goes through a new file renamed over the journal; one a killed run left behind
//   is taken away by the next holder of the lock.
// - Lines of earlier versions (seven or eight fields) are read as well; an undo names every
//   line it cannot read, and drops it.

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
    std::vector<std::string> unreadable;   // lines of the journal that could not be read
    std::string journalError;   // the journal could not be read or rewritten: the system's reason
};

// What an undo did, for the user.
std::string UndoText(const UndoSummary& summary);

class RemovalJournal;

// The lines of one batch of a removal, written ahead of its moves while the journal is locked.
// The lock is taken when the batch begins (after another run's batch or undo, which it waits
// for) and let go when it ends.
class JournalBatch final : public platform::TrashLog {
public:
    JournalBatch(const RemovalJournal& journal, std::string removal);
    ~JournalBatch() override;
    JournalBatch(const JournalBatch&) = delete;
    JournalBatch& operator=(const JournalBatch&) = delete;

    // False once the journal could not be locked or written: the system's reason is Error().
    bool Usable() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // Lines written for files that moved.
    int32_t Recorded() const { return recorded_; }

    void Moving(const platform::TrashedFile& file, const std::string& deletionDate) override;
    void NotMoved(const platform::TrashedFile& file) override;

private:
    void Fail(int error);

    std::string removal_;
    int lock_ = -1;
    int journal_ = -1;
    uint64_t size_ = 0;        // the journal's length
    uint64_t lineStart_ = 0;   // where the last line written begins
    bool lineWritten_ = false;
    bool marked_ = false;      // the lock file holds where this batch began
    int32_t recorded_ = 0;
    std::string line_;
    std::string error_;
};

class RemovalJournal {
public:
    explicit RemovalJournal(std::string path = JournalPath()) : path_(std::move(path)) {}

    // A name for a new removal, unique to this process and moment.
    static std::string NewRemovalName();

    // Every readable entry in the order recorded, without taking the lock; none with the reason
    // when the journal exists but cannot be read. A missing journal is an empty one.
    std::optional<std::vector<JournalEntry>> Read(std::string& error) const;
    // The last removal recorded; empty when the journal holds none.
    std::string LastRemoval() const;

    // Puts back the files of a removal; the entries of files put back, or no longer in the
    // Trash, leave the journal; a file that could not go back keeps its entry for a later try.
    UndoSummary Undo(const std::string& removal) const { return UndoOf(&removal); }
    // The same for the last removal recorded, chosen under the lock.
    UndoSummary UndoLast() const { return UndoOf(nullptr); }

    const std::string& Path() const { return path_; }
    std::string LockPath() const { return path_ + ".lock"; }

private:
    UndoSummary UndoOf(const std::string* removal) const;

    std::string path_;
};

} // namespace vl::removal
