#pragma once
// How safe a found file is to delete, from 0 (keep it) to 100 (certainly waste): the average
// of the scans it meets, lowered by its attributes, then raised, lowered or voided by the
// safety checks. With `show` the explanation is kept as the safety tree of the side panel.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/OpenFiles.h"
#include "report/GitTracking.h"
#include "report/WorkTreeMarkers.h"
#include "scan/BuildOutput.h"

namespace vl {
class ScanRegistry;
struct ScanDef;
struct KernelSettings;
}

namespace vl::report {

// Rounds to the nearest integer, an exact half to the even one.
double RoundHalfEven(double value);

// The Free picture of a percentage: 11 Critical, 12 Caution, 13 Safe.
int16_t GetFileTagImage(int percent, const KernelSettings& settings);

struct SafetyTreeEntry {
    std::string key;
    std::string text;
    std::string parentKey;          // empty for the two roots
    int16_t picture = 0;
    int16_t selectedPicture = 0;    // 0: the same as picture
    std::optional<int16_t> tag;     // a scan or check number, -9..-7 for attributes
};

// The explanation of the last file evaluated with `show`: the roots "Problem" and "Safety"
// and their children in the order they were added; shown fully expanded.
class SafetyTree {
public:
    void Clear() { entries_.clear(); }
    void Add(SafetyTreeEntry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<SafetyTreeEntry>& Entries() const { return entries_; }
    const SafetyTreeEntry* Find(std::string_view key) const;
    std::vector<const SafetyTreeEntry*> ChildrenOf(std::string_view parentKey) const;

private:
    std::vector<SafetyTreeEntry> entries_;
};

// What the Wizard page shows for a clicked safety tree entry.
struct SafetyEntryDetails {
    enum class Picture { None, AttributeIcon, CheckIcon, ScanIcon };
    Picture picture = Picture::None;
    std::string iconName;       // the check's or scan's icon (FindIcon), for CheckIcon and ScanIcon
    bool keepsText = false;     // attribute entries leave title and details as they were
    std::string title;
    std::string details;
};
inline constexpr std::string_view kNoSafetyItemText = "No item selected above.";

// The checks the evaluation makes itself, beside the attributes and the registry's checks.
// Each voids the file's safety; their tree entries carry these tags.
struct BuiltInCheck {
    int16_t tag;
    const char* key;
    const char* text;
    const char* iconName;
    const char* infoText;
};
extern const BuiltInCheck kWorkTreeCheck;       // a version-controlled work tree (scans may lift it)
extern const BuiltInCheck kInUseCheck;          // a temporary file a running program holds open
extern const BuiltInCheck kRecentTemporaryCheck;   // a temporary file changed in the last 24 hours
extern const BuiltInCheck kTrashGraceCheck;        // trashed within the grace period, or not known when
extern const BuiltInCheck kRecentWorkCheck;        // touched within its scan's UntouchedDays, or held open

SafetyEntryDetails DetailsOf(const SafetyTreeEntry& entry, const ScanRegistry& registry);

class SafetyEvaluator {
public:
    // The most of a file's head a content test reads, from its first byte.
    static constexpr size_t kContentBytes = 5120;

    SafetyEvaluator(const ScanRegistry& registry, const KernelSettings& settings)
        : registry_(registry), settings_(settings)
    {
    }

    // The percentage of the file at `filePath` (a full path as the report shows it). A file
    // that is gone, voided, or meets no scan at all gives 0. Percentages outside 0..100 that
    // damaged registry values could produce are clamped, since the report keys hold three digits.
    int16_t EvaluateSafety(std::string_view filePath, bool show);

    // A found file as the scan read it when it claimed it. Its size, times, attributes and
    // identity are taken from here and its bytes are read relative to its open folder, so the
    // evaluation neither looks it up again nor resolves its path.
    struct KnownFile {
        platform::FileEntry info;
        platform::FileId id;
        // Its folder, open, and its exact name there; or AT_FDCWD and the host path the walk
        // reached it by (a report opens no folder for its bytes).
        int folder = -1;
        const char* name = nullptr;
        // What the walk saw of work tree markers in its folder and the folders above, nearest first.
        std::span<const std::optional<bool>> markersSeen;
        // Its first min(size, kContentBytes) bytes as read ahead (none: they could not be read);
        // null when they were not read ahead.
        const std::optional<std::string>* head = nullptr;
    };
    int16_t EvaluateKnown(std::string_view filePath, const KnownFile& file, bool show);

    const SafetyTree& Tree() const { return tree_; }

    // Evaluations between BeginBatch and EndBatch (the building of a report) share their looks
    // at the disk: the markers of work trees are looked up once per folder, and the files that
    // running programs hold open are read once, when the first temporary file needs them. The
    // location tests of the scans and checks are taken once for a run of files of one folder.
    // A single evaluation outside a batch looks afresh.
    void BeginBatch();
    void EndBatch();
    class Batch {
    public:
        explicit Batch(SafetyEvaluator& evaluator) : evaluator_(evaluator) { evaluator_.BeginBatch(); }
        ~Batch() { evaluator_.EndBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SafetyEvaluator& evaluator_;
    };

    // The shared temporary folders, upper-cased and ending in "", where files in use and files
    // changed in the last 24 hours are never waste. Until set: the temporary folder, /tmp and
    // /var/tmp as the drive list names them.
    void SetTemporaryFolders(std::vector<std::string> folders);
    const std::vector<std::string>& TemporaryFolders();

private:
    int16_t Evaluate(std::string_view filePath, const platform::FileEntry* info, const KnownFile* known, bool show);
    // The location tests of every scan and check for one folder (upper-cased): 1 passed,
    // 0 failed, -1 no location test.
    struct Locations {
        std::string folder;
        std::vector<int8_t> scans, checks;   // 1-based, as the registry
    };
    const Locations& LocationsOf(const std::string& upperFolder, std::string_view folder);
    const std::string& HostFolder(std::string_view folder);
    // Whether the work tree check stands for a file of `folder` that these active scans, which
    // lift it, claim: git must track no file in the folder each of them names.
    bool WorkTreeStands(const std::vector<int>& lifting, const std::string& upperFolder, std::string_view folder);
    std::string WorkTreeTop(const std::string& hostFolder);
    // Whether a finding of `scan` is still being worked on: changed within its UntouchedDays.
    bool RecentWork(const ScanDef& scan, const std::string& upperFolder, std::string_view folder,
                    const platform::FileEntry& info);
    bool InWorkTree(std::string_view folder, const KnownFile* known);
    bool InUse(std::string_view filePath, const KnownFile* known);
    bool InTrashGrace(std::string_view filePath);

    const ScanRegistry& registry_;
    const KernelSettings& settings_;
    SafetyTree tree_;
    bool inBatch_ = false;
    WorkTreeMarkers workTrees_;
    scan::BuildOutputMarkers buildOutput_;
    GitTracking git_;
    std::string hostFolderOf_, hostFolder_;   // the last folder asked for on the host
    std::unordered_map<std::string, std::string> workTreeTops_;   // host folder -> its work tree's top
    std::optional<platform::OpenFileSet> openFiles_;
    std::optional<std::vector<std::string>> temporaryFolders_;
    std::optional<Locations> locations_;   // the last folder's, kept within a batch
};

} // namespace vl::report
