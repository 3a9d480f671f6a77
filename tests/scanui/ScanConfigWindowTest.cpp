// The advanced scan settings with their real widgets, finding folders through the real scan
// window and browse window, over drives of a temporary home.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "controls/Btn.h"
#include "kernel/SettingsStore.h"
#include "platform/Registry.h"
#include "scan/DirFind.h"
#include "scan/ScanFixture.h"
#include "scan/frmScan.h"
#include "scan/frmScanConfig.h"
#include "support/TabChain.h"

using namespace vl;
using namespace vl::scan;
using vl::test::TestHome;

namespace {

// The scans of AddScanChoices on drive C:.
struct ConfigWindow : vl::scan::test::ScanFixture {
    // AddScanChoices gives the first tab, "Cache", three scans: Plain Files, Viewer Caches and
    // Editor Caches on rows 0 to 2. It gives the second tab, "Log", two scans. The tests below
    // start with the first two Cache scans ticked.
    ConfigWindow()
    {
        c = Drive('C');
        vl::scan::test::AddScanChoices(registry);
    }
    frmScanConfig& Open(int tab = 1)
    {
        // Each Open builds a fresh window and destroys the one before it. The apply callback
        // counts every "&Apply" or "&Okay" in applied.
        window = std::make_unique<frmScanConfig>(ScanConfigContext{
            registry, store, messages.service,
            WindowFolderFinders({clock, store, messages.service, settings, registry, crash}, nullptr),
            [this] { ++applied; }});
        window->ShowAdvanced(tab);
        return *window;
    }
    // Gives one character per row of the current tab's scan list, 'x' ticked and '.' not. For
    // example, "xx." means rows 0 and 1 are ticked and row 2 is not.
    QString Ticks() const
    {
        QString ticks;
        for (int i = 0; i < window->ScanList()->count(); ++i)
            ticks += window->ScanList()->item(i)->checkState() == Qt::Checked ? QLatin1Char('x') : QLatin1Char('.');
        return ticks;
    }
    void Tick(int row, bool ticked)
    {
        // Setting the check state directly goes through the window's own change handling, so its
        // tick rules and messages still apply.
        window->ScanList()->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    QString Location() const { return window->ScanLocation()->text(); }
    // Empty when no message has been shown yet.
    std::string LastMessage() const { return messages.presenter.shown.empty() ? "" : messages.presenter.shown.back().text; }
    // Scans[3] is Editor Caches, row 2 of the Cache tab's scan list.
    ScanDef& Editor() { return registry.Scans[3]; }

    std::filesystem::path c;
    SettingsStore store;
    std::unique_ptr<frmScanConfig> window;
    int applied = 0;
};

// Runs `act` on the browse window once it is up.
void WhenBrowsing(std::function<void(DirFind&)> act)
{
    // The timer is set before the click that opens the modal browse window. It fires once that
    // window's own event loop runs, so act gets the window that is up.
    QTimer::singleShot(0, [act] {
        auto* browse = qobject_cast<DirFind*>(QApplication::activeModalWidget());
        QVERIFY(browse);
        act(*browse);
    });
}

// Closes the folder search's scan window as soon as it shows.
void CloseTheSearch()
{
    // Fires inside the folder search's modal loop and closes whichever scan window is visible,
    // which ends the search.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* search = qobject_cast<frmScan*>(w); search && search->isVisible()) search->close();
    });
}

} // namespace

class ScanConfigWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // init runs before every test slot, so every test runs with a press delay of 0.
    void init() { orlunde::Btn::SetPressDelay(0); }

    void ticksFollowTheRules()
    {
        ConfigWindow f;
        frmScanConfig& w = f.Open();
        QCOMPARE(w.windowTitle(), QStringLiteral("Advanced Scan Configuration"));
        QCOMPARE(w.Tabs()->count(), 2);
        QCOMPARE(w.Tabs()->tabText(1), QStringLiteral("Log#"));
        QCOMPARE(w.CategoryTitle()->text(), QStringLiteral("Cache"));
        QCOMPARE(f.Ticks(), QStringLiteral("xx."));
        QCOMPARE(w.ScanList()->currentRow(), 0);

        // A folder scan without its folder is unticked again, with the message.
        f.Tick(2, true);
        // Editor Caches has no folder location, so its tick is taken back and the scan stays
        // unselected.
        QCOMPARE(f.Ticks(), QStringLiteral("xx."));
        QVERIFY(!f.Editor().Selected);
        QCOMPARE(f.LastMessage(), std::string("You must find the folder location of Editor Caches first!"));
        QCOMPARE(f.messages.presenter.shown.back().tag, 15u);

        // Unticking the last scan switches the category off.
        f.Tick(0, false);
        // Unticking the second of the two ticked scans leaves none. The category box, the list and
        // the category's Selected flag then all go off.
        f.Tick(1, false);
        QVERIFY(!w.DoCategory()->isChecked());
        QVERIFY(!w.ScanList()->isEnabled());
        QVERIFY(!f.registry.Categories[1].Selected);
        // With the category off, no scan is selected, and neither the no-options panel nor the
        // folder panel shows.
        QCOMPARE(w.ScanTitle()->text(), QStringLiteral("No scan selected"));
        QVERIFY(!w.NoOptionsPanel()->isVisible() && !w.FolderPanel()->isVisible());

        // "Perform these scans" ticks the first scan.
        QTest::mouseClick(w.DoCategory(), Qt::LeftButton, {}, QPoint(6, w.DoCategory()->height() / 2));
        // The click lands 6 pixels from the left edge, on the box of "Perform these scans".
        QVERIFY(w.DoCategory()->isChecked());
        QVERIFY(w.ScanList()->isEnabled());
        // Ticking the category again ticks only its first scan, not the two that were ticked
        // before.
        QCOMPARE(f.Ticks(), QStringLiteral("x.."));
        QVERIFY(f.registry.Categories[1].Selected && f.registry.Scans[1].Selected);
        // This is still the single message from the folder scan above; turning the category on
        // raises none.
        QCOMPARE(f.messages.presenter.shown.size(), size_t(1));
    }

    void panelOfTheSelectedScan()
    {
        ConfigWindow f;
        // Viewer Caches has its BrowseNote cleared. Its panel is then checked for the Auto Find
        // wording and a hidden Browse button, against Editor Caches on row 2.
        f.registry.Scans[2].BrowseNote.clear();
        frmScanConfig& w = f.Open();
        QVERIFY(w.NoOptionsPanel()->isVisible());
        QCOMPARE(w.ScanTitle()->text(), QStringLiteral("Plain Files"));

        w.ScanList()->setCurrentRow(1);
        QVERIFY(w.FolderPanel()->isVisible() && !w.NoOptionsPanel()->isVisible());
        QCOMPARE(w.ScanTitle()->text(), QStringLiteral("Viewer Caches"));
        QCOMPARE(w.TipLocation()->text(), QStringLiteral("Viewer Caches Folder:"));
        // The location field shows the scan's stored folder and cannot be edited.
        QCOMPARE(f.Location(), QStringLiteral("C:\\Viewer"));
        QVERIFY(w.ScanLocation()->isReadOnly());
        QVERIFY(w.FolderInfo()->text().endsWith(QStringLiteral("selecting 'Auto Find'.")));
        QVERIFY(!w.Button(1)->isVisible());
        w.ScanList()->setCurrentRow(2);
        QVERIFY(w.FolderInfo()->text().endsWith(QStringLiteral("manually find Editor Caches.")));
        QVERIFY(w.Button(1)->isVisible());

        // The Log tab starts with its category off and both scans unticked, so no scan is
        // selected.
        w.Tabs()->setCurrentIndex(1);
        QCOMPARE(w.CategoryTitle()->text(), QStringLiteral("Log"));
        QVERIFY(!w.DoCategory()->isChecked());
        QCOMPARE(f.Ticks(), QStringLiteral(".."));
        QCOMPARE(w.ScanTitle()->text(), QStringLiteral("No scan selected"));
    }

    // Tab reads the category side, then the scan's panel (its field named by the label above
    // it), then the buttons below.
    void tabReadsTheSidesThenTheButtons()
    {
        ConfigWindow f;
        frmScanConfig& w = f.Open();
        // The category side is the first tab's title, the category box and the scan list, which
        // the chain names by its class.
        const QStringList category{w.Tabs()->tabText(0), "Perform these scans", "QListWidget"};
        const QStringList buttons{"Okay", "Apply", "Cancel"};
        // Row 0 adds no panel fields to the chain. Row 2 adds the location field, named by its
        // label, and its two buttons.
        const struct {
            int row;
            QStringList panel;
        } rows[] = {
            {0, {}},   // no configurable options
            {2, {"Editor Caches Folder:", "Auto Find", "Browse"}},
        };
        for (const auto& r : rows) {
            w.ScanList()->setCurrentRow(r.row);
            const vl::test::TabChain chain = vl::test::WalkTabChain(&w);
            // Any widget the Tab key never reaches is listed in the failure message.
            QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
            QCOMPARE(chain.visits, category + r.panel + buttons);
        }
    }

    void cancelReturnsToTheLastAppliedState()
    {
        ConfigWindow f;
        frmScanConfig& w = f.Open();
        f.Tick(0, false);
        // With Plain Files unticked, "&Apply" stores the change and calls the apply callback once.
        w.Button(3)->DoClick();   // "&Apply"
        QCOMPARE(f.applied, 1);
        // The default is true, so this passes only if "&Apply" wrote the flag as false.
        QVERIFY(!ReadFlagSetting(f.store, "scnPlain File#", true));
        f.Tick(1, false);   // the category goes off with it
        // "&Cancel" goes back to the state of the last "&Apply", not the state the window opened
        // with.
        w.Button(4)->DoClick();   // "&Cancel"
        QVERIFY(!w.isVisible());
        QVERIFY(!f.registry.Scans[1].Selected);   // as applied
        QVERIFY(f.registry.Scans[2].Selected);    // as before the change after "&Apply"
        QVERIFY(f.registry.Categories[1].Selected);

        // Without "&Apply", closing the window returns to the state it opened with.
        frmScanConfig& again = f.Open();
        f.Tick(1, false);
        // Closing the window acts as "&Cancel".
        again.close();
        QVERIFY(f.registry.Scans[2].Selected && f.registry.Categories[1].Selected);

        // "&Okay" applies and closes.
        frmScanConfig& last = f.Open();
        f.Tick(1, false);
        // Button 2 is "&Okay".
        last.Button(2)->DoClick();
        QVERIFY(!last.isVisible());
        QCOMPARE(f.applied, 2);
        QVERIFY(!f.registry.Categories[1].Selected);
        // Unticking Viewer Caches also turned the category off, and "&Okay" stored both.
        QVERIFY(!ReadFlagSetting(f.store, "scnViewer Cache#", true));
    }

    void browseChecksTheMarkerFilesAndKeepsASubPathThere()
    {
        ConfigWindow f;
        // The marker file must be in the chosen folder, and FolderSubPath is then appended to it.
        f.Editor().MarkerFile1 = "editor.exe";
        f.Editor().FolderSubPath = "Cache";
        TestHome::WriteFile(f.c / "Apps/Editor/editor.exe", "x");
        TestHome::WriteFile(f.c / "Apps/Editor/Cache/editor.exe", "x");
        // Apps/Other holds no marker file, so the check refuses it.
        std::filesystem::create_directories(f.c / "Apps/Other");
        frmScanConfig& w = f.Open();
        w.ScanList()->setCurrentRow(2);

        bool stayed = false;
        WhenBrowsing([&](DirFind& browse) {
            // "Okay" on a folder without the marker shows "Incorrect Folder" and keeps the browse
            // window open. Its Button(1) then closes the window with no folder kept.
            QVERIFY(browse.OpenAt("C:\\Apps\\Other"));
            browse.Okay();
            stayed = browse.isVisible();
            browse.Button(1)->DoClick();
        });
        w.Button(1)->DoClick();
        QVERIFY(stayed);
        QCOMPARE(f.messages.presenter.shown.back().title, std::string("Incorrect Folder"));
        QCOMPARE(f.Location(), QString());

        WhenBrowsing([](DirFind& browse) {
            QVERIFY(browse.OpenAt("C:\\Apps\\Editor"));
            // C:\Apps\Editor holds the marker, so Cache is appended and C:\Apps\Editor\Cache is
            // kept.
            browse.Okay();
        });
        w.Button(1)->DoClick();
        QCOMPARE(f.Location(), QStringLiteral("C:\\Apps\\Editor\\Cache"));

        QString openedAt;
        // The browse window reopens at the kept location. Choosing Cache itself, which also holds
        // the marker, keeps it as it is instead of appending Cache again.
        WhenBrowsing([&](DirFind& browse) {
            openedAt = QString::fromStdString(browse.CurrentFolder());
            QVERIFY(browse.OpenAt("C:\\Apps\\Editor\\Cache"));
            browse.Okay();
        });
        w.Button(1)->DoClick();
        QCOMPARE(openedAt, QStringLiteral("C:\\Apps\\Editor\\Cache"));
        QCOMPARE(f.Location(), QStringLiteral("C:\\Apps\\Editor\\Cache"));
        QCOMPARE(f.Editor().Locations[1], std::string("C:\\Apps\\Editor\\Cache"));
    }

    void autoFindSearchesTheRegistryAndTheDrives()
    {
        ConfigWindow f;
        const auto d = f.Drive('D');
        ScanDef& editor = f.Editor();
        editor.MarkerFile1 = "editor.exe";
        editor.MarkerFile2 = "editor.dat";
        for (const auto& folder : {f.c / "Early", d / "Later"}) {
            // Editor.EXE differs in case from the marker name "editor.exe", so the match ignores
            // case.
            TestHome::WriteFile(folder / "Editor.EXE", "x");
            TestHome::WriteFile(folder / "editor.dat", "x");
        }
        // D:\Zlast has only the first marker file, so it is passed over even though it comes after
        // D:\Later.
        TestHome::WriteFile(d / "Zlast" / "editor.exe", "x");   // no second marker file
        std::filesystem::create_directories(f.c / "Registered");
        frmScanConfig& w = f.Open();
        w.ScanList()->setCurrentRow(2);

        // The later of the two folders holding both marker files; the scan is chosen with it.
        w.Button(0)->DoClick();
        QCOMPARE(f.Location(), QStringLiteral("D:\\Later"));
        // Finding a folder ticks Editor Caches, the third row.
        QCOMPARE(f.Ticks(), QStringLiteral("xxx"));

        // A registry value naming a folder is taken as it is, marker files or not.
        using namespace vl::platform;
        Registry::CreateKey(HKEY_CURRENT_USER, "Software\\Editor");
        // The value ends with a backslash, which the shown location drops. No marker file is
        // looked for there.
        Registry::SetValue(HKEY_CURRENT_USER, "Software\\Editor", "Home", RegValue{REG_SZ, "C:\\Registered\\", 0});
        editor.FolderRegRoot = int32_t(HKEY_CURRENT_USER);
        editor.FolderRegKey = "Software\\Editor";
        editor.FolderRegValue = "Home";
        // Yes is given in advance to the "Folder Change" question, which is asked because the
        // found folder differs from the one shown.
        f.messages.presenter.Answer(true);
        w.Button(0)->DoClick();
        QCOMPARE(f.messages.presenter.shown.back().title, std::string("Folder Change"));
        QCOMPARE(f.Location(), QStringLiteral("C:\\Registered"));

        // A cancelled search finds nothing, though the last one found a folder.
        editor.FolderRegRoot = 0;
        // With no registry root, the search runs in the scan window, which CloseTheSearch closes
        // as soon as it shows.
        CloseTheSearch();
        w.Button(0)->DoClick();
        // Closing the search asks "Stop Find" first, and the not-detected message follows.
        QCOMPARE(f.messages.presenter.shown[f.messages.presenter.shown.size() - 2].title, std::string("Stop Find"));
        QCOMPARE(f.LastMessage(), std::string("The folder of Editor Caches was not detected on your computer."));
        QCOMPARE(f.Location(), QString());
        // Without a folder, the scan is unticked again.
        QCOMPARE(f.Ticks(), QStringLiteral("xx."));
        QVERIFY(!editor.Selected);
    }
};

QTEST_MAIN(ScanConfigWindowTest)
#include "ScanConfigWindowTest.moc"
