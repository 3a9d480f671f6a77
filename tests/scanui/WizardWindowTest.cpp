// The scan set-up wizard as the user drives it: its pages, its Next button, the settings it
// reads and writes, the scans it activates and the drive list.

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "controls/Btn.h"
#include "support/TabChain.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "scan/frmMain.h"
#include "scanreg/ScanRegistry.h"
#include "support/TestHome.h"

using namespace vl;
using namespace vl::scan;

namespace {

// Keeps each crash report in `records` instead of showing it, so a test proves that nothing
// crashed by finding the list empty.
struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

// Two categories; scans at 70 % and 69 % in the first, a selected and an unselected one in
// the second.
struct Setup {
    // Drive E is made and its folder is removed at once, so the drive list still gets a third row
    // but nothing can be read from it. The drive test expects that row to show "N/A" once ticked.
    Setup()
    {
        home.MakeDrive('C', 3);
        home.MakeDrive('D', 4);
        std::filesystem::remove_all(home.MakeDrive('E', 5));   // a CD-ROM drive without a disc
        folders.SystemFolder = "C:\\SYS\\";
        folders.WindowsFolder = "C:\\WIN\\";
        // Both categories start selected, so the customized search takes the selected scans of
        // each, and the criteria page lists two rows.
        AddCategory("Temporary Files", true);
        AddCategory("Internet Files", true);
        // Categories count from 1 in the order they are appended: 1 is "Temporary Files" and 2 is
        // "Internet Files". With SafeMinValue 70, the safe search takes "Safe Enough" and "Not
        // Chosen" (70 and 90 %) whatever their Selected flag. The customized search takes the two
        // selected scans.
        AddScan("Safe Enough", 1, 70, false);
        AddScan("Almost Safe", 1, 69, true);
        AddScan("Chosen", 2, 10, true);
        AddScan("Not Chosen", 2, 90, false);
    }
    void AddCategory(const char* name, bool selected)
    {
        Category c;
        c.Name = name;
        c.Selected = selected;
        registry.Categories.Append(std::move(c));
    }
    void AddScan(const char* name, int category, int percent, bool selected)
    {
        ScanDef s;
        s.Name = name;
        s.CategoryIndex = int16_t(category);
        s.SafetyPercent = int16_t(percent);
        s.Selected = selected;
        s.Active = true;   // left over from an earlier run: the wizard clears it
        registry.Scans.Append(std::move(s));
    }
    // Gives the names of the active scans in registry order, indexed from 1 and joined by commas,
    // e.g. "Almost Safe,Chosen". An empty string means no scan is active, which the quick search
    // expects.
    std::string ActiveScans() const
    {
        std::string names;
        for (int i = 1; i <= registry.Scans.Count(); ++i)
            if (registry.Scans[i].Active) names += (names.empty() ? "" : ",") + registry.Scans[i].Name;
        return names;
    }

    test::TestHome home;
    ScanRegistry registry;
    SettingsStore store;
    KernelSettings settings;
    Folders folders;
    RecordingCrash crash;
};

// Checks that the button can be seen and used before pressing it, so a script that presses a
// hidden Back on the welcome page or a disabled Next fails instead of doing nothing.
void Click(orlunde::Btn* button)
{
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    button->DoClick();
}

// An option checked the way a screen reader checks it: its "Toggle" action, no click.
void ToggleForReader(QAbstractButton* option)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(option);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Lets any handling the toggle queued run before the option's state is checked.
    QCoreApplication::processEvents();
    QVERIFY(option->isChecked());
}

