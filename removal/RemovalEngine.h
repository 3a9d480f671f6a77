#pragma once
// Removal of the report's Delete-tagged files (StartDeletion): each file is probed by a
// rename, then sent to the Trash in batches of up to 200 paths per call, or deleted at once;
// the entries of removed files leave the report and the "Removal Report" sums it up. It runs
// in the scan window's removal mode and paces through the scan window's pacing object, so
// closing that window cancels it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Trash.h"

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
};

struct RemovalSummary {
    int32_t listCount = 0;
    int32_t errorCount = 0;
    int64_t bytes = 0;
    bool cancelled = false;
    int32_t RemovedCount() const { return listCount - errorCount; }
};

class RemovalEngine {
public:
    using TrashCall = std::function<std::vector<platform::TrashOutcome>(const std::vector<std::string>&)>;

    RemovalEngine(report::ScanReport& report, const KernelSettings& settings, Messages& messages, scan::Pacing& pacing,
                  RemovalView& view);

    // Replaces the Trash call (the default is platform::MoveToTrash); tests count the batches.
    void SetTrashCall(TrashCall call) { trash_ = std::move(call); }

    // position: 1-based report position, or -1 for every Delete-tagged file of the report.
    // asParent: the position names a category or scan whose Delete-tagged files are meant.
    RemovalSummary StartDeletion(int32_t position, bool asParent);

    // Removes (or queues for the Trash) one file: 0, -1 (failed, message shown) or kNotFound.
    // The path "#F" flushes the queued batch: 0 or minus the files that could not be trashed.
    // `bytes` receives what the item adds to the byte total (negative for a failed flush).
    int16_t RemoveItem(std::string_view path, int64_t& bytes);

    // The text of the "Removal Report".
    static std::string ReportText(bool recycling, int32_t removedCount, int32_t errorCount, int64_t bytes);

    size_t QueuedCount() const { return batch_.size(); }

private:
    int16_t Flush(int64_t& bytes);
    void DropEntry(std::string_view path);
    bool InTrashFolder(const std::string& path);
    std::vector<std::string> BuildList(int32_t position, bool asParent, bool& cancelled);

    report::ScanReport& report_;
    const KernelSettings& settings_;
    Messages& messages_;
    scan::Pacing& pacing_;
    RemovalView& view_;
    TrashCall trash_;
    bool recycling_ = true;
    bool lastQueued_ = false;   // the last RemoveItem put its path into the batch
    // Paths waiting for the Trash with the length each added to the byte total; their entries
    // leave the report only once the Trash has taken them.
    std::vector<std::pair<std::string, int64_t>> batch_;
    std::unordered_map<std::string, bool> inTrash_;   // by folder, for one removal
};

} // namespace vl::removal
