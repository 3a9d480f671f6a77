#include "scan/ScanRun.h"

#include <cmath>

#include "kernel/Clock.h"
#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "options/ExclusionList.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Prefetch.h"
#include "platform/Text.h"
#include "platform/Walk.h"
#include "scan/DriveType.h"
#include "scan/FileFilter.h"
#include "scan/QuickLocations.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {
namespace {

using platform::WalkEntryKind;
using platform::WalkFolder;
using platform::WalkStat;

// Past this depth a folder gives its descriptor back while a child is walked and takes it back
// through the child's "..", so a pathologically deep tree can use up neither the descriptors
// nor the length of a path.
constexpr int kMaxHeldDepth = 128;

bool IsLocationScan(const ScanDef& scan)
{
    return scan.Has(ScanMatch::MatchLocation) || scan.Has(ScanMatch::MatchUserFolder);
}

int64_t WholeSeconds(const Clock& clock)
{
    return int64_t(std::llround(clock.ElapsedSeconds()));
}

// The folder of the walked files under test, and the place their facts are read from: the
// host path is made once per folder, and a folder too deep for one call is opened only when a
// file of it is read.
struct FilterFolder {
    PathStore::FolderId id = PathStore::kNone;
    std::string text, upper, host;

    void Set(PathStore::FolderId folder, const PathStore& paths)
    {
        id = folder;
        text = paths.FolderPath(folder);
        upper = ToUpper(text);
        host = paths.HostPath(folder);
        placed_ = false;
    }
    platform::EntryPlace& Place()
    {
        if (!placed_) place_.SetFolder(host);
        placed_ = true;
        return place_;
    }

private:
    platform::EntryPlace place_;
    bool placed_ = false;
};

// A walked file under the filter's tests. Its facts (size, times, attributes, and the device
// and inode removal will check) are read at most once, when a size test or a claim first needs
// them: relative to its folder as the walk reached it, with no look-up ignoring case. Its bytes
// are read only for a content test, which few files get to.
class WalkedFile : public FileUnderTest {
public:
    WalkedFile(FilterFolder& folder, std::string_view name) : folder_(folder), name_(name) {}

    std::optional<int64_t> Size() override
    {
        if (!Facts()) return std::nullopt;
        return int64_t(info_.size);
    }
    std::optional<std::string> Read(uint64_t offset, size_t count) override
    {
        std::string path = folder_.host;
        if (path.empty() || path.back() != '/') path += '/';
        path += name_;
        return platform::ReadHostBytes(path, offset, count);
    }
    // What the report keeps of the file; null when it cannot be read (it has gone since the walk).
    const FoundFacts* Facts()
    {
        if (!read_) {
            read_ = true;
            platform::EntryPlace& place = folder_.Place();
            present_ = place.Folder() != -1 &&
                       platform::GetFileInfoAt(place.Folder(), place.Name(name_), name_, info_, id_);
            facts_ = {info_.size, info_.attributes, info_.created, info_.accessed, info_.modified};
        }
        return present_ ? &facts_ : nullptr;
    }
    platform::FileId Id() const { return id_; }

private:
    FilterFolder& folder_;
    std::string_view name_;
    bool read_ = false, present_ = false;
    platform::FileEntry info_;
    platform::FileId id_;
    FoundFacts facts_;
};

} // namespace

ScanRun::ScanRun(const ScanRunContext& context) : c_(context), progress_(context.progress) {}

// --- InitScan ---

void ScanRun::InitScan(bool doQuickScan)
{
    Guard(c_.crash, "InitScan", [&] { InitScanSteps(doQuickScan); },
          [&](ErrorRecord& r) {
              r.line = step_;
              r.value1 = doQuickScan ? "True" : "False";
          });
}

