#pragma once
// The rules of the scan window that are not drawing: its height and the place of its buttons
// for each mode and details state, what its two buttons read, the caption flash while paused,
// and what closing the window does. The pacing flags themselves live in Pacing.

#include <string>
#include <string_view>

#include "scan/Pacing.h"

namespace vl::scan {

inline constexpr std::string_view kPausedMark = "  <Paused>";

struct ButtonText {
    const char* caption;
    const char* toolTip;
};
// Btn(1): "&Pause" while running, "&Resume" while paused.
ButtonText PauseButtonText(bool paused);
// Btn(0): "Hide &Details" while the details show, "Show &Details" while they are hidden.
ButtonText DetailsButtonText(bool shown);

struct ScanWindowLayout {
    int heightTwips = 0;     // the window's outer height
    int buttonTop = 0;       // pixels from the top of the client area
    bool detailsVisible = false;
    bool buttonsEnabled = false;
};
// A scan run shows its details or not; a folder search and a removal show only the status,
// the progress text and the phase bar, with both buttons disabled.
ScanWindowLayout LayoutFor(WindowMode mode, bool detailsShown);

// The caption while paused: every tick switches between the caption of the moment the pause
// began and that caption with "  <Paused>"; resuming gives the first back whatever shows.
class CaptionFlash {
public:
    // The pause began with `caption` showing; returns the caption to show now.
    std::string Begin(std::string caption);
    std::string Tick();
    const std::string& Saved() const { return saved_; }

private:
    std::string saved_;
    bool marked_ = false;
};

// What closing the scan window led to.
enum class CloseOutcome {
    Quiet,       // the work is over: the window closes without asking
    Refused,     // the user said No: the window stays and nothing changed
    Cancelled,   // paused and cancelled: the work ends at its next check; the window closes
};
// Asks the mode's question unless the work finishes quietly, and cancels on Yes.
CloseOutcome CloseRequested(Pacing& pacing, Messages& messages);

} // namespace vl::scan
