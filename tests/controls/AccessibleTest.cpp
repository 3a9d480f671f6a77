// The controls through Qt's accessibility interface, as a screen reader or an AT-SPI client
// meets them: role, name, state, value and the actions that press them; and the keys that
// reach every command without a mouse.

#include <QAccessible>
#include <QCheckBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "controls/Btn.h"
#include "controls/MenuBar.h"
#include "controls/Pgs.h"
#include "controls/Pie.h"
#include "controls/PieCheckbox.h"

using namespace orlunde;

namespace {

// Looks up the interface Qt's accessibility layer gives the object and stops the whole run at once
// if there is none, so every test below can use the result without a null check.
QAccessibleInterface* Of(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (!face) qFatal("no accessible interface");
    return face;
}

// A control with no action interface yields an empty list here rather than a crash, which is how
// the disabled Edit header below is shown to offer nothing.
QStringList Actions(QAccessibleInterface* face)
{
    QAccessibleActionInterface* actions = face->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// Press triggers the action (press by default) and then drains pending events so its effects are
// visible to the caller; a failed QVERIFY returns only from this helper, though the test is still
// marked failed.
void Press(QAccessibleInterface* face, const QString& action = QAccessibleActionInterface::pressAction())
{
    QVERIFY(face->actionInterface());
    face->actionInterface()->doAction(action);
    // The press comes after the reply to the client, as a click does.
    QCoreApplication::processEvents();
}

} // namespace

// Each slot builds its controls under a fresh local window, so nothing carries over from one test
// to the next.
class AccessibleTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test; with a press delay of 0, a press need only wait for the event
    // loop, which processEvents or a short QTRY wait provides.
    void initTestCase() { Btn::SetPressDelay(0); }