void ScanRun::InitScanSteps(bool doQuickScan)
{
    step_ = 1;
    ScanProgress& sink = c_.progress;
    // A new window: nothing of an earlier run's ending carries over. The flags are cleared
    // here, as the window opens, and not when the start timer begins the work half a second
    // later: a Pause pressed in between belongs to this run.
    c_.pacing.SetMode(WindowMode::Scan);
    c_.pacing.SetFinishingQuietly(false);
    c_.pacing.ClearForRun();
    progress_.SetOverall(0, 3);
    sink.FilterMark(PhaseMark::None, "");
    c_.pacing.SetScanSpeed(c_.settings.ScanSpeed);

    step_ = 2;
    ScanRegistry& registry = c_.registry;
    if (doQuickScan) {
        progress_.SetPhase(0, 1);
        for (DriveRow& row : c_.drives) row.ticked = false;
        for (int s = 1; s <= registry.Scans.Count(); ++s) {
            ScanDef& scan = registry.Scans[s];
            if (!IsLocationScan(scan)) continue;
            for (int k = 1; k <= scan.LocationCount && size_t(k) < scan.Locations.size(); ++k) {
                const std::string& location = scan.Locations[size_t(k)];
                if (location.empty()) continue;
                scan.Active = true;
                progress_.SetPhaseMax(progress_.PhaseMax() + 1);
                const std::string drive = ToUpper(std::string_view(location).substr(0, 2));
                for (DriveRow& row : c_.drives)
                    if (ToUpper(row.text) == drive) row.ticked = true;
            }
        }
    }
    quickScan_ = doQuickScan;

    step_ = 3;
    filterNeeded_ = false;
    for (int s = 1; s <= registry.Scans.Count(); ++s) {
        ScanDef& scan = registry.Scans[s];
        if (scan.Active) filterNeeded_ = true;
        if (!IsLocationScan(scan)) continue;
        scan.ScanLocations.assign(1, std::string());
        scan.LocationLengths.assign(1, 0);
        for (int k = 1; k <= scan.LocationCount && size_t(k) < scan.Locations.size(); ++k) {
            std::string location = ToUpper(WithTrailingBackslash(scan.Locations[size_t(k)]));
            scan.LocationLengths.push_back(int16_t(std::min<size_t>(location.size(), 32767)));
            scan.ScanLocations.push_back(std::move(location));
        }
    }

    step_ = 4;
    if (filterNeeded_) progress_.SetOverallMax(4);
    else sink.FilterMark(PhaseMark::Bypassed, "Bypassed");
    sink.StatusText("Velmora Professional is initializing...");

    // The window opens with its details hidden when the user hid them last time, at once
    // rather than at the first pacing point.
    const std::string hidden = c_.store ? ReadTextSetting(*c_.store, "hwndScan", "") : std::string();
    if (!hidden.empty() && c_.pacing.DetailsVisible()) {
        c_.pacing.RequestDetailsToggle();
        c_.pacing.CheckEvent();
    }
}

// --- StartScan ---

ScanRun::Outcome ScanRun::StartScan()
{
    Outcome outcome = Outcome::Failed;
    currentFile_.clear();
    currentRoot_.clear();
    Guard(c_.crash, "StartScan", [&] { outcome = StartScanSteps(); },
          [&](ErrorRecord& r) {
              r.line = step_;
              r.value1 = currentFile_;
              r.value2 = currentRoot_;
          });
    return outcome;
}

