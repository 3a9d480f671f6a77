// A writer killed (SIGKILL) at any moment leaves the old file or the new one, never a damaged
// one: the settings, the lock list and the exclusion list are each written whole through a new
// file renamed over the old. A child process writes two versions in turn until it is killed
// after a random delay, a hundred times for each file; the file must then read as exactly one
// of them, and some kills must have landed in the middle of a write. The delays come from a
// seeded generator (VL_KILL_SEED to repeat a failing run).

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel/KernelSettings.h"
#include "options/ExclusionList.h"
#include "platform/FileSystem.h"
#include "report/LockList.h"
#include "support/TestHome.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 100;
constexpr int kEntries = 1000;   // big enough that a write takes a while to kill it in

// One kind of file: how to write version 0 or 1, and which version its bytes hold (-1: neither).
struct Subject {
    fs::path host;
    std::function<void(int)> write;
    std::function<int(const std::string&)> versionOf;
};

// The entries of a version; some hold line breaks, which the lists must escape.
std::vector<std::string> Paths(int version)
{
    std::vector<std::string> paths;
    for (int i = 0; i < kEntries; ++i)
        paths.push_back("c:\\data\\v" + std::to_string(version) + (i % 97 == 0 ? "\r\n" : "-") + std::to_string(i) +
                        ".tmp");
    return paths;
}

uint64_t Seed()
{
    const char* text = std::getenv("VL_KILL_SEED");
    return text ? std::strtoull(text, nullptr, 10) : 20240611u;
}

// Files a killed writer left beside the target (its new file, never renamed).
int LeftOver(const fs::path& target)
{
    int count = 0;
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        if (e.path() != target && e.path().filename().string().starts_with("." + target.filename().string())) {
            fs::remove(e.path());
            ++count;
        }
    return count;
}

void KillWritersAtRandom(const Subject& subject)
{
    const uint64_t seed = Seed();
    SCOPED_TRACE("VL_KILL_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);

    const auto start = std::chrono::steady_clock::now();
    subject.write(0);
    subject.write(1);
    const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::uniform_int_distribution<int64_t> delay(0, std::max<int64_t>(2 * cycle.count(), 400));

    int seen[2] = {}, interrupted = 0;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            if (::write(ready[1], "", 1) != 1) ::_exit(1);
            for (int version = 0;; version ^= 1) subject.write(version);
        }
        // The delay counts from the child's first write, not from a fork that may be slow.
        ::close(ready[1]);
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        ::usleep(useconds_t(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";

        const auto bytes = platform::ReadWholeHostFile(subject.host.string());
        ASSERT_TRUE(bytes) << "round " << round << ": the file is gone";
        const int version = subject.versionOf(*bytes);
        ASSERT_GE(version, 0) << "round " << round << ": a damaged file of " << bytes->size() << " bytes";
        ++seen[version];
        interrupted += LeftOver(subject.host) > 0;
    }
    // Otherwise the kills missed the writes and the test proved nothing.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(interrupted, 0) << "no kill landed in the middle of a write";
}

TEST(KilledWrite, SettingsStore)
{
    test::TestHome home;
    SettingsStore store;
    auto values = [](int version) {
        std::vector<std::pair<std::string, std::string>> v;
        for (int i = 0; i < kEntries; ++i)
            v.emplace_back("key" + std::to_string(i), "v" + std::to_string(version) + "\r\n" + std::to_string(i));
        return v;
    };
    auto versionOf = [&](const std::string& bytes) {
        const SettingsStore::Table table = SettingsStore::Parse(bytes);
        const auto group = table.find("velmora professional\\settings");
        if (table.size() != 1 || group == table.end()) return -1;
        const auto& entries = group->second.entries;
        for (int version : {0, 1}) {
            const auto expected = values(version);
            bool same = entries.size() == expected.size();
            for (const auto& [key, value] : expected) {
                const auto it = entries.find(key);
                same = same && it != entries.end() && it->second.value == value;
            }
            if (same) return version;
        }
        return -1;
    };
    KillWritersAtRandom(
        {store.Path(), [&](int version) { store.SetMany(kSettingsApplication, kSettingsSection, values(version)); },
         versionOf});
}

TEST(KilledWrite, LockList)
{
    test::TestHome home;
    const fs::path drive = home.MakeDrive('C');
    fs::create_directories(drive / "app");
    report::LockList list("C:\\app\\hidlist.dat");
    KillWritersAtRandom({drive / "app" / "hidlist.dat",
                         [&](int version) {
                             list.Replace(Paths(version));
                             list.Write();
                         },
                         [](const std::string& bytes) {
                             const auto paths = report::LockList::ParseHiddenList(bytes);
                             for (int version : {0, 1})
                                 if (paths && *paths == Paths(version)) return version;
                             return -1;
                         }});
}

TEST(KilledWrite, ExclusionList)
{
    test::TestHome home;
    const fs::path drive = home.MakeDrive('C');
    KillWritersAtRandom({drive / "exclude.lst",
                         [](int version) { options::WriteExclusionList("C:\\exclude.lst", Paths(version)); },
                         [](const std::string& bytes) {
                             const auto lines = options::ParseExclusionLines(bytes);
                             for (int version : {0, 1})
                                 if (lines == Paths(version)) return version;
                             return -1;
                         }});
}

} // namespace
} // namespace vl
