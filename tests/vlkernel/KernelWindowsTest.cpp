// The main program's windows over the real start-up: the switches with the splash deadline on
// the fake clock, a second copy, a damaged pack, the ShutDown order, and a run
// from the wizard to the report and back.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "controls/Btn.h"
#include "controls/frmMenu.h"
#include "kernel/frmSplash.h"
#include "platform/SingleInstance.h"
#include "report/DetailsPanel.h"
#include "report/frmReportLegend.h"
#include "report/ReportMenuBar.h"
#include "report/frmHiddenList.h"
#include "report/frmResults.h"
#include "report/frmSafeWizard.h"
#include "report/frmTagSet.h"
#include "reports/frmFeedback.h"
#include "scan/frmMain.h"
#include "scan/frmScan.h"
#include "scan/frmScanConfig.h"
#include "scanreg/ScanRegistry.h"
#include "vlkernel/KernelHarness.h"

using namespace vl;

namespace {

using Program = test::KernelHarness;

// Window accessors give null once a window is unloaded, so a null check comes before isVisible.
bool Visible(QWidget* window)
{
    return window && window->isVisible();
}

// Opens "&Help" from the bar as the mouse does and clicks the row showing `caption`; false
// when the row is missing or greyed.
bool ChooseHelpRow(report::frmResults& window, const QString& caption)
{
    report::ReportMenuBar* bar = window.Menus();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->HeaderLabelRect(report::ReportMenuBar::Help).center());
    // No open menu after the click means there is no row to choose.
    if (bar->OpenMenus().isEmpty()) return false;
    orlunde::frmMenu* popup = bar->OpenMenus()[0];
    // Rows are matched on their shown caption; a greyed match ends the search and falls through to
    // Escape.
    for (const orlunde::PopupRow& row : popup->Layout().rows) {
        if (row.shown != caption) continue;
        if (!row.enabled) break;
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, row.rect.center());
        return true;
    }
    // Escape closes the popup so that a failed search does not leave a menu open for later steps.
    QTest::keyClick(popup, Qt::Key_Escape);
    return false;
}

// The exact version-check question, compared whole by two tests.
const std::string kVersionQuestion = "You need to be connected to the internet to check for new versions of Velmora "
                                     "Professional Edition.\r\n\r\nContinue Version Checking?";

} // namespace

class KernelWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test: Btn's press delay is set to zero for every click the tests make.
    void init() { orlunde::Btn::SetPressDelay(0); }

    // Only the exact switches start the program: "/VERIFIED" with the splash and "/verified"
    // without it. Mixed case and an empty line end with the not-started-by-launcher message.
    void switchesAndTheSplashDeadline_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("splash");
        QTest::newRow("/VERIFIED") << "/VERIFIED" << true << true;
        QTest::newRow("/verified") << "/verified" << true << false;
        QTest::newRow("/Verified") << "/Verified" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void switchesAndTheSplashDeadline()
    {
        QFETCH(QString, line);
        QFETCH(bool, starts);
        QFETCH(bool, splash);
        Program p;
        // The clock reads 0.3 s before the start, so the deadline is an offset from that moment,
        // not from zero.
        p.clock.Advance(0.3);
        const double deadline = SplashDeadlineFrom(p.clock.ElapsedSeconds());
        bool reportBeforeDeadline = false, splashSeen = false, splashAfterReport = false;
        // Called on every quarter-second step: it records whether the report appeared before the
        // deadline and whether the splash was visible together with the report.
        const StartupOutcome outcome = p.Start(line.toStdString(), [&] {
            const bool reportShown = Visible(p.windows.Report());
            if (reportShown && p.clock.ElapsedSeconds() < deadline) reportBeforeDeadline = true;
            if (Visible(p.windows.Splash())) {
                splashSeen = true;
                if (reportShown) splashAfterReport = true;
            }
        });
        QCOMPARE(outcome, starts ? StartupOutcome::Ready : StartupOutcome::Ended);
        QCOMPARE(splashSeen, splash);
        QVERIFY(!reportBeforeDeadline);
        QVERIFY(!splashAfterReport);
        // In every case the splash is unloaded by the time Start returns.
        QVERIFY(!p.windows.Splash());
        if (starts) {
            // A successful start returns only once the clock has reached the deadline.
            QVERIFY(p.clock.ElapsedSeconds() >= deadline);
            QVERIFY(Visible(p.windows.Report()));
            QVERIFY(p.windows.Report()->CoverShown());
            QVERIFY(Visible(p.windows.Wizard()));
            QCOMPARE(p.windows.Wizard()->windowTitle(), QStringLiteral("Velmora Professional Edition  - Welcome"));
            QVERIFY(p.messages.presenter.shown.empty());
            QCOMPARE(p.processEnds, 0);
        } else {
            // A refused start shows only the not-started text, loads no window and ends the
            // process once.
            QCOMPARE(p.messages.presenter.Texts(), std::vector<std::string>{NotStartedByLauncherText()});
            QVERIFY(!p.windows.Report());
            QVERIFY(!p.windows.Wizard());
            QCOMPARE(p.processEnds, 1);
        }
    }

    // Holding a SingleInstance under the harness's instance name makes this start the second copy.
    // It must end with the second-instance message before any window appears, while the first
    // holder keeps its lock.
    void secondCopyShowsTheMessageAndEnds()
    {
        Program p;
        platform::SingleInstance first(p.instanceName);
        QCOMPARE(p.Start("/VERIFIED"), StartupOutcome::Ended);
        QCOMPARE(p.messages.presenter.Texts(), std::vector<std::string>{SecondInstanceText()});
        QVERIFY(!p.windows.Splash() && !p.windows.Report() && !p.windows.Wizard());
        QCOMPARE(p.processEnds, 1);
        QVERIFY(first.Acquired());
    }

    // Each row gives the damaged bytes to write as vlpro.pak, the start of the one expected
    // message, and a text that must appear in it.
    void damagedPackEndsCleanly_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::addColumn<QString>("message");   // how it begins
        QTest::addColumn<QString>("names");     // what else it holds
        // A sound header with no entries: the splash asks for a picture that is not there.
        QTest::newRow("no pictures") << QByteArray("ORLUNDE_PAK\x03\x00\x00\x00\x00\x00", 17)
                                     << "Unable to locate required resource within program file."
                                     << "Resource Name:\r\nsplash";
        // The shipped pack cut short, as a broken copy or download leaves it: the header stands,
        // the first entry's data is missing.
        const std::string shipped = test::TestHome::ReadFile(test::DistFolder() / "vlpro.pak");
        // Only the beginning of the message is fixed; the text after "for " is not checked, but
        // the reinstall advice must appear somewhere in it.
        QTest::newRow("cut short") << QByteArray::fromStdString(shipped.substr(0, 64))
                                   << "There were problems reading the resource file for "
                                   << "Please reinstall Velmora Professional Edition";
    }
    void damagedPackEndsCleanly()
    {
        QFETCH(QByteArray, pack);
        QFETCH(QString, message);
        QFETCH(QString, names);
        Program p;
        // The staged pack is replaced before Start; trunc ensures that no shipped bytes remain
        // after the damaged ones.
        std::ofstream(p.folder.host / "vlpro.pak", std::ios::binary | std::ios::trunc) << pack.toStdString();
        // The process ends in ShutDown without unwinding: what the temporary folder holds then stays.
        QStringList leftInTemp;
        // Replaces the harness's end hook but still counts ends, and lists the drive's temp folder
        // at that moment; the list must be empty.
        p.windows.SetEndProcess([&] {
            ++p.processEnds;
            for (const auto& entry : std::filesystem::directory_iterator(p.folder.drive / "temp"))
                leftInTemp << QString::fromStdString(entry.path().filename().string());
        });
        QCOMPARE(p.Start("/VERIFIED"), StartupOutcome::Ended);
        const std::vector<std::string> texts = p.messages.presenter.Texts();
        QCOMPARE(texts.size(), size_t(1));
        // rfind from position 0 is a starts-with test.
        QVERIFY2(texts[0].rfind(message.toStdString(), 0) == 0, texts[0].c_str());
        QVERIFY2(texts[0].find(names.toStdString()) != std::string::npos, texts[0].c_str());
        QVERIFY(!p.windows.Splash() && !p.windows.Report() && !p.windows.Wizard());
        QCOMPARE(p.processEnds, 1);
        QCOMPARE(leftInTemp, QStringList());
    }

    // ShutDown(false) releases the windows and ends the process; ShutDown(true), used before a
    // crash report, releases them the same way but leaves the process running.
    void shutDownReleasesInItsOrderThenEnds_data()
    {
        QTest::addColumn<bool>("keepRunning");
        QTest::newRow("the end of the program") << false;
        QTest::newRow("before a crash report") << true;
    }
    void shutDownReleasesInItsOrderThenEnds()
    {
        QFETCH(bool, keepRunning);
        Program p;
        std::vector<int> released;
        // Registered in reverse, so only the order of ShutDown can put them right.
        for (int i = int(KernelWindow::Count) - 1; i >= 0; --i) {
            // No window is registered for MsgBox, and it is also left out of the expected order.
            if (KernelWindow(i) == KernelWindow::MsgBox) continue;
            auto* window = new QWidget;
            window->show();
            // destroyed fires when a window is actually freed, so released records the order in
            // which ShutDown frees them.
            connect(window, &QObject::destroyed, this, [&released, i] { released.push_back(i); });
            p.windows.Register(KernelWindow(i), window);
        }
        p.windows.ShutDown(keepRunning);
        QCOMPARE(p.processEnds, keepRunning ? 0 : 1);
        // ShutDown clears every slot at once, before any window has been deleted.
        for (int i = 0; i < int(KernelWindow::Count); ++i) QVERIFY(!p.windows.Window(KernelWindow(i)));
        // Runs the pending deferred deletions now, so that released is filled before it is
        // compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The expected order is ascending enum order without MsgBox, the reverse of the order of
        // registration.
        std::vector<int> expected;
        for (int i = 0; i < int(KernelWindow::Count); ++i)
            if (KernelWindow(i) != KernelWindow::MsgBox) expected.push_back(i);
        QCOMPARE(released, expected);
        // No top-level widget may still be shown after ShutDown.
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    // A Customized Search run: the scan window replaces the wizard and hides the report. When the
    // run completes, the report returns without its cover and with the legend, the scan window and
    // wizard are unloaded, and only the .tmp files appear. A second scan then hides the legend and
    // restores it.
    void runHidesTheReportAndHandsOverItsReport()
    {
        Program p;
        const auto c = p.folder.drive;
        for (const char* name : {"a.tmp", "b.tmp", "notes.txt"}) test::TestHome::WriteFile(c / "waste" / name, "xx");
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        scan::frmMain* wizard = p.windows.Wizard();
        QVERIFY(wizard);

        bool reportHiddenDuringScan = false;
        // wait() returns when RunEnded is emitted, or fails after 20 s.
        QSignalSpy ended(&p.windows, &KernelWindows::RunEnded);
        // Customized Search, every category and scan of the shipped registry chosen.
        wizard->Button(2)->DoClick();
        wizard->SearchModeOption(scan::SearchMode::Customized)->click();
        wizard->Button(2)->DoClick();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Velmora Professional Edition  - Search Criteria"));
        wizard->Button(2)->DoClick();
        wizard->Button(2)->DoClick();   // "Begin &Scan"
        scan::frmScan* window = p.windows.ScanWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!wizard->isVisible());
        // Read just after the scan window opens, before the run ends and brings the report back.
        reportHiddenDuringScan = !p.windows.Report()->isVisible();
        QVERIFY(ended.wait(20000));
        QVERIFY(reportHiddenDuringScan);
        // The signal's first argument is the run's Outcome.
        QCOMPARE(ended.at(0).at(0).toInt(), int(scan::ScanRun::Outcome::Completed));
        report::frmResults* results = p.windows.Report();
        QVERIFY(Visible(results));
        QVERIFY(!results->CoverShown());
        QVERIFY(p.context.settings.ShowLegend);
        QVERIFY(Visible(results->Legend()));
        QVERIFY(!p.windows.ScanWindow());
        QVERIFY(!p.windows.Wizard());   // unloaded once the run had read its drives
        // The report engine holds the two waste files of the folder (the registry's icon file
        // in the temporary folder is found too).
        QStringList files;
        const report::ReportTree& tree = p.windows.ReportEngine()->Tree();
        for (int32_t i = 1; i <= tree.Count(); ++i) {
            const report::EntryId id = tree.AtPosition(i);
            const QString text = QString::fromStdString(tree[id].text);
            if (p.windows.ReportEngine()->KindOf(id) == report::kItemFile && text.startsWith(QStringLiteral("C:\\waste\\")))
                files << text;
        }
        // notes.txt is not waste, so only a.tmp and b.tmp appear, in that order.
        QCOMPARE(files, QStringList({QStringLiteral("C:\\waste\\a.tmp"), QStringLiteral("C:\\waste\\b.tmp")}));

        // A second scan closes the legend while it runs, without turning "ShowLegend" off.
        p.messages.presenter.Answer(true);   // "Are you sure you want to begin a new scan?"
        // After a report exists, New Scan asks first; the Yes queued above answers it.
        results->Run(report::ReportCommand::NewScan);
        wizard = p.windows.Wizard();
        QVERIFY(Visible(wizard));
        for (int click = 0; click < 3; ++click) wizard->Button(2)->DoClick();   // Safe Search, "Begin &Scan"
        QVERIFY(Visible(p.windows.ScanWindow()));
        // While the second run is going, both the report and its legend are hidden.
        QVERIFY(!results->isVisible());
        QVERIFY(!results->Legend()->isVisible());
        QVERIFY(ended.wait(20000));
        // ShowLegend stays set, so the legend comes back with the report.
        QVERIFY(p.context.settings.ShowLegend);
        QVERIFY(Visible(results->Legend()));
        // Every completed run opens the Tag Wizard on the whole report.
        QVERIFY(Visible(p.windows.TagWizard()));
        // Index 0 is the whole-report entry.
        QCOMPARE(p.windows.TagWizard()->CategoryList()->currentIndex(), 0);
        QVERIFY(p.crash.records.empty());
    }

    // The whole road on a fixture drive: start-up, a Customized Search, the scan, the report
    // with its categories, scans, files, percentages and pictures, a file's three tabs, and
    // the close answered Yes.
    void wholeFlowFromStartToClose()
    {
        Program p;
        const auto waste = p.folder.drive / "waste";
        test::TestHome::WriteFile(waste / "a.tmp", "xx");
        test::TestHome::WriteFile(waste / "b.tmp", "xx");
        test::TestHome::WriteFile(waste / "c.part", "yyyy");
        // A download left alone for days: it no longer resumes.
        std::filesystem::last_write_time(waste / "c.part",
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 10));
        test::TestHome::WriteFile(waste / "d.orig", "zz");
        // notes.txt is written but must never appear in the report.
        test::TestHome::WriteFile(waste / "notes.txt", "a note, no waste");
        QCOMPARE(p.Start("/VERIFIED"), StartupOutcome::Ready);

        scan::frmMain* wizard = p.windows.Wizard();
        QSignalSpy ended(&p.windows, &KernelWindows::RunEnded);
        wizard->Button(2)->DoClick();
        wizard->SearchModeOption(scan::SearchMode::Customized)->click();
        wizard->Button(2)->DoClick();
        wizard->Button(2)->DoClick();
        // The caption confirms that the next click begins the scan.
        QCOMPARE(wizard->Button(2)->Caption(), QStringLiteral("Begin &Scan"));
        wizard->Button(2)->DoClick();
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(scan::ScanRun::Outcome::Completed));

        report::frmResults* results = p.windows.Report();
        QVERIFY(Visible(results));
        QVERIFY(!results->CoverShown());
        report::ScanReport& engine = *p.windows.ReportEngine();
        const report::ReportTree& tree = engine.Tree();
        // Every category in the report has its entry under the root; the waste files sit
        // under their scans, each with its percentage in its key and its Free band picture
        // (75 and 50 are Caution at the default bands).
        const report::EntryId root = tree.AtPosition(1);
        QCOMPARE(QString::fromStdString(tree[root].text), QStringLiteral("[Scan Results]"));
        struct Expected {
            const char* file;
            const char* scan;
            const char* category;
            const char* percent;
        };
        // Each file, its scan, its category and the percent its key ends with; d.orig's scan sits
        // in a category with a different name.
        const Expected expected[] = {{"C:\\waste\\a.tmp", "Temporary Files", "Temporary Files", "075"},
                                     {"C:\\waste\\b.tmp", "Temporary Files", "Temporary Files", "075"},
                                     {"C:\\waste\\c.part", "Partial Downloads", "Partial Downloads", "075"},
                                     {"C:\\waste\\d.orig", "Patch Leftovers", "Editor and Backup Files", "050"}};
        report::EntryId firstFile = report::kNoEntry;
        for (const Expected& e : expected) {
            const report::EntryId file = tree.FindText(e.file);
            QVERIFY2(file != report::kNoEntry, e.file);
            // The first file found, a.tmp, is kept for later selections.
            if (firstFile == report::kNoEntry) firstFile = file;
            const report::EntryId scanEntry = tree.ParentOf(file);
            const report::EntryId category = tree.ParentOf(scanEntry);
            QCOMPARE(QString::fromStdString(tree[scanEntry].text), QString::fromLatin1(e.scan));
            QCOMPARE(QString::fromStdString(tree[category].text), QString::fromLatin1(e.category));
            QCOMPARE(tree.ParentOf(category), root);
            QVERIFY(QString::fromStdString(tree[file].key).endsWith(QLatin1String(e.percent)));
            QCOMPARE(tree[file].picture, int16_t(12));
        }
        // A file that is not waste has no entry, so FindText gives kNoEntry.
        QCOMPARE(tree.FindText("C:\\waste\\notes.txt"), report::kNoEntry);

        // The Tag Wizard opened on the whole report; with its defaults the files of 75 % are
        // Delete-tagged and the one of 50 % stays Free.
        report::frmSafeWizard* tagWizard = p.windows.TagWizard();
        QVERIFY(Visible(tagWizard));
        QVERIFY(tagWizard->isModal());
        QCOMPARE(tagWizard->CategoryList()->currentText(), QStringLiteral("All Category's"));
        // Begin applies the defaults and Close hides the modal wizard. The 75 % files become
        // Delete-tagged, while d.orig keeps picture 12.
        tagWizard->BeginButton()->DoClick();
        tagWizard->CloseButton()->DoClick();
        QVERIFY(!tagWizard->isVisible());
        QCOMPARE(tree[tree.FindText("C:\\waste\\a.tmp")].picture, int16_t(report::kPictureDelete));
        QCOMPARE(tree[tree.FindText("C:\\waste\\c.part")].picture, int16_t(report::kPictureDelete));
        QCOMPARE(tree[tree.FindText("C:\\waste\\d.orig")].picture, int16_t(12));
        // Three files are counted: a.tmp, b.tmp and c.part, all at 75 %.
        QCOMPARE(engine.delFileCount, 3);

        // The report's menu items open the tools for the selected entry.
        results->Select(tree.ParentOf(tree.FindText("C:\\waste\\a.tmp")));
        for (report::ReportCommand command : {report::ReportCommand::TagWizard, report::ReportCommand::Find})
            QVERIFY(report::FindCommand(results->PrepareEditMenu(), command)->enabled);
        results->Run(report::ReportCommand::TagWizard);
        // Run opens a new Tag Wizard rather than reusing the closed one, preset to the selected
        // category.
        QVERIFY(p.windows.TagWizard() != tagWizard);
        QCOMPARE(p.windows.TagWizard()->CategoryList()->currentText(), QStringLiteral(">     Temporary Files"));
        p.windows.TagWizard()->CloseButton()->DoClick();
        results->Run(report::ReportCommand::Find);
        QVERIFY(Visible(p.windows.FindWindow()));
        QVERIFY(p.windows.FindWindow()->Information()->text().endsWith(QStringLiteral("\nTemporary Files")));
        // The report writes the lock list as the window opens; the locks chosen in it reach the
        // file when "&Find" is pressed, later.
        report::frmTagSet* find = p.windows.FindWindow();
        find->ReplaceOption(2)->click();   // "Lock tags"
        find->CriterionOption(report::FindCriterion::EndingWith)->click();
        // Ending with "\b.tmp" matches only C:\waste\b.tmp, which gets the lock picture.
        find->MatchText()->setText(QStringLiteral("\\b.tmp"));
        find->FindButton()->DoClick();
        QVERIFY(!Visible(find));
        QCOMPARE(tree[tree.FindText("C:\\waste\\b.tmp")].picture, int16_t(report::kPictureLock));
        // The lock list in the program folder holds the locked path in lower case after its
        // header, with CRLF line ends.
        QCOMPARE(test::TestHome::ReadFile(p.folder.host / "hidlist.dat"),
                 std::string("[HIDDEN FILE LIST]\r\nc:\\waste\\b.tmp\r\n"));
        // With a.tmp selected, Edit Lock List is enabled; Cancel closes the list without changing
        // it.
        results->Select(firstFile);
        QVERIFY(report::FindCommand(results->PrepareEditMenu(), report::ReportCommand::EditLockList)->enabled);
        results->Run(report::ReportCommand::EditLockList);
        QVERIFY(Visible(p.windows.LockListWindow()));
        p.windows.LockListWindow()->CancelButton()->DoClick();

        // A file's three tabs, each showing its page.
        results->Select(firstFile);
        report::DetailsPanel* details = results->Details();
        QCOMPARE(details->TabTexts(), QStringList({QStringLiteral("Problem"), QStringLiteral("File Properties"),
                                                   QStringLiteral("Wizard")}));
        // Clicks the centre of a tab's rectangle, as the mouse would.
        auto clickTab = [details](int tab) {
            QTest::mouseClick(details->Tabs(), Qt::LeftButton, Qt::NoModifier, details->Tabs()->tabRect(tab).center());
        };
        // Each click must switch the shown page to the clicked tab, ending on KeyInfo.
        for (int tab : {report::DetailsPanel::Properties, report::DetailsPanel::Wizard, report::DetailsPanel::KeyInfo}) {
            clickTab(tab);
            QCOMPARE(details->ShownPage(), tab);
        }
        clickTab(report::DetailsPanel::Properties);
        // The Properties page must show a file size for a.tmp.
        QCOMPARE(details->Property(report::DetailsPanel::FileSize)->text().isEmpty(), false);
        clickTab(report::DetailsPanel::Wizard);
        // The Wizard tab shows a.tmp's 75 with a leading space.
        QCOMPARE(details->SafetyValue()->text(), QStringLiteral(" 75%"));

        // Yes is queued for the close question, which must carry the title Close and end the
        // process exactly once.
        p.messages.presenter.Answer(true);
        results->close();
        QCOMPARE(QString::fromStdString(p.messages.presenter.shown.back().title), QStringLiteral("Close"));
        QCOMPARE(p.processEnds, 1);
        QVERIFY(p.crash.records.empty());
    }

    // Closing the scan window before its start timer fires, and answering Yes, cancels the run.
    // The wizard returns on its Welcome page, and the report returns with its cover.
    void cancelledRunBringsBackTheReportAndTheWizard()
    {
        Program p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        scan::frmMain* wizard = p.windows.Wizard();
        wizard->Button(2)->DoClick();
        wizard->Button(2)->DoClick();
        wizard->Button(2)->DoClick();   // Safe Search, "Begin &Scan" on the drive page
        scan::frmScan* window = p.windows.ScanWindow();
        QVERIFY(window);
        // Closed before the start timer has fired, and the question answered Yes.
        p.messages.presenter.Answer(true);
        window->close();
        // QTRY_VERIFY keeps processing events until the wizard is back.
        QTRY_VERIFY(Visible(p.windows.Wizard()));
        QVERIFY(Visible(p.windows.Report()));
        QVERIFY(!p.windows.ScanWindow());
        QVERIFY(p.windows.Report()->CoverShown());
        QCOMPARE(p.windows.Wizard()->windowTitle(), QStringLiteral("Velmora Professional Edition  - Welcome"));
    }

    // The wizard's "&Advanced" opens the advanced scan settings on the selected category's tab;
    // "&Okay" hands the category's choice back to the wizard's list.
    void wizardAdvancedOpensTheScanSettings()
    {
        Program p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        scan::frmMain* wizard = p.windows.Wizard();
        wizard->Button(2)->DoClick();
        wizard->SearchModeOption(scan::SearchMode::Customized)->click();
        wizard->Button(2)->DoClick();
        QVERIFY(wizard->Page(3)->isVisible());
        QVERIFY(wizard->Button(3)->isEnabled());
        QListWidget* categories = wizard->lstSearch();
        QVERIFY(categories->count() >= 2);
        categories->setCurrentRow(1);
        categories->item(1)->setCheckState(Qt::Checked);
        int shownTab = -1;
        bool registered = false;
        // The settings window is modal, so Button(3)'s click does not return until it closes. This
        // single shot runs inside its event loop: it checks the window, unchecks DoCategory by
        // clicking near its left edge, then presses Button(2).
        QTimer::singleShot(0, [&] {
            auto* settings = qobject_cast<scan::frmScanConfig*>(QApplication::activeModalWidget());
            QVERIFY(settings);
            registered = p.windows.Window(KernelWindow::Advanced) == settings;
            shownTab = settings->Tabs()->currentIndex();
            QVERIFY(settings->DoCategory()->isChecked());
            QTest::mouseClick(settings->DoCategory(), Qt::LeftButton, {}, QPoint(6, settings->DoCategory()->height() / 2));
            settings->Button(2)->DoClick();
        });
        wizard->Button(3)->DoClick();
        // Row 1 of the wizard's list opens the settings on tab 1.
        QCOMPARE(shownTab, 1);
        QVERIFY(registered);
        QVERIFY(!p.windows.Window(KernelWindow::Advanced));
        QCOMPARE(categories->item(1)->checkState(), Qt::Unchecked);
        // The unchecked choice reaches the registry as well: Categories[2] is no longer Selected.
        QVERIFY(!p.context.registry.Categories[2].Selected);
    }

    // With the wizard closed, New Scan before any report shows the wizard without asking. Closing
    // with No keeps the program, and Close with Yes ends it and unloads the report.
    void newScanAndCloseReachTheProgram()
    {
        Program p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        p.windows.Wizard()->close();
        QTRY_VERIFY(!p.windows.Wizard());
        // Before the first report "&New Scan" asks nothing.
        p.windows.Report()->Run(report::ReportCommand::NewScan);
        QVERIFY(Visible(p.windows.Wizard()));
        QVERIFY(p.messages.presenter.shown.empty());
        // With No queued, the close is refused: the process is not ended and the report stays
        // shown.
        p.messages.presenter.Answer(false);
        p.windows.Report()->close();
        QCOMPARE(p.processEnds, 0);
        QVERIFY(Visible(p.windows.Report()));
        p.messages.presenter.Answer(true);
        p.windows.Report()->Run(report::ReportCommand::Close);
        QCOMPARE(p.messages.presenter.shown.back().text,
                 std::string("Are you sure you want to close Velmora Professional Edition?"));
        QCOMPARE(p.processEnds, 1);
        QVERIFY(!p.windows.Report());
    }

    // Each Help row and the caption the feedback window must show for it.
    void helpMenuReachesTheFeedbackWindowInItsTwoModes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("caption");
        QTest::newRow("bug") << "Report a bug" << "Bug/Problem Report";
        QTest::newRow("feedback") << "Send us Feedback" << "Send Feedback/Suggestions";
    }
    void helpMenuReachesTheFeedbackWindowInItsTwoModes()
    {
        QFETCH(QString, row);
        QFETCH(QString, caption);
        Program p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        p.windows.Wizard()->close();
        QTRY_VERIFY(!p.windows.Wizard());
        QString shownCaption;
        QWidget* owner = nullptr;
        // The feedback window is modal, so this runs inside its loop: it reads the title and
        // owner, then presses Cancel to close it.
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<frmFeedback*>(QApplication::activeModalWidget());
            if (!window) return;
            shownCaption = window->windowTitle();
            owner = window->parentWidget();
            window->cmdOkay[1]->DoClick();   // "&Cancel"
        });
        QVERIFY(ChooseHelpRow(*p.windows.Report(), row));
        QCOMPARE(shownCaption, caption);
        // The feedback window is owned by the report.
        QCOMPARE(owner, static_cast<QWidget*>(p.windows.Report()));
        QVERIFY(!QApplication::activeModalWidget());
        // Cancelling the feedback window starts no updater.
        QVERIFY(p.starter.starts.empty());
        QVERIFY(Visible(p.windows.Report()));
    }

    void helpMenuVersionCheckAsksThenHandsOverToTheUpdater()
    {
        Program p;
        QCOMPARE(p.Start("/verified"), StartupOutcome::Ready);
        p.windows.Wizard()->close();
        QTRY_VERIFY(!p.windows.Wizard());
        p.messages.presenter.shown.clear();

        // Answering No shows only the question under the title Version Check and starts nothing.
        p.messages.presenter.Answer(false);
        QVERIFY(ChooseHelpRow(*p.windows.Report(), "Check For New Version"));
        QCOMPARE(p.messages.presenter.Texts(), std::vector<std::string>{kVersionQuestion});
        QCOMPARE(p.messages.presenter.shown[0].title, std::string("Version Check"));
        QVERIFY(p.starter.starts.empty());

        // Yes: the report makes way while the updater runs (the recorded one fetches nothing),
        // comes back as it was, and the missing version.dat is the problem message.
        p.messages.presenter.shown.clear();
        p.messages.presenter.Answer(true);
        bool minimisedMeanwhile = false;
        // onStart runs at the moment the updater would start; the report must be minimised by
        // then.
        p.starter.onStart = [&] { minimisedMeanwhile = p.windows.Report()->isMinimized(); };
        QVERIFY(ChooseHelpRow(*p.windows.Report(), "Check For New Version"));
        // The updater is started once with "/S" and the task file name.
        QCOMPARE(p.starter.starts, (std::vector<std::vector<std::string>>{{"/S", "vercheck.qnl"}}));
        const std::vector<std::string> texts = p.messages.presenter.Texts();
        QCOMPARE(texts.size(), size_t(2));
        QVERIFY(texts[1].rfind("There was a problem with performing a version check.", 0) == 0);
        QVERIFY(minimisedMeanwhile);
        QVERIFY(!p.windows.Report()->isMinimized());
        // No vercheck.qnl is left in the program folder afterwards.
        QVERIFY(!QFile::exists(QString::fromStdString((p.folder.host / "vercheck.qnl").string())));
        QCOMPARE(p.processEnds, 0);
    }

    // "/VERCHECK": the program folder, its files, the pack and the system folders, the version
    // check, the end; no registry, settings, splash or window.
    void versionCheckStartRunsOnlyTheFoldersAndTheCheck()
    {
        Program p;
        p.messages.presenter.Answer(true);
        // Yes is queued, so the check goes ahead: the question, then the problem message for the
        // missing version.dat.
        QCOMPARE(p.Start("/VERCHECK"), StartupOutcome::Ended);
        const std::vector<std::string> texts = p.messages.presenter.Texts();
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(texts[0], kVersionQuestion);
        QVERIFY(texts[1].rfind("There was a problem with performing a version check.", 0) == 0);
        QCOMPARE(p.starter.starts, (std::vector<std::vector<std::string>>{{"/S", "vercheck.qnl"}}));
        QVERIFY(!p.context.folders.AppFolder.empty() && !p.context.folders.TempFolder.empty());
        QVERIFY(p.context.pack);
        // Zero scans shows that the registry was never loaded.
        QCOMPARE(p.context.registry.Scans.Count(), 0);
        QVERIFY(!p.windows.Splash() && !p.windows.Report() && !p.windows.Wizard());
        // The run ends once through the ShutDown hook and once through the end of the process.
        QCOMPARE(p.shutDowns, 1);
        QCOMPARE(p.processEnds, 1);
    }
};

QTEST_MAIN(KernelWindowsTest)
#include "KernelWindowsTest.moc"
