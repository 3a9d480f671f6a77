// The Scan Report window against the report engine alone, run by hand:
//
//   report_window_bench [n...]   reports of 50,000, 100,000 and 200,000 found files (or the sizes
//                                given): the same building, tagging and removing done by the
//                                engine alone and with the window showing the report (offscreen,
//                                one scan of n/6 files open in the tree), in processor seconds,
//                                with the window's ratio to the engine; then the time to select
//                                a file and to switch its details tabs at that size
//
// Each size is run twice and the faster time of each step kept: the machine is shared.

#include <QApplication>
#include <QTabBar>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ReportBenchFiles.h"
#include "kernel/Clock.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "platform/Desktop.h"
#include "report/DetailsPanel.h"
#include "report/FindAndTag.h"
#include "report/ScanReport.h"
#include "report/TagWizard.h"
#include "report/frmResults.h"
#include "scan/Pacing.h"
#include "scan/ScanRun.h"
#include "support/TestHome.h"

namespace {

using namespace vl;
using namespace vl::bench;

struct Host : report::ReportWindowHost {
    void ShowWizard() override {}
    void ShutDown() override {}
    void ShowAbout() override {}
};

struct Times {
    double build = 0, tag = 0, remove = 0;
    double select = 0, properties = 0, wizard = 0;   // milliseconds per operation, window only
};

Times Run(const std::filesystem::path& drive, int n, bool window)
{
    ScanRegistry registry;
    FillRegistry(registry);
    KernelSettings settings;
    settings.ShowLegend = false;
    SettingsStore store;
    SilentMessages messages;
    AbortOnCrash crash;
    report::ScanReport report(registry, settings, messages, crash, "C:\\app\\hidlist.dat");
    FakeClock clock;
    scan::PacingView pacingView;
    scan::Pacing pacing(clock, pacingView);
    scan::ScanResults results;
    MakeFiles(drive, n, results, false);
    Host host;
    std::unique_ptr<report::frmResults> frm;
    if (window) {
        frm = std::make_unique<report::frmResults>(report::ReportWindowContext{
            report, results, registry, settings, store, messages, Folders{"C:\\app\\", "C:\\", "C:\\", "C:\\", "C:\\app\\"}, host,
            nullptr, QIcon()});
        frm->show();
        QCoreApplication::processEvents();
    }
    auto events = [&] {
        if (window) QCoreApplication::processEvents();
    };

    Times t;
    t.build = CpuSeconds([&] {
        if (!report.ActivateNodes(results, pacing)) std::exit(3);
        if (window) {
            scan::CompletedScan run;
            run.tabs = scan::ReportTabs(results, false);
            frm->ScanCompleted(run);
        }
        events();
    });
    if (report.Tree().Count() != n + 10) std::exit(6);
    // The user opens the first scan: its n/6 files become rows of the view.
    const report::EntryId firstScan = report.Tree().FindKey("scnTMP File#");
    if (window) {
        frm->Tree()->expand(frm->Model()->IndexOf(firstScan));
        events();
    } else {
        report.Tree().SetExpanded(firstScan, true);
    }

    t.tag = CpuSeconds([&] {
        // The search's own yields are its window's business (they cost the same with or
        // without this one); the report's window follows once the batch ends.
        TagReport(report, settings);
        events();
        // One by one, as Enter and F3 do, with the view repainting in between.
        for (int i = 1; i < 3000; i += 6) {
            report.ToggleTag(report.Tree().PositionOf(report.Tree().FindText(PathOf(i))));
            if (i % 60 == 1) events();
        }
        events();
    });

    t.remove = CpuSeconds([&] {
        // Every fourth file leaves the report by its path in one batch, as removal does it.
        report.Tree().LockUpdates();
        for (int i = 0; i < n; i += 4) report.SetTagOf(report.Tree().FindText(PathOf(i)), report::kTagRemove, true);
        report.Tree().UnlockUpdates();
        report.SetTag(-1, 0, false);
        events();
        // And a few alone, as a file found gone does.
        for (int i = 1; i < 600; i += 6) report.RefreshEntrySize(report.Tree().FindText(PathOf(i)));
        events();
    });
    if (!window) return t;

    // Selecting files of the open scan, and switching the details tabs of one.
    constexpr int kSelections = 200;
    std::vector<report::EntryId> files;
    for (int i = 2; files.size() < kSelections; i += 6) files.push_back(report.Tree().FindText(PathOf(i)));
    t.select = CpuSeconds([&] {
        for (report::EntryId id : files) {
            frm->Select(id);
            events();
        }
    }) * 1000 / kSelections;
    QTabBar* tabs = frm->Details()->Tabs();
    t.properties = CpuSeconds([&] {
        for (int i = 0; i < kSelections; ++i) {
            emit tabs->tabBarClicked(1);
            emit tabs->tabBarClicked(0);
        }
    }) * 1000 / kSelections;
    t.wizard = CpuSeconds([&] {
        for (int i = 0; i < kSelections; ++i) {
            emit tabs->tabBarClicked(2);
            emit tabs->tabBarClicked(0);
        }
    }) * 1000 / kSelections;
    return t;
}

Times Best(const std::filesystem::path& drive, int n, bool window)
{
    const Times a = Run(drive, n, window), b = Run(drive, n, window);
    return {std::min(a.build, b.build),   std::min(a.tag, b.tag),
            std::min(a.remove, b.remove), std::min(a.select, b.select),
            std::min(a.properties, b.properties), std::min(a.wizard, b.wizard)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {50000, 100000, 200000};

    std::printf("%8s %22s %22s %22s   %s\n", "files", "build: engine window", "tag: engine window",
                "remove: engine window", "window ms: select, properties tab, wizard tab");
    for (int n : sizes) {
        test::TestHome home;
        const auto drive = home.MakeDrive('C');
        std::filesystem::create_directories(drive / "app");
        {
            scan::ScanResults written;
            MakeFiles(drive, n, written);
        }
        const Times engine = Best(drive, n, false);
        const Times window = Best(drive, n, true);
        std::printf("%8d %7.3f %6.3f (%.2f) %7.3f %6.3f (%.2f) %7.3f %6.3f (%.2f)   %.2f %.2f %.2f\n", n, engine.build,
                    window.build, window.build / engine.build, engine.tag, window.tag, window.tag / engine.tag,
                    engine.remove, window.remove, window.remove / engine.remove, window.select, window.properties,
                    window.wizard);
        std::fflush(stdout);
    }
    return 0;
}
