/*
 * Qt Test suite for the first-run window frmIntro, driven through Harness, a LauncherSetup whose
 * window hooks record program starts and count ends. Clicks are sent as a move followed by a press
 * straight to a button's handlers, so the picture button's hit test and its Normal, Highlighted
 * and Pressed states decide whether a click acts. Tests walk the welcome, tutorial and
 * component-update flows, read accessible names and actions, follow the keyboard tab order, and
 * check that the main program is started once, with /VERIFIED, only when the run ends that way.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "launcher/LauncherSetup.h"
#include "kernel/EmbossedLabel.h"
#include "launcher/frmIntro.h"
#include "support/TabChain.h"

using namespace vl;

namespace {

// Mouse events straight to the widget's handlers (the offscreen platform places a moved
// window's cursor unreliably).
void Move(QWidget* widget, QPoint at)
{
    // Local and mapped global positions are both given, so the widget receives the same point a
    // real pointer would produce.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers synchronously, so state checks right after see its effect.
    QApplication::sendEvent(widget, &event);
}

void Press(QWidget* widget, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The window over a real program folder, its starts of other programs recorded.
struct Harness : test::LauncherSetup {
    int ends = 0;
    // The end hook increments ends; ends is declared before window, so it is initialised before
    // the lambda can use it.
    frmIntro window{IntroHooks{context, messages.service, crash, starter, [] { return nullptr; },
                               platform::FileVersion{2, 41, 13}, platform::FileVersion{6, 4, 0},
                               [this] { ++ends; }, true}};

    Harness()
    {
        context.folders = Folders{test::ProgramFolder::kWindowsPath, "C:\\WINDOWS\\", "C:\\SYSTEM\\", "C:\\TEMP\\",
                                  test::ProgramFolder::kWindowsPath};
    }

    // A real click in the middle of a button, after the pointer has moved there.
    void Click(frmIntro::Button which)
    {
        PictureButton* button = window.ButtonWidget(which);
        // The button's own centre, in its coordinates, so the move and press land inside its
        // shape.
        const QPoint middle = button->rect().center();
        Move(button, middle);
        Press(button, middle);
    }
};

} // namespace

class IntroWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void pictureButtonsFollowTheirShape()
    {
        Harness h;
        h.window.ShowWelcome();
        PictureButton* next = h.window.ButtonWidget(frmIntro::ContinueButton);
        QCOMPARE(next->toolTip(), QString("Continue"));
        const PictureButtons& states = h.window.ButtonStates();

        // The corner is key-coloured: outside, and a click there does nothing.
        Move(next, QPoint(0, 0));
        QCOMPARE(states.State(0), PictureState::Normal);
        Press(next, QPoint(0, 0));
        QCOMPARE(h.window.Page(), 0);

        QSignalSpy starting(&h.window, &frmIntro::actionStarting);
        PictureState whenActing = PictureState::Normal;
        // Records the state when actionStarting fires, to show that the Pressed image was up
        // before the action ran.
        connect(&h.window, &frmIntro::actionStarting, [&] { whenActing = states.State(0); });
        Move(next, QPoint(next->width() / 2, 3));
        QCOMPARE(states.State(0), PictureState::Highlighted);
        // Over the window the highlight goes, and a click then does nothing.
        Move(&h.window, QPoint(200, 100));
        QCOMPARE(states.State(0), PictureState::Normal);
        Press(next, QPoint(next->width() / 2, 3));
        QCOMPARE(starting.count(), 0);
        Move(next, QPoint(next->width() / 2, 3));
        Press(next, QPoint(next->width() / 2, 3));
        QCOMPARE(starting.count(), 1);
        QCOMPARE(whenActing, PictureState::Pressed);   // the pressed image was up before the action
        // After the action, the button is back to Normal.
        QCOMPARE(states.State(0), PictureState::Normal);
    }

    void aScreenReaderReadsTheTitleAndPressesContinue()
    {
        Harness h;
        h.window.ShowWelcome();
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(const_cast<EmbossedLabel*>(h.window.Title()));
        QVERIFY(title);
        QCOMPARE(title->role(), QAccessible::StaticText);
        QCOMPARE(title->text(QAccessible::Name), QString("Welcome to Velmora Professional"));
        QAccessibleInterface* next = QAccessible::queryAccessibleInterface(h.window.ButtonWidget(frmIntro::ContinueButton));
        QVERIFY(next && next->actionInterface());
        QCOMPARE(next->role(), QAccessible::Button);
        QCOMPARE(next->text(QAccessible::Name), QString("Continue"));

        // No pointer over it: the press highlights the button itself, and comes after the reply.
        QSignalSpy starting(&h.window, &frmIntro::actionStarting);
        next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press action does not emit at once: the count is 0 right after doAction and becomes
        // 1 later from the event loop, which QTRY_COMPARE waits for.
        QCOMPARE(starting.count(), 0);
        QTRY_COMPARE(starting.count(), 1);
        // Continue from the welcome page runs the configuration and lands on page 3, whose title
        // the accessible name then reports.
        QTRY_COMPARE(h.window.Page(), 3);
        QCOMPARE(title->text(QAccessible::Name), QString("Completed Finalizing Settings"));
    }

    void firstRunGoesThroughEveryPageAndCloseStartsTheMainProgramOnce()
    {
        Harness h;
        std::vector<int> pages;
        QObject::connect(&h.window, &frmIntro::pageShown, [&](int page) {
            pages.push_back(page);
            const EmbossedLabel* title = h.window.Title();
            // Each page's title must fit its label's width in the label's own font.
            QVERIFY2(QFontMetrics(title->font()).horizontalAdvance(title->text()) <= title->width(),
                     qPrintable(title->text()));
        });
        h.window.ShowWelcome();
        h.Click(frmIntro::ContinueButton);   // runs the configuration
        QVERIFY(h.window.StatusDone(2));
        QVERIFY(!h.window.StatusDone(3));    // the last line is being worked on when the page changes
        while (h.window.Page() != 11) h.Click(frmIntro::ContinueButton);
        // Pages 2 and 10 are never shown on a first run.
        QCOMPARE(pages, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 11}));
        QCOMPARE(h.window.ButtonWidget(frmIntro::ContinueButton)->Caption(), QString("Close"));
        QVERIFY(h.Starts().empty());
        h.Click(frmIntro::ContinueButton);
        // The second click reaches a window that has already closed, so Starts holds one entry and
        // ends stays 1.
        h.Click(frmIntro::ContinueButton);   // the window is gone: a second click starts nothing
        QCOMPARE(h.Starts(), (std::vector<std::string>{"vlkernel /VERIFIED"}));
        QCOMPARE(h.ends, 1);
        // InitSettings is stored as "True" once the first run completes.
        QCOMPARE(h.context.store.Get(kSettingsApplication, kSettingsSection, "InitSettings", ""), std::string("True"));
        QVERIFY(h.crash.records.empty());
    }

    void tutorialAloneEndsWithoutTheMainProgram()
    {
        Harness h;
        // Each page shows the picture the build rendered, and its texts are whole on the page.
        QObject::connect(&h.window, &frmIntro::pageShown, [&](int page) {
            const QLabel* picture = h.window.PagePicture(page);
            QVERIFY2(picture && !picture->pixmap().isNull(), qPrintable(QString("page %1").arg(page)));
            const int pageHeight = picture->parentWidget()->height();
            for (const QLabel* text : {h.window.SideText(page), h.window.PageText(page)}) {
                if (text->text().isEmpty()) continue;
                // heightForWidth gives the height the wrapped text needs at its current width;
                // that must fit the label, and the label's bottom must lie inside the page.
                const int needed = text->heightForWidth(text->width());
                QVERIFY2(needed <= text->height(),
                         qPrintable(QString("page %1: a text needs %2 pixels, has %3").arg(page).arg(needed).arg(text->height())));
                QVERIFY2(text->geometry().bottom() < pageHeight, qPrintable(text->text()));
            }
        });
        h.window.ShowTutorial();
        QCOMPARE(h.window.Page(), 5);
        int clicks = 0;
        // The tutorial starts on page 5 and ends after 6 Continue clicks without starting a
        // program; the cap of 10 clicks makes a window that never ends fail instead of hang.
        while (h.ends == 0 && clicks < 10) {
            h.Click(frmIntro::ContinueButton);
            ++clicks;
        }
        QCOMPARE(clicks, 6);
        QCOMPARE(h.ends, 1);
        QVERIFY(h.Starts().empty());
    }

    void declinedTutorialStartsTheMainProgram()
    {
        Harness h;
        h.window.ShowWelcome();
        h.Click(frmIntro::ContinueButton);
        h.Click(frmIntro::ContinueButton);
        QCOMPARE(h.window.Page(), 4);
        // Choosing No on page 4 makes the next Continue start the main program and end the window.
        h.window.TutorialNo()->setChecked(true);
        h.Click(frmIntro::ContinueButton);
        QCOMPARE(h.Starts(), (std::vector<std::string>{"vlkernel /VERIFIED"}));
        QCOMPARE(h.ends, 1);
    }

    void componentPageExitEnds()
    {
        Harness h;
        h.window.ShowComponentUpdate();
        QCOMPARE(h.window.Page(), 2);
        // The component page hides Continue; Exit ends the window without starting anything.
        QVERIFY(!h.window.ButtonWidget(frmIntro::ContinueButton)->isVisible());
        h.Click(frmIntro::ExitButton);
        QCOMPARE(h.ends, 1);
        QVERIFY(h.Starts().empty());
    }

    // The keyboard alone goes through the first run: Tab reaches each shown button and the
    // tutorial's choices in reading order, Space and Enter press a button.
    void keyboardReachesAndPressesEveryButton()
    {
        Harness h;
        h.window.ShowWelcome();
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        const vl::test::TabChain welcome = vl::test::WalkTabChain(&h.window);
        QVERIFY2(welcome.unreachable.isEmpty(), qPrintable(welcome.unreachable.join(", ")));
        QCOMPARE(welcome.visits, QStringList{"Continue"});
        PictureButton* next = h.window.ButtonWidget(frmIntro::ContinueButton);
        next->setFocus(Qt::TabFocusReason);
        // Space and then Return each press the focused Continue, taking the welcome page through
        // page 3 to page 4.
        QTest::keyClick(next, Qt::Key_Space);
        QTest::keyClick(next, Qt::Key_Return);
        QCOMPARE(h.window.Page(), 4);
        QCOMPARE(vl::test::WalkTabChain(&h.window).visits, (QStringList{
            h.window.TutorialYes()->text(), h.window.TutorialNo()->text(), "Continue"}));
        h.window.TutorialNo()->setChecked(true);
        // The keypad Enter key presses the button too.
        QTest::keyClick(next, Qt::Key_Enter);
        QCOMPARE(h.Starts(), (std::vector<std::string>{"vlkernel /VERIFIED"}));

        Harness update;
        update.window.ShowComponentUpdate();
        QCOMPARE(vl::test::WalkTabChain(&update.window).visits, (QStringList{"Download", "Exit"}));
        // Space on the Exit button presses it and ends the update window.
        QTest::keyClick(update.window.ButtonWidget(frmIntro::ExitButton), Qt::Key_Space);
        QCOMPARE(update.ends, 1);
    }
};

QTEST_MAIN(IntroWindowTest)
#include "IntroWindowTest.moc"
