// The first-run configuration's search of the fixed disks for the marker files of every
// folder scan, over one tree mapped as drive C:, with an event pump between folders as the
// window has. Run by hand (see run_bench.sh); never part of the test suite.
//
// Usage: firstrun_bench TREE PROGRAM_FOLDER
//   PROGRAM_FOLDER holds the shipped "vlpro.dat" and "vlreg.dat" (build/dist).

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "kernel/Folders.h"
#include "launcher/CustomFilters.h"
#include "scanreg/RegistryLoader.h"

using namespace vl;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TREE PROGRAM_FOLDER\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    const std::string tree = std::filesystem::absolute(argv[1]).string();
    const std::string programFolder = std::filesystem::absolute(argv[2]).string();

    const std::string home = bench::MapTreeAsDrive(tree, programFolder);
    if (home.empty()) return 1;

    bench::QuietMessages messages;
    bench::PrintingCrash crash;
    Folders folders{"P:\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "C:\\WINDOWS\\TEMP\\", "P:\\"};
    ScanRegistry registry;
    RegistryLoadHooks hooks{messages, crash, [] { std::exit(2); }, {}, true};
    if (LoadRegistry(registry, folders, hooks) != RegistryLoadResult::Loaded) return 2;
    // The shipped folder scans find their folders in the registry; a scan that must be searched
    // for makes the run walk the whole drive, as on a machine where the registry knows nothing.
    ScanDef searched;
    searched.Name = "Searched Application File#";
    searched.MatchFlags[ScanMatch::MatchUserFolder] = true;
    searched.Locations = {"", ""};
    searched.LocationCount = 1;
    searched.MarkerFile1 = "searched.ini";
    registry.Scans.Append(std::move(searched));

    long pumps = 0;
    CustomFilterOptions options;
    options.windowsFolder = folders.WindowsFolder;
    options.doEvents = [&] {
        ++pumps;
        QCoreApplication::processEvents();
    };
    const auto start = std::chrono::steady_clock::now();
    if (!ConfigureCustomFilters(registry, options, crash)) return 3;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int found = 0;
    for (int s = 1; s <= registry.Scans.Count(); ++s)
        if (registry.Scans[s].Has(ScanMatch::MatchUserFolder) && !registry.Scans[s].Locations.at(1).empty()) ++found;
    std::printf("folders %ld scans_with_folder %d\n", pumps, found);
    std::printf("firstrun_s %.3f\n", seconds);
    std::filesystem::remove_all(home);
    return 0;
}
