/*
 * Checks the kernel's text, path, file, drive-space, icon and registry helpers against fixed
 * tables and against a TestHome whose drive C is a host folder addressed with Windows-style paths.
 * Text tests run under a fixture that forces the C locale first, so grouping and decimal marks
 * come from the helpers' own defaults. The drive-space test compares results with statvfs on the
 * same folder instead of fixed numbers.
 */
#include <clocale>
#include <filesystem>
#include <fstream>

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "kernel/Helpers.h"
#include "platform/Registry.h"
#include "support/Faults.h"
#include "support/TestHome.h"

namespace vl {
namespace {

// Every locale category is reset to "C" before each test, so the expected texts below hold
// whatever locale the machine runs in.
class CLocale : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

using TextHelpers = CLocale;

TEST_F(TextHelpers, SizeTextTable)
{
    // Each row gives bytes, whether the exact form is asked for, and the expected text; e.g.
    // 1048575 bytes is 1023.999 Kb yet reads "1,023 Kb", so Kb is cut, not rounded, and 1073741824
    // (exactly 1024 Mb) stays in Mb while one byte more switches to Gb.
    struct Case {
        uint64_t bytes;
        bool exact;
        const char* text;
    } cases[] = {
        {0, false, "0 Bytes"},           {1, false, "1 Byte"},
        {1023, false, "1023 Bytes"},     {1024, false, "1 Kb"},
        {1048575, false, "1,023 Kb"},    {1048576, false, "1.00 Mb"},
        {20000000, false, "19.07 Mb"},   {25000000, false, "23 Mb"},
        {25000000, true, "23.84 Mb"},    {1073741824, false, "1,024 Mb"},
        {1073741824, true, "1,024.00 Mb"}, {1073741825, false, "1.00 Gb"},
        {5368709120ull * 300, false, "1,500.00 Gb"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, c.exact), c.text) << c.bytes << " exact " << c.exact;
}

// A precision above two is cut to two (3 gives .46) and a negative one to zero; halves round away
// from zero, as 0.5 gives 1 and -1234.5 gives -1,235. The fourth argument switches grouping on.
TEST_F(TextHelpers, NumberTextClampsDecimalsAndRounds)
{
    EXPECT_EQ(NumberText(1234567.456, 3, true), "1,234,567.46");
    EXPECT_EQ(NumberText(1234567.456, -1, true), "1,234,567");
    EXPECT_EQ(NumberText(1234567.456, 1, false), "1234567.5");
    EXPECT_EQ(NumberText(999.995, 2, true), "1,000.00");
    EXPECT_EQ(NumberText(0.5, 0, true), "1");
    EXPECT_EQ(NumberText(-1234.5, 0, true), "-1,235");
    // The group separator comes first and the decimal mark second, as "1.234,5" shows.
    NumberFormat german{".", ","};
    EXPECT_EQ(NumberText(1234.5, 1, true, german), "1.234,5");
}

// One is spelled "One" with the singular, zero "No" with the plural; a given plural replaces
// appending "s".
TEST_F(TextHelpers, CountText)
{
    EXPECT_EQ(CountText(2, "file"), "2 files");
    EXPECT_EQ(CountText(1, "file"), "One file");
    EXPECT_EQ(CountText(0, "file"), "No files");
    EXPECT_EQ(CountText(1500, "entry", "entries"), "1,500 entries");
}

// FileNameOf and FolderOf need a backslash: a bare name gives an empty result for both, and
// FolderOf keeps the trailing backslash.
TEST(PathHelpers, Table)
{
    EXPECT_EQ(FileNameOf("C:\\TEMP\\"), "");
    EXPECT_EQ(FileNameOf("name.txt"), "");
    EXPECT_EQ(FileNameOf("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(FolderOf("name.txt"), "");
    EXPECT_EQ(FolderOf("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(FolderOf("C:\\"), "C:\\");
    EXPECT_EQ(WithTrailingBackslash("  C:\\x  "), "C:\\x\\");
    EXPECT_EQ(WithTrailingBackslash("C:\\"), "C:\\");
    EXPECT_EQ(TrimAtNul(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(TrimAtNul("abc"), "abc");
    // Replaced text is not scanned again.
    EXPECT_EQ(ReplaceText("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceText("%x%%x%", "%x%", "y"), "yy");
    EXPECT_EQ(ReplaceText("AbAB", "ab", "-"), "AbAB");
}

// Only the shape is fixed, because the kernel release differs from machine to machine.
TEST(OsVersion, NamesTheKernelInTheBracketedForm)
{
    std::string text = OsVersionText();
    EXPECT_NE(text.find("(Linux: ver "), std::string::npos) << text;
    EXPECT_NE(text.find(" [Build #"), std::string::npos) << text;
    EXPECT_EQ(text.back(), ']');
}

// Names match regardless of case, dot files count as existing, and an unmapped drive letter gives
// false.
TEST(FileHelpers, ExistenceFolderAndSpace)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    test::TestHome::WriteFile(c / ".hidden", "x");
    test::TestHome::WriteFile(c / "Sub" / "File.TMP", "x");
    test::TestHome::WriteFile(c / "Sub" / "a*b?.log", "x");
    EXPECT_FALSE(PathExists(""));
    EXPECT_TRUE(PathExists("C:\\.hidden"));
    EXPECT_TRUE(PathExists("c:\\SUB\\file.tmp"));
    EXPECT_FALSE(PathExists("D:\\anything"));
    // "*" and "?" are characters of a name: only the file of exactly that name exists.
    EXPECT_TRUE(PathExists("C:\\sub\\a*b?.log"));
    // Each of these would match a file in Sub if wildcards were expanded, so a true result would
    // mean the name was read as a pattern.
    for (const char* other : {"C:\\sub\\*.tmp", "C:\\sub\\*", "C:\\sub\\file.???", "C:\\sub\\a*b?.lo?"})
        EXPECT_FALSE(PathExists(other)) << other;
    EXPECT_TRUE(IsFolder("C:\\sub"));
    EXPECT_FALSE(IsFolder("C:\\sub\\file.tmp"));
}

// Each query is compared with the file system's own figures, so a query that fails (and gives 0)
// cannot pass: the extended query for a folder given with blanks around it, the older query on
// the drive root when the folder does not exist, and 0 only when both have nothing to ask.
TEST(FileHelpers, DriveSpaceComesFromTheVolume)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    std::filesystem::create_directories(c / "Sub");
    struct statvfs volume {};
    ASSERT_EQ(statvfs(c.c_str(), &volume), 0);
    // statvfs counts blocks in f_frsize units; f_bsize is used when that is zero.
    const double unit = double(volume.f_frsize ? volume.f_frsize : volume.f_bsize);
    const double total = unit * double(volume.f_blocks);
    ASSERT_GT(total, 0.0);

    EXPECT_EQ(DriveSpace(" C:\\sub ", true), total);
    EXPECT_EQ(DriveSpace("C:\\no such folder\\", true), total) << "the older query on the root";
    // Free space moves with everything else on the machine: it must be near the volume's own.
    const double available = DriveSpace(" C:\\sub ", false);
    EXPECT_GT(available, 0.0);
    // The 64 MiB margin absorbs writes by other processes between the two readings.
    EXPECT_NEAR(available, unit * double(volume.f_bavail), 64.0 * 1024 * 1024);
    EXPECT_NEAR(DriveSpace("C:\\no such folder", false), unit * double(volume.f_bavail), 64.0 * 1024 * 1024);
    EXPECT_EQ(DriveSpace("Q:\\", true), 0.0) << "no drive: both queries fail";
    EXPECT_EQ(DriveSpace("", false), 0.0);

    // A folder that is a volume of its own: only the extended query can know its size.
    test::ScratchMount small(c / "Sub", 1024 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << "mounting a small volume needs root";
    EXPECT_EQ(DriveSpace(" C:\\sub ", true), 1024.0 * 1024);
    EXPECT_EQ(DriveSpace(" C:\\sub ", false), 1024.0 * 1024);
}

// shell32.dll, bare or in the system folder and in any case, selects the system icon set with its
// index from either the "name,index" text or the separate argument, but the same library elsewhere
// is refused; a bare file name is found in the system folder and returned with its full path.
TEST(FileIcons, SourceResolution)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    test::TestHome::WriteFile(c / "SYS" / "app.ico", "icon");
    auto icon = FindFileIcon("shell32.dll,8", std::nullopt, "C:\\SYS\\", "C:\\WIN\\");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->kind, IconSource::Kind::SystemIconSet);
    EXPECT_EQ(icon->index, 8);
    icon = FindFileIcon("c:\\sys\\SHELL32.DLL", 11, "C:\\SYS\\", "C:\\WIN\\");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->kind, IconSource::Kind::SystemIconSet);
    EXPECT_EQ(icon->index, 11);
    EXPECT_FALSE(FindFileIcon("C:\\elsewhere\\shell32.dll", 8, "C:\\SYS\\", "C:\\WIN\\"));
    icon = FindFileIcon("app.ico", 3, "C:\\SYS\\", "C:\\WIN\\");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->kind, IconSource::Kind::File);
    EXPECT_EQ(icon->name, "C:\\SYS\\app.ico");
    EXPECT_EQ(icon->index, 3);
    EXPECT_FALSE(FindFileIcon("missing.ico", std::nullopt, "C:\\SYS\\", "C:\\WIN\\"));
    icon = FindFileIcon("text-plain,0", std::nullopt, "C:\\SYS\\", "C:\\WIN\\");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->kind, IconSource::Kind::ThemeIcon);
}

// Writing fails until CreateRegistryKey makes the key, and only REG_SZ and REG_DWORD are accepted;
// key and value names match regardless of case, and a REG_EXPAND_SZ value stored directly is not
// read back.
TEST(RegistryHelpers, TypesAndMissingKeys)
{
    using namespace platform;
    test::TestHome home;
    const char* key = "Software\\Velmora\\Test";
    EXPECT_NE(WriteRegistryValue(HKEY_CURRENT_USER, key, "v", RegistryContent{false, "x", 0}, REG_SZ), 0)
        << "writing needs an existing key";
    ASSERT_EQ(CreateRegistryKey(key, HKEY_CURRENT_USER), 0);
    EXPECT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, key, "Text", RegistryContent{false, "hello", 0}, REG_SZ), 0);
    EXPECT_EQ(WriteRegistryValue(HKEY_CURRENT_USER, key, "Number", RegistryContent{true, {}, 42}, REG_DWORD), 0);
    EXPECT_NE(WriteRegistryValue(HKEY_CURRENT_USER, key, "Other", RegistryContent{false, "x", 0}, REG_EXPAND_SZ), 0);
    Registry::SetValue(HKEY_CURRENT_USER, key, "Expand", RegValue{REG_EXPAND_SZ, "%HOME%", 0});

    auto text = ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\velmora\\TEST", "text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "hello");
    auto number = ReadRegistryValue(HKEY_CURRENT_USER, key, "Number");
    ASSERT_TRUE(number);
    EXPECT_TRUE(number->isNumber);
    EXPECT_EQ(number->number, 42u);
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, key, "Expand"));
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, key, "Other"));
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Nowhere", ""));
}

} // namespace
} // namespace vl
