/*
 * Tests of ScanConfig, which ticks scans and categories in a ScanRegistry, fills the panel of the
 * selected scan, finds folders for folder scans and writes the choices on Apply. ConfigFixture
 * fills the registry with AddScanChoices and answers the two folder finders from queues, so each
 * AutoFind or Browse takes the next scripted folder. Ticks renders the open tab's rows as x or
 * dot. In tab 1, row r is registry scan r + 1, since the registry counts scans from 1.
 */
#include <deque>

#include <gtest/gtest.h>

#include "ScanFixture.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "scan/ScanConfig.h"
#include "scanreg/ScanRegistry.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl::scan {
namespace {

// The scans of AddScanChoices, with finders answering from queues.
struct ConfigFixture {
    vl::test::TestHome home;
    ScanRegistry registry;
    SettingsStore store;
    vl::test::ScriptedMessages messages;
    // Answers for AutoFind and for Browse, taken front first.
    std::deque<std::string> found, browsed;   // the finders' answers, in turn
    // The starting folder each Browse was given, in call order.
    std::vector<std::string> browsedAt;
    std::unique_ptr<ScanConfig> config;

    ConfigFixture()
    {
        test::AddScanChoices(registry);
        Open();
    }
    void Open()
    {
        // An empty queue yields an empty string, which the tests use for "not found" and "browse
        // cancelled".
        auto next = [](std::deque<std::string>& answers) {
            std::string answer = answers.empty() ? std::string() : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        };
        config = std::make_unique<ScanConfig>(
            registry, store, messages.service,
            ScanFolderFinders{[this, next](int) { return next(found); },
                              [this, next](const std::string& at, const ScanDef&) {
                                  browsedAt.push_back(at);
                                  return next(browsed);
                              }});
    }
    std::string Ticks() const
    {
        std::string ticks;
        for (const ScanConfigRow& row : config->Rows()) ticks += row.ticked ? 'x' : '.';
        return ticks;
    }
    std::vector<std::string> Shown() const { return messages.presenter.Texts(); }
};

// The refusal shown when a folder scan without a folder is ticked; the name Editor Cache# appears
// as "Editor Caches".
const std::string kMustFindEditor = "You must find the folder location of Editor Caches first!";

TEST(ScanConfig, TicksFollowTheRules)
{
    struct Case {
        const char* what;
        int row;
        bool tick;
        const char* ticks;       // the rows afterwards
        bool category;           // "Perform these scans" afterwards
        std::string message;     // the last message, if any
    } cases[] = {
        {"a plain scan", 0, false, ".x.", true, ""},
        {"a folder scan with its folder", 1, false, "x..", true, ""},
        {"a folder scan without one is refused", 2, true, "xx.", true, kMustFindEditor},
    };
    // A fresh fixture per case, so ticks and shown messages never carry over between cases.
    for (const Case& k : cases) {
        ConfigFixture f;
        f.config->SelectTab(1);
        ASSERT_EQ(f.Ticks(), "xx.");
        f.config->SetRowTicked(k.row, k.tick);
        EXPECT_EQ(f.Ticks(), k.ticks) << k.what;
        EXPECT_EQ(f.config->CategoryTicked(), k.category) << k.what;
        EXPECT_EQ(f.registry.Scans[k.row + 1].Selected, k.ticks[k.row] == 'x') << k.what;
        // Compares the last shown message, or an empty string when nothing was shown.
        EXPECT_EQ(f.Shown().empty() ? std::string() : f.Shown().back(), k.message) << k.what;
    }
}

TEST(ScanConfig, LastUntickedScanSwitchesTheCategoryOffAndTickingItAgainChoosesTheFirst)
{
    ConfigFixture f;
    f.config->SelectTab(1);
    f.config->SetRowTicked(0, false);
    f.config->SetRowTicked(1, false);
    EXPECT_EQ(f.Ticks(), "...");
    EXPECT_FALSE(f.config->CategoryTicked());
    EXPECT_FALSE(f.registry.Categories[1].Selected);
    // With no ticked scan left, no row is selected and the panel shows its empty title.
    EXPECT_EQ(f.config->SelectedRow(), -1);
    EXPECT_EQ(f.config->Panel().title, "No scan selected");
    // While the category is off its list is disabled, so this tick is ignored.
    f.config->SetRowTicked(2, true);   // the list is disabled
    EXPECT_EQ(f.Ticks(), "...");

    // Ticking the category again ticks its first scan; that scan is plain, so no message is shown.
    f.config->SetCategoryTicked(true);
    EXPECT_EQ(f.Ticks(), "x..");
    EXPECT_TRUE(f.registry.Categories[1].Selected);
    EXPECT_TRUE(f.registry.Scans[1].Selected);
    EXPECT_TRUE(f.Shown().empty());
}

TEST(ScanConfig, OpeningATabRefusesAChosenFolderScanWithoutItsFolder)
{
    ConfigFixture f;
    f.registry.Scans[3].Selected = true;   // Editor Caches, no folder
    f.registry.Categories[2].Selected = true;
    f.config->SelectTab(1);
    EXPECT_EQ(f.Ticks(), "xx.");
    EXPECT_FALSE(f.registry.Scans[3].Selected);
    EXPECT_EQ(f.Shown(), std::vector<std::string>{kMustFindEditor});
    // The category is stored as "Cache#", and its title drops the trailing #.
    EXPECT_EQ(f.config->SelectedRow(), 0);
    EXPECT_EQ(f.config->CategoryTitle(), "Cache");

    // A chosen category without a chosen scan gets its first, here a folder scan without a folder.
    f.config->SelectTab(2);
    // Tab 2 holds scans 4 and 5. Category Log# was set chosen above with no chosen scan, so its
    // first scan, Mail Log, is tried and refused. The category stays ticked.
    EXPECT_EQ(f.Ticks(), "..");
    EXPECT_TRUE(f.config->CategoryTicked());
    EXPECT_EQ(f.Shown().back(), "You must find the folder location of Mail Logs first!");
}

TEST(ScanConfig, PanelOfTheSelectedScan)
{
    ConfigFixture f;
    f.config->SelectTab(1);
    const ScanPanel plain = f.config->Panel();
    // Plain File has no match flag for a user folder, so its panel has no options.
    EXPECT_EQ(plain.kind, ScanPanel::Kind::NoOptions);
    EXPECT_EQ(plain.title, "Plain Files");
    EXPECT_EQ(plain.scan, 1);

    f.config->SelectRow(1);
    const ScanPanel viewer = f.config->Panel();
    EXPECT_EQ(viewer.kind, ScanPanel::Kind::Folder);
    EXPECT_EQ(viewer.folderInfo,
              "This file filter scan needs to find the folder location of Viewer Caches.\r\n\r\nVelmora Professional can "
              "attempt to find this folder for you by selecting 'Auto Find' otherwise select browse to manually find "
              "Viewer Caches.");
    EXPECT_TRUE(viewer.browseVisible);
    EXPECT_EQ(viewer.tipLocation, "Viewer Caches Folder:");
    // The location shown is the scan's Locations[1].
    EXPECT_EQ(viewer.location, "C:\\Viewer");

    // With no browse note the Browse button is hidden, and the info text ends after the Auto Find
    // sentence.
    f.registry.Scans[2].BrowseNote.clear();
    const ScanPanel noBrowse = f.config->Panel();
    EXPECT_FALSE(noBrowse.browseVisible);
    EXPECT_TRUE(noBrowse.folderInfo.ends_with("for you by selecting 'Auto Find'.")) << noBrowse.folderInfo;
}

TEST(ScanConfig, FolderSubPathIsAddedUnlessThereAlready)
{
    struct Case {
        const char* folder;
        const char* subPath;
        const char* expected;
    } cases[] = {
        {"C:\\Program Files\\Viewer", "", "C:\\Program Files\\Viewer"},
        {"C:\\Program Files\\Viewer", "Cache\\", "C:\\Program Files\\Viewer\\Cache"},
        {"C:\\Program Files\\Viewer\\CACHE", "cache", "C:\\Program Files\\Viewer\\CACHE"},
        {"C:\\Viewer\\Cache\\Old", "Cache", "C:\\Viewer\\Cache\\Old"},   // anywhere in it counts
        {"C:\\", "Viewer\\Cache", "C:\\Viewer\\Cache"},
        {"C:\\Viewer", "\\Cache", "C:\\Viewer\\Cache"},
    };
    for (const Case& k : cases) EXPECT_EQ(WithFolderSubPath(k.folder, k.subPath), k.expected) << k.folder;
}

TEST(ScanConfig, BrowseChecksNothingItselfAndExtendsByTheSubPath)
{
    ConfigFixture f;
    f.registry.Scans[3].FolderSubPath = "Cache";
    f.config->SelectTab(1);
    f.config->SelectRow(2);
    // Three answers in turn: an empty one for a cancelled browse, a folder that gets \Cache
    // appended, and a folder that already holds "cache" and is kept as given.
    f.browsed = {"", "C:\\Editor", "C:\\Editor\\cache"};
    f.config->Browse();   // cancelled
    EXPECT_EQ(f.config->Panel().location, "");
    f.config->Browse();
    EXPECT_EQ(f.config->Panel().location, "C:\\Editor\\Cache");
    f.config->Browse();
    EXPECT_EQ(f.registry.Scans[3].Locations[1], "C:\\Editor\\cache");
    // Each Browse starts at the current location; after the cancelled first one it is still empty.
    EXPECT_EQ(f.browsedAt, (std::vector<std::string>{"", "", "C:\\Editor\\Cache"}));
    EXPECT_EQ(f.Ticks(), "xx.");   // browsing alone does not choose the scan
    // The folder now exists, so ticking succeeds with no refusal.
    f.config->SetRowTicked(2, true);
    EXPECT_EQ(f.Ticks(), "xxx");
    EXPECT_TRUE(f.Shown().empty());
}

TEST(ScanConfig, AutoFind)
{
    ConfigFixture f;
    f.config->SelectTab(1);
    f.config->SelectRow(2);
    f.found = {"C:\\Editor\\"};
    f.config->AutoFind();   // no folder yet: taken, and the scan is chosen
    EXPECT_EQ(f.config->Panel().location, "C:\\Editor\\");
    EXPECT_EQ(f.Ticks(), "xxx");

    // The first answer differs from the current folder only in case. It is taken without a
    // question and replaces the spelling, which is why the location below reads c:\editor\. The
    // queued No and then Yes answer the two D:\Editor questions.
    f.found = {"c:\\editor\\", "D:\\Editor", "D:\\Editor"};
    f.messages.presenter.Answer(false);
    f.messages.presenter.Answer(true);
    f.config->AutoFind();   // the same folder: no question
    f.config->AutoFind();   // No keeps the current folder
    EXPECT_EQ(f.config->Panel().location, "c:\\editor\\");
    f.config->AutoFind();   // Yes takes the found one
    EXPECT_EQ(f.config->Panel().location, "D:\\Editor");
    // Two questions were asked, so the case-only match asked none.
    ASSERT_EQ(f.messages.presenter.shown.size(), size_t(2));
    EXPECT_EQ(f.messages.presenter.shown[0].title, "Folder Change");
    EXPECT_EQ(f.messages.presenter.shown[0].tag, 21u);
    EXPECT_EQ(f.messages.presenter.shown[0].text,
              "The folder of Editor Caches was found in the following location:\r\n\r\nD:\\Editor\r\n\r\nThe current "
              "folder location set in Velmora Professional is:\r\n\r\nc:\\editor\\\r\n\r\nDo you wish to overwrite the "
              "current setting with the new folder location of Editor Cache?");

    // Not found: the folder is emptied and the scan given up, even though it had a folder.
    f.config->SelectRow(1);
    // The found queue is empty, so Viewer Cache is not found: its folder is cleared and its tick
    // removed.
    f.config->AutoFind();
    EXPECT_EQ(f.registry.Scans[2].Locations[1], "");
    EXPECT_EQ(f.Ticks(), "x.x");
    EXPECT_EQ(f.Shown().back(), "The folder of Viewer Caches was not detected on your computer.");

    // The last chosen scan of a category, not found: the category goes off too.
    f.config->SelectTab(2);
    f.config->SetCategoryTicked(true);
    f.config->SetRowTicked(1, true);
    f.config->SetRowTicked(0, false);
    f.config->SelectRow(1);
    // Old Log is a plain scan. Flagging it as a folder scan lets AutoFind act on it, and with
    // nothing queued it is not found. As the last ticked scan of Log#, that turns the category
    // off.
    f.registry.Scans[5].MatchFlags[ScanMatch::MatchUserFolder] = true;
    f.config->AutoFind();
    EXPECT_FALSE(f.config->CategoryTicked());
    EXPECT_FALSE(f.registry.Categories[2].Selected);
}

TEST(ScanConfig, CancelReturnsToTheLastAppliedState)
{
    ConfigFixture f;
    f.config->SelectTab(1);
    // Cancel restores the registry as of the last Apply and writes nothing.
    f.config->SetRowTicked(0, false);   // a change, then Cancel without Apply
    f.config->Cancel();
    EXPECT_TRUE(f.registry.Scans[1].Selected);
    EXPECT_EQ(f.store.Get(kSettingsApplication, kSettingsSection, "scnPlain File#"), std::nullopt);

    f.config->SelectTab(1);
    f.config->SelectRow(2);
    f.found = {"C:\\Editor"};
    f.config->AutoFind();
    f.config->SetRowTicked(0, false);
    f.config->SetRowTicked(1, false);
    f.config->SetRowTicked(2, false);   // the category goes off with its last scan
    std::string error;
    ASSERT_TRUE(f.config->Apply(&error)) << error;
    EXPECT_EQ(ReadTextSetting(f.store, "scnfldEditor Cache#", "?"), "C:\\Editor");
    EXPECT_FALSE(ReadFlagSetting(f.store, "scnPlain File#", true));
    // With its last scan unticked the category is off, and no key for it is stored.
    EXPECT_EQ(f.store.Get(kSettingsApplication, kSettingsSection, "catCache#"), std::nullopt);

    f.config->SetCategoryTicked(true);
    f.config->SelectRow(1);
    // Not found again clears Viewer's folder, and Cancel below restores it and the category from
    // the Apply above.
    f.found = {};
    f.config->AutoFind();
    f.config->Cancel();
    EXPECT_FALSE(f.registry.Categories[1].Selected);
    EXPECT_FALSE(f.registry.Scans[1].Selected);
    EXPECT_EQ(f.registry.Scans[2].Locations[1], "C:\\Viewer");
    EXPECT_EQ(f.registry.Scans[3].Locations[1], "C:\\Editor");
}

} // namespace
} // namespace vl::scan
