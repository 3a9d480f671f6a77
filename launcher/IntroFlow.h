#pragma once
// The pages of the launcher's window and the way from one to the next: the welcome page, the
// configuration run, the component update, the completion and the tutorial offer, then the
// quick tutorial. The window shows the page this flow names and does what its steps say.

#include <string>
#include <string_view>

namespace vl {

struct IntroPage {
    std::string title;   // the banner
    std::string text;    // the main text
    std::string side;    // the text beside the picture; empty when the page has none
};

// The size of a tutorial page's picture, a picture of the suite's own windows that the build
// renders (tools/tutorial) as "tutorial-N" at this size and twice it.
inline constexpr int kTutorialPictureWidth = 168, kTutorialPictureHeight = 112;

// The texts of a page (0 to 9 and 11); page 10 has none and is never shown.
const IntroPage& IntroPageContent(int page);

inline constexpr std::string_view kTutorialChoiceYes = "Yes, take me through a quick tutorial";
inline constexpr std::string_view kTutorialChoiceNo = "No thanks, let me begin using Velmora Professional";

enum class IntroAction {
    ShowPage,            // show Page()
    RunConfiguration,    // show page 1 and run the configuration; its result goes to ConfigurationDone
    EndLauncher,         // close the window and end
    StartKernelAndEnd,   // close the window, start the main program, end
};

class IntroFlow {
public:
    // Opened by the first-run configuration at page 0, or at `page` (2 or 5) by the start-up.
    IntroFlow(bool tutorial, int page);

    int Page() const { return page_; }
    bool Tutorial() const { return tutorial_; }
    bool ContinueVisible() const;
    // "Continue", or "Close" on the last tutorial page.
    std::string_view ContinueCaption() const;

    // "Continue" was clicked; `tutorialChosen` is the choice on page 4.
    IntroAction Continue(bool tutorialChosen);
    // The configuration run ended with page 3 or 2.
    void ConfigurationDone(int nextPage);

private:
    IntroAction Leave() const;

    bool tutorial_;
    int page_;
};

} // namespace vl
