/*
 * Tests a layer that gives drive-letter paths such as "c:\\DOCS\\report.txt" their meaning on the
 * host: each component is matched without regard to case, attributes come from permissions and
 * file kinds, times become 100-nanosecond counts since 1601, and failures carry the text of an
 * errno value. Every test gets a fresh TestHome with drives C and D made as host folders. E and Q
 * are never mapped, so they stand for absent drives. Whole-file writes are checked to go through a
 * temporary that replaces the target.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Walk.h"
#include "support/DiskFull.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public ::testing::Test {
protected:
    test::TestHome home;
    // Members are built in declaration order, so `home` exists before the drive folders are made
    // in it.
    fs::path c = home.MakeDrive('C');
    fs::path d = home.MakeDrive('D');
};

TEST_F(FileSystemTest, PathsResolveOnTheirDriveInAnyLetterCase)
{
    test::TestHome::WriteFile(c / "Docs" / "Report.TXT", "twelve bytes");
    test::TestHome::WriteFile(d / "data.bin", std::string("a\0b", 3));

    // Both the drive letter and each component are matched without case, so "DOCS" reaches the
    // folder stored as "Docs".
    const auto info = GetFileInfo("c:\\DOCS\\report.txt");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Report.TXT") << "the name as stored, not as asked";
    EXPECT_EQ(info->size, 12u);
    // The zero byte in the middle checks that the read is not cut short at a NUL.
    EXPECT_EQ(ReadWholeFile("d:\\DATA.BIN"), std::string("a\0b", 3));
    EXPECT_TRUE(GetFileInfo("C:\\"));

    std::string error;
    EXPECT_FALSE(GetFileInfo("E:\\data.bin")) << "E: is not mapped";
    EXPECT_FALSE(ReadWholeFile("E:\\data.bin", &error));
    // An unmapped drive fails like a missing file, with the ENOENT text.
    EXPECT_EQ(error, SystemErrorText(ENOENT));
    EXPECT_EQ(GetFileAttributes("C:\\Docs\\missing.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystemTest, AttributesAgreeBetweenInfoAndListing)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        uint32_t expected;
        bool needsRoot = false;
    };
    // Expected attributes by kind: a regular file carries ARCHIVE, mode 0444 adds READONLY, a
    // leading dot adds HIDDEN, a folder is DIRECTORY, and a FIFO or a symlink is SYSTEM without
    // ARCHIVE.
    const Case cases[] = {
        {"plain.txt", [](const fs::path& p) { test::TestHome::WriteFile(p, "x"); }, FILE_ATTRIBUTE_ARCHIVE},
        {"locked.txt",
         [](const fs::path& p) {
             test::TestHome::WriteFile(p, "x");
             chmod(p.c_str(), 0444);
         },
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {".hidden", [](const fs::path& p) { test::TestHome::WriteFile(p, "x"); },
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, FILE_ATTRIBUTE_DIRECTORY},
        {".config", [](const fs::path& p) { fs::create_directory(p); },
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, FILE_ATTRIBUTE_SYSTEM},
        {"link", [](const fs::path& p) { fs::create_directory_symlink(p.parent_path() / "folder", p); },
         FILE_ATTRIBUTE_SYSTEM},
        // Root may write someone else's file, so only the owner makes it "system".
        {"foreign.txt",
         [](const fs::path& p) {
             test::TestHome::WriteFile(p, "x");
             // Giving the file to another owner needs root, so this case runs only with an
             // effective uid of 0.
             ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
         },
         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, true},
    };
    const fs::path folder = c / "attrs";
    fs::create_directory(folder);
    std::set<std::string> made;
    for (const Case& k : cases) {
        // Skipped cases are also kept out of `made`, so the listing comparison below still holds
        // without root.
        if (k.needsRoot && geteuid() != 0) continue;
        k.make(folder / k.name);
        made.insert(k.name);
    }
    // A host name containing a backslash cannot be written in a drive path, so the listing must
    // leave it out. It is not added to `made`.
    test::TestHome::WriteFile(folder / "back\\slash", "cannot be named in a Windows path");

    std::vector<FileEntry> listed;
    ASSERT_TRUE(ListFolder("C:\\ATTRS", listed));
    std::set<std::string> names;
    for (const FileEntry& e : listed) names.insert(e.name);
    EXPECT_EQ(names, made) << "hidden entries included, \".\", \"..\" and the backslash name left out";

    for (const Case& k : cases) {
        if (!made.count(k.name)) continue;
        SCOPED_TRACE(k.name);
        // The single-file query and the folder listing must report the same attributes for every
        // name that was made.
        EXPECT_EQ(GetFileAttributes(std::string("C:\\attrs\\") + k.name), k.expected);
        for (const FileEntry& e : listed)
            if (e.name == k.name) {
                EXPECT_EQ(e.attributes, k.expected);
            }
    }
    std::vector<FileEntry> none;
    // Listing fails for a path that names a file and for one that does not exist.
    EXPECT_FALSE(ListFolder("C:\\attrs\\plain.txt", none));
    EXPECT_FALSE(ListFolder("C:\\nothing", none));
}

TEST_F(FileSystemTest, ClearingReadOnlyGivesTheOwnerWritePermission)
{
    const fs::path file = test::TestHome::WriteFile(c / "ro.txt", "x");
    chmod(file.c_str(), 0444);
    // Clearing READONLY with 0 must add the owner's write bit. ARCHIVE still comes back afterwards
    // because the file is regular.
    ASSERT_TRUE(SetFileAttributes("C:\\RO.TXT", 0));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::owner_write);
    EXPECT_EQ(GetFileAttributes("C:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_TRUE(SetFileAttributes("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("C:\\ro.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(SetFileAttributes("C:\\gone.txt", 0));
}

TEST_F(FileSystemTest, TimesCountHundredNanosecondsSince1601)
{
    // The offset from 1601 to 1970 is 11644473600 seconds times 10^7. For (1, 999), one second
    // adds 10,000,000 and 999 ns truncates to 9 units.
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000ull);
    EXPECT_EQ(FileTimeFromUnix(1, 999), 116444736010000009ull);
    // One second before 1601 would be negative, so it clamps to 0.
    EXPECT_EQ(FileTimeFromUnix(-11644473601, 0), 0u) << "before 1601 there is no file time";

    const fs::path file = test::TestHome::WriteFile(c / "dated.txt", "x");
    const timespec times[2] = {{1000000000, 500}, {1234567890, 123456789}};   // access, modification
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const auto info = GetFileInfo("C:\\dated.txt");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->accessed, FileTimeFromUnix(1000000000, 500));
    // 1234567890 s × 10^7 = 12345678900000000, plus the offset gives 128790414900000000. The
    // 123456789 ns truncate to 1234567 units, giving the expected value.
    EXPECT_EQ(info->modified, 128790414901234567ull);
    // A file system without birth times reports none; one with them reports about now.
    if (info->created != 0) {
        const int64_t apart = int64_t(info->created) - int64_t(FileTimeFromUnix(time(nullptr), 0));
        // 600 × 10^7 units is ten minutes, enough slack for a slow run.
        EXPECT_LT(std::llabs(apart), 600 * 10000000ll);
    }
}

TEST_F(FileSystemTest, FindFirstFileMatchesWildcardsIgnoringCase)
{
    for (const char* name : {"a.txt", "B.log", "ab.dat"}) test::TestHome::WriteFile(c / "dir" / name, "x");
    test::TestHome::WriteFile(c / "dotless" / "README", "x");
    const struct {
        const char* pattern;
        const char* found;   // nullptr: nothing found
    } cases[] = {
        {"C:\\dir\\*.TXT", "a.txt"},
        {"c:\\DIR\\b*", "B.log"},
        {"C:\\dir\\?.log", "B.log"},
        {"C:\\dir\\a?.*", "ab.dat"},
        {"C:\\dir\\*b*.d?t", "ab.dat"},
        {"C:\\dotless\\*.*", "README"},
        {"C:\\dir\\A.TXT", "a.txt"},
        {"C:\\dir\\*.zip", nullptr},
        {"C:\\dir\\??.log", nullptr},
        {"C:\\nowhere\\*", nullptr},
        {"E:\\dir\\*", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.pattern);
        const auto found = FindFirstFile(k.pattern);
        if (!k.found) {
            EXPECT_FALSE(found);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->name, k.found);
        }
    }
    // A wildcard directly under the drive root is searched as well.
    EXPECT_TRUE(FindFirstFile("C:\\*")) << "the root of a drive can be searched";
}

TEST_F(FileSystemTest, ProbeRenameNeverReplacesAFile)
{
    const fs::path a = test::TestHome::WriteFile(c / "a.dat", "first");
    const fs::path b = test::TestHome::WriteFile(c / "b.dat", "second");
    std::string error;
    // "B.DAT" resolves to the existing "b.dat", so the rename is refused with EEXIST and neither
    // file changes.
    EXPECT_FALSE(RenameNoReplace("C:\\a.dat", "C:\\B.DAT", &error));
    EXPECT_EQ(error, SystemErrorText(EEXIST));
    EXPECT_EQ(test::TestHome::ReadFile(a), "first");
    EXPECT_EQ(test::TestHome::ReadFile(b), "second");

    ASSERT_TRUE(RenameNoReplace("C:\\a.dat", "C:\\probe.tmp"));
    EXPECT_FALSE(fs::exists(a));
    // Renaming to a free name and back must succeed and leave the contents intact.
    ASSERT_TRUE(RenameNoReplace("C:\\probe.tmp", "C:\\a.dat"));
    EXPECT_EQ(test::TestHome::ReadFile(a), "first");
    EXPECT_FALSE(RenameNoReplace("C:\\missing", "C:\\x", &error));
    EXPECT_EQ(error, SystemErrorText(ENOENT));
}

TEST_F(FileSystemTest, FolderAndFileCallsReportTheSystemError)
{
    std::string error;
    ASSERT_TRUE(CreateFolder("C:\\New"));
    EXPECT_TRUE(fs::is_directory(c / "New"));
    // "new" resolves to the "New" just made, so the second create fails with EEXIST.
    EXPECT_FALSE(CreateFolder("C:\\new", &error));
    EXPECT_EQ(error, SystemErrorText(EEXIST));
    test::TestHome::WriteFile(c / "New" / "f", "x");
    EXPECT_FALSE(RemoveFolder("C:\\new", &error));
    EXPECT_EQ(error, SystemErrorText(ENOTEMPTY));
    EXPECT_TRUE(DeleteFile("C:\\NEW\\F"));
    EXPECT_FALSE(DeleteFile("C:\\new\\f", &error));
    EXPECT_EQ(error, SystemErrorText(ENOENT));
    EXPECT_TRUE(RemoveFolder("C:\\new"));
    EXPECT_FALSE(fs::exists(c / "New"));
    // SystemErrorText gives the system's own message for the code, not just the number.
    EXPECT_NE(SystemErrorText(ENOENT).find("No such file"), std::string::npos);
}

TEST_F(FileSystemTest, GetTempFileNameCreatesDistinctEmptyFiles)
{
    fs::create_directory(c / "Temp");
    std::set<std::string> seen;
    // The same folder is spelled three ways. The result keeps the folder as given and adds one
    // backslash only when it is missing.
    for (const std::string folder : {"C:\\temp", "C:\\temp\\", "C:\\TEMP"}) {
        const auto path = GetTempFileName(folder, "vlp");
        ASSERT_TRUE(path);
        const std::string expectedStart = folder + (folder.back() == '\\' ? "" : "\\") + "vlp";
        ASSERT_EQ(path->substr(0, expectedStart.size()), expectedStart);
        const std::string name = path->substr(path->rfind('\\') + 1);
        ASSERT_GT(name.size(), 7u);
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        // Between the three-letter prefix and ".tmp" only upper-case hex digits may appear. The
        // size check above ensures at least one.
        EXPECT_EQ(name.substr(3, name.size() - 7).find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
        EXPECT_TRUE(seen.insert(name).second) << "names repeat: " << name;
        // Each name must exist on the host as an empty file, so it is reserved and not only named.
        EXPECT_EQ(fs::file_size(c / "Temp" / name), 0u);
    }
    EXPECT_FALSE(GetTempFileName("C:\\no such folder", "vlp"));
}

TEST_F(FileSystemTest, WriteWholeFileReplacesAtomically)
{
    const fs::path target = test::TestHome::WriteFile(c / "settings.ini", "old contents");
    chmod(target.c_str(), 0640);
    // The stream holds the old inode. Had the file been rewritten in place, it would read "new".
    std::ifstream reader(target, std::ios::binary);   // opened before the write

    ASSERT_TRUE(WriteWholeFile("C:\\SETTINGS.INI", "new"));
    EXPECT_EQ(test::TestHome::ReadFile(target), "new");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old contents")
        << "the old file must be replaced, not rewritten in place";
    // The replacement keeps the target's 0640 mode rather than taking the creating process's
    // default.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    ASSERT_TRUE(WriteWholeFile("C:\\fresh.txt", ""));
    EXPECT_TRUE(fs::exists(c / "fresh.txt"));
    // Exactly settings.ini and fresh.txt remain in the drive folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(c), fs::directory_iterator()), 2) << "no temporary file left";
}

TEST_F(FileSystemTest, WriteWholeFileKeepsTheOldFileWhenTheDiskIsFull)
{
    const fs::path target = test::TestHome::WriteFile(c / "big.dat", "keep me");
    // A file-size limit fails the write the way a full disk does, without needing one.
    std::string error;
    bool written = true;
    {
        // The block confines DiskFull to the one write, so the checks that follow read and list
        // files normally.
        test::DiskFull full;
        ASSERT_TRUE(full.Active());
        written = WriteWholeFile("C:\\big.dat", std::string(100000, 'x'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(error, SystemErrorText(EFBIG));
    EXPECT_EQ(test::TestHome::ReadFile(target), "keep me");
    // Only big.dat remains: the partial temporary is gone and the target still holds its old
    // bytes.
    EXPECT_EQ(std::distance(fs::directory_iterator(c), fs::directory_iterator()), 1) << "the temporary file is removed";
    EXPECT_FALSE(WriteWholeFile("C:\\no folder\\x.txt", "x", &error));
    EXPECT_EQ(error, SystemErrorText(ENOENT));
}

// Folders made through descriptors until the host path, with its closing "/", is `length`
// bytes long: std::filesystem cannot reach past the limit of one call. The folders stay (the
// test home goes as a whole).
std::string MakeFolderOfLength(const std::string& top, size_t length)
{
    // `length` counts the closing "/". For example, a 20-byte top and a length of 25 give one
    // folder "ddd": 20 + "/ddd" = 24 bytes, then the closing "/" makes 25.
    std::string path = top;
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && path.size() + 1 < length) {
        // The extra 2 covers the "/" before the new name and the closing one, so a final name of
        // exactly `room` bytes lands on `length`.
        const size_t room = length - path.size() - 2;   // the "/" before the name and the one closing it
        // While much is left, names of 150 bytes are used, so no single name exceeds 200 bytes.
        const std::string name(room > 200 ? 150 : room, 'd');
        ::mkdirat(fd, name.c_str(), 0755);
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = sub;
        path += "/" + name;
    }
    if (fd >= 0) ::close(fd);
    // If an open fails, the loop stops early and the caller's size check catches the shorter path.
    return path + "/";
}

TEST_F(FileSystemTest, AnEntryPlaceReachesFilesWhateverTheDepthOfTheirFolder)
{
    // The longest name the host allows for one entry.
    const std::string longest(NAME_MAX, 'n');
    const struct {
        size_t folderLength;
        bool byPath;
    } cases[] = {
        {c.string().size() + 5, true},
        {PATH_MAX - NAME_MAX - 1, true},   // the whole path with the longest name and its end fits one call
        {PATH_MAX - NAME_MAX, false},
        {PATH_MAX + 300, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.folderLength);
        const std::string folder = MakeFolderOfLength(c.string(), each.folderLength);
        ASSERT_EQ(folder.size(), each.folderLength);
        const int fd = ::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The full path may exceed what one call accepts, so the folder is reached one component
        // at a time through descriptors.
        int at = fd;
        // The search starts past C's host path and its "/". The closing "/" makes the last
        // component get opened too.
        for (size_t from = c.string().size() + 1, slash; (slash = folder.find('/', from)) != std::string::npos;
             from = slash + 1) {
            const int sub = ::openat(at, folder.substr(from, slash - from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The drive's own descriptor stays open until the end, and each intermediate one is
            // closed once its child is open.
            if (at != fd) ::close(at);
            at = sub;
        }
        ASSERT_GE(at, 0);
        ::close(::openat(at, longest.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::close(at);
        ::close(fd);

        EntryPlace place;
        place.SetFolder(folder.substr(0, folder.size() - 1));   // without its closing "/"
        // Only a folder whose path, plus the longest name, fits one call is used by path with
        // AT_FDCWD. Deeper folders get a descriptor of their own.
        EXPECT_EQ(place.Folder() == AT_FDCWD, each.byPath);
        struct stat st {};
        EXPECT_EQ(::fstatat(place.Folder(), place.Name(longest), &st, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
        EXPECT_NE(::fstatat(place.Folder(), place.Name("missing"), &st, AT_SYMLINK_NOFOLLOW), 0);
    }
    // A deep folder that has gone cannot be opened: nothing in it is reached.
    EntryPlace gone;
    // The folder was never made, so opening it fails. With -1 as the folder, any *at call using it
    // fails with EBADF.
    gone.SetFolder(c.string() + "/" + std::string(PATH_MAX, 'x'));
    EXPECT_EQ(gone.Folder(), -1);
}

TEST_F(FileSystemTest, DiskSpaceAndVolumeOfAMappedDrive)
{
    const auto space = GetDiskFreeSpaceEx("C:\\");
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0u);
    EXPECT_LE(space->free, space->total);
    // The space the caller may use cannot exceed the free space, which cannot exceed the total.
    EXPECT_LE(space->availableToCaller, space->free);
    const auto clusters = GetDiskFreeSpace("C:\\");
    ASSERT_TRUE(clusters);
    const uint64_t clusterBytes = uint64_t(clusters->sectorsPerCluster) * clusters->bytesPerSector;
    EXPECT_GT(clusterBytes, 0u);
    // Unless the count is the all-ones value, clusters times cluster size must equal the total
    // exactly.
    if (clusters->totalClusters != 0xFFFFFFFFu) {
        EXPECT_EQ(clusterBytes * clusters->totalClusters, space->total);
    }

    const auto volume = GetVolumeInformation("c:\\");
    ASSERT_TRUE(volume);
    // The reported file system is the mapped drive's fsType in upper case.
    EXPECT_EQ(volume->fileSystem, ToUpper(Drives::Get().Find('C')->fsType));
    // C and D are folders on one host file system, so they report the same serial.
    EXPECT_EQ(volume->serial, GetVolumeInformation("D:\\")->serial) << "both drives are folders of one file system";
    EXPECT_GT(volume->maxComponentLength, 0u);
    EXPECT_FALSE(GetVolumeInformation("Q:\\"));
    EXPECT_FALSE(GetDiskFreeSpaceEx("Q:\\"));
}

} // namespace
} // namespace vl::platform
