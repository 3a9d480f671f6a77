/*
 * Tests icon theme lookup against two base folders of theme files written into a temporary home.
 * The fixture writes an index.theme per theme and empty icon files before each test. The tests
 * then check four things: the order themes are searched in, which files FindThemeIcon returns for
 * a list of names, the base folders derived from the home, and the generic icon name for a MIME
 * type. Every expected path is compared relative to the home root, so the checks hold wherever the
 * home is created.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/IconTheme.h"
#include "platform/RegistryDesktop.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

// Icon themes in two base folders of a temporary home:
//   Plain     inherits Base and Loop; has image-x-generic at 32 and scalable, no image-png
//   Base      inherits nothing (hicolor after it); has image-png
//   Loop      inherits Plain again
//   hicolor   has application-x-thing, and image-png too (found only after Base)
//   loose     a picture in the second base folder itself
class IconThemeTest : public ::testing::Test
{
protected:
    // Runs before each test so every test sees the same tree of themes and icons.
    void SetUp() override
    {
        // Plain's index.theme is written only in the first base, yet its scalable icon sits under
        // the second base. The expected results include that icon, so lookup must search every
        // base for the folders an index lists.
        Theme(first, "Plain", "Base,Loop", {"32x32/mimetypes", "scalable/mimetypes"});
        Icon(first, "Plain", "32x32/mimetypes", "image-x-generic.png");
        Icon(second, "Plain", "scalable/mimetypes", "image-x-generic.svg"); // same theme, another base
        // Base exists only in the second base folder, so the chain still finds a theme whose index
        // lives in a later base.
        Theme(second, "Base", "", {"48x48/mimetypes"});
        Icon(second, "Base", "48x48/mimetypes", "image-png.png");
        // Loop inherits Plain back, closing a cycle. The chain test expects Plain to appear once,
        // so lookup must skip themes already seen.
        Theme(first, "Loop", "Plain", {"16x16/apps"});
        Theme(second, "hicolor", "", {"16x16/mimetypes"});
        Icon(second, "hicolor", "16x16/mimetypes", "application-x-thing.png");
        // hicolor also has image-png, but the inherited-theme case expects only Base's file. Once
        // a theme in the chain gives a match, later themes are not searched.
        Icon(second, "hicolor", "16x16/mimetypes", "image-png.png");
        // The picture lies directly in a base folder, outside any theme, and is expected only when
        // no theme in the chain has the name.
        test::TestHome::WriteFile(second / "loose-picture.xpm", "x");
    }

    // Writes a minimal index.theme: Inherits only when a parent list is given, Directories as a
    // comma list, then one section per folder. For "32x32/mimetypes" the Size is the text before
    // the first 'x', "32", with Type=Fixed. Folders starting with "scalable" get Size=48 and
    // Type=Scalable.
    static void Theme(const fs::path& base, const std::string& name, const std::string& inherits,
                      const std::vector<std::string>& folders)
    {
        std::string index = "[Icon Theme]\nName=" + name + "\n";
        if (!inherits.empty())
            index += "Inherits=" + inherits + "\n";
        // Joins the folders with commas, with no comma before the first: {"a","b"} gives "a,b".
        std::string list;
        for (const std::string& f : folders)
            list += (list.empty() ? "" : ",") + f;
        index += "Directories=" + list + "\n\n";
        for (const std::string& f : folders) {
            // rfind with position 0 only matches at the start, so this is a prefix test.
            const bool scalable = f.rfind("scalable", 0) == 0;
            index += "[" + f + "]\nSize=" + (scalable ? "48" : f.substr(0, f.find('x'))) +
                     "\nType=" + (scalable ? "Scalable" : "Fixed") + "\n\n";
        }
        test::TestHome::WriteFile(base / name / "index.theme", index);
    }
    // Writes a one-byte file. The tests compare only paths and the size fields, never icon
    // contents.
    static void Icon(const fs::path& base, const std::string& theme, const std::string& folder, const std::string& file)
    {
        test::TestHome::WriteFile(base / theme / folder / file, "x");
    }

    // First base before second, which is the order the expected results list icons1 paths before
    // icons2 ones.
    std::vector<std::string> Bases() const { return {first.string(), second.string()}; }

    // Declared before first and second so home exists when their initializers call home.Root().
    test::TestHome home;
    fs::path first = home.Root() / "icons1";
    fs::path second = home.Root() / "icons2";
};

TEST_F(IconThemeTest, ThemesAreLookedInAsTheDesktopLooks)
{
    // The theme, then its parents in Inherits order, then hicolor last. Loop's inheritance of
    // Plain adds nothing new.
    EXPECT_EQ(IconThemeChain("Plain", Bases()), (std::vector<std::string>{"Plain", "Base", "Loop", "hicolor"}));
    // An unknown theme still leaves hicolor to search.
    EXPECT_EQ(IconThemeChain("Missing", Bases()), std::vector<std::string>{"hicolor"});
    // A name that climbs out with ".." into another theme's folder is not taken as a theme.
    EXPECT_EQ(IconThemeChain("../icons2/Base", Bases()), std::vector<std::string>{"hicolor"});

    struct Case {
        const char* what;
        const char* theme;
        std::vector<std::string> names;
        std::vector<std::string> found; // below the base folders, every size
    };
    const Case cases[] = {
        // The theme's generic icon comes before an inherited theme's exact one.
        {"generic in the theme",
         "Plain",
         {"image-png", "image-x-generic"},
         {"icons1/Plain/32x32/mimetypes/image-x-generic.png", "icons2/Plain/scalable/mimetypes/image-x-generic.svg"}},
        {"exact in an inherited theme", "Plain", {"image-png"}, {"icons2/Base/48x48/mimetypes/image-png.png"}},
        {"hicolor last", "Plain", {"application-x-thing"}, {"icons2/hicolor/16x16/mimetypes/application-x-thing.png"}},
        {"hicolor when the theme is missing",
         "Missing",
         {"image-png"},
         {"icons2/hicolor/16x16/mimetypes/image-png.png"}},
        {"a loose picture", "Plain", {"loose-picture"}, {"icons2/loose-picture.xpm"}},
        {"nothing", "Plain", {"text-x-nothing"}, {}},
        {"no way out of the folders", "Plain", {"../Base/48x48/mimetypes/image-png", ""}, {}},
    };
    // Each case runs the lookup and turns every returned file into a path relative to the home
    // root.
    for (const Case& c : cases) {
        // Labels any failure below with the case's name.
        SCOPED_TRACE(c.what);
        std::vector<std::string> found;
        for (const ThemeIconFile& f : FindThemeIcon(c.names, c.theme, Bases()))
            found.push_back(fs::relative(f.path, home.Root()).string());
        EXPECT_EQ(found, c.found);
    }
    // Both sizes of Plain's generic icon come back. The 32x32 one comes first, with size 32 taken
    // from its index section and not scalable; the scalable one comes second.
    const std::vector<ThemeIconFile> sizes = FindThemeIcon({"image-x-generic"}, "Plain", Bases());
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].size, 32);
    EXPECT_FALSE(sizes[0].scalable);
    EXPECT_TRUE(sizes[1].scalable);
}

TEST_F(IconThemeTest, BaseFoldersFollowTheXdgFolders)
{
    // Expects the home's .icons folder first and the system pixmaps folder last, with at least one
    // folder between them.
    const std::vector<std::string> bases = IconBaseFolders();
    ASSERT_GE(bases.size(), 3u);
    EXPECT_EQ(bases[0], home.Home().string() + "/.icons");
    EXPECT_EQ(bases.back(), "/usr/share/pixmaps");
}

// The part before the slash is lowercased and given "-x-generic": "Text/Plain" gives
// "text-x-generic". Input with nothing before a slash, or with no slash at all, gives an empty
// name.
TEST(MimeGenericIcon, NamesTheKindsIcon)
{
    EXPECT_EQ(MimeGenericIconName("image/png"), "image-x-generic");
    EXPECT_EQ(MimeGenericIconName("Text/Plain"), "text-x-generic");
    EXPECT_EQ(MimeGenericIconName(".png"), "");
    EXPECT_EQ(MimeGenericIconName("pngfile"), "");
}

} // namespace
} // namespace vl::platform
