#pragma once
// The Scan Report's engine: the report tree with its Delete totals, the lock list and every
// operation that changes tags (SetTag and the commands built on it), the building of the tree
// from a scan's found list, and the read marks. The report window shows this object and
// forwards its commands to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/LockList.h"
#include "report/ReportTree.h"
#include "report/SafetyEvaluation.h"
#include "platform/FoundFile.h"

namespace vl {
class ScanRegistry;
struct KernelSettings;
class Messages;
class CrashReporter;
}

namespace vl::scan {
class FoundList;
class Pacing;
class ScanResults;
}

namespace vl::report {

// Kinds of entry returned by ItemType.
enum ItemKind : int16_t {
    kItemUnknown = 0,
    kItemCategory = 1,
    kItemScan = 2,
    kItemRoot = 4,
    kItemFile = 512,
};

// Tag codes of SetTag.
enum TagCode : int {
    kTagDelete = 4,
    kTagLock = 5,
    kTagRemove = 9,
    kTagFree = 10,
};

// What the report window does for the engine besides showing the tree.
class ReportView {
public:
    virtual ~ReportView() = default;
    // Panel 1 of the status bar.
    virtual void StatusSummary(std::string_view /*text*/) {}
    // The value labels of the side panel and the Wizard page take the highlight colour.
    virtual void RecolourLabels(int32_t /*hiColor*/) {}
    virtual void BusyPointer(bool /*busy*/) {}
};

// The bulk commands of a category's or scan's Edit menu.
enum class BulkCommand {
    DeleteTagAll,   // Free -> Delete
    FreeTagAll,     // Delete -> Free
    LockFreeTags,   // Free -> Lock
    LockDeleteTags, // Delete -> Lock
};

// The last three characters of a file key read as a percentage; -1 when they are not digits
// (the key still ends with "=": not evaluated yet).
int CachedPercent(std::string_view key);
// "fil" + n + "=" with n the number of entries before the new one.
std::string FileKey(int32_t entriesBefore);
// The key with the three digits of a safety percentage appended (what CachedPercent reads).
std::string WithPercent(std::string key, int percent);

class ScanReport {
public:
    ScanReport(const ScanRegistry& registry, const KernelSettings& settings, Messages& messages, CrashReporter& crash,
               std::string lockListPath);

    ReportTree& Tree() { return tree_; }
    const ReportTree& Tree() const { return tree_; }
    LockList& Locks() { return locks_; }
    const LockList& Locks() const { return locks_; }
    SafetyEvaluator& Safety() { return safety_; }
    const SafetyEvaluator& Safety() const { return safety_; }
    void SetView(ReportView* view) { view_ = view; }

    int32_t delFileCount = 0;
    double delFileSize = 0;
    // Helper threads read the found files' heads ahead of the build, in batches that each enter
    // the kernel once (platform/Prefetch.h), when there are at least ReadAheadFrom of them; off,
    // or in a smaller report, the build reads each one when it comes to it, with its own calls.
    // Below a window's worth the threads would cost more than they save.
    bool ReadAhead = true;
    int32_t ReadAheadFrom = 256;

    // --- building ---
    // Builds the tree from the found list of a scan run. Pacing moves the scan window's bar
    // and lets a pause or cancel take effect; false when the build was cancelled (the tree
    // stays hidden) or failed (the crash report has been given the details).
    bool ActivateNodes(const scan::FoundList& found, scan::Pacing& pacing);
    // The scan run's hand-over (ScanRunHost::ActivateNodes forwards here).
    bool ActivateNodes(const scan::ScanResults& results, scan::Pacing& pacing);

    // --- entries ---
    // The kind of the entry at a 1-based position; an unknown key shows "Unknown Itemtype: 0".
    int16_t ItemType(int32_t indexNode);
    int16_t KindOf(EntryId id) const;
    // The entry's data value becomes its file's current length (true); a file that is gone
    // loses its entry (false). Totals follow the change.
    bool RefreshEntrySize(int32_t position);
    bool RefreshEntrySize(EntryId id);
    // Gives every Free entry the band of its cached percentage (after the band limits changed).
    void RecolourFileEntries();

    // --- tags ---
    // Index: 1-based position of a file entry, or -1 to refresh the summary only. NoUpdate
    // leaves the summary and the lock list file alone (bulk work refreshes once at its end).
    void SetTag(int32_t index, int lngTag, bool noUpdate);
    void SetTagOf(EntryId id, int lngTag, bool noUpdate);
    std::string SummaryText() const;

    // Enter, double-click or the first file menu item: Delete <-> Free; a locked file refuses.
    void ToggleTag(int32_t position);
    // F3: lock a file, or unlock a locked one.
    void ToggleLock(int32_t position);
    // Asks first; false when the user said No or the position is no category or scan.
    bool RunBulkCommand(BulkCommand command, int32_t position);
    // The lock list window's "&Okay": the list becomes the window's items.
    void UpdateHiddenInfo(const std::vector<std::string>& listItems);
    // Writes the lock list file now (after the find window closes, for one).
    void WriteLockList();

    // --- read marks ---
    void ToggleReadMark(int32_t position);
    // A file entry became the selection: with AutoCategoryMark its expanded scan is marked
    // read, and its category too once all of its scans are.
    void FileSelected(int32_t position);

    // True when the file entry's scan or category entry is `scope`.
    bool IsUnder(EntryId file, EntryId scope) const;

    // The one rule for what may be Delete-tagged or removed, whoever asks (the toggle, the bulk
    // commands, the Tag Wizard, find-and-tag, removal): a file entry that is not locked, neither
    // by its own tag nor through the lock list (another entry of the same path may hold the lock),
    // while the lock list could be read, and whose safety is not void (0 %: must not be deleted),
    // whatever threshold the user chose.
    enum class Kept { No, NotAFile, Locked, LockListUnreadable, SafetyVoid };
    Kept WhyKept(EntryId id) const;
    bool IsRemovable(EntryId id) const { return WhyKept(id) == Kept::No; }
    // What the user is told when a kept entry is asked for a Delete tag.
    std::string KeptText(Kept why) const;
    // The file the scan found for a file entry, as removal must reach it; none when the entry
    // carries no such record.
    std::optional<platform::FoundFile> FoundFileOf(EntryId id) const;
    // The host path of a file entry: as the walk reached it when the entry has a found-file
    // record (no look-up), else its text translated (none for a path on no drive).
    std::optional<std::string> HostPathOf(EntryId id) const;

private:
    // A folder where a walk started, for the entries found below it.
    struct Anchor {
        std::string windowsPath;   // as walked, ending in "\"
        std::string hostPath;
        platform::FileId id;
    };
    void RefreshSummary();
    bool RefreshSize(EntryId id);
    // The guarded work of ActivateNodes; its step and the file it is at are kept for the report.
    bool ActivateNodeSteps(const scan::FoundList& found, scan::Pacing& pacing, int16_t& step, std::string& folder,
                           std::string& name, int16_t& reason);
    // The entry's data value becomes `size`, its scan's total and the Delete total following.
    void ApplySize(EntryId id, int64_t size);
    // Appends the three digits of the entry's safety percentage to its key.
    void CachePercent(EntryId id, int percent);

    const ScanRegistry& registry_;
    const KernelSettings& settings_;
    Messages& messages_;
    CrashReporter& crash_;
    ReportTree tree_;
    LockList locks_;
    SafetyEvaluator safety_;
    ReportView* view_ = nullptr;
    std::vector<Anchor> anchors_;   // entry 0: unknown
    bool toldLocksNotSaved_ = false;
};

} // namespace vl::report