ScanRun::Outcome ScanRun::StartScanSteps()
{
    step_ = 1;
    ScanResults& results = c_.results;
    results.Reset();
    results.QuickScan = quickScan_;
    detectedCount_ = 0;
    detectedBytes_ = 0;
    folderCount_ = 0;
    folderExclusions_.clear();
    fileExclusions_.clear();
    folderExclusionSet_.clear();
    fileExclusionSet_.clear();
    listedFolders_.Clear();
    c_.pacing.SetLastRefreshTimer(0);
    c_.pacing.MarkLabelsStale();
    c_.pacing.ProcessMessages();

    step_ = 2;
    if (!TakeDrives()) {
        if (c_.pacing.Cancelled()) {
            EndCancelled();
            return Outcome::Cancelled;
        }
        c_.messages.ShowMessage("None of the selected drives were ready to be scanned!", "Scan Cancelled", 0);
        c_.pacing.SetFinishingQuietly(true);
        c_.progress.CloseWindow();
        c_.host.ShowWizard();
        return Outcome::NoDriveReady;
    }

    step_ = 4;
    c_.host.CloseWizard();
    currentFile_ = options::ExclusionListPath(c_.dataFolder);
    LoadExclusions();
    currentFile_.clear();

    step_ = 5;
    startSeconds_ = WholeSeconds(c_.clock);

    step_ = 6;
    std::vector<int32_t> rootFolders;
    ReadVolumes(rootFolders);

    step_ = 7;
    const bool walked = quickScan_ ? WalkQuickSearch() : WalkFullSearch(rootFolders);
    listedFolders_.Clear();   // only the walk asks; the report needs the room
    progress_.AdvanceOverall();
    if (!walked || c_.pacing.Cancelled()) {
        EndCancelled();
        return Outcome::Cancelled;
    }

    step_ = 8;
    if (filterNeeded_) {
        c_.progress.FilterMark(PhaseMark::InProgress, "");
        c_.progress.StatusText("Velmora Professional is searching for File Filter Waste...");
        const bool filtered = FileTypeScan();
        c_.pacing.MarkLabelsStale();
        if (filtered) {
            progress_.AdvanceOverall();
            c_.progress.FilterMark(PhaseMark::Done, "");
        }
    }

    step_ = 9;
    if (c_.pacing.Cancelled()) {
        EndCancelled();
        return Outcome::Cancelled;
    }

    step_ = 10;
    c_.pacing.MarkLabelsStale();
    progress_.SetPhase(0, results.Walk.WalkCount() == 0 ? 1 : results.Found.FoundCount());
    c_.progress.StatusText("Velmora Professional is preparing a report for your evaluation...");
    c_.progress.Icon(ScanIcon::Report);
    c_.progress.Caption("Preparing Report");
    c_.progress.ProgressText("Listing File Filter Waste...");
    c_.pacing.ProcessMessages();
    c_.host.ActivateNodes(results, c_.pacing, progress_);

    step_ = 11;
    if (c_.pacing.Cancelled()) {
        EndCancelled();
        return Outcome::Cancelled;
    }

    step_ = 12;
    TidyUp();

    step_ = 13;
    results.ComputeStatistics(WholeSeconds(c_.clock) - startSeconds_);

    step_ = 14;
    const CompletedScan completed = MakeCompletedScan();

    step_ = 16;
    if (c_.pacing.Cancelled()) {
        EndCancelled();
        return Outcome::Cancelled;
    }
    c_.pacing.SetFinishingQuietly(true);
    c_.progress.CloseWindow();
    c_.host.ScanCompleted(completed);
    return Outcome::Completed;
}

bool ScanRun::TakeDrives()
{
    driveFolders_.assign(1, {});
    for (const DriveRow& row : c_.drives) {
        if (!row.ticked) continue;
        const std::string root = row.text + "\\";
        currentRoot_ = root;
        const std::string letter = ToUpper(std::string_view(row.text).substr(0, 1));
        for (;;) {
            c_.pacing.ProcessMessages();
            if (c_.pacing.Cancelled()) return false;
            WalkFolder folder;
            const auto host = platform::Drives::Get().ToHost(root);
            bool listed = host && folder.Open(*host) && folder.ForEachEntry(batch_, [](const char*, size_t, WalkEntryKind) {});
            if (listed) {
                if (DriveType(root) == "CD-ROM disc" &&
                    !c_.messages.AskQuestion("Drive " + letter +
                                                 " is a CD-ROM disc!  Scanning a CD-ROM really is not of any use, as a "
                                                 "CD-ROM disc is read only and you will not be able to modify any "
                                                 "problems found.  Do you still want to scan this drive?",
                                             "CD-ROM Disc", 0))
                    break;
                if (c_.results.AddDrive(ToUpper(row.text) + "\\")) driveFolders_.push_back(row.folders);
                break;
            }
            if (!c_.messages.AskQuestion("Drive " + letter +
                                             " can not be accessed!\n\nEnsure there is a disk in the drive and that the "
                                             "disk is formated to suit the Windows Operating System.\n\nWould you like "
                                             "to retry the drive?",
                                         "Drive Not Ready", 0))
                break;
        }
    }
    return c_.results.DriveCount > 0;
}

