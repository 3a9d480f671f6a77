// The feedback window: the send button's checks with their focus, the enabling rules, and the
// connection question, over a program folder whose updater is scripted.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "ReportsFixture.h"
#include "support/TabChain.h"
#include "controls/Btn.h"
#include "reports/frmFeedback.h"

using namespace vl;
using namespace vl::reports::test;

// Each slot builds its own ReportsFixture and window, so scripted answers, updater starts and
// files in the program folder never carry over from one slot to the next.
class frmFeedbackTest : public QObject
{
    Q_OBJECT
private slots:
    // Text made only of whitespace counts as empty. The email checkbox is enabled for " a@b " but
    // not for "   ", and cmdOkay[0] is enabled only once the details hold something other than
    // blanks.
    void EnablingFollowsTheEmailAndDetails()
    {
        ReportsFixture f;
        frmFeedback window(f.messages.service, f.link);
        QVERIFY(!window.chkEmail->isEnabled());
        QVERIFY(!window.cmdOkay[0]->isEnabled());
        window.txtEmail->setText("   ");
        QVERIFY(!window.chkEmail->isEnabled());
        window.txtEmail->setText(" a@b ");
        QVERIFY(window.chkEmail->isEnabled());
        window.txtDetails->setPlainText("  ");
        QVERIFY(!window.cmdOkay[0]->isEnabled());
        window.txtDetails->setPlainText("details");
        QVERIFY(window.cmdOkay[0]->isEnabled());
    }

