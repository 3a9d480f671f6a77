// The system clean-up helper's allow-list and checks, on real files below the tests' root (the
// root compiled into the tests' helper), and the helper programs themselves.

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "removal/SystemAllowList.h"
#include "removal/SystemClean.h"
#include "support/HoldOpen.h"
#include "support/SystemRoot.h"
#include "support/TestHome.h"

namespace vl::test {
namespace {

namespace fs = std::filesystem;
using removal::SystemKept;
using removal::SystemWaste;

// Reads the whole file in binary mode, so bytes come back unchanged and the checks below can
// compare exact contents.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each case is one path and the kind of waste the allow-list must give it, from the tests' own
// root; None means the helper may not touch it.
TEST(SystemAllowList, PathsFromATable)
{
    const std::string root = SystemRoot::Path().string();
    struct Case {
        const char* path;   // below the root unless it starts with "!"
        SystemWaste kind;
    } cases[] = {
        {"var/cache/apt/archives/vim_9.0_amd64.deb", SystemWaste::PackageDownload},
        {"var/cache/apt/archives/partial/vim_9.0_amd64.deb.FAILED", SystemWaste::PackageDownload},
        {"var/cache/apt/archives/lock", SystemWaste::None},
        {"var/cache/apt/archives/sub/vim.deb", SystemWaste::None},
        {"var/cache/apt/pkgcache.bin", SystemWaste::None},
        {"var/cache/dnf/fedora-1234/packages/vim-9.0.rpm", SystemWaste::PackageDownload},
        {"var/cache/dnf/packages/vim-9.0.rpm", SystemWaste::PackageDownload},
        {"var/cache/dnf/fedora-1234/repodata/primary.xml.rpm", SystemWaste::None},
        {"var/cache/pacman/pkg/vim-9.0-1-x86_64.pkg.tar.zst", SystemWaste::PackageDownload},
        {"var/cache/pacman/pkg/vim-9.0-1-x86_64.pkg.tar.zst.sig", SystemWaste::PackageDownload},
        {"var/cache/pacman/pkg/vim.tar.zst", SystemWaste::None},
        {"var/log/journal/0123abcd/system@0005f-0001-0002.journal", SystemWaste::ArchivedJournal},
        {"var/log/journal/0123abcd/user-1000@0005f-0001-0002.journal~", SystemWaste::ArchivedJournal},
        {"var/log/journal/0123abcd/system.journal", SystemWaste::None},
        {"var/log/journal/0123abcd/user-1000.journal", SystemWaste::None},
        {"var/log/journal/system@0005f.journal", SystemWaste::None},
        {"var/log/syslog.1", SystemWaste::RotatedLog},
        {"var/log/apt/term.log.2.gz", SystemWaste::RotatedLog},
        {"var/log/dpkg.log.old", SystemWaste::RotatedLog},
        {"var/log/cups/error_log.3.xz", SystemWaste::RotatedLog},
        {"var/log/syslog", SystemWaste::None},
        {"var/log/syslog.10", SystemWaste::None},
        {"var/log/wtmp", SystemWaste::None},
        {"var/crash/_usr_bin_vim.1000.crash", SystemWaste::CrashDump},
        {"var/crash/sub/x.crash", SystemWaste::None},
        {"var/lib/systemd/coredump/core.vim.1000.zst", SystemWaste::CrashDump},
        {"var/lib/dpkg/status", SystemWaste::None},
        {"var/tmp/old.txt", SystemWaste::OldTemporary},
        {"var/tmp/cache/deep/old.bin", SystemWaste::OldTemporary},
        {"var/tmp/systemd-private-abc-cups.service-x/tmp/f", SystemWaste::None},
        {"var/tmp", SystemWaste::None},
        {"etc/shadow", SystemWaste::None},
        // Paths that are not plain: the names must be the file's own, with nothing to resolve.
        {"var/cache/apt/archives/../../../../etc/x.deb", SystemWaste::None},
        {"var/cache/apt/archives/./x.deb", SystemWaste::None},
        {"var/cache/apt//archives/x.deb", SystemWaste::None},
        {"var/crash/x/", SystemWaste::None},
        // Outside the root, and a folder that only starts like it.
        {"!/var/cache/apt/archives/x.deb", SystemWaste::None},
        {"!var/cache/apt/archives/x.deb", SystemWaste::None},
        {"!" VL_TEST_SYSTEM_ROOT "-other/var/crash/x.crash", SystemWaste::None},
        {"!" VL_TEST_SYSTEM_ROOT, SystemWaste::None},
    };
    for (const Case& c : cases) {
        // A path marked with "!" is used as written. For example, "var/crash/x.crash" becomes root
        // + "/var/crash/x.crash", while "!var/cache/..." stays relative and so lies outside any
        // root. The "!" VL_TEST_SYSTEM_ROOT "-other" cases join into one string literal at compile
        // time.
        const std::string path = c.path[0] == '!' ? std::string(c.path + 1) : root + "/" + c.path;
        // The streamed path names the failing case, since all cases share one expectation.
        EXPECT_EQ(removal::SystemWasteOf(root, path), c.kind) << path;
    }
    // The shipped root: the same list below "/".
    EXPECT_EQ(removal::SystemWasteOf("/", "/var/cache/apt/archives/x.deb"), SystemWaste::PackageDownload);
    // An active journal has no "@" in its name, so it stays None even under the shipped root.
    EXPECT_EQ(removal::SystemWasteOf("/", "/var/log/journal/id/system.journal"), SystemWaste::None);
    // A path below the tests' root does not begin with "/var/crash", so the shipped root's list
    // does not take it, although the tests' root would.
    EXPECT_EQ(removal::SystemWasteOf("/", root + "/var/crash/x.crash"), SystemWaste::None);
    // The folder returned is the waste class's own top folder, not the file's parent. A journal
    // two levels down gives "/var/log/journal", and a dnf package below "f/packages" gives
    // ".../var/cache/dnf".
    EXPECT_EQ(removal::SystemWasteFolder("/", "/var/log/journal/id/a@b.journal"), "/var/log/journal");
    EXPECT_EQ(removal::SystemWasteFolder(root, root + "/var/cache/dnf/f/packages/a.rpm"), root + "/var/cache/dnf");
}

// A request over real files, the way the suite sends it: each file with the device, inode and
// owner it had when it was found, and whatever happened to it since.
class SystemClean : public ::testing::Test {
protected:
    // Members are built in declaration order, so root exists before setup reads its path; moving
    // setup above root would hand it an unbuilt path.
    SystemRoot root;
    TestHome home;   // a folder outside the root
    removal::SystemCleanSetup setup{root.Path().string()};

