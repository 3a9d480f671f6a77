/*
 * Exercises the settings store and the typed readers and writers built on it. Each test writes raw
 * strings through the fixture's Put, then reads them back as flags, as integers, or as a whole
 * KernelSettings through LoadSettings. The checks cover case-insensitive keys, clamping of
 * out-of-range numbers and defaults for corrupt text. SaveSettings is checked by counting the
 * key=value lines in the store's file. The failure tests wrap a write in a scoped DiskFull or
 * Unreadable guard, then check that the file on disk and the earlier settings survive; the
 * emulated registry file is held to the same rule, and BandOf's band edges are pinned with default
 * settings.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "kernel/KernelSettings.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "support/DiskFull.h"
#include "support/TestHome.h"
#include "support/Unreadable.h"

namespace vl {
namespace {

// The home is declared before the store, so it is constructed first and destroyed last.
class Settings : public ::testing::Test {
protected:
    test::TestHome home;
    SettingsStore store;
    // ASSERT_TRUE inside a void helper returns only from Put: a failed write records a fatal
    // failure, but the calling test keeps running.
    void Put(const char* key, const char* value) { ASSERT_TRUE(WriteSetting(store, key, value)); }
};

TEST_F(Settings, KeysIgnoreCase)
{
    Put("catTemporary Files", "True");
    // This key differs from the previous one only in case, so it replaces that value, and a lookup
    // in a third spelling finds "False".
    Put("CATTEMPORARY FILES", "False");
    EXPECT_EQ(store.Get(kSettingsApplication, kSettingsSection, "cattemporary files"), "False");
    Put("scnOld Log#", "1");
    // ReadFlagSetting also ignores case, so the key written as "scnOld Log#" is found and its "1"
    // reads as true.
    EXPECT_TRUE(ReadFlagSetting(store, "scnold log#", false));
}

TEST_F(Settings, FlagConversions)
{
    // Each row holds the stored text, the fallback passed in and the flag expected. Any nonzero
    // integer, even 7 or -1, reads as true, and "0" or "false" in any case reads as false. Text
    // that is neither, such as "yes" or "", gives back the fallback.
    struct Case {
        const char* stored;
        bool fallback;
        bool expected;
    } cases[] = {
        {"True", false, true}, {"false", true, false}, {"FALSE", true, false}, {"0", true, false},
        {"7", false, true},    {"-1", false, true},    {"yes", true, true},    {"yes", false, false},
        {"", true, true},
    };
    // The same key is rewritten on each pass, so each case reads only its own value.
    for (const Case& c : cases) {
        Put("IsFree", c.stored);
        EXPECT_EQ(ReadFlagSetting(store, "IsFree", c.fallback), c.expected) << "'" << c.stored << "'";
    }
}

// A threshold outside the Tag Wizard's range is taken as the nearest value inside it: a delete
// threshold of 0 would Delete-tag files that must not be deleted.
TEST_F(Settings, ThresholdsOutsideTheirRangeAreTakenAsTheNearest)
{
    // DeleteTag is kept within 1..100 and LockTag within 0..99. For example, "-5" and "-1" become
    // 1 and 0, "150" and "32000" become 100 and 99, and 70 and 10 pass through unchanged.
    struct Case {
        const char* deleteTag;
        const char* lockTag;
        int16_t deleteExpected, lockExpected;
    } cases[] = {
        {"0", "0", 1, 0},       {"-5", "-1", 1, 0},   {"1", "99", 1, 99},
        {"100", "100", 100, 99}, {"150", "32000", 100, 99}, {"70", "10", 70, 10},
    };
    for (const Case& c : cases) {
        Put("DeleteTag", c.deleteTag);
        Put("LockTag", c.lockTag);
        // A fresh KernelSettings on each pass, so a value from the previous case cannot linger.
        KernelSettings s;
        LoadSettings(store, s);
        EXPECT_EQ(s.DeleteTag, c.deleteExpected) << c.deleteTag;
        EXPECT_EQ(s.LockTag, c.lockExpected) << c.lockTag;
    }
}

// The Trash's grace period is at least a day: 0 would free files the moment they were trashed.
TEST_F(Settings, TrashDaysDefaultToThirtyAndStayInTheirRange)
{
    EXPECT_EQ(KernelSettings{}.TrashDays, 30);
    // TrashDays is kept within 1..3650: "0" and "-3" rise to 1, "9999" falls to 3650, and the
    // non-number "month" leaves the default 30.
    const struct {
        const char* stored;
        int16_t expected;
    } cases[] = {{"0", 1}, {"-3", 1}, {"7", 7}, {"3650", 3650}, {"9999", 3650}, {"month", 30}};
    for (const auto& c : cases) {
        Put("TrashDays", c.stored);
        KernelSettings s;
        LoadSettings(store, s);
        EXPECT_EQ(s.TrashDays, c.expected) << c.stored;
    }
}

TEST_F(Settings, LoadGivesDefaultsForAbsentAndCorruptValues)
{
    Put("DeleteTag", "55");
    Put("LockTag", "ten");          // not a number
    Put("AttrR", "70000");          // beyond a 16-bit integer
    Put("IsLock", "False");
    Put("HiColor", "255");
    KernelSettings s;
    // Presetting 1 and 2 separates a loaded value from a kept one: LockTag ends at 10, not 2, so
    // corrupt text is replaced by the default rather than left as it was.
    s.DeleteTag = 1;
    s.LockTag = 2;
    LoadSettings(store, s);
    EXPECT_EQ(s.DeleteTag, 55);
    EXPECT_EQ(s.LockTag, 10);
    // 70000 does not fit an int16_t, so AttrR takes its default of 25 instead of a wrapped value.
    EXPECT_EQ(s.AttrR, 25);
    EXPECT_FALSE(s.IsLock);
    EXPECT_EQ(s.HiColor, 255);
    // FileAmberValue was never written, so 75 is its default.
    EXPECT_EQ(s.FileAmberValue, 75);
    EXPECT_EQ(KernelSettings{}.HiColor, -2147483634);
}

TEST_F(Settings, SaveWrites27KeysAndNotTheTwoMenuKeys)
{
    KernelSettings s;
    s.ScanSpeed = 3;
    s.ShowLegend = false;
    ASSERT_TRUE(SaveSettings(store, s));
    std::ifstream in(store.Path());
    std::string line;
    int keys = 0;
    // Only lines containing '=' are counted, so section headers and blank lines do not add to the
    // 27.
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos) ++keys;
    EXPECT_EQ(keys, 27);
    // ShowLegend is not written even though it was set to false, so reading back gives its default
    // true, as the last check confirms.
    EXPECT_FALSE(store.Get(kSettingsApplication, kSettingsSection, "ShowLegend"));
    EXPECT_FALSE(store.Get(kSettingsApplication, kSettingsSection, "ShowStatusBar"));
    EXPECT_EQ(store.Get(kSettingsApplication, kSettingsSection, "scanspeed"), "3");
    EXPECT_EQ(store.Get(kSettingsApplication, kSettingsSection, "IsFree"), "False");
    KernelSettings back;
    // Zeroing ScanSpeed first proves that the 3 seen after loading comes from the file.
    back.ScanSpeed = 0;
    LoadSettings(store, back);
    EXPECT_EQ(back.ScanSpeed, 3);
    EXPECT_TRUE(back.ShowLegend);
}

TEST_F(Settings, DeleteApplicationRemovesOnlyItsSections)
{
    Put("DeleteTag", "50");
    // A second application's section must survive the deletion.
    ASSERT_TRUE(store.Set("Other App", "Settings", "Keep", "1"));
    // The name is given in lower case; DeleteTag vanishing shows that it still matches the
    // settings application.
    ASSERT_TRUE(store.DeleteApplication("velmora professional"));
    EXPECT_FALSE(store.Get(kSettingsApplication, kSettingsSection, "DeleteTag"));
    EXPECT_EQ(store.Get("Other App", "Settings", "Keep"), "1");
}

TEST_F(Settings, ValuesWithLineBreaksAndEqualsSurvive)
{
    // The key holds '=' and a backslash, and the value holds CR LF, " = " and a trailing
    // backslash. The value must come back unchanged, and the upper-cased key must still match.
    ASSERT_TRUE(store.Set("A", "B", "key=with\\odd", "line1\r\nline2 = x\\"));
    EXPECT_EQ(store.Get("A", "B", "KEY=WITH\\ODD"), "line1\r\nline2 = x\\");
}

TEST_F(Settings, FailedWriteKeepsTheOldStore)
{
    Put("DeleteTag", "50");
    // A full disk: the file-size limit stops the new store half-way.
    std::string error;
    bool written = true;
    {
        // The guard is scoped to this block, so the size limit is lifted before the checks below
        // read the store.
        test::DiskFull full;
        ASSERT_TRUE(full.Active());
        // A 100000-character value pushes the new file past the limit; the error must name the
        // store's path.
        written = WriteSetting(store, "Big", std::string(100000, 'x'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_NE(error.find(store.Path()), std::string::npos) << error;
    // The earlier DeleteTag survives and Big is absent, so a failed write leaves the previous
    // store in place.
    EXPECT_EQ(store.Get(kSettingsApplication, kSettingsSection, "DeleteTag"), "50");
    EXPECT_FALSE(store.Get(kSettingsApplication, kSettingsSection, "Big"));
}

// A store that exists but cannot be read is never replaced by the little a write would hold:
// the write fails with the reason, and every setting stays on disk.
TEST_F(Settings, UnreadableStoreIsNeverOverwritten)
{
    Put("DeleteTag", "50");
    Put("scnTemporary Files", "True");
    // The file's exact bytes, compared after the guard ends to show that nothing was rewritten.
    const std::string before = platform::ReadWholeHostFile(store.Path()).value_or("?");
    std::string error;
    bool written = true;
    {
        test::Unreadable unreadable(store.Path());
        ASSERT_TRUE(unreadable.Active());
        // While the file is unreadable, a read returns the caller's default of 70, and the write
        // and DeleteApplication both fail.
        EXPECT_EQ(ReadIntegerSetting(store, "DeleteTag", 70), 70) << "unreadable: the default";
        written = WriteSetting(store, "ScanSpeed", "3", &error);
        EXPECT_FALSE(store.DeleteApplication("Other App"));
    }
    EXPECT_FALSE(written);
    // The message is the path, the fixed reason text, then the underlying cause in parentheses.
    EXPECT_NE(error.find(store.Path() + ": the settings could not be read ("), std::string::npos) << error;
    EXPECT_EQ(platform::ReadWholeHostFile(store.Path()).value_or("?"), before);
    // Once readable again, the old values return: DeleteTag 50 and the flag true.
    EXPECT_EQ(ReadIntegerSetting(store, "DeleteTag", 70), 50);
    EXPECT_TRUE(ReadFlagSetting(store, "scnTemporary Files", false));
}

TEST(EmulatedRegistry, UnreadableFileIsNeverOverwritten)
{
    using namespace platform;
    test::TestHome home;
    home.MakeDrive('C');
    // Changed on disk since this process last read it (by hand, or by another program).
    const std::string before = ReadWholeHostFile(Registry::FilePath()).value_or("?") +
                               "[HKEY_CURRENT_USER\\Software\\Hand]\n\"x\"=sz:1\n";
    // The appended section makes the file differ from anything the process wrote, so the byte
    // comparison afterwards shows whether the file was rewritten.
    test::TestHome::WriteFile(Registry::FilePath(), before);
    std::string error;
    long result = ERROR_SUCCESS;
    {
        test::Unreadable unreadable(Registry::FilePath());
        ASSERT_TRUE(unreadable.Active());
        // While the file is unreadable, queries find nothing and CreateKey reports
        // ERROR_ACCESS_DENIED.
        EXPECT_FALSE(Registry::Query(HKEY_CURRENT_USER, "Software\\Velmora\\Drives", "C"));
        result = Registry::CreateKey(HKEY_CURRENT_USER, "Software\\Velmora\\Other", &error);
    }
    EXPECT_EQ(result, ERROR_ACCESS_DENIED);
    EXPECT_NE(error.find(Registry::FilePath() + ": the registry file could not be read ("), std::string::npos) << error;
    EXPECT_EQ(ReadWholeHostFile(Registry::FilePath()).value_or("?"), before);
    // After the guard, the value recorded by MakeDrive('C') again points at the home's drive-C
    // folder.
    EXPECT_EQ(Registry::Query(HKEY_CURRENT_USER, "Software\\Velmora\\Drives", "C").value_or(RegValue{}).text,
              (home.Root() / "drive-C").string());
}

TEST(SafetyBands, EdgesBelongToTheLowerBand)
{
    KernelSettings s;
    // With default settings, 40 is Critical, 41 Caution, 75 Caution and 76 Safe, so both edge
    // values fall in the lower band.
    EXPECT_EQ(BandOf(40, s), SafetyBand::Critical);
    EXPECT_EQ(BandOf(41, s), SafetyBand::Caution);
    EXPECT_EQ(BandOf(75, s), SafetyBand::Caution);
    EXPECT_EQ(BandOf(76, s), SafetyBand::Safe);
}

} // namespace
} // namespace vl
