#include "removal/RemovalEngine.h"

#include <algorithm>
#include <cerrno>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/FileSystem.h"
#include "platform/FoundFile.h"
#include "platform/RenameProbe.h"
#include "platform/Text.h"
#include "report/ScanReport.h"
#include "scan/Pacing.h"

namespace vl::removal {

namespace {

using platform::FoundState;

std::string LockText(bool recycling, std::string_view path)
{
    return std::string("The following file could not be ") + (recycling ? "sent to the recycle bin" : "deleted") +
           " due to a system lock on the file.  Please ensure no programs are open and using this file.\r\n"
           "This error is also likely to occur if Windows is using this file for a system related purpose.\r\n\r\n" +
           std::string(path);
}

std::string TrashLockText(std::string_view path)
{
    return std::string(path) + " could not be sent to the recycle bin due to a system lock on the file.  Please "
                               "ensure no programs are open and using this file.";
}

std::string ModifyText(std::string_view path, const std::string& error, int number)
{
    return std::string(path) + " could not be modified due to:\r\n\r\n" + error + "  (ERR #" + std::to_string(number) +
           ")";
}

std::string TrashFailureText(std::string_view path, const std::string& error, int number)
{
    return std::string(path) + " could not be sent to the recycle bin due to:\r\n\r\n" + error + "  (ERR #" +
           std::to_string(number) + ")";
}

std::string NotTheFoundFileText(std::string_view path, FoundState state)
{
    return std::string(path) + " was left alone: it is no longer the file that was found.\r\n\r\n" +
           (state == FoundState::LinkOnPath ? "A folder on its way has been replaced by a symbolic link since the scan."
                                            : "Another file has taken its place since the scan.");
}

std::string KeptEntryText(const report::ScanReport& report, report::ScanReport::Kept why, std::string_view path)
{
    if (why == report::ScanReport::Kept::Locked || why == report::ScanReport::Kept::NotAFile)
        return "The following file is locked and was not removed.  Unlock it first if it is to be removed.\r\n\r\n" +
               std::string(path);
    return "The following file was not removed.\r\n\r\n" + std::string(path) + "\r\n\r\n" + report.KeptText(why);
}

} // namespace

RemovalEngine::RemovalEngine(report::ScanReport& report, const KernelSettings& settings, Messages& messages,
                             scan::Pacing& pacing, RemovalView& view)
    : report_(report), settings_(settings), messages_(messages), pacing_(pacing), view_(view),
      trash_([this](const std::vector<platform::FoundFile>& files, platform::TrashLog* log) {
          if (!mover_) mover_ = std::make_unique<platform::TrashMover>();
          return mover_->Move(files, log);
      }),
      openFiles_([] { return platform::OpenFileSet::Snapshot(); })
{
}

std::string RemovalEngine::ReportText(bool recycling, int32_t removedCount, int32_t errorCount, int64_t bytes,
                                      int64_t freedBytes)
{
    const uint64_t total = uint64_t(bytes < 0 ? 0 : bytes);
    const uint64_t freed = std::min<uint64_t>(uint64_t(freedBytes < 0 ? 0 : freedBytes), total);
    return std::string("Velmora Professional has sucessfully ") + (recycling ? "sent " : "deleted ") +
           CountText(removedCount, "file and folder", "files and folders") + (recycling ? " to the Recycle Bin" : "") +
           ",  with " + CountText(errorCount, "error") + " occuring during the removal progress.\r\n\r\n" +
           "The total size of the " + CountText(removedCount, "file") + " removed was " + SizeText(total, true) +
           "\r\n\r\nSpace freed now: " + SizeText(freed, true) + "\r\nSpace waiting in the Trash: " +
           SizeText(total - freed, true);
}

std::string RemovalEngine::ReportText(bool recycling, const RemovalSummary& summary)
{
    return ReportText(recycling, summary.RemovedCount() - summary.system.DeletedCount(), summary.errorCount,
                      summary.bytes - summary.system.bytes, summary.freedBytes - summary.system.bytes) +
           SystemReportText(summary.system);
}

void RemovalEngine::DropEntry(report::EntryId id)
{
    if (report_.Tree().IsLive(id) && report_.KindOf(id) == report::kItemFile)
        report_.SetTagOf(id, report::kTagRemove, true);
}

const platform::OpenFileSet& RemovalEngine::InUse(bool fresh)
{
    // A snapshot is a moment: a program that opens a file later is not in it, so every batch
    // asks again.
    if (fresh || !inUse_ || checkedAgainstInUse_ >= kTrashBatchSize) {
        inUse_ = openFiles_();
        checkedAgainstInUse_ = 0;
    }
    ++checkedAgainstInUse_;
    return *inUse_;
}

int16_t RemovalEngine::Refuse(const std::string& path, FoundState state, int error)
{
    if (state == FoundState::Gone) {
        messages_.ShowMessage(path + " was not found!", "Delete", 6);
        return kNotFound;
    }
    if (state == FoundState::Unreachable) {
        const std::string reason = platform::SystemErrorText(error);
        if (recycling_) messages_.ShowMessage(TrashFailureText(path, reason, error), "Delete", 12);
        else messages_.ShowMessage(ModifyText(path, reason, error), "Delete", 9);
        return -1;
    }
    messages_.ShowMessage(NotTheFoundFileText(path, state), "Delete", 14);
    return -1;
}

int16_t RemovalEngine::RemoveItem(std::string_view pathView, int64_t& bytes)
{
    bytes = 0;
    lastQueued_ = false;
    if (pathView == kFlushPath) return Flush(bytes);
    const report::EntryId id = report_.Tree().FindText(pathView);
    if (id == report::kNoEntry || report_.KindOf(id) != report::kItemFile) {
        messages_.ShowMessage(std::string(pathView) + " was not found!", "Delete", 6);
        return kNotFound;
    }
    if (!found_) found_ = std::make_unique<platform::FoundFiles>();
    return RemoveEntry(id, bytes);
}

int16_t RemovalEngine::RemoveEntry(report::EntryId id, int64_t& bytes)
{
    bytes = 0;
    lastQueued_ = false;
    const std::string path = report_.Tree()[id].text;
    const std::optional<platform::FoundFile> file = report_.FoundFileOf(id);
    const platform::FoundHandle handle = file ? found_->Open(*file) : platform::FoundHandle{};
    // A file that is gone is reported as such, locked or not: its entry leaves the report.
    if (file && handle.state == FoundState::Gone) return Refuse(path, handle.state, handle.error);
    if (const report::ScanReport::Kept why = report_.WhyKept(id); why != report::ScanReport::Kept::No) {
        messages_.ShowMessage(KeptEntryText(report_, why, path), "Delete", 7);
        return -1;
    }
    if (!file && system_ && system_->OfferJournal(id, report_.Tree().KeyOf(id), path)) {
        lastQueued_ = true;
        return 0;
    }
    if (!file) return Refuse(path, FoundState::Replaced, 0);   // nothing says which file was found
    if (handle.state != FoundState::Same) return Refuse(path, handle.state, handle.error);
    if (system_ && system_->Offer(id, path, *found_, handle)) {
        lastQueued_ = true;   // its entry waits for the helper's answer
        return 0;
    }
    const int64_t length = int64_t(handle.size);

    // Files of one folder come in runs, and the answer takes resolving the home trash.
    const std::string& folder = found_->FolderPath(handle);
    if (folder != placeFolder_) {
        placeFolder_ = folder;
        place_ = places_.Of(folder);
    }
    const platform::TrashPlace place = place_;
    if (place.inTrash) {
        // Sending it to the Trash again would leave it where it is: it goes for good, and with
        // it the record that would offer to restore it.
        if (InUse(false).Contains(file->id)) {
            messages_.ShowMessage(recycling_ ? TrashLockText(path) : LockText(false, path), "Delete",
                                  recycling_ ? 10 : 8);
            return -1;
        }
        if (const int failure = platform::DeleteFromTrash(handle, place))
            return Refuse(path, FoundState::Unreachable, failure);
        bytes = length;
        freed_ += length;
        return 0;
    }

    if (recycling_) {
        // The move to the Trash is itself a rename that never replaces a file and leaves a file
        // it cannot move untouched, so it is the probe; whether a program holds the file open
        // is asked when the batch goes.
        bytes = length;
        batch_.push_back(Queued{id, path, *file, length});
        lastQueued_ = true;
        if (batch_.size() < kTrashBatchSize) return 0;
        int64_t flushed = 0;
        const int16_t outcome = Flush(flushed);
        bytes += flushed;
        return outcome;
    }

    const platform::ProbeOutcome probe = platform::ProbeFound(handle, file->id, kProbeName, InUse(false));
    if (probe.inUse) {
        messages_.ShowMessage(LockText(false, path), "Delete", 8);
        return -1;
    }
    if (!probe.strandedAs.empty()) {
        // Something took the name meanwhile; say where the file is rather than lose it.
        messages_.ShowMessage(LockText(false, path) + "\r\n\r\nThe file now lies at: " + FolderOf(path) +
                                  probe.strandedAs,
                              "Delete", 8);
        return -1;
    }
    if (!probe.ok) {
        // The system's own reason is the useful message; the file is untouched.
        messages_.ShowMessage(ModifyText(path, probe.errorText, probe.error), "Delete", 9);
        return -1;
    }
    // Deleting a file takes no write permission on the file itself, so its mode stays as it is.
    if (const int failure = platform::DeleteFound(handle)) {
        messages_.ShowMessage(ModifyText(path, platform::SystemErrorText(failure), failure), "Delete", 9);
        return -1;
    }
    bytes = length;
    freed_ += length;
    return 0;
}

int16_t RemovalEngine::Flush(int64_t& bytes)
{
    bytes = 0;
    if (batch_.empty()) return 0;
    const platform::OpenFileSet& held = InUse(true);
    checkedAgainstInUse_ = kTrashBatchSize;   // this batch's snapshot serves no other
    std::vector<platform::FoundFile> files;
    files.reserve(batch_.size());
    for (const Queued& item : batch_)
        if (!held.Contains(item.file.id)) files.push_back(item.file);
    const std::vector<platform::TrashOutcome> outcomes = TrashBatch(files);

    int16_t outcome = 0;
    size_t handed = 0;
    for (const Queued& item : batch_) {
        platform::TrashOutcome result;
        const bool inUse = held.Contains(item.file.id);
        if (!inUse) {
            if (handed < outcomes.size()) result = outcomes[handed];
            else result.error = EIO;
            ++handed;
            if (result.trashed) {
                DropEntry(item.id);
                continue;
            }
        }
        --outcome;
        bytes -= item.length;
        if (inUse) {
            messages_.ShowMessage(TrashLockText(item.path), "Delete", 10);
        } else if (result.state == FoundState::Same) {
            // Still where it was: its entry stays, and the system says why it did not move.
            messages_.ShowMessage(TrashFailureText(item.path, platform::SystemErrorText(result.error), result.error),
                                  "Delete", 12);
        } else if (Refuse(item.path, result.state, result.error) == kNotFound) {
            DropEntry(item.id);
        }
    }
    batch_.clear();
    return outcome;
}

std::vector<platform::TrashOutcome> RemovalEngine::TrashBatch(const std::vector<platform::FoundFile>& files)
{
    if (files.empty()) return {};
    std::vector<platform::TrashOutcome> outcomes;
    std::string journalError;
    {
        // The journal stays locked while the batch moves (and no longer: a question waiting for
        // the user must not hold up another run): each file's line is written before it goes.
        JournalBatch batch(journal_, removalName_);
        outcomes = trash_(files, batch.Usable() ? &batch : nullptr);
        journaled_ += batch.Recorded();
        journalError = batch.Error();
    }
    // The files are in the Trash all the same, where the desktop can restore them.
    if (!journalError.empty() && !journalFailed_) {
        journalFailed_ = true;
        messages_.ShowMessage("The files sent to the Recycle Bin could not be recorded, so this removal cannot be "
                              "undone here; the desktop's Trash can still restore them.\r\n\r\n" +
                                  journal_.Path() + ": " + journalError,
                              "Delete", 15);
    }
    return outcomes;
}

std::vector<report::EntryId> RemovalEngine::BuildList(int32_t position, bool asParent, bool& cancelled)
{
    std::vector<report::EntryId> list;
    const report::ReportTree& tree = report_.Tree();
    if (position != -1 && !asParent) {
        if (!pacing_.RemovalPoint()) {
            cancelled = true;
            return list;
        }
        // Whatever its tag; a locked file is refused with its reason when its turn comes.
        const report::EntryId id = tree.AtPosition(position);
        if (report_.KindOf(id) == report::kItemFile) list.push_back(id);
        return list;
    }
    const report::EntryId scope = asParent ? tree.AtPosition(position) : report::kNoEntry;
    if (asParent && scope == report::kNoEntry) return list;
    for (report::EntryId id = tree.First(); id != report::kNoEntry; id = tree.NextAfter(id)) {
        if (!pacing_.RemovalPoint()) {
            cancelled = true;
            return list;
        }
        if (report_.KindOf(id) != report::kItemFile || tree[id].picture != report::kPictureDelete) continue;
        if (asParent && !report_.IsUnder(id, scope)) continue;
        list.push_back(id);
    }
    return list;
}

RemovalSummary RemovalEngine::StartDeletion(int32_t position, bool asParent)
{
    RemovalSummary summary;
    recycling_ = settings_.DefaultDelete != 0;
    batch_.clear();
    found_ = std::make_unique<platform::FoundFiles>();
    mover_.reset();
    inUse_.reset();
    places_ = platform::TrashPlaces();
    placeFolder_.clear();
    removalName_ = RemovalJournal::NewRemovalName();
    journaled_ = 0;
    journalFailed_ = false;
    if (systemCleaner_) system_.emplace(*systemCleaner_, leaveSystem_);
    else system_.reset();
    freed_ = 0;
    pacing_.ClearPaused();
    report::ReportTree& tree = report_.Tree();
    tree.LockUpdates();   // before the window shows, so the report does not redraw behind it
    view_.Begin("Deletion Progress", std::string("Velmora Professional is ") +
                                         (recycling_ ? "sending unwanted files and folders to the recycle bin..."
                                                     : "immediately deleting unwanted files and folders..."));
    view_.PhaseBar(0, 500);
    view_.ProgressText("Initializing...");

    const std::vector<report::EntryId> list = BuildList(position, asParent, summary.cancelled);
    summary.listCount = int32_t(list.size());
    const int64_t maximum = int64_t(list.size()) + 1;
    view_.PhaseBar(0, maximum);

    if (!summary.cancelled) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!pacing_.RemovalPoint()) {
                summary.cancelled = true;
                break;
            }
            view_.PhaseBar(int64_t(i) + 1, maximum);
            if (!tree.IsLive(list[i])) continue;
            view_.ProgressText("Removing " + tree[list[i]].text);
            int64_t bytes = 0;
            const int16_t outcome = RemoveEntry(list[i], bytes);
            summary.bytes += bytes;
            if (outcome == kNotFound) {
                ++summary.errorCount;
                DropEntry(list[i]);
            } else if (outcome < 0) {
                summary.errorCount -= outcome;
            } else if (!lastQueued_) {
                DropEntry(list[i]);
            }
        }
    }

    // Also after a cancel: files already queued are handed over, so that no entry leaves the
    // report while its file stays on disk.
    if (!batch_.empty()) {
        int64_t bytes = 0;
        const int16_t outcome = Flush(bytes);
        summary.bytes += bytes;
        summary.errorCount -= outcome;
    }

    // The system files last, in one run of the helper: one authentication, after the user's own
    // files are safe in the Trash. A cancelled removal hands nothing over.
    if (system_ && !summary.cancelled) {
        summary.system = system_->Run(
            messages_, [this](std::string_view text) { view_.ProgressText(text); },
            [this](report::EntryId id) { DropEntry(id); });
        summary.listCount -= summary.system.leftOut;
        summary.errorCount += summary.system.errors;
        summary.bytes += summary.system.bytes;
    }
    system_.reset();

    found_.reset();   // no folder stays open past the removal
    mover_.reset();
    tree.UnlockUpdates();
    report_.SetTag(-1, 0, false);
    summary.removal = removalName_;
    summary.journaled = journaled_;
    // System files never go to the Trash: what they held is back at once.
    summary.freedBytes = freed_ + summary.system.bytes;
    if (summary.cancelled) return summary;

    pacing_.SetFinishingQuietly(true);
    view_.End();
    const std::string text = ReportText(recycling_, summary);
    const std::optional<bool> undo = journaled_ > 0 ? view_.ReportWithUndo(text) : std::nullopt;
    if (!undo) messages_.ShowMessage(text, "Removal Report", 5);
    if (undo && *undo) {
        summary.undo = journal_.Undo(removalName_);
        messages_.ShowMessage(UndoText(*summary.undo), "Undo", 0);
    }
    view_.FocusReport();
    return summary;
}

} // namespace vl::removal