    // The default content is the 5 bytes of "waste", which is where the expected byte counts of 5
    // come from.
    static void Write(const fs::path& path, const std::string& bytes = "waste")
    {
        TestHome::WriteFile(path, bytes);
    }

    // Records the identity as the finder saw it. lstat describes a link itself, not its target, so
    // a link can be found as a link. EXPECT is used rather than ASSERT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    static removal::SystemFileRequest Found(const fs::path& path)
    {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return {{uint64_t(st.st_dev), uint64_t(st.st_ino)}, uint32_t(st.st_uid), path.string()};
    }

    // CleanSystem's lines are collected and given the "ready" line that RunSystemClean writes
    // first, because ParseSystemResults refuses output without it. A parse failure yields an empty
    // vector, so the callers' size checks fail.
    std::vector<removal::SystemFileResult> Clean(const removal::SystemRequest& request)
    {
        std::string out;
        removal::CleanSystem(request, setup, [&](std::string_view line) { out += line; });
        const auto results = removal::ParseSystemResults("ready\n" + out);
        EXPECT_TRUE(results.has_value()) << out;
        return results ? results->files : std::vector<removal::SystemFileResult>{};
    }
};

TEST_F(SystemClean, FilesFromATable)
{
    // This folder lies outside the root. The links and moved folders below point into it, and its
    // file must keep its contents.
    const fs::path outside = home.Root() / "etc";
    Write(outside / "passwd", "root:x:0:0");
    struct Case {
        const char* name;
        const char* path;                          // below the root
        std::function<void(const fs::path&)> after;   // what happens once it was found
        std::optional<SystemKept> kept;            // none: deleted
    } cases[] = {
        {"package download", "var/cache/apt/archives/vim_9.0_amd64.deb", nullptr, std::nullopt},
        {"partial download", "var/cache/apt/archives/partial/vim_9.0_amd64.deb", nullptr, std::nullopt},
        {"dnf package", "var/cache/dnf/fedora-1/packages/vim.rpm", nullptr, std::nullopt},
        {"pacman package", "var/cache/pacman/pkg/vim-9.0-1-x86_64.pkg.tar.zst", nullptr, std::nullopt},
        {"archived journal", "var/log/journal/0123abcd/system@0005f-0001-0002.journal", nullptr, std::nullopt},
        {"damaged journal", "var/log/journal/0123abcd/system@0005f-0003.journal~", nullptr, std::nullopt},
        {"rotated log", "var/log/apt/term.log.2.gz", nullptr, std::nullopt},
        {"crash report", "var/crash/_usr_bin_vim.1000.crash", nullptr, std::nullopt},
        {"core dump", "var/lib/systemd/coredump/core.vim.1000.zst", nullptr, std::nullopt},
        {"active journal", "var/log/journal/0123abcd/system.journal", nullptr, SystemKept::Outside},
        {"a file the list does not name", "var/lib/dpkg/status", nullptr, SystemKept::Outside},
        {"gone since", "var/crash/gone.crash", [](const fs::path& p) { fs::remove(p); }, SystemKept::Gone},
        {"replaced since", "var/crash/replaced.crash",
         [](const fs::path& p) {
             // The new file exists before the old one goes, so it cannot reuse its inode.
             Write(p.string() + ".new", "other");
             // The rename swaps the name over in one step, so the path never goes missing and the
             // result is Replaced rather than Gone.
             fs::rename(p.string() + ".new", p);
         },
         SystemKept::Replaced},
        {"given away since", "var/crash/given.crash",
         [](const fs::path& p) { ASSERT_EQ(chown(p.c_str(), 4321, 4321), 0); }, SystemKept::OwnerChanged},
        {"a folder on its way became a link", "var/log/journal/feed/system@1-2-3.journal",
         [&](const fs::path& p) {
             // The journal folder now leads elsewhere, to a file of the same name and identity.
             const fs::path folder = p.parent_path();
             // The file moves with its folder and keeps its inode. After the link is put in its
             // place, the old path reaches the same identity, so only a check of each folder on
             // the path can refuse it.
             fs::rename(folder, outside / "feed");
             fs::create_directory_symlink(outside / "feed", folder);
         },
         SystemKept::LinkOnPath},
        {"a link in place of the file", "var/crash/link.crash",
         [&](const fs::path& p) {
             // The link is made beside the file and renamed over it. The path now leads to a link
             // whose own identity differs from the file that was found.
             fs::create_symlink(outside / "passwd", p.string() + ".new");
             fs::rename(p.string() + ".new", p);
         },
         SystemKept::Replaced},
        {"a folder by a package's name", "var/cache/apt/archives/folder.deb",
         [](const fs::path& p) {
             // The folder is made before the file is removed, and then takes the file's name. The
             // name stays a package's, but the identity is now a folder's.
             fs::create_directory(p.string() + ".new");
             fs::remove(p);
             fs::rename(p.string() + ".new", p);
         },
         SystemKept::Replaced},
    };
    // Every file is written and found before any case changes it, so each request holds the
    // identity from before the change. Results come back in request order.
    removal::SystemRequest request;
    for (const Case& c : cases) {
        const fs::path path = root / c.path;
        Write(path);
        request.files.push_back(Found(path));
    }
    // All changes happen after all finding, in one pass, just before the clean.
    for (const Case& c : cases)
        if (c.after) c.after(root / c.path);
    // A link and a folder found as such (their own identity) are refused as what they are.
    const fs::path link = root / "var/crash/found-link.crash";
    // This link is found as itself, so its identity matches and only its kind refuses it.
    fs::create_symlink(outside / "passwd", link);
    request.files.push_back(Found(link));
    const fs::path folder = root / "var/cache/apt/archives/found-folder.deb";
    fs::create_directory(folder);
    request.files.push_back(Found(folder));
    // A name with "..", and a path outside the root, though the files are real.
    Write(root / "etc/x.deb");
    // The identity is taken from etc/x.deb, then the path is replaced by a name containing "..".
    // The refusal must therefore come from the name alone.
    request.files.push_back(Found(root / "etc/x.deb"));
    request.files.back().path = (root / "var/cache/apt/archives/../../../etc/x.deb").string();
    // A real file outside the root, found with its true identity.
    request.files.push_back(Found(outside / "passwd"));

    const auto results = Clean(request);
    // There is one result per request, including the four requests added after the table.
    ASSERT_EQ(results.size(), request.files.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(results[i].path, request.files[i].path) << c.name;
        if (!c.kept) {
            // On failure, the reason the helper gave is printed in words.
            EXPECT_TRUE(results[i].deleted) << c.name << ": " << removal::SystemKeptWord(results[i].why);
            // 5 is the length of "waste", the content Write gives each file.
            EXPECT_EQ(results[i].bytes, 5) << c.name;
            // symlink_status also sees a dangling link, so a link left in the file's place would
            // still count as present.
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / c.path))) << c.name;
        } else {
            EXPECT_FALSE(results[i].deleted) << c.name;
            EXPECT_EQ(results[i].why, *c.kept) << c.name << ": " << removal::SystemKeptWord(results[i].why);
        }
    }
    // The kept ones are all still there, and so is everything they pointed at.
    EXPECT_TRUE(fs::exists(root / "var/log/journal/0123abcd/system.journal"));
    // The replacement file, which was never found, must survive.
    EXPECT_TRUE(fs::exists(root / "var/crash/replaced.crash"));
    // The journal reached through the link was refused, so it must still be at the link's target
    // outside the root.
    EXPECT_TRUE(fs::exists(outside / "feed/system@1-2-3.journal"));
    EXPECT_EQ(Read(outside / "passwd"), "root:x:0:0");
    // The extra requests follow the table's cases, so their results start at index
    // std::size(cases).
    const size_t extra = std::size(cases);
    EXPECT_EQ(results[extra].why, SystemKept::NotAFile);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(results[extra + 1].why, SystemKept::NotAFile);
    EXPECT_TRUE(fs::is_directory(folder));
    // The ".." name is refused as Outside, and its file stays.
    EXPECT_EQ(results[extra + 2].why, SystemKept::Outside);
    EXPECT_TRUE(fs::exists(root / "etc/x.deb"));
    EXPECT_EQ(results[extra + 3].why, SystemKept::Outside);
}

