/*
 * Tests the registry values built from desktop data. Shell Folders come from user-dirs.dirs, with
 * XDG defaults behind them, and file types come from the MIME database. Event sounds come from the
 * sound theme folders under the XDG data folders. Every path value is checked as a Windows path on
 * drive C, which is mapped to the test root. Values are read through TextOf, which also checks
 * that each one is a string value.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/RegistryDesktop.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Returns nothing when the value is absent; otherwise checks the value is of string type and
// returns its text.
std::optional<std::string> TextOf(RegRoot root, std::string_view key, std::string_view name)
{
    const auto value = DesktopRegistryValue(root, key, name);
    if (!value) return std::nullopt;
    EXPECT_EQ(value->type, REG_SZ);
    return value->text;
}

// With drive C mapped to the test root, each expected path is "C:\" followed by the part below the
// root.
class RegistryDesktopTest : public ::testing::Test {
protected:
    test::TestHome home;
    fs::path c = home.MapDrive('C', home.Root());   // the home is C:\home
};

TEST_F(RegistryDesktopTest, ShellFoldersFollowTheUserDirsFile)
{
    // A folder outside the home, named in the file by absolute path, maps to C:\music.
    fs::create_directories(home.Root() / "music");
    // $HOME is expanded and quotes are removed. Backslash-escaped quotes become plain quotes. An
    // unquoted relative path is rejected, so that entry falls back to its default.
    test::TestHome::WriteFile(home.Home() / ".config" / "user-dirs.dirs",
                              "# written by the test\n"
                              "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n"
                              "XDG_MUSIC_DIR=\"" + (home.Root() / "music").string() + "\"\n"
                              "XDG_PICTURES_DIR=relative/not/valid\n"
                              "XDG_VIDEOS_DIR=\"$HOME/Films\\\"1\\\"\"\n");
    // Value names are matched case-insensitively ("PERSONAL"). Names missing from the file use the
    // usual folder below the home, and the data, config and cache folders come from their XDG
    // defaults.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Personal", "C:\\home\\My Docs"},
        {"PERSONAL", "C:\\home\\My Docs"},
        {"My Music", "C:\\music"},
        {"My Pictures", "C:\\home\\Pictures"},   // invalid entry: the default
        {"My Video", "C:\\home\\Films\"1\""},
        {"Desktop", "C:\\home\\Desktop"},       // absent from the file
        {"AppData", "C:\\home\\.config"},
        {"Local AppData", "C:\\home\\.local\\share"},
        {"Cache", "C:\\home\\.cache"},
        {"Home", "C:\\home"},
    };
    for (const auto& k : cases) EXPECT_EQ(TextOf(HKEY_CURRENT_USER, kShellFolders, k.name), k.expected) << k.name;
    // The key path is matched case-insensitively and a trailing backslash is allowed.
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, "software\\MICROSOFT\\windows\\currentversion\\explorer\\shell folders\\",
                     "personal"),
              "C:\\home\\My Docs");
    // A folder name with no mapping, or the right name under the machine root, gives no value.
    EXPECT_FALSE(DesktopRegistryValue(HKEY_CURRENT_USER, kShellFolders, "Startup"));
    EXPECT_FALSE(DesktopRegistryValue(HKEY_LOCAL_MACHINE, kShellFolders, "Personal"));

    fs::remove(home.Home() / ".config" / "user-dirs.dirs");
    // With the file gone the default Documents folder is reported, so the value follows the file's
    // current state.
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, kShellFolders, "Personal"), "C:\\home\\Documents");

    // A key exists when the path matches whole components of a known key; "Win" is only part of a
    // component.
    EXPECT_TRUE(DesktopRegistryKeyExists(HKEY_CURRENT_USER, kShellFolders));
    EXPECT_TRUE(DesktopRegistryKeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows"));
    EXPECT_FALSE(DesktopRegistryKeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Win"));
}

TEST_F(RegistryDesktopTest, FileTypesComeFromTheMimeDatabase)
{
    // An extension key's default value is its MIME type, matched case-insensitively. Unknown
    // extensions and other value names give nothing.
    EXPECT_EQ(TextOf(HKEY_CLASSES_ROOT, ".txt", ""), "text/plain");
    EXPECT_EQ(TextOf(HKEY_CLASSES_ROOT, ".TXT", ""), "text/plain");
    EXPECT_EQ(TextOf(HKEY_CLASSES_ROOT, ".png", ""), "image/png");
    EXPECT_FALSE(DesktopRegistryValue(HKEY_CLASSES_ROOT, ".zzqqxx", "")) << "unknown: no type rather than octet-stream";
    EXPECT_FALSE(DesktopRegistryValue(HKEY_CLASSES_ROOT, ".txt", "Content Type"));

    // A MIME type key's default value is a description. Its text depends on the system's database,
    // so only non-emptiness is checked.
    const auto description = TextOf(HKEY_CLASSES_ROOT, "Text/Plain", "");
    ASSERT_TRUE(description);
    EXPECT_FALSE(description->empty());
    // The DefaultIcon value is the type with the slash turned into a dash, followed by ",0".
    EXPECT_EQ(TextOf(HKEY_CLASSES_ROOT, "text/plain\\defaulticon", ""), "text-plain,0");
    EXPECT_FALSE(DesktopRegistryValue(HKEY_CLASSES_ROOT, "no/such-type", ""));

    EXPECT_TRUE(DesktopRegistryKeyExists(HKEY_CLASSES_ROOT, ".txt"));
    EXPECT_TRUE(DesktopRegistryKeyExists(HKEY_CLASSES_ROOT, "text/plain\\DefaultIcon"));
    EXPECT_FALSE(DesktopRegistryKeyExists(HKEY_CLASSES_ROOT, ".zzqqxx"));
    // No shell key is given under a MIME type.
    EXPECT_FALSE(DesktopRegistryKeyExists(HKEY_CLASSES_ROOT, "text/plain\\shell"));
}

TEST_F(RegistryDesktopTest, SoundSchemeFindsTheThemeFile)
{
    // Only the test's own folders: the user's data folder and one system folder.
    const bool hadDirs = std::getenv("XDG_DATA_DIRS") != nullptr;
    // Saved so the variable can be restored afterwards, or removed again if it was unset.
    const std::string savedDirs = hadDirs ? std::getenv("XDG_DATA_DIRS") : "";
    const fs::path system = home.Root() / "usr-share";
    // The missing folder first shows that a data folder that does not exist is skipped.
    setenv("XDG_DATA_DIRS", ("/nonexistent:" + system.string()).c_str(), 1);

    const fs::path stereo = home.Home() / ".local/share/sounds/freedesktop/stereo";
    test::TestHome::WriteFile(stereo / "dialog-warning.oga", "OggS");
    test::TestHome::WriteFile(system / "sounds/freedesktop/stereo/dialog-warning.oga", "OggS");
    test::TestHome::WriteFile(system / "sounds/freedesktop/stereo/window-question.wav", "RIFF");
    // The same sound file is in the user's folder and in the system folder; the user's copy wins.
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\.Default\\SystemExclamation\\.Current", ""),
              "C:\\home\\.local\\share\\sounds\\freedesktop\\stereo\\dialog-warning.oga");
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, "appevents\\schemes\\apps\\.default\\systemquestion\\.current", ""),
              "C:\\usr-share\\sounds\\freedesktop\\stereo\\window-question.wav")
        << "the theme has no question sound; its window question stands in";
    EXPECT_FALSE(DesktopRegistryValue(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current", ""))
        << "no click sound anywhere";
    // Adding the bell file makes the same lookup succeed, so sounds are searched again on each
    // query.
    test::TestHome::WriteFile(stereo / "bell.oga", "OggS");
    EXPECT_EQ(TextOf(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.current", ""),
              "C:\\home\\.local\\share\\sounds\\freedesktop\\stereo\\bell.oga");
    // Restored before the last check, which needs no sound files.
    if (hadDirs) setenv("XDG_DATA_DIRS", savedDirs.c_str(), 1);
    else unsetenv("XDG_DATA_DIRS");
    EXPECT_TRUE(DesktopRegistryKeyExists(HKEY_CURRENT_USER, "AppEvents\\Schemes\\Apps\\.Default"));
}

} // namespace
} // namespace vl::platform
