#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/OpenFiles.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("vl-open-" + std::to_string(getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
    fs::path File(const char* name) const
    {
        std::ofstream(path / name) << "bytes";
        return path / name;
    }
};

FileId IdOf(const fs::path& p)
{
    FileId id;
    EXPECT_TRUE(HostFileId(p.string(), id)) << p;
    return id;
}

// A child that opens the file and waits to be killed.
pid_t HoldInChild(const fs::path& p)
{
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(p.c_str(), O_RDONLY);
        (void)write(ready[1], "x", 1);
        pause();
        _exit(fd >= 0 ? 0 : 1);
    }
    close(ready[1]);
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    return child;
}

void Stop(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(OpenFiles, FilesHeldByAnyProcessAreInTheSnapshot)
{
    TempFolder folder;
    const fs::path byChild = folder.File("child.log");
    const fs::path bySelf = folder.File("self.log");
    const fs::path byNobody = folder.File("idle.log");

    const pid_t child = HoldInChild(byChild);
    const int own = open(bySelf.c_str(), O_RDONLY);
    ASSERT_GE(own, 0);

    const OpenFileSet held = OpenFileSet::Snapshot();
    EXPECT_TRUE(held.Contains(IdOf(byChild)));
    EXPECT_TRUE(held.Contains(IdOf(bySelf)));
    EXPECT_FALSE(held.Contains(IdOf(byNobody)));

    Stop(child);
    close(own);
    const OpenFileSet later = OpenFileSet::Snapshot();
    EXPECT_FALSE(later.Contains(IdOf(byChild)));
    EXPECT_FALSE(later.Contains(IdOf(bySelf)));
}

TEST(OpenFiles, MappedFileCountsAsOpen)
{
    // Our own program is mapped, not held by a descriptor.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_TRUE(OpenFileSet::Snapshot().Contains(IdOf(self)));
}

TEST(OpenFiles, MissingFileHasNoId)
{
    FileId id;
    EXPECT_FALSE(HostFileId("/nonexistent/vl-open-files", id));
}

} // namespace
} // namespace vl::platform
