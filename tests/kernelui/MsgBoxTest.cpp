/*
 * Qt Test suite for the message dialog frmMsgBox and the MessageService that presents it. Layout
 * is checked twice: first the pure ComputeMsgBoxLayout arithmetic from a data table, then the
 * geometry of real dialogs after ProvokeDlg. Interaction tests send keys and clicks and read the
 * dialog's Wait and Reply fields. Service tests queue a script with WhenOpen before a blocking
 * AskQuestion or ShowMessage call, because the script can run only once the presenter's wait loop
 * processes events. In these tests Button(0) answers Yes, Button(1) No and Button(2) is Okay.
 */
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/Btn.h"
#include "support/TabChain.h"
#include "kernel/EmbossedLabel.h"
#include "kernel/frmMsgBox.h"

using namespace vl;

namespace {

frmMsgBox* OpenDialog()
{
    // Returns the first visible top-level frmMsgBox, or nullptr; hidden dialogs left from earlier
    // calls are skipped.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<frmMsgBox*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Runs `script` on the dialog once it is open inside the presenter's wait loop.
void WhenOpen(std::function<void(frmMsgBox&)> script, int* opened = nullptr)
{
    // A zero-delay single shot fires on the next pass of an event loop, which is the presenter's
    // wait once the blocking call has started. If no dialog is open by then, the script does
    // nothing and opened stays the same, which is how a question that was not shown is detected.
    QTimer::singleShot(0, qApp, [script, opened] {
        frmMsgBox* dialog = OpenDialog();
        if (!dialog) return;
        if (opened) ++*opened;
        script(*dialog);
    });
}

int Bottom(const QWidget* w)
{
    return w->y() + w->height();
}

const QString kLong = QStringLiteral(
    "The scan found files in folders that other programs are using right now. Removing them while those programs "
    "run may make the programs misbehave until they are started again. Close the programs first, then run the "
    "removal again to free the remaining space on the drive.");

} // namespace

class MsgBoxTest : public QObject
{
    Q_OBJECT
private slots:
    // init runs before each test function, so the press delay is reset to 0 for every test.
    void init() { orlunde::Btn::SetPressDelay(0); }

    void layoutArithmetic_data()
    {
        QTest::addColumn<int>("labelTop");
        QTest::addColumn<int>("labelHeight");
        QTest::addColumn<bool>("withTag");
        QTest::addColumn<QList<int>>("expected");   // button, separator, skip, caption, outer height
        // For a label at 16 with height 14, the button sits 25 below the label's bottom of 30, at
        // 55, and the outer height adds the 22-pixel button and a 45 margin. With a tag, the
        // separator is at 79 (55+24), the skip toggle at 93 (79+14) and its caption at 98 (93+5),
        // and the height is taken from the 23-pixel toggle instead.
        QTest::newRow("message") << 16 << 14 << false << QList<int>{55, 0, 0, 0, 55 + 22 + 45};
        QTest::newRow("with tag") << 16 << 14 << true << QList<int>{55, 79, 93, 98, 93 + 23 + 45};
        QTest::newRow("long text") << 16 << 140 << false << QList<int>{181, 0, 0, 0, 181 + 22 + 45};
    }
    void layoutArithmetic()
    {
        QFETCH(int, labelTop);
        QFETCH(int, labelHeight);
        QFETCH(bool, withTag);
        QFETCH(QList<int>, expected);
        const MsgBoxLayout layout = ComputeMsgBoxLayout(labelTop, labelHeight, withTag, 22, 23);
        QCOMPARE((QList<int>{layout.buttonTop, layout.separatorTop, layout.skipTop, layout.skipCaptionTop,
                             layout.outerHeight}),
                 expected);
    }

