/*
 * Checks how a folder chosen in the picker is judged. The folder is accepted, with any trailing
 * backslash dropped, when it exists and holds every marker file the scan names, or when the picker
 * is only browsing or the scan names no markers. Otherwise a message lists the missing files. It
 * also checks that sub-folders are listed sorted without files, that an unreadable folder gives
 * the system's error text, and how the drive error title is formed.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "scan/FolderBrowse.h"
#include "scanreg/ScanRegistry.h"
#include "support/TestHome.h"
#include "support/Unreadable.h"

namespace vl::scan {
namespace {

using test::TestHome;

TEST(FolderBrowse, ChosenFolderIsCheckedForTheScansMarkerFiles)
{
    TestHome home;
    const auto c = home.MakeDrive('C');
    TestHome::WriteFile(c / "App/app.exe", "x");
    TestHome::WriteFile(c / "Both/app.exe", "x");
    TestHome::WriteFile(c / "Both/app.dat", "x");
    std::filesystem::create_directories(c / "Empty");
    ScanDef one, two, none;
    one.Name = two.Name = "Some Application";
    one.MarkerFile1 = two.MarkerFile1 = "app.exe";
    two.MarkerFile2 = "app.dat";
    // One missing marker gives the singular wording; two give the plural and list each file on its
    // own line.
    const std::string onlyOne = "The folder selected could not find Some Application!\r\n\r\nThe following file was not "
                                "found:\r\n\r\napp.exe\r\n\r\nPlease select the correct folder.";
    const std::string both = "The folder selected could not find Some Application!\r\n\r\nThe following files were not "
                             "found:\r\n\r\napp.exe\r\napp.dat\r\n\r\nPlease select the correct folder.";
    struct Case {
        const char* folder;
        const ScanDef* scan;
        bool justBrowse;
        std::string answer;   // the folder accepted, or the message
    } cases[] = {
        {"C:\\App\\", &one, false, "C:\\App"},
        {"C:\\App", &two, false, both},   // only the first marker file
        {"C:\\Both", &two, false, "C:\\Both"},
        {"C:\\Empty", &one, false, onlyOne},
        {"C:\\Empty", &one, true, "C:\\Empty"},   // browsing only: any folder
        {"C:\\Empty", &none, false, "C:\\Empty"},   // a scan without marker files
        {"C:\\", nullptr, true, "C:"},
        {"C:\\Gone", nullptr, true, "C:\\Gone cannot be found.  It may have been removed or renamed."},
    };
    for (const Case& k : cases) {
        const BrowseAnswer a = CheckChosenFolder(k.folder, k.scan, k.justBrowse);
        EXPECT_EQ(a.accepted ? a.folder : a.message, k.answer) << k.folder;
        // The title is checked only when a scan was given; the answer for the missing C:\Gone has
        // no scan.
        if (!a.accepted && k.scan) {
            EXPECT_EQ(a.title, "Incorrect Folder");
        }
    }
}

TEST(FolderBrowse, SubFoldersAreSortedAndAnUnreadableOneSaysWhy)
{
    TestHome home;
    const auto c = home.MakeDrive('C');
    for (const char* name : {"b", "A", "c"}) std::filesystem::create_directories(c / "top" / name);
    TestHome::WriteFile(c / "top/file.txt", "x");
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(SubFolders("C:\\top", names, error));
    // The names are sorted without regard to case, and file.txt is left out because it is a file,
    // not a folder.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
    // While the folder cannot be read the call fails, and the error holds the system text for the
    // denied access.
    test::Unreadable closed(c / "top");
    EXPECT_FALSE(SubFolders("C:\\top", names, error));
    EXPECT_EQ(error, "Permission denied");
    // The drive letter is upper-cased in the title whatever case the path used.
    EXPECT_EQ(DriveErrorTitle("c:\\top"), "Drive C Error");
}

} // namespace
} // namespace vl::scan
