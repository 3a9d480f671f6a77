// The removal confirmation and the removal between the windows, over the report window's
// fixture: real files on drive C: of a temporary home and the real Trash there.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "controls/Btn.h"
#include "support/TabChain.h"
#include "controls/Pgs.h"
#include "kernel/EmbossedLabel.h"
#include "kernel/frmMsgBox.h"
#include "removal/RemovalWindows.h"
#include "removal/frmDelete.h"
#include "reportui/ReportWindowFixture.h"
#include "scan/frmScan.h"

namespace vl::removal {

namespace {

// Emits the button's Click signal directly, with all four arguments zero. Whatever is connected to
// it runs as it would for a click, with no mouse event sent to the widget.
void Press(orlunde::Btn* button)
{
    emit button->Click(0, 0, 0, 0);
}

// The suite's message dialog that is up now.
frmMsgBox* OpenMessageBox()
{
    // Walks every top-level widget and returns the first visible frmMsgBox, or null when none is
    // up. The ReportShown handler checks the result with QVERIFY before using it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<frmMsgBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

} // namespace

// Each test builds its own ReportWindowFixture and RemovalWindows. The modal steps are answered
// from slots connected to the RemovalWindows signals, because the values they record are already
// set when Open returns; so they run while Open is still in progress.
class RemovalWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void confirmationDescribesWhatGoes_data();
    void confirmationDescribesWhatGoes();
    void methodIsSavedEvenOnCancel();
    void removalRunsInTheScanWindowAndUndoPutsTheFilesBack();
};

// Each row gives a command, the fixture entry selected when it is issued, and the first line of
// the confirmation. In the whole-report row, the two tagged files of 500 bytes each give the "2
// ... 1000 Bytes" in the text.
void RemovalWindowTest::confirmationDescribesWhatGoes_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole report") << int(report::ReportCommand::DeleteReport) << "root"
                                  << "Remove 2 delete tagged files consuming 1000 Bytes in the entire report.";
    QTest::newRow("category") << int(report::ReportCommand::DeleteAll) << "category"
                              << "Remove all delete tagged files under the category Junk";
    QTest::newRow("single file") << int(report::ReportCommand::DeleteFile) << "small"
                                 << "Remove a single file:\n\nC:\\junk\\small.tmp";
}

void RemovalWindowTest::confirmationDescribesWhatGoes()
{
    QFETCH(int, command);
    QFETCH(QString, selected);
    QFETCH(QString, text);
    report::ReportWindowFixture f;
    f.Open();
    for (const char* name : {"small", "free"})
        f.report.SetTag(f.report.Tree().PositionOf(f.EntryOf(name)), report::kTagDelete, true);
    RemovalWindows windows({f.report, f.settings, f.store, f.messages.service, f.clock, f.window.get()});
    QString shown;
    // Records the label and presses button 1, which is Cancel: the check after Open finds "small"
    // still on the disk.
    connect(&windows, &RemovalWindows::ConfirmationShown, this, [&] {
        frmDelete* dialog = windows.Confirmation();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete"));
        shown = dialog->lblRemove1()->text();
        Press(dialog->Button(1));
    });
    // Open reports true for a removal command even when the user cancels the confirmation.
    QVERIFY(windows.Open(report::ReportCommand(command), f.report.Tree().PositionOf(f.EntryOf(selected))));
    QCOMPARE(shown, text);
    QVERIFY(std::filesystem::exists(f.Host("small")));   // Cancel removes nothing
    // Find is not a removal command, so Open reports false for it.
    QVERIFY(!windows.Open(report::ReportCommand::Find, 1));
}

void RemovalWindowTest::methodIsSavedEvenOnCancel()
{
    report::ReportWindowFixture f;
    f.Open();
    // DefaultDelete 1 is shown as "Send To Recycle Bin". The handler then picks index 0, and both
    // the live settings and the store must end up holding 0.
    f.settings.DefaultDelete = 1;
    RemovalWindows windows({f.report, f.settings, f.store, f.messages.service, f.clock, f.window.get()});
    connect(&windows, &RemovalWindows::ConfirmationShown, this, [&] {
        QComboBox* list = windows.Confirmation()->cmbRemove();
        QCOMPARE(list->currentText(), QStringLiteral("Send To Recycle Bin"));
        // The tab chain has to reach every focusable control, and visit them in the order list,
        // Delete, Cancel.
        const vl::test::TabChain chain = vl::test::WalkTabChain(windows.Confirmation());
        QVERIFY(chain.unreachable.isEmpty());
        QCOMPARE(chain.visits, (QStringList{"Send To Recycle Bin", "Delete", "Cancel"}));
        list->setCurrentIndex(0);
        // In Qt, setCurrentIndex does not emit activated, which comes only from user interaction.
        // The test emits it itself so the dialog's handler for a user's choice runs.
        emit list->activated(0);
        Press(windows.Confirmation()->Button(1));
    });
    windows.Open(report::ReportCommand::DeleteReport, 1);
    // Reads the settings back from the store, to show the choice was written even though the
    // dialog was cancelled.
    KernelSettings saved;
    LoadSettings(f.store, saved);
    QCOMPARE(saved.DefaultDelete, int16_t(0));
    QCOMPARE(f.settings.DefaultDelete, int16_t(0));
}