// A file another program holds open is kept as InUse, while an idle file in the same folder goes.
TEST_F(SystemClean, AFileHeldOpenStays)
{
    const fs::path held = root / "var/cache/apt/archives/partial/downloading.deb";
    const fs::path idle = root / "var/cache/apt/archives/partial/done.deb";
    Write(held);
    Write(idle);
    HoldOpen program(held);
    // Without a confirmed open handle the InUse expectation would prove nothing.
    ASSERT_TRUE(program.Holding());
    const auto results = Clean({{Found(held), Found(idle)}, false});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].why, SystemKept::InUse);
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(results[1].deleted);
}

// The same file goes through the cases in order. The kept cases leave it in place for the next
// one, and the 31-day case, which deletes it, must come last.
TEST_F(SystemClean, TemporaryFilesGoOnlyWhenUntouchedForThirtyDays)
{
    const fs::path file = root / "var/tmp/cache/left.bin";
    Write(file);
    const int64_t now = time(nullptr);
    struct Case {
        int64_t daysLater;
        bool deleted;
    } cases[] = {{0, false}, {29, false}, {31, true}};
    for (const Case& c : cases) {
        // The clock is shifted by whole days of 86400 seconds. At 29 days that is now + 2,505,600
        // seconds, still Recent, while 31 days passes the limit. The lambda reads c by reference,
        // which stays valid while Clean runs.
        setup.now = [&] { return now + c.daysLater * 86400; };
        const auto results = Clean({{Found(file)}, false});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].deleted, c.deleted) << c.daysLater << " days later";
        if (!c.deleted) {
            EXPECT_EQ(results[0].why, SystemKept::Recent) << c.daysLater << " days later";
        }
        EXPECT_EQ(fs::exists(file), !c.deleted) << c.daysLater << " days later";
    }
}

