/*
 * Tests the process helpers: mapping Windows program names to host names, parsing kernel release
 * strings, reading a library's version from its file name, starting detached programs, and reading
 * their exit statuses. The HelperTest fixture puts recording scripts first on PATH. Sound playing
 * and default opening then run those scripts, and the tests read back the arguments they logged.
 * WaitFor polls because started programs finish on their own schedule.
 */
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Process.h"
#include "platform/VersionNote.h"
#include "platform/Sound.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls every 10ms until the condition holds, returning true. Returns false once the time limit
// has passed. The condition is always checked at least once, even with a zero limit.
template <typename Condition>
bool WaitFor(Condition&& condition, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ".exe" is dropped and ".dll" becomes ".so", both matched case-insensitively, with the file name
// lowercased. Any folder part keeps its case, as in "C:\Prog Files\". Names with another
// extension, a bare ".exe", or ".exe" not at the very end stay as they are.
TEST(Process, HostProgramNames)
{
    const struct {
        const char* windows;
        const char* host;
    } cases[] = {
        {"QUENLO.EXE", "quenlo"},
        {"vlKernel.exe", "vlkernel"},
        {"zlibvl.dll", "zlibvl.so"},
        {"Lib3DOrlunde.DLL", "lib3dorlunde.so"},
        {"C:\\Prog Files\\VLPRO.EXE", "C:\\Prog Files\\vlpro"},
        {"history.txt", "history.txt"},
        {"README", "README"},
        {".exe", ".exe"},
        {"setup.exe.bak", "setup.exe.bak"},
    };
    for (const auto& k : cases) EXPECT_EQ(HostProgramName(k.windows), k.host) << k.windows;
}

// Up to three leading dot-separated numbers are read. Text after a number's digits ends it, so
// "0rc3" gives 0 and "8-rc1" gives 8. Missing parts are zero, and text with no leading number
// gives all zeros. The release string is kept verbatim.
TEST(Process, KernelReleaseNumbers)
{
    const struct {
        const char* release;
        unsigned major, minor, build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v2633", 6, 18, 44},
        {"5.15", 5, 15, 0},
        {"4.19.0rc3", 4, 19, 0},
        {"6.8-rc1", 6, 8, 0},
        {"weird", 0, 0, 0},
    };
    for (const auto& k : cases) {
        const KernelVersion v = ParseKernelRelease(k.release);
        EXPECT_EQ(v.release, k.release);
        EXPECT_EQ((std::array<unsigned, 3>{v.major, v.minor, v.build}), (std::array<unsigned, 3>{k.major, k.minor, k.build}))
            << k.release;
    }
    // The running kernel must report Linux with a major number of at least 3.
    const KernelVersion running = GetKernelVersion();
    EXPECT_EQ(running.sysname, "Linux");
    EXPECT_GE(running.major, 3u);
}

// The file name must be exactly the base name followed by dot-separated numbers. Missing minor or
// revision parts become zero. No numbers, non-numeric text, or a different base name give no
// version.
TEST(Process, LoadedLibraryVersionComesFromTheLibraryFileName)
{
    const struct {
        const char* file;
        std::optional<std::array<unsigned, 3>> version;
    } cases[] = {
        {"libQt6Widgets.so.6.4.2", std::array<unsigned, 3>{6, 4, 2}},
        {"libQt6Widgets.so.5.15", std::array<unsigned, 3>{5, 15, 0}},
        {"libQt6Widgets.so.6", std::array<unsigned, 3>{6, 0, 0}},
        {"libQt6Widgets.so", std::nullopt},
        {"libQt6Widgets.so.x", std::nullopt},
        {"libQt6WidgetsX.so.6.4.2", std::nullopt},
    };
    for (const auto& k : cases) {
        const auto v = LibraryFileVersion(k.file, "libQt6Widgets.so");
        ASSERT_EQ(v.has_value(), k.version.has_value()) << k.file;
        if (v) {
            EXPECT_EQ((std::array<unsigned, 3>{v->major, v->minor, v->revision}), *k.version) << k.file;
        }
    }
    // Every test program has the C++ library loaded, under a file name with its full version.
    const auto cpp = LoadedLibraryVersion("libstdc++.so");
    // The version comes from the loaded library's file name, whose major part is 6.
    ASSERT_TRUE(cpp.has_value());
    EXPECT_EQ(cpp->major, 6u);
    EXPECT_FALSE(LoadedLibraryVersion("libnot-loaded-here.so").has_value());
}

TEST(Process, StartedProgramRunsDetachedInItsFolderAndIsReaped)
{
    test::TestHome home;
    const fs::path folder = home.Root() / "work dir";
    fs::create_directories(folder);
    // The folder name has a space, so it must reach the child as one argument. The child's pwd
    // output shows it ran there.
    const auto quick = StartProgram("/bin/sh", {"-c", "pwd > out.txt"}, folder.string());
    ASSERT_TRUE(quick);
    // Finishing alone is not enough: the child must also have been reaped for ProcessAlive to
    // report it gone.
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(*quick); })) << "a finished child must not linger as a zombie";
    // Compared with the canonical path, since pwd prints the resolved folder and the temporary
    // root may lie behind links.
    EXPECT_EQ(Slurp(folder / "out.txt"), fs::canonical(folder).string() + "\n");

    const auto sleeper = StartProgram("sleep", {"30"}, "");
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(ProcessAlive(*sleeper));
    EXPECT_EQ(getsid(*sleeper), *sleeper) << "in a session of its own";
    kill(*sleeper, SIGTERM);
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(*sleeper); }));

    // A program that cannot be run and a working folder that does not exist both make the start
    // report failure.
    EXPECT_FALSE(StartProgram(folder / "no-such-program", {}, ""));
    EXPECT_FALSE(StartProgram("/bin/sh", {"-c", "true"}, (folder / "missing").string()));
    // Process id 0 is never reported alive; this test's own id always is.
    EXPECT_FALSE(ProcessAlive(0));
    EXPECT_TRUE(ProcessAlive(getpid()));
    // ProgramFolder is expected to be the folder holding the running test program.
    EXPECT_TRUE(fs::exists(fs::path(ProgramFolder()) / "platform_fs_tests"));
}

