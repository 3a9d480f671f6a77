/*
 * Tests the options rules. The band bar markers turn into percentage limits and range texts.
 * Colour items map to fixed values, and a colour maps back to the list and sliders. Added
 * exclusions are lower-cased and kept once. OptionsModel reads the exclusion list from the app
 * folder and Apply writes the list before saving the settings, including what happens when either
 * file step fails.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "options/OptionsRules.h"
#include "platform/FileSystem.h"
#include "support/TestHome.h"
#include "support/Unreadable.h"

namespace vl::options {
namespace {

using vl::test::TestHome;

TEST(BandBar, MarkersStayWithinTheirBoundsAndGiveTheLimits)
{
    // Limits 40 and 75 place the markers at pixels 122 and 229.
    const BandMarkers opened = MarkersFor(40, 75);
    EXPECT_EQ(opened.marker1, 122);
    EXPECT_EQ(opened.marker2, 229);
    struct Case {
        int marker;   // 1 or 2
        int from;
        double movement;
        int other;
        int position;
        int limit;
    } cases[] = {
        {1, 100, 22.0, 229, 122, 40},    // dragged to pixel 122
        {1, 122, -500.0, 229, 0, 0},     // not below 0
        {1, 122, 200.0, 229, 213, 71},   // stops 16 pixels before marker 2
        {1, 122, 0.4, 229, 122, 40},     // moves are rounded
        {2, 229, 300.0, 122, 287, 95},   // not beyond 287
        {2, 229, -200.0, 122, 138, 46},  // stops 16 pixels after marker 1
    };
    for (const Case& c : cases) {
        const int position = c.marker == 1 ? DragMarker1(c.from, c.movement, c.other)
                                           : DragMarker2(c.from, c.movement, c.other);
        EXPECT_EQ(position, c.position) << c.marker << " from " << c.from << " by " << c.movement;
        EXPECT_EQ(LimitAt(position), c.limit);
    }
    // Each range starts one above the limit before it, so 40 and 75 give 0-40, 41-75 and 76-100.
    const RangeTexts texts = BandRangeTexts(40, 75);
    EXPECT_EQ(texts.critical, "0% to 40%");
    EXPECT_EQ(texts.caution, "41% to 75%");
    EXPECT_EQ(texts.safe, "76% to 100%");
}

TEST(ColourList, ItemsAndSliders)
{
    // Red sits in the lowest byte: red 255, green 65280 and blue 16711680. "User Defined" has no
    // fixed colour.
    const std::pair<ColourItem, int32_t> fixed[] = {{ColourItem::Black, 0},     {ColourItem::White, 16777215},
                                                    {ColourItem::Red, 255},     {ColourItem::Green, 65280},
                                                    {ColourItem::Blue, 16711680}, {ColourItem::SystemDefault, kSystemHighlightText}};
    for (const auto& [item, colour] : fixed) EXPECT_EQ(ColourOfItem(item), colour) << kColourItems[int(item)];
    EXPECT_FALSE(ColourOfItem(ColourItem::UserDefined));

    // "User Defined" with the red slider at 255, green and blue at 0.
    EXPECT_EQ(ColourOf(255, 0, 0), 255);
    // White is shown on the sliders, not as the White item. The system colour is the one value
    // shown as its item, with the sliders at zero.
    const ColourShown white = ShowColour(16777215);
    EXPECT_FALSE(white.item);
    EXPECT_EQ(std::tie(white.red, white.green, white.blue), std::make_tuple(255, 255, 255));
    const ColourShown mixed = ShowColour(ColourOf(1, 2, 3));
    EXPECT_EQ(std::tie(mixed.red, mixed.green, mixed.blue), std::make_tuple(1, 2, 3));
    // The system's colour cannot be shown on the sliders.
    const ColourShown system = ShowColour(kSystemHighlightText);
    EXPECT_EQ(system.item, ColourItem::SystemDefault);
    EXPECT_EQ(std::tie(system.red, system.green, system.blue), std::make_tuple(0, 0, 0));
}

TEST(ExclusionAdd, FilesAndFoldersAreStoredLowerCaseAndOnlyOnce)
{
    TestHome home;
    std::filesystem::create_directories(home.MakeDrive('C') / "Temp");
    std::vector<Exclusion> entries;
    // The result only reports the outcome, so the test adds each accepted path to the list itself.
    // Comparison is made after lower-casing, so any spelling of an added path counts as a
    // duplicate.
    AddResult r = AddFile(entries, "C:\\Temp\\A.LOG");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Added);
    EXPECT_EQ(r.path, "c:\\temp\\a.log");
    entries.push_back({r.path, ExclusionKind::File});
    r = AddFile(entries, "c:\\TEMP\\a.log");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Duplicate);
    EXPECT_EQ(r.message, "That file already exists in the list!");
    // An existing folder given as a file is refused, and text made only of spaces or tabs ends the
    // add with nothing done.
    r = AddFile(entries, "C:\\Temp");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Refused);
    EXPECT_EQ(r.message, "c:\\temp is a folder.  Use Add Folder to add folders");
    for (const char* nothing : {"", "   ", "\t"}) {
        EXPECT_EQ(AddFile(entries, nothing).outcome, AddResult::Outcome::Ended);
        EXPECT_EQ(AddFolder(entries, nothing).outcome, AddResult::Outcome::Ended);
    }

    // AddFolder appends the trailing backslash, so "c:\temp" and "C:\Temp\" are the same entry.
    r = AddFolder(entries, "c:\\temp");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Added);
    EXPECT_EQ(r.path, "c:\\temp\\");
    entries.push_back({r.path, ExclusionKind::Folder});
    r = AddFolder(entries, "C:\\Temp\\");
    EXPECT_EQ(r.outcome, AddResult::Outcome::Duplicate);
    EXPECT_EQ(r.message, "That folder already exists in the list!");
}

class Options : public ::testing::Test {
protected:
    TestHome home;
    std::filesystem::path c = home.MakeDrive('C');
    KernelSettings settings;
    SettingsStore store;

    void SetUp() override { std::filesystem::create_directories(c / "app"); }
    std::string List() const { return platform::ReadWholeFile("C:\\app\\exclude.lst").value_or("<none>"); }
};

TEST_F(Options, ReadsTheListAndWritesItBackThenTheSettings)
{
    std::filesystem::create_directories(c / "kept");
    // Of the four lines, the repeated "c:\kept\" is skipped on reading. "c:\gone\" has no folder
    // and becomes a file entry, but it is written back with its backslash intact.
    TestHome::WriteFile(c / "app/exclude.lst", "c:\\kept\\\r\nc:\\gone\\\r\nthumbs.db\r\nc:\\kept\\\r\n");
    OptionsModel model(settings, "C:\\app\\");
    ASSERT_EQ(model.exclusions.size(), 3u);   // a line already listed is skipped
    EXPECT_EQ(model.exclusions[0].kind, ExclusionKind::Folder);
    EXPECT_EQ(model.exclusions[1].kind, ExclusionKind::File);   // a deleted folder is a file line now
    model.exclusions.push_back({"c:\\x.log", ExclusionKind::File});
    // Only a list marked as changed is written back by Apply, as the unreadable-list test shows.
    model.ExclusionsChanged();
    model.fileRedValue = 30;
    model.scanSpeed = 4;
    model.trashDays = 7;
    std::string error;
    ASSERT_TRUE(model.Apply(settings, store, error)) << error;
    EXPECT_EQ(List(), "c:\\kept\\\r\nc:\\gone\\\r\nthumbs.db\r\nc:\\x.log\r\n");
    KernelSettings saved;
    LoadSettings(store, saved);
    EXPECT_EQ(saved.FileRedValue, 30);
    EXPECT_EQ(saved.ScanSpeed, 4);
    EXPECT_EQ(saved.TrashDays, 7);
}

TEST_F(Options, AListThatCannotBeWrittenSavesNothing)
{
    // A folder standing at the list's path blocks the write. Apply then fails before saving, so
    // ScanSpeed stays 1 in both the store and the settings passed in.
    std::filesystem::create_directories(c / "app/exclude.lst/in the way");
    OptionsModel model(settings, "C:\\app\\");
    model.exclusions.push_back({"a.log", ExclusionKind::File});
    model.ExclusionsChanged();
    model.scanSpeed = 3;
    std::string error;
    EXPECT_FALSE(model.Apply(settings, store, error));
    EXPECT_FALSE(error.empty());
    KernelSettings saved;
    LoadSettings(store, saved);
    EXPECT_EQ(saved.ScanSpeed, 1);
    EXPECT_EQ(settings.ScanSpeed, 1);
}

TEST_F(Options, AListThatCannotBeReadIsShownEmptyAndKeptUnlessChanged)
{
    TestHome::WriteFile(c / "app/exclude.lst", "c:\\secret\\\r\n");
    std::string error;
    {
        // While the file is unreadable the model shows no lines and reports a failed read. An
        // unchanged list leaves the file as it was, and the other settings are still saved.
        test::Unreadable unreadable(c / "app/exclude.lst");
        OptionsModel model(settings, "C:\\app\\");
        EXPECT_TRUE(model.exclusions.empty());
        EXPECT_TRUE(model.ReadFailed());
        model.safeMinValue = 50;
        ASSERT_TRUE(model.Apply(settings, store, error)) << error;
    }
    EXPECT_EQ(List(), "c:\\secret\\\r\n");
    EXPECT_EQ(settings.SafeMinValue, 50);
    {
        test::Unreadable unreadable(c / "app/exclude.lst");
        OptionsModel model(settings, "C:\\app\\");
        // Once the list is changed, the unreadable file is replaced by the new list.
        model.exclusions.push_back({"a.log", ExclusionKind::File});
        model.ExclusionsChanged();
        ASSERT_TRUE(model.Apply(settings, store, error)) << error;
    }
    EXPECT_EQ(List(), "a.log\r\n");
}

} // namespace
} // namespace vl::options
