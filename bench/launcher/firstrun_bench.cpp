// The first-run configuration's search of the fixed disks for the marker files of every
// folder scan, over one tree mapped as drive C:, with an event pump between folders as the
// window has. Run by hand (see run_bench.sh); never part of the test suite.
//
// Usage: firstrun_bench TREE PROGRAM_FOLDER
//   PROGRAM_FOLDER holds the shipped "vlpro.dat" and "vlreg.dat" (build/dist).

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/Messages.h"
#include "launcher/CustomFilters.h"
#include "platform/Drives.h"
#include "platform/Registry.h"
#include "scanreg/RegistryLoader.h"

namespace {

using namespace vl;

struct QuietMessages : Messages {
    void ShowMessage(std::string_view text, std::string_view, uint32_t) override
    {
        std::fprintf(stderr, "message: %.*s\n", int(text.size()), text.data());
    }
    bool AskQuestion(std::string_view, std::string_view, uint32_t) override { return true; }
};

struct PrintingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& r) override
    {
        std::fprintf(stderr, "crash in %s: %s\n", r.location.c_str(), r.description.c_str());
        std::exit(2);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TREE PROGRAM_FOLDER\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    const std::string tree = std::filesystem::absolute(argv[1]).string();
    const std::string programFolder = std::filesystem::absolute(argv[2]).string();

    char home[] = "/tmp/vl-bench-home-XXXXXX";
    if (!mkdtemp(home)) return 1;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) setenv(var, home, 1);
    using namespace vl::platform;
    const char* key = "Software\\Velmora\\Drives";
    Registry::CreateKey(HKEY_CURRENT_USER, key);
    Registry::SetValue(HKEY_CURRENT_USER, key, "Exclusive", RegValue{REG_DWORD, {}, 1});
    Registry::SetValue(HKEY_CURRENT_USER, key, "C", RegValue{REG_SZ, tree, 0});
    Registry::SetValue(HKEY_CURRENT_USER, key, "P", RegValue{REG_SZ, programFolder, 0});
    Registry::SetValue(HKEY_CURRENT_USER, key, "P.Type", RegValue{REG_DWORD, {}, DRIVE_RAMDISK});
    Drives::Get().Reload();

    QuietMessages messages;
    PrintingCrash crash;
    Folders folders{"P:\\", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM32\\", "C:\\WINDOWS\\TEMP\\"};
    ScanRegistry registry;
    RegistryLoadHooks hooks{messages, crash, [] { std::exit(2); }, {}, true};
    if (LoadRegistry(registry, folders, hooks) != RegistryLoadResult::Loaded) return 2;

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
