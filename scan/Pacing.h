#pragma once
// Pacing of long work on the one window thread. The work calls a pacing point once per item
// (timed pacing) or once per folder (walk pacing) or once per removed file (removal pacing);
// only there does the window get to run its events, and only there do the user's requests
// take effect: pause, the details toggle and cancel are flags that the buttons set and the
// pacing point acts on. The scan run, the folder search, the report's tree building and the
// removal all pace through this one object, so they share one clock and one set of flags.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl {
class Clock;
class Messages;
class SettingsStore;
}

namespace vl::scan {

// What the scan window is showing progress for.
enum class WindowMode : int16_t {
    Scan = 0,
    FolderSearch = 1,
    Removal = 2,
};

// The window side of pacing: the scan window, the command line and the tests implement it.
// ProcessMessages is where the user's events run; they come back through the request calls of
// Pacing (RequestPause, Resume, Cancel, ...).
class PacingView {
public:
    virtual ~PacingView() = default;
    virtual void ProcessMessages() {}
    // The phase bar shows the item number of the paced loop.
    virtual void ShowItem(int64_t /*item*/) {}
    // The detail labels are out of date (RefreshDlg).
    virtual void RefreshLabels() {}
    // A pause began: the flash starts, the pause button reads "&Resume", the caption gets
    // "  <Paused>" (the caption before it is kept by the window for the resume).
    virtual void PauseBegan() {}
    // Resumed: "&Pause" again and the saved caption back.
    virtual void PauseEnded() {}
    // The details were shown (true) or hidden (false) at a pacing point.
    virtual void DetailsChanged(bool /*shown*/) {}
};

class Pacing {
public:
    Pacing(const Clock& clock, PacingView& view);

    // The refresh interval for a "ScanSpeed" value; none when timed pacing is off (4).
    static std::optional<double> RefreshTimeFor(int scanSpeed);
    // Sets RefreshTime (and whether timed pacing is on) from "ScanSpeed".
    void SetScanSpeed(int scanSpeed);
    bool TimedPacingOff() const { return timedOff_; }
    double RefreshTime() const { return refreshTime_; }
    void SetRefreshTime(double seconds) { refreshTime_ = seconds; }
    // The moment (seconds of the clock) before which no timed refresh happens.
    double LastRefreshTimer() const { return lastRefresh_; }
    void SetLastRefreshTimer(double seconds) { lastRefresh_ = seconds; }

    // What the window is showing progress for; decides the question asked when it is closed.
    WindowMode Mode() const { return mode_; }
    void SetMode(WindowMode mode) { mode_ = mode; }

    // Where CheckEvent remembers that the details are hidden ("hwndScan"); may stay unset.
    void SetSettingsStore(SettingsStore* store) { store_ = store; }

    // --- requests of the window ---
    // The pause button while running: the pause begins at the next pacing point.
    void RequestPause();
    // The details button: shown or hidden at the next pacing point.
    void RequestDetailsToggle();
    // The pause button while paused: resumes at once.
    void Resume();
    // The close of the window, once confirmed: the work ends at its next check.
    void Cancel();

    // Lets the window run its events once, outside any pacing point.
    void ProcessMessages() { view_.ProcessMessages(); }
    // Acts on a pending request.
    void CheckEvent();
    // 0 pending event, 1 paused, 2 cancelled.
    bool GetState(int valueType) const;

    // --- pacing points: each returns false once the work must end ---
    bool TimedPoint(int64_t item);
    bool WalkPoint();
    bool RemovalPoint();

    // The window of a scan run or folder search opens: every flag but finishing quietly and
    // labels need refresh is cleared. Not again when the work itself begins, so that a request
    // made in between is kept.
    void ClearForRun();
    // A removal starts: only paused is cleared.
    void ClearPaused() { paused_ = false; }

    bool PendingEvent() const { return pending_; }
    bool Paused() const { return paused_; }
    bool Cancelled() const { return cancelled_; }
    bool DetailsShown() const { return detailsShown_; }
    bool DetailsVisible() const { return detailsVisible_; }
    bool FinishingQuietly() const { return finishingQuietly_; }
    void SetFinishingQuietly(bool on) { finishingQuietly_ = on; }
    bool LabelsNeedRefresh() const { return labelsStale_; }
    void MarkLabelsStale() { labelsStale_ = true; }
    void LabelsRefreshed() { labelsStale_ = false; }

    const Clock& GetClock() const { return clock_; }

private:
    // Holds the work while paused; false once cancelled.
    bool WaitWhilePaused();

    const Clock& clock_;
    PacingView& view_;
    SettingsStore* store_ = nullptr;
    WindowMode mode_ = WindowMode::Scan;
    double refreshTime_ = 0.3;
    double lastRefresh_ = 0;
    bool timedOff_ = false;

    bool pending_ = false;
    bool detailsToggleRequested_ = false;
    bool pauseRequested_ = false;
    bool paused_ = false;
    bool cancelled_ = false;
    bool detailsShown_ = false;
    bool finishingQuietly_ = false;
    bool labelsStale_ = false;
    // What the window's buttons show, which the clearing of the flags does not change.
    bool pauseShowing_ = false;
    bool detailsVisible_ = true;
};

// The question asked before the window closes on running work; true when the user confirms.
bool ConfirmStop(WindowMode mode, Messages& messages);

} // namespace vl::scan
