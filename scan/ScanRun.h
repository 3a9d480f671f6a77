#pragma once
// The scan run: the drives ticked in the set-up wizard are walked into the walk list, every
// listed file is tested against the scans in registry order, and the files that active scans
// claim go to the found list; the report engine then builds its tree from that list. The run
// is one pass on the window thread, paced by Pacing; everything the windows do around it goes
// through ScanRunHost and ScanProgress, so the run works the same under the scan window, on
// the command line and in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan/FolderKeySet.h"
#include "scan/Pacing.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResults.h"

namespace vl {
class Clock;
class CrashReporter;
class Messages;
class ScanRegistry;
class SettingsStore;
struct KernelSettings;
namespace platform {
class FolderPrefetch;
class WalkFolder;
}
} // namespace vl

namespace vl::scan {

// A row of the wizard's drive list: its text ("C:") and its tick.
struct DriveRow {
    DriveRow(std::string text_ = {}, bool ticked_ = false, std::vector<std::string> folders_ = {})
        : text(std::move(text_)), ticked(ticked_), folders(std::move(folders_))
    {
    }
    std::string text;
    bool ticked = false;
    // Folders of the drive ("C:\home\ann\Downloads\") a full search walks instead of the whole
    // drive: vlscan's host folders, named by their drive's path so that locks, exclusions and
    // the scans' locations apply to them. Empty: the whole drive.
    std::vector<std::string> folders;
};

struct ReportTab {
    std::string caption;
    std::string toolTip;
};

// What a completed run hands to the report window besides the result store.
struct CompletedScan {
    bool QuickScan = false;
    std::vector<ReportTab> tabs;          // the drive-details tabs, in order
    std::string TotalTimeText;            // the four Scan Results labels
    std::string AverageFilesPerSecondText;
    std::string ProblemFileRateText;
    std::string SystemProblemRateText;
};

// The rest of the program around a run.
class ScanRunHost {
public:
    virtual ~ScanRunHost() = default;
    virtual void CloseWizard() {}
    virtual void ShowWizard() {}
    // The report engine builds its tree from the found list (ActivateNodes), pacing at its
    // timed pacing points with `pacing` and moving the phase bar through `progress`.
    virtual void ActivateNodes(const ScanResults& results, Pacing& pacing, ProgressState& progress) = 0;
    // A completed run: the report takes the tabs and labels, opens, and the Tag Wizard runs.
    virtual void ScanCompleted(const CompletedScan& /*scan*/) {}
    // A cancelled run has been tidied up: the report window shows and the wizard opens again.
    virtual void ScanCancelled() {}
};

struct ScanRunContext {
    ScanRegistry& registry;
    ScanResults& results;
    std::vector<DriveRow>& drives;      // the wizard's drive list
    std::string dataFolder;             // holds "exclude.lst" (Folders::DataFolder)
    const KernelSettings& settings;     // "ScanSpeed"
    SettingsStore* store;               // "hwndScan"; may be null
    Messages& messages;
    const Clock& clock;
    CrashReporter& crash;
    Pacing& pacing;
    ScanProgress& progress;
    ScanRunHost& host;
};

class ScanRun {
public:
    enum class Outcome { NoDriveReady, Cancelled, Completed, Failed };
    enum class AddResult { Recorded, Dropped, NotRecorded };

    explicit ScanRun(const ScanRunContext& context);

    // Prepares a run: refresh time, the Quick Search drives and active scans, ScanLocations,
    // the phase marks. The window arms its start timer afterwards.
    void InitScan(bool doQuickScan);
    // The run itself.
    Outcome StartScan();

    // --- the parts, callable on their own ---
    // Reads "exclude.lst" into the folder and file exclusions.
    void LoadExclusions();
    // Walks a folder into the walk list (its subfolders too while RecurseFolders is set).
    void DirSearch(std::string_view folder, bool firstLevel);
    // The file filter phase; false when it was cancelled.
    bool FileTypeScan();
    // Records one found file (the file's position in the walk list gives its size).
    AddResult ListAddItem(std::string_view strFolder, int16_t intReason, std::string_view strFilename, int32_t position);

