/*
 * Holds the wizard's page number, search mode, Next caption and Next-enabled state. It turns page
 * moves and button presses into new state, or into a ScanStart. GoToPage is the one place the page
 * changes. NextPressed decides by the caption last set by ModeClicked or GoToPage, not by the mode
 * itself.
 */
#include "scan/WizardFlow.h"

#include "kernel/Messages.h"

namespace vl::scan {

std::string WelcomeText()
{
    const std::string title(kProgramTitle);
    return "Welcome to " + title +
           "!  The fastest, easiest, safest and most reliable way of cleaning your computer.\r\n\r\n"
           "It is strongly recommended that you close any running applications before continuing.  Hit "
           "[ALT]+[TAB] now to switch between running applications.\r\n\r\n\r\n"
           "This program is protected by copyright law.  Reproducing or distributing it, or any part of it, "
           "without the permission of its maker is not allowed.\r\n\r\n"
           "Anyone who reproduces or distributes this program without permission may be held liable for the "
           "damage done, to the full extent the law allows.";
}

const char* WizardFlow::PageName(int page)
{
    switch (page) {
    case 1: return "Welcome";
    case 2: return "Clean Method";
    case 3: return "Search Criteria";
    case 4: return "Drive Selection";
    // Unknown pages, including 0 before the first page, give an empty name, so Caption then ends
    // in "  - ".
    default: return "";
    }
}

std::string WizardFlow::Caption() const
{
    return std::string(kProgramTitle) + "  - " + PageName(page_);
}

void WizardFlow::GoToPage(int page, int direction, bool anyCategoryTicked)
{
    nextEnabled_ = true;
    // Safe Search takes its scans by their safety alone: the criteria page has nothing to say.
    if (page == 3 && mode_ == SearchMode::Safe) page += direction;
    // An out-of-range target leaves the page and caption as they were, but Next has already been
    // enabled above.
    if (page < 1 || page > kPageCount) return;
    page_ = page;
    if (page_ == 3) nextEnabled_ = anyCategoryTicked;
    // Every arrival resets the caption, so only page 4 reads "Begin &Scan" until a mode is
    // clicked.
    nextCaption_ = page_ == 4 ? kBeginScanCaption : kNextCaption;
}

void WizardFlow::ModeClicked(SearchMode mode)
{
    mode_ = mode;
    nextCaption_ = mode == SearchMode::Quick ? kBeginScanCaption : kNextCaption;
}

std::optional<ScanStart> WizardFlow::NextPressed(bool anyCategoryTicked)
{
    if (!nextEnabled_) return std::nullopt;
    if (nextCaption_ != kBeginScanCaption) {
        GoToPage(page_ + 1, +1, anyCategoryTicked);
        return std::nullopt;
    }
    // Only Quick Search makes the button read "Begin &Scan" before the last page.
    if (page_ < kPageCount) return ScanStart{true, CleanMethod::Quick};
    return ScanStart{false, mode_ == SearchMode::Safe ? CleanMethod::Safe : CleanMethod::Custom};
}

} // namespace vl::scan
