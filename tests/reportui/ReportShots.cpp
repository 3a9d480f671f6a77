// Shows the Scan Report window of the test fixture in one state, for looking at it (under Xvfb,
// at QT_SCALE_FACTOR 1 and 2). Not a test: run by hand.
//
//   report_shots cover|root|category|scan|problem|properties|properties-long|properties-log|wizard|legend [seconds]
//   report_shots editmenu|filemenu|helpmenu [seconds]
//   report_shots tagwizard|tagwizard-advanced|tagwizard-attributes|tagwizard-search|find|locklist [seconds]

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ReportScene.h"

using namespace vl::report;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("root");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    // The registry's icons, as the build draws them.
    ReportScene scene(state, QCoreApplication::applicationDirPath() + QStringLiteral("/../../data/art"));
    scene.Window().move(20, 20);
    scene.Window().resize(900, 620);
    scene.Window().show();
    if (QWidget* tool = scene.ToolWindow()) tool->move(120, 100);
    // The menu opens once the window is on screen, where a click on its header would open it.
    QTimer::singleShot(500, &app, [&scene] { scene.OpenMenu(); });
    std::printf("%d\n", int(QApplication::applicationPid()));
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
