// The scan window over real runs on a fixture drive: pause at the next pacing point, resume
// during the flash, the details remembered for the next run, the cancel question, a cancel
// while paused, and "ScanSpeed" 4 leaving the buttons unheard through the filter phase.

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "controls/Btn.h"
#include "support/TabChain.h"
#include "platform/Registry.h"
#include "scan/ScanFixture.h"
#include "scan/frmScan.h"

using namespace vl;
using namespace vl::scan;

namespace {

// A drive of 5 folders with 10 waste files each, and the scan that claims them.
struct WindowRun : vl::scan::test::ScanFixture {
    // Five folders of ten .tmp files make 50 files, each matched by extension. These are the 50
    // that the completed runs expect.
    WindowRun()
    {
        const auto c = Drive('C');
        for (int folder = 0; folder < 5; ++folder)
            for (int file = 0; file < 10; ++file)
                vl::test::TestHome::WriteFile(c / ("folder" + std::to_string(folder)) / (std::to_string(file) + ".tmp"),
                                              "waste");
        AddScan(vl::scan::test::TestScan("Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}));
    }
    // Ties a run to the given window's Pacing and to the window itself, so that window's buttons
    // act on the run.
    ScanRunContext WindowContext(frmScan& w)
    {
        return ScanRunContext{registry, results, drives, "P:\\", settings, &store, messages.service,
                              clock, crash, w.GetPacing(), w, host};
    }

    // store is declared before window because the window takes it in its constructor, and members
    // are built in declaration order.
    SettingsStore store;
    frmScan window{clock, store, messages.service, settings};
};

// For example, 4050 / 15 is 270 pixels and 2490 / 15 is 166 pixels, each less the frame height,
// for the window with details shown and hidden.
constexpr int kShownHeight = 4050 / 15 - frmScan::kFrameHeight;
constexpr int kHiddenHeight = 2490 / 15 - frmScan::kFrameHeight;

bool PausedTitle(const QString& title)
{
    // The paused title is the caption followed by two spaces and "<Paused>".
    return title.endsWith(QStringLiteral("  <Paused>"));
}

// A click as the window system delivers it: queued until the window lets its events run.
void PostClick(QWidget* button)
{
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    // The events are posted rather than sent, so nothing happens until the event loop runs. The
    // release carries no held buttons, as a real release does.
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace

class ScanWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { orlunde::Btn::SetPressDelay(0); }

    void pauseWaitsForTheNextPacingPoint()
    {
        WindowRun r;
        r.window.show();
        Pacing& pacing = r.window.GetPacing();
        // Button 1 is "&Pause". Clicking it only requests a pause, so the caption and Paused()
        // stay unchanged until the run reaches a pacing point.
        r.window.Button(1)->DoClick();
        QCOMPARE(r.window.Button(1)->Caption(), QStringLiteral("&Pause"));
        QVERIFY(!pacing.Paused());
        QCOMPARE(r.window.windowTitle(), QStringLiteral("Preparing Scan"));

        bool seenPaused = false;
        // At the first paused title, checks the caption, tooltip and Paused() at that moment. It
        // then queues "&Resume" so the resume runs from the paused wait's event loop, not inside
        // the signal.
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (!PausedTitle(title) || seenPaused) return;
            seenPaused = pacing.Paused() && r.window.Button(1)->Caption() == QStringLiteral("&Resume") &&
                         r.window.Button(1)->toolTip() == QStringLiteral("Resume Scanning");
            QTimer::singleShot(0, &r.window, [&] { r.window.Button(1)->DoClick(); });
        });
        // WalkPoint holds while paused and returns true once resumed, with the title and caption
        // restored.
        QVERIFY(pacing.WalkPoint());
        QVERIFY(seenPaused);
        QCOMPARE(r.window.windowTitle(), QStringLiteral("Preparing Scan"));
        QCOMPARE(r.window.Button(1)->Caption(), QStringLiteral("&Pause"));
        QVERIFY(!pacing.Paused());
    }

