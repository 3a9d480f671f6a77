/*
 * Tests the tag wizard search, its scope list, statistics and attribute controls, and the
 * find-and-tag routine, all against a report built by ReportFixture. The Wizard fixture adds one
 * scan per percentage, each finding a single file of percentage-plus-one bytes, so every threshold
 * and byte total can be traced from the numbers. The Find fixture puts four files under one
 * category and one file under another, then locks one of the four. Each search test runs
 * TagWizardSearch::Begin or FindAndTag on the built report. It then checks the tag pictures,
 * delete totals, summaries, saved settings and lock list through the fixture helpers.
 */
#include <functional>

#include "kernel/SettingsStore.h"
#include "platform/Text.h"
#include "report/FindAndTag.h"
#include "report/ReportTestFixture.h"
#include "report/TagWizard.h"

namespace vl::test {
namespace {

using namespace report;

// Test double for the wizard's view: it keeps every status line and the latest statistics, and
// runs onEvents from ProcessEvents so a test can act while a search is running.
struct WizardView : TagWizardView {
    std::vector<std::string> statuses;
    std::function<void()> onEvents;
    TagWizardStatistics last;
    void StatusText(std::string_view text) override { statuses.emplace_back(text); }
    void StatisticsChanged(const TagWizardStatistics& s) override { last = s; }
    void ProcessEvents() override
    {
        // Unset in most tests; CloseAsksDuringASearch uses it to call Close from inside Begin.
        if (onEvents) onEvents();
    }
};

// One scan per percentage, each finding one file named after it.
class Wizard : public ReportFixture {
protected:
    // The search writes its choices here; the tests read them back with ReadFlagSetting and
    // ReadIntegerSetting.
    SettingsStore store;
    WizardView wizardView;
    // Maps each percentage passed to Files to the path of its file.
    std::map<int, std::string> file;
    int cat = 0;

    void SetUp() override { cat = AddCategory("Temporary Files"); }

    // For each percentage p this adds scan "Scan p" with percentage p and extension "P" plus p,
    // and a file named with that extension in lower case holding p + 1 bytes. For example, 70
    // gives data/f.p70 of 71 bytes. Build has to succeed before any test asks for positions or
    // pictures.
    void Files(std::initializer_list<int> percents)
    {
        for (int p : percents) {
            const std::string ext = "P" + std::to_string(p);
            const int scan = AddScan("Scan " + std::to_string(p), cat, int16_t(p), ext);
            file[p] = File("data/f." + ToLower(ext), std::string(size_t(p) + 1, 'x'));
            Found(file[p], scan);
        }
        ASSERT_TRUE(Build());
    }