void RemovalWindowTest::removalRunsInTheScanWindowAndUndoPutsTheFilesBack()
{
    report::ReportWindowFixture f;
    f.Open();
    f.window->show();
    for (const char* name : {"small", "free", "deleted"})
        f.report.SetTag(f.report.Tree().PositionOf(f.EntryOf(name)), report::kTagDelete, true);
    const std::filesystem::path small = f.Host("small"), free = f.Host("free"), deleted = f.Host("deleted");
    RemovalWindows windows({f.report, f.settings, f.store, f.messages.service, f.clock, f.window.get()});
    // Button 0 accepts the confirmation, so the removal goes ahead.
    connect(&windows, &RemovalWindows::ConfirmationShown, this, [&] { Press(windows.Confirmation()->Button(0)); });
    bool treeLocked = false;
    QString caption, status;
    // Runs while the removal is under way. It captures the scan window's caption and status, and
    // whether the tree's updates are locked. Both buttons of the scan window must be disabled.
    connect(&windows, &RemovalWindows::RemovalStarted, this, [&] {
        scan::frmScan* window = windows.ScanWindow();
        caption = window->windowTitle();
        status = window->lblStatus()->text();
        treeLocked = f.report.Tree().UpdatesLocked();
        QVERIFY(window->isVisible());
        QVERIFY(!window->Button(0)->isEnabled() && !window->Button(1)->isEnabled());
    });
    QString report;
    // The report comes up after the files went to the Trash. Pressing its button 0, Undo, puts
    // them back before Open returns.
    connect(&windows, &RemovalWindows::ReportShown, this, [&] {
        frmMsgBox* box = OpenMessageBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Removal Report"));
        QCOMPARE(box->Button(0)->ShownCaption(), QStringLiteral("Undo"));
        report = box->MessageLabel()->text();
        // The files are in the Trash while the report is up.
        QVERIFY(!std::filesystem::exists(small) && !std::filesystem::exists(deleted));
        Press(box->Button(0));
    });
    // One call runs the whole flow: confirmation, removal, report and undo.
    windows.Open(report::ReportCommand::DeleteReport, 1);

    QCOMPARE(caption, QStringLiteral("Deletion Progress"));
    QCOMPARE(status, QStringLiteral("Velmora Professional is sending unwanted files and folders to the recycle bin..."));
    QVERIFY(treeLocked);
    // The lock seen during the removal must be released once it has finished.
    QVERIFY(!f.report.Tree().UpdatesLocked());
    // The count is three: "small", "free" and "deleted" were all tagged.
    QVERIFY(report.startsWith("Velmora Professional has sucessfully sent 3 files and folders to the Recycle Bin"));
    // Undo restores each file with its old contents: 500, 500 and 12 bytes.
    QCOMPARE(test::TestHome::ReadFile(small), std::string(500, 'x'));
    QCOMPARE(test::TestHome::ReadFile(free), std::string(500, 'x'));
    QCOMPARE(test::TestHome::ReadFile(deleted), std::string(12, 'x'));
    // The undo's result goes out through the fixture's message service.
    QCOMPARE(f.messages.presenter.shown.back().title, std::string("Undo"));
    QCOMPARE(f.messages.presenter.shown.back().text,
             std::string("Velmora Professional has put back 3 files where they were."));
    // The entry stays out of the tree even after its file has been put back.
    QCOMPARE(f.report.Tree().FindText("C:\\junk\\small.tmp"), report::kNoEntry);
}

} // namespace vl::removal

// QTEST_MAIN supplies the QApplication that the widgets and QTest need.
QTEST_MAIN(vl::removal::RemovalWindowTest)
#include "RemovalWindowTest.moc"
