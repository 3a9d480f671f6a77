// The scan set-up wizard's rules: its page flow, what "Begin &Scan" starts, its drive list,
// and the scan window's button texts, layouts, caption flash and closing.

#include <gtest/gtest.h>

#include "kernel/Clock.h"
#include "platform/Registry.h"
#include "scan/ScanWindowState.h"
#include "scan/WizardDrives.h"
#include "scan/WizardFlow.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::scan {
namespace {

// Plays a script of clicks on the flow: N Next, B Back, s/c/q the Safe, Customized and Quick
// options, 0/1 the categories unticked or ticked. Returns the scan started, if any.
std::optional<ScanStart> Play(WizardFlow& flow, std::string_view script, bool skipWelcome = false)
{
    // The ticked state starts true, so the categories count as ticked until a '0' step, and the
    // same variable is passed to every Next and Back so the flow always sees the latest choice.
    bool ticked = true;
    // The flow is entered as a forward step on the page FirstPage gives, which the cases show is
    // page 1, or page 2 when the welcome is skipped.
    flow.GoToPage(flow.FirstPage(skipWelcome), +1, ticked);
    std::optional<ScanStart> start;
    for (char c : script) {
        switch (c) {
        // Only Next can begin a scan, so only its result is kept and tested below.
        case 'N': start = flow.NextPressed(ticked); break;
        case 'B': flow.Back(ticked); break;
        case 's': flow.ModeClicked(SearchMode::Safe); break;
        case 'c': flow.ModeClicked(SearchMode::Customized); break;
        case 'q': flow.ModeClicked(SearchMode::Quick); break;
        // The assignment both stores the new state for later Next and Back steps and reports it to
        // the flow in one go.
        case '0': flow.CategoriesChanged(ticked = false); break;
        case '1': flow.CategoriesChanged(ticked = true); break;
        // An unknown character fails the test but the loop goes on, so the rest of the script
        // still plays and the later checks still report.
        default: ADD_FAILURE() << "unknown step " << c;
        }
        // Steps after a started scan are never played, so a case ends on the page where Next began
        // it: "NqN" stops on page 2.
        if (start) break;
    }
    return start;
}

// Each case plays its script on a fresh flow and checks the page reached, the Next caption and
// state, Back and drive visibility, and which scan began. For example "NcNNB": N leaves the
// welcome for page 2, c picks Customized, N shows the criteria on page 3, N reaches the drives on
// page 4, and B returns to page 3.
TEST(WizardFlow, PagesButtonsAndTheScanStarted)
{
    const struct {
        const char* name;
        const char* script;
        bool skipWelcome;
        int page;
        const char* next;
        bool nextEnabled;
        // An empty value means no scan began; a set value must also carry quick only for Quick.
        std::optional<CleanMethod> started;   // with quick = (method == Quick)
    } cases[] = {
        {"welcome first", "", false, 1, kNextCaption, true, {}},
        {"safe skips the criteria forward", "N N", false, 4, kBeginScanCaption, true, {}},
        {"safe skips the criteria back", "NNB", false, 2, kNextCaption, true, {}},
        {"customized shows the criteria", "NcN", false, 3, kNextCaption, true, {}},
        {"customized back from drives to criteria", "NcNNB", false, 3, kNextCaption, true, {}},
        {"no category ticked disables Next", "NcN0", false, 3, kNextCaption, false, {}},
        {"Next does nothing while disabled", "NcN0N", false, 3, kNextCaption, false, {}},
        {"ticking one enables it again", "NcN0N1N", false, 4, kBeginScanCaption, true, {}},
        {"skipped welcome opens on the method", "", true, 2, kNextCaption, true, {}},
        {"and Back shows the welcome", "B", true, 1, kNextCaption, true, {}},
        {"quick turns Next into Begin", "Nq", false, 2, kBeginScanCaption, true, {}},
        {"quick from the method page", "NqN", false, 2, kBeginScanCaption, true, CleanMethod::Quick},
        {"safe on the drive page", "NNN", false, 4, kBeginScanCaption, true, CleanMethod::Safe},
        {"customized on the drive page", "NcNNN", false, 4, kBeginScanCaption, true, CleanMethod::Custom},
        // Back to the method page and forward again: Next reads Next, the criteria page shows,
        // and the scan begun on the drive page is a Customized Search.
        {"quick chosen, then back and forward", "NqBNNNN", false, 4, kBeginScanCaption, true, CleanMethod::Custom},
        {"quick, then safe again", "NqsNN", false, 4, kBeginScanCaption, true, CleanMethod::Safe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WizardFlow flow;
        // Spaces in a script only aid reading: "N N" plays as "NN", which with no mode clicked
        // goes from page 1 to page 2 and on to page 4, so the flow starts in Safe mode.
        std::string script;
        for (const char* p = c.script; *p; ++p)
            if (*p != ' ') script += *p;
        const std::optional<ScanStart> start = Play(flow, script, c.skipWelcome);
        EXPECT_EQ(flow.Page(), c.page);
        EXPECT_EQ(flow.NextCaption(), c.next);
        EXPECT_EQ(flow.NextEnabled(), c.nextEnabled);
        // Back shows on every page after the first, and the drive list only on page 4, in every
        // case.
        EXPECT_EQ(flow.BackVisible(), c.page > 1);
        EXPECT_EQ(flow.DrivesVisible(), c.page == 4);
        // ASSERT ends this case before the optional is read when only one side holds a scan.
        ASSERT_EQ(start.has_value(), c.started.has_value());
        if (start) {
            EXPECT_EQ(start->method, *c.started);
            EXPECT_EQ(start->quick, *c.started == CleanMethod::Quick);
        }
    }
}

TEST(WizardFlow, CaptionNamesThePage)
{
    WizardFlow flow;
    const char* names[] = {"Welcome", "Clean Method", "Search Criteria", "Drive Selection"};
    // Customized is picked first, the mode in which the flow shows the criteria page.
    flow.ModeClicked(SearchMode::Customized);
    for (int page = 1; page <= 4; ++page) {
        flow.GoToPage(page, +1, true);
        // The caption is a fixed title and separator followed by the page's name, taken from names
        // at page - 1.
        EXPECT_EQ(flow.Caption(), std::string("Velmora Professional Edition  - ") + names[page - 1]);
    }
}

// Four drives are made in SetUp with kinds 3, 4, 2 and 5, which the rows below expect back as each
// drive's tag.
class WizardDrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.MakeDrive('C', 3);
        home.MakeDrive('D', 4);
        home.MakeDrive('E', 2);
        // A CD-ROM drive with no disc: its root cannot be listed.
        std::filesystem::remove_all(home.MakeDrive('F', 5));
    }
    // The home owns the drive folders for as long as the fixture lives.
    test::TestHome home;
};

