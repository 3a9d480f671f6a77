/*
 * Checks how file times, counted in 100 ns steps since 1601, are turned into text. Zero or a path
 * that cannot be read gives "Unknown". A moment at exactly midnight shows the short date alone,
 * and any other moment adds the time of day after a space. Expected dates are built with the
 * system locale's short format, so they follow the machine's settings.
 */
#include <filesystem>

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "scan/FileTimes.h"
#include "support/TestHome.h"

namespace vl::scan {
namespace {

// Counts of 100 ns since 1601 for a moment given as seconds since 1970.
uint64_t FromUnix(int64_t seconds)
{
    // 11644473600 is the number of seconds from 1601 to 1970, so a Unix time of 0 becomes
    // 116444736000000000 hundred-nanosecond steps.
    return uint64_t(seconds + 11644473600) * 10000000u;
}

std::string ShortDate(int y, int m, int d)
{
    return QLocale::system().toString(QDate(y, m, d), QLocale::ShortFormat).toStdString();
}

TEST(FileTimes, ZeroAndMissingPathsAreUnknown)
{
    vl::test::TestHome home;
    home.MakeDrive('C');
    EXPECT_EQ(FileTimeText(0), "Unknown");
    // The two-argument form takes the low and high 32-bit halves. Both halves zero is the same
    // zero count and gives "Unknown".
    EXPECT_EQ(FileTimeText(0u, 0u), "Unknown");
    EXPECT_EQ(ModifiedText("C:\\nothing.txt"), "Unknown");
    EXPECT_EQ(CreatedText("Q:\\nothing.txt"), "Unknown");
}

TEST(FileTimes, MidnightShowsTheDateAlone)
{
    const uint64_t midnight = FromUnix(946684800);   // 1 January 2000 00:00:00
    EXPECT_EQ(FileTimeText(midnight), ShortDate(2000, 1, 1));
    const std::string later = FileTimeText(midnight + uint64_t(10000000) * 3723);   // 01:02:03
    EXPECT_EQ(later.rfind(ShortDate(2000, 1, 1) + " ", 0), 0u);
    EXPECT_NE(later.find("02"), std::string::npos);
    EXPECT_NE(later.find("03"), std::string::npos);
}

TEST(FileTimes, HighHalfWithItsTopBitSetIsAPositiveCount)
{
    // 2^63 hundred nanoseconds after 1601 lies in the year 30828.
    const std::string text = FileTimeText(0u, 0x80000000u);
    EXPECT_NE(text, "Unknown");
    // 2^63 / 10^7 is about 922 billion seconds, or 10675199 whole days after 1601, which lands in
    // 30828. The text must start with that date, so the high half cannot have been read as
    // negative.
    const uint64_t days = (uint64_t(1) << 63) / 10000000u / 86400u;
    const QDate expected = QDate(1601, 1, 1).addDays(qint64(days));
    EXPECT_EQ(expected.year(), 30828);
    EXPECT_EQ(text.rfind(QLocale::system().toString(expected, QLocale::ShortFormat).toStdString(), 0), 0u);
}

TEST(FileTimes, ReadsTheStampsOfAFile)
{
    vl::test::TestHome home;
    const auto c = home.MakeDrive('C');
    const auto file = vl::test::TestHome::WriteFile(c / "Dir" / "a.txt", "x");
    // 2 March 2010 00:00:00 as the modification time, 10:00:00 as the access time.
    struct timespec times[2] = {{1267524000, 0}, {1267488000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // The path's case differs from the file on disk, so the lookup does not depend on case. The
    // midnight modification time shows the date alone.
    EXPECT_EQ(ModifiedText("c:\\dir\\A.TXT"), ShortDate(2010, 3, 2));
    EXPECT_EQ(AccessedText("C:\\Dir\\a.txt").rfind(ShortDate(2010, 3, 2) + " ", 0), 0u);
}

} // namespace
} // namespace vl::scan