// The caller that waited for a program learns how it ended, and only once it has.
TEST(Process, AStartedProgramsExitStatusIsKnownOnceItHasEnded)
{
    const struct {
        const char* script;
        int status;
    } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"sleep 0.2; kill -TERM $$", 128 + SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto pid = StartProgram("/bin/sh", {"-c", c.script}, "");
        ASSERT_TRUE(pid);
        EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(*pid); }));
        // Read only after the program is no longer alive, when its ending is known.
        EXPECT_EQ(ExitStatus(*pid), c.status);
    }
    const auto sleeper = StartProgram("sleep", {"30"}, "");
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(ProcessAlive(*sleeper));
    // A program still running has no exit status yet.
    EXPECT_FALSE(ExitStatus(*sleeper)) << "still running";
    kill(*sleeper, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(*sleeper); }));
    // A process this code did not start, such as the test itself, has no status to report.
    EXPECT_FALSE(ExitStatus(getpid())) << "not a program we started";
}

// Stand-in players and openers on PATH record what they were asked to do.
class HelperTest : public ::testing::Test {
protected:
    // Saves PATH, empty if unset, then puts bin_ first so the recording scripts are found before
    // any system program of the same name.
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        fs::create_directories(bin_);
        setenv("PATH", (bin_.string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    // Writes a shell script named name into bin_ and makes it executable with mode 0755. Each run
    // appends its arguments, joined by spaces, as one line to name.log. The log appears only once
    // the script has run, which is why tests wait for it to exist.
    fs::path Recorder(const std::string& name)
    {
        const fs::path log = home.Root() / (name + ".log");
        std::ofstream(bin_ / name) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log.string() << "'\n";
        fs::permissions(bin_ / name, fs::perms(0755));
        return log;
    }

    test::TestHome home;
    // Drive C is mapped into the test home; Windows paths given to the helpers resolve below it.
    fs::path c = home.MakeDrive('C');
    fs::path bin_ = home.Root() / "bin";
    std::string savedPath_;
};

TEST_F(HelperTest, SoundPlaysTheHostFileOfAnExistingPath)
{
    const fs::path log = Recorder("paplay");
    const fs::path sound = test::TestHome::WriteFile(c / "Media" / "Ding.wav", "RIFF");
    // An empty path, a missing file and an unmapped drive must start no player.
    PlaySoundAsync("");
    PlaySoundAsync("C:\\media\\missing.wav");
    PlaySoundAsync("Q:\\ding.wav");
    // Only this call differs in case from the real file yet resolves to it. The log holding
    // exactly one line shows the three calls before it never ran the player.
    PlaySoundAsync("c:\\MEDIA\\ding.WAV");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(log) && fs::file_size(log) > 0; }));
    EXPECT_EQ(Slurp(log), sound.string() + "\n");

    // Once pw-play is on PATH too, it is the one that runs.
    const fs::path preferred = Recorder("pw-play");
    PlaySoundAsync("C:\\Media\\Ding.wav");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(preferred); })) << "the first player available wins";
}

TEST_F(HelperTest, OpenDefaultPassesHostPathsAndAddresses)
{
    const fs::path log = Recorder("xdg-open");
    fs::create_directories(c / "Reports");
    // Resolves case-insensitively to the Reports folder and passes its host path to the opener.
    ASSERT_TRUE(OpenDefault("C:\\reports"));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(log); }));
    ASSERT_TRUE(OpenDefault("https://example.invalid/help"));
    // An address is passed through unchanged. Each call waits for its line, so the log keeps call
    // order.
    ASSERT_TRUE(WaitFor([&] { return Slurp(log).find("https") != std::string::npos; }));
    EXPECT_EQ(Slurp(log), (c / "Reports").string() + "\nhttps://example.invalid/help\n");
    // A drive with no mapping opens nothing and reports failure.
    EXPECT_FALSE(OpenDefault("Q:\\nowhere"));

    // With PATH holding only bin_ and the opener removed, no opener can be found and the call
    // fails.
    setenv("PATH", bin_.c_str(), 1);
    fs::remove(bin_ / "xdg-open");
    EXPECT_FALSE(OpenDefault("https://example.invalid/"));
}

} // namespace
} // namespace vl::platform
