// vlscan --remove and --undo-last killed (SIGKILL) at random moments over a fixture of a few
// thousand files, and the two run at once. After each kill and a following --undo-last, every
// file is back byte for byte or, where a new file has taken its name since, in the Trash with its
// record; the Trash holds nothing else (no ".trashinfo" without its file, no file without its
// record) and the journal's folder no new file that a rewrite left. The moments come from a
// seeded generator; the rounds check that some kills really landed in the middle of the work.
// A longer run by hand:
//   VL_KILL_SEED=7 VL_KILL_ROUNDS=400 build/tests/durability/durability_tests --gtest_filter='KilledRemoval.*'

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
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

    Clock::duration TimeOf(const std::vector<std::string>& arguments) const
    {
        const auto start = Clock::now();
        EXPECT_LE(Finish(Start(arguments)), 1);
        return Clock::now() - start;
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
    const int rounds = int(EnvNumber("VL_KILL_ROUNDS", 20));
    SCOPED_TRACE("VL_KILL_SEED=" + std::to_string(EnvNumber("VL_KILL_SEED", 20240612u)));
    constexpr int kFiles = 2000;
    Reset(kFiles);
    // The removal starts after the scan: kills are spread from a little before it to the end.
    const Clock::duration scan = TimeOf({fixture.string()}), whole = TimeOf(RemoveArguments());
    ASSERT_EQ(Missing().size(), files.size()) << "a whole run removes every file";
    const Clock::duration undo = TimeOf({"--undo-last"});
    ExpectAllBack(std::nullopt, "the runs that measured the time");
    std::uniform_int_distribution<int64_t> removeKill(scan.count() * 9 / 10, whole.count());
    std::uniform_int_distribution<int64_t> undoKill(0, undo.count());

    int removalsCut = 0, undosCut = 0;
    for (int round = 0; round < rounds; ++round) {
        Reset(kFiles);
        // A run that ends before its moment (the machine is quicker than when timed) is no less a case.
        EXPECT_LE(Finish(Start(RemoveArguments()), Clock::duration(removeKill(random))), 1) << "round " << round;
        const std::vector<fs::path> moved = Missing();
        removalsCut += !moved.empty() && moved.size() < files.size();
        // Now and then a new file takes the place of one that went.
        std::optional<fs::path> newcomer;
        if (round % 3 == 0 && !moved.empty()) {
            newcomer = moved[size_t(random() % moved.size())];
            test::TestHome::WriteFile(*newcomer, "a newcomer");
        }
        if (round % 2 == 1) {
            Finish(Start({"--undo-last"}), Clock::duration(undoKill(random)));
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

// An undo started while a removal runs takes back what that removal has moved so far; neither
// run drops a line of the other's, so the next undo brings back the rest.
TEST_F(KilledRemoval, AnUndoBesideARemovalDropsNoLineOfIt)
{
    const int rounds = int(EnvNumber("VL_KILL_ROUNDS", 20) / 5);
    constexpr int kFiles = 2000;
    Reset(kFiles);
    const Clock::duration scan = TimeOf({fixture.string()}), whole = TimeOf(RemoveArguments());
    ASSERT_EQ(Finish(Start({"--undo-last"})), 0);
    std::uniform_int_distribution<int64_t> after(0, std::max<int64_t>((whole - scan).count(), 1));

    int overlapped = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Reset(kFiles);
        const pid_t removal = Start(RemoveArguments());
        // The undo starts once the removal has recorded its first move, or a while after.
        std::optional<int> removalExit;
        while (!fs::exists(journal.Path()) || fs::file_size(journal.Path()) == 0) {
            int status = 0;
            if (::waitpid(removal, &status, WNOHANG) == removal) {
                removalExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(Clock::duration(after(random)));
        EXPECT_LE(Finish(Start({"--undo-last"})), 1);
        EXPECT_EQ(removalExit ? *removalExit : Finish(removal), 0);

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
    EXPECT_GT(overlapped, 0) << "no undo ran in the middle of a removal";
}

} // namespace
} // namespace vl