// Every malformed input must end with status 2, no output, a message naming the problem and
// "nothing was removed", and the file still in place. This shows the whole request is read before
// anything is deleted.
TEST_F(SystemClean, RequestsAreReadWholeAndAMalformedOneDoesNothing)
{
    const fs::path file = root / "var/crash/a.crash";
    Write(file);
    const std::string good = removal::SystemRequestText({{Found(file)}, false});
    struct Case {
        const char* name;
        std::string input;
        const char* error;   // part of the message
    } cases[] = {
        {"no method", good.substr(good.find('\n') + 1), "line 1: the input must begin with \"method delete\""},
        {"to the Trash", "method trash\n" + good.substr(good.find('\n') + 1), "never sent to a Trash"},
        {"a bad line after a good one", good + "file 1 2 x /etc/shadow\n", "line 3: a file needs its device"},
        {"an unknown request", good + "run /bin/sh\n", "line 3: unknown request \"run\""},
        {"a NUL in a path", good + "file 1 2 0 /var/crash/a%00b\n", "line 3: a file needs its path"},
        {"a bad escape", good + "file 1 2 0 /var/crash/a%zz\n", "line 3: a file needs its path"},
        {"something after the journal", good + "journal-vacuum\n" + good.substr(good.find('\n') + 1),
         "line 4: nothing may follow"},
        {"a cut-off line", good.substr(0, good.size() - 1), "ends in the middle of a line"},
        {"an empty input", "", "line 1"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        const int status = removal::RunSystemClean(c.input, setup, [&](std::string_view line) { out += line; }, error);
        EXPECT_EQ(status, 2) << c.name;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("nothing was removed"), std::string::npos) << c.name;
        EXPECT_TRUE(fs::exists(file)) << c.name;
    }
    std::string out, error;
    // The well-formed request deletes the file and reports its 5 bytes after the "ready" line.
    EXPECT_EQ(removal::RunSystemClean(good, setup, [&](std::string_view line) { out += line; }, error), 0) << error;
    EXPECT_EQ(out, "ready\ndeleted 5 " + file.string() + "\n");
}

