/*
 * Tests the scan registry model. DisplayName turns each '#' marker into a plural "s" or removes
 * it. The registry tables are one-based, with entry 0 kept as a working entry. CopyScan moves the
 * loaded fields of a scan and also the matching column of every Overrides list. Selection settings
 * are saved to and read from a settings store in a temporary home. The fixture builds two
 * categories that differ only in case and two scans, one plain and one flagged MatchUserFolder, so
 * the tests can check which keys each kind writes and reads.
 */
#include <gtest/gtest.h>

#include "kernel/KernelSettings.h"
#include "scanreg/SelectionSettings.h"
#include "support/TestHome.h"

namespace vl {
namespace {

// Each '#' becomes "s" in the plural and is dropped in the singular. A name with no '#' gets "s"
// appended in the plural, so "Log File" gives "Log Files", "#a#" gives "a" and "sas", and an empty
// name gives "" and "s".
TEST(ScanRegistryModel, DisplayName)
{
    struct Case {
        const char* name;
        const char* singular;
        const char* plural;
    } cases[] = {
        {"Temporary File#", "Temporary File", "Temporary Files"},
        {"Cache# Folder", "Cache Folder", "Caches Folder"},
        {"Log File", "Log File", "Log Files"},
        {"#a#", "a", "sas"},
        {"", "", "s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayName(c.name, false), c.singular) << c.name;
        EXPECT_EQ(DisplayName(c.name, true), c.plural) << c.name;
    }
}

// Count does not include entry 0. Entry 0 is writable, while indexes past Count or below 0 throw
// std::out_of_range. Append returns the new index, 1 for the first entry. Clear empties the table
// and resets the working entry.
TEST(ScanRegistryModel, TablesAreOneBasedWithAWorkingEntry)
{
    ScanRegistry r;
    EXPECT_EQ(r.Scans.Count(), 0);
    EXPECT_NO_THROW(r.Scans[0].Name = "working");
    EXPECT_THROW(r.Scans[1], std::out_of_range);
    EXPECT_THROW(r.Scans[-1], std::out_of_range);
    EXPECT_EQ(r.Scans.Append(ScanDef{}), 1);
    EXPECT_EQ(r.FindIcon("x", true), 0);
    EXPECT_EQ(r.FindIcon("x", false), 1);
    r.Clear();
    EXPECT_EQ(r.Scans.Count(), 0);
    EXPECT_EQ(r.Scans[0].Name, "");

    // A default IgnoredChecks list covers indexes -5 to 255 inclusive, so 256 and -6 both throw.
    FlagList ignored = ScanDef{}.IgnoredChecks;
    EXPECT_EQ(ignored.First(), -5);
    EXPECT_EQ(ignored.Last(), 255);
    EXPECT_THROW(ignored.Set(256, true), std::out_of_range);
    EXPECT_THROW((void)ignored[-6], std::out_of_range);
}

// Two scans with 5-slot Overrides lists; LocationCount is set to 7 only to show that CopyScan
// resets it.
TEST(ScanRegistryModel, CopyScanMovesLoadedFieldsAndTheOverridesColumn)
{
    ScanRegistry r;
    for (const char* name : {"a", "b"}) {
        ScanDef s;
        s.Name = name;
        s.Overrides = FlagList(0, 4);
        s.LocationCount = 7;   // derived: not copied
        r.Scans.Append(s);
    }
    // Entry 0 gets the same Overrides range as the appended scans, because CopyScan onto entry 0
    // writes into that column.
    r.Scans[0].Overrides = FlagList(0, 4);
    r.Scans[2].SafetyPercent = 42;
    r.Scans[1].Overrides.Set(2, true);   // a overrides b
    // Copying a scan onto itself leaves its name and its own override flags unchanged.
    r.CopyScan(1, 1);
    EXPECT_EQ(r.Scans[1].Name, "a");
    EXPECT_TRUE(r.Scans[1].Overrides[2]);

    // Copying scan 2 into entry 0 takes its Name and SafetyPercent but resets LocationCount to 0.
    // In every scan, the Overrides flag at index 2 is copied to index 0, so scan 1's flag for "b"
    // now appears at index 0.
    r.CopyScan(0, 2);
    EXPECT_EQ(r.Scans[0].Name, "b");
    EXPECT_EQ(r.Scans[0].SafetyPercent, 42);
    EXPECT_EQ(r.Scans[0].LocationCount, 0);
    EXPECT_TRUE(r.Scans[1].Overrides[0]);   // a now overrides whatever stands in entry 0
}

class SelectionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Category c;
        c.Name = "Temporary";
        c.Selected = true;
        registry.Categories.Append(c);
        // Both categories map to the key "catTemporary", so one stored value reaches both.
        c.Name = "TEMPORARY";   // differs only in case: same key
        registry.Categories.Append(c);
        ScanDef plain;
        plain.Name = "Temp File#";
        plain.Selected = true;
        // The plain scan's real location is at index 1, with index 0 left as the working slot.
        plain.Locations = {"", "C:\\TEMP"};
        plain.LocationCount = 1;
        registry.Scans.Append(plain);
        ScanDef user = plain;
        user.Name = "Game Cache";
        user.Selected = false;
        user.MatchFlags[ScanMatch::MatchUserFolder] = true;
        // The user-folder scan starts with only the working slot and no location of its own.
        user.Locations = {""};
        user.LocationCount = 0;
        registry.Scans.Append(user);
    }

