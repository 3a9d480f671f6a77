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

    FolderPrefetch ahead(root.string(), {2, 4});
    ahead.WaitIdle();
    EXPECT_GE(ahead.Read(), 1u);
    EXPECT_LE(ahead.Read(), 4u);   // the walk has not moved: no more than the window
    for (size_t i = 0; i < folders; ++i) ahead.Walked();
    ahead.WaitIdle();
    EXPECT_EQ(ahead.Read(), folders);   // all of it, and nothing through the link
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

    FolderPrefetch ahead(root.string(), {2, folders});
    for (size_t i = 0; i < folders; ++i) ahead.Walked();
    ahead.WaitIdle();
    EXPECT_GE(ahead.Read(), 64u);
    EXPECT_LT(ahead.Read(), 100u);
}

// Heads come in the reader's order with what reading the file gives, past a window much smaller
// than the list; a file that cannot be read gives none, and one with nothing to read is left
// to the reader.
TEST(HeadReadAhead, HandsOverEachHeadInOrder)
{
    test::TestHome home;
    const fs::path folder = home.Root() / "heads";
    fs::create_directories(folder);
    std::vector<HeadReadAhead::File> files;
    for (int i = 0; i < 40; ++i) {
        const fs::path path = folder / ("f" + std::to_string(i));
        test::TestHome::WriteFile(path, std::string(size_t(i), char('a' + i % 26)));
        files.push_back({path.string(), uint64_t(i < 20 ? i : 10)});
    }
    files[7].hostPath = (folder / "gone").string();
    files[8].hostPath.clear();
    files[9].hostPath = folder.string();   // a folder in a file's place
    files[11].bytes = 30;                  // a file shorter than it was
    // However many helpers finish the files out of order, with io_uring or call by call.
    const struct {
        bool ring;
        int helpers;
    } runs[] = {{true, 1}, {true, 2}, {true, 5}, {false, 1}, {false, 2}};
    for (const auto& [ring, helpers] : runs) {
        SCOPED_TRACE(testing::Message() << "helpers " << helpers << (ring ? ", ring" : ""));
        HeadReadAhead heads([&](size_t k) { return k < files.size() ? std::optional(files[k]) : std::nullopt; }, 4,
                            helpers, ring);
        for (size_t k = 0; k < files.size(); ++k) {
            SCOPED_TRACE(k);
            const HeadReadAhead::Head head = heads.Take(k);
            // A batch through io_uring leaves a file shorter than its known size to the reader.
            if (k == 8 || (ring && HeadReadAhead::RingAvailable() && k == 11)) {
                EXPECT_FALSE(head.read);
                continue;
            }
            ASSERT_TRUE(head.read);
            if (k == 7 || k == 9) {
                EXPECT_FALSE(head.bytes);
                continue;
            }
            ASSERT_TRUE(head.bytes);
            EXPECT_EQ(*head.bytes, std::string(k < 20 ? k : 10, char('a' + k % 26)));   // no more than asked for
        }
        EXPECT_FALSE(heads.Take(files.size()).read);   // past the last
    }
}

// A reader that stops early (a cancelled build) leaves no helper behind, even mid-list.
TEST(HeadReadAhead, StopsWhenTheReaderGoes)
{
    size_t asked = 0;
    {
        HeadReadAhead heads([&](size_t k) {
            asked = k + 1;
            return std::optional(HeadReadAhead::File{"/nonexistent/" + std::to_string(k), 1});
        }, 8);
        heads.Take(0);
        heads.Take(1);
    }
    EXPECT_GE(asked, 2u);
    EXPECT_LE(asked, 2u + 8u + 1u);   // never more than its window ahead
}

} // namespace
} // namespace vl::platform