TEST(SystemCleanProtocol, PathsKeepTheirBytesAndLinesRoundTrip)
{
    // The path mixes a space, '%', newline, tab, DEL, a high byte and a carriage return.
    const std::string odd = std::string("/var/tmp/a b%c\nd\te\x7f\xff") + "\r.deb";
    const std::string escaped = removal::EscapeSystemPath(odd);
    // Escaping removes every line and field break, so one path always fits on one line. Unescaping
    // must restore the same bytes.
    EXPECT_EQ(escaped.find_first_of("\n\t\r\x7f"), std::string::npos);
    EXPECT_EQ(removal::UnescapeSystemPath(escaped), odd);

    const removal::SystemRequest request{{{{1, 2}, 1000, odd}, {{3, 4}, 0, "/var/crash/x"}}, true};
    std::string error;
    // The request's text parses back to an equal request, including the odd path.
    EXPECT_EQ(removal::ParseSystemRequest(removal::SystemRequestText(request), error), request) << error;

    const removal::SystemFileResult kept{false, 0, SystemKept::Failed, 13, odd};
    const removal::SystemFileResult deleted{true, 4096, SystemKept::Failed, 0, "/var/crash/x"};
    // The result lines are parsed after "ready". The files and the journal line land in separate
    // members.
    const auto results = removal::ParseSystemResults("ready\n" + removal::SystemResultLine(kept) +
                                                     removal::SystemResultLine(deleted) +
                                                     removal::SystemJournalLine({true, 1536, ""}));
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->files, (std::vector<removal::SystemFileResult>{kept, deleted}));
    EXPECT_EQ(results->journal, (removal::SystemJournalResult{true, 1536, ""}));
    // Output that does not begin with "ready" comes from something else than the helper.
    EXPECT_FALSE(removal::ParseSystemResults("Error executing command as another user: Not authorized\n"));
}