    void resumeRestoresTheCaptionWhateverTheFlashShows_data()
    {
        QTest::addColumn<int>("flashes");
        // Trace: the paused title is change 0, the first flash back to the caption is 1, and the
        // next flash to the paused title is 2. Resuming at 2 has the mark showing; resuming at 1
        // has the caption showing.
        QTest::newRow("resumed with the mark showing") << 2;
        QTest::newRow("resumed with the caption showing") << 1;
    }
    void resumeRestoresTheCaptionWhateverTheFlashShows()
    {
        QFETCH(int, flashes);
        WindowRun r;
        r.window.show();
        r.window.Caption("File Filter Scan");
        // A 1 ms flash interval makes the title alternate quickly while paused.
        r.window.FlashTimer().setInterval(1);
        r.window.Button(1)->DoClick();
        int seen = -1;   // title changes since the pause began
        QString shownAtResume;
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            // Title changes before the pause, such as the caption set above, are not counted.
            if (seen < 0 && !PausedTitle(title)) return;
            if (++seen == flashes) {
                shownAtResume = title;
                r.window.Button(1)->DoClick();
            }
        });
        QVERIFY(r.window.GetPacing().TimedPoint(1));
        // Even counts end on the paused title, odd counts on the caption.
        QCOMPARE(PausedTitle(shownAtResume), flashes % 2 == 0);
        QCOMPARE(r.window.windowTitle(), QStringLiteral("File Filter Scan"));
        // Resuming stops the flash timer. After a 20 ms wait, twenty flash intervals, the title
        // still shows the caption.
        QVERIFY(!r.window.FlashTimer().isActive());
        QTest::qWait(20);
        QCOMPARE(r.window.windowTitle(), QStringLiteral("File Filter Scan"));
    }

    void hiddenDetailsAreRememberedForTheNextRun()
    {
        WindowRun r;
        r.window.show();
        QCOMPARE(r.window.height(), kShownHeight);
        r.window.Button(0)->DoClick();
        // The caption still reads "Hide &Details" right after the click; the change waits for the
        // pacing point.
        QCOMPARE(r.window.Button(0)->Caption(), QStringLiteral("Hide &Details"));   // not before the pacing point
        QVERIFY(r.window.GetPacing().WalkPoint());
        QCOMPARE(r.window.Button(0)->Caption(), QStringLiteral("Show &Details"));
        QCOMPARE(r.window.height(), kHiddenHeight);
        QVERIFY(!r.window.lblScanFiles()->isVisible());
        // With details hidden, the button sits at y 112 instead of 216.
        QCOMPARE(r.window.Button(0)->y(), 112);
        // Hidden details are stored as "hide" under "hwndScan" in the shared store.
        QCOMPARE(ReadTextSetting(r.store, "hwndScan", ""), std::string("hide"));

        // A new window over the same store, once a run's InitScan has been called, starts with
        // details hidden.
        frmScan next(r.clock, r.store, r.messages.service, r.settings);
        ScanRun run(r.WindowContext(next));
        run.InitScan(false);
        next.show();
        QCOMPARE(next.Button(0)->Caption(), QStringLiteral("Show &Details"));
        QCOMPARE(next.height(), kHiddenHeight);
        QVERIFY(!next.imgTick()->isVisible());

        next.Button(0)->DoClick();
        QVERIFY(next.GetPacing().WalkPoint());
        QCOMPARE(next.height(), kShownHeight);
        QCOMPARE(next.Button(0)->y(), 216);
        QVERIFY(next.lblFileType()->isVisible());
        // Showing the details again stores an empty value. The "?" default proves the key is still
        // there, holding empty text.
        QCOMPARE(ReadTextSetting(r.store, "hwndScan", "?"), std::string());
    }

    void noToTheCancelQuestionChangesNothing()
    {
        WindowRun r;
        r.window.show();
        // A pause request is pending when close asks the cancel question, which is answered No.
        r.window.GetPacing().RequestPause();
        r.messages.presenter.Answer(false);
        QSignalSpy cancelled(&r.window, &frmScan::Cancelled);
        r.window.close();
        // The No keeps the window open after a single "Stop Scan" question.
        QVERIFY(r.window.isVisible());
        QCOMPARE(r.messages.presenter.shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(r.messages.presenter.shown[0].title), QStringLiteral("Stop Scan"));
        QCOMPARE(QString::fromStdString(r.messages.presenter.shown[0].text),
                 QStringLiteral("Are you sure you want to cancel scanning?\n\nA scan report is not available until a "
                                "scan completes."));
        const Pacing& pacing = r.window.GetPacing();
        // The pending request survives the refused cancel: nothing is cancelled or paused, and the
        // event is still pending.
        QVERIFY(!pacing.Cancelled() && !pacing.Paused() && pacing.PendingEvent());
        QCOMPARE(cancelled.count(), 0);

        // Once the work is over the window closes without a word.
        r.window.GetPacing().SetFinishingQuietly(true);
        // With finishing quietly set, close hides the window without asking again.
        r.window.close();
        QVERIFY(!r.window.isVisible());
        QCOMPARE(r.messages.presenter.shown.size(), size_t(1));
    }

    void aPauseBeforeTheWorkBeginsIsKept()
    {
        // Pause pressed while the window waits for its start timer: the run holds at its first
        // pacing point, before it has found anything.
        WindowRun r;
        ScanRun run(r.WindowContext(r.window));
        run.InitScan(false);
        r.window.show();
        // The pause is requested before StartScan, while the window waits for its start timer.
        r.window.Button(1)->DoClick();
        int foundWhenPaused = -1;
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (!PausedTitle(title) || foundWhenPaused >= 0) return;
            // Records the found count at the moment the paused title appears, then queues the
            // resume.
            foundWhenPaused = int(r.results.Found.FoundCount());
            QTimer::singleShot(0, &r.window, [&] { r.window.Button(1)->DoClick(); });
        });
        QCOMPARE(run.StartScan(), ScanRun::Outcome::Completed);
        // The run paused before it found any file, then went on to find all 50.
        QCOMPARE(foundWhenPaused, 0);
        QCOMPARE(r.host.found.size(), size_t(50));
    }

    void cancelWhilePausedEndsTheRun()
    {
        WindowRun r;
        ScanRun run(r.WindowContext(r.window));
        run.InitScan(false);
        r.window.show();
        QSignalSpy cancelled(&r.window, &frmScan::Cancelled);
        // Pause at the run's first chance; once paused, close the window and say Yes.
        QTimer::singleShot(0, &r.window, [&] { r.window.Button(1)->DoClick(); });
        // Each paused title queues a close, whose "Stop Scan" question is answered Yes below.
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (PausedTitle(title)) QTimer::singleShot(0, &r.window, [&] { r.window.close(); });
        });
        r.messages.presenter.Answer(true);
        // The Yes ends the run as Cancelled, and the window emits Cancelled once.
        QCOMPARE(run.StartScan(), ScanRun::Outcome::Cancelled);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!r.window.isVisible());
        QVERIFY(r.host.cancelled);
        QVERIFY(!r.host.completed);
        // walkCount -1 on the host means the host never received a report.
        QCOMPARE(r.host.walkCount, -1);   // the report was never built
        QCOMPARE(r.results.Walk.WalkCount(), 0);
        QCOMPARE(r.window.windowTitle(), QStringLiteral("Closing..."));
    }

    void fastestSpeedHearsNoButtonsDuringTheFilterPhase_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("pausedInFilter");
        // At speed 1 the posted click is heard and pauses the filter phase. At speed 4 it is not
        // heard before the report begins.
        QTest::newRow("average speed pauses in the filter phase") << 1 << true;
        QTest::newRow("fastest speed does not") << 4 << false;
    }
    void fastestSpeedHearsNoButtonsDuringTheFilterPhase()
    {
        QFETCH(int, speed);
        QFETCH(bool, pausedInFilter);
        WindowRun r;
        r.settings.ScanSpeed = int16_t(speed);
        ScanRun run(r.WindowContext(r.window));
        run.InitScan(false);
        r.window.show();
        bool posted = false, pausedThere = false, heardBeforeReport = false;
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            // On first entering the filter phase, a Pause click is posted, not sent, so it waits
            // until the run lets events through.
            if (title == QStringLiteral("File Filter Scan") && !posted) {
                posted = true;
                PostClick(r.window.Button(1));
            } else if (title == QStringLiteral("File Filter Scan  <Paused>")) {
                pausedThere = true;
                // If the pause took hold there, it is resumed at once so the run goes on.
                QTimer::singleShot(0, &r.window, [&] { r.window.Button(1)->DoClick(); });
            } else if (title == QStringLiteral("Preparing Report")) {
                // At "Preparing Report", the click counts as heard if it paused the filter phase
                // or is already pending in Pacing.
                heardBeforeReport = pausedThere || r.window.GetPacing().PendingEvent();
            }
        });
        QCOMPARE(run.StartScan(), ScanRun::Outcome::Completed);
        QVERIFY(posted);
        QCOMPARE(pausedThere, pausedInFilter);
        // At speed 4 neither held, so the click was still unheard when the report began.
        QCOMPARE(heardBeforeReport, pausedInFilter);
        QCOMPARE(r.host.found.size(), size_t(50));
        QVERIFY(r.host.completed);
        QVERIFY(!r.window.isVisible());   // closed quietly at the end
        QCOMPARE(r.window.ShownMark(), PhaseMark::Done);
    }

    void folderSearchRunsModalAndCompact()
    {
        WindowRun r;
        using namespace vl::platform;
        // The registry value names C:\folder3, one of the fixture's folders.
        Registry::CreateKey(HKEY_CURRENT_USER, "Software\\Finder");
        Registry::SetValue(HKEY_CURRENT_USER, "Software\\Finder", "Path", RegValue{REG_SZ, "C:\\folder3", 0});
        // A MatchUserFolder scan named "Finder Cache#" gives the title "Finding Finder Caches"
        // that is watched below.
        const int index = r.AddScan(vl::scan::test::TestScan("Finder Cache#", {ScanMatch::MatchUserFolder}));
        r.registry.Scans[index].FolderRegRoot = int32_t(HKEY_CURRENT_USER);
        r.registry.Scans[index].FolderRegKey = "Software\\Finder";
        r.registry.Scans[index].FolderRegValue = "Path";
        // An interval of 0 starts the search as soon as the modal window's loop runs.
        r.window.FindTimer().setInterval(0);
        int heightShown = 0;
        bool buttonsEnabled = true;
        // Records the height and the buttons when the search title appears, because the window is
        // gone once FindFolder returns.
        connect(&r.window, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (title != QStringLiteral("Finding Finder Caches")) return;
            heightShown = r.window.height();
            buttonsEnabled = r.window.Button(0)->isEnabled() || r.window.Button(1)->isEnabled();
        });
        // FindFolder runs modally and returns the folder from the registry value.
        QCOMPARE(r.window.FindFolder(r.registry, index, r.crash), std::string("C:\\folder3"));
        // For example, 1905 / 15 is 127 pixels, less the frame height, for the compact window.
        QCOMPARE(heightShown, 1905 / 15 - frmScan::kFrameHeight);
        // Neither button is usable during the search, and no message is shown.
        QVERIFY(!buttonsEnabled);
        QVERIFY(!r.window.isVisible());
        QVERIFY(r.messages.presenter.shown.empty());
    }

    // A fault inside the search goes to the crash report under the timer's name with the scan
    // index, and the modal search ends instead of waiting for ever.
    void folderSearchFaultIsReportedAndEnds()
    {
        WindowRun r;
        r.window.FindTimer().setInterval(0);
        // An index 5 past the last scan has no scan behind it, which makes the search fail inside.
        const int missing = r.registry.Scans.Count() + 5;
        // The failure ends the search with an empty folder.
        QCOMPARE(r.window.FindFolder(r.registry, missing, r.crash), std::string());
        QCOMPARE(r.crash.records.size(), size_t(1));
        QCOMPARE(r.crash.records[0].location, std::string("tmr_FindFolder"));
        // The record holds the scan index as value1, along with the number 9.
        QCOMPARE(r.crash.records[0].value1, std::to_string(missing));
        QCOMPARE(r.crash.records[0].number, int16_t(9));
        QVERIFY(!r.window.isVisible());
    }

    void tabReachesEveryButton()
    {
        WindowRun r;
        r.window.show();
        const vl::test::TabChain chain = vl::test::WalkTabChain(&r.window);
        QVERIFY2(chain.unreachable.isEmpty(), qPrintable(chain.unreachable.join(", ")));
        // With no run started, Tab visits only the two buttons, named by caption without the &
        // marks.
        QCOMPARE(chain.visits, (QStringList{"Hide Details", "Pause"}));
    }
};

QTEST_MAIN(ScanWindowTest)
#include "ScanWindowTest.moc"