    void longTextMakesItTallerWithButtonsBelow()
    {
        frmMsgBox shortBox, longBox;
        shortBox.ProvokeDlg(1, QStringLiteral("Done."), QString());
        longBox.ProvokeDlg(1, kLong, QString());
        // The long text wraps to more than three times the one-line height without exceeding
        // kTextWidth (one pixel of slack), and the box grows by exactly the label's extra height.
        QVERIFY(longBox.MessageLabel()->height() > 3 * shortBox.MessageLabel()->height());
        QVERIFY(longBox.MessageLabel()->width() <= frmMsgBox::kTextWidth + 1);
        QCOMPARE(longBox.height() - shortBox.height(), longBox.MessageLabel()->height() - shortBox.MessageLabel()->height());
        for (frmMsgBox* box : {&shortBox, &longBox}) {
            // Okay is 25 below the label and the outer bottom, including kTitleAndBorders, is 45
            // below Okay: the same numbers as the arithmetic table.
            QCOMPARE(box->Button(2)->y(), Bottom(box->MessageLabel()) + 25);
            QCOMPARE(box->height() + frmMsgBox::kTitleAndBorders, Bottom(box->Button(2)) + 45);
            QVERIFY(Bottom(box->Button(2)) <= box->height());
        }
    }

    void messageAndQuestionShowTheirOwnParts()
    {
        frmMsgBox message;
        // A title of only spaces is replaced by the default message title.
        message.ProvokeDlg(1, QStringLiteral("Saved."), QStringLiteral("   "));
        QCOMPARE(message.windowTitle(), QStringLiteral("Velmora Professional Edition Message"));
        // Type 1 shows only Okay and icon 0; type 0 shows Yes and No with icon 1.
        QVERIFY(message.Button(2)->isVisible());
        QVERIFY(!message.Button(0)->isVisible() && !message.Button(1)->isVisible());
        QVERIFY(message.Icon(0)->isVisible() && !message.Icon(1)->isVisible());
        QVERIFY(!message.BtnSkip()->isVisible() && !message.Separator()->isVisible());
        QCOMPARE(message.Button(2)->Caption(), QStringLiteral("&Okay"));

        frmMsgBox question;
        // A nonzero msgTag adds the skip toggle and separator. Tag 41 on a question gets the
        // assume-Yes caption, and tag 3 on a message gets the do-not-show-again caption.
        question.msgTag = 41;
        question.ProvokeDlg(0, QStringLiteral("Delete them?"), QStringLiteral("Removal"));
        QCOMPARE(question.windowTitle(), QStringLiteral("Removal"));
        QVERIFY(question.Button(0)->isVisible() && question.Button(1)->isVisible());
        QVERIFY(!question.Button(2)->isVisible());
        QVERIFY(question.Icon(1)->isVisible() && !question.Icon(0)->isVisible());
        QVERIFY(question.BtnSkip()->isVisible() && question.Separator()->isVisible());
        QCOMPARE(question.SkipCaption()->text(), QStringLiteral("Automatically assume Yes to this question."));
        // The 38 is the table's 24+14 between button and toggle, and the caption sits 5 below the
        // toggle.
        QCOMPARE(question.BtnSkip()->y(), question.Button(0)->y() + 38);
        QCOMPARE(question.SkipCaption()->y(), question.BtnSkip()->y() + 5);
        QCOMPARE(question.height() + frmMsgBox::kTitleAndBorders, Bottom(question.BtnSkip()) + 45);

        frmMsgBox tagged;
        tagged.msgTag = 3;
        tagged.ProvokeDlg(1, QStringLiteral("x"), QString());
        QCOMPARE(tagged.SkipCaption()->text(), QStringLiteral("Do not show this message again."));
    }

    void enterHeldFromBeforeDoesNotClose()
    {
        frmMsgBox box;
        box.ProvokeDlg(1, QStringLiteral("Scan finished."), QString());
        QVERIFY(box.Wait);
        // A release with no press in the dialog is ignored, as are Escape and close(): a message
        // box leaves its wait only on a press followed by a release.
        QTest::keyRelease(&box, Qt::Key_Return);   // its key-down went to the window before
        QVERIFY(box.Wait);
        QVERIFY(box.isVisible());
        QTest::keyClick(&box, Qt::Key_Escape);
        box.close();
        QVERIFY(box.Wait);
        QVERIFY(box.isVisible());
        QTest::keyPress(&box, Qt::Key_Return);
        QTest::keyRelease(&box, Qt::Key_Return);
        // After a full Enter press and release, Wait clears, Reply stays false for a message, and
        // the box hides.
        QVERIFY(!box.Wait);
        QVERIFY(!box.Reply);
        QVERIFY(!box.isVisible());

        frmMsgBox question;
        question.ProvokeDlg(0, QStringLiteral("Continue?"), QString());
        QVERIFY(QTest::qWaitForWindowActive(&question));
        QTest::keyClick(&question, Qt::Key_Return);   // Enter does nothing in a question
        QVERIFY(question.Wait);
        // In a question, Enter does nothing and Alt+O does not reach the hidden Okay; only Alt+Y
        // answers, setting Reply.
        QTest::keyClick(&question, Qt::Key_O, Qt::AltModifier);   // the hidden "&Okay" stays out of it
        QVERIFY(question.Wait);
        QTest::keyClick(&question, Qt::Key_Y, Qt::AltModifier);
        QVERIFY(!question.Wait);
        QVERIFY(question.Reply);
    }

