#include "removal/RemovalEngine.h"

#include <cerrno>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/FileSystem.h"
#include "platform/RenameProbe.h"
#include "platform/Text.h"
#include "report/ScanReport.h"
#include "scan/Pacing.h"

namespace vl::removal {

namespace {

std::string LockText(bool recycling, std::string_view path)
{
    return std::string("The following file could not be ") + (recycling ? "sent to the recycle bin" : "deleted") +
           " due to a system lock on the file.  Please ensure no programs are open and using this file.\r\n"
           "This error is also likely to occur if Windows is using this file for a system related purpose.\r\n\r\n" +
           std::string(path);
}

std::string ModifyText(std::string_view path, const std::string& error, int number)
{
    return std::string(path) + " could not be modified due to:\r\n\r\n" + error + "  (ERR #" + std::to_string(number) +
           ")";
}

} // namespace

RemovalEngine::RemovalEngine(report::ScanReport& report, const KernelSettings& settings, Messages& messages,
                             scan::Pacing& pacing, RemovalView& view)
    : report_(report), settings_(settings), messages_(messages), pacing_(pacing), view_(view),
      trash_([](const std::vector<std::string>& paths) { return platform::MoveToTrash(paths); })
{
}

std::string RemovalEngine::ReportText(bool recycling, int32_t removedCount, int32_t errorCount, int64_t bytes)
{
    return std::string("Velmora Professional has sucessfully ") + (recycling ? "sent " : "deleted ") +
           CountText(removedCount, "file and folder", "files and folders") + (recycling ? " to the Recycle Bin" : "") +
           ",  with " + CountText(errorCount, "error") + " occuring during the removal progress.\r\n\r\n" +
           "The total size of the " + CountText(removedCount, "file") + " removed was " +
           SizeText(uint64_t(bytes < 0 ? 0 : bytes), true);
}

void RemovalEngine::DropEntry(std::string_view path)
{
    report::ReportTree& tree = report_.Tree();
    const report::EntryId id = tree.FindText(path);
    if (id != report::kNoEntry && report_.KindOf(id) == report::kItemFile) report_.SetTagOf(id, report::kTagRemove, true);
}

int16_t RemovalEngine::RemoveItem(std::string_view pathView, int64_t& bytes)
{
    bytes = 0;
    lastQueued_ = false;
    const std::string path(pathView);
    if (recycling_) {
        // The move to the Trash is itself a rename that never replaces a file and leaves a file
        // it cannot move untouched, with its own message at the flush; a separate rename probe
        // would only repeat it (and triple the cost of a large removal).
        const auto info = platform::GetFileInfo(path);
        if (!info) {
            if (path == kFlushPath) return Flush(bytes);
            messages_.ShowMessage(path + " was not found!", "Delete", 6);
            return kNotFound;
        }
        const int64_t length = int64_t(info->size);
        bytes = length;
        // Already in a Trash folder: nothing to do, and it counts as removed.
        if (InTrashFolder(path)) return 0;
        batch_.emplace_back(path, length);
        lastQueued_ = true;
        if (batch_.size() < kTrashBatchSize) return 0;
        int64_t flushed = 0;
        const int16_t outcome = Flush(flushed);
        bytes += flushed;
        return outcome;
    }

    // The probe: a rename to a free name in the same folder and back. On this system it fails
    // for the reasons a deletion would, and it never replaces a file that carries the probe name.
    const platform::ProbeOutcome probe = platform::ProbeByRename(path, kProbeName);
    if (!probe.found) {
        if (path == kFlushPath) return Flush(bytes);
        messages_.ShowMessage(path + " was not found!", "Delete", 6);
        return kNotFound;
    }
    const int64_t length = int64_t(probe.size);
    if (!probe.strandedAs.empty()) {
        // Something took the name meanwhile; say where the file is rather than lose it.
        messages_.ShowMessage(LockText(recycling_, path) + "\r\n\r\nThe file now lies at: " + probe.strandedAs,
                              "Delete", 8);
        return -1;
    }
    if (!probe.ok) {
        // The system's own reason is the useful message; the file is untouched.
        messages_.ShowMessage(ModifyText(path, probe.errorText, probe.error), "Delete", 9);
        return -1;
    }

    platform::SetFileAttributes(path, 0);
    std::string error;
    errno = 0;
    if (!platform::DeleteFile(path, &error)) {
        const int number = errno;
        messages_.ShowMessage(ModifyText(path, error, number), "Delete", 9);
        return -1;
    }
    bytes = length;
    return 0;
}

bool RemovalEngine::InTrashFolder(const std::string& path)
{
    // Whether a folder lies in a Trash takes resolving links; files of one folder come in runs.
    const std::string folder = FolderOf(path);
    const auto known = inTrash_.find(folder);
    if (known != inTrash_.end()) return known->second;
    const bool inTrash = platform::IsInTrash(path);
    inTrash_.emplace(folder, inTrash);
    return inTrash;
}

int16_t RemovalEngine::Flush(int64_t& bytes)
{
    bytes = 0;
    if (batch_.empty()) return 0;
    std::vector<std::string> paths;
    paths.reserve(batch_.size());
    for (const auto& item : batch_) paths.push_back(item.first);
    const std::vector<platform::TrashOutcome> outcomes = trash_(paths);

    int16_t outcome = 0;
    for (size_t i = 0; i < batch_.size(); ++i) {
        const auto& [path, length] = batch_[i];
        if (i < outcomes.size() && outcomes[i].trashed) {
            DropEntry(path);
            continue;
        }
        --outcome;
        bytes -= length;
        if (PathExists(path)) {
            // Still on disk: its entry stays in the report.
            messages_.ShowMessage(path + " could not be sent to the recycle bin due to a system lock on the file.  "
                                         "Please ensure no programs are open and using this file.",
                                  "Delete", 10);
        } else {
            messages_.ShowMessage(path + " was not found!", "Delete", 6);
            DropEntry(path);
        }
    }
    batch_.clear();
    return outcome;
}

std::vector<std::string> RemovalEngine::BuildList(int32_t position, bool asParent, bool& cancelled)
{
    std::vector<std::string> list;
    const report::ReportTree& tree = report_.Tree();
    if (position != -1 && !asParent) {
        if (!pacing_.RemovalPoint()) {
            cancelled = true;
            return list;
        }
        const report::EntryId id = tree.AtPosition(position);
        if (report_.KindOf(id) == report::kItemFile) list.push_back(tree[id].text);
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
        list.push_back(tree[id].text);
    }
    return list;
}

RemovalSummary RemovalEngine::StartDeletion(int32_t position, bool asParent)
{
    RemovalSummary summary;
    recycling_ = settings_.DefaultDelete != 0;
    batch_.clear();
    inTrash_.clear();
    pacing_.ClearPaused();
    view_.Begin("Deletion Progress", std::string("Velmora Professional is ") +
                                         (recycling_ ? "sending unwanted files and folders to the recycle bin..."
                                                     : "immediately deleting unwanted files and folders..."));
    view_.PhaseBar(0, 500);
    view_.ProgressText("Initializing...");
    report::ReportTree& tree = report_.Tree();
    tree.LockUpdates();

    const std::vector<std::string> list = BuildList(position, asParent, summary.cancelled);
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
            view_.ProgressText("Removing " + list[i]);
            int64_t bytes = 0;
            const int16_t outcome = RemoveItem(list[i], bytes);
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

    tree.UnlockUpdates();
    report_.SetTag(-1, 0, false);
    if (summary.cancelled) return summary;

    pacing_.SetFinishingQuietly(true);
    view_.End();
    messages_.ShowMessage(ReportText(recycling_, summary.RemovedCount(), summary.errorCount, summary.bytes),
                          "Removal Report", 5);
    view_.FocusReport();
    return summary;
}

} // namespace vl::removal