std::vector<std::string> ScanRun::WalkRoots(int drive) const
{
    if (size_t(drive) < driveFolders_.size() && !driveFolders_[size_t(drive)].empty())
        return driveFolders_[size_t(drive)];
    return {c_.results.DriveTable[size_t(drive)].RootPath};
}

void ScanRun::LoadExclusions()
{
    const options::ExclusionRead read = options::ReadExclusionLines(options::ExclusionListPath(c_.dataFolder));
    for (const options::ExclusionEntry& entry : options::ClassifyExclusions(read.lines)) {
        if (entry.isFolder) {
            // The walk compares folders with their trailing "\"; a hand-written line without
            // one would otherwise never exclude anything.
            std::string folder = ToLower(WithTrailingBackslash(entry.path));
            folderExclusionSet_.insert(folder);
            folderExclusions_.push_back(std::move(folder));
        } else {
            std::string file = ToLower(entry.path);
            fileExclusionSet_.insert(file);
            fileExclusions_.push_back(std::move(file));
        }
    }
}

bool ScanRun::IsExcludedFolder(std::string_view folderPath) const
{
    return !folderExclusionSet_.empty() && folderExclusionSet_.count(ToLower(folderPath)) != 0;
}

bool ScanRun::IsExcludedFile(std::string_view name) const
{
    return !fileExclusionSet_.empty() && fileExclusionSet_.count(ToLower(name)) != 0;
}

void ScanRun::ReadVolumes(std::vector<int32_t>& rootFolders)
{
    ScanResults& results = c_.results;
    double capacitySum = 0, freeSum = 0;
    rootFolders.assign(size_t(results.DriveCount) + 1, 0);
    for (int i = 1; i <= results.DriveCount; ++i) {
        DriveInfo& drive = results.DriveTable[size_t(i)];
        currentRoot_ = drive.RootPath;
        if (!quickScan_) {
            int32_t count = 0;
            for (const std::string& start : WalkRoots(i)) {
                WalkFolder root;
                const auto host = platform::Drives::Get().ToHost(start);
                if (!host || !root.Open(*host)) continue;
                root.ForEachEntry(batch_, [&](const char* name, size_t, WalkEntryKind kind) {
                    WalkStat st;
                    if (kind == WalkEntryKind::Folder || (kind == WalkEntryKind::Unknown && root.Stat(name, st) && st.isFolder))
                        ++count;
                });
            }
            rootFolders[size_t(i)] = count;
        }
        if (const auto volume = platform::GetVolumeInformation(drive.RootPath)) {
            drive.VolumeLabel = TrimAtNul(volume->label.substr(0, 255));
            drive.FileSystem = TrimAtNul(volume->fileSystem.substr(0, 10));
            drive.SerialNumber = volume->serial;
        }
        const double capacity = DriveSpace(drive.RootPath, true);
        const double available = DriveSpace(drive.RootPath, false);
        drive.CapacityText = SpaceText(capacity, false);
        drive.FreeText = SpaceText(available, true);
        drive.UsedText = SpaceText(capacity - available, true);
        capacitySum += capacity;
        freeSum += available;
        drive.DriveTypeText = DriveType(drive.RootPath);
    }
    if (!quickScan_) {
        // Entry 0's space texts, formed once the walk is done; kept here meanwhile.
        DriveInfo& all = results.DriveTable[0];
        all.CapacityText = SpaceText(capacitySum, false);
        all.FreeText = SpaceText(freeSum, true);
        all.UsedText = SpaceText(capacitySum - freeSum, true);
    }
}

