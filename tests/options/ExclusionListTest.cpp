#include <gtest/gtest.h>

#include "options/ExclusionList.h"
#include "platform/FileSystem.h"
#include "support/TestHome.h"

namespace vl::options {
namespace {

using vl::test::TestHome;

TEST(ExclusionList, WritesCrLfLinesAndReadsThemBack)
{
    TestHome home;
    const auto p = home.MakeDrive('P');
    const std::vector<std::string> lines = {"c:\\temp\\", "thumbs.db", "c:\\docs\\a file.txt"};
    std::string error;
    // ExclusionListPath appends exclude.lst to the folder given, as the read of P:\exclude.lst
    // shows.
    ASSERT_TRUE(WriteExclusionList(ExclusionListPath("P:\\"), lines, &error)) << error;
    EXPECT_EQ(platform::ReadWholeFile("P:\\exclude.lst").value_or("?"), "c:\\temp\\\r\nthumbs.db\r\nc:\\docs\\a file.txt\r\n");
    const ExclusionRead read = ReadExclusionLines("P:\\exclude.lst");
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.lines, lines);
    EXPECT_TRUE(read.error.empty());

    // Writing an empty list gives a file that reads back with no lines.
    ASSERT_TRUE(WriteExclusionList("P:\\exclude.lst", {}));
    EXPECT_TRUE(ReadExclusionLines("P:\\exclude.lst").lines.empty());
}

// Names may hold line breaks: such a line is escaped so it reads back whole, while every line
// without one (all a list ever held before) is written and read exactly as it stands.
TEST(ExclusionList, LinesWithLineBreaksAreEscapedAndReadBack)
{
    TestHome home;
    home.MakeDrive('P');
    const std::vector<std::string> lines = {"c:\\two\r\nlines\\", "a\nb.log", "\\odd%0a", "c:\\100%\\x.tmp",
                                            "plain.tmp"};
    ASSERT_TRUE(WriteExclusionList("P:\\exclude.lst", lines));
    // A line holding a break gets a leading backslash, with CR and LF written as %0D and %0A. A
    // line that already starts with a backslash gets a second one and its % written as %25, so
    // "\odd%0a" is stored as "\\odd%250a". The line "c:\100%\x.tmp" has neither and stays as it
    // is.
    EXPECT_EQ(platform::ReadWholeFile("P:\\exclude.lst").value_or("?"),
              "\\c:\\two%0D%0Alines\\\r\n\\a%0Ab.log\r\n\\\\odd%250a\r\nc:\\100%\\x.tmp\r\nplain.tmp\r\n");
    EXPECT_EQ(ReadExclusionLines("P:\\exclude.lst").lines, lines);
}

TEST(ExclusionList, ReadsBareLineFeedsAndAMissingLastLineEnd)
{
    TestHome home;
    const auto p = home.MakeDrive('P');
    TestHome::WriteFile(p / "exclude.lst", "a.log\n\r\nc:\\x\\\r\n\nlast.tmp");
    // The "\n\r\n" run counts as two empty lines, which are dropped, and "last.tmp" is kept
    // without a line end.
    EXPECT_EQ(ReadExclusionLines("P:\\exclude.lst").lines, (std::vector<std::string>{"a.log", "c:\\x\\", "last.tmp"}));
    // Long lists cross the read blocks without losing a line.
    std::string many;
    for (int i = 0; i < 3000; ++i) many += "c:\\some\\long\\folder\\name\\file" + std::to_string(i) + ".txt\r\n";
    TestHome::WriteFile(p / "exclude.lst", many);
    const auto read = ReadExclusionLines("P:\\exclude.lst").lines;
    ASSERT_EQ(read.size(), 3000u);
    EXPECT_EQ(read[1234], "c:\\some\\long\\folder\\name\\file1234.txt");
}

TEST(ExclusionList, MissingFileIsEmptyWithoutError)
{
    TestHome home;
    home.MakeDrive('P');
    const ExclusionRead read = ReadExclusionLines("P:\\exclude.lst");
    EXPECT_FALSE(read.found);
    EXPECT_TRUE(read.lines.empty());
    EXPECT_TRUE(read.error.empty());
}

TEST(ExclusionList, LinesAreFoldersOnlyWhileTheFolderExists)
{
    TestHome home;
    const auto c = home.MakeDrive('C');
    std::filesystem::create_directories(c / "Temp");
    std::filesystem::create_directories(c / "Gone");
    TestHome::WriteFile(c / "file.txt", "");
    const std::vector<std::string> lines = {"c:\\temp\\", "c:\\gone\\", "c:\\file.txt", "thumbs.db"};
    std::filesystem::remove(c / "Gone");
    // "c:\temp\" matches the folder Temp despite the case. "c:\gone\" counts as a file because its
    // folder was removed before classifying.
    const auto entries = ClassifyExclusions(lines);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_FALSE(entries[1].isFolder);   // deleted since it was added: now a file line
    EXPECT_FALSE(entries[2].isFolder);
    EXPECT_FALSE(entries[3].isFolder);
}

TEST(ExclusionList, UnwritableFolderReportsTheReason)
{
    TestHome home;
    home.MakeDrive('P');
    std::string error;
    // The parent folder does not exist, so the write fails and fills in the error text.
    EXPECT_FALSE(WriteExclusionList("P:\\missing\\exclude.lst", {"a"}, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace vl::options
