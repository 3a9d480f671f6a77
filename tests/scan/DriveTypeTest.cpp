/*
 * Checks the text shown for each kind of drive and the floppy names picked from an exact byte
 * capacity. Each drive letter is made in a test home with a numeric drive type.
 */
#include <gtest/gtest.h>

#include "scan/DriveType.h"
#include "support/TestHome.h"

namespace vl::scan {
namespace {

TEST(DriveType, TextsByKind)
{
    vl::test::TestHome home;
    const struct {
        char letter;
        unsigned type;
        const char* text;
    } cases[] = {
        {'C', 3, "Local disk"},
        {'F', 4, "Remote disk"},
        {'E', 5, "CD-ROM disc"},
        {'R', 6, "Ram disk"},
        {'U', 0, "Unknown"},
        {'G', 7, "Folder"},
        // A removable drive whose capacity is no floppy size.
        {'A', 2, "Unknown type of removable disk"},
    };
    for (const auto& c : cases) home.MakeDrive(c.letter, c.type);
    for (const auto& c : cases) EXPECT_EQ(DriveType(std::string(1, c.letter) + ":\\"), c.text) << c.letter;
    // No Q drive was made, so its root gives the not-found text rather than "Unknown".
    EXPECT_EQ(DriveType("Q:\\"), "Not Found");
}

TEST(DriveType, FloppySizes)
{
    EXPECT_EQ(FloppySizeText(1457664), "3\u00BD inch High Density");
    EXPECT_EQ(FloppySizeText(730112), "3\u00BD inch Double Density");
    EXPECT_EQ(FloppySizeText(1213952), "5\u00BC inch High Density");
    // One byte over the high-density size matches no floppy, so only the prefix is left, as seen
    // in the text for the removable drive A.
    EXPECT_EQ(FloppySizeText(1457665), "Unknown type of");
}

} // namespace
} // namespace vl::scan
