/*
 * Builds one named state of the fixture's Scan Report window so it can be looked at. The
 * constructor loads the icons, opens the report, marks two files, selects an entry, clicks a
 * detail tab and, for the tool states, creates the tool window, which the scene owns. ToolWindow
 * returns whichever tool the state made. OpenMenu is called later, once the window is shown, and
 * it presses a menu header and hovers one row. A state name missing from the maps below gives the
 * opened report with nothing selected.
 */
#include "ReportScene.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

#include "kernel/Pictures.h"
#include "report/DetailsPanel.h"
#include "report/ReportMenuBar.h"
#include "report/frmHiddenList.h"
#include "report/frmSafeWizard.h"
#include "report/frmTagSet.h"

namespace vl::report {

// A state ending in -long builds the fixture with the long names for small.tmp, and the suite
// picture becomes the fixture's program icon.
ReportScene::ReportScene(const QString& state, const QString& art)
    : state_(state),
      fixture_(vl::SuitePicture(QStringLiteral("report-1")), state.endsWith(QLatin1String("-long"))
                                                                  ? ReportWindowFixture::Names::Long
                                                                  : ReportWindowFixture::Names::Short)
{
    ReportWindowFixture& f = fixture_;
    // The program offers all its tools: no item is greyed for want of its window.
    f.host.tools = ~ReportTools(0);
    for (const char* icon : {"temporary", "logs", "default"}) {
        QFile file(art + QLatin1Char('/') + QString::fromLatin1(icon) + QStringLiteral(".ico"));
        // An icon file that is missing is skipped, which leaves that icon name unregistered rather
        // than making the scene fail.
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
    // The cover state stops before Open, so the window shows no scan results.
    if (state == QLatin1String("cover")) return;

    f.Open();
    // deleted.log gets its delete tag and locked.log is locked before anything is selected, so
    // every state that shows the tree shows both marks.
    f.report.SetTagOf(f.EntryOf("deleted"), kTagDelete, false);
    f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf("locked")));
    // Maps a state to the fixture entry it selects: properties-log selects locked.log, while the
    // menu states and legend select small.tmp.
    const QMap<QString, QString> entries{{"category", "category"},     {"scan", "scan"},
                                         {"problem", "small"},         {"properties", "small"},
                                         {"properties-long", "small"}, {"properties-log", "locked"},
                                         {"wizard", "small"},          {"legend", "small"},
                                         {"editmenu", "small"},        {"filemenu", "small"},
                                         {"helpmenu", "small"}};
    if (entries.contains(state)) f.window->Select(f.EntryOf(entries[state]));
    // Any properties state clicks tab 1 and wizard clicks tab 2. Emitting tabBarClicked makes the
    // panel react as it would to a click, which setting the index alone would not signal.
    const int tab = state.startsWith(QLatin1String("properties")) ? 1 : state == QLatin1String("wizard") ? 2 : -1;
    if (tab >= 0) emit f.window->Details()->Tabs()->tabBarClicked(tab);
    f.window->Tree()->expandAll();

    if (state.startsWith(QLatin1String("tagwizard"))) {
        tagWizard_ = std::make_unique<frmSafeWizard>(
            TagWizardContext{f.report, f.settings, f.store, f.messages.service}, f.window.get());
        // The state's suffix picks the wizard page. For -search, the delete slider is set to 60
        // and Begin runs 300 ms later, after the window is up. The wizard is the timer's context,
        // so the call is dropped if the wizard is destroyed first.
        tagWizard_->StartWizard(1);
        if (state.endsWith(QLatin1String("advanced"))) tagWizard_->Tabs()->setCurrentIndex(frmSafeWizard::Advanced);
        if (state.endsWith(QLatin1String("attributes")))
            tagWizard_->Tabs()->setCurrentIndex(frmSafeWizard::FileAttributes);
        if (state.endsWith(QLatin1String("search"))) {
            tagWizard_->DeleteSlider()->setValue(60);
            frmSafeWizard* wizard = tagWizard_.get();
            QTimer::singleShot(300, wizard, [wizard] { wizard->Begin(); });
        }
    } else if (state == QLatin1String("find")) {
        find_ = std::make_unique<frmTagSet>(f.report, f.window.get());
        find_->ShowFor(f.report.Tree().PositionOf(f.EntryOf(QStringLiteral("scan"))));
        find_->CandidateOption(FindCandidates::FreeTags)->click();
        find_->CriterionOption(FindCriterion::EndingWith)->click();
        find_->MatchText()->setText(QStringLiteral(".tmp"));
    } else if (state == QLatin1String("locklist")) {
        // Locks small.tmp as well as locked.log, so the hidden list has more than one entry, and
        // then selects its first row.
        f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf(QStringLiteral("small"))));
        lockList_ = std::make_unique<frmHiddenList>(f.report, f.window.get());
        lockList_->ShowList();
        lockList_->List()->item(0)->setSelected(true);
    }
}

ReportScene::~ReportScene() = default;

// The constructor's branches exclude one another, so at most one tool exists; when none was made,
// the result is null.
QWidget* ReportScene::ToolWindow() const
{
    if (tagWizard_) return tagWizard_.get();
    if (find_) return find_.get();
    return lockList_.get();
}

QList<orlunde::frmMenu*> ReportScene::OpenMenu()
{
    static const QMap<QString, int> headers{{QStringLiteral("filemenu"), ReportMenuBar::File},
                                            {QStringLiteral("editmenu"), ReportMenuBar::Edit},
                                            {QStringLiteral("helpmenu"), ReportMenuBar::Help}};
    // Only the three menu states open a menu; every other state gets an empty list.
    if (!headers.contains(state_)) return {};
    const int header = headers[state_];
    ReportMenuBar* bar = Window().Menus();
    // As a click on the header: the header lit, its popup below it.
    bar->PressHeader(header);
    // If pressing the header opened no popup, nothing is hovered.
    if (bar->OpenMenus().isEmpty()) return {};
    // The pointer rests on the File menu's third row (its submenu opens) or on the Help menu's
    // tutorial.
    orlunde::frmMenu* popup = bar->OpenMenus()[0];
    const auto& rows = popup->Layout().rows;
    // File hovers row index 2, its third row. Help searches for the row shown as "Quick Tutorial"
    // and keeps the last match. Edit leaves rest at -1 and hovers nothing.
    int rest = header == ReportMenuBar::File ? 2 : -1;
    for (int i = 0; header == ReportMenuBar::Help && i < rows.size(); ++i)
        if (rows[i].shown == QLatin1String("Quick Tutorial")) rest = i;
    // The bounds check covers a menu with fewer rows or no tutorial row. The move is sent at once,
    // at the row's centre in both popup and global coordinates.
    if (rest >= 0 && rest < rows.size()) {
        const QPoint row = rows[rest].rect.center();
        QMouseEvent move(QEvent::MouseMove, QPointF(row), QPointF(popup->mapToGlobal(row)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &move);
    }
    // The open menus are read again after the hover, because hovering the File row may have opened
    // a submenu popup.
    return bar->OpenMenus();
}

} // namespace vl::report
