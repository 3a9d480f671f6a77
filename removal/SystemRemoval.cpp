/*
 * Collects the system files of one removal and hands them to the clean-up helper in a single run.
 * Offer and OfferJournal are called while the removal walks the report; each claims a file or the
 * journal entry, or only counts it when system files are left out. Run then builds one request,
 * runs the helper once, and matches its answers back to the offered entries. It drops removed
 * entries through the caller's callback and reports every kept file. AddJournalEntry adds the
 * journal's clean-up to a report beforehand, and SystemReportText turns the summary into the
 * Removal Report's closing text.
 */
#include "removal/SystemRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "kernel/Helpers.h"
#include "kernel/Messages.h"
#include "platform/FileSystem.h"
#include "removal/SystemAllowList.h"
#include "report/SafetyEvaluation.h"
#include "report/ScanReport.h"

namespace vl::removal {
namespace {

// Items the Removal Report names one by one; a longer list ends with how many more went.
constexpr size_t kListedFiles = 20;
// The scan whose files the journal's own clean-up removes, and the age it goes by.
constexpr std::string_view kJournalScanKey = "scnArchived Journal File#";
// Four weeks in seconds: 4 × 7 × 86400 = 2419200, compared with a file's last change in
// AddJournalEntry.
constexpr int64_t kJournalAge = 4 * 7 * 86400;

// Builds the Removal Report's text for a run that never reached the helper. `count` chooses
// singular or plural wording, e.g. 3 gives "The 3 system files were not removed: ".
std::string NotRunText(SystemRunStatus status, const std::string& detail, int32_t count, const std::string& sudo)
{
    const std::string what = count == 1 ? "The system file was not removed: "
                                        : "The " + std::to_string(count) + " system files were not removed: ";
    // Only the missing-agent, missing-pkexec and general-failure cases offer the sudo command; a
    // cancelled or refused authentication does not.
    const std::string instead = "\r\n\r\nTo remove them as the system's administrator, run:\r\n    " + sudo;
    switch (status) {
    case SystemRunStatus::NoAgent:
        return what + "no polkit authentication agent is running to ask for the administrator's password." + instead;
    case SystemRunStatus::NoPkexec:
        return what + "pkexec (polkit) is not installed to ask for the administrator's password." + instead;
    case SystemRunStatus::Cancelled: return what + "the authentication was cancelled.";
    case SystemRunStatus::NotAuthorized:
        return what + "the system's policy does not allow you to remove them (polkit refused the action " +
               std::string(kSystemAction) + ").";
    // Ran never reaches here from Run, and Failed uses the general text below, which quotes
    // pkexec's or the helper's `detail`.
    case SystemRunStatus::Ran:
    case SystemRunStatus::Failed: break;
    }
    return what + "the system clean-up failed: " + detail + instead;
}

} // namespace

std::string SystemKeptText(SystemKept why, int error)
{
    switch (why) {
    case SystemKept::Outside: return "it is not among the system files that the clean-up may remove.";
    case SystemKept::Gone: return "it was not found.";
    case SystemKept::Replaced: return "another file has taken its place since the scan.";
    case SystemKept::LinkOnPath: return "a folder on its way has been replaced by a symbolic link since the scan.";
    case SystemKept::NotAFile: return "it is not a regular file.";
    case SystemKept::OwnerChanged: return "it has been given to another user since the scan.";
    case SystemKept::InUse: return "a running program holds it open.";
    case SystemKept::Recent: return "it has been used in the last 30 days.";
    // Failed, and any value not listed above, is told by the platform's text for `error`, followed
    // by its number.
    case SystemKept::Failed: break;
    }
    return platform::SystemErrorText(error) + "  (ERR #" + std::to_string(error) + ")";
}

bool SystemRemoval::Offer(report::EntryId id, const std::string& path, platform::FoundFiles& found,
                          const platform::FoundHandle& handle)
{
    // The helper is given the path as the kernel knows it: the anchor's links resolved, the
    // names below it the walk's own.
    const std::string& folder = found.FolderPath(handle);
    // Without a folder path the file cannot be named to the helper, so it is not claimed as a
    // system file.
    if (folder.empty()) return false;
    // A slash is added only when the folder lacks one: "/var/tmp" and "/var/tmp/" both give
    // "/var/tmp/name".
    const std::string hostPath = folder + (folder.back() == '/' ? "" : "/") + handle.name;
    if (!cleaner_.Takes(hostPath, handle.folder, handle.name)) return false;
    // Returning true even when leaving files out keeps the caller from removing the file some
    // other way; it is only counted.
    if (leaveOut_) {
        ++leftOut_;
        return true;
    }
    struct stat st {};
    // The entry itself is stat'ed, not a link's target. Its device, inode and owner go into the
    // request, so the helper can tell whether the file was replaced or given to another user
    // since.
    if (fstatat(handle.folder, handle.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    items_.push_back({id, path, {{uint64_t(st.st_dev), uint64_t(st.st_ino)}, uint32_t(st.st_uid), hostPath}});
    return true;
}

bool SystemRemoval::OfferJournal(report::EntryId id, std::string_view key, const std::string& path)
{
    // When leaving out, the journal entry counts as one left-out file. Otherwise a later offer
    // replaces an earlier one, so at most one journal clean-up is handed over.
    if (!key.starts_with(kJournalEntryKey)) return false;
    if (leaveOut_) ++leftOut_;
    else journal_ = Item{id, path, {}};
    return true;
}

SystemSummary SystemRemoval::Run(Messages& messages, const std::function<void(std::string_view)>& progress,
                                 const std::function<void(report::EntryId)>& drop)
{
    SystemSummary summary;
    // The left-out count is reported even when nothing is handed over.
    summary.leftOut = leftOut_;
    if (items_.empty() && !journal_) return summary;
    // The journal's clean-up counts as one handed item beside the files.
    summary.handed = int32_t(items_.size()) + (journal_ ? 1 : 0);
    SystemRequest request;
    for (const Item& item : items_) request.files.push_back(item.request);
    request.journalVacuum = journal_.has_value();
    progress(cleaner_.Privileged() ? "Removing the system files..."
                                   : "Removing the system files with the administrator's permission...");
    // One run covers every file and the journal, so the user authenticates at most once.
    const SystemRun run = cleaner_.Run(SystemRequestText(request));

    if (run.status != SystemRunStatus::Ran) {
        // Nothing was removed: the Removal Report says why, and how else to remove them.
        std::vector<std::string> folders;
        for (const Item& item : items_) folders.push_back(SystemWasteFolder(cleaner_.Root(), item.request.path));
        if (journal_) folders.push_back(UnderRoot(cleaner_.Root(), "var/log/journal"));
        // No file was touched, so every handed item counts as an error. The sudo command covers
        // each file's waste folder, plus the journal folder when the journal was offered.
        summary.errors = summary.handed;
        summary.notRun = NotRunText(run.status, run.detail, summary.handed, cleaner_.SudoCommand(folders));
        return summary;
    }
    // The helper answers file by file in the order given; a missing answer is a file it never got to.
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // An answer is used only when it sits at the same index and names the same path. With
        // items A, B, C and answers for A and B only, C is reported as not answered.
        const SystemFileResult* result = i < run.results.files.size() && run.results.files[i].path == item.request.path
                                             ? &run.results.files[i]
                                             : nullptr;
        if (result && result->deleted) {
            summary.deleted.push_back(item.path);
            summary.bytes += result->bytes;
            drop(item.id);
            continue;
        }
        ++summary.errors;
        const SystemKept why = result ? result->why : SystemKept::Failed;
        messages.ShowMessage(item.path + " was not removed by the system clean-up: " +
                                 (result ? SystemKeptText(why, result->error) : std::string("the helper did not answer.")),
                             "Delete", 16);
        // A file the helper found gone is still counted as an error, but its entry leaves the
        // report because there is nothing left to remove.
        if (result && why == SystemKept::Gone) drop(item.id);
    }
    if (journal_) {
        const std::optional<SystemJournalResult>& journal = run.results.journal;
        // The journal's freed bytes are added to the total and kept apart in journalFreed, so the
        // report can tell them from the files' bytes.
        if (journal && journal->ran) {
            summary.journalFreed = journal->freed;
            summary.bytes += journal->freed;
            drop(journal_->id);
        } else {
            ++summary.errors;
            messages.ShowMessage("The journal files older than 4 weeks were not removed: " +
                                     (journal ? journal->failure : std::string("the helper did not answer.")),
                                 "Delete", 16);
        }
    }
    return summary;
}

void AddJournalEntry(report::ScanReport& report, const KernelSettings& settings, const SystemCleaner& system,
                     int64_t now)
{
    report::ReportTree& tree = report.Tree();
    const report::EntryId scan = tree.FindKey(kJournalScanKey);
    // Nothing is added when the scan has no entry or the journal entry already exists, so repeated
    // calls never add it twice.
    if (scan == report::kNoEntry || tree.FindKey(kJournalEntryKey) != report::kNoEntry) return;
    int64_t bytes = 0;
    int percent = -1;
    for (const report::EntryId file : tree.Children(scan)) {
        const std::optional<std::string> host = report.HostPathOf(file);
        struct stat st {};
        // Files whose host path is unknown or cannot be stat'ed are skipped, as are young ones: a
        // file changed 10 days ago (864000 s) is below 2419200 s.
        if (!host || lstat(host->c_str(), &st) != 0 || now - int64_t(st.st_mtim.tv_sec) < kJournalAge) continue;
        bytes += tree[file].data;
        // It is as safe to remove as the archived journals it removes.
        const int filePercent = report::CachedPercent(tree.KeyOf(file));
        // The entry takes the highest cached percentage of the files it covers; it stays -1 when
        // none has one, and then no entry is made.
        if (filePercent > percent) percent = filePercent;
    }
    // Asked last: it runs the helper to learn its root.
    if (bytes == 0 || percent < 0 || !system.JournalAvailable()) return;
    const report::EntryId entry =
        tree.Add(scan, report::WithPercent(std::string(kJournalEntryKey), percent), std::string(kJournalEntryText),
                 report::GetFileTagImage(percent, settings));
    tree.SetData(entry, bytes);
    // The scan's size grows by the same bytes, so its total includes the new entry.
    tree.SetData(scan, tree[scan].data + bytes);
}

std::string SystemReportText(const SystemSummary& summary)
{
    std::string text;
    if (!summary.deleted.empty() || summary.journalFreed) {
        // The files' bytes are the total less what the journal freed: 5000 in all with 3000 freed
        // by the journal gives 2000.
        const int64_t fileBytes = summary.bytes - summary.journalFreed.value_or(0);
        text += "\r\n\r\nDeleted for good as system files: " + CountText(int64_t(summary.deleted.size()), "file") +
                " (" + SizeText(uint64_t(fileBytes), true) + ")";
        // At most kListedFiles paths are listed; 23 deleted files give 20 lines and "and 3 more".
        for (size_t i = 0; i < summary.deleted.size() && i < kListedFiles; ++i) text += "\r\n    " + summary.deleted[i];
        if (summary.deleted.size() > kListedFiles)
            text += "\r\n    and " + std::to_string(summary.deleted.size() - kListedFiles) + " more";
        if (summary.journalFreed)
            text += "\r\nThe journal's own clean-up freed " + SizeText(uint64_t(*summary.journalFreed), true) +
                    " of journal files older than 4 weeks.";
    }
    if (!summary.notRun.empty()) text += "\r\n\r\n" + summary.notRun;
    // Left-out files keep their Delete tag, so a later removal without leaving them out can still
    // take them.
    if (summary.leftOut > 0)
        text += "\r\n\r\n" + CountText(summary.leftOut, "system file") + " left out: " +
                (summary.leftOut == 1 ? "it stays" : "they stay") + " Delete-tagged.";
    return text;
}

} // namespace vl::removal
