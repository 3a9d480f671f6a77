/*
 * Tests that OpenFileSet::Snapshot records files held open by another process, by this process's
 * own descriptors, and by memory mappings. Files are compared by the FileId that HostFileId reads
 * for a path, not by path text. A snapshot is taken again after the holders let go, to show each
 * snapshot reflects the moment it was taken.
 */
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/OpenFiles.h"
#include "support/Faults.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders. The destructor removes the folder with everything in it.
    fs::path path = fs::temp_directory_path() / ("vl-open-" + std::to_string(getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    fs::path File(const char* name) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file
        // holds its bytes before the path is returned.
        std::ofstream(path / name) << "bytes";
        return path / name;
    }
};

// Uses EXPECT rather than ASSERT, which cannot return from a function with a value. On failure the
// test is marked failed and a default-constructed id is returned.
FileId IdOf(const fs::path& p)
{
    FileId id;
    EXPECT_TRUE(HostFileId(p.string(), id)) << p;
    return id;
}

TEST(OpenFiles, FilesHeldByAnyProcessAreInTheSnapshot)
{
    TempFolder folder;
    const fs::path byChild = folder.File("child.log");
    const fs::path bySelf = folder.File("self.log");
    const fs::path byNobody = folder.File("idle.log");

    // Held through a unique_ptr so that reset() later releases the child's hold in the middle of
    // the test.
    auto child = std::make_unique<test::HeldOpen>(byChild);
    ASSERT_TRUE(child->Held());
    const int own = open(bySelf.c_str(), O_RDONLY);
    ASSERT_GE(own, 0);

    // One snapshot is checked against all three files: held by the child, held by this process,
    // and held by no one.
    const OpenFileSet held = OpenFileSet::Snapshot();
    EXPECT_TRUE(held.Contains(IdOf(byChild)));
    EXPECT_TRUE(held.Contains(IdOf(bySelf)));
    // The idle file lies in the same folder, so the snapshot cannot be simply every file nearby.
    EXPECT_FALSE(held.Contains(IdOf(byNobody)));

    // Both holders let go before a fresh snapshot, which must then miss both files.
    child.reset();
    close(own);
    const OpenFileSet later = OpenFileSet::Snapshot();
    EXPECT_FALSE(later.Contains(IdOf(byChild)));
    EXPECT_FALSE(later.Contains(IdOf(bySelf)));
}

TEST(OpenFiles, MappedFileCountsAsOpen)
{
    // Our own program is mapped, not held by a descriptor.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The test program's own file is expected in the snapshot through its mapping alone.
    EXPECT_TRUE(OpenFileSet::Snapshot().Contains(IdOf(self)));
}

TEST(OpenFiles, MissingFileHasNoId)
{
    FileId id;
    // A path that does not exist gives false rather than an id.
    EXPECT_FALSE(HostFileId("/nonexistent/vl-open-files", id));
}

} // namespace
} // namespace vl::platform
