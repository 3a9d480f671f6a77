/*
 * Keeps the pacing flags and turns the window's requests into effects only at pacing points: the
 * request methods just set flags and pending_, and CheckEvent acts on them when a point sees
 * pending_. TimedPoint refreshes at most once per refreshTime_ and WalkPoint on every call; both
 * then hold the work in WaitWhilePaused. RemovalPoint only lets events run and reports whether the
 * work is paused.
 */
#include "scan/Pacing.h"

#include "kernel/Clock.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"

namespace vl::scan {

Pacing::Pacing(const Clock& clock, PacingView& view) : clock_(clock), view_(view) {}

std::optional<double> Pacing::RefreshTimeFor(int scanSpeed)
{
    switch (scanSpeed) {
    // 0 refreshes at every timed point; 4 turns timed pacing off.
    case 0: return 0.0;
    case 2: return 0.7;
    case 3: return 1.5;
    case 4: return std::nullopt;
    default: return 0.3;   // 1, and whatever a damaged setting holds
    }
}

void Pacing::SetScanSpeed(int scanSpeed)
{
    const std::optional<double> interval = RefreshTimeFor(scanSpeed);
    timedOff_ = !interval.has_value();
    // With 4 the previous refresh time is kept for when timed pacing is turned on again.
    if (interval) refreshTime_ = *interval;
}

void Pacing::RequestPause()
{
    pending_ = true;
    pauseRequested_ = true;
}

void Pacing::RequestDetailsToggle()
{
    pending_ = true;
    detailsToggleRequested_ = true;
}

void Pacing::Resume()
{
    if (!pauseShowing_ && !paused_) return;
    pauseShowing_ = false;
    paused_ = false;
    view_.PauseEnded();
}

void Pacing::Cancel()
{
    // Setting paused_ as well makes RemovalPoint, which reads only that flag, end the removal.
    paused_ = true;
    cancelled_ = true;
}

void Pacing::CheckEvent()
{
    pending_ = false;
    if (pauseRequested_) {
        pauseRequested_ = false;
        if (!pauseShowing_) {
            pauseShowing_ = true;
            paused_ = true;
            view_.PauseBegan();
        }
        // A details request made at the same time stays set and is handled by a later CheckEvent.
        return;
    }
    if (detailsToggleRequested_) {
        detailsToggleRequested_ = false;
        detailsVisible_ = !detailsVisible_;
        detailsShown_ = detailsVisible_;
        // The hidden state outlives the run: the next run opens the window the same way.
        if (store_) WriteSetting(*store_, "hwndScan", detailsVisible_ ? "" : "hide");
        view_.DetailsChanged(detailsVisible_);
    }
}

bool Pacing::GetState(int valueType) const
{
    switch (valueType) {
    case 0: return pending_;
    case 1: return paused_;
    case 2: return cancelled_;
    default: return false;
    }
}

bool Pacing::WaitWhilePaused()
{
    // Requests made while paused, such as the details toggle, are acted on here.
    while (paused_) {
        if (cancelled_) return false;
        if (pending_) CheckEvent();
        view_.ProcessMessages();
    }
    return !cancelled_;
}

bool Pacing::TimedPoint(int64_t item)
{
    if (timedOff_) return !cancelled_;
    // A monotonic clock: a time of day would wrap at midnight and stop every refresh (and so
    // every chance to cancel) until the next day.
    const double now = clock_.ElapsedSeconds();
    // Example: with 0.3 s, a refresh at 10.0 sets the mark to 10.3, and points before that return
    // at once without running any events.
    if (now < lastRefresh_) return !cancelled_;
    lastRefresh_ = now + refreshTime_;
    view_.ShowItem(item);
    if (labelsStale_) {
        view_.RefreshLabels();
        labelsStale_ = false;
    }
    view_.ProcessMessages();
    if (pending_) CheckEvent();
    return WaitWhilePaused();
}

bool Pacing::WalkPoint()
{
    view_.ProcessMessages();
    if (pending_) CheckEvent();
    return WaitWhilePaused();
}

bool Pacing::RemovalPoint()
{
    view_.ProcessMessages();
    // Pending requests are not acted on here, so only Cancel, through paused_, ends a removal.
    return !paused_;
}

void Pacing::ClearForRun()
{
    pending_ = false;
    detailsToggleRequested_ = false;
    pauseRequested_ = false;
    paused_ = false;
    cancelled_ = false;
    detailsShown_ = false;
}

bool ConfirmStop(WindowMode mode, Messages& messages)
{
    switch (mode) {
    case WindowMode::FolderSearch:
        return messages.AskQuestion(
            "Are you sure you want to cancel searching?\n\nVelmora Professional will not locate the folder.",
            "Stop Find", 18);
    case WindowMode::Removal:
        return messages.AskQuestion("Are you sure you want to stop deletion?\n\nCancelling will stop deletion but "
                                    "files already deleted will not be restored.",
                                    "Stop Deletion", 19);
    case WindowMode::Scan:
    default:
        return messages.AskQuestion(
            "Are you sure you want to cancel scanning?\n\nA scan report is not available until a scan completes.",
            "Stop Scan", 20);
    }
}

} // namespace vl::scan
