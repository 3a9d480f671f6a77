// Shows a window of the removal over the report window's fixture, for looking at it (under Xvfb,
// at QT_SCALE_FACTOR 1 and 2). Not a test: run by hand; it ends after the given seconds.
//
//   removal_shots confirm|single|progress|report [seconds]

#include <QApplication>
#include <QTimer>

#include "ReportWindowFixture.h"
#include "removal/RemovalWindows.h"

using namespace vl;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("confirm");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    QTimer::singleShot(seconds * 1000, [] { std::_Exit(0); });
    report::ReportWindowFixture f;
    f.Open();
    f.window->move(20, 20);
    f.window->resize(900, 620);
    f.window->show();
    for (const char* name : {"small", "free", "deleted"})
        f.report.SetTag(f.report.Tree().PositionOf(f.EntryOf(name)), report::kTagDelete, true);
    removal::RemovalWindows windows({f.report, f.settings, f.store, f.messages.service, f.clock, f.window.get()});
    if (state == QLatin1String("confirm")) {
        windows.Open(report::ReportCommand::DeleteReport, 1);
    } else if (state == QLatin1String("single")) {
        windows.Open(report::ReportCommand::DeleteFile, f.report.Tree().PositionOf(f.EntryOf("small")));
    } else if (state == QLatin1String("progress")) {
        // The removal window as it stands half-way through a removal.
        scan::frmScan window(f.clock, f.store, f.messages.service, f.settings);
        window.PrepareCompact(scan::WindowMode::Removal, "Deletion Progress",
                              "Velmora Professional is sending unwanted files and folders to the recycle bin...",
                              "Removing C:\\junk\\free.tmp");
        window.PhaseBar(2, 4);
        window.Centre();
        window.show();
        return app.exec();
    } else {
        windows.StartDeletion({-1, false});   // the report waits for its answer
    }
    return app.exec();
}