    // A leading ampersand marks the access key, so "&Hide Legend" is named "Hide Legend" and bound
    // to Alt+H, while "&&" is one literal ampersand, giving "Save & Quit" and Alt+Q. A check-box
    // style draws no caption, so it has no name unless the host sets one, and a host name takes
    // the place of any caption.
    void buttonsByCaptionAndStyle_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("keys");
        // Styles travel as int because the column holds int and is cast back to the enum when
        // used.
        const int normal = int(Btn::ButtonStyles::Normal), check = int(Btn::ButtonStyles::CheckBox);
        QTest::newRow("access key") << "&Hide Legend" << normal << "" << "Hide Legend" << int(QAccessible::Button)
                                    << "Alt+H";
        QTest::newRow("literal ampersand") << "Save && &Quit" << normal << "" << "Save & Quit"
                                           << int(QAccessible::Button) << "Alt+Q";
        QTest::newRow("no access key") << "Close" << normal << "" << "Close" << int(QAccessible::Button) << "";
        QTest::newRow("check box: no caption drawn") << "&Remember" << check << "" << ""
                                                     << int(QAccessible::CheckBox) << "";
        QTest::newRow("check box named by its host") << "&Okay" << check << "Remember me" << "Remember me"
                                                     << int(QAccessible::CheckBox) << "";
        QTest::newRow("named by its host") << "&Okay" << int(Btn::ButtonStyles::Round) << "Help" << "Help"
                                           << int(QAccessible::Button) << "";
    }
    void buttonsByCaptionAndStyle()
    {
        QFETCH(QString, caption);
        QFETCH(int, style);
        QFETCH(QString, hostName);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, keys);
        QWidget window;
        Btn* button = new Btn(&window);
        button->SetButtonStyle(Btn::ButtonStyles(style));
        button->SetCaption(caption);
        // An empty host name leaves the name to be drawn from the caption alone.
        if (!hostName.isEmpty()) button->setAccessibleName(hostName);
        QSignalSpy clicks(button, &Btn::Click);

        QAccessibleInterface* face = Of(button);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(int(face->role()), role);
        QCOMPARE(face->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 keys.isEmpty() ? QStringList() : QStringList{keys});
        QVERIFY(Actions(face).contains(QAccessibleActionInterface::pressAction()));
        // Only the check-box style reports checkable, and no style starts checked.
        QCOMPARE(face->state().checkable, role == QAccessible::CheckBox);
        QVERIFY(!face->state().checked);

        // doAction is called directly, not through Press, because Press would process events and
        // the click would already be counted before the next check.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks.count(), 0);   // the click waits until the client has its reply
        // QTRY_COMPARE spins the event loop until the queued click arrives or the wait times out.
        QTRY_COMPARE(clicks.count(), 1);
        QCOMPARE(face->state().checked, role == QAccessible::CheckBox);   // a check box button toggles
    }

    // Runs twice, once with input ignored and once with the control disabled; either way a reader
    // must see it disabled and a press through the action must emit no click.
    void disabledOrIgnoringButtonsRefuseThePress()
    {
        for (bool ignore : {false, true}) {
            QWidget window;
            Btn* button = new Btn(&window);
            if (ignore) button->SetIgnoreInput(true);
            else button->SetEnabled(false);
            QSignalSpy clicks(button, &Btn::Click);
            QAccessibleInterface* face = Of(button);
            QVERIFY(face->state().disabled);
            Press(face);
            QCOMPARE(clicks.count(), 0);
        }
    }

    // With a maximum of 200 and progress of 50, the value text reads 50 / 200 = 25%, while the
    // value interface reports the raw 50 and 200.
    void progressBarValueAndChartSlices()
    {
        QWidget window;
        Pgs* bar = new Pgs(&window);
        bar->SetMax(200);
        bar->SetProgress(50);
        QAccessibleInterface* face = Of(bar);
        QCOMPARE(face->role(), QAccessible::ProgressBar);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Progress"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("25%"));
        QVERIFY(face->valueInterface());
        QCOMPARE(face->valueInterface()->currentValue().toDouble(), 50.0);
        QCOMPARE(face->valueInterface()->maximumValue().toDouble(), 200.0);
        face->valueInterface()->setCurrentValue(150);
        QCOMPARE(bar->Progress(), 50.0);   // a reader cannot move the program's progress

        // The chart takes its name from the host, and its description lists the slices in the
        // order given, numbered from 1.
        Pie* pie = new Pie(&window);
        pie->setAccessibleName("Waste by category");
        pie->CreatePie({40, 35, 25}, 120, 80, 10, true);
        QAccessibleInterface* chart = Of(pie);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name), QStringLiteral("Waste by category"));
        QCOMPARE(chart->text(QAccessible::Description), QStringLiteral("slice 1: 40%, slice 2: 35%, slice 3: 25%"));
    }

    // Although the entry holds a focusable check box, a reader must meet it as a single leaf check
    // box with no children, named by its title.
    void legendEntryIsOneCheckBox()
    {
        QWidget window;
        PieCheckbox* entry = new PieCheckbox(&window);
        entry->SetTitle("Backup Files");
        entry->SetPercent(12.5);
        entry->SetInfo("3 files");
        QSignalSpy clicks(entry, &PieCheckbox::Click);
        QAccessibleInterface* face = Of(entry);
        QCOMPARE(face->role(), QAccessible::CheckBox);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Backup Files"));
        // Only the end of the description is checked, so how 12.5 is written out is left open.
        QVERIFY(face->text(QAccessible::Description).endsWith(QStringLiteral("%, 3 files")));
        QCOMPARE(face->childCount(), 0);
        // A new entry starts checked.
        QVERIFY(face->state().checked);
        // The box that takes the focus carries the name too.
        QCOMPARE(Of(entry->CheckBox())->text(QAccessible::Name), QStringLiteral("Backup Files"));

        Press(face, QAccessibleActionInterface::toggleAction());
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!entry->Value());
        QVERIFY(!face->state().checked);
    }

    // The popup is filled only when a header is clicked, and each click clears the old rows first
    // so that reopening does not duplicate them.
    void menuHeadersAndPopupRowsArePressable()
    {
        QWidget window;
        window.resize(400, 200);
        MenuBar* bar = new MenuBar(&window);
        bar->resize(400, 25);
        bar->SetCaption("&Report");
        bar->MenuHeader().Add("file", "&File");
        bar->MenuHeader().Add("edit", "&Edit", false);
        QStringList log;
        connect(bar, &MenuBar::MenuHeaderClick, bar, [&](int, int x, int y) {
            bar->ClearAll();
            // Text after the tab becomes the row's Accelerator rather than part of its name, a "-"
            // caption makes a separator, and giving "one" the parent "recent" hangs a submenu
            // under Recent.
            bar->Item().Add("", "open", 0, "&Open\tCtrl+O");
            bar->Item().Add("", "sep", 0, "-");
            bar->Item().Add("", "recent", 0, "&Recent");
            bar->Item().Add("recent", "one", 0, "One");
            bar->Item().Add("", "quit", 0, "&Quit");
            bar->PopUpMenu(x, y);
        });
        connect(bar, &MenuBar::Click, bar, [&](int i, int) { log << QString::number(i); });
        window.show();

        QAccessibleInterface* face = Of(bar);
        QCOMPARE(face->role(), QAccessible::MenuBar);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Report"));
        // Each header is one child of the bar and reports the bar as its parent.
        QCOMPARE(face->childCount(), 2);
        QAccessibleInterface* file = face->child(0);
        QAccessibleInterface* edit = face->child(1);
        QCOMPARE(file->text(QAccessible::Name), QStringLiteral("File"));
        QCOMPARE(file->role(), QAccessible::MenuItem);
        QCOMPARE(file->parent(), face);
        QCOMPARE(face->indexOfChild(edit), 1);
        QVERIFY(edit->state().disabled);
        // A disabled header offers no action at all, not just a refused one.
        QVERIFY(Actions(edit).isEmpty());

        Press(file);
        QCOMPARE(bar->OpenMenus().size(), 1);
        QVERIFY(file->state().expanded);
        QAccessibleInterface* popup = Of(bar->OpenMenus().first());
        QCOMPARE(popup->role(), QAccessible::PopupMenu);
        QCOMPARE(file->childCount(), 1);   // the open header leads into its popup
        QCOMPARE(file->child(0), popup);
        QCOMPARE(file->indexOfChild(popup), 0);
        QCOMPARE(edit->childCount(), 0);
        QStringList names;
        for (int i = 0; i < popup->childCount(); ++i) names << popup->child(i)->text(QAccessible::Name);
        // The separator counts as a row but has an empty name.
        QCOMPARE(names, (QStringList{"Open", "", "Recent", "Quit"}));
        QCOMPARE(popup->child(0)->text(QAccessible::Accelerator), QStringLiteral("Ctrl+O"));
        QCOMPARE(popup->child(1)->role(), QAccessible::Separator);
        QVERIFY(popup->child(2)->state().hasPopup);

        // Pressing Recent opens its submenu as a second open menu while the first stays open.
        Press(popup->child(2));
        QCOMPARE(bar->OpenMenus().size(), 2);   // a row with a submenu opens it
        // Click counts every added row from 1 in the order added, separator and submenu row
        // included: open 1, sep 2, recent 3, one 4, quit 5, so Quit reports 5, and choosing it
        // closes every open menu.
        Press(popup->child(3));
        QCOMPARE(log, QStringList{"5"});
        QVERIFY(bar->OpenMenus().isEmpty());
    }

    // Tab moves the focus from the first button to the second, and both Space and Return press the
    // focused button, so two clicks are expected.
    void keysReachButtonsAndMenuRows()
    {
        QWidget window;
        Btn* first = new Btn(&window);
        Btn* second = new Btn(&window);
        second->move(80, 0);
        first->SetCaption("&First");
        second->SetCaption("&Second");
        window.show();
        // Key events reach the focus only in an active window, so the test waits for activation
        // before typing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicks(second, &Btn::Click);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Space);
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(clicks.count(), 2);

        MenuBar* bar = new MenuBar(&window);
        bar->move(0, 40);
        bar->resize(300, 25);
        bar->MenuHeader().Add("file", "&File");
        QStringList log;
        connect(bar, &MenuBar::MenuHeaderClick, bar, [&](int, int x, int y) {
            bar->ClearAll();
            bar->Item().Add("", "open", 0, "Open");   // no access key: only the arrows reach it
            bar->Item().Add("", "sep", 0, "-");
            bar->Item().Add("", "gone", 0, "Gone")->Enabled = false;
            bar->Item().Add("", "close", 0, "Close");
            bar->PopUpMenu(x, y);
        });
        connect(bar, &MenuBar::Click, bar, [&](int i, int) { log << QString::number(i); });
        bar->show();
        // Headers are numbered from 1 here, so this opens File as a click on it would.
        bar->PressHeader(1);
        QCOMPARE(bar->OpenMenus().size(), 1);
        frmMenu* popup = bar->OpenMenus().first();
        // Highlighted counts rows from 0: Open 0, separator 1, Gone 2, Close 3.
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(popup->Highlighted(), 0);
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(popup->Highlighted(), 3);   // the separator and the disabled row are passed over
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(popup->Highlighted(), 0);   // and the last row wraps to the first
        QTest::keyClick(popup, Qt::Key_Up);
        QCOMPARE(popup->Highlighted(), 3);
        // Return chooses Close, the fourth row added, which Click reports as 4.
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(log, QStringList{"4"});
    }

    void placesAreInTheDesktopsPixels()
    {
        // Qt places widgets in its own pixels; the desktop, and every reader or test driving it,
        // counts in the screen's. Run at the scales of 1 and 2.
        QWidget window;
        window.move(30, 40);
        window.resize(300, 120);
        Btn* button = new Btn(&window);
        button->move(10, 60);
        button->SetCaption("&Okay");
        MenuBar* bar = new MenuBar(&window);
        bar->resize(300, 25);
        bar->MenuHeader().Add("file", "&File");
        connect(bar, &MenuBar::MenuHeaderClick, bar, [&](int, int x, int y) {
            bar->ClearAll();
            bar->Item().Add("", "open", 0, "&Open");
            bar->PopUpMenu(x, y);
        });
        window.show();
        // The expected place maps the local rect to Qt's global pixels, then scales its offset
        // from the screen's top-left by the pixel ratio. For example, at ratio 2 on a screen at
        // (0,0), a rect at global (40,100) of 80 by 24 becomes (80,200) of 160 by 48;
        // toAlignedRect rounds outward to whole pixels.
        const qreal ratio = window.devicePixelRatioF();
        const QPointF origin = window.screen()->geometry().topLeft();
        auto desktop = [&](QWidget* w, const QRect& local) {
            const QPointF global = w->mapToGlobal(QPointF(local.topLeft()));
            return QRectF(origin + (global - origin) * ratio, QSizeF(local.size()) * ratio).toAlignedRect();
        };
        QCOMPARE(Of(button)->rect(), desktop(button, button->rect()));
        QCOMPARE(Of(bar)->rect(), desktop(bar, bar->rect()));
        // HeaderLabelRect counts headers from 1, so header 1 is the bar's child 0.
        QCOMPARE(Of(bar)->child(0)->rect(), desktop(bar, bar->HeaderLabelRect(1)));
        Press(Of(bar)->child(0));
        // value(0) gives null instead of failing when no menu opened, and the QVERIFY reports that
        // case.
        frmMenu* popup = bar->OpenMenus().value(0);
        QVERIFY(popup);
        QCOMPARE(Of(popup)->child(0)->rect(), desktop(popup, popup->Layout().rows[0].rect));
        // A reader's pointer at a row's place in the desktop's pixels finds that row.
        const QPoint centre = Of(popup)->child(0)->rect().center();
        // childAt takes desktop pixels, so the centre of the scaled row rect has to map back onto
        // the same row.
        QCOMPARE(Of(popup)->childAt(centre.x(), centre.y()), Of(popup)->child(0));
    }

    // For each long caption, the first drawn part must start at least 3 pixels in and the last
    // must end at least 3 pixels short of the right edge, both measured with the font the caption
    // is actually drawn in.
    void longCaptionsFitTheFace()
    {
        for (const char* caption : {"&Hide Legend", "&Show Legend"}) {
            Btn button;
            button.SetCaption(caption);
            const QFontMetrics fm(button.CaptionFont());
            const auto parts = button.CaptionParts();
            QVERIFY(parts.first().x >= 3);
            QVERIFY2(parts.last().x + fm.horizontalAdvance(parts.last().text) <= button.width() - 3, caption);
        }
        Btn shortOne;
        shortOne.SetCaption("&Okay");
        QCOMPARE(shortOne.CaptionFont(), shortOne.font());   // a caption that fits keeps the font
    }
};

// QTEST_MAIN supplies main and the application object, and the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(AccessibleTest)
#include "AccessibleTest.moc"