    std::optional<std::string> Stored(std::string_view key) const
    {
        return store.Get(kSettingsApplication, kSettingsSection, key);
    }

    test::TestHome home;
    SettingsStore store;
    ScanRegistry registry;
};

// With categoriesOnly set, only "cat" keys are written and no "scn" key appears.
TEST_F(SelectionSettingsTest, SaveWritesTheKeysOfEachKind)
{
    ASSERT_TRUE(SaveSelectionSettings(registry, store, true));
    EXPECT_EQ(Stored("catTemporary"), "True");
    EXPECT_FALSE(Stored("scnTemp File#"));

    // Only Locations[1] is saved for a user-folder scan, so the value in slot 0 never reaches the
    // store.
    registry.Scans[2].Locations[0] = "ignored";
    ReadSelectionSettings(registry, store, false);   // gives the user scan its Locations(1)
    registry.Scans[2].Locations[1] = "D:\\Games\\Cache\\";
    ASSERT_TRUE(SaveSelectionSettings(registry, store, false));
    // Scan selections are stored as "True"/"False" under "scn" plus the name. Only MatchUserFolder
    // scans also get a "scnfld" key holding their folder.
    EXPECT_EQ(Stored("scnTemp File#"), "True");
    EXPECT_EQ(Stored("scnGame Cache"), "False");
    EXPECT_EQ(Stored("scnfldGame Cache"), "D:\\Games\\Cache\\");
    EXPECT_FALSE(Stored("scnfldTemp File#"));
}

TEST_F(SelectionSettingsTest, ReadAppliesStoredValuesAndKeepsDefaults)
{
    // The lower-case key still reaches both categories, and "0" reads as false, so key lookup
    // ignores case.
    ASSERT_TRUE(store.Set(kSettingsApplication, kSettingsSection, "cattemporary", "False"));
    ASSERT_TRUE(store.Set(kSettingsApplication, kSettingsSection, "scnTemp File#", "0"));
    ASSERT_TRUE(store.Set(kSettingsApplication, kSettingsSection, "scnfldGame Cache", "E:\\Cache"));
    ASSERT_TRUE(store.Set(kSettingsApplication, kSettingsSection, "scnfldTemp File#", "E:\\Never"));

    // With categoriesOnly set, only categories change; the scans keep their fields and the user
    // scan keeps LocationCount 0.
    ReadSelectionSettings(registry, store, true);
    EXPECT_FALSE(registry.Categories[1].Selected);
    EXPECT_FALSE(registry.Categories[2].Selected);
    EXPECT_TRUE(registry.Scans[1].Selected);   // scans untouched with categoriesOnly
    EXPECT_EQ(registry.Scans[2].LocationCount, 0);

    ReadSelectionSettings(registry, store, false);
    EXPECT_FALSE(registry.Scans[1].Selected);
    EXPECT_FALSE(registry.Scans[2].Selected);   // absent key: the registry's value
    // The "scnfld" value is applied only to MatchUserFolder scans, so the plain scan keeps
    // "C:\TEMP". The user scan gets one location, "E:\Cache".
    EXPECT_EQ(registry.Scans[1].Locations[1], "C:\\TEMP");
    ASSERT_EQ(registry.Scans[2].LocationCount, 1);
    EXPECT_EQ(registry.Scans[2].Locations[1], "E:\\Cache");
}

} // namespace
} // namespace vl