bool ScanRun::WalkQuickSearch()
{
    ScanResults& results = c_.results;
    c_.progress.StatusText("Velmora Professional is performing a Quick Search...");
    std::unordered_set<std::string> walked;
    for (int s = 1; s <= c_.registry.Scans.Count(); ++s) {
        const ScanDef& scan = c_.registry.Scans[s];
        if (!(scan.Has(ScanMatch::MatchLocation) || (scan.Has(ScanMatch::MatchUserFolder) && scan.Active))) continue;
        progress_.AdvancePhase();
        for (int k = 1; k <= scan.LocationCount && size_t(k) < scan.Locations.size(); ++k) {
            if (scan.Locations[size_t(k)].empty()) continue;
            // A location with wildcards stands for the folders that match it.
            for (const std::string& location : QuickSearchFolders(scan.Locations[size_t(k)])) {
                const std::string lower = ToLower(location);
                bool excluded = false;
                for (const std::string& folder : folderExclusions_)
                    if (lower.starts_with(folder) || WithTrailingBackslash(lower) == folder) excluded = true;
                // "c:\temp" and "c:\temp\" name one folder and are walked once.
                if (excluded || !walked.insert(WithTrailingBackslash(lower)).second) continue;
                RecurseFolders = scan.IncludeSubfolders;
                DirSearch(location, false);
                if (c_.pacing.Cancelled()) return false;
            }
        }
    }
    DriveInfo& first = results.DriveTable[1];
    first.TotalFiles = results.Walk.WalkCount();
    first.TotalFolders = folderCount_;
    return true;
}

bool ScanRun::WalkFullSearch(const std::vector<int32_t>& rootFolders)
{
    ScanResults& results = c_.results;
    int64_t roots = 0;
    for (int32_t n : rootFolders) roots += n;
    progress_.SetPhaseMax(roots + 1);
    c_.progress.StatusText("Velmora Professional is analysing the structure of your file system...");
    for (int i = 1; i <= results.DriveCount; ++i) {
        DriveInfo& drive = results.DriveTable[size_t(i)];
        currentRoot_ = drive.RootPath;
        c_.progress.ProgressText("Reading Drive " + drive.RootPath.substr(0, 1));
        RecurseFolders = true;
        const int32_t before = results.Walk.WalkCount();
        for (const std::string& start : WalkRoots(i)) DirSearch(start, true);
        drive.TotalFolders = folderCount_;
        folderCount_ = 0;
        drive.TotalFiles = results.Walk.WalkCount() - before;
        if (c_.pacing.Cancelled()) return false;
    }
    return true;
}

// --- DirSearch ---

void ScanRun::DirSearch(std::string_view folder, bool firstLevel)
{
    // The walk keeps `path` at the folder being listed; a fault leaves it there.
    std::string path = WithTrailingBackslash(folder);
    currentEntry_ = {};
    Guard(
        c_.crash, "DirSearch",
        [&] {
            if (IsExcludedFolder(path)) return;
            WalkFolder open;
            const auto host = platform::Drives::Get().ToHost(path);
            if (host && open.Open(*host)) {
                const PathStore::FolderId id =
                    c_.results.Paths().AddRoot(path, *host, platform::FileId{open.Device(), open.Inode()});
                // Only a walk that goes down has folders to read ahead; the helpers stop when it ends.
                std::optional<platform::FolderPrefetch> ahead;
                if (Prefetch && RecurseFolders) {
                    if (!sizesOfAllFiles_) sizesOfAllFiles_ = FileFilter(c_.registry).ReadsSizesOfUnnamedFiles();
                    ahead.emplace(*host, platform::FolderPrefetch::Options{.statFiles = *sizesOfAllFiles_});
                }
                prefetch_ = ahead ? &*ahead : nullptr;
                WalkOpenFolder(open, id, path, firstLevel, 0);
                prefetch_ = nullptr;
            }
        },
        [&](ErrorRecord& r) {
            r.value1 = path;
            r.value2 = std::string(currentEntry_);
        });
    currentEntry_ = {};
    prefetch_ = nullptr;   // a fault leaves the helpers gone with the guarded work
}

