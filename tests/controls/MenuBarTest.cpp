/*
 * Drives MenuBar and its popups through Qt Test by sending synthetic mouse events and key clicks,
 * then checks the open popups, highlight state and the order of emitted signals. Most cases build
 * a Host whose header-click handler refills the items and pops them up, so every opening starts
 * from the same four items. The remaining cases call LayoutPopup and the item collections directly
 * to check row layout and widths, and check property round-trips and cleanup when the bar is
 * destroyed.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "controls/Canvas.h"
#include "controls/MenuBar.h"

using namespace orlunde;

namespace {

// Maps the global point into the target's coordinates so the widget sees the same screen position.
// Only a press carries the button as held; moves and releases report no buttons. sendEvent runs
// synchronously, so every handler has run, and logged its signals, before this returns.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Rows are 0-based, and their rects are in the popup's own coordinates, hence the mapToGlobal.
QPoint RowCentre(frmMenu* menu, int row)
{
    return menu->mapToGlobal(menu->Layout().rows[row].rect.center());
}

// A host window with a bar of three headers, the second disabled; a header's click fills the
// items and opens them where the bar says.
struct Host {
    // The window is declared before the bar, so it already exists when the bar's initialiser
    // parents the bar to it, and the bar is destroyed with it.
    QWidget window;
    MenuBar* bar = new MenuBar(&window);
    // Signals are appended in emission order, and the tests compare the whole sequence.
    QStringList log;

    Host()
    {
        window.resize(400, 200);
        window.move(100, 100);
        bar->resize(400, 25);
        bar->MenuHeader().Add("file", "&File");
        bar->MenuHeader().Add("edit", "&Edit", false);
        bar->MenuHeader().Add("view", "&View");
        // Items take 1-based indexes in insertion order: open=1, recent=2, one=3, quit=4. These
        // are the numbers that appear later in "ItemMove 3", "Click 3 2" and "Click 4 1".
        QObject::connect(bar, &MenuBar::MenuHeaderClick, bar, [this](int h, int x, int y) {
            log << QStringLiteral("HeaderClick %1").arg(h);
            bar->ClearAll();
            bar->Item().Add("", "open", 0, "&Open");
            bar->Item().Add("", "recent", 0, "&Recent");
            bar->Item().Add("recent", "one", 0, "One");
            bar->Item().Add("", "quit", 0, "&Quit");
            bar->PopUpMenu(x, y);
        });
        QObject::connect(bar, &MenuBar::MenuHeaderMove, bar, [this](int h) { log << QStringLiteral("HeaderMove %1").arg(h); });
        QObject::connect(bar, &MenuBar::ItemMove, bar, [this](int i) { log << QStringLiteral("ItemMove %1").arg(i); });
        QObject::connect(bar, &MenuBar::ItemLeave, bar, [this] { log << "ItemLeave"; });
        QObject::connect(bar, &MenuBar::Click, bar, [this](int i, int b) { log << QStringLiteral("Click %1 %2").arg(i).arg(b); });
        QObject::connect(bar, &MenuBar::Unload, bar, [this] { log << "Unload"; });
        QObject::connect(bar, &MenuBar::Activate, bar, [this] { log << "Activate"; });
        window.show();
    }
    // Headers are addressed 1-based; OpenHeader and HighlightedHeader report 0 when none is open
    // or highlighted.
    QPoint Header(int h) const { return bar->mapToGlobal(bar->HeaderLabelRect(h).center()); }
};

} // namespace

class MenuBarTest : public QObject
{
    Q_OBJECT
private slots:
    // With no items and no caption, the popup neither opens nor emits anything.
    void popUpWithNothingToShowDoesNothing()
    {
        MenuBar bar;
        QSignalSpy activate(&bar, &MenuBar::Activate), unload(&bar, &MenuBar::Unload);
        bar.PopUpMenu(50, 50);
        QVERIFY(bar.OpenMenus().isEmpty());
        QCOMPARE(activate.size(), 0);
        QCOMPARE(unload.size(), 0);

        // The plain popup: no items, but a caption.
        bar.SetCaption(QStringLiteral("&Restore"));
        bar.PopUpMenu(50, 50);
        QCOMPARE(bar.OpenMenus().size(), 1);
        QCOMPARE(bar.OpenMenus()[0]->Layout().rows.size(), 1);
        QCOMPARE(bar.OpenMenus()[0]->Layout().rows[0].shown, QStringLiteral("Restore"));
        QCOMPARE(activate.size(), 1);
    }

    // A positive sign places the point 3 px inside the right or bottom edge, a negative one 40 px
    // outside the left or top, and zero centres it.
    void popupNearTheScreenEdgeStaysOnScreen_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("bottom right") << 1 << 1;
        QTest::newRow("right") << 1 << 0;
        QTest::newRow("top left, off screen") << -1 << -1;
    }
    void popupNearTheScreenEdgeStaysOnScreen()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        MenuBar bar;
        // Eight long captions make the popup large enough that it cannot fit at the edge without
        // being moved.
        for (int i = 0; i < 8; ++i) bar.Item().Add("", QString::number(i), 0, QStringLiteral("A rather long caption %1").arg(i));
        const QPoint at(dx > 0 ? screen.right() - 3 : dx < 0 ? screen.left() - 40 : screen.center().x(),
                        dy > 0 ? screen.bottom() - 3 : dy < 0 ? screen.top() - 40 : screen.center().y());
        bar.PopUpMenu(at.x(), at.y());
        QCOMPARE(bar.OpenMenus().size(), 1);
        const QRect popup = bar.OpenMenus()[0]->geometry();
        QVERIFY2(screen.contains(popup), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(popup.x()).arg(popup.y()).arg(popup.width()).arg(popup.height())));
        // When there is vertical room, only the horizontal position may shift.
        if (dy == 0) QCOMPARE(popup.top(), at.y());
    }

    void headerClickOpensAndTheOpenHeadersClickCloses()
    {
        Host host;
        // HeaderClick comes before Activate because the handler's own PopUpMenu call emits
        // Activate.
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        QCOMPARE(host.log, (QStringList{"HeaderClick 1", "Activate"}));
        QCOMPARE(host.bar->OpenHeader(), 1);
        QCOMPARE(host.bar->OpenMenus().size(), 1);
        // The popup sits at the label's left - 6, just below the bar.
        const QRect label = host.bar->HeaderLabelRect(1);
        QCOMPARE(host.bar->OpenMenus()[0]->pos(), host.bar->mapToGlobal(QPoint(label.left() - 6, 25)));

        host.log.clear();
        // With the popup open the click arrives at the popup; it is the bar's all the same.
        SendMouse(host.bar->OpenMenus()[0], QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        QVERIFY(host.bar->OpenMenus().isEmpty());
        QCOMPARE(host.log, QStringList{"Unload"});
        QCOMPARE(host.bar->OpenHeader(), 0);

        // Straight on the bar as well.
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(3), Qt::LeftButton);
        QCOMPARE(host.bar->OpenHeader(), 3);
        // A second press on the header that is already open closes its popup.
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(3), Qt::LeftButton);
        QVERIFY(host.bar->OpenMenus().isEmpty());
    }

    void disabledHeaderNeitherHighlightsNorOpens()
    {
        Host host;
        // Hover, press and the access key of the disabled header must each leave the bar
        // untouched.
        SendMouse(host.bar, QEvent::MouseMove, host.Header(2));
        QCOMPARE(host.bar->HighlightedHeader(), 0);
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(2), Qt::LeftButton);
        QVERIFY(host.log.isEmpty());
        QVERIFY(host.bar->OpenMenus().isEmpty());
        host.bar->ForwardKeyKeyUp('e');
        QVERIFY(host.log.isEmpty());
    }

    void movingAlongTheBarSwitchesTheOpenHeader()
    {
        Host host;
        QSignalSpy unselect(host.bar, &MenuBar::MenuHeaderUnselect);
        SendMouse(host.bar, QEvent::MouseMove, host.Header(1));
        QCOMPARE(host.bar->HighlightedHeader(), 1);
        // The highlight pads the label by 6 px on each side: left - 6, and width + 12.
        QCOMPARE(host.bar->HighlightRect().left(), host.bar->HeaderLabelRect(1).left() - 6);
        QCOMPARE(host.bar->HighlightRect().width(), host.bar->HeaderLabelRect(1).width() + 12);
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        host.log.clear();
        SendMouse(host.bar->OpenMenus()[0], QEvent::MouseMove, host.Header(3));
        // The expected order is the move, then the new header's click, then Unload of the old
        // popup, then Activate of the new one.
        QCOMPARE(host.log, (QStringList{"HeaderMove 3", "HeaderClick 3", "Unload", "Activate"}));
        QCOMPARE(host.bar->OpenHeader(), 3);
        QCOMPARE(unselect.size(), 0);   // not while a popup is open
        // The point (5, 500) lies outside both the bar and the popup, so the press closes the
        // menu.
        SendMouse(host.bar->OpenMenus()[0], QEvent::MouseButtonPress, QPoint(5, 500), Qt::LeftButton);
        QVERIFY(host.bar->OpenMenus().isEmpty());
        // Far right of the last header with nothing open: the highlight goes.
        SendMouse(host.bar, QEvent::MouseMove, host.Header(1));
        QCOMPARE(host.bar->HighlightedHeader(), 1);
        const QRect last = host.bar->HeaderLabelRect(3);
        // This point is 30 px past the last label, with no popup open.
        SendMouse(host.bar, QEvent::MouseMove, host.bar->mapToGlobal(QPoint(last.right() + 30, 10)));
        QCOMPARE(unselect.size(), 1);
        QCOMPARE(host.bar->HighlightedHeader(), 0);
    }

    void choosingAnItemUnloadsThenClicks()
    {
        Host host;
        // The upper-case key matches the "&File" access key.
        host.bar->ForwardKeyKeyUp('F');   // the access key presses header 1
        QCOMPARE(host.bar->OpenHeader(), 1);
        frmMenu* top = host.bar->OpenMenus()[0];
        host.log.clear();
        SendMouse(top, QEvent::MouseMove, RowCentre(top, 0));
        QCOMPARE(top->Highlighted(), 0);
        // Hovering a row that has children opens its submenu as a second entry in OpenMenus.
        SendMouse(top, QEvent::MouseMove, RowCentre(top, 1));   // "Recent" opens its submenu
        QCOMPARE(host.bar->OpenMenus().size(), 2);
        frmMenu* sub = host.bar->OpenMenus()[1];
        QCOMPARE(sub->MenuKey, QStringLiteral("recent"));
        QCOMPARE(sub->MenuIndex, 1);
        // The submenu may overlap the parent's right edge by at most 2 px.
        QVERIFY(sub->geometry().left() >= top->geometry().right() - 2);
        // Moves are sent to the top popup but aimed at the submenu's row, and they are still
        // reported as item 3. Leaving for (5, 500) logs ItemLeave.
        SendMouse(top, QEvent::MouseMove, RowCentre(sub, 0));
        SendMouse(top, QEvent::MouseMove, QPoint(5, 500));
        SendMouse(top, QEvent::MouseMove, RowCentre(sub, 0));
        SendMouse(top, QEvent::MouseButtonRelease, RowCentre(sub, 0), Qt::RightButton);
        // In Click the second number is the button: 2 for the right-button release here, 1 when an
        // item is chosen by key.
        QCOMPARE(host.log, (QStringList{"ItemMove 1", "ItemMove 2", "ItemMove 3", "ItemLeave", "ItemMove 3", "Unload",
                                        "Click 3 2"}));
        QVERIFY(host.bar->OpenMenus().isEmpty());
    }

    void escapeAndOutsideClickClose()
    {
        Host host;
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        frmMenu* top = host.bar->OpenMenus()[0];
        host.log.clear();
        // Escape closes the whole chain with a single Unload.
        QTest::keyClick(top, Qt::Key_Escape);
        QVERIFY(host.bar->OpenMenus().isEmpty());
        QCOMPARE(host.log, QStringList{"Unload"});

        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        top = host.bar->OpenMenus()[0];
        host.log.clear();
        QTest::keyClick(top, Qt::Key_Q);   // an item's access key chooses it
        // Unload precedes Click, so the Click handler runs with the menu already closed.
        QCOMPARE(host.log, (QStringList{"Unload", "Click 4 1"}));
    }

    void separatorsAndShortcutTexts()
    {
        clsMenuItem items;
        items.Add("", "new", 0, "&New Scan");
        // A "-" caption becomes a disabled separator row that is shorter than a normal row.
        items.Add("", "line", 0, "-");
        // The tab splits the caption from its shortcut text. keyIndex points into the shown text
        // after the "&" has been removed.
        items.Add("", "close", 0, "&Close\tCtrl+X");
        items.Add("", "find", 0, "&Find...\tF4");
        const QFontMetrics fm(ControlFont());
        const PopupLayout layout = LayoutPopup(items, "", MenuStyles::SmallMenu, fm);
        QCOMPARE(layout.rows.size(), 4);
        QVERIFY(layout.rows[1].separator);
        QVERIFY(!layout.rows[1].enabled);
        QVERIFY(layout.rows[1].rect.height() < layout.rows[0].rect.height());
        QCOMPARE(layout.rows[2].shown, QStringLiteral("Close"));
        QCOMPARE(layout.rows[2].shortcut, QStringLiteral("Ctrl+X"));
        QCOMPARE(layout.rows[2].shown.at(layout.rows[2].keyIndex), QChar('C'));
        // The shortcut texts share one column right of the widest caption.
        const int captions = std::max({fm.horizontalAdvance("New Scan"), fm.horizontalAdvance("Close"),
                                       fm.horizontalAdvance("Find...")});
        const int shortcuts = std::max(fm.horizontalAdvance("Ctrl+X"), fm.horizontalAdvance("F4"));
        // The sum is the widest caption, the 18 px icon column of SmallMenu, a 20 px gap, the
        // widest shortcut, and 2 px.
        QCOMPARE(layout.size.width(), captions + 18 + 20 + shortcuts + 2);

        // The separator is never chosen; the access key of an item with a shortcut still is.
        Host host;
        // This replaces the Host's handler, so the popup holds only three items: the separator is
        // item 2 and Close is item 3.
        QObject::disconnect(host.bar, &MenuBar::MenuHeaderClick, nullptr, nullptr);
        QObject::connect(host.bar, &MenuBar::MenuHeaderClick, host.bar, [&host](int, int x, int y) {
            host.bar->ClearAll();
            host.bar->Item().Add("", "new", 0, "&New Scan");
            host.bar->Item().Add("", "line", 0, "-");
            host.bar->Item().Add("", "close", 0, "&Close\tCtrl+X");
            host.bar->PopUpMenu(x, y);
        });
        SendMouse(host.bar, QEvent::MouseButtonPress, host.Header(1), Qt::LeftButton);
        frmMenu* popup = host.bar->OpenMenus()[0];
        host.log.clear();
        // Releasing over the separator must choose nothing.
        SendMouse(popup, QEvent::MouseButtonRelease, RowCentre(popup, 1), Qt::LeftButton);
        QVERIFY(!host.log.join(' ').contains("Click"));
        QTest::keyClick(popup, Qt::Key_C);
        QCOMPARE(host.log.last(), QStringLiteral("Click 3 1"));
    }

    void arrowsAndTicksByStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("column");
        // The last column is the icon width: 36 for BigMenu and 18 for the others. CheckMenu draws
        // ticks where the other styles draw arrows.
        QTest::newRow("BigMenu") << int(MenuStyles::BigMenu) << true << false << 36;
        QTest::newRow("SmallMenu") << int(MenuStyles::SmallMenu) << true << false << 18;
        QTest::newRow("CheckMenu") << int(MenuStyles::CheckMenu) << false << true << 18;
    }
    void arrowsAndTicksByStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, arrow);
        QFETCH(bool, tick);
        QFETCH(int, column);
        clsMenuItem items;
        items.Add("", "parent", 0, "&Sort by");
        // This row belongs to parent's submenu, so the top level has three rows.
        items.Add("parent", "name", 0, "Name", {}, true);
        items.Add("", "ticked", 0, "Show hidden", {}, true);
        // With the third argument set to 1, the row's width uses 6 px in place of the icon column.
        items.Add("", "narrow", 1, "Narrow");
        const QFontMetrics fm(ControlFont());
        const PopupLayout layout = LayoutPopup(items, "", static_cast<MenuStyles>(style), fm);
        QCOMPARE(layout.rows.size(), 3);
        QCOMPARE(layout.rows[0].hasChildren, true);
        QCOMPARE(layout.rows[0].hasArrow, arrow);
        QCOMPARE(layout.rows[1].ticked, tick);
        QVERIFY(!layout.rows[2].hasArrow);
        // The popup is as wide as its widest item: caption, icon column, and the arrow column
        // when an arrow shows.
        const int arrowColumn = arrow ? 14 : 0;
        int widest = 0;
        widest = std::max(widest, fm.horizontalAdvance("Sort by") + column + arrowColumn);
        widest = std::max(widest, fm.horizontalAdvance("Show hidden") + column + arrowColumn);
        widest = std::max(widest, fm.horizontalAdvance("Narrow") + 6 + arrowColumn);
        QCOMPARE(layout.size.width(), widest + 2);
        // Laying out under the "parent" key yields only its one child.
        QCOMPARE(LayoutPopup(items, "parent", static_cast<MenuStyles>(style), fm).rows.size(), 1);
    }

    void collectionsByIndexAndKey()
    {
        clsMenuItem items;
        QVERIFY(items.Add("", "a", 0, "A"));
        QVERIFY(items.Add("", "b", 0, "B"));
        // A duplicate key is rejected with nullptr, and the count stays at 2.
        QCOMPARE(items.Add("", "a", 0, "again"), nullptr);   // keys are unique
        QCOMPARE(items.Count(), 2);
        QCOMPARE(items.Item(2)->Caption, QStringLiteral("B"));
        QCOMPARE(items.Item("a")->Caption, QStringLiteral("A"));
        // Indexes are 1-based: 0 and Count() + 1 both give nullptr.
        QCOMPARE(items.Item(0), nullptr);
        QCOMPARE(items.Item(3), nullptr);
        QVERIFY(items.Remove("a"));
        // Removing "a" shifts "b" down to index 1.
        QCOMPARE(items.Item(1)->Key, QStringLiteral("b"));
        clsMenu headers;
        // Item looks up by the fourth argument, not by the first.
        headers.Add("k", "&Help", true, "helpKey");
        QCOMPARE(headers.Item("helpKey")->Caption, QStringLiteral("&Help"));
        QCOMPARE(headers.Item("k"), nullptr);
    }

    void propertiesUseOneDefaultEach()
    {
        MenuBar bar;
        bar.SetAccessKeyColor(16711680);
        bar.SetMenuBackColor(127);
        bar.SetMenuTextColor(0);
        bar.SetMenuTextInvertColor(255);
        bar.SetMenuStyle(MenuStyles::CheckMenu);
        const QVariantMap bag = bar.WriteProperties();
        QCOMPARE(bag.value("AccessKeyColor").toUInt(), 16711680u);
        // Values equal to their default are left out of the bag; MenuBackColor is omitted even
        // though it was set to 127. Reading the bag back and writing it again must reproduce it
        // exactly.
        QVERIFY(!bag.contains("MenuBackColor"));
        MenuBar loaded;
        loaded.ReadProperties(bag);
        QCOMPARE(loaded.AccessKeyColor(), 16711680u);
        QCOMPARE(loaded.MenuBackColor(), 127u);
        QCOMPARE(loaded.MenuTextInvertColor(), 255u);
        QCOMPARE(loaded.MenuStyle(), MenuStyles::CheckMenu);
        QCOMPARE(loaded.WriteProperties(), bag);
    }

    void destroyingTheBarClosesItsPopups()
    {
        auto* bar = new MenuBar;
        bar->Item().Add("", "x", 0, "X");
        bar->PopUpMenu(10, 10);
        // QPointer becomes null when the popup is destroyed, so deleting the bar must also delete
        // its open popups.
        QPointer<frmMenu> popup = bar->OpenMenus()[0];
        delete bar;
        QVERIFY(popup.isNull());
    }
};

// QTEST_MAIN supplies main and the application. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(MenuBarTest)
#include "MenuBarTest.moc"
