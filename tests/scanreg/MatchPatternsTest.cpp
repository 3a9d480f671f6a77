/*
 * Tests the path and name matching functions against table cases. A folder matches a location
 * pattern either exactly or, when subfolders are allowed, as a prefix that ends at a backslash. A
 * "*" matches characters inside one folder name, and a "**" matches any number of whole folders,
 * including none. NameMatches compares whole file names. LiteralFolderOf keeps the pattern only up
 * to the folder before the first one that holds a wildcard.
 */
#include <gtest/gtest.h>

#include "scanreg/MatchPatterns.h"

namespace vl {
namespace {

TEST(MatchPatterns, Locations)
{
    // One row of the table: the folder tested, the location pattern, whether subfolders of a match
    // also match, and the expected result.
    struct Case {
        const char* folder;
        const char* location;
        bool subfolders;
        bool matches;
    };
    // Worked edge cases: "C:\TMPX\" fails against "C:\TMP\" even with subfolders, so a prefix must
    // end on a folder boundary. "DAWNCACHE" matches "DAWN*CACHE", so "*" may be empty.
    // "APP\CACHE\" fails against "APP\*\CACHE\", so a lone "*" folder must still stand for one
    // real folder.
    const Case cases[] = {
        // without wildcards: equal, or a prefix with subfolders
        {"C:\\TMP\\", "C:\\TMP\\", false, true},
        {"C:\\TMP\\A\\", "C:\\TMP\\", false, false},
        {"C:\\TMP\\A\\", "C:\\TMP\\", true, true},
        {"C:\\TMPX\\", "C:\\TMP\\", true, false},
        // "*" stays within one folder name
        {"C:\\H\\.VAR\\APP\\ORG.X\\CACHE\\", "C:\\H\\.VAR\\APP\\*\\CACHE\\", false, true},
        {"C:\\H\\.VAR\\APP\\ORG.X\\CACHE\\Y\\", "C:\\H\\.VAR\\APP\\*\\CACHE\\", true, true},
        {"C:\\H\\.VAR\\APP\\ORG\\X\\CACHE\\", "C:\\H\\.VAR\\APP\\*\\CACHE\\", true, false},
        {"C:\\H\\.VAR\\APP\\CACHE\\", "C:\\H\\.VAR\\APP\\*\\CACHE\\", true, false},
        {"C:\\H\\DAWNGRAPHITECACHE\\", "C:\\H\\DAWN*CACHE\\", false, true},
        {"C:\\H\\DAWNCACHE\\", "C:\\H\\DAWN*CACHE\\", false, true},
        {"C:\\H\\DAWNCACHEX\\", "C:\\H\\DAWN*CACHE\\", false, false},
        // "**" is any number of folders, none included
        {"C:\\H\\GPUCACHE\\", "C:\\H\\**\\GPUCACHE\\", false, true},
        {"C:\\H\\.CONFIG\\CODE\\GPUCACHE\\", "C:\\H\\**\\GPUCACHE\\", false, true},
        {"C:\\H\\A\\B\\C\\D\\GPUCACHE\\X\\", "C:\\H\\**\\GPUCACHE\\", true, true},
        {"C:\\H\\A\\B\\C\\D\\GPUCACHE\\X\\", "C:\\H\\**\\GPUCACHE\\", false, false},
        {"C:\\H\\A\\MYGPUCACHE\\", "C:\\H\\**\\GPUCACHE\\", true, false},
        {"D:\\H\\GPUCACHE\\", "C:\\H\\**\\GPUCACHE\\", true, false},
        {"C:\\P\\LIB\\PYTHON3.11\\SITE-PACKAGES\\X\\", "C:\\**\\LIB\\PYTHON3*\\", true, true},
        {"C:\\P\\LIB\\PYTHON\\", "C:\\**\\LIB\\PYTHON3*\\", true, false},
        {"C:\\A\\NODE_MODULES\\.CACHE\\B\\", "C:\\**\\NODE_MODULES\\.CACHE\\", true, true},
        {"C:\\A\\NODE_MODULES\\X\\.CACHE\\", "C:\\**\\NODE_MODULES\\.CACHE\\", true, false},
    };
    // The streamed message names the folder, the pattern and the mode, so a failing row shows
    // which case it is.
    for (const Case& c : cases)
        EXPECT_EQ(LocationMatches(c.folder, c.location, c.subfolders), c.matches)
            << c.folder << " ~ " << c.location << (c.subfolders ? " with subfolders" : "");
}

TEST(MatchPatterns, NamesAndLiteralFolders)
{
    // "##" matches "#*#" with the star empty, but "#" fails because the two literal '#' cannot
    // share one character.
    EXPECT_TRUE(NameMatches("#DRAFT.ORG#", "#*#"));
    EXPECT_TRUE(NameMatches("##", "#*#"));
    EXPECT_FALSE(NameMatches("#PYTHON.LOG", "#*#"));   // a chat log, not an auto-save file
    EXPECT_FALSE(NameMatches("#", "#*#"));
    EXPECT_TRUE(NameMatches("THUMBS.DB", "THUMBS.DB"));
    // Without wildcards the name must be equal in full; a longer name is not a prefix match.
    EXPECT_FALSE(NameMatches("THUMBS.DB2", "THUMBS.DB"));
    // Trimming stops at the folder before the first wildcard folder, so "DAWN*" drops the whole
    // "DAWN*" folder and not only the star.
    EXPECT_EQ(LiteralFolderOf("C:\\H\\.VAR\\APP\\*\\CACHE\\"), "C:\\H\\.VAR\\APP\\");
    EXPECT_EQ(LiteralFolderOf("C:\\**\\X\\"), "C:\\");
    EXPECT_EQ(LiteralFolderOf("C:\\H\\DAWN*\\"), "C:\\H\\");
    EXPECT_EQ(LiteralFolderOf("C:\\TMP\\"), "C:\\TMP\\");
}

} // namespace
} // namespace vl
