/*
 * Tests moving files to the XDG Trash and restoring them. Files are named by FoundFile records
 * from RecordFoundFile, and each record carries device and inode ids. A file that is gone or was
 * replaced since it was recorded is reported per file rather than moved. The tests cover the info
 * file format, fresh trash names when names clash, outcomes within a batch, and the TrashLog calls
 * made around each move. They also cover paths beyond PATH_MAX, sorting folders into trash and
 * non-trash, and using the trash at the top of another file system. TrashMover keeps its place
 * between batches, while MoveToTrash handles one batch per call.
 */
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

// Optionally reads the first line as the header, then splits each line at its first '='. Lines
// without '=' are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> ReadTrashInfo(const fs::path& file, std::string* header = nullptr)
{
    std::ifstream in(file);
    std::map<std::string, std::string> values;
    std::string line;
    if (header) std::getline(in, *header);
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

class TrashTest : public ::testing::Test {
protected:
    test::TestHome home;
    fs::path c = home.MakeDrive('C');
    // The home trash folder; its files and info subfolders are checked directly.
    fs::path trash = home.Home() / ".local/share/Trash";

    // The file at `relative` below drive C:'s folder, found now.
    FoundFile Found(const std::string& relative, const fs::path& anchor = {}) const
    {
        FoundFile file;
        // Records the file's identity at this moment, relative to drive C's folder unless another
        // anchor is given. Taking the record before a file changes lets tests show that the change
        // is detected.
        EXPECT_TRUE(RecordFoundFile((anchor.empty() ? c : anchor).string(), relative, file)) << relative;
        return file;
    }
};

TEST_F(TrashTest, TrashedFileCanBeRestoredFromItsInfo)
{
    // The space and '%' in the name show how the info's Path is percent-encoded: "Report 1%.txt"
    // becomes "Report%201%25.txt".
    const fs::path original = test::TestHome::WriteFile(c / "docs" / "Report 1%.txt", "contents");
    const time_t before = time(nullptr);
    const auto outcomes = MoveToTrash({Found("docs/Report 1%.txt")});
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].trashed) << outcomes[0].error;
    EXPECT_FALSE(fs::exists(original));

    std::ifstream moved(trash / "files" / "Report 1%.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "contents");
    std::string header;
    auto info = ReadTrashInfo(trash / "info" / "Report 1%.txt.trashinfo", &header);
    EXPECT_EQ(header, "[Trash Info]");
    EXPECT_EQ(info["Path"], (c / "docs").string() + "/Report%201%25.txt");
    tm when {};
    ASSERT_NE(strptime(info["DeletionDate"].c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr) << info["DeletionDate"];
    // "YYYY-MM-DDTHH:MM:SS" has 19 characters, so no zone or fraction follows the seconds.
    EXPECT_EQ(info["DeletionDate"].size(), 19u);
    // Lets mktime decide daylight saving for the parsed local time before it is compared with the
    // time read just before the move.
    when.tm_isdst = -1;
    EXPECT_LE(std::abs(difftime(mktime(&when), before)), 5.0) << "a local time of the deletion";
}

TEST_F(TrashTest, SameNamesGetFreshTrashNames)
{
    // Batches as separate calls, and as one removal's mover that goes on where it stopped.
    for (const bool oneMover : {false, true}) {
        SCOPED_TRACE(oneMover ? "one mover" : "separate calls");
        // Clears the trash so both rounds start from the same names.
        fs::remove_all(trash);
        TrashMover mover;
        auto move = [&](const std::vector<FoundFile>& files) { return oneMover ? mover.Move(files) : MoveToTrash(files); };
        for (const char* folder : {"a", "b", "c"}) test::TestHome::WriteFile(c / folder / "x.log", folder);
        const auto batch = move({Found("a/x.log"), Found("b/x.log")});
        // The second x.log gets "x.log.2".
        ASSERT_TRUE(batch[0].trashed && batch[1].trashed);
        // A file left without its info still holds its name, also the one a search would go on at.
        test::TestHome::WriteFile(trash / "files" / "x.log.3", "orphan");
        ASSERT_TRUE(move({Found("c/x.log")})[0].trashed);

        test::TestHome::WriteFile(trash / "files" / "y.txt", "orphan");
        test::TestHome::WriteFile(c / "y.txt", "new");
        // The orphan y.txt pushes the new one to y.txt.2.
        ASSERT_TRUE(move({Found("y.txt")})[0].trashed);

        const struct {
            const char* trashName;
            fs::path original;
        } expected[] = {{"x.log", c / "a" / "x.log"},
                        {"x.log.2", c / "b" / "x.log"},
                        {"x.log.4", c / "c" / "x.log"},
                        {"y.txt.2", c / "y.txt"}};
        for (const auto& e : expected) {
            SCOPED_TRACE(e.trashName);
            EXPECT_TRUE(fs::exists(trash / "files" / e.trashName));
            EXPECT_EQ(ReadTrashInfo(trash / "info" / (std::string(e.trashName) + ".trashinfo"))["Path"],
                      e.original.string());
        }
        // Orphans keep their contents and gain no info files.
        EXPECT_FALSE(fs::exists(trash / "info" / "x.log.3.trashinfo"));
        EXPECT_FALSE(fs::exists(trash / "info" / "y.txt.trashinfo"));
        std::ifstream orphan(trash / "files" / "x.log.3");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(orphan), {}), "orphan");
    }
}

