#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Prefetch.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

// Ten folders of five below a root, with files, and a link to one of them that must not be entered.
TEST(FolderPrefetch, ReadsTheTreeNoFurtherAheadOfTheWalkThanItsWindow)
{
    test::TestHome home;
    const fs::path root = home.Root() / "tree";
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 5; ++b) test::TestHome::WriteFile(root / ("a" + std::to_string(a)) / ("b" + std::to_string(b)) / "f.txt", "x");
    fs::create_directory_symlink(root / "a0", root / "link");
    const size_t folders = 1 + 10 + 50;

    for (const bool statFiles : {true, false}) {
        SCOPED_TRACE(statFiles ? "files too" : "folders only");
        FolderPrefetch ahead(root.string(), {2, 4, statFiles});
        ahead.WaitIdle();
        EXPECT_GE(ahead.Read(), 1u);
        EXPECT_LE(ahead.Read(), 4u);   // the walk has not moved: no more than the window
        for (size_t i = 0; i < folders; ++i) ahead.Walked();
        ahead.WaitIdle();
        EXPECT_EQ(ahead.Read(), folders);   // all of it, and nothing through the link
    }
    // A starting folder that is not there starts nothing.
    FolderPrefetch none((root / "missing").string(), {});
    none.WaitIdle();
    EXPECT_EQ(none.Read(), 0u);
}

// A tree just written is all in the cache: once the first folders needed no disk read, the helpers
// leave the rest to the walk, however slowly the busy machine let them read those folders.
TEST(FolderPrefetch, StopsWhenTheFirstFoldersComeFromTheCache)
{
    test::TestHome home;
    const fs::path root = home.Root() / "warm";
    for (int a = 0; a < 200; ++a) test::TestHome::WriteFile(root / ("a" + std::to_string(a)) / "f.txt", "x");
    const size_t folders = 1 + 200;

    FolderPrefetch ahead(root.string(), {2, folders, true});
    for (size_t i = 0; i < folders; ++i) ahead.Walked();
    ahead.WaitIdle();
    EXPECT_GE(ahead.Read(), 64u);
    EXPECT_LT(ahead.Read(), 100u);
}

} // namespace
} // namespace vl::platform
