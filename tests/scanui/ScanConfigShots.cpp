// Shows the advanced scan settings, the browse window or the folder search, with the shipped
// scan registry, for looking at them (under Xvfb, at QT_SCALE_FACTOR 1 and 2). Not a test: run
// by hand; it ends after the given seconds.
//
//   scan_config_shots config|config-folder|config-off|browse|search [seconds]

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include "kernel/Clock.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "platform/Drives.h"
#include "scan/DirFind.h"
#include "scan/frmScan.h"
#include "scan/frmScanConfig.h"
#include "scanreg/RegistryLoader.h"
#include "scanreg/ScanRegistry.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

using namespace vl;

namespace {

// Crash reports are dropped here, so a fault raised while the registry loads is not recorded
// anywhere during this viewing run.
struct NoCrash : CrashReporter {
    void ReportCrash(const ErrorRecord&) override {}
};

// The category and row of the first scan that searches an application's folder.
std::pair<int, int> FirstFolderScan(const ScanRegistry& registry)
{
    // Categories and scans are both indexed from 1. The row counts only the scans of category c,
    // so it is that scan's position in the category's list. The first category holding a folder
    // scan wins.
    for (int c = 1; c <= registry.Categories.Count(); ++c) {
        int row = 0;
        for (int i = 1; i <= registry.Scans.Count(); ++i) {
            if (registry.Scans[i].CategoryIndex != c) continue;
            if (registry.Scans[i].Has(ScanMatch::MatchUserFolder)) return {c, row};
            ++row;
        }
    }
    // With no folder scan in any category, the first row of the first category is shown.
    return {1, 0};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("config");
    // Defaults to 30 seconds. A non-number argument gives 0 from atoi, so the window quits as soon
    // as the event loop starts.
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    test::TestHome home;
    const auto c = home.MakeDrive('C');
    home.MakeDrive('D');
    // These folders on C: give the browse window something to list. The config-folder and browse
    // states both point into the Mail Reader folder.
    for (const char* folder : {"Program Files/Mail Reader/Cache", "Program Files/Viewer", "Users/ann/Documents", "Temp"})
        std::filesystem::create_directories(c / folder);
    const auto p = home.MakeDrive('P', 6);
    // The registry files are copied from the distribution folder onto drive P:, where LoadRegistry
    // finds them through the Folders below.
    for (const char* name : {"vlpro.dat", "vlreg.dat"}) std::filesystem::copy_file(test::DistFolder() / name, p / name);

    test::ScriptedMessages messages;
    NoCrash crash;
    ScanRegistry registry;
    Folders folders{"P:\\", "C:\\USR\\", "C:\\USR\\LIB\\", "C:\\TEMP\\", "P:\\"};
    LoadRegistry(registry, folders, RegistryLoadHooks{messages.service, crash, [] {}, {}, false});
    KernelSettings settings;
    SettingsStore store;
    SystemClock clock;

    // Computed before the branch, though only the config-folder state uses it.
    const auto [category, row] = FirstFolderScan(registry);
    std::unique_ptr<QWidget> window;
    if (state.startsWith(QStringLiteral("config"))) {
        auto config = std::make_unique<scan::frmScanConfig>(scan::ScanConfigContext{
            registry, store, messages.service,
            scan::WindowFolderFinders({clock, store, messages.service, settings, registry, crash}, nullptr), {}});
        if (state == QStringLiteral("config-folder")) {
            ScanDef* folderScan = nullptr;
            // Looks only inside the chosen category and takes its first folder scan, which is the
            // scan at the chosen row.
            for (int i = 1; i <= registry.Scans.Count() && !folderScan; ++i)
                if (registry.Scans[i].CategoryIndex == category && registry.Scans[i].Has(ScanMatch::MatchUserFolder))
                    folderScan = &registry.Scans[i];
            // The empty first entry puts the path at index 1 of Locations, the index the window
            // tests read it from.
            if (folderScan) folderScan->Locations = {"", "C:\\Program Files\\Mail Reader\\Cache"};
            // The category is ticked so its scan list is enabled; an unticked category leaves the
            // list disabled.
            registry.Categories[category].Selected = true;
            config->ShowAdvanced(category);
            // Selecting the folder scan's row brings up its folder panel instead of the no-options
            // panel.
            config->ScanList()->setCurrentRow(row);
        } else {
            // Only config-off unticks the first category before the window opens. Plain config
            // keeps the state as loaded.
            if (state == QStringLiteral("config-off")) registry.Categories[1].Selected = false;
            config->ShowAdvanced(1);
        }
        window = std::move(config);
    } else if (state == QStringLiteral("browse")) {
        auto browse = std::make_unique<scan::DirFind>(messages.service);
        browse->OpenAt("C:\\Program Files\\Mail Reader");
        window = std::move(browse);
    } else {
        auto search = std::make_unique<scan::frmScan>(clock, store, messages.service, settings);
        // The first scan's plural name fills the search window's title and text.
        const std::string plural = DisplayName(registry.Scans[1].Name, true);
        search->PrepareCompact(scan::WindowMode::FolderSearch, "Finding " + plural,
                               "Velmora Professional is attempting to find the folder location of " + plural + "...",
                               "Please wait...");
        search->PhaseBar(120, 500);
        window = std::move(search);
    }
    window->move(40, 40);
    window->show();
    // Ends the run after the given seconds, so no one has to close the window.
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