TEST_F(WizardDrivesTest, RowsIconsAndColumnsByKind)
{
    WizardDrives list;
    list.Build("C:\\SYS\\");
    // F still gets a row although its root was removed, so a drive that cannot be listed is not
    // dropped.
    ASSERT_EQ(list.Count(), 4u);
    const struct {
        const char* text;
        const char* key;
        unsigned tag;
        int icon;
        bool filled;
    } rows[] = {{"C:", "c", 3, 8, true}, {"D:", "d", 4, 9, true}, {"E:", "e", 2, 6, false}, {"F:", "f", 5, 11, false}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_EQ(list.Rows()[i].text, rows[i].text);
        EXPECT_FALSE(list.Rows()[i].ticked);
        const WizardDrive& d = list.Drives()[i];
        EXPECT_EQ(d.key, rows[i].key);
        EXPECT_EQ(d.tag, rows[i].tag);
        // Every default icon comes from shell32.dll in the system folder passed to Build.
        EXPECT_EQ(d.iconFile, "C:\\SYS\\shell32.dll");
        EXPECT_EQ(d.iconIndex, rows[i].icon);
        EXPECT_EQ(d.filled, rows[i].filled);
        if (d.filled) {
            EXPECT_NE(d.capacity, "N/A");
            EXPECT_FALSE(d.capacity.empty());
            ASSERT_FALSE(d.usedPercent.empty());
            EXPECT_EQ(d.usedPercent.back(), '%');
        }
    }
}

