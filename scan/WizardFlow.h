#pragma once
// The page flow of the scan set-up wizard: which page follows which, the caption, what the
// Back and Next buttons show, and what "Begin &Scan" starts. The window shows this state and
// forwards its clicks; the captions of the buttons are state of their own here, because the
// wizard decides by what its Next button reads (going back to the Clean Method page and
// forward again leaves "&Next  >>" on the button even with Quick Search chosen).

#include <optional>
#include <string>

#include "scan/ScanSetup.h"

namespace vl::scan {

// The options of the Clean Method page, numbered as the window numbers them.
enum class SearchMode { Safe = 0, Customized = 1, Quick = 2 };

inline constexpr const char* kNextCaption = "&Next  >>";
inline constexpr const char* kBeginScanCaption = "Begin &Scan";

// The text of the Welcome page.
std::string WelcomeText();

// What starts when "Begin &Scan" is pressed.
struct ScanStart {
    bool quick = false;                       // InitScan(true): the Quick Search chooses its scans
    CleanMethod method = CleanMethod::Safe;   // the scans to activate before InitScan(false)
};

class WizardFlow {
public:
    static constexpr int kPageCount = 4;

    // 0 before the first page is shown.
    int Page() const { return page_; }
    SearchMode Mode() const { return mode_; }
    const std::string& NextCaption() const { return nextCaption_; }
    bool NextEnabled() const { return nextEnabled_; }
    bool BackVisible() const { return page_ > 1; }
    bool DrivesVisible() const { return page_ == 4; }
    // The window caption: the program title, "  - " and the page's name.
    std::string Caption() const;
    static const char* PageName(int page);

    // Where the wizard opens: page 2 when the welcome is to be skipped.
    int FirstPage(bool skipWelcome) const { return skipWelcome ? 2 : 1; }
    // Moves to `page` (direction +1 or -1): Safe Search passes over the Search Criteria page
    // in the direction of travel. `anyCategoryTicked` decides Next on that page.
    void GoToPage(int page, int direction, bool anyCategoryTicked);
    void Back(bool anyCategoryTicked) { GoToPage(page_ - 1, -1, anyCategoryTicked); }

    // A search mode option was clicked: only Quick Search makes Next start the scan.
    void ModeClicked(SearchMode mode);
    // A category row was ticked or unticked.
    void CategoriesChanged(bool anyCategoryTicked) { nextEnabled_ = anyCategoryTicked; }

    // The Next button was pressed: a scan to start when it read "Begin &Scan", otherwise the
    // next page is shown and no value returned.
    std::optional<ScanStart> NextPressed(bool anyCategoryTicked);

private:
    int page_ = 0;
    SearchMode mode_ = SearchMode::Safe;
    std::string nextCaption_ = kNextCaption;
    bool nextEnabled_ = true;
};

} // namespace vl::scan
