/*
 * Tests the platform layer: the drive map between Windows paths and host folders, system folder
 * lookup, the single-instance lock, version notes read from built programs, and zlib loaded from
 * the staged library. Drives::Get() returns one shared map; the drive tests read it after setting
 * up their TestHome, and the default-list test calls Reload without one to get the host's own
 * list. Files in DistFolder are checked only when they begin with the ELF magic.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/Drives.h"
#include "platform/SingleInstance.h"
#include "platform/VersionNote.h"
#include "platform/ZlibLoader.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

// ToHost matches existing parts regardless of case and keeps the given spelling for parts that do
// not exist; ".." stops at the drive root, and drive-relative or unmapped paths give nothing.
// ToWindows refuses host paths outside every drive and names holding a backslash.
TEST(Drives, MapTranslatesBothWaysIgnoringCase)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    auto d = home.MakeDrive('D', DRIVE_REMOVABLE);
    test::TestHome::WriteFile(c / "Users" / "Ann" / "Notes.TXT", "n");
    const Drives& drives = Drives::Get();
    ASSERT_EQ(drives.List().size(), 2u);
    EXPECT_EQ(drives.ToHost("c:\\USERS\\ann\\notes.txt"), (c / "Users" / "Ann" / "Notes.TXT").string());
    EXPECT_EQ(drives.ToHost("C:\\users\\new\\x"), (c / "Users" / "new" / "x").string());
    EXPECT_EQ(drives.ToHost("C:\\..\\..\\etc"), (c / "etc").string()) << "never above the drive root";
    EXPECT_EQ(drives.ToHost("C:\\"), c.string());
    EXPECT_FALSE(drives.ToHost("E:\\x"));
    EXPECT_FALSE(drives.ToHost("C:relative"));
    EXPECT_FALSE(drives.ToHost("relative"));
    EXPECT_EQ(drives.ToWindows((d / "a" / "b").string()), "D:\\a\\b");
    EXPECT_EQ(drives.ToWindows(c.string()), "C:\\");
    EXPECT_FALSE(drives.ToWindows("/nowhere/else"));
    EXPECT_FALSE(drives.ToWindows((c / "back\\slash").string()));
    EXPECT_EQ(GetDriveType("D:\\"), DRIVE_REMOVABLE);
    EXPECT_EQ(GetDriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
}

// The first lookup must leave no stale listing of Dir behind: once LATE.txt exists, the same path
// resolves to its real spelling.
TEST(Drives, ANewFileIsSeenAfterTheFolderListingWasCached)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    std::filesystem::create_directories(c / "Dir");
    EXPECT_EQ(Drives::Get().ToHost("C:\\dir\\late.txt"), (c / "Dir" / "late.txt").string());
    test::TestHome::WriteFile(c / "Dir" / "LATE.txt", "x");
    EXPECT_EQ(Drives::Get().ToHost("C:\\dir\\late.txt"), (c / "Dir" / "LATE.txt").string());
}

// A system folder yields a Windows path only when it lies on a mapped drive; TempPath ends in a
// backslash, WindowsDirectory does not.
TEST(Drives, SystemFoldersFailOffTheMappedDrives)
{
    test::TestHome home;
    auto c = home.MakeDrive('C');
    home.MapSystemFolder("Windows", c / "win");
    home.MapSystemFolder("Temp", c / "tmp");
    EXPECT_EQ(Drives::Get().WindowsDirectory(), "C:\\win");
    EXPECT_EQ(Drives::Get().TempPath(), "C:\\tmp\\");
    home.MapSystemFolder("System", home.Root() / "elsewhere");
    EXPECT_FALSE(Drives::Get().SystemDirectory());
}

// Without a TestHome the list comes from the host's mounts: the root is C, and mounts under /proc
// and /sys or of type cgroup are left out.
TEST(Drives, DefaultListHasTheRootAsC)
{
    Drives::Get().Reload();
    const Drive* c = Drives::Get().Find('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hostRoot, "/");
    for (const Drive& d : Drives::Get().List()) {
        EXPECT_FALSE(d.hostRoot.starts_with("/proc") || d.hostRoot.starts_with("/sys")) << d.hostRoot;
        EXPECT_NE(d.fsType, "cgroup");
    }
}

// The lock lasts as long as its object: a second holder is refused while the first exists and
// succeeds once it is destroyed.
TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds)
{
    test::TestHome home;
    auto first = std::make_unique<SingleInstance>("unit");
    EXPECT_TRUE(first->Acquired());
    EXPECT_FALSE(SingleInstance("unit").Acquired());
    first.reset();
    EXPECT_TRUE(SingleInstance("unit").Acquired());
}

// zlibvl.so is skipped in the loop because it carries no note; every other ELF file must carry the
// same version that OwnVersion reports.
TEST(VersionNote, ProgramsCarryTheSuiteVersion)
{
    auto zlib = test::DistFolder() / "zlibvl.so";
    EXPECT_FALSE(ReadVersionNote(zlib.string())) << "a foreign library has no version note";
    EXPECT_FALSE(ReadVersionNote("/nonexistent"));
    for (const auto& entry : std::filesystem::directory_iterator(test::DistFolder())) {
        if (!entry.is_regular_file() || entry.path().filename() == "zlibvl.so") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        if (std::string(magic, 4) != "\x7f" "ELF") continue;
        auto v = ReadVersionNote(entry.path().string());
        ASSERT_TRUE(v) << entry.path();
        EXPECT_EQ(v->major, 2u);
        EXPECT_EQ(v->minor, 41u);
        EXPECT_EQ(v->revision, 13u);
    }
}

// Round-trips 10000 equal bytes; 200 output bytes suffice only because such a run compresses well,
// and a failed load must fill in the error text.
TEST(ZlibLoader, InflatesThroughTheStagedLibrary)
{
    std::string error;
    auto zlib = ZlibLibrary::Load((test::DistFolder() / "zlibvl.so").string(), &error);
    ASSERT_TRUE(zlib) << error;
    const std::string text(10000, 'v');
    std::string packed(200, '\0');
    z_stream s {};
    ASSERT_EQ(zlib->DeflateInit(s, 9), Z_OK);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uInt>(text.size());
    s.next_out = reinterpret_cast<Bytef*>(packed.data());
    s.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(zlib->Deflate(s, Z_FINISH), Z_STREAM_END);
    packed.resize(s.total_out);
    zlib->DeflateEnd(s);

    std::string back(text.size(), '\0');
    z_stream i {};
    ASSERT_EQ(zlib->InflateInit(i), Z_OK);
    i.next_in = reinterpret_cast<Bytef*>(packed.data());
    i.avail_in = static_cast<uInt>(packed.size());
    i.next_out = reinterpret_cast<Bytef*>(back.data());
    i.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(zlib->Inflate(i, Z_FINISH), Z_STREAM_END);
    zlib->InflateEnd(i);
    EXPECT_EQ(back, text);

    EXPECT_FALSE(ZlibLibrary::Load("/nonexistent/zlibvl.so", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace vl::platform

namespace vl::platform {
namespace {

TEST(VersionNote, OwnVersionIsStamped)
{
    FileVersion v = OwnVersion();
    EXPECT_EQ(v.major, 2u);
    EXPECT_EQ(v.minor, 41u);
    EXPECT_EQ(v.revision, 13u);
}

} // namespace
} // namespace vl::platform