TEST_F(WizardDrivesTest, OptionsTickByKindAndClickedRowsFillTheirColumns)
{
    WizardDrives list;
    list.Build("C:\\SYS\\");
    auto ticks = [&] {
        std::string t;
        for (const DriveRow& r : list.Rows()) t += r.ticked ? 'x' : '.';
        return t;
    };
    // AllLocal ticks only C, LocalAndNetwork also D; neither touches E or F.
    list.OptionClicked(DriveOption::AllLocal);
    EXPECT_EQ(ticks(), "x...");
    list.OptionClicked(DriveOption::LocalAndNetwork);
    EXPECT_EQ(ticks(), "xx..");
    // SetTicked takes a 0-based row, so 2 is E; switching to Selected keeps the ticks already set,
    // giving "xxx.".
    list.SetTicked(2, true);
    list.OptionClicked(DriveOption::Selected);
    EXPECT_EQ(ticks(), "xxx.");
    // Going back to AllLocal drops the hand-set tick on E.
    list.OptionClicked(DriveOption::AllLocal);
    EXPECT_EQ(ticks(), "x...");

    // Clicking a row switches the option to Selected and fills that row's columns; F, whose root
    // cannot be listed, gets "N/A" and an empty available column.
    EXPECT_EQ(list.RowClicked(3), DriveOption::Selected);
    EXPECT_EQ(list.Drives()[3].capacity, "N/A");
    EXPECT_TRUE(list.Drives()[3].available.empty());
    list.RowClicked(2);
    EXPECT_TRUE(list.Drives()[2].filled);
    EXPECT_NE(list.Drives()[2].capacity, "N/A");
}

TEST_F(WizardDrivesTest, RegistryIconUsedOnlyWhenItsFileExists)
{
    using namespace platform;
    const std::string base = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\DriveIcons\\";
    test::TestHome::WriteFile(home.Root() / "drive-C" / "c.ico", "icon");
    for (const char* letter : {"C", "D"}) {
        Registry::CreateKey(HKEY_LOCAL_MACHINE, base + letter + "\\DefaultIcon");
        // The value is a file and an icon index after a comma, so ",3" becomes iconIndex 3; D's
        // file is never written.
        Registry::SetValue(HKEY_LOCAL_MACHINE, base + letter + "\\DefaultIcon", "",
                           RegValue{REG_SZ, std::string("C:\\") + (*letter == 'C' ? "c.ico" : "missing.ico") + ",3", 0});
    }
    WizardDrives list;
    list.Build("C:\\SYS\\");
    EXPECT_EQ(list.Drives()[0].iconFile, "C:\\c.ico");
    EXPECT_EQ(list.Drives()[0].iconIndex, 3);
    EXPECT_EQ(list.Drives()[1].iconFile, "C:\\SYS\\shell32.dll");
    // D's file does not exist, so D keeps the shell32.dll icon and its kind's index 9.
    EXPECT_EQ(list.Drives()[1].iconIndex, 9);
}