TEST_F(TrashTest, BatchReportsEachFileOnItsOwn)
{
    test::TestHome::WriteFile(c / "one.txt", "1");
    test::TestHome::WriteFile(c / "two.txt", "2");
    test::TestHome::WriteFile(c / "vanished.txt", "3");
    test::TestHome::WriteFile(c / "renewed.txt", "4");
    // Recorded before the changes below, so these records describe files that then go away or are
    // replaced.
    const FoundFile vanished = Found("vanished.txt");
    const FoundFile renewed = Found("renewed.txt");
    fs::remove(c / "vanished.txt");
    // A name differing only in case does not count as the vanished file: it reports Gone with
    // ENOENT's text and stays.
    test::TestHome::WriteFile(c / "VANISHED.TXT", "a case variant stays where it is");
    fs::rename(c / "renewed.txt", c / "renewed.kept");   // keeps its inode from being reused
    test::TestHome::WriteFile(c / "renewed.txt", "another file of the same name");
    FoundFile root = Found("one.txt");
    // With an empty relative path the record names drive C's folder itself, which is refused with
    // EPERM.
    root.relative.clear();

    // Five files in one batch give five outcomes in the same order; one failure does not stop the
    // rest.
    const auto outcomes = MoveToTrash({Found("one.txt"), vanished, renewed, Found("two.txt"), root});
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_TRUE(outcomes[0].trashed);
    EXPECT_TRUE(outcomes[0].errorText.empty());
    EXPECT_EQ(outcomes[1].state, FoundState::Gone);
    EXPECT_EQ(outcomes[1].errorText, SystemErrorText(ENOENT));
    // Same name, but a different inode than the one recorded, so the file is reported as Replaced
    // and left alone.
    EXPECT_EQ(outcomes[2].state, FoundState::Replaced);
    EXPECT_TRUE(outcomes[3].trashed);
    EXPECT_FALSE(outcomes[4].trashed) << "a drive root stays where it is";
    EXPECT_EQ(outcomes[4].error, EPERM);
    for (size_t i : {1u, 2u, 4u}) EXPECT_FALSE(outcomes[i].trashed);
    EXPECT_TRUE(fs::exists(c / "VANISHED.TXT"));
    EXPECT_TRUE(fs::exists(c / "renewed.txt"));
    EXPECT_TRUE(fs::is_directory(c));
    EXPECT_TRUE(fs::exists(trash / "files" / "two.txt"));
    // Only the two files actually moved left info files.
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 2);
    // An empty batch gives an empty list of outcomes.
    EXPECT_TRUE(MoveToTrash({}).empty());
}

