/*
 * Small pure rules behind the scan window. They cover the button captions for the pause and
 * details flags, the layout for each mode, the caption that flashes while paused, and the close
 * decision, which asks, cancels and pumps messages through Pacing.
 */
#include "scan/ScanWindowState.h"

namespace vl::scan {

ButtonText PauseButtonText(bool paused)
{
    return paused ? ButtonText{"&Resume", "Resume Scanning"} : ButtonText{"&Pause", "Pause Scanning"};
}

ButtonText DetailsButtonText(bool shown)
{
    return shown ? ButtonText{"Hide &Details", "Hide Advanced Details"}
                 : ButtonText{"Show &Details", "Show Advanced Details"};
}

ScanWindowLayout LayoutFor(WindowMode mode, bool detailsShown)
{
    // Any mode other than Scan gets the same short layout with buttons disabled, whatever
    // detailsShown says.
    if (mode != WindowMode::Scan) return {1905, 112, false, false};
    return detailsShown ? ScanWindowLayout{4050, 216, true, true} : ScanWindowLayout{2490, 112, false, true};
}

std::string CaptionFlash::Begin(std::string caption)
{
    saved_ = std::move(caption);
    marked_ = true;
    return saved_ + std::string(kPausedMark);
}

std::string CaptionFlash::Tick()
{
    marked_ = !marked_;
    return marked_ ? saved_ + std::string(kPausedMark) : saved_;
}

CloseOutcome CloseRequested(Pacing& pacing, Messages& messages)
{
    if (pacing.FinishingQuietly()) return CloseOutcome::Quiet;
    if (!ConfirmStop(pacing.Mode(), messages)) return CloseOutcome::Refused;
    pacing.Cancel();
    pacing.ProcessMessages();
    return CloseOutcome::Cancelled;
}

} // namespace vl::scan
