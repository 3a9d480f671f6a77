// Shows the options window on one tab, for looking at it (under Xvfb, at QT_SCALE_FACTOR 1
// and 2). Not a test: run by hand; it ends after the given seconds.
//
//   options_shots report|system|exclusions|scans [seconds]

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "options/frmOptions.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

using namespace vl;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString tab = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("report");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    test::TestHome home;
    const auto c = home.MakeDrive('C');
    std::filesystem::create_directories(c / "home/ann/.cache");
    test::TestHome::WriteFile(c / "app/exclude.lst", "c:\\home\\ann\\.cache\\\r\nc:\\temp\\keep.log\r\nthumbs.db\r\n");
    KernelSettings settings;
    settings.HiColor = 0xC06020;
    SettingsStore store;
    test::ScriptedMessages messages;
    options::frmOptions window(settings, store, messages.service, "C:\\app\\");
    const QStringList tabs{"report", "system", "exclusions", "scans"};
    window.Tabs()->setCurrentIndex(std::max(0, int(tabs.indexOf(tab))));
    window.move(40, 40);
    window.show();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
