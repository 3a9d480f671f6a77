// Where the files written beside the programs live: in the program folder when the user may
// write it, otherwise in the user's data folder. Real folders on disk; root gives up the
// capabilities that let it ignore permission bits, so a read-only folder refuses it too.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "support/Faults.h"
#include "support/TestHome.h"

using namespace vl::platform;
namespace fs = std::filesystem;

TEST(DataFolder, ProgramFolderWhenWritableElseUserDataFolder)
{
    vl::test::TestHome home;
    const fs::path drive = home.MakeDrive('C');
    const fs::path userData = home.Home() / ".local/share/velmora";   // below TestHome's XDG_DATA_HOME

    struct Case {
        const char* name;
        bool readOnly;
        bool marker;
        bool inProgramFolder;
    } cases[] = {
        {"writable", false, false, true},
        {"read-only", true, false, false},
        {"owned by the package manager", false, true, false},
    };
    for (const Case& c : cases) {
        const fs::path program = drive / "programs" / c.name;
        fs::create_directories(program);
        if (c.marker) vl::test::TestHome::WriteFile(program / kManagedMarker, "");
        fs::remove_all(userData);
        if (c.readOnly) fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
        {
            vl::test::WithoutOverride asUser;
            EXPECT_EQ(ProgramFolderWritable(program.string()), c.inProgramFolder) << c.name;
            const fs::path chosen = DataHostFolder(program.string());
            EXPECT_EQ(chosen, c.inProgramFolder ? program : userData) << c.name;
            EXPECT_TRUE(fs::is_directory(chosen)) << c.name << ": the user's folder is made when needed";
            const auto windows = DataFolderOf(program.string());
            ASSERT_TRUE(windows) << c.name;
            EXPECT_EQ(Drives::Get().ToHost(*windows + "hidlist.dat"), (chosen / "hidlist.dat").string()) << c.name;
        }
        fs::permissions(program, fs::perms::owner_all);
    }
}

TEST(DataFolder, NamesOfTheFilesWrittenBesideThePrograms)
{
    struct Case {
        const char* name;
        bool data;
    } cases[] = {
        {"hidlist.dat", true}, {"EXCLUDE.LST", true},  {"feedback.var", true}, {"version.dat", true},
        {"install.qnl", true}, {"Feedback.QNL", true}, {".qnl", false},        {"vlpro.dat", false},
        {"vlkernel", false},   {"zlibvl.so", false},   {"version.dat1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDataFileName(c.name), c.data) << c.name;
}
