// vlscan --remove and --undo-last killed (SIGKILL) at random moments over a fixture of a few
// thousand files, and the two run at once. After each kill and a following --undo-last, every
// file is back byte for byte or, where a new file has taken its name since, in the Trash with its
// record; the Trash holds nothing else (no ".trashinfo" without its file, no file without its
// record) and the journal's folder no new file that a rewrite left. The kills come a seeded random
// time after the program first moves a file (it starts slowly, and a kill before its work proves
// nothing); the rounds check that some really landed in the middle of the work.
// A longer run by hand:
//   VL_KILL_SEED=7 VL_KILL_ROUNDS=400 build/tests/durability/durability_tests --gtest_filter='KilledRemoval.*'

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "removal/RemovalJournal.h"
#include "support/TestHome.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every run of vlscan takes many times longer under the sanitizers: there fewer rounds over fewer
// files prove the same, if less often.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kRounds = 6;
constexpr int kFiles = 600;
#else
constexpr uint64_t kRounds = 20;
constexpr int kFiles = 2000;
#endif

uint64_t EnvNumber(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text ? std::strtoull(text, nullptr, 10) : fallback;
}

class KilledRemoval : public ::testing::Test {
protected:
    test::TestHome home;
    fs::path program = home.Root() / "program";
    fs::path fixture = home.Root() / "fixture";
    fs::path trash = home.Home() / ".local/share/Trash";
    removal::RemovalJournal journal;   // the user's own, as vlscan finds it
    std::map<fs::path, std::string> files;   // the fixture: every file with its bytes
    std::mt19937_64 random{EnvNumber("VL_KILL_SEED", 20240612u)};

    void SetUp() override
    {
        home.MapDrive('C', home.Root());
        home.MapSystemFolder("Windows", home.Root() / "usr");
        home.MapSystemFolder("System", home.Root() / "usr/lib");
        fs::create_directories(program);
        for (const char* name : {"vlscan", "zlibvl.so", "vlpro.pak", "vlpro.dat", "vlreg.dat"})
            fs::copy_file(test::DistFolder() / name, program / name);
    }

