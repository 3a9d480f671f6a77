/*
 * Turns report commands into deletion requests and builds the confirmation text for them, counting
 * how many of the affected files fall to the system cleaner. ForEachToRemove picks the files of a
 * request: one selected file, the delete-tagged files under a selected category, or every
 * delete-tagged file. SystemFilesAmong and DeleteDescription both go through it, so their counts
 * describe the same set of files. ChooseRemovalMethod stores the chosen removal method and saves
 * the settings.
 */
#include "removal/DeleteConfirm.h"

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "removal/SystemCleaner.h"
#include "removal/SystemRemoval.h"
#include "report/ScanReport.h"

namespace vl::removal {

std::optional<DeleteRequest> RequestFor(report::ReportCommand command, int32_t selectedPosition)
{
    switch (command) {
    // Position -1 stands for the whole report, and the selection is ignored.
    case report::ReportCommand::DeleteReport: return DeleteRequest{-1, false};
    case report::ReportCommand::DeleteAll: return DeleteRequest{selectedPosition, true};
    case report::ReportCommand::DeleteFile: return DeleteRequest{selectedPosition, false};
    default: return std::nullopt;
    }
}

namespace {

// The file entries a removal would take, as StartDeletion builds its list.
template <typename Visit>
void ForEachToRemove(const report::ScanReport& report, const DeleteRequest& request, Visit visit)
{
    const report::ReportTree& tree = report.Tree();
    // A single-file request visits the entry only when it is a file, whether or not it is tagged
    // for delete.
    if (request.position != -1 && !request.asParent) {
        const report::EntryId id = tree.AtPosition(request.position);
        if (report.KindOf(id) == report::kItemFile) visit(id);
        return;
    }
    const report::EntryId scope = request.asParent ? tree.AtPosition(request.position) : report::kNoEntry;
    // A category position that resolves to no entry selects nothing.
    if (request.asParent && scope == report::kNoEntry) return;
    for (report::EntryId id = tree.First(); id != report::kNoEntry; id = tree.NextAfter(id)) {
        if (report.KindOf(id) != report::kItemFile || tree[id].picture != report::kPictureDelete) continue;
        if (!request.asParent || report.IsUnder(id, scope)) visit(id);
    }
}

std::string SystemFilesText(const SystemShare& share, bool single, bool privileged)
{
    const std::string how = privileged ? "deleted for good, never sent to the Recycle Bin."
                                       : "deleted for good, never sent to the Recycle Bin, once the system's "
                                         "administrator allows it (one authentication for all of them).";
    if (single) return "\r\n\r\nThis is a system file: it is " + how;
    // The verb follows the count: "is" for exactly one file, "are" otherwise.
    return "\r\n\r\n" + CountText(share.files, "system file") + " (" + SizeText(uint64_t(share.bytes), true) +
           ") among them " + (share.files == 1 ? "is " : "are ") + how;
}

} // namespace

SystemShare SystemFilesAmong(const report::ScanReport& report, const DeleteRequest& request,
                             const SystemCleaner& system)
{
    SystemShare share;
    ForEachToRemove(report, request, [&](report::EntryId id) {
        // Journal entries count as system files with no host path or cleaner check. Other files
        // count only when the cleaner takes their host path.
        const bool journal = report.Tree().KeyOf(id).starts_with(kJournalEntryKey);
        const std::optional<std::string> host = journal ? std::nullopt : report.HostPathOf(id);
        if (!journal && !(host && system.Takes(*host))) return;
        ++share.files;
        share.bytes += report.Tree()[id].data;
    });
    return share;
}

std::string DeleteDescription(const report::ScanReport& report, const DeleteRequest& request,
                              const SystemCleaner* system)
{
    const SystemShare share = system ? SystemFilesAmong(report, request, *system) : SystemShare{};
    // share.files is above 0 only when system was given, so system is never null where Privileged
    // is called.
    const std::string systemText =
        share.files > 0 ? SystemFilesText(share, request.position != -1 && !request.asParent, system->Privileged())
                        : std::string();
    if (request.position == -1) {
        return "Remove " + std::to_string(report.delFileCount) +
               (report.delFileCount == 1 ? " delete tagged file" : " delete tagged files") + " consuming " +
               SizeText(uint64_t(report.delFileSize < 0 ? 0 : report.delFileSize), true) + " in the entire report." +
               systemText;
    }
    const report::ReportTree& tree = report.Tree();
    const report::EntryId id = tree.AtPosition(request.position);
    // A position that resolves to no entry leaves the text empty.
    const std::string text = id == report::kNoEntry ? std::string() : tree[id].text;
    if (request.asParent) return "Remove all delete tagged files under the category " + text + systemText;
    return "Remove a single file:\r\n\r\n" + text + systemText;
}

bool ChooseRemovalMethod(KernelSettings& settings, SettingsStore& store, int item, std::string& error)
{
    // Item 0 selects method 0, and any other item selects method 1. The value is set before
    // saving, so settings keeps it even when the save reports failure.
    settings.DefaultDelete = int16_t(item == 0 ? 0 : 1);
    return SaveSettings(store, settings, &error);
}

} // namespace vl::removal
