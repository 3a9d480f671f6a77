// Shows the Scan Report window of the test fixture in one state, for looking at it (under Xvfb,
// at QT_SCALE_FACTOR 1 and 2). Not a test: run by hand.
//
//   report_shots cover|root|category|scan|problem|properties|wizard|legend|editmenu|filemenu [seconds]
//   report_shots tagwizard|tagwizard-advanced|tagwizard-attributes|tagwizard-search|find|locklist [seconds]

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QFile>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

#include "ReportWindowFixture.h"
#include "kernel/Pictures.h"
#include "report/DetailsPanel.h"
#include "report/ReportMenuBar.h"
#include "report/frmHiddenList.h"
#include "report/frmReportLegend.h"
#include "report/frmSafeWizard.h"
#include "report/frmTagSet.h"

using namespace vl::report;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("root");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    ReportWindowFixture f(vl::SuitePicture(QStringLiteral("report-1")));
    // The registry's icons, as the build draws them.
    const QString art = QCoreApplication::applicationDirPath() + QStringLiteral("/../../data/art/");
    for (const char* icon : {"temporary", "logs", "default"}) {
        QFile file(art + QString::fromLatin1(icon) + QStringLiteral(".ico"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        vl::IconEntry entry;
        entry.Name = icon;
        entry.Data = file.readAll().toStdString();
        f.registry.Icons.Append(entry);
    }
    f.registry.Categories[1].IconName = "temporary";
    f.registry.Scans[1].IconName = "temporary";
    f.registry.Scans[2].IconName = "logs";
    f.window->SetDrivePictures({vl::ShowFileIcon("shell32.dll,8", std::nullopt, "C:\\", "C:\\")});
    f.settings.ShowLegend = state == QLatin1String("legend");
    f.window->move(20, 20);
    f.window->resize(900, 620);
    if (state == QLatin1String("cover")) {
        f.window->show();
    } else {
        f.Open();
        f.report.SetTagOf(f.EntryOf("deleted"), kTagDelete, false);
        f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf("locked")));
        const QMap<QString, QString> entries{{"category", "category"}, {"scan", "scan"},       {"problem", "small"},
                                             {"properties", "small"},  {"wizard", "small"}, {"legend", "small"},
                                             {"editmenu", "small"},    {"filemenu", "small"}};
        if (entries.contains(state)) f.window->Select(f.EntryOf(entries[state]));
        const int tab = state == QLatin1String("properties") ? 1 : state == QLatin1String("wizard") ? 2 : -1;
        if (tab >= 0) emit f.window->Details()->Tabs()->tabBarClicked(tab);
        f.window->Tree()->expandAll();
    }
    if (state.endsWith(QLatin1String("menu"))) {
        // Opened as a click on the header opens it, with the File menu's submenu shown too.
        QTimer::singleShot(500, &app, [&f, state] {
            ReportMenuBar* bar = f.window->Menus();
            const int header = state == QLatin1String("editmenu") ? ReportMenuBar::Edit : ReportMenuBar::File;
            const QPoint at = bar->mapToGlobal(QPoint(bar->HeaderLabelRect(header).left() - 6, kMenuBarHeight));
            emit bar->MenuHeaderClick(header, at.x(), at.y());
            if (header != ReportMenuBar::File || bar->OpenMenus().isEmpty()) return;
            orlunde::frmMenu* popup = bar->OpenMenus()[0];
            const QPoint row = popup->Layout().rows[2].rect.center();
            QMouseEvent move(QEvent::MouseMove, QPointF(row), QPointF(popup->mapToGlobal(row)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(popup, &move);
        });
    }
    // The report's tool windows over it.
    std::unique_ptr<frmSafeWizard> tagWizard;
    std::unique_ptr<frmTagSet> find;
    std::unique_ptr<frmHiddenList> lockList;
    if (state.startsWith(QLatin1String("tagwizard"))) {
        tagWizard = std::make_unique<frmSafeWizard>(TagWizardContext{f.report, f.settings, f.store, f.messages.service},
                                                    f.window.get());
        tagWizard->StartWizard(1);
        tagWizard->move(120, 100);
        if (state.endsWith(QLatin1String("advanced"))) tagWizard->Tabs()->setCurrentIndex(frmSafeWizard::Advanced);
        if (state.endsWith(QLatin1String("attributes")))
            tagWizard->Tabs()->setCurrentIndex(frmSafeWizard::FileAttributes);
        if (state.endsWith(QLatin1String("search"))) {
            tagWizard->DeleteSlider()->setValue(60);
            QTimer::singleShot(300, tagWizard.get(), [&tagWizard] { tagWizard->Begin(); });
        }
    } else if (state == QLatin1String("find")) {
        find = std::make_unique<frmTagSet>(f.report, f.window.get());
        find->ShowFor(f.report.Tree().PositionOf(f.EntryOf(QStringLiteral("scan"))));
        find->CandidateOption(FindCandidates::FreeTags)->click();
        find->CriterionOption(FindCriterion::EndingWith)->click();
        find->MatchText()->setText(QStringLiteral(".tmp"));
        find->move(120, 100);
    } else if (state == QLatin1String("locklist")) {
        f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf(QStringLiteral("small"))));
        lockList = std::make_unique<frmHiddenList>(f.report, f.window.get());
        lockList->ShowList();
        lockList->List()->item(0)->setSelected(true);
        lockList->move(120, 100);
    }
    std::printf("%d\n", int(QApplication::applicationPid()));
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
