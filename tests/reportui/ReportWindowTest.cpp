// The Scan Report window over a report of real files: menus follow the selection, the right
// button, keys, the side panel's texts, the layout without status bar, the legend, and the tree
// model under building, tagging and removal.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include "ReportWindowFixture.h"
#include "controls/Btn.h"
#include "controls/Caption.h"
#include "controls/Pie.h"
#include "kernel/Helpers.h"
#include "kernel/Pictures.h"
#include "report/DetailsPanel.h"
#include "report/PanelLook.h"
#include "report/ReportMenuBar.h"
#include "report/ReportStatusBar.h"
#include "report/ResultsPanel.h"
#include "report/frmReportLegend.h"

using namespace vl;
using namespace vl::report;

namespace {

// Clicks the centre of the "&Edit" header as a mouse would, then reads the first open popup's rows
// in order. A separator becomes "-" and a disabled row gets " (greyed)" after its text, so a whole
// menu can be compared as one QStringList.
QStringList EditRows(frmResults& window)
{
    // Opens "&Edit" from the bar as the mouse does and reads the popup's rows.
    ReportMenuBar* bar = window.Menus();
    const QPoint at = bar->HeaderLabelRect(ReportMenuBar::Edit).center();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
    QStringList rows;
    // When the click opened no popup, an empty list comes back, and the caller's comparison fails
    // instead of indexing an empty list.
    if (bar->OpenMenus().isEmpty()) return rows;
    for (const orlunde::PopupRow& row : bar->OpenMenus()[0]->Layout().rows)
        rows << (row.separator ? QStringLiteral("-") : row.shown + (row.enabled ? "" : " (greyed)"));
    // Escape closes the popup again, so the caller's next click or key acts on the window with no
    // menu open.
    QTest::keyClick(bar->OpenMenus()[0], Qt::Key_Escape);
    return rows;
}

// Scrolls first because visualRect of a row outside the viewport lies off screen, and a click
// there would miss the row. The click lands at the row's centre with the given button.
void ClickEntry(frmResults& window, EntryId id, Qt::MouseButton button = Qt::LeftButton)
{
    const QModelIndex index = window.Model()->IndexOf(id);
    window.Tree()->scrollTo(index);
    QTest::mouseClick(window.Tree()->viewport(), button, Qt::NoModifier, window.Tree()->visualRect(index).center());
}

} // namespace

