/*
 * Tests of Pacing, which a long run calls at its pacing points. Each test builds Pacing over a
 * FakeClock and a RecordingView, and uses the view's onMessages hook to pause or cancel from
 * inside message processing. It then checks what the view counted and what each point returned. A
 * point returns false once a cancel has landed during the messages it processed.
 */
#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "kernel/SettingsStore.h"

namespace vl::scan::test {
namespace {

TEST(Pacing, RefreshTimeFollowsScanSpeed)
{
    EXPECT_EQ(Pacing::RefreshTimeFor(0), 0.0);
    // Speed 4 has no interval, and the test below shows it never processes messages at timed
    // points.
    EXPECT_EQ(Pacing::RefreshTimeFor(1), 0.3);
    EXPECT_EQ(Pacing::RefreshTimeFor(2), 0.7);
    EXPECT_EQ(Pacing::RefreshTimeFor(3), 1.5);
    EXPECT_FALSE(Pacing::RefreshTimeFor(4).has_value());
}

TEST(Pacing, TimedPointRefreshesOncePerInterval)
{
    FakeClock clock;
    RecordingView view;
    Pacing pacing(clock, view);
    pacing.SetScanSpeed(2);
    pacing.MarkLabelsStale();
    // Speed 2 gives 0.7 s and the clock steps 0.2 s per item, so items run at 0, 0.2, …, 1.8 s.
    // Messages are processed at items 1 (0 s), 5 (0.8 s) and 9 (1.6 s), the first times at least
    // 0.7 s after the last.
    for (int item = 1; item <= 10; ++item) {
        EXPECT_TRUE(pacing.TimedPoint(item));
        clock.Advance(0.2);
    }
    // At 0, 0.8 and 1.6 seconds.
    EXPECT_EQ(view.messages, 3);
    EXPECT_EQ(view.lastItem, 9);
    // Labels were marked stale once, and the first refresh clears the flag, so later yields do not
    // refresh again.
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_FALSE(pacing.LabelsNeedRefresh());
}

TEST(Pacing, FastestSpeedNeverYields)
{
    FakeClock clock;
    RecordingView view;
    Pacing pacing(clock, view);
    pacing.SetScanSpeed(4);
    // If a timed point processed messages at all, this hook would cancel and the loop's checks
    // would fail.
    view.onMessages = [&] { pacing.Cancel(); };
    for (int item = 1; item <= 5; ++item) EXPECT_TRUE(pacing.TimedPoint(item));
    EXPECT_EQ(view.messages, 0);
    // The walk still yields once per folder.
    EXPECT_FALSE(pacing.WalkPoint());
}

TEST(Pacing, PauseWaitsAndCancelWhilePausedEndsTheWork)
{
    FakeClock clock;
    RecordingView view;
    Pacing pacing(clock, view);
    pacing.SetScanSpeed(0);
    int waits = 0;
    // The hook cancels on the third message pass seen while paused, which ends the pause wait.
    view.onMessages = [&] {
        if (pacing.Paused() && ++waits == 3) pacing.Cancel();
    };
    pacing.RequestPause();
    EXPECT_TRUE(pacing.GetState(0));
    // The pending pause makes this point wait: PauseBegan fires once, and the cancel ends the wait
    // with false and no PauseEnded.
    EXPECT_FALSE(pacing.TimedPoint(1));
    EXPECT_EQ(view.pauses, 1);
    EXPECT_EQ(view.resumes, 0);   // never resumed
    EXPECT_TRUE(pacing.GetState(1));
    EXPECT_TRUE(pacing.GetState(2));
    EXPECT_FALSE(pacing.GetState(0));

    // ClearForRun resets both the cancel and the pause flags for a new run.
    pacing.ClearForRun();
    EXPECT_FALSE(pacing.Cancelled());
    EXPECT_FALSE(pacing.Paused());
}

TEST(Pacing, DetailsToggleIsRememberedInTheSettings)
{
    vl::test::TestHome home;
    SettingsStore store;
    FakeClock clock;
    RecordingView view;
    Pacing pacing(clock, view);
    pacing.SetSettingsStore(&store);
    pacing.RequestDetailsToggle();
    EXPECT_TRUE(pacing.DetailsVisible());   // only at the next pacing point
    EXPECT_TRUE(pacing.WalkPoint());
    EXPECT_FALSE(pacing.DetailsVisible());
    EXPECT_EQ(ReadTextSetting(store, "hwndScan", "?"), "hide");
    pacing.RequestDetailsToggle();
    pacing.CheckEvent();
    EXPECT_TRUE(pacing.DetailsShown());
    EXPECT_EQ(ReadTextSetting(store, "hwndScan", "?"), "");
    // Hiding stores "hide" and showing stores an empty string, and each change reaches the view
    // once.
    EXPECT_EQ(view.details, (std::vector<bool>{false, true}));
}

TEST(Pacing, NextRunOpensWithDetailsHidden)
{
    ScanFixture f;
    SettingsStore store;
    WriteSetting(store, "hwndScan", "hide");
    f.Drive('C');
    ScanRunContext context = f.Context();
    context.store = &store;
    ScanRun run(context);
    // The stored "hide" is read when the run opens and is kept through the whole run.
    run.InitScan(false);
    EXPECT_FALSE(f.pacing.DetailsVisible());
    EXPECT_EQ(run.StartScan(), ScanRun::Outcome::Completed);
    EXPECT_FALSE(f.pacing.DetailsVisible());
}

TEST(Pacing, RemovalEndsOnceCancelled)
{
    FakeClock clock;
    RecordingView view;
    Pacing pacing(clock, view);
    EXPECT_TRUE(pacing.RemovalPoint());
    view.onMessages = [&] { pacing.Cancel(); };
    EXPECT_FALSE(pacing.RemovalPoint());
}

TEST(Pacing, StopQuestions)
{
    vl::test::ScriptedMessages m;
    m.presenter.Answer(false);
    // Only one No is queued, so only Scan mode refuses. All three modes still show a question;
    // Scan uses tag 20 and folder search uses 18.
    EXPECT_FALSE(ConfirmStop(WindowMode::Scan, m.service));
    EXPECT_TRUE(ConfirmStop(WindowMode::FolderSearch, m.service));
    EXPECT_TRUE(ConfirmStop(WindowMode::Removal, m.service));
    ASSERT_EQ(m.presenter.shown.size(), 3u);
    EXPECT_EQ(m.presenter.shown[0].title, "Stop Scan");
    EXPECT_EQ(m.presenter.shown[0].tag, 20u);
    EXPECT_EQ(m.presenter.shown[0].text,
              "Are you sure you want to cancel scanning?\n\nA scan report is not available until a scan completes.");
    EXPECT_EQ(m.presenter.shown[1].tag, 18u);
    EXPECT_EQ(m.presenter.shown[2].title, "Stop Deletion");
}

} // namespace
} // namespace vl::scan::test
