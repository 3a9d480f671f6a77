// A full search of one tree mapped as drive C:, timed by phase, with the peak memory it took
// per walked file. Run by hand (see run_bench.sh); never part of the test suite.
//
// Usage: scan_bench TREE [--program-folder DIR]
//   With --program-folder the scan registry files "vlpro.dat" and "vlreg.dat" of that folder
//   are loaded; otherwise a built-in registry of the usual waste scans is used.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "scan/ScanRun.h"
#include "scanreg/InitOrder.h"
#include "scanreg/RegistryLoader.h"
#include "scanreg/ScanRegistry.h"

namespace {

using namespace vl;
using namespace vl::scan;

using bench::PrintingCrash;
using bench::QuietMessages;

// Only differences between two calls are used, because the epoch of steady_clock has no fixed
// meaning.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Uses the second field of /proc/self/statm, the resident page count, multiplied by the page size.
// It gives 0 when the file cannot be opened or the two numbers cannot be read.
long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// ru_maxrss is the process's peak resident size, in kilobytes on Linux, so it never falls during a
// run.
long PeakBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

// Phase times from the status texts the run shows.
struct TimingSink : ScanProgress {
    // Stamps the time when a status text containing each marker phrase is shown, and a later match
    // overwrites it. A phrase that never appears leaves its stamp at 0.
    void StatusText(std::string_view text) override
    {
        if (text.find("analysing") != std::string_view::npos) walkStart = Now();
        if (text.find("File Filter Waste") != std::string_view::npos) filterStart = Now();
        if (text.find("preparing a report") != std::string_view::npos) filterEnd = Now();
    }
    double walkStart = 0, filterStart = 0, filterEnd = 0;
};

// Takes the place of the report. ScanRun hands it the results when the search ends; it only copies
// counts and reads the peak memory, so peakAtReport covers the search alone.
struct CountingHost : ScanRunHost {
    void ActivateNodes(const ScanResults& results, Pacing&, ProgressState&) override
    {
        walked = results.Walk.WalkCount();
        found = results.Found.FoundCount();
        // Reserved bytes of the walk store and path store together, later divided by the walked
        // file count.
        storeBytes = results.Walk.BytesReserved() + results.Paths().BytesReserved();
        peakAtReport = PeakBytes();
    }
    long walked = 0, found = 0;
    size_t storeBytes = 0;
    long peakAtReport = 0;
};

// Names and locations are '|'-separated lists, and each listed flag sets its MatchFlags entry.
void AddScan(ScanRegistry& registry, const char* name, std::initializer_list<ScanMatch::Index> flags,
             const char* names, const char* locations = "", bool subfolders = false, int32_t size = 0)
{
    ScanDef def;
    def.Name = name;
    def.CategoryIndex = 1;
    for (ScanMatch::Index f : flags) def.MatchFlags[f] = true;
    def.NameList = names;
    def.LocationList = locations;
    def.IncludeSubfolders = subfolders;
    def.SizeValue = size;
    def.Selected = true;
    // The 64 override slots match registry.OverrideSlots, set at the end of BuiltInRegistry.
    def.Overrides = FlagList(0, 64);
    registry.Scans.Append(std::move(def));
}

// The usual waste scans: locations first (InitOrder sorts them), then names and extensions.
void BuiltInRegistry(ScanRegistry& registry)
{
    using M = ScanMatch;
    Category cat;
    cat.Name = "Waste";
    registry.Categories.Append(cat);
    AddScan(registry, "Temp Folder File#", {M::MatchLocation}, "", "%wintempdir%|%localdrives%Temp", true);
    AddScan(registry, "User Temp File#", {M::MatchLocation}, "", "%localdrives%Users\\user0\\AppData\\Local\\Temp", true);
    AddScan(registry, "Browser Cache File#", {M::MatchLocation}, "", "%localdrives%Users\\user1\\AppData\\Local\\Cache", true);
    AddScan(registry, "Prefetch File#", {M::MatchLocation, M::MatchExtension}, "PF", "%windir%Prefetch");
    AddScan(registry, "Recent Shortcut#", {M::MatchLocation, M::MatchExtension}, "LNK",
            "%localdrives%Users\\user0\\Recent|%localdrives%Users\\user1\\Recent");
    AddScan(registry, "System Log#", {M::MatchLocation, M::MatchExtension}, "LOG|TXT", "%windir%Logs", true);
    // MatchSizeAbove with 4000000 selects LOG files above that size.
    AddScan(registry, "Large Log File#", {M::MatchExtension, M::MatchSizeAbove}, "LOG", "", false, 4000000);
    // MatchSizeEqual with 0 selects empty TXT and LOG files.
    AddScan(registry, "Empty Text File#", {M::MatchExtension, M::MatchSizeEqual}, "TXT|LOG", "", false, 0);
    AddScan(registry, "Thumbnail Cache#", {M::MatchName}, "THUMBS.DB|EHTHUMBS.DB|DESKTOP.TMP");
    AddScan(registry, "Temporary File#", {M::MatchExtension}, "TMP|TEMP|$$$|~MP|_MP");
    AddScan(registry, "Backup File#", {M::MatchExtension}, "BAK|OLD|BK!|BKP|SAV|WBK");
    AddScan(registry, "Office Owner File#", {M::MatchNamePrefix}, "~$");
    AddScan(registry, "Tilde File#", {M::MatchNamePrefix}, "~");
    AddScan(registry, "Resource Fork#", {M::MatchNamePrefix}, "._");
    AddScan(registry, "Log File#", {M::MatchExtension}, "LOG|LG_");
    AddScan(registry, "Memory Dump#", {M::MatchExtension}, "DMP|MDMP|HDMP");
    AddScan(registry, "Disk Check Fragment#", {M::MatchExtension}, "CHK");
    AddScan(registry, "Trace File#", {M::MatchExtension}, "ETL|TRACE|WER");
    AddScan(registry, "Partial Download#", {M::MatchExtension}, "PART|CRDOWNLOAD|DOWNLOAD|!UT|PARTIAL");
    AddScan(registry, "Help Index#", {M::MatchExtension}, "GID|FTS|FTG");
    AddScan(registry, "Cache File#", {M::MatchExtension}, "CACHE");
    AddScan(registry, "Setup Log#", {M::MatchName}, "SETUPLOG.TXT|SETUPAPI.LOG|SETUPACT.LOG|SETUPERR.LOG");
    AddScan(registry, "Crash Report#", {M::MatchNameContains}, "CRASHDUMP|MINIDUMP");
    AddScan(registry, "Debug Symbol#", {M::MatchExtension}, "DBG");
    AddScan(registry, "Clipboard File#", {M::MatchExtension}, "CLP");
    AddScan(registry, "Scan Disk Log#", {M::MatchName}, "SCANDISK.LOG|CHKLIST.MS|MSCREATE.DIR");
    registry.OverrideSlots = 64;
}

} // namespace