// Button texts follow the pause and details state. Only Scan mode with details gets the tall 4050
// layout with buttons at 216; Scan without details hides them but keeps the buttons enabled;
// FolderSearch and Removal take the short 1905 layout with disabled buttons, whatever the details
// flag.
TEST(ScanWindowState, ButtonsAndLayoutsFollowModeAndDetails)
{
    EXPECT_STREQ(PauseButtonText(false).caption, "&Pause");
    EXPECT_STREQ(PauseButtonText(true).caption, "&Resume");
    EXPECT_STREQ(PauseButtonText(true).toolTip, "Resume Scanning");
    EXPECT_STREQ(DetailsButtonText(true).caption, "Hide &Details");
    EXPECT_STREQ(DetailsButtonText(false).toolTip, "Show Advanced Details");

    const struct {
        WindowMode mode;
        bool details;
        int height, top;
        bool visible, enabled;
    } cases[] = {
        {WindowMode::Scan, true, 4050, 216, true, true},
        {WindowMode::Scan, false, 2490, 112, false, true},
        {WindowMode::FolderSearch, true, 1905, 112, false, false},
        {WindowMode::Removal, false, 1905, 112, false, false},
    };
    for (const auto& c : cases) {
        const ScanWindowLayout layout = LayoutFor(c.mode, c.details);
        EXPECT_EQ(layout.heightTwips, c.height);
        EXPECT_EQ(layout.buttonTop, c.top);
        EXPECT_EQ(layout.detailsVisible, c.visible);
        EXPECT_EQ(layout.buttonsEnabled, c.enabled);
    }
}

TEST(ScanWindowState, FlashAlternatesAndAlwaysKeepsTheCaptionOfThePause)
{
    CaptionFlash flash;
    // Begin appends two spaces and "<Paused>" to the caption, and each Tick switches between the
    // plain and the marked text.
    EXPECT_EQ(flash.Begin("File Filter Scan"), "File Filter Scan  <Paused>");
    EXPECT_EQ(flash.Tick(), "File Filter Scan");
    EXPECT_EQ(flash.Tick(), "File Filter Scan  <Paused>");
    // Saved keeps the caption without the marker, so it can be put back when the pause ends.
    EXPECT_EQ(flash.Saved(), "File Filter Scan");
}

// Each non-quiet mode asks one question whose title names the mode; a No answer refuses the close,
// a Yes cancels the work, and finishing quietly asks nothing and closes.
TEST(ScanWindowState, ClosingAsksByModeAndNoChangesNothing)
{
    // An empty view suffices, since these checks read only the pacing state and the shown
    // messages.
    struct View : PacingView {};
    const struct {
        WindowMode mode;
        bool quiet;
        bool answer;
        CloseOutcome outcome;
        const char* title;
    } cases[] = {
        {WindowMode::Scan, false, false, CloseOutcome::Refused, "Stop Scan"},
        {WindowMode::Scan, false, true, CloseOutcome::Cancelled, "Stop Scan"},
        {WindowMode::FolderSearch, false, true, CloseOutcome::Cancelled, "Stop Find"},
        {WindowMode::Removal, false, false, CloseOutcome::Refused, "Stop Deletion"},
        {WindowMode::Scan, true, true, CloseOutcome::Quiet, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "quiet");
        FakeClock clock;
        View view;
        Pacing pacing(clock, view);
        pacing.SetMode(c.mode);
        pacing.SetFinishingQuietly(c.quiet);
        // A pause is requested before closing so the test can see whether closing disturbs a
        // pending request.
        pacing.RequestPause();
        test::ScriptedMessages messages;
        // The scripted presenter returns this answer to the question the close asks.
        messages.presenter.Answer(c.answer);
        EXPECT_EQ(CloseRequested(pacing, messages.service), c.outcome);
        EXPECT_EQ(messages.presenter.shown.size(), c.title ? 1u : 0u);
        if (c.title) {
            EXPECT_EQ(messages.presenter.shown[0].title, c.title);
        }
        // Only a cancelled close leaves the work both cancelled and paused; Refused and Quiet
        // leave both false.
        const bool cancelled = c.outcome == CloseOutcome::Cancelled;
        EXPECT_EQ(pacing.Cancelled(), cancelled);
        EXPECT_EQ(pacing.Paused(), cancelled);
        EXPECT_TRUE(pacing.PendingEvent());   // the pause request still waits: nothing else changed
    }
}

} // namespace
} // namespace vl::scan
