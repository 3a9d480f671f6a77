// Benchmarks of the report and removal engines, run by hand:
//
//   report_bench tree [n...]  builds, tags, walks and thins reports of 25,000, 50,000 and
//                          100,000 found files (or the sizes given) and prints each step's time
//                          with the ratio to the size before (about 2.0 when a step grows linearly)
//   report_bench removal   removes 10,000 Delete-tagged files through StartDeletion, to the Trash
//                          and immediately, with the share of each step that method takes (the
//                          Trash calls, the snapshots of open files, the lock probe), and times
//                          "gio trash" and "trash-put" on equal sets of files
//   report_bench same-name [n...]  removes 10,000 and 20,000 (or the sizes given) Delete-tagged
//                          files all named "index" (one per folder) to the Trash through
//                          StartDeletion, with the ratio of each time to the size before (about
//                          2.0 when the search for free names in the Trash stays linear); the
//                          sizes take turns for RUNS rounds (7 unless set) and medians are shown,
//                          beside the floor of the same moves done by a bare loop (one info file
//                          and one rename a file), which shows how the file system itself grows
//   report_bench same-name-per-batch [n...]  the same with a Trash call of its own for every
//                          batch, whose search for free names starts afresh (how removal went
//                          before one TrashMover served a whole removal)
//
// Everything happens in a temporary home whose folder is mapped as drive C:, so the Trash used
// is that home's own.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/FoundFile.h"
#include "platform/OpenFiles.h"
#include "platform/RenameProbe.h"
#include "removal/RemovalEngine.h"
#include "report/FindAndTag.h"
#include "report/ScanReport.h"
#include "report/TagWizard.h"
#include "scan/Pacing.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"
#include "support/TestHome.h"
#include "ReportBenchFiles.h"

namespace {

using namespace vl;
using namespace vl::bench;

struct TreeTimes {
    double build = 0, tag = 0, walk = 0, remove = 0;
};

TreeTimes RunTree(int n)
{
    test::TestHome home;
    const auto drive = home.MakeDrive('C');
    std::filesystem::create_directories(drive / "app");
    ScanRegistry registry;
    FillRegistry(registry);
    KernelSettings settings;
    SilentMessages messages;
    AbortOnCrash crash;
    report::ScanReport report(registry, settings, messages, crash, "C:\\app\\hidlist.dat");
    FakeClock clock;
    scan::PacingView view;
    scan::Pacing pacing(clock, view);
    scan::ScanResults results;
    MakeFiles(drive, n, results);

    TreeTimes t;
    t.build = CpuSeconds([&] {
        if (!report.ActivateNodes(results, pacing)) std::exit(3);
    });
    // Every found file must have its entry, or the figures below would flatter the tree.
    if (report.Tree().Count() != n + 10) {
        std::fprintf(stderr, "%d entries for %d files\n", report.Tree().Count(), n);
        std::exit(6);
    }
    t.tag = CpuSeconds([&] { TagReport(report, settings); });
    // The walk changes nothing: the best of five passes.
    t.walk = 1e9;
    for (int pass = 0; pass < 5; ++pass) t.walk = std::min(t.walk, CpuSeconds([&] {
        // By position, as the description's loops go, and by rows, as a view asks.
        int64_t sum = 0;
        const report::ReportTree& tree = report.Tree();
        for (int32_t i = 1; i <= tree.Count(); ++i) sum += report.ItemType(i) + tree[tree.AtPosition(i)].picture;
        for (int c = 0; c < tree.ChildCount(tree.AtPosition(1)); ++c) {
            const report::EntryId category = tree.Child(tree.AtPosition(1), c);
            for (int s = 0; s < tree.ChildCount(category); ++s) {
                const report::EntryId scanEntry = tree.Child(category, s);
                for (int r = 0; r < tree.ChildCount(scanEntry); ++r) sum += tree.RowOf(tree.Child(scanEntry, r));
            }
        }
        if (sum == 42) std::puts("");
    }));
    t.remove = CpuSeconds([&] {
        // Every fourth file leaves the report by its path, as removal does.
        for (int i = 0; i < n; i += 4) report.SetTagOf(report.Tree().FindText(PathOf(i)), report::kTagRemove, true);
        report.SetTag(-1, 0, false);
    });
    return t;
}

// Each size is run twice and the faster time of each step kept: the machine is shared.
void Tree(std::vector<int> sizes)
{
    if (sizes.empty()) sizes = {25000, 50000, 100000};
    TreeTimes previous;
    std::printf("%8s %10s %10s %10s %10s   ratios to the size before (processor seconds)\n", "files", "build",
                "tag", "walk", "remove");
    for (size_t i = 0; i < sizes.size(); ++i) {
        TreeTimes t = RunTree(sizes[i]);
        const TreeTimes again = RunTree(sizes[i]);
        t = {std::min(t.build, again.build), std::min(t.tag, again.tag), std::min(t.walk, again.walk),
             std::min(t.remove, again.remove)};
        std::printf("%8d %10.3f %10.3f %10.3f %10.3f", sizes[i], t.build, t.tag, t.walk, t.remove);
        if (i > 0)
            std::printf("   %.2f %.2f %.2f %.2f", t.build / previous.build, t.tag / previous.tag,
                        t.walk / previous.walk, t.remove / previous.remove);
        std::printf("\n");
        previous = t;
    }
}

std::vector<std::string> MakePlainFiles(const std::filesystem::path& folder, int n)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> hostPaths;
    for (int i = 0; i < n; ++i) {
        hostPaths.push_back((folder / ("f" + std::to_string(i) + ".tmp")).string());
        std::ofstream(hostPaths.back()) << "waste " << i;
    }
    return hostPaths;
}