// Plays clicks on the window: N Next, B Back, s/c/q the Safe, Customized and Quick options,
// C Customized through its accessible "Toggle".
void Play(frmMain& wizard, const char* script)
{
    // Letters are played in order. Button(2) is Next and Button(1) is Back, and the lower-case
    // letters click the method page's radio buttons directly. An unknown letter fails the test
    // rather than being skipped.
    for (const char* p = script; *p; ++p) {
        switch (*p) {
        case 'N': Click(wizard.Button(2)); break;
        case 'B': Click(wizard.Button(1)); break;
        case 's': wizard.SearchModeOption(SearchMode::Safe)->click(); break;
        case 'c': wizard.SearchModeOption(SearchMode::Customized)->click(); break;
        case 'q': wizard.SearchModeOption(SearchMode::Quick)->click(); break;
        case 'C': ToggleForReader(wizard.SearchModeOption(SearchMode::Customized)); break;
        default: QFAIL("unknown step");
        }
    }
}

// Gives the number of the only visible page among 1 to 4, 0 when none is visible and -1 once a
// second one is. With pages 2 and 4 shown, `shown` goes 2 then -1, so a comparison with any
// expected page fails.
int ShownPage(const frmMain& wizard)
{
    int shown = 0;
    for (int page = 1; page <= 4; ++page)
        if (wizard.Page(page)->isVisible()) shown = shown ? -1 : page;
    return shown;
}

} // namespace

class WizardWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init before each test function, so every test starts with a press delay of zero
    // whatever an earlier test left.
    void init() { orlunde::Btn::SetPressDelay(0); }

    // Each row is a script, the page it should end on and Next's caption there. "NN" keeps the
    // method the wizard opened with and goes from page 2 straight to the drive page 4, where Next
    // reads Begin Scan. "NcN" instead reaches the criteria page 3.
    void pagesFollowTheMethod_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("next");
        QTest::newRow("welcome") << "" << 1 << kNextCaption;
        QTest::newRow("safe skips the criteria") << "NN" << 4 << kBeginScanCaption;
        QTest::newRow("and back again") << "NNB" << 2 << kNextCaption;
        QTest::newRow("customized shows them") << "NcN" << 3 << kNextCaption;
        QTest::newRow("customized by a screen reader") << "NCN" << 3 << kNextCaption;
        QTest::newRow("customized back from the drives") << "NcNNB" << 3 << kNextCaption;
        QTest::newRow("quick makes Next begin") << "Nq" << 2 << kBeginScanCaption;
    }
    void pagesFollowTheMethod()
    {
        QFETCH(QString, script);
        QFETCH(int, page);
        QFETCH(QString, next);
        Setup s;
        // The wizard is given this test's registry, settings store, kernel settings, folders and
        // crash recorder, and an empty image.
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        wizard.ShowWizard();
        QVERIFY(wizard.isVisible());
        QVERIFY(!wizard.lblStart()->isVisible());
        Play(wizard, script.toLatin1().constData());
        QCOMPARE(ShownPage(wizard), page);
        QCOMPARE(wizard.Button(2)->Caption(), next);
        // Back appears only after the welcome page and the drive list only on page 4. The title
        // ends with the page's name: names[page - 1] turns page 1 into "Welcome".
        QCOMPARE(wizard.Button(1)->isVisible(), page > 1);
        QCOMPARE(wizard.lstDrives()->isVisible(), page == 4);
        const char* names[] = {"Welcome", "Clean Method", "Search Criteria", "Drive Selection"};
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Velmora Professional Edition  - ") + names[page - 1]);
    }

    // List rows count from 0 and categories from 1, so row i writes Categories[i + 1].Selected.
    // Unticking both rows clears category 1 and disables Next; ticking row 1 selects category 2
    // and enables it.
    void nextNeedsATickedCategory()
    {
        Setup s;
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        wizard.ShowWizard();
        Play(wizard, "NcN");
        QListWidget* list = wizard.lstSearch();
        QCOMPARE(list->count(), 2);
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        QVERIFY(!wizard.Button(2)->isEnabled());
        QVERIFY(!s.registry.Categories[1].Selected);
        list->item(1)->setCheckState(Qt::Checked);
        QVERIFY(wizard.Button(2)->isEnabled());
        QVERIFY(s.registry.Categories[2].Selected);
        // Coming back to the page with nothing ticked disables Next again.
        list->item(1)->setCheckState(Qt::Unchecked);
        Play(wizard, "B");
        QCOMPARE(ShownPage(wizard), 2);
        Play(wizard, "N");
        QCOMPARE(ShownPage(wizard), 3);
        QVERIFY(!wizard.Button(2)->isEnabled());
    }

    // An "IgnoreStartTab" of "True" in the store makes the wizard open on the method page with the
    // skip box ticked and the first option focused. Going back to the welcome page and moving on
    // with the box unticked writes "False" to the store.
    void skippedWelcomeOpensOnTheMethodAndBackShowsIt()
    {
        Setup s;
        WriteSetting(s.store, "IgnoreStartTab", "True");
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        wizard.ShowWizard();
        QCOMPARE(ShownPage(wizard), 2);
        QCOMPARE(wizard.focusWidget(), wizard.SearchModeOption(SearchMode::Safe));   // the page's first control
        QVERIFY(wizard.SkipNag()->isChecked());
        Play(wizard, "B");
        QCOMPARE(ShownPage(wizard), 1);
        // Unticked on the welcome and moved on: the next wizard shows the welcome again.
        wizard.SkipNag()->setChecked(false);
        Play(wizard, "N");
        QCOMPARE(ReadTextSetting(s.store, "IgnoreStartTab", ""), std::string("False"));
    }

    void beginStartsTheMethodsScans_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("active");
        // "SafeMinValue" is 70: the 70 % scan takes part, the 69 % one does not.
        QTest::newRow("safe on the drive page") << "NNN" << false << "Safe Enough,Not Chosen";
        // Quick sends true and leaves no scan active, so the Active flags Setup left on are all
        // cleared even though no scan list is chosen.
        QTest::newRow("quick from the method page") << "NqN" << true << "";
        QTest::newRow("customized on the drive page") << "NcNNN" << false << "Almost Safe,Chosen";
        // Quick is chosen on page 2, Back returns to the welcome page, and the next Next reaches
        // page 3 again. The method is therefore customized, and four Nexts are needed to begin.
        QTest::newRow("quick chosen, back and forward: customized") << "NqBNNNN" << false << "Almost Safe,Chosen";
    }
    void beginStartsTheMethodsScans()
    {
        QFETCH(QString, script);
        QFETCH(bool, quick);
        QFETCH(QString, active);
        Setup s;
        s.settings.SafeMinValue = 70;
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        // The spy is made before the script runs so it sees the single ScanRequested emission;
        // that emission's first argument is the quick flag.
        QSignalSpy requested(&wizard, &frmMain::ScanRequested);
        wizard.ShowWizard();
        Play(wizard, script.toLatin1().constData());
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toBool(), quick);
        QCOMPARE(QString::fromStdString(s.ActiveScans()), active);
    }

    void driveListTicksByOptionAndClickedRowsSelectTheirOwn()
    {
        Setup s;
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        wizard.ShowWizard();
        QTreeWidget* list = wizard.lstDrives();
        // One row for each drive Setup made, C first and E third.
        QCOMPARE(list->topLevelItemCount(), 3);
        // Builds one character per row, 'x' when ticked and '.' when not, so "x.." means only C is
        // ticked.
        auto ticks = [&] {
            QString t;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                t += list->topLevelItem(i)->checkState(0) == Qt::Checked ? 'x' : '.';
            return t;
        };
        QCOMPARE(ticks(), QStringLiteral("x.."));   // "All Local Hard Disk Drives" to begin with
        QVERIFY(wizard.DriveOptionButton(DriveOption::AllLocal)->isChecked());
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("C:"));
        // C's row has a second column and an icon from the start, while E's second column stays
        // empty until that row is ticked.
        QVERIFY(!list->topLevelItem(0)->text(1).isEmpty());
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
        QVERIFY(list->topLevelItem(2)->text(1).isEmpty());   // not asked until clicked
        // The option buttons rewrite the ticks. Local-and-network ticks the first two rows;
        // all-local, chosen here through the accessible Toggle, unticks the second again.
        wizard.DriveOptionButton(DriveOption::LocalAndNetwork)->click();
        QCOMPARE(ticks(), QStringLiteral("xx."));
        ToggleForReader(wizard.DriveOptionButton(DriveOption::AllLocal));
        QCOMPARE(ticks(), QStringLiteral("x.."));
        wizard.DriveOptionButton(DriveOption::LocalAndNetwork)->click();

        // Ticking a row by hand moves the option to "Only the drives selected below" and keeps the
        // rows already ticked. It also fills that row's second column, "N/A" for E whose folder is
        // gone, and marks the row in DriveRows.
        list->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("N/A"));
        QVERIFY(wizard.DriveOptionButton(DriveOption::Selected)->isChecked());
        QCOMPARE(ticks(), QStringLiteral("xxx"));
        QVERIFY(wizard.DriveRows()[2].ticked);
    }

    // Clicking a description label selects its option and updates Next's caption at once: Quick
    // gives Begin Scan, and Customized gives Next back.
    void welcomeAndOptionLabels()
    {
        Setup s;
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        wizard.ShowWizard();
        Play(wizard, "N");
        // Clicking a description selects its option.
        QTest::mouseClick(wizard.SearchModeLabel(SearchMode::Quick), Qt::LeftButton);
        QVERIFY(wizard.SearchModeOption(SearchMode::Quick)->isChecked());
        QCOMPARE(wizard.Button(2)->Caption(), QString::fromLatin1(kBeginScanCaption));
        QTest::mouseClick(wizard.SearchModeLabel(SearchMode::Customized), Qt::LeftButton);
        QCOMPARE(wizard.Button(2)->Caption(), QString::fromLatin1(kNextCaption));
        QVERIFY(!wizard.Button(3)->isEnabled());   // no advanced settings window to open yet
        // None of these clicks may produce a crash report.
        QVERIFY(s.crash.records.empty());
    }

    // On every page Tab reads the page's controls top to bottom, then the buttons below the
    // pages as they stand, left to right.
    void tabReadsThePageThenTheButtons()
    {
        Setup s;
        frmMain wizard({s.registry, s.store, s.settings, s.folders, s.crash}, QImage());
        // An advanced handler is set so the Advanced button on the criteria page is enabled and in
        // the chain. In welcomeAndOptionLabels, which sets none, that button stays disabled.
        wizard.SetAdvancedHandler([](int) {});
        wizard.ShowWizard();
        QCOMPARE(wizard.focusWidget(), wizard.SkipNag());   // not a button: Enter would cancel
        const struct {
            const char* steps;   // from the page before
            QStringList visits;
        } pages[] = {
            {"", {"Skip this screen in the future.", "Cancel", "Next  >>"}},
            {"N", {"Safe Search", "Quick Search", "Customized Search", "Cancel", "<<  Back", "Next  >>"}},
            {"cN",
             {"Customize the searching category's below:", "Save Default", "Default", "Advanced", "Cancel", "<<  Back",
              "Next  >>"}},
            {"N",
             {"All Local Hard Disk Drives", "All Local and Network Hard Disk Drives",
              "Only the drives selected below:", "QTreeWidget", "Cancel", "<<  Back", "Begin Scan"}},
        };
        // Rows are played one after another, each script starting on the page the previous row
        // left. So "cN" in the third row chooses Customized on page 2 and moves to the criteria
        // page.
        for (const auto& page : pages) {
            Play(wizard, page.steps);
            // The walk records each Tab stop by its text, the drive list by its class name, and
            // lists in `unreachable` the controls it could not reach, which must be none.
            const vl::test::TabChain chain = vl::test::WalkTabChain(&wizard);
            QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
            QCOMPARE(chain.visits, page.visits);
        }
    }
};

QTEST_MAIN(WizardWindowTest)
#include "WizardWindowTest.moc"