void ScanRun::WalkOpenFolder(WalkFolder& folder, PathStore::FolderId id, std::string& path, bool firstLevel, int depth)
{
    // A folder reached a second time (a bind mount of a folder of the same file system, or a
    // quick-search location met again) has its files listed once. A full search does not
    // enter it again at all; a quick search still goes on to its subfolders, which an earlier
    // location may have left out.
    if (prefetch_) prefetch_->Walked();
    const uint64_t device = folder.Device(), inode = folder.Inode();
    const bool alreadyListed = !listedFolders_.Insert(device, inode);
    if (alreadyListed && !quickScan_) return;

    if (!c_.pacing.WalkPoint()) return;

    PathStore& paths = c_.results.Paths();
    WalkList& walk = c_.results.Walk;
    const size_t firstChild = paths.FolderCount();
    const bool recurse = RecurseFolders;
    bool holdsMarker = false;
    std::optional<bool> entriesReadable;   // asked at the first file
    const bool listed = folder.ForEachEntry(batch_, [&](const char* name, size_t length, WalkEntryKind kind) {
        const std::string_view shown(name, length);
        currentEntry_ = shown;
        // Kept for the report, which then need not look for the markers again.
        if (IsWorkTreeMarker(shown)) holdsMarker = true;
        WalkStat st;
        bool haveStat = false;
        if (kind == WalkEntryKind::Unknown) {
            if (!folder.Stat(name, st)) return;   // its attributes cannot be read
            haveStat = true;
            kind = st.isFolder ? WalkEntryKind::Folder : st.isLink ? WalkEntryKind::Link : WalkEntryKind::File;
        }
        // A symbolic link holds no data of its own: it is neither an empty file nor waste.
        if (kind == WalkEntryKind::Link) return;
        if (kind == WalkEntryKind::Folder && recurse) {
            if (!alreadyListed) ++folderCount_;
            paths.AddChild(id, shown);
            return;
        }
        if (alreadyListed || IsExcludedFile(shown)) return;
        // The listing told the kind; the size is read by the filter phase if a test needs it.
        // A folder that lets its names be listed but not looked up keeps its files' attributes
        // from us, and those files are left out as before.
        if (!haveStat) {
            if (!entriesReadable) entriesReadable = folder.EntriesReadable();
            if (!*entriesReadable) return;
        }
        walk.Add(id, shown);
    });
    currentEntry_ = {};   // the names lie in the batch buffer, which the next listing reuses
    if (listed) paths.MarkListed(id, holdsMarker);
    const size_t endChild = paths.FolderCount();

    const bool handOff = depth >= kMaxHeldDepth;
    std::string nameZ;
    for (size_t child = firstChild; child < endChild; ++child) {
        if (c_.pacing.Cancelled()) return;
        if (firstLevel) progress_.AdvancePhase();
        const std::string_view name = paths.FolderName(PathStore::FolderId(child));
        const size_t keep = path.size();
        path.append(name);
        path += '\\';
        WalkFolder sub;
        nameZ.assign(name);
        if (!IsExcludedFolder(path) && sub.OpenChild(folder, nameZ.c_str())) {
            if (handOff) folder.Close();
            WalkOpenFolder(sub, PathStore::FolderId(child), path, false, depth + 1);
            // Back through "..", or by path when the child lost its own descriptor; a folder
            // moved away meanwhile ends this folder's walk, as one that cannot be listed.
            if (handOff && !folder.OpenParentOf(sub, device, inode) &&
                !(folder.Open(paths.HostPath(id)) && folder.Device() == device && folder.Inode() == inode)) {
                path.resize(keep);
                return;
            }
        } else if (prefetch_) {
            prefetch_->Walked();   // the helpers read it all the same; the count stays in step
        }
        path.resize(keep);
    }
}

// --- FileTypeScan ---