    // The fixture of `count` waste files in forty folders (only what differs is written again),
    // and nothing in the Trash or the journal.
    void Reset(int count)
    {
        for (const fs::path& p : {trash, fs::path(journal.Path()).parent_path()}) fs::remove_all(p);
        if (files.size() != size_t(count)) {
            fs::remove_all(fixture);
            files.clear();
        }
        for (int i = 0; i < count; ++i) {
            const fs::path path = fixture / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i) + ".tmp");
            const std::string bytes = "file " + std::to_string(i) + " " + std::string(size_t(i % 300), char('a' + i % 26));
            if (files[path] == bytes && test::TestHome::ReadFile(path) == bytes) continue;
            files[path] = bytes;
            test::TestHome::WriteFile(path, bytes);
        }
    }

    pid_t Start(const std::vector<std::string>& arguments) const
    {
        const pid_t child = ::fork();
        if (child != 0) return child;
        const int null = ::open("/dev/null", O_RDWR);
        if (::chdir(program.c_str()) != 0 || null < 0) ::_exit(127);
        for (int fd : {0, 1, 2}) ::dup2(null, fd);
        std::vector<char*> argv{const_cast<char*>("./vlscan")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // Its exit code; -1 when `kill` is given and the run was killed before it ended on its own.
    static int Finish(pid_t child, std::optional<Clock::duration> kill = std::nullopt)
    {
        if (kill) {
            std::this_thread::sleep_for(*kill);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> RemoveArguments() const { return {"--remove", "--yes", fixture.string()}; }

    // Starts vlscan and waits until it first moves a file into the Trash's "files" (a removal)
    // or out of it (an undo), so that a kill is aimed at its work rather than at the start of the
    // program. False when it ended first; it is then reaped and `exitCode` receives its code.
    bool StartAndWaitForWork(const std::vector<std::string>& arguments, pid_t& child, int* exitCode = nullptr) const
    {
        fs::create_directories(trash / "files");
        const bool undo = arguments.front() == "--undo-last";
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        EXPECT_GE(::inotify_add_watch(watch, (trash / "files").c_str(), undo ? IN_MOVED_FROM : IN_MOVED_TO), 0);
        child = Start(arguments);
        int status = 0;
        bool moved = false;
        while (!moved && ::waitpid(child, &status, WNOHANG) != child) {
            pollfd ready{watch, POLLIN, 0};
            moved = ::poll(&ready, 1, 1) == 1;
        }
        ::close(watch);
        if (!moved && exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return moved;
    }

    // How long a whole run works once it has begun to move files.
    Clock::duration WorkTime(const std::vector<std::string>& arguments) const
    {
        pid_t child = 0;
        EXPECT_TRUE(StartAndWaitForWork(arguments, child));
        const auto start = Clock::now();
        EXPECT_LE(Finish(child), 1);
        return Clock::now() - start;
    }

    // Runs vlscan and kills it `delay` after it began to move files, unless it ends first.
    void KillInItsWork(const std::vector<std::string>& arguments, Clock::duration delay) const
    {
        pid_t child = 0;
        if (StartAndWaitForWork(arguments, child)) {
            EXPECT_LE(Finish(child, delay), 1);
        }
    }

    std::vector<fs::path> Missing() const
    {
        std::vector<fs::path> missing;
        for (const auto& [path, bytes] : files)
            if (!fs::exists(path)) missing.push_back(path);
        return missing;
    }

    static std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
        return names;
    }

    // Every file back byte for byte, except the one a newcomer took the place of: that one waits
    // in the Trash with its info and its record, and nothing else is there.
    void ExpectAllBack(const std::optional<fs::path>& newcomer, const std::string& round)
    {
        SCOPED_TRACE(round);
        int wrong = 0;
        for (const auto& [path, bytes] : files)
            wrong += test::TestHome::ReadFile(path) != (path == newcomer ? std::string("a newcomer") : bytes);
        EXPECT_EQ(wrong, 0) << "files not back as they were";

        const std::set<std::string> inTrash = Names(trash / "files"), infos = Names(trash / "info");
        std::string error;
        const auto entries = journal.Read(error);
        ASSERT_TRUE(entries) << error;
        if (!newcomer) {
            EXPECT_TRUE(inTrash.empty()) << inTrash.size() << " files left in the Trash, first " << *inTrash.begin();
            EXPECT_TRUE(infos.empty()) << infos.size() << " .trashinfo files left, first " << *infos.begin();
            EXPECT_TRUE(entries->empty()) << entries->size() << " lines left in the journal";
        } else {
            ASSERT_EQ(inTrash.size(), 1u) << "only the file whose place was taken waits in the Trash";
            const std::string name = *inTrash.begin();
            EXPECT_EQ(test::TestHome::ReadFile(trash / "files" / name), files.at(*newcomer));
            EXPECT_EQ(infos, std::set<std::string>{name + ".trashinfo"});
            ASSERT_EQ(entries->size(), 1u);
            EXPECT_EQ(entries->front().file.originalPath, newcomer->string());
            EXPECT_EQ(entries->front().file.trashName, name);
        }
        for (const std::string& name : Names(fs::path(journal.Path()).parent_path()))
            EXPECT_TRUE(name == "removals" || name == "removals.lock") << "left in the journal's folder: " << name;
    }
};

TEST_F(KilledRemoval, EveryFileComesBackWheneverARemovalOrItsUndoIsKilled)
{
    const int rounds = int(EnvNumber("VL_KILL_ROUNDS", kRounds));
    SCOPED_TRACE("VL_KILL_SEED=" + std::to_string(EnvNumber("VL_KILL_SEED", 20240612u)));
    Reset(kFiles);
    const Clock::duration removing = WorkTime(RemoveArguments());
    ASSERT_EQ(Missing().size(), files.size()) << "a whole run removes every file";
    const Clock::duration undoing = WorkTime({"--undo-last"});
    ExpectAllBack(std::nullopt, "the runs that measured the time");
    std::uniform_int_distribution<int64_t> removeKill(0, removing.count());

    int removalsCut = 0, undosCut = 0;
    for (int round = 0; round < rounds; ++round) {
        Reset(kFiles);
        KillInItsWork(RemoveArguments(), Clock::duration(removeKill(random)));
        const std::vector<fs::path> moved = Missing();
        removalsCut += !moved.empty() && moved.size() < files.size();
        // Now and then a new file takes the place of one that went.
        std::optional<fs::path> newcomer;
        if (round % 3 == 0 && !moved.empty()) {
            newcomer = moved[size_t(random() % moved.size())];
            test::TestHome::WriteFile(*newcomer, "a newcomer");
        }
        if (round % 2 == 1) {
            // Its work is about as long as the files it has to put back.
            std::uniform_int_distribution<int64_t> undoKill(0, undoing.count() * int64_t(moved.size()) / kFiles);
            KillInItsWork({"--undo-last"}, Clock::duration(undoKill(random)));
            const size_t left = Missing().size(), undoable = moved.size() - (newcomer ? 1 : 0);
            undosCut += left > 0 && left < undoable;
        }
        const int code = Finish(Start({"--undo-last"}));
        EXPECT_TRUE(code == 0 || code == 1) << "round " << round << ": exit " << code;
        ExpectAllBack(newcomer, "round " + std::to_string(round));
        if (HasFatalFailure() || HasFailure()) return;
    }
    // Otherwise the kills missed the work and the test proved nothing.
    EXPECT_GT(removalsCut, 0) << "no kill landed in the middle of a removal";
    EXPECT_GT(undosCut, 0) << "no kill landed in the middle of an undo";
}

// Whether a process waits for a lock: its line in /proc/locks is marked "->".
bool WaitsForALock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    const std::string who = " " + std::to_string(pid) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(who) != std::string::npos) return true;
    return false;
}

// An undo run while a removal moves its files takes back what that removal has moved so far;
// neither run drops a line of the other's, so the next undo brings back the rest. The test holds
// the journal's lock from just after the removal's first batch until the undo waits for it too,
// so that the undo comes between the removal's batches however long each program takes to start.
TEST_F(KilledRemoval, AnUndoBesideARemovalDropsNoLineOfIt)
{
    const int rounds = int(std::max<uint64_t>(EnvNumber("VL_KILL_ROUNDS", kRounds) / 5, 2));
    int overlapped = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Reset(kFiles);
        pid_t removal = 0;
        ASSERT_TRUE(StartAndWaitForWork(RemoveArguments(), removal)) << "the removal moved nothing";
        fs::create_directories(fs::path(journal.Path()).parent_path());
        const int lock = ::open(journal.LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        const pid_t undo = Start({"--undo-last"});
        int status = 0;
        bool undoEnded = false;
        while (!undoEnded && !WaitsForALock(undo)) {
            undoEnded = ::waitpid(undo, &status, WNOHANG) == undo;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        EXPECT_LE(undoEnded ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : Finish(undo), 1);
        EXPECT_EQ(Finish(removal), 0);

        // Every file that is not back is in the Trash with its line.
        const std::vector<fs::path> missing = Missing();
        overlapped += !missing.empty() && missing.size() < files.size();
        std::string error;
        const auto entries = journal.Read(error);
        ASSERT_TRUE(entries) << error;
        std::set<std::string> recorded;
        for (const auto& e : *entries)
            if (fs::exists(trash / "files" / e.file.trashName)) recorded.insert(e.file.originalPath);
        int unrecorded = 0;
        for (const fs::path& path : missing) unrecorded += !recorded.count(path.string());
        EXPECT_EQ(unrecorded, 0) << "of " << missing.size() << " files in the Trash";
        if (!missing.empty()) {
            EXPECT_EQ(Finish(Start({"--undo-last"})), 0);
        }
        ExpectAllBack(std::nullopt, "after the next undo");
        if (HasFailure()) return;
    }
    EXPECT_GT(overlapped, 0) << "no undo came between the removal's batches";
}

} // namespace
} // namespace vl
