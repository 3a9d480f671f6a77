#pragma once
// Removal of the report's Delete-tagged files (StartDeletion): each file is sent to the Trash in
// batches of up to 200 per call, or probed by a rename and deleted at once; the entries of
// removed files leave the report and the "Removal Report" sums it up. It runs in the scan
// window's removal mode and paces through the scan window's pacing object, so closing that
// window cancels it.
//
// What is removed is exactly the file the scan found (platform/FoundFile.h): a file that is gone,
// replaced, or reached through a link only now is left alone with its reason; a locked entry is
// never removed (ScanReport::IsRemovable); a file that a running program holds open is refused
// like a locked one, after a snapshot of open files taken afresh for every batch.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/OpenFiles.h"
#include "platform/Trash.h"
#include "removal/RemovalJournal.h"
#include "removal/SystemRemoval.h"
#include "report/ReportTree.h"

namespace vl {
class Messages;
struct KernelSettings;
}

namespace vl::scan {
class Pacing;
}

namespace vl::report {
class ScanReport;
}

namespace vl::removal {

inline constexpr size_t kTrashBatchSize = 200;
inline constexpr int16_t kNotFound = -32767;
inline constexpr std::string_view kProbeName = "tmp12345.tmp";
inline constexpr std::string_view kFlushPath = "#F";

// The scan window in removal mode.
class RemovalView {
public:
    virtual ~RemovalView() = default;
    // Removal mode: the status text, the removal icon, the caption, the compact height, both
    // buttons disabled; the window is shown.
    virtual void Begin(std::string_view /*caption*/, std::string_view /*statusText*/) {}
    virtual void PhaseBar(int64_t /*value*/, int64_t /*maximum*/) {}
    virtual void ProgressText(std::string_view /*text*/) {}
    // The work is over: the window closes without asking.
    virtual void End() {}
    virtual void FocusReport() {}
    // The "Removal Report" of a removal that can be taken back, offering "Undo": whether the
    // user chose it. A view that offers no Undo answers nothing and the report is a message.
    virtual std::optional<bool> ReportWithUndo(std::string_view /*text*/) { return std::nullopt; }
};

struct RemovalSummary {
    int32_t listCount = 0;
    int32_t errorCount = 0;
    int64_t bytes = 0;
    int64_t freedBytes = 0;    // of `bytes`, deleted for good: the rest waits in the Trash
    bool cancelled = false;
    std::string removal;       // its name in the journal of removals to the Trash
    int32_t journaled = 0;     // files recorded there, which an undo can put back
    std::optional<UndoSummary> undo;   // the user chose "Undo" in the report
    SystemSummary system;              // the system files, deleted through the system clean-up helper
    int32_t RemovedCount() const { return listCount - errorCount; }
};

class RemovalEngine {
public:
    // Moves a batch to the Trash, telling the log (the journal of removals, when it can be
    // written) of every move before it is made.
    using TrashCall = std::function<std::vector<platform::TrashOutcome>(const std::vector<platform::FoundFile>&,
                                                                        platform::TrashLog*)>;

    RemovalEngine(report::ScanReport& report, const KernelSettings& settings, Messages& messages, scan::Pacing& pacing,
                  RemovalView& view);
    // The default Trash call holds on to this object.
    RemovalEngine(const RemovalEngine&) = delete;
    RemovalEngine& operator=(const RemovalEngine&) = delete;

    // Replaces the Trash call (the default is one platform::TrashMover per removal); tests count
    // the batches.
    void SetTrashCall(TrashCall call) { trash_ = std::move(call); }

    // position: 1-based report position, or -1 for every Delete-tagged file of the report.
    // asParent: the position names a category or scan whose Delete-tagged files are meant.
    RemovalSummary StartDeletion(int32_t position, bool asParent);

    // Removes (or queues for the Trash) the file of the first report entry with this path: 0,
    // -1 (failed, message shown) or kNotFound. The path "#F" flushes the queued batch: 0 or
    // minus the files that could not be trashed. `bytes` receives what the item adds to the
    // byte total (negative for a failed flush).
    int16_t RemoveItem(std::string_view path, int64_t& bytes);

    // The journal of removals to the Trash (the user's own by default).
    void SetJournal(RemovalJournal journal) { journal_ = std::move(journal); }
    const RemovalJournal& Journal() const { return journal_; }

    // Delete-tagged files the user may not remove go to the system clean-up helper, after the
    // user's own files (none: they fail like any other); `leaveOut` leaves them alone instead.
    void SetSystemCleaner(const SystemCleaner* cleaner, bool leaveOut = false)
    {
        systemCleaner_ = cleaner;
        leaveSystem_ = leaveOut;
    }

    // Replaces the snapshot of open files (the default reads /proc); tests count the snapshots.
    void SetOpenFilesCall(std::function<platform::OpenFileSet()> call) { openFiles_ = std::move(call); }

    // The text of the "Removal Report": what was removed, and of its size how much the disk has
    // back now and how much waits in the Trash.
    static std::string ReportText(bool recycling, int32_t removedCount, int32_t errorCount, int64_t bytes,
                                  int64_t freedBytes);
    // The same for a removal's summary: the user's own files, then the system files.
    static std::string ReportText(bool recycling, const RemovalSummary& summary);

    size_t QueuedCount() const { return batch_.size(); }

private:
    struct Queued {
        report::EntryId id;
        std::string path;
        platform::FoundFile file;
        int64_t length;
    };

    int16_t RemoveEntry(report::EntryId id, int64_t& bytes);
    int16_t Refuse(const std::string& path, platform::FoundState state, int error);
    int16_t Flush(int64_t& bytes);
    std::vector<platform::TrashOutcome> TrashBatch(const std::vector<platform::FoundFile>& files);
    void DropEntry(report::EntryId id);
    const platform::OpenFileSet& InUse(bool fresh);
    std::vector<report::EntryId> BuildList(int32_t position, bool asParent, bool& cancelled);

    report::ScanReport& report_;
    const KernelSettings& settings_;
    Messages& messages_;
    scan::Pacing& pacing_;
    RemovalView& view_;
    TrashCall trash_;
    std::function<platform::OpenFileSet()> openFiles_;
    bool recycling_ = true;
    bool lastQueued_ = false;   // the last RemoveItem put its file into the batch
    int64_t freed_ = 0;         // bytes deleted for good in this removal
    // Files waiting for the Trash with the length each added to the byte total; their entries
    // leave the report only once the Trash has taken them.
    std::vector<Queued> batch_;
    std::unique_ptr<platform::FoundFiles> found_;   // for one removal: folders stay open while their files come
    std::unique_ptr<platform::TrashMover> mover_;   // for one removal: the Trash's free names carry over batches
    std::optional<platform::OpenFileSet> inUse_;
    size_t checkedAgainstInUse_ = 0;   // files checked against the current snapshot
    platform::TrashPlaces places_;     // over one removal
    std::string placeFolder_;          // the last folder asked about, and its place in the Trash
    platform::TrashPlace place_;
    RemovalJournal journal_;
    std::string removalName_;          // this removal's name in the journal
    int32_t journaled_ = 0;
    bool journalFailed_ = false;       // said once per removal
    const SystemCleaner* systemCleaner_ = nullptr;
    bool leaveSystem_ = false;
    std::optional<SystemRemoval> system_;   // for one removal
};

} // namespace vl::removal
