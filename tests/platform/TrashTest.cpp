#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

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
    fs::path h = home.MapDrive('H', home.Home());
    fs::path trash = home.Home() / ".local/share/Trash";
};

TEST_F(TrashTest, TrashedFileCanBeRestoredFromItsInfo)
{
    const fs::path original = test::TestHome::WriteFile(c / "docs" / "Report 1%.txt", "contents");
    const time_t before = time(nullptr);
    const auto outcomes = MoveToTrash({"c:\\DOCS\\report 1%.TXT"});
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
    EXPECT_EQ(info["DeletionDate"].size(), 19u);
    when.tm_isdst = -1;
    EXPECT_LE(std::abs(difftime(mktime(&when), before)), 5.0) << "a local time of the deletion";
}

TEST_F(TrashTest, SameNamesGetFreshTrashNames)
{
    for (const char* folder : {"a", "b", "c"}) test::TestHome::WriteFile(c / folder / "x.log", folder);
    const auto batch = MoveToTrash({"C:\\a\\x.log", "C:\\b\\x.log"});
    ASSERT_TRUE(batch[0].trashed && batch[1].trashed);
    ASSERT_TRUE(MoveToTrash({"C:\\c\\x.log"})[0].trashed);

    // A file left without its info still holds its name.
    test::TestHome::WriteFile(trash / "files" / "y.txt", "orphan");
    test::TestHome::WriteFile(c / "y.txt", "new");
    ASSERT_TRUE(MoveToTrash({"C:\\y.txt"})[0].trashed);

    const struct {
        const char* trashName;
        fs::path original;
    } expected[] = {{"x.log", c / "a" / "x.log"},
                    {"x.log.2", c / "b" / "x.log"},
                    {"x.log.3", c / "c" / "x.log"},
                    {"y.txt.2", c / "y.txt"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.trashName);
        EXPECT_TRUE(fs::exists(trash / "files" / e.trashName));
        EXPECT_EQ(ReadTrashInfo(trash / "info" / (std::string(e.trashName) + ".trashinfo"))["Path"], e.original.string());
    }
    EXPECT_FALSE(fs::exists(trash / "info" / "y.txt.trashinfo"));
}

TEST_F(TrashTest, BatchReportsEachPathOnItsOwn)
{
    test::TestHome::WriteFile(c / "one.txt", "1");
    test::TestHome::WriteFile(c / "two.txt", "2");
    const auto outcomes =
        MoveToTrash({"C:\\one.txt", "C:\\vanished.txt", "Q:\\off-drive.txt", "C:\\two.txt", "C:\\"});
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_TRUE(outcomes[0].trashed);
    EXPECT_TRUE(outcomes[0].error.empty());
    for (size_t i : {1u, 2u}) {
        EXPECT_FALSE(outcomes[i].trashed);
        EXPECT_EQ(outcomes[i].error, SystemErrorText(ENOENT));
    }
    EXPECT_TRUE(outcomes[3].trashed);
    EXPECT_FALSE(outcomes[4].trashed) << "a drive root stays where it is";
    EXPECT_FALSE(outcomes[4].error.empty());
    EXPECT_TRUE(fs::is_directory(c));
    EXPECT_TRUE(fs::exists(trash / "files" / "two.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 2);
    EXPECT_TRUE(MoveToTrash({}).empty());
}

TEST_F(TrashTest, FailedMoveLeavesNoInfoBehind)
{
    test::TestHome::WriteFile(c / "first.txt", "1");
    ASSERT_TRUE(MoveToTrash({"C:\\first.txt"})[0].trashed);
    // The trash cannot go into itself: the rename fails after the info was written.
    const auto outcome = MoveToTrash({"H:\\.local\\share\\Trash"})[0];
    EXPECT_FALSE(outcome.trashed);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(fs::exists(trash / "files" / "first.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(trash / "info"), fs::directory_iterator()), 1);
}

TEST_F(TrashTest, IsInTrashKnowsEveryKindOfTrashFolder)
{
    test::TestHome::WriteFile(c / "gone.txt", "x");
    ASSERT_TRUE(MoveToTrash({"C:\\gone.txt"})[0].trashed);
    const uid_t uid = getuid();
    const std::string top = ".Trash-" + std::to_string(uid);
    test::TestHome::WriteFile(c / top / "files" / "y", "x");
    test::TestHome::WriteFile(c / ".Trash" / std::to_string(uid) / "files" / "z", "x");
    const struct {
        std::string path;
        bool inTrash;
    } cases[] = {
        {"H:\\.local\\share\\Trash\\files\\gone.txt", true},
        {"h:\\.LOCAL\\SHARE\\trash\\FILES\\GONE.TXT", true},
        {"H:\\.local\\share\\Trash\\info\\gone.txt.trashinfo", true},
        {"H:\\.local\\share\\Trash", false},
        {"H:\\.local\\share\\Trashcan\\x", false},
        {"C:\\" + top + "\\files\\y", true},
        {"C:\\.Trash\\" + std::to_string(uid) + "\\files\\z", true},
        {"C:\\.Trash-abc\\files\\y", false},
        {"C:\\gone.txt", false},
        {"Q:\\.Trash-0\\files\\y", false},
    };
    for (const auto& k : cases) EXPECT_EQ(IsInTrash(k.path), k.inTrash) << k.path;
}

TEST_F(TrashTest, FileOnAnotherFileSystemGoesToTheTrashAtItsTop)
{
    struct stat shm {}, homeStat {};
    if (stat("/dev/shm", &shm) != 0 || stat(home.Home().c_str(), &homeStat) != 0 || shm.st_dev == homeStat.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    char pattern[] = "/dev/shm/vltrash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path topTrash = fs::path("/dev/shm") / (".Trash-" + std::to_string(getuid()));
    const bool hadTopTrash = fs::exists(topTrash);
    const std::string name = folder.filename().string() + ".txt";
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

    home.MapDrive('S', folder);
    test::TestHome::WriteFile(folder / name, "elsewhere");
    const auto outcome = MoveToTrash({"S:\\" + name})[0];
    ASSERT_TRUE(outcome.trashed) << outcome.error;
    EXPECT_TRUE(fs::exists(topTrash / "files" / name));
    EXPECT_EQ(ReadTrashInfo(topTrash / "info" / (name + ".trashinfo"))["Path"], (folder / name).string());
    EXPECT_FALSE(fs::exists(trash / "files" / name)) << "never copied to the home trash";
    if (!hadTopTrash) {
        EXPECT_EQ(fs::status(topTrash).permissions(), fs::perms(0700));
    }
}

} // namespace
} // namespace vl::platform