TEST_F(TrashTest, FailedMoveLeavesNoInfoBehind)
{
    test::TestHome::WriteFile(c / "first.txt", "1");
    ASSERT_TRUE(MoveToTrash({Found("first.txt")})[0].trashed);
    // The trash cannot go into itself: the rename fails after the info was written.
    const auto outcome = MoveToTrash({Found(".local/share/Trash", home.Home())})[0];
    EXPECT_FALSE(outcome.trashed);
    EXPECT_EQ(outcome.state, FoundState::Same);
    EXPECT_NE(outcome.error, 0);
    EXPECT_EQ(outcome.errorText, SystemErrorText(outcome.error));
    EXPECT_TRUE(fs::exists(trash / "files" / "first.txt"));
    // The only info left is the one from the earlier successful move.
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 1);
}

// The journal of removals hears of each move before it happens, while the file is still where
// it was and its name in the Trash is free; of a move that then fails, with no info left behind;
// and of a name that another program's trashing takes in between, after which the file gets the
// next one.
TEST_F(TrashTest, TheLogHearsOfEveryMoveBeforeItHappens)
{
    // A TrashLog that checks what must hold when it is told of a move. The file must still be in
    // place, and the trash name must be free in both files and info. Calls are recorded as text
    // for comparison afterwards.
    struct Log : TrashLog {
        fs::path trash;
        std::function<void(const TrashedFile&)> interfere;
        std::vector<std::string> calls;
        void Moving(const TrashedFile& file, const std::string& date) override
        {
            EXPECT_TRUE(fs::exists(file.originalPath)) << file.originalPath;
            EXPECT_FALSE(fs::exists(trash / "files" / file.trashName)) << file.trashName;
            EXPECT_FALSE(fs::exists(trash / "info" / (file.trashName + ".trashinfo"))) << file.trashName;
            EXPECT_EQ(date.size(), 19u);
            calls.push_back("moving " + file.trashName);
            // std::exchange empties interfere before calling it, so the interference happens on
            // the first move only.
            if (interfere) std::exchange(interfere, nullptr)(file);
        }
        void NotMoved(const TrashedFile& file) override { calls.push_back("not moved " + file.trashName); }
    } log;
    log.trash = trash;
    TrashMover mover;
    // Each move starts with an empty call list and returns the outcome of its single file.
    auto move = [&](const FoundFile& file) {
        log.calls.clear();
        return mover.Move({file}, &log)[0];
    };

    test::TestHome::WriteFile(c / "x.log", "x");
    TrashOutcome outcome = move(Found("x.log"));
    EXPECT_TRUE(outcome.trashed);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"moving x.log"}));
    EXPECT_EQ(outcome.where.trashName, "x.log");
    // The trashed file has the id of the file recorded at the start, so it was moved in place
    // rather than copied.
    EXPECT_EQ(outcome.where.id, Found("x.log", trash / "files").id);

    // The name is taken either in info, where the info file collides, or in files, where the
    // rename target exists. Either way the log hears "not moved" and the move retries under the
    // next name.
    const struct {
        const char* name;
        const char* takenIn;   // where another program puts a file of the same name meanwhile
    } races[] = {{"y.txt", "info"}, {"z.dat", "files"}};
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        test::TestHome::WriteFile(c / race.name, race.name);
        log.interfere = [&](const TrashedFile& file) {
            const std::string taken = std::string(race.takenIn) == "info" ? file.trashName + ".trashinfo" : file.trashName;
            test::TestHome::WriteFile(trash / race.takenIn / taken, "another program's");
        };
        outcome = move(Found(race.name));
        ASSERT_TRUE(outcome.trashed) << outcome.errorText;
        const std::string second = std::string(race.name) + ".2";
        EXPECT_EQ(log.calls, (std::vector<std::string>{"moving " + std::string(race.name),
                                                       "not moved " + std::string(race.name), "moving " + second}));
        EXPECT_EQ(outcome.where.trashName, second);
        EXPECT_EQ(test::TestHome::ReadFile(trash / "files" / second), race.name);
        const fs::path other = std::string(race.takenIn) == "info" ? trash / "info" / (std::string(race.name) + ".trashinfo")
                                                                  : trash / "files" / race.name;
        // The other program's file keeps its contents.
        EXPECT_EQ(test::TestHome::ReadFile(other), "another program's");
    }
    EXPECT_FALSE(fs::exists(trash / "info/z.dat.trashinfo")) << "the info of the move that failed went with it";

    // A move the system refuses (the trash cannot go into itself).
    const size_t infos = size_t(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()));
    outcome = move(Found(".local/share/Trash", home.Home()));
    EXPECT_FALSE(outcome.trashed);
    // The trash name is the last component of the moved folder's path.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"moving Trash", "not moved Trash"}));
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator())), infos);
}