bool ScanRun::FileTypeScan()
{
    ScanResults& results = c_.results;
    WalkList& walk = results.Walk;
    const PathStore& paths = results.Paths();
    int32_t i = 0;
    bool finished = false;
    Guard(
        c_.crash, "FileTypeScan",
        [&] {
            progress_.SetPhase(0, int64_t(walk.WalkCount()) + 1);
            c_.progress.Caption("File Filter Scan");
            c_.progress.Icon(ScanIcon::FileFilter);
            c_.progress.ProgressText("No Problems found...");

            FileFilter filter(c_.registry);
            FilterFolder folder;
            std::string upperName;
            for (i = 1; i <= walk.WalkCount(); ++i) {
                if (!c_.pacing.TimedPoint(i)) return;
                if (walk.FolderId(i) != folder.id) {
                    folder.Set(walk.FolderId(i), paths);
                    filter.SetFolder(folder.upper, folder.host);
                }
                const std::string_view name = walk.WalkName(i);
                upperName.assign(name);
                for (char& ch : upperName) ch = ToUpperAscii(ch);

                WalkedFile file(folder, name);
                const int claim = filter.FirstClaim(upperName, file);
                if (claim == FileFilter::kSizeUnreadable) {
                    // Gone since the walk, or its size cannot be read: dropped, and the entry
                    // moved into its place is examined next.
                    walk.Drop(i--);
                    continue;
                }
                if (claim == 0 || !filter.IsActive(claim)) continue;
                // The file is read here when no test has read it yet: it may have gone since the
                // walk, and the report must not list it. What is read is all that the report and
                // the safety evaluation need of the file.
                const FoundFacts* facts = file.Facts();
                const std::optional<uint64_t> size = facts ? std::optional<uint64_t>(facts->size) : std::nullopt;
                // A dropped entry has the last entry moved into its place, which is examined next.
                if (AddFound({folder.text, name, int16_t(claim), i, true, size, file.Id(), facts}) == AddResult::Dropped)
                    --i;
            }
            finished = !c_.pacing.Cancelled();
        },
        [&](ErrorRecord& r) {
            if (i >= 1 && i <= walk.WalkCount()) {
                r.value1 = paths.FolderPath(walk.FolderId(i));
                r.value2 = std::string(walk.WalkName(i));
            }
            r.value3 = std::to_string(i);
        });
    return finished;
}

ScanRun::AddResult ScanRun::ListAddItem(std::string_view strFolder, int16_t intReason, std::string_view strFilename,
                                        int32_t position)
{
    const WalkList& walk = c_.results.Walk;
    const bool known = position >= 1 && position <= walk.WalkCount();
    const bool sameEntry = known && walk.WalkName(position) == strFilename && walk.WalkFolder(position) == strFolder;
    const std::optional<uint64_t> size = known ? platform::HostFileSize(walk.HostPath(position)) : std::nullopt;
    platform::FileId id;
    if (!sameEntry || !platform::HostFileId(walk.HostPath(position), id)) id = {};
    return AddFound({strFolder, strFilename, intReason, position, sameEntry, size, id, nullptr});
}

ScanRun::AddResult ScanRun::AddFound(const Candidate& found)
{
    AddResult result = AddResult::NotRecorded;
    addStep_ = 0;
    Guard(
        c_.crash, "ListAddItem",
        [&] { result = AddFoundSteps(found); },
        [&](ErrorRecord& r) {
            r.line = addStep_;
            r.value1 = std::string(found.folder) + std::string(found.name);
            r.value2 = std::to_string(found.reason);
            r.value3 = std::to_string(c_.results.Found.FoundCount());
        });
    return result;
}

ScanRun::AddResult ScanRun::AddFoundSteps(const Candidate& found)
{
    const int32_t position = found.position;
    addStep_ = 1;
    ScanResults& results = c_.results;
    WalkList& walk = results.Walk;
    const bool known = position >= 1 && position <= walk.WalkCount();
    if (!found.size) {
        addStep_ = 2;
        const std::string path = known ? walk.WalkFolder(position) + std::string(walk.WalkName(position))
                                       : std::string(found.folder) + std::string(found.name);
        c_.messages.ShowMessage("The following file has been removed since the database was created:\n\n" + path +
                                    "\n\nVelmora Professional will now ignore this file.",
                                "File no long available", 4);
        if (!known) return AddResult::NotRecorded;
        walk.Drop(position);
        return AddResult::Dropped;
    }

    addStep_ = 3;
    const int drive = results.DriveIndexOf(found.folder);
    if (drive == 0) {
        addStep_ = 4;
        c_.messages.ShowMessage("Unable to determine drive type for path of " + std::string(found.folder) + " with " +
                                    std::to_string(results.DriveCount) + " drive(s).",
                                "Runtime Error", 3);
        return AddResult::NotRecorded;
    }

    addStep_ = 5;
    for (DriveInfo* d : {&results.DriveTable[size_t(drive)], &results.DriveTable[0]}) {
        d->WasteFiles += 1;
        d->WasteBytes += double(*found.size);
    }
    ++detectedCount_;
    detectedBytes_ += double(*found.size);
    c_.pacing.MarkLabelsStale();

    addStep_ = 6;
    // The walk entry's own folder and name when they are the ones given, so nothing is stored twice.
    if (found.sameEntry && found.facts) {
        results.Found.Add(walk.FolderId(position), walk.NameRefOf(position), found.reason, found.id, *found.facts);
    } else if (found.sameEntry) {
        results.Found.Add(walk.FolderId(position), walk.NameRefOf(position), found.reason, found.id);
    } else {
        // A file the walk did not list as given: no record of where it lies on the host.
        PathStore& paths = results.Paths();
        const PathStore::FolderId folder = paths.AddRoot(found.folder, std::string());
        results.Found.Add(folder, paths.AddName(found.name), found.reason, platform::FileId{});
    }
    addStep_ = 7;
    return AddResult::Recorded;
}

