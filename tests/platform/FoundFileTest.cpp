/*
 * Checks that a file recorded during a walk, as an anchor folder, a relative path and an identity,
 * is reached again only if it is still that same file through the same real folders.
 * FoundFiles::Open classifies the present state as Same, Gone, Replaced, LinkOnPath or
 * Unreachable. DeleteFound removes the file for Same, and for the other states in these cases it
 * returns ENOENT. Each case builds a fresh home, records the file, changes the tree, then opens
 * and tries to delete it.
 */
#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/FoundFile.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

// What happens to "walk/sub/X.log" between the scan and the removal, and what reaching it then
// must say. In no case may anything but the found file be reachable for deletion.
TEST(FoundFiles, ReachOnlyTheFileThatWasFound)
{
    const struct {
        const char* name;
        std::function<void(const fs::path& walk, const fs::path& elsewhere)> change;
        FoundState state;
    } cases[] = {
        {"unchanged", [](const fs::path&, const fs::path&) {}, FoundState::Same},
        {"vanished beside a case variant",
         [](const fs::path& walk, const fs::path&) {
             fs::remove(walk / "sub/X.log");
             // A lower-case sibling must not be taken for the vanished X.log when names are
             // compared.
             test::TestHome::WriteFile(walk / "sub/x.log", "sibling");
         },
         FoundState::Gone},
        {"another file took its name",
         [](const fs::path& walk, const fs::path&) {
             // The old one kept elsewhere, so its inode cannot be handed to the newcomer.
             fs::rename(walk / "sub/X.log", walk / "X.log.kept");
             test::TestHome::WriteFile(walk / "sub/X.log", "newcomer");
         },
         FoundState::Replaced},
        {"its folder swapped for a link",
         [](const fs::path& walk, const fs::path& elsewhere) {
             fs::rename(walk / "sub", walk / "sub.old");
             // The link leads to a folder holding a different X.log, which must stay untouched.
             fs::create_symlink(elsewhere, walk / "sub");
         },
         FoundState::LinkOnPath},
        {"its folder swapped for a link to the file's own folder",
         [](const fs::path& walk, const fs::path&) {
             fs::rename(walk / "sub", walk / "moved");
             // A link is refused even when it leads to the very folder that holds the found file.
             fs::create_symlink(walk / "moved", walk / "sub");
         },
         FoundState::LinkOnPath},
        {"its folder replaced by a file",
         [](const fs::path& walk, const fs::path&) {
             fs::rename(walk / "sub", walk / "sub.old");
             test::TestHome::WriteFile(walk / "sub", "plain");
         },
         FoundState::Replaced},
        {"the walk's own folder swapped for a link",
         [](const fs::path& walk, const fs::path& elsewhere) {
             fs::rename(walk, walk.parent_path() / "walk.old");
             // The anchor itself now leads elsewhere, where a sub/X.log exists.
             fs::create_symlink(elsewhere.parent_path(), walk);
         },
         FoundState::LinkOnPath},
        {"the walk's own folder replaced",
         [](const fs::path& walk, const fs::path&) {
             fs::rename(walk, walk.parent_path() / "walk.old");
             // The same path and the same kind of contents exist again, but the identity differs,
             // so the state is Replaced.
             test::TestHome::WriteFile(walk / "sub/X.log", "look-alike");
         },
         FoundState::Replaced},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::TestHome home;
        const fs::path walk = home.Root() / "walk";
        const fs::path elsewhere = home.Root() / "elsewhere" / "sub";
        test::TestHome::WriteFile(walk / "sub/X.log", "found");
        test::TestHome::WriteFile(elsewhere / "X.log", "precious");
        fs::create_directories(elsewhere.parent_path() / "sub");
        FoundFile file;
        // The record is taken before the change, as a walk would have made it.
        ASSERT_TRUE(RecordFoundFile(walk.string(), "sub/X.log", file));
        k.change(walk, elsewhere);

        FoundFiles found;
        const FoundHandle handle = found.Open(file);
        EXPECT_EQ(handle.state, k.state);
        if (k.state == FoundState::Same) {
            // Size 5 is the length of "found".
            EXPECT_EQ(handle.size, 5u);
            EXPECT_EQ(found.FolderPath(handle), fs::canonical(walk / "sub").string());
            EXPECT_EQ(DeleteFound(handle), 0);
            EXPECT_FALSE(fs::exists(walk / "sub/X.log"));
        } else {
            EXPECT_EQ(DeleteFound(handle), ENOENT) << "nothing to act on";
        }
        // In every case the file behind the links must survive.
        EXPECT_EQ(test::TestHome::ReadFile(elsewhere / "X.log"), "precious");
        if (fs::exists(walk / "sub/x.log")) {
            EXPECT_EQ(test::TestHome::ReadFile(walk / "sub/x.log"), "sibling");
        }
    }
}

TEST(FoundFiles, FolderPathHasTheAnchorsLinksResolved)
{
    test::TestHome home;
    test::TestHome::WriteFile(home.Root() / "real/sub/deeper/X.log", "found");
    test::TestHome::WriteFile(home.Root() / "real/top.log", "found");
    fs::create_symlink(home.Root() / "real", home.Root() / "link");
    const std::string anchor = (home.Root() / "link").string();
    FoundFiles found;
    // The anchor is a symlink. Links inside the anchor are accepted and resolved, so FolderPath
    // names the real folder for each relative path.
    for (const auto& [relative, folder] : {std::pair{"sub/deeper/X.log", "real/sub/deeper"}, {"top.log", "real"}}) {
        SCOPED_TRACE(relative);
        FoundFile file;
        ASSERT_TRUE(RecordFoundFile(anchor, relative, file));
        const FoundHandle handle = found.Open(file);
        ASSERT_EQ(handle.state, FoundState::Same);
        EXPECT_EQ(found.FolderPath(handle), fs::canonical(home.Root() / folder).string());
    }
}

TEST(FoundFiles, RecordsNoWalkCouldMakeAreRefused)
{
    test::TestHome home;
    test::TestHome::WriteFile(home.Root() / "a/b.txt", "x");
    FoundFile file;
    ASSERT_TRUE(RecordFoundFile((home.Root() / "a").string(), "b.txt", file));
    FoundFiles found;
    // Relative paths a walk never produces: empty, parent or current-folder steps, absolute, and
    // doubled slashes. Each must be refused with a nonzero error.
    for (const char* relative : {"", "../a/b.txt", "./b.txt", "/b.txt", "c//b.txt"}) {
        SCOPED_TRACE(relative);
        file.relative = relative;
        const FoundHandle handle = found.Open(file);
        EXPECT_EQ(handle.state, FoundState::Unreachable);
        EXPECT_NE(handle.error, 0);
    }
    file.relative = "b.txt";
    // With the identity cleared, nothing can prove the file is the one found, so Open reports
    // Replaced and the file stays.
    file.id = {};
    EXPECT_EQ(found.Open(file).state, FoundState::Replaced) << "a record without its identity is never acted on";
    EXPECT_TRUE(fs::exists(home.Root() / "a/b.txt"));
}

} // namespace
} // namespace vl::platform