    void skipToggleSuppressesForTheRestOfTheRun()
    {
        MsgBoxPresenter presenter;
        MessageService service(presenter);
        std::vector<std::string> sounds;
        service.SetSounds("C:\\q.wav", "C:\\e.wav");
        // Sounds are recorded instead of played, so the test can check which file accompanied each
        // shown dialog.
        service.SetSoundPlayer([&](const std::string& s) { sounds.push_back(s); });

        int opened = 0;
        // Pressing the toggle and then No answers false for this call, but the toggle still takes
        // effect. The next AskQuestion with tag 7 returns true without opening a dialog, so its
        // queued script finds nothing to click.
        WhenOpen([](frmMsgBox& box) {
            box.BtnSkip()->DoClick();
            box.Button(1)->DoClick();   // "No", with "Automatically assume Yes" pressed in
        }, &opened);
        QVERIFY(!service.AskQuestion("Remove the locked files too?", "", 7));
        QCOMPARE(opened, 1);
        WhenOpen([](frmMsgBox& box) { box.Button(1)->DoClick(); }, &opened);
        QVERIFY(service.AskQuestion("Remove the locked files too?", "", 7));
        QCOMPARE(opened, 1);   // not shown again
        // Only one sound: the suppressed question played none.
        QCOMPARE(sounds, std::vector<std::string>{"C:\\q.wav"});
        // Runs the leftover single shot from the suppressed question now, so it cannot fire inside
        // the next dialog's loop and click there.
        QCoreApplication::processEvents();

        // Another tag still asks; the toggle left out means it asks again next time.
        WhenOpen([](frmMsgBox& box) { box.Button(0)->DoClick(); }, &opened);
        // Tag 8 was never suppressed, and without the toggle its second No still needs a shown
        // dialog, so opened reaches 3.
        QVERIFY(service.AskQuestion("Other?", "", 8));
        WhenOpen([](frmMsgBox& box) { box.Button(1)->DoClick(); }, &opened);
        QVERIFY(!service.AskQuestion("Other?", "", 8));
        QCOMPARE(opened, 3);

        // A message: Okay ends it, and the toggle of a tag-0 message is not there at all.
        WhenOpen([](frmMsgBox& box) {
            // A tag-0 message has no visible toggle; clicking it anyway must suppress nothing, as
            // the IsSuppressed check below confirms.
            QVERIFY(!box.BtnSkip()->isVisible());
            box.BtnSkip()->DoClick();
            box.Button(2)->DoClick();
        }, &opened);
        service.ShowMessage("Done.", "", 0);
        QCOMPARE(opened, 4);
        QVERIFY(!service.IsSuppressed(0));
        QCOMPARE(sounds.back(), "C:\\e.wav");
        QCoreApplication::processEvents();
        // After pending events run, no dialog remains visible.
        QVERIFY(!OpenDialog());
    }

    void tabReachesEveryButton()
    {
        frmMsgBox question;
        question.msgTag = 41;
        question.ProvokeDlg(0, QStringLiteral("Delete them?"), QStringLiteral("Removal"));
        // WalkTabChain lists the widgets Tab visits and those it cannot reach; for a tagged
        // question the order is Yes, No, then the skip toggle.
        const vl::test::TabChain chain = vl::test::WalkTabChain(&question);
        QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
        // The skip box is named by the text beside it, not by a caption it never draws.
        QCOMPARE(chain.visits, (QStringList{"Yes", "No", "Automatically assume Yes to this question."}));
    }
};

QTEST_MAIN(MsgBoxTest)
#include "MsgBoxTest.moc"