int main(int argc, char** argv)
{
    bench::TreeArgs args;
    if (!bench::ParseTreeArgs(argc, argv, args)) return 1;
    const std::string& tree = args.tree;
    const std::string& programFolder = args.programFolder;

    // Returns the home directory holding the mapped drive, or an empty string on failure. It is
    // removed once the figures are printed.
    const std::string home = bench::MapTreeAsDrive(tree, programFolder);
    if (home.empty()) return 1;

    QuietMessages messages;
    PrintingCrash crash;
    const char* app = programFolder.empty() ? "C:\\" : "P:\\";
    Folders folders{app, "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "C:\\WINDOWS\\TEMP\\", app};
    ScanRegistry registry;
    if (programFolder.empty()) {
        BuiltInRegistry(registry);
        if (!InitOrder(registry, folders, crash)) return 2;
    } else {
        // The loader's abort callback ends the program with code 2, the same code as a failed
        // load.
        RegistryLoadHooks hooks{messages, crash, [] { std::exit(2); }, {}, false};
        if (LoadRegistry(registry, folders, hooks) != RegistryLoadResult::Loaded) return 2;
    }
    // Every scan takes part, as in a search of all categories.
    for (int s = 1; s <= registry.Scans.Count(); ++s) registry.Scans[s].Active = true;

    ScanResults results;
    std::vector<DriveRow> drives{{"C:", true}};
    KernelSettings settings;   // "ScanSpeed" 1, the default
    SystemClock clock;
    PacingView view;
    Pacing pacing(clock, view);
    TimingSink sink;
    CountingHost host;
    ScanRun run(ScanRunContext{registry, results, drives, folders.AppFolder, settings, nullptr, messages, clock, crash,
                               pacing, sink, host});

    // Peak growth is measured from here, so memory in use before the search is left out. Example:
    // 40 MB resident now and a 140 MB peak over 1,000,000 walked files gives 104857600 / 1000000,
    // about 104.9 bytes per file.
    const long residentBefore = ResidentBytes();
    const double start = Now();
    run.InitScan(false);
    // The whole search runs inside this call, and the sink and host receive their calls during it.
    const ScanRun::Outcome outcome = run.StartScan();
    const double end = Now();
    if (outcome != ScanRun::Outcome::Completed) return 3;

    const long peakDelta = PeakBytes() - residentBefore;
    // Walking no files yields 0 rather than a division by zero.
    const double perFile = host.walked ? double(peakDelta) / double(host.walked) : 0;
    std::printf("scans %d files %ld folders %d found %ld\n", registry.Scans.Count(), host.walked,
                results.DriveTable[1].TotalFolders, host.found);
    std::printf("walk_s %.3f filter_s %.3f total_s %.3f\n", sink.filterStart - sink.walkStart,
                sink.filterEnd - sink.filterStart, end - start);
    std::printf("peak_bytes_per_file %.1f store_bytes_per_file %.1f\n", perFile,
                host.walked ? double(host.storeBytes) / double(host.walked) : 0);
    std::filesystem::remove_all(home);
    return 0;
}
