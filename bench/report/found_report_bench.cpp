// A Quick Search whose temp folder holds every file of a tree, so each walked file is found,
// and the report built from it: the walk and filter against the report's building, in
// processor and wall seconds, and the heap the run holds per found file, counted by this
// program's own operator new. Run by hand (see found_report.sh); never part of the tests.
//
// Usage: found_report_bench TREE [--program-folder DIR]
//   TREE is the temp folder (made by found_report.sh). With --program-folder the shipped scan
//   registry of DIR is loaded, so the safety checks read the files as they would for a user;
//   otherwise one scan claims the temp folder's files.

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/Registry.h"
#include "report/ScanReport.h"
#include "scan/ScanRun.h"
#include "scanreg/InitOrder.h"
#include "scanreg/RegistryLoader.h"
#include "scanreg/ScanRegistry.h"

// --- the counting allocator: live bytes as malloc hands them out, and their peak ---

namespace {
std::atomic<long> g_live{0}, g_peak{0};

void Count(void* p)
{
    const long now = g_live.fetch_add(long(malloc_usable_size(p))) + long(malloc_usable_size(p));
    long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void* Allocate(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void* AllocateAligned(size_t n, std::align_val_t a)
{
    void* p = std::aligned_alloc(size_t(a), (n + size_t(a) - 1) / size_t(a) * size_t(a));
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void Release(void* p)
{
    if (!p) return;
    g_live.fetch_sub(long(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }

namespace {

using namespace vl;
using namespace vl::scan;

using bench::PrintingCrash;
using bench::QuietMessages;

double Cpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Wall()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Phase {
    double cpu = 0, wall = 0;
};

// The report is built where the program builds it: when the run hands its results over.
struct ReportingHost : ScanRunHost {
    explicit ReportingHost(report::ScanReport& r) : report(r) {}
    void ActivateNodes(const ScanResults& results, Pacing& pacing, ProgressState&) override
    {
        walkEnd = {Cpu(), Wall()};
        liveBeforeReport = g_live.load();
        found = results.Found.FoundCount();
        walked = results.Walk.WalkCount();
        built = report.ActivateNodes(results, pacing);
        reportEnd = {Cpu(), Wall()};
        liveAfterReport = g_live.load();
    }
    report::ScanReport& report;
    Phase walkEnd, reportEnd;
    long liveBeforeReport = 0, liveAfterReport = 0;
    int32_t found = 0, walked = 0;
    bool built = false;
};

} // namespace

int main(int argc, char** argv)
{
    bench::TreeArgs args;
    if (!bench::ParseTreeArgs(argc, argv, args)) return 1;
    const std::string& tree = args.tree;
    const std::string& programFolder = args.programFolder;

    const std::string home = bench::MapTreeAsDrive(tree, programFolder, 'T');
    if (home.empty()) return 1;

    QuietMessages messages;
    PrintingCrash crash;
    // The temp folder is the tree: a Quick Search walks it whole.
    const std::string app = programFolder.empty() ? "C:\\" : "P:\\";
    Folders folders{app, "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "T:\\", app};
    ScanRegistry registry;
    if (programFolder.empty()) {
        Category category;
        category.Name = "Temporary Files";
        registry.Categories.Append(category);
        ScanDef def;
        def.Name = "Temp Folder File#";
        def.CategoryIndex = 1;
        def.MatchFlags[ScanMatch::MatchLocation] = true;
        def.LocationList = "%wintempdir%";
        def.IncludeSubfolders = true;
        def.Selected = true;
        def.Overrides = FlagList(0, 64);
        registry.Scans.Append(std::move(def));
        registry.OverrideSlots = 64;
        if (!InitOrder(registry, folders, crash)) return 2;
    } else {
        RegistryLoadHooks hooks{messages, crash, [] { std::exit(2); }, {}, false};
        if (LoadRegistry(registry, folders, hooks) != RegistryLoadResult::Loaded) return 2;
    }
    for (int s = 1; s <= registry.Scans.Count(); ++s) registry.Scans[s].Active = true;

    KernelSettings settings;
    report::ScanReport report(registry, settings, messages, crash, std::string("C:\\hidlist.dat"));
    ScanResults results;
    std::vector<DriveRow> drives{{"T:", true}};
    SystemClock clock;
    PacingView view;
    Pacing pacing(clock, view);
    ScanProgress progress;
    ReportingHost host(report);
    ScanRun run(ScanRunContext{registry, results, drives, folders.AppFolder, settings, nullptr, messages, clock, crash,
                               pacing, progress, host});

    const long liveAtStart = g_live.load();
    g_peak.store(liveAtStart);
    const Phase start{Cpu(), Wall()};
    run.InitScan(true);
    if (run.StartScan() != ScanRun::Outcome::Completed || !host.built) return 3;
    const long peak = g_peak.load() - liveAtStart;

    const double walkCpu = host.walkEnd.cpu - start.cpu, walkWall = host.walkEnd.wall - start.wall;
    const double reportCpu = host.reportEnd.cpu - host.walkEnd.cpu;
    const double reportWall = host.reportEnd.wall - host.walkEnd.wall;
    const double n = host.found ? double(host.found) : 1;
    std::printf("walked %d found %d report entries %d\n", host.walked, host.found, report.Tree().Count());
    std::printf("walk_and_filter cpu_s %.3f wall_s %.3f\n", walkCpu, walkWall);
    std::printf("report_build    cpu_s %.3f wall_s %.3f  (%.2fx / %.2fx the walk)\n", reportCpu, reportWall,
                reportCpu / walkCpu, reportWall / walkWall);
    std::printf("heap per found file: before the report %.1f, the report's own %.1f, after it %.1f, peak %.1f\n",
                double(host.liveBeforeReport - liveAtStart) / n,
                double(host.liveAfterReport - host.liveBeforeReport) / n, double(host.liveAfterReport - liveAtStart) / n,
                double(peak) / n);
    std::filesystem::remove_all(home);
    return 0;
}