// Each slot builds its own ReportWindowFixture, so no test sees another's tags, locks, settings or
// deleted files.
class ReportWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // A press delay of 0 for the buttons, set once before any slot runs, so DoClick and mouse
    // clicks here need no waiting.
    void initTestCase() { orlunde::Btn::SetPressDelay(0); }

    // Checks each numbered report picture it lists for both a 16 and a 32 pixel size. Numbers 8
    // and 14 must give no icon at all.
    void picturesAreDrawnAtOneAndTwiceTheirSize()
    {
        ReportPictures pictures;
        for (int n : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}) {
            const QList<QSize> sizes = pictures.Icon(n).availableSizes();
            // The failing number goes into the message, so one bad picture is named rather than
            // hidden in the loop.
            QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)), qPrintable(QString::number(n)));
        }
        QVERIFY(pictures.Icon(8).isNull() && pictures.Icon(14).isNull());
        // The system folder's icon set gives the drive pictures by their index.
        for (int index : {6, 7, 8, 9, 11}) {
            // The "library,index" form picks one icon of the system folder's shell32.dll. The two
            // folder arguments are the ones every call here passes.
            const QIcon drive = ShowFileIcon("shell32.dll," + std::to_string(index), std::nullopt, "C:\\S\\", "C:\\W\\");
            QVERIFY2(drive.availableSizes().contains(QSize(64, 64)), qPrintable(QString::number(index)));
        }
        // Index 10, which lies between the tested drive indexes, is expected to give a null icon.
        QVERIFY(ShowFileIcon("shell32.dll,10", std::nullopt, "C:\\S\\", "C:\\W\\").isNull());
        for (const char* mark : {"report-status", "report-attribute", "report-file"})
            QVERIFY2(!SuitePicture(QString::fromLatin1(mark)).isNull(), mark);
    }

    // Each row gives a fixture entry's name, the EditMenuKind it should show, and the Edit popup's
    // rows in order.
    void editMenuFollowsTheSelection_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QStringList>("rows");
        // On the root every actionable item is greyed and only separators remain between them.
        QTest::newRow("root") << "root" << int(EditMenuKind::Root)
                              << QStringList{"Tag Wizard (greyed)", "-", "Delete... (greyed)"};
        QTest::newRow("category") << "category" << int(EditMenuKind::Category)
                                  << QStringList{"Set Tag", "-", "Delete All... (greyed)", "-", "Mark Category Read",
                                                 "-", "Edit File Lock List (greyed)"};
        // The three file rows differ only in the first two items. A free file offers "Set Delete
        // Tag" and "Lock File". A locked file greys the tag item and offers "Unlock File". A
        // delete-tagged file offers "Set Free Tag".
        QTest::newRow("free file") << "free" << int(EditMenuKind::File)
                                   << QStringList{"Set Delete Tag", "-", "Lock File", "View with NotePad",
                                                  "Delete File (greyed)", "-", "Edit File Lock List (greyed)"};
        QTest::newRow("locked file") << "locked" << int(EditMenuKind::File)
                                     << QStringList{"Set Delete Tag (greyed)", "-", "Unlock File", "View with NotePad",
                                                    "Delete File (greyed)", "-", "Edit File Lock List (greyed)"};
        QTest::newRow("delete-tagged file")
            << "deleted" << int(EditMenuKind::File)
            << QStringList{"Set Free Tag", "-", "Lock File", "View with NotePad", "Delete File (greyed)", "-",
                           "Edit File Lock List (greyed)"};
    }
    void editMenuFollowsTheSelection()
    {
        QFETCH(QString, entry);
        QFETCH(int, menu);
        QFETCH(QStringList, rows);
        ReportWindowFixture f;
        f.Open();
        // Edit is already enabled once a report is open, before any entry is clicked.
        QVERIFY(f.window->Menus()->EditEnabled());
        // The tag and the lock are set before the click, so the menu is built for them. ToggleLock
        // takes a tree position, hence PositionOf.
        f.report.SetTagOf(f.EntryOf("deleted"), kTagDelete, false);
        f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf("locked")));
        ClickEntry(*f.window, f.EntryOf(entry));
        // The menu kind is checked apart from the rows, so a wrong kind with matching rows would
        // still fail.
        QCOMPARE(int(f.window->VisibleEditMenu()), menu);
        QCOMPARE(EditRows(*f.window), rows);
    }

    // The Edit menu stays disabled while no report is open and is enabled after Open, once there
    // is a first category.
    void theCategoryMenuWaitsForTheFirstCategory()
    {
        ReportWindowFixture f;
        QVERIFY(!f.window->Menus()->EditEnabled());
        f.Open();
        ClickEntry(*f.window, f.EntryOf("free"));
        QVERIFY(f.window->Menus()->EditEnabled());
    }

    // A right click on another entry leaves the selection alone and opens the menu of the entry
    // that is still selected. Here "free" is right-clicked while "category" stays selected, so the
    // popup is the category menu.
    void rightClickOpensTheSelectedEntrysMenu()
    {
        ReportWindowFixture f;
        f.Open();
        ClickEntry(*f.window, f.EntryOf("category"));
        const EntryId before = f.window->SelectedEntry();
        ClickEntry(*f.window, f.EntryOf("free"), Qt::RightButton);
        QCOMPARE(f.window->SelectedEntry(), before);
        ReportMenuBar* bar = f.window->Menus();
        QCOMPARE(bar->OpenMenus().size(), 1);
        // "Set Tag" is the category menu's first row; a file menu would start with "Set Delete
        // Tag".
        QCOMPARE(bar->OpenMenus()[0]->Layout().rows[0].shown, QStringLiteral("Set Tag"));
        // Chosen from the popup, an item runs on the selected entry.
        const orlunde::PopupRow& readMark = bar->OpenMenus()[0]->Layout().rows[4];
        // Row 4 in the category list: 0 "Set Tag", 1 separator, 2 "Delete All...", 3 separator, 4
        // "Mark Category Read".
        QCOMPARE(readMark.shown, QStringLiteral("Mark Category Read"));
        orlunde::frmMenu* popup = bar->OpenMenus()[0];
        // The pointer is moved onto the row before the click, the same order a real mouse gives
        // the popup.
        QTest::mouseMove(popup, readMark.rect.center());
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, readMark.rect.center());
        // The read picture lands on the category, the selected entry, not on "free" that was
        // right-clicked.
        QCOMPARE(f.report.Tree()[f.EntryOf("category")].picture, kPictureRead);
    }

    // Only the delete-tagged file enables "Delete File"; a free or a locked file keeps it greyed.
    void deleteFileIsGreyedForAFreeOrLockedFile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("free") << "free" << false;
        QTest::newRow("locked") << "locked" << false;
        QTest::newRow("delete-tagged") << "deleted" << true;
    }
    void deleteFileIsGreyedForAFreeOrLockedFile()
    {
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        ReportWindowFixture f;
        // The removal tool is offered, so the greyed rows come from the file's state and not from
        // a missing tool.
        f.host.tools = uint32_t(ReportTool::Removal);
        f.Open();
        f.report.SetTagOf(f.EntryOf("deleted"), kTagDelete, false);
        f.report.ToggleLock(f.report.Tree().PositionOf(f.EntryOf("locked")));
        ClickEntry(*f.window, f.EntryOf(entry));
        QVERIFY(EditRows(*f.window).contains(enabled ? "Delete File" : "Delete File (greyed)"));
        // The Delete key follows the same rule. The host records "DeleteFile" only when the item
        // was enabled and otherwise records nothing.
        QTest::keyClick(f.window->Tree(), Qt::Key_Delete);
        QCOMPARE(f.host.opened, enabled ? QStringList{QStringLiteral("DeleteFile")} : QStringList{});
    }

    // Return sets the delete tag, and status panel 1 then counts 1 file of 500 Bytes. F3 then
    // locks the same file and puts its path in the lock list. The lock replaces the delete tag, so
    // the panel falls back to "No tagged files".
    void keysActOnTheSelectedFile()
    {
        ReportWindowFixture f;
        f.Open();
        ClickEntry(*f.window, f.EntryOf("free"));
        QTest::keyClick(f.window->Tree(), Qt::Key_Return);
        QCOMPARE(f.report.Tree()[f.EntryOf("free")].picture, kPictureDelete);
        QCOMPARE(f.window->StatusBar()->Panel(1)->text(), QStringLiteral("     1 tagged consuming 500 Bytes"));
        QTest::keyClick(f.window->Tree(), Qt::Key_F3);
        QCOMPARE(f.report.Tree()[f.EntryOf("free")].picture, kPictureLock);
        QVERIFY(f.report.Locks().IsInLockList(f.report.Tree()[f.EntryOf("free")].text));
        QCOMPARE(f.window->StatusBar()->Panel(1)->text(), QStringLiteral("     No tagged files"));
        // Enter on a locked file answers with the toggle's message.
        QTest::keyClick(f.window->Tree(), Qt::Key_Return);
        // A second Return on the now locked file changes nothing. The last message shown is the
        // toggle's "Locked File".
        QCOMPARE(f.messages.presenter.shown.back().title, std::string("Locked File"));
    }

    // A click on the entry that is already selected is not handled again. SelectionsHandled stays
    // the same, and a hand-written "touched" file name survives, which proves the panel was not
    // refilled. A different entry counts exactly one more.
    void theSameEntryClickedTwiceDoesNotRefill()
    {
        ReportWindowFixture f;
        f.Open();
        ClickEntry(*f.window, f.EntryOf("free"));
        const int handled = f.window->SelectionsHandled();
        f.window->Details()->Property(DetailsPanel::FileName)->setText(QStringLiteral("touched"));
        ClickEntry(*f.window, f.EntryOf("free"));
        QCOMPARE(f.window->SelectionsHandled(), handled);
        QCOMPARE(f.window->Details()->Property(DetailsPanel::FileName)->text(), QStringLiteral("touched"));
        ClickEntry(*f.window, f.EntryOf("small"));
        QCOMPARE(f.window->SelectionsHandled(), handled + 1);
    }

    void withoutTheStatusBarTheTreeReaches48PixelsAboveTheBottom()
    {
        ReportWindowFixture f;
        f.Open();
        // A fixed window size makes the heights below depend on the layout only.
        f.window->resize(820, 600);
        QTreeView* tree = f.window->Tree();
        // bottom()+1 is the first row below the tree, and it equals the bar's top minus 1, so one
        // pixel row lies between the tree and the status bar.
        QCOMPARE(tree->geometry().bottom() + 1, f.window->StatusBar()->geometry().top() - 1);
        // The command toggles the bar. The first run hides it with both status pictures and stores
        // "False"; the second run shows it again.
        f.window->Run(ReportCommand::ShowStatusBar);
        QVERIFY(!f.window->StatusBar()->isVisible());
        QVERIFY(!f.window->StatusPicture(false)->isVisible() && !f.window->StatusPicture(true)->isVisible());
        // The rules measure the window with its frame (ReportLayout.h): 48 pixels above that
        // bottom is one pixel above the client's.
        QCOMPARE(tree->height(), f.window->Layout().outerHeight - 48);
        // With the bar gone, the tree ends one pixel above the window's bottom edge.
        QCOMPARE(tree->geometry().bottom() + 1, f.window->height() - 1);
        QCOMPARE(ReadTextSetting(f.store, "ShowStatusBar", ""), std::string("False"));
        f.window->Run(ReportCommand::ShowStatusBar);
        QVERIFY(f.window->StatusBar()->isVisible());
        // With the bar back, its height is taken off as well: outerHeight - kStatusBarHeight - 48.
        QCOMPARE(tree->height(), f.window->Layout().outerHeight - kStatusBarHeight - 48);
    }

    // Hiding for a scan removes both the window and the legend but keeps ShowLegend true, so
    // OpenDefault shows the legend again. Only the Hide button turns the setting off. It stores
    // the position, and the ShowLegend command brings the legend back where it was moved.
    void closingTheLegend()
    {
        ReportWindowFixture f;
        f.settings.ShowLegend = true;
        f.Open();
        frmReportLegend* legend = f.window->Legend();
        QVERIFY(legend->isVisible());
        // A scan closes it without changing the setting.
        f.window->HideForScan();
        QVERIFY(!legend->isVisible() && !f.window->isVisible());
        QVERIFY(f.settings.ShowLegend);
        QVERIFY(!legend->IgnoreUnload);
        f.window->OpenDefault();
        QVERIFY(legend->isVisible());
        // "&Hide Legend" turns it off, and remembers where it was.
        legend->move(100, 120);
        legend->HideButton()->DoClick();
        // QTRY_VERIFY waits, since the legend may only go away once pending events have run.
        QTRY_VERIFY(!legend->isVisible());
        QVERIFY(!f.settings.ShowLegend);
        QCOMPARE(ReadTextSetting(f.store, "ShowLegend", ""), std::string("False"));
        QCOMPARE(ReadTextSetting(f.store, "hwndLegendLeft", ""), std::string("1500"));
        f.window->Run(ReportCommand::ShowLegend);
        QVERIFY(legend->isVisible());
        QCOMPARE(legend->pos(), QPoint(100, 120));
        QCOMPARE(ReadTextSetting(f.store, "ShowLegend", ""), std::string("True"));
    }

    // The side panel's statistics sentence for an empty scan, a category and a scan. The category
    // holds 1000 + 24 = 1024 bytes, which the text gives as "1 Kb"; the scan of two files keeps
    // its 1000 in Bytes.
    void sidePanelTexts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        QTest::newRow("scan without files")
            << "empty scan" << "This category has No problems which are consuming a total size of 0 Bytes";
        QTest::newRow("category of 1000 and 24 bytes")
            << "category" << "This category is combined of 2 sub category's consisting of a total size of 1 Kb";
        QTest::newRow("scan of two files")
            << "scan" << "This category has 2 problems which are consuming a total size of 1000 Bytes";
    }
    // Each of these entries shows only the "General" tab, with its statistics frame visible, and
    // the sentence is compared whole.
    void sidePanelTexts()
    {
        QFETCH(QString, entry);
        QFETCH(QString, text);
        ReportWindowFixture f;
        f.Open();
        ClickEntry(*f.window, f.EntryOf(entry));
        QCOMPARE(f.window->Details()->TabTexts(), QStringList{"General"});
        QVERIFY(f.window->Details()->StatisticsFrame()->isVisible());
        QCOMPARE(f.window->Details()->Statistics()->text(), text);
    }

    // A file first opens on the KeyInfo page. Once another tab is chosen, the next file keeps that
    // tab. A file deleted from disk after the scan still fills the page, with "File is no longer
    // available!" as its size and an empty modified date. Its wizard page rates it " 0%".
    void fileTabsKeepTheChoiceAndAVanishedFileSaysSo()
    {
        ReportWindowFixture f;
        f.Open();
        DetailsPanel* details = f.window->Details();
        ClickEntry(*f.window, f.EntryOf("small"));
        QCOMPARE(details->TabTexts(), (QStringList{"Problem", "File Properties", "Wizard"}));
        QCOMPARE(details->ShownPage(), int(DetailsPanel::KeyInfo));
        QVERIFY(!details->StatisticsFrame()->isVisible());
        QTest::mouseClick(details->Tabs(), Qt::LeftButton, Qt::NoModifier, details->Tabs()->tabRect(1).center());
        QCOMPARE(details->ShownPage(), int(DetailsPanel::Properties));
        QCOMPARE(details->Property(DetailsPanel::FileSize)->text(), QStringLiteral("500 Bytes"));
        QCOMPARE(details->Property(DetailsPanel::FileName)->text(), QStringLiteral("small.tmp"));
        // Attribute box 0 is the archive attribute, ticked for the fixture's real file.
        QVERIFY(details->Attribute(0)->isChecked());   // archive

        // Another file keeps the tab; its file went away meanwhile.
        std::filesystem::remove(f.Host("free"));
        ClickEntry(*f.window, f.EntryOf("free"));
        QCOMPARE(details->ShownPage(), int(DetailsPanel::Properties));
        QCOMPARE(details->Property(DetailsPanel::FileSize)->text(), QStringLiteral("File is no longer available!"));
        QCOMPARE(details->Property(DetailsPanel::Modified)->text(), QString());

        QTest::mouseClick(details->Tabs(), Qt::LeftButton, Qt::NoModifier, details->Tabs()->tabRect(2).center());
        // The safety tree's first scan item changes its text for the missing file.
        QCOMPARE(details->SafetyTreeView()->topLevelItem(0)->child(0)->text(0), QStringLiteral("No longer available"));
        QCOMPARE(details->SafetyValue()->text(), QStringLiteral(" 0%"));
        ClickEntry(*f.window, f.EntryOf("small"));
        QCOMPARE(details->ShownPage(), int(DetailsPanel::Wizard));
        QCOMPARE(details->SafetyValue()->text(), QStringLiteral(" 80%"));
        // The status bar's panel 2 shows the same 80% as the wizard page, with its own leading
        // spaces.
        QCOMPARE(f.window->StatusBar()->Panel(2)->text(), QStringLiteral("      80%"));
        // A matched scan explains itself when clicked.
        QTreeWidgetItem* scan = details->SafetyTreeView()->topLevelItem(0)->child(0);
        // Clicking the matched scan item fills the title and the information text below the tree.
        QTest::mouseClick(details->SafetyTreeView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          details->SafetyTreeView()->visualItemRect(scan).center());
        QCOMPARE(details->SafetyTitle()->text(), QStringLiteral("Temporary File"));
        QCOMPARE(details->SafetyInfo()->toPlainText(), QStringLiteral("Left behind.\n\nBy programs."));
    }

    // Four entries crossed with three headers give twelve rows, so each menu's access key is tried
    // under each kind of selection.
    void accessKeysOpenTheirMenuAndNothingElse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("header");
        for (const char* entry : {"free", "scan", "category", "root"})
            for (const int header : {ReportMenuBar::File, ReportMenuBar::Edit, ReportMenuBar::Help})
                QTest::newRow(qPrintable(QStringLiteral("%1, header %2").arg(QLatin1String(entry)).arg(header)))
                    << QString::fromLatin1(entry) << header;
    }
    void accessKeysOpenTheirMenuAndNothingElse()
    {
        QFETCH(QString, entry);
        QFETCH(int, header);
        ReportWindowFixture f;
        // Every tool offered, so that no item of a menu is greyed: an item whose access key is
        // the heading's ("&Edit File Lock List", "&Help") could be chosen by it.
        f.host.tools = ~ReportTools(0);
        f.Open();
        // The window must be active, because key events sent to a null widget go to the active
        // popup, the focus widget or the active window.
        QApplication::setActiveWindow(f.window.get());
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        ClickEntry(*f.window, f.EntryOf(entry));
        ReportMenuBar* bar = f.window->Menus();
        // The heading's access key is read from the &-marked caption of the menu header, not
        // written into the test.
        const QChar key = orlunde::ParseCaption(bar->MenuHeader().Item(header)->Caption).AccessKey();
        QVERIFY(!key.isNull());

        // As the keyboard delivers Alt+key: the press to the window, the release to the popup
        // the press has opened by then.
        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key(key.toUpper().unicode()), Qt::AltModifier);
        QCOMPARE(bar->OpenHeader(), header);
        QTest::keyRelease(static_cast<QWidget*>(nullptr), char(key.toLower().unicode()), Qt::AltModifier);
        QCOMPARE(bar->OpenMenus().size(), 1);
        QCOMPARE(bar->OpenHeader(), header);
        // Nothing may have run: no host window or tool, no desktop call, no about box, wizard or
        // shutdown, and no message.
        QVERIFY2(f.host.opened.isEmpty(), qPrintable(f.host.opened.join(u',')));
        QVERIFY2(f.desktop.calls.isEmpty(), qPrintable(f.desktop.calls.join(u',')));
        QCOMPARE(f.host.abouts + f.host.wizards + f.host.shutDowns, 0);
        QVERIFY(f.messages.presenter.shown.empty());
        QStringList shown, menu;
        for (const orlunde::PopupRow& row : bar->OpenMenus().first()->Layout().rows) shown << row.shown;
        // The popup's rows must equal the top-level entries of the shown menu, those with an empty
        // parentKey. Text after a tab, the shortcut column, is cut off before the & is parsed. A
        // separator entry is expected as an empty text.
        for (const MenuEntry& e : bar->Shown())
            if (e.parentKey.empty()) {
                const QString caption = QString::fromStdString(e.caption).section(u'\t', 0, 0);
                menu << (e.caption == kSeparator ? QString() : orlunde::ParseCaption(caption).shown);
            }
        QCOMPARE(shown, menu);
        // At least three rows, so that two near-empty lists cannot pass the comparison by chance.
        QVERIFY(menu.size() >= 3);

        // Keys pressed once the popup is up are its own.
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
        QVERIFY(bar->OpenMenus().isEmpty());
    }

    void longNamesStayInTheirColumn()
    {
        // The Names::Long fixture gives files long names in a long folder path, to test the
        // Properties page.
        ReportWindowFixture f({}, ReportWindowFixture::Names::Long);
        f.Open();
        DetailsPanel* details = f.window->Details();
        ClickEntry(*f.window, f.EntryOf("small"));
        QTest::mouseClick(details->Tabs(), Qt::LeftButton, Qt::NoModifier, details->Tabs()->tabRect(1).center());
        QCOMPARE(details->ShownPage(), int(DetailsPanel::Properties));
        // Posted layout requests are sent first, so the labels have their final widths before they
        // are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);   // laid out, as on screen
        const std::string path = f.report.Tree()[f.EntryOf("small")].text;
        const struct {
            DetailsPanel::PropertyField field;
            QString whole;
        } values[] = {{DetailsPanel::FileName, QString::fromStdString(FileNameOf(path))},
                      {DetailsPanel::Location, QString::fromStdString(FolderOf(path))}};
        // The name and the folder are each compared with FileNameOf and FolderOf of the entry's
        // path.
        for (const auto& v : values) {
            auto* label = dynamic_cast<ElidedLabel*>(details->Property(v.field));
            QVERIFY(label);
            QCOMPARE(label->text(), v.whole);
            // Shown elided in the middle, within its width: both ends of the value stay.
            const QString shown = label->ShownText();
            // U+2026, the horizontal ellipsis, must appear in the shown text. The first and last
            // three characters stay, so the elision is in the middle and not at one end.
            QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
            QCOMPARE(shown.left(3), v.whole.left(3));
            QCOMPARE(shown.right(3), v.whole.right(3));
            // The shown text's advance fits the label's contents width, and the label is at least
            // one text line high.
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
            QVERIFY(label->height() >= label->fontMetrics().height());
            // The whole value for a reader and in the tool tip.
            QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), v.whole);
            // A synthetic ToolTip help event at the label's centre, at the same point in global
            // coordinates, asks for the tool tip without moving a mouse.
            QHelpEvent help(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
            QCoreApplication::sendEvent(label, &help);
            // The tool tip appears after event processing, hence QTRY_COMPARE. hideText removes it
            // before the next label.
            QTRY_COMPARE(QToolTip::text(), v.whole);
            QToolTip::hideText();
        }
        // A short value shows whole and needs no tool tip.
        auto* size = dynamic_cast<ElidedLabel*>(details->Property(DetailsPanel::FileSize));
        QCOMPARE(size->ShownText(), size->text());

        // No text is drawn over another or past the page.
        QWidget* page = details->Property(DetailsPanel::FileName)->parentWidget();
        QList<QRect> boxes;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Window labels, hidden labels and labels with neither text nor picture take no space
            // on the page, so they are skipped.
            if (label->isWindow() || !label->isVisibleTo(page) || (label->text().isEmpty() && label->pixmap().isNull()))
                continue;   // a tool tip is a window of its own
            const QRect box(label->mapTo(page, QPoint(0, 0)), label->size());
            // Each box must lie inside the page and overlap none of the boxes gathered before it,
            // so every pair is checked once.
            QVERIFY2(page->rect().contains(box), qPrintable(label->text()));
            for (const QRect& other : std::as_const(boxes)) QVERIFY2(!other.intersects(box), qPrintable(label->text()));
            boxes << box;
        }
        QVERIFY(boxes.size() >= 14);   // seven captions, seven values
    }

    void typeOfFileFromTheMimeDatabaseWhateverTheIcon()
    {
        // A desktop theme without the log type's own icon, with the generic icon of text files.
        ReportWindowFixture f;
        // A minimal icon theme under the fixture's home: one fixed 16 pixel mimetypes folder
        // holding only the generic text icon.
        const std::filesystem::path theme = f.home.Home() / ".icons" / "Plain";
        vl::test::TestHome::WriteFile(theme / "index.theme", "[Icon Theme]\nName=Plain\nDirectories=16x16/mimetypes\n\n"
                                                             "[16x16/mimetypes]\nSize=16\nType=Fixed\n");
        std::filesystem::create_directories(theme / "16x16/mimetypes");
        // A plain red image, so the centre pixel later shows which picture was used.
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QString::fromStdString((theme / "16x16/mimetypes/text-x-generic.png").string())));
        // The desktop theme's name is kept, to be set back at the end.
        const QString desktopTheme = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("Plain"));
        // MatchExtension judges by the name alone, so "x.log" need not exist.
        const QMimeType log = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.log"), QMimeDatabase::MatchExtension);
        // This checks the premise: a log file's generic icon is text-x-generic, the only picture
        // the theme has.
        QCOMPARE(log.genericIconName(), QStringLiteral("text-x-generic"));

        f.Open();
        DetailsPanel* details = f.window->Details();
        ClickEntry(*f.window, f.EntryOf("locked"));
        QTest::mouseClick(details->Tabs(), Qt::LeftButton, Qt::NoModifier, details->Tabs()->tabRect(1).center());
        QCOMPARE(details->Property(DetailsPanel::TypeOfFile)->text(), log.comment());
        const QImage shown = details->TypePicture()->pixmap().toImage();
        // A red centre pixel shows the type picture came from the generic icon of the MIME type.
        QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(Qt::red));

        // Without any picture for it the type is still named, beside the report's file picture.
        std::filesystem::remove(theme / "16x16/mimetypes/text-x-generic.png");
        ClickEntry(*f.window, f.EntryOf("deleted"));
        QCOMPARE(details->Property(DetailsPanel::TypeOfFile)->text(), log.comment());
        QCOMPARE(details->TypePicture()->pixmap().toImage(),
                 SuitePicture(QStringLiteral("report-file")).pixmap(32, 32).toImage());
        QIcon::setThemeName(desktopTheme);
    }

    // The results panel shows one tab per drive, here "Drive C", with the values read from the
    // fixture's report.
    void theDriveTabShowsItsDrive()
    {
        ReportWindowFixture f;
        f.Open();
        ResultsPanel* results = f.window->Results();
        QVERIFY(results->isVisible());
        QCOMPARE(results->DriveTabs()->tabText(0), QStringLiteral("Drive C"));
        QCOMPARE(results->Value(ResultsPanel::SerialNumber)->text(), QStringLiteral("234A-BCD"));
        QCOMPARE(results->Value(ResultsPanel::VolumeLabel)->text(), QStringLiteral("< none >"));
        QCOMPARE(results->Value(ResultsPanel::TotalFiles)->text(), QStringLiteral("8"));
        QVERIFY(results->PieChart()->isVisible());
        QCOMPARE(results->StatisticValue(ResultsPanel::TotalScanTime)->text(), QStringLiteral("No seconds."));
    }

    // Before the first report, NewScan opens the wizard at once without asking. Once a report is
    // open, NewScan and closing both ask first, and a No answer does nothing. The queued Yes then
    // lets Ctrl+X shut down.
    void newScanAndClose()
    {
        ReportWindowFixture f;
        // Before the first report the wizard opens at once.
        f.window->show();
        f.window->Run(ReportCommand::NewScan);
        QCOMPARE(f.host.wizards, 1);
        QVERIFY(f.messages.presenter.shown.empty());
        f.Open();
        // Answer queues the reply to the next question, so it is given before the command that
        // asks.
        f.messages.presenter.Answer(false);
        f.window->Run(ReportCommand::NewScan);
        QCOMPARE(f.host.wizards, 1);
        f.messages.presenter.Answer(false);
        f.window->close();
        QCOMPARE(f.host.shutDowns, 0);
        // After No, close leaves the window open and calls no shutdown.
        QVERIFY(f.window->isVisible());
        f.messages.presenter.Answer(true);
        QTest::keyClick(f.window->Tree(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(f.host.shutDowns, 1);
    }

    void theModelFollowsBuildingTaggingAndRemoval()
    {
        ReportWindowFixture f;
        // The tester is attached before Open, so it checks every model change from the first build
        // on.
        QAbstractItemModelTester tester(f.window->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.Open();
        ClickEntry(*f.window, f.EntryOf("small"));
        // The spy starts after Open, so it counts only resets from the changes below.
        QSignalSpy resets(f.window->Model(), &QAbstractItemModel::modelReset);
        // A bulk command changes entries only: the view keeps its open scans and selection.
        f.messages.presenter.Answer(true);
        // A bulk tag change on the scan's entries causes no reset, so the view keeps its expanded
        // scans and the selected "small".
        QVERIFY(f.report.RunBulkCommand(BulkCommand::DeleteTagAll, f.report.Tree().PositionOf(f.EntryOf("scan"))));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f.window->SelectedEntry(), f.EntryOf("small"));
        // Entries removed one by one, then in a batch (one reset); the selected one's scan takes over.
        f.report.SetTagOf(f.EntryOf("deleted"), kTagRemove, false);
        QCOMPARE(resets.size(), 0);
        const EntryId scan = f.EntryOf("scan");
        // Between LockUpdates and UnlockUpdates the two removals are gathered. The event
        // processing and repaint between them make the view paint while the tree is half changed,
        // with no fault from the tester. Unlocking gives exactly one reset.
        f.report.Tree().LockUpdates();
        f.report.SetTagOf(f.EntryOf("small"), kTagRemove, true);
        QApplication::processEvents();   // bulk work lets the view paint in the middle
        f.window->Tree()->viewport()->repaint();
        f.report.SetTagOf(f.EntryOf("free"), kTagRemove, true);
        f.report.Tree().UnlockUpdates();
        QCOMPARE(resets.size(), 1);
        // "small" was selected and removed, so its scan becomes the selected entry, and the Junk
        // category stays expanded.
        QCOMPARE(f.window->SelectedEntry(), scan);
        QVERIFY(f.window->Tree()->isExpanded(f.window->Model()->IndexOf(f.report.Tree().FindKey("catJunk"))));
        // Building again: hidden meanwhile, one reset.
        resets.clear();
        // Building again hides the tree while it works, resets the model once and shows the tree
        // again.
        QVERIFY(f.Build());
        QCOMPARE(resets.size(), 1);
        QVERIFY(f.window->Tree()->isVisible());
    }
};

QTEST_MAIN(ReportWindowTest)
#include "ReportWindowTest.moc"