// A file below folders whose path is longer than PATH_MAX: the walk reaches it name by name, and
// so do the move to the Trash and the way back, which re-creates the folder that went meanwhile.
TEST_F(TrashTest, PathsLongerThanPathMaxGoAndComeBack)
{
    // 24 folders of 200-character names make a relative path of 24 × 201 = 4824 characters. They
    // are created and opened relative to a held descriptor, one level at a time, so no call is
    // given the whole path.
    const std::string part(200, 'd');
    std::string relative;
    int folder = ::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int depth = 0; depth < 24; ++depth) {
        ASSERT_EQ(::mkdirat(folder, part.c_str(), 0700), 0);
        const int next = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        relative += part + "/";
    }
    const int fd = ::openat(folder, "deep.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "far down", 8), 8);
    ::close(fd);
    struct stat st {}, top {};
    ASSERT_EQ(::fstatat(folder, "deep.tmp", &st, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::stat(c.c_str(), &top), 0);
    // Built field by field from the stat results: base folder, its device and inode, relative
    // path, and the file's own device and inode.
    const FoundFile found{c.string(), {uint64_t(top.st_dev), uint64_t(top.st_ino)}, relative + "deep.tmp",
                          {uint64_t(st.st_dev), uint64_t(st.st_ino)}};
    // The full path is longer than PATH_MAX, so the move must work without ever naming the file by
    // its full path.
    ASSERT_GT(c.string().size() + found.relative.size(), size_t(PATH_MAX));

    const TrashOutcome outcome = MoveToTrash({found})[0];
    ASSERT_TRUE(outcome.trashed) << outcome.errorText;
    EXPECT_EQ(outcome.where.originalPath, c.string() + "/" + found.relative);
    // The file is no longer in the deepest folder.
    EXPECT_NE(::fstatat(folder, "deep.tmp", &st, AT_SYMLINK_NOFOLLOW), 0);
    // The deepest folder, left empty, is cleared away before the file comes back.
    const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    // Removing the empty deepest folder means the restore has to create it again.
    ASSERT_EQ(::unlinkat(parent, part.c_str(), AT_REMOVEDIR), 0);

    const RestoreOutcome back = RestoreFromTrash(outcome.where);
    EXPECT_EQ(back.state, RestoreState::Restored) << SystemErrorText(back.error);
    folder = ::openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    char bytes[16] = {};
    const int restored = ::openat(folder, "deep.tmp", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(::read(restored, bytes, sizeof bytes), 8);
    EXPECT_STREQ(bytes, "far down");
    // A successful restore empties both the files and the info folders.
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    ::close(restored);
    ::unlinkat(folder, "deep.tmp", 0);
    ::close(folder);
    // Down from the deepest, so the home's clean-up meets no path it cannot name.
    int at = parent;
    // Climbs one level per step and removes the folder below each time, until only the top folder
    // is left.
    for (int depth = 23; depth > 0; --depth) {
        const int up = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::unlinkat(at, part.c_str(), AT_REMOVEDIR);
        ::close(at);
        at = up;
    }
    ::unlinkat(at, part.c_str(), AT_REMOVEDIR);
    ::close(at);
}

TEST_F(TrashTest, PlaceInTrashKnowsEveryKindOfTrashFolder)
{
    fs::create_directories(trash / "files" / "folder");
    fs::create_directories(trash / "info");
    const std::string uid = std::to_string(getuid());
    fs::create_directories(c / (".Trash-" + uid) / "files" / "deep");
    fs::create_directories(c / ".Trash" / uid / "files");
    fs::create_directories(c / ".Trash-abc" / "files");
    // The home trash reached through a link is the home trash still.
    fs::create_symlink(trash, c / "trash-link");
    // The home trash and every folder below it count as inside the trash, but only its files
    // folder is the files folder. On a drive, .Trash-<uid> and .Trash/<uid> work the same way. A
    // .Trash- folder with a name other than the user's id counts as neither.
    const struct {
        fs::path folder;
        bool inTrash, isFilesFolder;
    } cases[] = {
        {trash / "files", true, true},
        {trash / "files" / "folder", true, false},
        {trash / "info", true, false},
        {trash, true, false},
        {c / (".Trash-" + uid) / "files", true, true},
        {c / (".Trash-" + uid) / "files" / "deep", true, false},
        {c / ".Trash" / uid / "files", true, true},
        {c / ".Trash-abc" / "files", false, false},
        {c, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.folder);
        const fs::path resolved = fs::canonical(k.folder);
        const TrashPlace place = PlaceInTrash(resolved.string());
        EXPECT_EQ(place.inTrash, k.inTrash);
        EXPECT_EQ(place.isFilesFolder, k.isFilesFolder);
    }
    // Resolved through the link, the home trash's files folder is still recognised.
    EXPECT_TRUE(PlaceInTrash(fs::canonical(c / "trash-link" / "files").string()).isFilesFolder);
}

TEST_F(TrashTest, FileOnAnotherFileSystemGoesToTheTrashAtItsTop)
{
    struct stat shm {}, homeStat {};
    // Skips unless /dev/shm exists, is writable, and is on a different device from the home.
    if (stat("/dev/shm", &shm) != 0 || stat(home.Home().c_str(), &homeStat) != 0 || shm.st_dev == homeStat.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    char pattern[] = "/dev/shm/vltrash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path topTrash = fs::path("/dev/shm") / (".Trash-" + std::to_string(getuid()));
    // The cleanup removes the whole top-level trash only if this test created it; otherwise it
    // removes just this file and its info.
    const bool hadTopTrash = fs::exists(topTrash);
    const std::string name = folder.filename().string() + ".txt";
    // Cleaning up in a destructor runs even when an ASSERT ends the test early.
    struct CleanUp {
        fs::path folder, topTrash, name;
        bool removeTrash;
        ~CleanUp()
        {
            std::error_code ec;
            fs::remove_all(folder, ec);
            if (removeTrash) {
                fs::remove_all(topTrash, ec);
            } else {
                fs::remove(topTrash / "files" / name, ec);
                fs::remove(topTrash / "info" / (name.string() + ".trashinfo"), ec);
            }
        }
    } cleanUp{folder, topTrash, name, !hadTopTrash};

    test::TestHome::WriteFile(folder / name, "elsewhere");
    // Reached through a link on the home file system: the trash is chosen from where the file
    // really lies, and names it relative to the top of that file system.
    const fs::path link = home.Root() / "shm-link";
    fs::create_symlink(folder, link);
    // Found through the link in the home, but the trash is chosen by where the file really lies.
    const auto outcome = MoveToTrash({Found(name, link)})[0];
    ASSERT_TRUE(outcome.trashed) << outcome.errorText;
    EXPECT_TRUE(fs::exists(topTrash / "files" / name));
    // The info's Path is relative to the top of /dev/shm: the temporary folder's name, then the
    // file name.
    EXPECT_EQ(ReadTrashInfo(topTrash / "info" / (name + ".trashinfo"))["Path"], folder.filename().string() + "/" + name);
    EXPECT_FALSE(fs::exists(trash / "files" / name)) << "never copied to the home trash";
    if (!hadTopTrash) {
        // A top-level trash created here gets mode 0700.
        EXPECT_EQ(fs::status(topTrash).permissions(), fs::perms(0700));
    }
}

} // namespace
} // namespace vl::platform