    // The rows follow the order of the checks. The "no subject" row also has an empty name, yet it
    // shows the subject message, so the subject is checked first. The name " " shows that a blank
    // name counts as missing.
    void ChecksRunInOrderWithFocusAndWriteNothing_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no subject") << ""
                                    << ""
                                    << "d"
                                    << "Please provide a subject name"
                                    << "subject";
        QTest::newRow("no name") << "Idea"
                                 << " "
                                 << "d"
                                 << "Please provide a name"
                                 << "name";
        QTest::newRow("no details") << "Idea"
                                    << "Ann"
                                    << ""
                                    << "Please provide a message"
                                    << "details";
    }
    void ChecksRunInOrderWithFocusAndWriteNothing()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QFETCH(QString, details);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        ReportsFixture f;
        frmFeedback window(f.messages.service, f.link);
        window.Prepare(reports::FeedbackKind::Bug);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.txtSubject->setText(subject);
        window.txtName->setText(name);
        window.txtDetails->setPlainText(details);
        // Focus is moved away first, so the later comparison proves that Send moved the focus to
        // the field and that it was not already there.
        window.cmdOkay[1]->setFocus();
        window.Send();
        QCOMPARE(f.messages.presenter.Texts(), std::vector<std::string>{message.toStdString()});
        QWidget* expected = focused == "subject" ? static_cast<QWidget*>(window.txtSubject)
                            : focused == "name"  ? static_cast<QWidget*>(window.txtName)
                                                 : static_cast<QWidget*>(window.txtDetails);
        // QTRY_COMPARE retries, because the focus change may arrive through the event loop after
        // Send has returned.
        QTRY_COMPARE(QApplication::focusWidget(), expected);
        QVERIFY(window.isVisible());
        // A failed check starts no updater and writes neither feedback.var nor feedback.qnl.
        QVERIFY(f.updater.starts.empty());
        QVERIFY(!f.Exists("feedback.var"));
        QVERIFY(!f.Exists("feedback.qnl"));
    }

    void NoToTheConnectionQuestionLeavesTheWindowOpen()
    {
        ReportsFixture f;
        frmFeedback window(f.messages.service, f.link);
        // The Feedback kind sets the window title and asks the connection question, titled
        // "Version Check", before anything is sent. Answering "no" shows only that question.
        window.Prepare(reports::FeedbackKind::Feedback);
        QCOMPARE(window.windowTitle(), QString("Send Feedback/Suggestions"));
        window.show();
        window.txtSubject->setText("Idea");
        window.txtName->setText("Ann");
        window.txtDetails->setPlainText("More colours");
        f.messages.presenter.Answer(false);
        window.Send();
        QCOMPARE(f.messages.presenter.shown.size(), size_t(1));
        QCOMPARE(f.messages.presenter.shown[0].title, std::string("Version Check"));
        QVERIFY(window.isVisible());
        QVERIFY(f.updater.starts.empty());

        // Yes the second time: the report goes and the window closes.
        window.Send();
        QCOMPARE(f.updater.starts.size(), size_t(1));
        // The fourth request variable holds the report kind: 2 for feedback here, and 3 for a bug
        // report in BugModeSendsKindThreeWithTheMessageValue.
        QCOMPARE(f.updater.starts[0].variables->at(3).second, std::string("2"));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    // A request that got nowhere is not taken for sent: the window says so and keeps the text.
    void AFailedUpdaterLeavesTheWindowOpenWithWhatWasWritten()
    {
        ReportsFixture f;
        // With exitCode 1 the scripted updater reports failure. Send must then say so and keep the
        // text; the second Send, with exitCode 0, succeeds.
        f.updater.exitCode = 1;
        frmFeedback window(f.messages.service, f.link);
        window.Prepare(reports::FeedbackKind::Bug);
        window.show();
        window.txtSubject->setText("Crash");
        window.txtName->setText("Ann");
        window.txtDetails->setPlainText("Line 1\nLine 2");
        window.Send();
        QCOMPARE(f.updater.starts.size(), size_t(1));
        QCOMPARE(f.messages.presenter.Texts().back(), std::string("Your information was not sent."));
        QVERIFY(window.isVisible());
        QCOMPARE(window.txtDetails->toPlainText(), QString("Line 1\nLine 2"));

        // Sent the second time: the window closes.
        f.updater.exitCode = 0;
        window.Send();
        QCOMPARE(f.updater.starts.size(), size_t(2));
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void BugModeSendsKindThreeWithTheMessageValue()
    {
        ReportsFixture f;
        frmFeedback window(f.messages.service, f.link);
        window.Prepare(reports::FeedbackKind::Bug);
        QCOMPARE(window.windowTitle(), QString("Bug/Problem Report"));
        window.txtSubject->setText("Crash");
        window.txtName->setText("Ann");
        window.txtEmail->setText("ann@example.org");
        window.chkEmail->setChecked(true);
        window.txtDetails->setPlainText("Line 1\nLine 2");
        window.Send();
        QCOMPARE(f.updater.starts.size(), size_t(1));
        const auto& variables = *f.updater.starts[0].variables;
        // With chkEmail checked, the expected message begins with a, then the address followed by
        // "(Please return contact)", a blank line, and the details with each newline turned into
        // CRLF.
        QCOMPARE(variables.at(2).second,
                 std::string("aann@example.org (Please return contact)\r\n\r\nLine 1\r\nLine 2"));
        QCOMPARE(variables.at(3).second, std::string("3"));
    }

    void tabReachesEveryControl()
    {
        ReportsFixture f;
        frmFeedback window(f.messages.service, f.link);
        // The email is filled in so that chkEmail is enabled and can be reached. The details are
        // left empty, so cmdOkay[0] stays disabled, which fits its absence from the visits.
        window.txtEmail->setText("a@b");
        const vl::test::TabChain chain = vl::test::WalkTabChain(&window);
        QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
        QCOMPARE(chain.visits, (QStringList{"Name:", "Email:", "Please contact me by email in regards to this",
                                            "Subject:", "Details", "Cancel"}));
    }
};

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget is built. qExec runs every private slot,
    // feeding each slot that has a matching _data slot from its rows.
    QApplication app(argc, argv);
    frmFeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "frmFeedbackTest.moc"
