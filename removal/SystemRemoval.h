#pragma once
// The system files of one removal: the Delete-tagged files that go to the system clean-up helper
// (SystemCleaner.h), and the journal's own clean-up, gathered while the removal goes through the
// report and handed over in one run after the user's own files, with one authentication. They
// are deleted for good: system files never go to a Trash. The report's rules hold for them as
// for any file (a locked or void entry never gets this far); the helper checks each again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FoundFile.h"
#include "removal/SystemCleaner.h"
#include "report/ReportTree.h"

namespace vl {
class Messages;
struct KernelSettings;
}
namespace vl::report {
class ScanReport;
}

namespace vl::removal {

// The report's entry for the journal's clean-up (journalctl --vacuum-time=4weeks).
inline constexpr std::string_view kJournalEntryText = "Journal files older than 4 weeks";
inline constexpr std::string_view kJournalEntryKey = "filjournal=";

struct SystemSummary {
    int32_t handed = 0;                 // files (and the journal's clean-up) given to the helper
    std::vector<std::string> deleted;   // their paths as the report shows them
    int64_t bytes = 0;                  // the bytes of those files and what the journal freed
    std::optional<int64_t> journalFreed;
    int32_t errors = 0;                 // refused by the helper, or not removed because it did not run
    int32_t leftOut = 0;                // system files left alone on request (vlscan --no-system)
    std::string notRun;                 // why the helper did not run, and what to do instead
    int32_t DeletedCount() const { return int32_t(deleted.size()) + (journalFreed ? 1 : 0); }
};

class SystemRemoval {
public:
    // leaveOut: system files are left alone (counted), never handed over.
    SystemRemoval(const SystemCleaner& cleaner, bool leaveOut) : cleaner_(cleaner), leaveOut_(leaveOut) {}

    // A found file, opened as the scan's own: true when it is a system file, which is then the
    // helper's (or left out) and must not be removed otherwise.
    bool Offer(report::EntryId id, const std::string& path, platform::FoundFiles& found,
               const platform::FoundHandle& handle);
    // The journal's clean-up entry: true when `key` is its key.
    bool OfferJournal(report::EntryId id, std::string_view key, const std::string& path);

    // Hands what was offered to the helper in one run. Entries of deleted files (and of files that
    // were gone) leave the report through `drop`; every file it kept is told with its reason.
    SystemSummary Run(Messages& messages, const std::function<void(std::string_view)>& progress,
                      const std::function<void(report::EntryId)>& drop);

private:
    struct Item {
        report::EntryId id;
        std::string path;   // as the report shows it
        SystemFileRequest request;
    };
    const SystemCleaner& cleaner_;
    bool leaveOut_;
    int32_t leftOut_ = 0;
    std::vector<Item> items_;
    std::optional<Item> journal_;
};

// Where journalctl is installed and the report holds archived journals older than 4 weeks (by
// their last change), one more entry under their scan offers the journal's own clean-up, which
// removes them the way the journal does; its size is theirs. `now` in seconds since 1970.
void AddJournalEntry(report::ScanReport& report, const KernelSettings& settings, const SystemCleaner& system,
                     int64_t now);

// What the Removal Report adds for the system files (empty when there were none).
std::string SystemReportText(const SystemSummary& summary);
// The reason the helper gives for a file it kept, as the user is told.
std::string SystemKeptText(SystemKept why, int error);

} // namespace vl::removal