    // at() throws for a percentage that Files was not given, so a typo fails loudly instead of
    // reading an empty path.
    int16_t Tag(int percent) const { return Picture(file.at(percent)); }
};

TEST_F(Wizard, TagsByThresholds)
{
    // The 30% and 5% files start out tagged Delete and the 95% file Lock, so the cases show which
    // existing tags the search replaces.
    Files({70, 69, 10, 30, 5, 95});
    report.SetTag(Position(file[30]), kTagDelete, true);
    report.SetTag(Position(file[5]), kTagDelete, true);
    report.SetTag(Position(file[95]), kTagLock, true);

    struct Case {
        const char* name;
        bool isFree;
        std::map<int, int16_t> expected;
    } cases[] = {
        {"defaults", false,
         {{70, kPictureDelete}, {69, kPictureCaution}, {10, kPictureLock}, {30, kPictureDelete}, {5, kPictureLock},
          {95, kPictureLock}}},
        {"free replaces weak Delete tags", true,
         {{70, kPictureDelete}, {69, kPictureCaution}, {10, kPictureLock}, {30, kPictureCritical}, {5, kPictureLock},
          {95, kPictureLock}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are reread each time, so the cases differ only in IsFree.
        TagWizardChoices choices = TagWizardChoices::FromSettings(settings);
        choices.IsFree = c.isFree;
        // Each case builds a new search over the same report, so the second case starts from the
        // tags the first one left.
        TagWizardSearch search(report, settings, &store, wizardView);
        EXPECT_TRUE(search.Begin(choices));
        for (const auto& [percent, picture] : c.expected) EXPECT_EQ(Tag(percent), picture) << percent << " %";
        EXPECT_EQ(wizardView.statuses.back(), "Search Complete.");
    }
    // The store holds the IsFree value of the last search run, which is true.
    EXPECT_EQ(ReadFlagSetting(store, "IsFree", false), true);
    // After the second case only the 70% file is still Delete, because the 30% file became
    // Critical. That leaves one file of 71 bytes in the totals.
    EXPECT_EQ(report.delFileCount, 1);
    EXPECT_EQ(view.summaries.back(), "     1 tagged consuming 71 Bytes");
    // Locks set by the search reach the lock list file.
    EXPECT_NE(LockFile().find("c:\\data\\f.p10"), std::string::npos);
}

TEST_F(Wizard, ScopeAndStatistics)
{
    Files({90, 80});
    // The wizard's scope row for Scan 90 must carry this tree position so that choosing the row
    // limits the search to that scan.
    const int32_t scope = report.Tree().PositionOf(report.Tree().FindKey("scnScan 90"));
    // Expected rows: all categories, then the category, then each scan with a ">     " prefix and
    // an "s" suffix.
    const auto items = WizardScopeList(report);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "All Category's");
    EXPECT_EQ(items[1].text, "Temporary Files");
    EXPECT_EQ(items[2].text, ">     Scan 90s");
    EXPECT_EQ(items[2].position, scope);

    TagWizardChoices choices = TagWizardChoices::FromSettings(settings);
    choices.Scope = scope;
    // Only the file under Scan 90 is tagged Delete. The 80% file lies outside that scope and shows
    // Safe.
    choices.DeleteTag = 40;
    TagWizardSearch search(report, settings, &store, wizardView);
    ASSERT_TRUE(search.Begin(choices));
    EXPECT_EQ(Tag(90), kPictureDelete);
    EXPECT_EQ(Tag(80), kPictureSafe);
    EXPECT_EQ(wizardView.last.deleteCount, 1);
    // 90 + 1 bytes for the single tagged file.
    EXPECT_EQ(wizardView.last.deleteBytes, 91);
    EXPECT_EQ(ReadIntegerSetting(store, "DeleteTag", 0), 40);
    EXPECT_EQ(TagWizardStatistics::CountLabel(0), "None");
    // An empty total reads "0Kb", while one file of 91 bytes is given in bytes.
    EXPECT_EQ(TagWizardStatistics::SizeLabel(0, 0), "0Kb");
    EXPECT_EQ(TagWizardStatistics::SizeLabel(1, 91), "91 Bytes");
}

TEST_F(Wizard, CloseAsksDuringASearch)
{
    Files({90, 91, 92, 5});
    TagWizardSearch search(report, settings, &store, wizardView);
    int events = 0;
    // Answers are queued in order: the first question gets No, the second Yes.
    messages.presenter.Answer(false);
    messages.presenter.Answer(true);
    // Close is called on the first two event callbacks. It should return false after the No and
    // true after the Yes, and the Yes stops the search, so Begin returns false.
    wizardView.onEvents = [&] {
        if (++events <= 2) {
            EXPECT_EQ(search.Close(messages.service), events == 2);
        }
    };
    EXPECT_FALSE(search.Begin(TagWizardChoices::FromSettings(settings)));
    // The first question was answered No: the second file was still tagged before the stop.
    EXPECT_EQ(Tag(90), kPictureDelete);
    EXPECT_EQ(Tag(91), kPictureDelete);
    EXPECT_EQ(Tag(92), kPictureSafe);
    EXPECT_EQ(messages.presenter.shown[0].title, "Cancel");
    // The 90% and 91% files are Delete: 91 + 92 = 183 bytes.
    EXPECT_EQ(view.summaries.back(), "     2 tagged consuming 183 Bytes");
    EXPECT_TRUE(search.Close(messages.service));   // not searching: closes without a question
    // Only the two questions asked during the search were shown.
    EXPECT_EQ(messages.presenter.shown.size(), 2u);
}

TEST(WizardAttributes, OpeningState)
{
    // A reduction of 0 opens with Void chosen and the slider at the given default (45). A nonzero
    // reduction opens with Reduce chosen and the slider at that reduction. Unticked opens with
    // Void chosen but keeps the reduction as the value.
    const AttributeControls voided = AttributeControlsFor(true, 0, 45);
    EXPECT_TRUE(voided.voidChosen);
    EXPECT_EQ(voided.slider, 45);
    EXPECT_EQ(voided.value, 0);
    const AttributeControls reduced = AttributeControlsFor(true, 25, 30);
    EXPECT_FALSE(reduced.voidChosen);
    EXPECT_EQ(reduced.slider, 25);
    const AttributeControls unticked = AttributeControlsFor(false, 25, 30);
    EXPECT_TRUE(unticked.voidChosen);
    EXPECT_EQ(unticked.value, 25);
}

TEST(WizardAttributes, ControlsFollowTheUser)
{
    // Each row: opening state, then the user's steps; the enabled states and the value saved.
    struct Case {
        const char* name;
        bool on;
        int16_t reduction;
        std::function<void(AttributeControls&)> steps;
        bool choicesEnabled, sliderEnabled;
        int slider;
        int16_t saved;
    } cases[] = {
        {"reduce kept as opened", true, 25, [](AttributeControls&) {}, true, true, 25, 25},
        {"void chosen", true, 25, [](AttributeControls& a) { a.ChooseVoid(); }, true, false, 25, 0},
        {"reduce chosen takes the slider", true, 0, [](AttributeControls& a) { a.ChooseReduce(); }, true, true, 45, 45},
        {"slider moved while void", true, 0, [](AttributeControls& a) { a.MoveSlider(60); }, true, false, 60, 60},
        {"unticked greys everything", true, 25, [](AttributeControls& a) { a.Tick(false); }, false, false, 25, 25},
        {"ticked again with void selected", false, 25, [](AttributeControls& a) { a.Tick(true); }, true, false, 25, 25},
        {"ticked then reduce", false, 0,
         [](AttributeControls& a) {
             a.Tick(true);
             a.ChooseReduce();
         },
         true, true, 45, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "takes the slider" rows expect 45 after ChooseReduce from a reduction of 0, so the
        // saved value comes from the slider. Moving the slider while Void is chosen still changes
        // the saved value, as the 60 row shows.
        AttributeControls a = AttributeControlsFor(c.on, c.reduction, kSystemSliderDefault);
        c.steps(a);
        EXPECT_EQ(a.ChoicesEnabled(), c.choicesEnabled);
        EXPECT_EQ(a.SliderEnabled(), c.sliderEnabled);
        EXPECT_EQ(a.slider, c.slider);
        EXPECT_EQ(a.value, c.saved);
    }
}

TEST(WizardPages, SlidersAndScopeRows)
{
    // The lock slider stops one below its argument, so an argument of 1 gives a maximum of 0.
    EXPECT_EQ(LockSliderMaximum(70), 69);
    EXPECT_EQ(LockSliderMaximum(1), 0);
    EXPECT_EQ(PercentLabel(40), "40%");
    const std::vector<ScopeItem> items{{"All Category's", 1}, {"Junk", 2}, {">     Temp", 3}};
    // ScopeRowOf returns the index of the row whose position matches, or -1 when none does.
    EXPECT_EQ(ScopeRowOf(items, 3), 2);
    EXPECT_EQ(ScopeRowOf(items, 7), -1);   // a file's position: nothing is preselected
}

class Find : public ReportFixture {
protected:
    int scan = 0, other = 0;
    std::string tmpUpper, tmpLower, bak, locked, elsewhere;

    void SetUp() override
    {
        const int cat = AddCategory("Temporary Files");
        // This scan is switched from extension matching to a size-above test with SizeValue -1.
        // That lets it find the .bak file along with the .tmp ones.
        scan = AddScan("Junk#", cat, 50, "");
        registry.Scans[scan].MatchFlags[ScanMatch::MatchExtension] = false;
        registry.Scans[scan].MatchFlags[ScanMatch::MatchSizeAbove] = true;
        registry.Scans[scan].SizeValue = -1;
        other = AddScan("Other#", AddCategory("Other"), 50, "TMP");
        tmpUpper = File("data/A.TMP");
        tmpLower = File("data/b.tmp");
        bak = File("data/c.bak");
        locked = File("data/d.tmp");
        elsewhere = File("other/e.tmp");
        for (const auto& p : {tmpUpper, tmpLower, bak, locked}) Found(p, scan);
        Found(elsewhere, other);
        ASSERT_TRUE(Build());
        // d.tmp is locked after Build, so it heads the lock list checked below and is never a Free
        // or Delete candidate.
        report.SetTag(Position(locked), kTagLock, false);
        // Every Find search is limited to the Temporary Files category, which leaves e.tmp
        // outside.
        scope = report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files"));
    }
    int32_t scope = 0;
};

TEST_F(Find, MatchesPathsAndReplacesTags)
{
    FindChoices choices;
    choices.candidates = FindCandidates::FreeTags;
    choices.replaceTag = kTagLock;
    choices.criterion = FindCriterion::EndingWith;
    choices.text = ".TMP";
    // Both A.TMP and b.tmp match ".TMP", so the ending is compared without regard to case. The
    // locked d.tmp is not Free and is skipped.
    EXPECT_EQ(FindAndTag(report, scope, choices), 2);
    EXPECT_EQ(Picture(tmpUpper), kPictureLock);
    EXPECT_EQ(Picture(tmpLower), kPictureLock);
    EXPECT_NE(Picture(bak), kPictureLock);
    EXPECT_NE(Picture(elsewhere), kPictureLock);   // outside the scope
    // d.tmp from SetUp comes first, then the two new locks, written in lower case with the c:
    // drive.
    EXPECT_EQ(LockFile(),
              "[HIDDEN FILE LIST]\r\nc:\\data\\d.tmp\r\nc:\\data\\a.tmp\r\nc:\\data\\b.tmp\r\n");

    struct Case {
        FindCriterion criterion;
        const char* text;
        int changed;
    } cases[] = {
        {FindCriterion::StartingWith, "c:\\data", 1},   // only c.bak is still Free
        {FindCriterion::StartingWith, "c.bak", 0},      // the whole path is compared
        {FindCriterion::Containing, "   ", 1},          // spaces alone are no criterion
        {FindCriterion::Containing, " c.bak", 0},       // other spaces count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // c.bak is reset to Free before each row, so the count of 0 or 1 depends on the criterion
        // alone. An untouched Free file shows the Caution picture.
        report.SetTag(Position(bak), kTagFree, true);
        FindChoices f;
        f.candidates = FindCandidates::FreeTags;
        f.replaceTag = kTagDelete;
        f.criterion = c.criterion;
        f.text = c.text;
        EXPECT_EQ(FindAndTag(report, scope, f), c.changed);
        EXPECT_EQ(Picture(bak), c.changed ? kPictureDelete : kPictureCaution);
    }
}

TEST(FindWindow, TextBoxAndInformation)
{
    struct Case {
        bool enabledNow;
        FindCriterion chosen;
        bool enabled;
    } cases[] = {
        {false, FindCriterion::None, false},        {false, FindCriterion::StartingWith, true},
        {false, FindCriterion::Containing, true},   {false, FindCriterion::EndingWith, true},
        {true, FindCriterion::None, true},   // choosing "No match criteria needed" again leaves it enabled
    };
    // Any real criterion enables the text box. Choosing None leaves the box in its current state.
    for (const Case& c : cases) EXPECT_EQ(FindTextEnabled(c.enabledNow, c.chosen), c.enabled) << int(c.chosen);
    EXPECT_EQ(FindInformationText("Temporary Files"), "This search will apply to all listed files under:\r\nTemporary Files");
}

TEST_F(Find, BothTagsLeaveLockedFilesAlone)
{
    report.SetTag(Position(bak), kTagDelete, false);
    FindChoices choices;
    choices.candidates = FindCandidates::FreeAndDeleteTags;
    choices.replaceTag = kTagDelete;
    // Free and Delete candidates both become Delete: A.TMP, b.tmp and c.bak make three, and the
    // locked d.tmp is skipped.
    FindAndTag(report, scope, choices);
    EXPECT_EQ(Picture(tmpUpper), kPictureDelete);
    EXPECT_EQ(Picture(bak), kPictureDelete);
    EXPECT_EQ(Picture(locked), kPictureLock);
    EXPECT_EQ(report.delFileCount, 3);

    // Locking Delete-tagged files takes them out of the totals.
    choices.candidates = FindCandidates::DeleteTags;
    // Every Delete-tagged file in scope is locked, so the count, the size and the summary all drop
    // to empty.
    choices.replaceTag = kTagLock;
    FindAndTag(report, scope, choices);
    EXPECT_EQ(report.delFileCount, 0);
    EXPECT_EQ(report.delFileSize, 0);
    EXPECT_EQ(view.summaries.back(), "     No tagged files");
}

} // namespace
} // namespace vl::test