// Sizes use 1024-based units. Only the "Vacuuming done, freed" lines are summed: 8.0M + 512B gives
// 8,388,608 + 512. The per-file "Deleted archived journal" line is not added, or the total would
// double. Text without these words counts as 0.
TEST(SystemCleanJournal, FreedBytesAreSummedFromJournalctlsWords)
{
    struct Case {
        const char* output;
        int64_t bytes;
    } cases[] = {
        {"Vacuuming done, freed 0B of archived journals from /var/log/journal.\n", 0},
        {"Deleted archived journal /var/log/journal/x/system@a.journal (8.0M).\n"
         "Vacuuming done, freed 8.0M of archived journals from /var/log/journal/x.\n"
         "Vacuuming done, freed 512B of archived journals from /run/log/journal.\n",
         8 * 1024 * 1024 + 512},
        {"Vacuuming done, freed 1.5G of archived journals from /var/log/journal.\n", 1536LL * 1024 * 1024},
        {"nothing to say\n", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(removal::JournalFreedBytes(c.output), c.bytes) << c.output;
}

// The journal's clean-up runs journalctl below the root (the tests' own stands in for the
// system's) with its one argument, a fixed environment and no shell.
TEST_F(SystemClean, TheJournalIsVacuumedByItsOwnProgramOnly)
{
    const fs::path program = root / "usr/bin/journalctl";
    const fs::path called = home.Root() / "called.txt";
    // Before the program exists under the root, the failure names it as not installed.
    EXPECT_EQ(removal::VacuumJournal(root.Path().string()).failure, "journalctl is not installed");

    // The script writes its arguments, separated by "|", and its PATH to a file, and reports on
    // stderr. So the freed size is read from that stream.
    Write(program, "#!/bin/sh\nprintf '%s|' \"$@\" >'" + called.string() + "'\nprintf 'PATH=%s\\n' \"$PATH\" >>'" +
                       called.string() + "'\n" +
                       "echo 'Vacuuming done, freed 2.0M of archived journals from /var/log/journal/x.' >&2\n");
    fs::permissions(program, fs::perms(0755));
    const removal::SystemJournalResult result = removal::VacuumJournal(root.Path().string());
    EXPECT_TRUE(result.ran) << result.failure;
    EXPECT_EQ(result.freed, 2 * 1024 * 1024);
    // Exactly one argument is passed, and PATH is a fixed value, not the caller's.
    EXPECT_EQ(Read(called), "--vacuum-time=4weeks|PATH=/usr/sbin:/usr/bin:/sbin:/bin\n");

    // One that anyone may change is not run as root.
    fs::permissions(program, fs::perms(0777));
    // The record is removed first, so its absence afterwards shows the program was not run.
    fs::remove(called);
    const removal::SystemJournalResult refused = removal::VacuumJournal(root.Path().string());
    EXPECT_FALSE(refused.ran);
    EXPECT_NE(refused.failure.find("only root may change"), std::string::npos) << refused.failure;
    EXPECT_FALSE(fs::exists(called));

    fs::permissions(program, fs::perms(0755));
    // The failure carries both the exit status and the program's stderr text.
    Write(program, "#!/bin/sh\necho 'Failed to open journal directory.' >&2\nexit 1\n");
    EXPECT_EQ(removal::VacuumJournal(root.Path().string()).failure,
              "journalctl ended with status 1: Failed to open journal directory.");
}

// The helper programs: the shipped one serves "/", the tests' one their root, and both take
// their request on standard input only.
TEST_F(SystemClean, TheHelperProgramsServeTheirCompiledRoots)
{
    // The input goes through a file on stdin, and stdout and stderr are merged into one output. A
    // helper that does not exit normally reports -1.
    const auto run = [&](const fs::path& helper, const std::string& arguments, const std::string& input) {
        const fs::path in = home.Root() / "in.txt", out = home.Root() / "out.txt";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "'" + helper.string() + "' " + arguments + " <'" + in.string() + "' >'" +
                                    out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out));
    };
    const fs::path shipped = DistFolder() / "velmora-system-clean";
    const fs::path tests = VL_TEST_SYSTEM_HELPER;
    // "--root" prints the compiled root: "/" for the shipped helper.
    EXPECT_EQ(run(shipped, "--root", ""), std::make_pair(0, std::string("/\n")));
    EXPECT_EQ(run(tests, "--root", ""), std::make_pair(0, root.Path().string() + "\n"));
    // A path given as an argument is refused with status 2, because requests come only on stdin.
    EXPECT_EQ(run(tests, "/var/crash/x", "").first, 2);

    const fs::path file = root / "var/crash/a.crash";
    Write(file);
    // With no arguments, the helper reads the request from stdin, deletes the file and prints the
    // same lines as RunSystemClean.
    const auto [status, output] = run(tests, "", removal::SystemRequestText({{Found(file)}, false}));
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ready\ndeleted 5 " + file.string() + "\n");
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
} // namespace vl::test