    bool QuickScan() const { return quickScan_; }
    bool FilterScanNeeded() const { return filterNeeded_; }
    const std::vector<std::string>& FolderExclusions() const { return folderExclusions_; }
    const std::vector<std::string>& FileExclusions() const { return fileExclusions_; }
    int32_t FolderCount() const { return folderCount_; }
    int64_t DetectedCount() const { return detectedCount_; }
    double DetectedBytes() const { return detectedBytes_; }
    bool RecurseFolders = true;
    // Helper threads read folders ahead of the walk (platform/Prefetch.h); off, the walk reads
    // every folder itself as it comes (benchmarks compare the two).
    bool Prefetch = true;
    ProgressState& Progress() { return progress_; }

private:
    bool TakeDrives();
    // The folders a full search walks on drive entry `drive`: its root, or the row's folders.
    std::vector<std::string> WalkRoots(int drive) const;
    void ReadVolumes(std::vector<int32_t>& rootFolders);
    bool WalkQuickSearch();
    bool WalkFullSearch(const std::vector<int32_t>& rootFolders);
    void WalkOpenFolder(platform::WalkFolder& folder, PathStore::FolderId id, std::string& path, bool firstLevel,
                        int depth);
    bool IsExcludedFolder(std::string_view folderPath) const;
    bool IsExcludedFile(std::string_view name) const;
    // One file a scan claimed, on its way into the found list.
    struct Candidate {
        std::string_view folder;        // Windows-style, ending in "\"
        std::string_view name;
        int16_t reason = 0;             // the claiming scan
        int32_t position = 0;           // in the walk list; outside 1..WalkCount() when unknown
        bool sameEntry = false;         // the walk entry at `position` is this very file
        std::optional<uint64_t> size;   // no value: the file is gone or cannot be read
        platform::FileId id;
        const FoundFacts* facts = nullptr;
    };
    AddResult AddFound(const Candidate& found);
    bool TidyUp();
    void EndCancelled();
    CompletedScan MakeCompletedScan() const;
    void InitScanSteps(bool doQuickScan);
    Outcome StartScanSteps();
    AddResult AddFoundSteps(const Candidate& found);

    ScanRunContext c_;
    ProgressState progress_;
    bool quickScan_ = false;
    bool filterNeeded_ = false;
    std::vector<std::string> folderExclusions_;
    std::vector<std::string> fileExclusions_;
    std::unordered_set<std::string> folderExclusionSet_;
    std::unordered_set<std::string> fileExclusionSet_;
    int32_t folderCount_ = 0;
    int64_t detectedCount_ = 0;
    double detectedBytes_ = 0;
    int64_t startSeconds_ = 0;
    std::vector<char> batch_;
    platform::FolderPrefetch* prefetch_ = nullptr;   // while a recursive DirSearch runs
    // Whether the filter phase will read the size of files no name test picks out (asked of the
    // scans at the first recursive DirSearch of the run).
    std::optional<bool> sizesOfAllFiles_;
    std::vector<std::vector<std::string>> driveFolders_;   // by drive entry: the ticked row's folders
    // Folders listed in this run, by device and inode: quick-search locations may overlap, a
    // bind mount shows a folder twice, and a folder is never listed twice.
    FolderKeySet listedFolders_;
    // Where the run is, for the crash report.
    int16_t step_ = 0;                 // of InitScan and StartScan
    int16_t addStep_ = 0;              // of ListAddItem
    std::string currentFile_;          // the file StartScan is reading
    std::string currentRoot_;          // the drive root StartScan is working on
    std::string_view currentEntry_;    // the entry DirSearch is looking at (in the batch buffer)
};

// The drive-details tabs of the report for a finished run.
std::vector<ReportTab> ReportTabs(const ScanResults& results, bool quickScan);

// The texts of the scan window's detail labels (RefreshDlg).
struct DetailLabels {
    std::string FileType;        // lblFileType
    std::string Progress;        // lblProgress, only while the caption is "File Filter Scan"
    std::string ScanSize;        // lblScanSize
    std::string ScanFiles;       // lblScanFiles
};
DetailLabels RefreshDlgTexts(int64_t detectedCount, double detectedBytes, const ScanResults& results);

} // namespace vl::scan