// --- the end of a run ---

bool ScanRun::TidyUp()
{
    ScanResults& results = c_.results;
    progress_.AdvanceOverall();
    c_.progress.Caption("Finishing...");
    c_.progress.StatusText("Velmora Professional Edition is tidying up memory...");
    c_.progress.ProgressText("");
    progress_.SetPhase(0, 11);
    results.Walk.Clear();
    progress_.SetPhaseValue(4);
    progress_.AdvanceOverall();
    progress_.SetPhaseValue(8);
    results.Found.Erase(true);
    progress_.SetPhaseValue(10);
    results.EraseLists(false);
    progress_.SetPhaseValue(11);
    return true;
}

void ScanRun::EndCancelled()
{
    c_.progress.StatusText("Velmora Professional is tidying up memory...");
    c_.progress.ProgressText("");
    c_.progress.Icon(ScanIcon::Program);
    progress_.SetPhase(0, progress_.PhaseMax());
    progress_.SetOverall(0, progress_.OverallMax());
    c_.progress.Caption("Closing...");
    c_.results.EraseLists(true);
    c_.host.ScanCancelled();
}

CompletedScan ScanRun::MakeCompletedScan() const
{
    const ScanResults& results = c_.results;
    CompletedScan scan;
    scan.QuickScan = quickScan_;
    scan.tabs = ReportTabs(results, quickScan_);
    scan.TotalTimeText = results.Statistics.TotalTimeText;
    scan.AverageFilesPerSecondText = std::to_string(results.Statistics.AverageFilesPerSecond);
    scan.ProblemFileRateText = results.Statistics.ProblemFileRateText;
    scan.SystemProblemRateText = results.Statistics.SystemProblemRateText;
    return scan;
}

std::vector<ReportTab> ReportTabs(const ScanResults& results, bool quickScan)
{
    std::vector<ReportTab> tabs;
    int first = 1;
    if (!results.DriveTable[2].RootPath.empty()) {
        tabs.push_back({"All Drives", "Show information about all drives scanned"});
    } else if (quickScan) {
        tabs.push_back({"Quick Search", ""});
        first = 2;
    }
    for (int i = first; i < ScanResults::kDriveSlots && !results.DriveTable[size_t(i)].RootPath.empty(); ++i) {
        const std::string letter = results.DriveTable[size_t(i)].RootPath.substr(0, 1);
        tabs.push_back({"Drive " + letter, "Show information about drive " + letter});
    }
    return tabs;
}

DetailLabels RefreshDlgTexts(int64_t detectedCount, double detectedBytes, const ScanResults& results)
{
    DetailLabels labels;
    labels.FileType = NumberText(double(detectedCount), 0, true) + " files consuming " +
                      SizeText(uint64_t(std::max(detectedBytes, 0.0)), true);
    labels.Progress = "Found " + CountText(detectedCount, " File Filter Problem...", " File Filter Problems...");
    labels.ScanSize = SizeText(uint64_t(std::max(results.DriveTable[0].WasteBytes, 0.0)), true);
    labels.ScanFiles = NumberText(double(results.DriveTable[0].WasteFiles), 0, true);
    return labels;
}

} // namespace vl::scan