double TimeTool(const std::string& tool, const std::filesystem::path& folder, const std::filesystem::path& list)
{
    const std::string command = "cd '" + folder.string() + "' && xargs -0 " + tool + " < '" + list.string() + "'";
    return Seconds([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s failed\n", tool.c_str());
    });
}

// A trash's "files" and "info" folders, moved into the barest way: the file's ".trashinfo" made
// with O_EXCL and written, then one rename, with no check and no bookkeeping.
class BareTrash {
public:
    explicit BareTrash(const std::filesystem::path& root)
    {
        std::filesystem::create_directories(root / "files");
        std::filesystem::create_directories(root / "info");
        files_ = open((root / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        info_ = open((root / "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (files_ < 0 || info_ < 0) std::exit(4);
    }
    ~BareTrash()
    {
        close(files_);
        close(info_);
    }
    BareTrash(const BareTrash&) = delete;
    BareTrash& operator=(const BareTrash&) = delete;

    void Move(int fromFolder, const std::string& fromName, const std::string& trashName,
              const std::string& originalPath) const
    {
        const int fd = openat(info_, (trashName + ".trashinfo").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string text = "[Trash Info]\nPath=" + originalPath + "\nDeletionDate=2026-01-01T00:00:00\n";
        if (fd < 0 || write(fd, text.data(), text.size()) < 0) std::exit(4);
        close(fd);
        if (renameat(fromFolder, fromName.c_str(), files_, trashName.c_str()) != 0) std::exit(4);
    }

private:
    int files_ = -1, info_ = -1;
};

struct RemovalTimes {
    double total = 0, trash = 0, snapshots = 0;
    int trashCalls = 0, snapshotCount = 0, errors = 0, left = 0, removed = 0;
};

// n files named "index", each in a folder of its own below the drive root, found by the first scan.
void MakeSameNameFiles(const std::filesystem::path& drive, int n, scan::ScanResults& results)
{
    platform::FileId rootId;
    platform::HostFileId(drive.string(), rootId);
    const scan::PathStore::FolderId root = results.Paths().AddRoot("C:\\", drive.string(), rootId);
    for (int i = 0; i < n; ++i) {
        const std::string name = "d" + std::to_string(i);
        std::filesystem::create_directories(drive / name);
        std::ofstream(drive / name / "index") << "waste " << i;
        platform::FileId id;
        platform::HostFileId((drive / name / "index").string(), id);
        results.Found.Add(results.Paths().AddChild(root, name), results.Paths().AddName("index"), 1, id);
    }
}

// StartDeletion over n Delete-tagged files by one method, timing the steps it hands to the
// platform through the engine's own seams.
// `freshTrashPerBatch`: every batch goes through a Trash call of its own, which starts its search
// for free names afresh (how removal went before it kept one TrashMover per removal).
RemovalTimes TimeStartDeletion(int n, bool recycling, bool sameName = false, bool freshTrashPerBatch = false)
{
    test::TestHome home;
    const auto drive = home.MakeDrive('C');
    std::filesystem::create_directories(drive / "app");
    ScanRegistry registry;
    FillRegistry(registry);
    KernelSettings settings;
    settings.DefaultDelete = recycling ? 1 : 0;
    SilentMessages messages;
    AbortOnCrash crash;
    report::ScanReport report(registry, settings, messages, crash, "C:\\app\\hidlist.dat");
    FakeClock clock;
    scan::PacingView view;
    scan::Pacing pacing(clock, view);

    scan::ScanResults results;
    if (sameName) MakeSameNameFiles(drive, n, results);
    else MakeFiles(drive, n, results);
    if (!report.ActivateNodes(results, pacing)) std::exit(3);
    report::FindChoices all;
    all.candidates = report::FindCandidates::FreeAndDeleteTags;
    all.replaceTag = report::kTagDelete;
    for (report::EntryId c : report.Tree().Children(report.Tree().AtPosition(1)))
        report::FindAndTag(report, report.Tree().PositionOf(c), all);
    if (report.delFileCount != n) {
        std::fprintf(stderr, "%d of %d files Delete-tagged\n", report.delFileCount, n);
        std::exit(6);
    }

    RemovalTimes t;
    removal::RemovalView removalView;
    removal::RemovalEngine engine(report, settings, messages, pacing, removalView);
    platform::TrashMover mover;   // one per removal, as the engine's own call keeps
    engine.SetTrashCall([&t, &mover, freshTrashPerBatch](const std::vector<platform::FoundFile>& files,
                                                         platform::TrashLog* log) {
        ++t.trashCalls;
        std::vector<platform::TrashOutcome> outcomes;
        t.trash += Seconds(
            [&] { outcomes = freshTrashPerBatch ? platform::MoveToTrash(files, log) : mover.Move(files, log); });
        return outcomes;
    });
    engine.SetOpenFilesCall([&t] {
        ++t.snapshotCount;
        platform::OpenFileSet set;
        t.snapshots += Seconds([&] { set = platform::OpenFileSet::Snapshot(); });
        return set;
    });
    removal::RemovalSummary summary;
    // The files just made are written out first, so that their writing is not timed as removal.
    ::sync();
    t.total = Seconds([&] { summary = engine.StartDeletion(-1, false); });
    t.errors = summary.errorCount;
    t.removed = summary.RemovedCount();
    t.left = report.delFileCount;
    return t;
}

double Share(double part, double whole)
{
    return whole > 0 ? 100.0 * part / whole : 0;
}

void Removal()
{
    constexpr int n = 10000;
    const RemovalTimes toTrash = TimeStartDeletion(n, true);
    const double ours = toTrash.total;
    std::printf("StartDeletion to the Trash: %d files in %.3f s (%d errors, %d left in the report)\n", toTrash.removed,
                toTrash.total, toTrash.errors, toTrash.left);
    std::printf("  %-34s %.3f s (%.0f%%)\n", (std::to_string(toTrash.trashCalls) + " Trash calls").c_str(), toTrash.trash,
                Share(toTrash.trash, toTrash.total));
    std::printf("  %-34s %.3f s (%.0f%%)\n", (std::to_string(toTrash.snapshotCount) + " snapshots of open files").c_str(),
                toTrash.snapshots, Share(toTrash.snapshots, toTrash.total));
    const double rest = toTrash.total - toTrash.trash - toTrash.snapshots;
    std::printf("  %-34s %.3f s (%.0f%%)\n", "checks of the found files, report", rest, Share(rest, toTrash.total));
    std::printf("  %-34s (the move is the probe)\n", "no lock probe");

    const RemovalTimes immediate = TimeStartDeletion(n, false);
    std::printf("StartDeletion immediately: %d files in %.3f s (%d errors, %d left in the report)\n",
                immediate.removed, immediate.total, immediate.errors, immediate.left);
    std::printf("  %-34s %.3f s (%.0f%%)\n",
                (std::to_string(immediate.snapshotCount) + " snapshots of open files").c_str(), immediate.snapshots,
                Share(immediate.snapshots, immediate.total));

    test::TestHome home;
    home.MakeDrive('C');
    // The lock probe alone (two renames per file, against an empty snapshot), to show its share
    // of the immediate removal, which probes every file; the Trash never does.
    {
        const auto folder = home.Root() / "drive-C" / "probe";
        MakePlainFiles(folder, n);
        std::vector<platform::FoundFile> files(n);
        for (int i = 0; i < n; ++i)
            if (!platform::RecordFoundFile(folder.string(), "f" + std::to_string(i) + ".tmp", files[size_t(i)]))
                std::exit(5);
        // One folder: every handle shares its open folder, so they are all made before the clock runs.
        platform::FoundFiles found;
        std::vector<platform::FoundHandle> handles;
        for (const platform::FoundFile& file : files) handles.push_back(found.Open(file));
        const platform::OpenFileSet nothingOpen;
        const double seconds = Seconds([&] {
            for (size_t i = 0; i < files.size(); ++i)
                if (!platform::ProbeFound(handles[i], files[i].id, removal::kProbeName, nothingOpen).ok) std::exit(5);
        });
        std::printf("  %-34s %.3f s (%.0f%% of the immediate removal)\n", "the lock probe alone", seconds,
                    Share(seconds, immediate.total));
    }

    // The floor: a plain loop of one .trashinfo file and one rename per file.
    {
        const auto folder = home.Root() / "plain";
        const auto files = MakePlainFiles(folder, n);
        const BareTrash trash(home.Root() / "plain-trash");
        const double seconds = Seconds([&] {
            for (const auto& f : files) trash.Move(AT_FDCWD, f, std::filesystem::path(f).filename().string(), f);
        });
        std::printf("%-13s %d files in %.3f s\n", "plain loop", n, seconds);
    }

    // The same number of files for each tool, named alike, in a fresh folder each.
    for (const char* tool : {"gio trash", "trash-put"}) {
        const auto folder = home.Root() / (std::string("tool-") + tool[0]);
        const auto files = MakePlainFiles(folder, n);
        const auto list = home.Root() / "list";
        {
            std::ofstream out(list, std::ios::binary);
            for (const auto& f : files) out << std::filesystem::path(f).filename().string() << '\0';
        }
        const double seconds = TimeTool(tool, folder, list);
        size_t left = 0;
        for (const auto& f : files) left += std::filesystem::exists(f) ? 1 : 0;
        std::printf("%-13s %d files in %.3f s (%zu left), StartDeletion is %.1f times faster\n", tool, n, seconds,
                    left, seconds / ours);
    }
}

// The floor under any removal of such files to a Trash on this file system: for each file, its
// folder opened, one ".trashinfo" made with O_EXCL and written, and one rename into "files",
// with no check and no bookkeeping.
double TimeSameNameFloor(int n)
{
    test::TestHome home;
    const std::filesystem::path root = home.Root() / "floor";
    const BareTrash trash(root / "trash");
    for (int i = 0; i < n; ++i) {
        std::filesystem::create_directories(root / ("d" + std::to_string(i)));
        std::ofstream(root / ("d" + std::to_string(i)) / "index") << "waste " << i;
    }
    const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) std::exit(4);
    ::sync();
    const double seconds = Seconds([&] {
        for (int i = 0; i < n; ++i) {
            const std::string folder = "d" + std::to_string(i);
            const int from = openat(top, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (from < 0) std::exit(4);
            trash.Move(from, "index", i == 0 ? "index" : "index." + std::to_string(i + 1),
                       (root / folder / "index").string());
            close(from);
        }
    });
    close(top);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The sizes are removed in turn, round after round (RUNS rounds, 7 unless set), so that whatever
// else the machine does falls on all of them alike; each size's median is compared with the
// median of the size before.
void SameName(std::vector<int> sizes, bool freshTrashPerBatch)
{
    if (sizes.empty()) sizes = {10000, 20000};
    const char* runsSetting = std::getenv("RUNS");
    const int rounds = std::max(1, runsSetting ? std::atoi(runsSetting) : 7);
    std::printf("%s, medians of %d rounds:\n",
                freshTrashPerBatch ? "a Trash call of its own for every batch of 200 (as before)"
                                   : "one TrashMover for the whole removal",
                rounds);
    std::vector<std::vector<double>> totals(sizes.size()), trash(sizes.size()), floor(sizes.size());
    std::vector<int> failures(sizes.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sizes.size(); ++i) {
            const RemovalTimes t = TimeStartDeletion(sizes[i], true, true, freshTrashPerBatch);
            totals[i].push_back(t.total);
            trash[i].push_back(t.trash);
            floor[i].push_back(TimeSameNameFloor(sizes[i]));
            failures[i] += t.errors + t.left;
        }
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto [fastest, slowest] = std::minmax_element(totals[i].begin(), totals[i].end());
        std::printf("  %6d files named index to the Trash: %.3f s (%.3f to %.3f; Trash calls %.3f s; %d errors or "
                    "files left)",
                    sizes[i], Median(totals[i]), *fastest, *slowest, Median(trash[i]), failures[i]);
        if (i > 0)
            std::printf(", %.2f times the size before (Trash calls %.2f)", Median(totals[i]) / Median(totals[i - 1]),
                        Median(trash[i]) / Median(trash[i - 1]));
        std::printf("\n         the floor, one info file and one rename a file: %.3f s", Median(floor[i]));
        if (i > 0) std::printf(", %.2f times the size before", Median(floor[i]) / Median(floor[i - 1]));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "all";
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (what == "tree" || what == "all") Tree(sizes);
    if (what == "removal" || what == "all") Removal();
    if (what == "same-name" || what == "all") SameName(sizes, false);
    if (what == "same-name-per-batch") SameName(sizes, true);
    return 0;
}
