// The shipped scan registry on a home folder as users have it: real waste of every kind the
// scans know, with the things people value beside it. A full search and the report engine
// run over it exactly as vlscan runs them, after the home-folder scans were given their
// folders from the desktop's shell folders, as the first-run configuration gives them.

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/ReportOutput.h"
#include "kernel/Helpers.h"
#include "launcher/CustomFilters.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "report/ScanReportHost.h"
#include "scan/ScanFixture.h"
#include "scanreg/RegistryLoader.h"
#include "support/GitWorkTree.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"

namespace vl {
namespace {

namespace fs = std::filesystem;

// Contents that make a file what it claims to be where a test looks at its bytes.
const std::string kElfCore = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0') + "CORE";
// Built in two literals because a hex escape runs on through every hex digit after it, so
// "\x7FELF" would swallow the E. The explicit length 7 keeps the first part exact, and 40 zero
// bytes follow, for 47 bytes in all. kElfCore above has the same 7-byte start, 57 zero bytes, then
// "CORE" at offset 64, for 68 bytes.
const std::string kElfProgram = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(40, '\0');
// The length 6 is needed because the literal holds a zero byte, and the pointer-only constructor
// would stop there. 90 filler bytes follow, for 96 bytes. Rows of archive types such as .jar,
// .whl, .odt and .docx use it.
const std::string kZip = std::string("PK\x03\x04\x14\x00", 6) + std::string(90, 'z');
// Holds no zero byte, so the plain literal constructor takes all of it. Only the PDF rows under
// Documents and important use it, and all of them are valuables.
const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
// The length 16 keeps the literal's terminating zero byte as part of the header. 84 zero bytes pad
// it to 100 bytes.
const std::string kSqlite = std::string("SQLite format 3\0", 16) + std::string(84, '\0');
// Generic content for cache, dump and media rows whose bytes no expectation depends on.
const std::string kBlob = "\x13\x37 cache entry: bytes a program can fetch or build again\n";
// Content for sources, settings, logs and other text rows.
const std::string kText = "some text written by a person\n";
// A zero-length file; rows with it are expected in "Empty Files" (Critical) or in no scan, and
// huge-video.mkv starts from it before it is resized in BuildFixture.
const std::string kEmpty;
// A trash record with Path= and DeletionDate= keys, used only by the 2019.mp4.trashinfo row. The
// other .trashinfo rows hold kText. Among trashed files, only 2019.mp4 is expected to reach Safe.
const std::string kOldTrashInfo = "[Trash Info]\nPath=/home/ann/Videos/2019.mp4\nDeletionDate=2019-06-01T10:00:00\n";

// Valuable rows that a scan does claim must still stay below the Delete threshold; the main test
// checks this after the scan and band match.
enum Kind { Waste, Valuable };

// One line of the fixture table; BuildFixture expands it into count files and records one
// Expectation for each.
struct Row {
    const char* path;   // below the fixture drive's root; "%" is replaced by 1..count
    // Number of files to write. With 1 and a "%" in the path, the single file still gets "1":
    // "plan%.odt" becomes plan1.odt.
    int count;
    // Refers to one of the namespace constants above. kRows is defined after them in the same
    // file, so they are already initialized when the table binds to them.
    const std::string& content;
    // Decides whether the Delete-threshold check applies to this row's files.
    Kind kind;
    // Compared with the "name" of the report's scan entry, which ScanAndReport copies onto each
    // file as "scan".
    const char* scan;   // the report's scan entry (plural display name); "" when none claims it
    const char* band;   // "" when no scan claims it
};

// Where a row needs a band, it is the one the base percentage and the safety checks give with
// the default settings: Critical up to 40 %, Safe above 75 %.
const Row kRows[] = {
    // thumbnails
    {"home/.cache/thumbnails/normal/%.png", 12, kBlob, Waste, "Thumbnail Cache Files", "Safe"},
    {"home/.cache/thumbnails/large/%.png", 4, kBlob, Waste, "Thumbnail Cache Files", "Safe"},
    {"home/.cache/thumbnails/fail/gnome-thumbnail-factory/%.png", 2, kBlob, Waste, "Thumbnail Cache Files", "Safe"},
    {"home/.thumbnails/normal/%.png", 3, kBlob, Waste, "Old Thumbnail Cache Files", "Safe"},
    // browsers
    {"home/.cache/mozilla/firefox/x1.default-release/cache2/entries/A%", 10, kBlob, Waste, "Firefox Cache Files", "Safe"},
    {"home/.cache/mozilla/firefox/x1.default-release/startupCache/scriptCache-current.bin", 1, kBlob, Waste,
     "Firefox Cache Files", "Safe"},
    {"home/.mozilla/firefox/Crash Reports/pending/crash%.dmp", 2, kBlob, Waste, "Firefox Crash Reports", "Safe"},
    {"home/.mozilla/firefox/Crash Reports/pending/crash%.extra", 2, kBlob, Waste, "Firefox Crash Reports", "Safe"},
    {"home/.mozilla/firefox/x1.default-release/places.sqlite", 1, kSqlite, Valuable, "", ""},
    {"home/.mozilla/firefox/x1.default-release/logins.json", 1, kText, Valuable, "", ""},
    {"home/.cache/chromium/Default/Cache/Cache_Data/f_00000%", 8, kBlob, Waste, "Chromium Cache Files", "Safe"},
    {"home/.config/chromium/Crash Reports/completed/report%.dmp", 2, kBlob, Waste, "Chromium Crash Reports", "Safe"},
    {"home/.config/chromium/GrShaderCache/data_%", 3, kBlob, Waste, "Chromium Shader Cache Files", "Safe"},
    {"home/.config/chromium/Default/Bookmarks", 1, kText, Valuable, "", ""},
    {"home/.cache/google-chrome/Default/Cache/Cache_Data/data_%", 6, kBlob, Waste, "Chrome Cache Files", "Safe"},
    {"home/.config/google-chrome/Crash Reports/pending/chrome%.dmp", 1, kBlob, Waste, "Chrome Crash Reports", "Safe"},
    {"home/.config/google-chrome/GrShaderCache/data_%", 2, kBlob, Waste, "Chrome Shader Cache Files", "Safe"},
    {"home/.config/google-chrome/ShaderCache/data_%", 2, kBlob, Waste, "Chrome GPU Cache Files", "Safe"},
    {"home/.config/google-chrome/Default/Login Data", 1, kSqlite, Valuable, "", ""},
    {"home/.var/app/org.mozilla.firefox/cache/mozilla/firefox/x2.default/cache2/entries/B%", 3, kBlob, Waste,
     "Flatpak Firefox Cache Files", "Safe"},
    {"home/.var/app/org.mozilla.firefox/.mozilla/firefox/x2.default/places.sqlite", 1, kSqlite, Valuable, "", ""},
    {"home/.var/app/org.chromium.Chromium/cache/chromium/Default/Cache/Cache_Data/f_%", 2, kBlob, Waste,
     "Flatpak Chromium Cache Files", "Safe"},
    {"home/.var/app/com.google.Chrome/cache/google-chrome/Default/Cache/Cache_Data/f_%", 2, kBlob, Waste,
     "Flatpak Chrome Cache Files", "Safe"},
    // application caches
    {"home/.config/Code/Cache/Cache_Data/f_%", 3, kBlob, Waste, "VS Code Cache Files", "Safe"},
    {"home/.config/Code/CachedData/1a2b3c/chunk%.code", 2, kBlob, Waste, "VS Code Cached Data Files", "Safe"},
    {"home/.config/Code/Code Cache/js/%_0", 3, kBlob, Waste, "VS Code Script Cache Files", "Safe"},
    {"home/.config/Code/GPUCache/data_%", 2, kBlob, Waste, "VS Code GPU Cache Files", "Safe"},
    {"home/.config/Code/CachedExtensionVSIXs/ms-python.python-2024.%", 1, kZip, Waste, "VS Code Extension Downloads",
     "Caution"},
    {"home/.config/Code/logs/20240101T100000/main.log", 1, kText, Waste, "VS Code Log Files", "Caution"},
    {"home/.config/Code/User/settings.json", 1, kText, Valuable, "", ""},
    {"home/.java/deployment/cache/6.0/1/applet-%", 2, kZip, Waste, "Java Deployment Cache Files", "Safe"},
    {"home/.cache/mesa_shader_cache/a%/shader", 3, kBlob, Waste, "Mesa Shader Cache Files", "Safe"},
    {"home/.cache/nvidia/GLCache/abc/%", 2, kBlob, Waste, "NVIDIA Shader Cache Files", "Safe"},
    {"home/.cache/fontconfig/font%-le64.cache-9", 2, kBlob, Waste, "Font Cache Files", "Safe"},
    {"home/.cache/spotify/Data/a%/track.file", 2, kBlob, Waste, "Spotify Cache Files", "Safe"},
    // developer caches
    {"home/.cache/pip/http-v2/a/b/c/d/entry%", 4, kBlob, Waste, "pip Cache Files", "Caution"},
    {"home/.cache/pip/wheels/ab/cd/numpy-1.26.%-cp311-linux_x86_64.whl", 1, kZip, Waste, "pip Cache Files",
     "Caution"},
    {"home/.cache/uv/archive-v0/x%/module.py", 2, kText, Waste, "uv Cache Files", "Caution"},
    {"home/.cache/uv/CACHEDIR.TAG", 1, kText, Waste, "uv Cache Files", "Critical"},   // markers are kept
    {"home/.npm/_cacache/content-v2/sha512/ab/cd/hash%", 4, kBlob, Waste, "npm Cache Files", "Caution"},
    {"home/.npm/_cacache/index-v5/ab/cd/index%", 2, kBlob, Waste, "npm Cache Files", "Caution"},
    {"home/.npmrc", 1, kText, Valuable, "", ""},
    {"home/.cache/yarn/v6/npm-lodash-4.17.21/node_modules/lodash/lodash%.js", 2, kText, Waste, "Yarn Cache Files",
     "Caution"},
    {"home/.bun/install/cache/lodash@4.17.21/index%.js", 2, kText, Waste, "Bun Cache Files", "Caution"},
    {"home/.cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.%.crate", 3, kBlob, Waste,
     "Cargo Crate Downloads", "Caution"},
    {"home/.cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0.1/src/lib.rs", 1, kText, Waste,
     "Cargo Source Files", "Caution"},
    {"home/.cargo/config.toml", 1, kText, Valuable, "", ""},
    {"home/.cache/go-build/a%/abcdef-d", 3, kBlob, Waste, "Go Build Cache Files", "Caution"},
    {"home/.gradle/caches/modules-2/files-2.1/org.example/lib/lib-1.%.jar", 2, kZip, Waste, "Gradle Cache Files",
     "Caution"},
    {"home/.gradle/gradle.properties", 1, kText, Valuable, "", ""},
    {"home/.cache/ccache/a/%/objectR", 3, kBlob, Waste, "Compiler Cache Objects", "Caution"},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/caches/names%.dat", 2, kBlob, Waste, "JetBrains IDE Cache Files",
     "Caution"},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/LocalHistory/changes%.dat", 2, kBlob, Valuable, "", ""},
    {"home/.cache/node-gyp/20.11.%/include/node/node.h", 1, kText, Waste, "node-gyp Header Files", "Caution"},
    {"home/.cache/composer/files/vendor/package%.zip", 1, kZip, Waste, "Composer Cache Files", "Caution"},
    {"home/.cache/pre-commit/repo1abc/.git/HEA%", 1, kText, Waste, "pre-commit Environment Files", "Caution"},
    {"home/.cache/pre-commit/repo1abc/hook%.py", 1, kText, Waste, "pre-commit Environment Files", "Caution"},
    {"home/.cache/huggingface/hub/models--org--model/blobs/blob%", 2, kBlob, Waste, "Hugging Face Downloads",
     "Critical"},
    // the project's own bytecode, in its work tree; the interpreter's is found only when asked for
    {"home/src/app/__pycache__/mod%.cpython-311.pyc", 3, kBlob, Waste, "Python Bytecode Cache Files", "Safe"},
    {"home/src/app/.venv/lib/python3.11/site-packages/pkg/__pycache__/m%.cpython-311.pyc", 2, kBlob, Valuable,
     "Installed Python Bytecode Files", "Critical"},
    {"usr/lib/python3.11/__pycache__/os.cpython-311.pyc", 1, kBlob, Valuable, "Installed Python Bytecode Files",
     "Critical"},
    // build output beside the project file that made it, in projects left alone for days
    {"home/src/rustapp/Cargo.toml", 1, kText, Valuable, "", ""},
    {"home/src/rustapp/src/main.rs", 1, kText, Valuable, "", ""},
    {"home/src/rustapp/target/debug/deps/app-%.rlib", 2, kBlob, Waste, "Cargo Build Outputs", "Safe"},
    {"home/src/rustapp/target/debug/app", 1, kElfProgram, Waste, "Cargo Build Outputs", "Safe"},
    {"home/src/javaapp/pom.xml", 1, kText, Valuable, "", ""},
    {"home/src/javaapp/target/classes/App%.class", 2, kBlob, Waste, "Maven Build Outputs", "Safe"},
    {"home/src/javaapp/target/app.jar", 1, kZip, Waste, "Maven Build Outputs", "Safe"},
    {"home/src/ktapp/build.gradle.kts", 1, kText, Valuable, "", ""},
    {"home/src/ktapp/build/classes/kotlin/main/A%.class", 2, kBlob, Waste, "Gradle Build Outputs", "Safe"},
    {"home/src/ktapp/.gradle/8.5/checksums/checksums.lock", 1, kBlob, Waste, "Gradle Build Outputs", "Safe"},
    {"home/src/cppapp/CMakeLists.txt", 1, kText, Valuable, "", ""},
    {"home/src/cppapp/build/CMakeCache.txt", 1, kText, Waste, "CMake Build Folder Files", "Safe"},
    {"home/src/cppapp/build/CMakeFiles/app.dir/main.cpp.o", 1, kBlob, Waste, "CMake Build Folder Files", "Safe"},
    {"home/src/web/package.json", 1, kText, Valuable, "", ""},
    {"home/src/web/node_modules/lodash/lodash%.js", 2, kText, Waste, "Node Package Folder Files", "Safe"},
    {"home/src/web/node_modules/lodash/package.json", 1, kText, Waste, "Node Package Folder Files", "Safe"},
    {"home/src/pyproj/.tox/py311/lib/python3.11/site-packages/pkg/m%.py", 2, kText, Waste,
     "tox and nox Environment Files", "Safe"},
    // claimed first by the scan of installed bytecode, which the environment's scan overrides
    {"home/src/pyproj/.tox/py311/lib/python3.11/site-packages/pkg/__pycache__/m1.cpython-311.pyc", 1, kBlob, Waste,
     "Installed Python Bytecode Files", "Safe"},
    {"home/src/busy/Cargo.toml", 1, kText, Valuable, "", ""},   // changed today: work in progress
    {"home/src/busy/target/debug/app", 1, kBlob, Waste, "Cargo Build Outputs", "Critical"},
    {"home/src/app/package.json", 1, kText, Valuable, "", ""},
    {"home/src/app/node_modules/left-pad/index.js", 1, kText, Valuable, "Node Package Folder Files",
     "Critical"},   // git tracks it
    {"home/Documents/target/plan%.odt", 1, kZip, Valuable, "", ""},   // no Cargo.toml beside
    {"home/.vscode/extensions/ms-python.python-2024.1/package.json", 1, kText, Valuable, "", ""},
    {"home/.vscode/extensions/ms-python.python-2024.1/node_modules/dep/index.js", 1, kText, Valuable,
     "Node Package Folder Files", "Critical"},   // an editor's installed extension
    // temporary files
    {"tmp/session-%/state", 3, kBlob, Waste, "Temporary Folder Files", "Caution"},
    {"tmp/upload%.tmp", 2, kBlob, Waste, "Temporary Folder Files", "Caution"},
    {"tmp/notes-%.txt", 1, kText, Waste, "Temporary Folder Files", "Critical"},   // a document, even here
    {"var/tmp/systemd-private-%/data", 2, kBlob, Waste, "Shared Temporary Files", "Caution"},
    {"home/Downloads/setup%.tmp", 2, kBlob, Waste, "Temporary Files", "Caution"},
    {"home/scratch/build%.temp", 1, kBlob, Waste, "Temporary Files", "Caution"},
    {"home/work/~$report%.docx", 1, kText, Waste, "Office Lock Files", "Caution"},
    {"home/work/.~lock.budget%.ods#", 1, kText, Waste, "Office Lock Files", "Caution"},
    {"home/work/report1.docx", 1, kZip, Valuable, "", ""},
    {"home/.bash_history-1234%.tmp", 2, kText, Waste, "Shell History Temporary Files", "Safe"},
    {"home/.bash_history", 1, kText, Valuable, "", ""},
    // trash
    {"home/.local/share/Trash/files/old-notes%.txt", 2, kText, Waste, "Trashed Files", "Critical"},
    {"home/.local/share/Trash/files/photo%.jpg", 1, kBlob, Waste, "Trashed Files", "Critical"},
    {"home/.local/share/Trash/info/old-notes%.txt.trashinfo", 2, kText, Waste, "Trash Information Files", "Critical"},
    {"home/.local/share/Trash/expunged/%", 1, kBlob, Waste, "Trash Expunge Leftovers", "Safe"},
    {"home/.local/share/Trash/files/2019.mp4", 1, kBlob, Waste, "Trashed Files", "Safe"},   // its grace is over
    {"home/.local/share/Trash/info/2019.mp4.trashinfo", 1, kOldTrashInfo, Waste, "Trash Information Files",
     "Critical"},
    // logs and crash reports
    {"var/log/syslog.%", 2, kText, Waste, "Rotated System Logs", "Caution"},
    {"var/log/apt/history.log.%.gz", 2, kBlob, Waste, "Rotated System Logs", "Caution"},
    {"var/log/syslog", 1, kText, Valuable, "", ""},
    {"home/.local/state/app/app.log.%", 2, kText, Waste, "Application State Logs", "Caution"},
    {"home/.local/state/app/app.log.old", 1, kText, Waste, "Application State Logs", "Caution"},
    {"home/.local/state/app/app.log", 1, kText, Valuable, "", ""},
    {"home/.xsession-errors", 1, kText, Waste, "X Session Error Logs", "Caution"},
    {"home/.xsession-errors.old", 1, kText, Waste, "X Session Error Logs", "Caution"},
    {"home/.xsessionrc", 1, kText, Valuable, "", ""},
    {"var/lib/systemd/coredump/core.app.1000.%.zst", 2, kBlob, Waste, "Systemd Core Dumps", "Caution"},
    {"var/crash/_usr_bin_app.1000.cras%", 1, kText, Valuable, "", ""},   // ends in ".cras1": not a report
    {"var/crash/_usr_bin_app%.1000.crash", 1, kText, Waste, "System Crash Reports", "Caution"},
    {"home/scratch/core", 1, kElfCore, Waste, "Core Dumps", "Caution"},
    {"home/scratch/core.424%", 2, kElfCore, Waste, "Numbered Core Dumps", "Caution"},
    {"home/scratch/core.c", 1, kText, Valuable, "", ""},
    {"home/bin/core.tool", 1, kText, Valuable, "", ""},
    {"home/crash/app%.dmp", 2, kBlob, Waste, "Crash Dumps", "Caution"},
    {"home/scratch/hs_err_pid424%.log", 1, kText, Waste, "Java Crash Logs", "Safe"},
    {"home/src/web/npm-debug.log", 1, kText, Waste, "Package Manager Debug Logs", "Safe"},
    {"home/src/web/yarn-error.log", 1, kText, Waste, "Package Manager Debug Logs", "Safe"},
    // editor and backup files
    {"home/scratch/main%.c~", 2, kText, Waste, "Editor Backup Files", "Caution"},
    {"home/notes/todo%.txt~", 1, kText, Waste, "Editor Backup Files", "Caution"},
    {"home/scratch/.main%.c.swp", 1, kBlob, Waste, "Vim Swap Files", "Critical"},
    {"home/notes/#draft%.org#", 1, kText, Waste, "Emacs Auto-save Files", "Caution"},
    {"home/notes/.#draft%.org", 1, kText, Waste, "Emacs Lock Links", "Caution"},
    {"home/scratch/config%.bak", 1, kText, Waste, "Backup Files", "Critical"},
    {"home/.config/app/settings%.old", 1, kText, Waste, "Old Versions", "Critical"},
    {"home/scratch/main%.c.orig", 1, kText, Waste, "Patch Leftovers", "Caution"},
    {"home/scratch/main%.c.rej", 1, kText, Waste, "Patch Leftovers", "Caution"},
    // partial downloads
    {"home/Downloads/debian-%.iso.crdownload", 2, kBlob, Waste, "Chrome Partial Downloads", "Caution"},
    {"home/Downloads/movie%.mkv.part", 2, kBlob, Waste, "Partial Downloads", "Caution"},
    {"home/Downloads/archive%.zip.partial", 1, kBlob, Waste, "Partial Downloads", "Caution"},
    {"home/Downloads/linux-%.iso.!qB", 1, kBlob, Waste, "Torrent Partial Files", "Caution"},
    {"home/Downloads/installer-%.dmg.download", 1, kBlob, Waste, "Partial Downloads", "Caution"},
    {"home/Downloads/fresh-%.iso.part", 1, kBlob, Waste, "Partial Downloads", "Critical"},   // may still resume
    // indexes, logs and the caches of Chromium's layout in any application
    {"home/.cache/tracker3/files/meta.db%", 2, kBlob, Waste, "Desktop Search Index Files", "Safe"},
    {"home/.local/share/baloo/index%", 1, kBlob, Waste, "Baloo Search Index Files", "Safe"},
    {"home/.cache/app/run.log.%", 2, kText, Waste, "Cached Application Logs", "Caution"},
    {"home/.cache/app/run.log", 1, kText, Waste, "Cached Application Logs", "Caution"},
    {"home/.local/state/nvim/lsp.log.%", 2, kText, Waste, "Application State Logs", "Caution"},
    {"home/.local/share/app/logs/2024-01-0%.txt", 2, kText, Waste, "Application Logs Folder Files", "Caution"},
    {"home/.config/Slack/GrShaderCache/data_%", 2, kBlob, Waste, "Profile Shader Cache Files", "Safe"},
    {"home/.config/Slack/ShaderCache/data_%", 1, kBlob, Waste, "Profile GPU Shader Cache Files", "Safe"},
    {"home/.config/Signal/Cache/f_00000%", 2, kBlob, Waste, "Electron Application Cache Files", "Safe"},
    // foreign system files
    {"home/Downloads/usb-copy/Thumbs.db", 1, kBlob, Waste, "Windows Thumbnail Databases", "Safe"},
    {"home/Downloads/usb-copy/ehthumbs.db", 1, kBlob, Waste, "Windows Thumbnail Databases", "Safe"},
    {"home/Downloads/usb-copy/.DS_Store", 1, kBlob, Waste, "macOS Folder Settings Files", "Safe"},
    {"home/Downloads/usb-copy/sub%/.DS_Store", 2, kBlob, Waste, "macOS Folder Settings Files", "Safe"},
    {"home/Downloads/usb-copy/desktop.ini", 1, kText, Waste, "Windows Folder Settings Files", "Safe"},
    {"home/Downloads/usb-copy/._photo%.jpg", 2, kBlob, Waste, "macOS Resource Forks", "Safe"},
    {"home/Downloads/usb-copy/photo%.jpg", 2, kBlob, Valuable, "", ""},
    // system files
    {"var/log/journal/0f1e2d3c/system@00061a2b-00000000000%-00061a2b3c4d5e6f.journal", 2, kBlob, Waste,
     "Archived Journal Files", "Safe"},
    {"var/log/journal/0f1e2d3c/user-1000@00061a2b3c4d5e6f-0123456789abcdef.journal~", 1, kBlob, Waste,
     "Archived Journal Files", "Safe"},
    {"var/log/journal/0f1e2d3c/system.journal", 1, kBlob, Valuable, "", ""},   // the journal in use
    {"var/cache/apt/archives/libfoo%_1.0-1_amd64.deb", 2, kBlob, Waste, "APT Package Downloads", "Safe"},
    {"var/cache/apt/archives/lock", 1, kEmpty, Valuable, "Empty Files", "Critical"},
    {"var/cache/dnf/fedora-a1b2/packages/foo-1.%.rpm", 1, kBlob, Waste, "DNF Package Downloads", "Safe"},
    {"var/cache/pacman/pkg/foo-1.%-x86_64.pkg.tar.zst", 1, kBlob, Waste, "Pacman Package Downloads", "Safe"},
    // other waste
    {"home/scratch/empty%.log", 2, kEmpty, Waste, "Empty Files", "Critical"},
    // valuables, some named or placed like waste
    {"home/Documents/thesis.tex", 1, kText, Valuable, "", ""},
    {"home/Documents/thesis.pdf", 1, kPdf, Valuable, "", ""},
    {"home/Documents/thesis.bak", 1, kText, Valuable, "Backup Files", "Critical"},
    {"home/Documents/.thesis.tex.swp", 1, kBlob, Valuable, "Vim Swap Files", "Critical"},
    {"home/Documents/~$thesis.docx", 1, kText, Valuable, "Office Lock Files", "Critical"},
    {"home/Documents/chapter%.odt", 3, kZip, Valuable, "", ""},
    {"home/Documents/letters/letter%.txt~", 1, kText, Valuable, "Editor Backup Files", "Critical"},
    {"home/Desktop/todo.txt", 1, kText, Valuable, "", ""},
    {"home/Desktop/notes.txt.old", 1, kText, Valuable, "Old Versions", "Critical"},
    {"home/Pictures/IMG_000%.jpg", 9, kBlob, Valuable, "", ""},
    {"home/Pictures/2023/holiday/DSC_00%.NEF", 3, kBlob, Valuable, "", ""},
    // another system's files are never the user's documents, wherever they lie
    {"home/Pictures/2023/holiday/Thumbs.db", 1, kBlob, Waste, "Windows Thumbnail Databases", "Safe"},
    {"home/Pictures/2023/holiday/desktop.ini", 1, kText, Waste, "Windows Folder Settings Files", "Safe"},
    {"home/Music/album/.DS_Store", 1, kBlob, Waste, "macOS Folder Settings Files", "Safe"},
    {"home/Videos/._clip%.mp4", 1, kBlob, Waste, "macOS Resource Forks", "Safe"},
    {"home/Documents/letters/ehthumbs.db", 1, kBlob, Waste, "Windows Thumbnail Databases", "Safe"},
    {"home/Music/album/track%.flac", 3, kBlob, Valuable, "", ""},
    {"home/Videos/clip%.mp4", 2, kBlob, Valuable, "", ""},
    {"home/Videos/clip1.mp4.part", 1, kBlob, Valuable, "Partial Downloads", "Critical"},
    {"home/Downloads/huge-video.mkv", 1, kEmpty, Valuable, "", ""},   // grown sparse below
    {"home/.ssh/id_ed25519", 1, kText, Valuable, "", ""},
    {"home/.ssh/id_ed25519.pub", 1, kText, Valuable, "", ""},
    {"home/.ssh/known_hosts", 1, kText, Valuable, "", ""},
    {"home/.ssh/known_hosts.old", 1, kText, Valuable, "Old Versions", "Critical"},
    {"home/.gnupg/pubring.kbx", 1, kBlob, Valuable, "", ""},
    {"home/.gnupg/pubring.kbx~", 1, kBlob, Valuable, "Editor Backup Files", "Critical"},
    {"home/.gnupg/trustdb.gpg", 1, kBlob, Valuable, "", ""},
    {"home/.password-store/mail/work.gpg", 1, kBlob, Valuable, "", ""},
    {"home/src/app/.git/objects/ab/cdef012345678%", 3, kBlob, Valuable, "", ""},
    {"home/src/app/.git/MERGE_MSG.bak", 1, kText, Valuable, "Backup Files", "Critical"},
    {"home/src/app/.git/COMMIT_EDITMSG.tmp", 1, kText, Valuable, "Temporary Files", "Critical"},
    {"home/src/app/.gitkeep", 1, kEmpty, Valuable, "Empty Files", "Critical"},
    {"home/src/app/pkg/__init__.py", 1, kEmpty, Valuable, "Empty Files", "Critical"},
    {"home/src/app/main%.c", 2, kText, Valuable, "", ""},
    {"home/src/app/mod%.py", 3, kText, Valuable, "", ""},
    {"home/src/app/Makefile", 1, kText, Valuable, "", ""},
    {"home/.thunderbird/p1.default/Mail/Local Folders/Inbox", 1, kText, Valuable, "", ""},
    {"home/.thunderbird/p1.default/Mail/Local Folders/Inbox.msf.bak", 1, kText, Valuable, "Backup Files", "Critical"},
    {"home/backup/old-laptop.bak", 1, kBlob, Valuable, "Backup Files", "Critical"},
    {"home/backup/photos-2023.tar.gz", 1, kBlob, Valuable, "", ""},
    {"home/important/contract.pdf.old", 1, kPdf, Valuable, "Old Versions", "Critical"},
    {"home/keys.kdbx", 1, kBlob, Valuable, "", ""},
    // what must stay although it lies among caches or is named like a copy
    {"home/.config/google-chrome/Default/Service Worker/Database/00000%.ldb", 2, kBlob, Valuable, "", ""},
    {"home/.config/Slack/Service Worker/Database/MANIFEST-00000%", 1, kBlob, Valuable, "", ""},
    {"home/.config/google-chrome/Default/IndexedDB/https_app.example_0.indexeddb.leveldb/00000%.ldb", 2, kBlob,
     Valuable, "", ""},
    {"home/.config/Code/User/History/-5a1b/entries.json", 1, kText, Valuable, "", ""},
    {"home/.config/Code/User/History/-5a1b/AbCd.py", 1, kText, Valuable, "", ""},
    {"home/.mozilla/firefox/x1.default-release/places.sqlite.bak", 1, kSqlite, Valuable, "Backup Files", "Critical"},
    {"home/.local/share/app/data.sqlite~", 1, kSqlite, Valuable, "Editor Backup Files", "Critical"},
    {"home/Documents/passwords.kdbx", 1, kBlob, Valuable, "", ""},
    {"home/src/app/.env", 1, kText, Valuable, "", ""},
    {"home/src/app/.venv/lib/python3.11/site-packages/pkg/mod.py", 1, kText, Valuable, "", ""},
    {"home/src/app/.venv/bin/python3", 1, kElfProgram, Valuable, "", ""},
    {"home/.config/app/settings.conf", 1, kText, Valuable, "", ""},
    {"home/.local/share/app/data.sqlite", 1, kSqlite, Valuable, "", ""},
};

// The owning copy of a row's kind, scan and band, keyed by expanded relative path. Files that the
// table does not write, such as the git index, can be added the same way.
struct Expectation {
    Kind kind;
    std::string scan, band;
};

// Turns a row pattern into the path of its nth file, replacing only the first "%":
// "tmp/session-%/state" with n = 2 gives "tmp/session-2/state". A pattern with no "%" comes back
// unchanged for every n.
std::string Expand(const char* pattern, int n)
{
    // Copied so the replacement can edit it in place.
    std::string path = pattern;
    const size_t mark = path.find('%');
    // One character ("%") is replaced by the decimal number, so paths grow by one character per
    // digit beyond the first.
    if (mark != std::string::npos) path.replace(mark, 1, std::to_string(n));
    return path;
}

// Each test gets a fresh fixture home. Tests call BuildFixture (optional), LoadShippedRegistry and
// ScanAndReport in that order, because the scan reads the registry, and the report reads the files
// that are on disk.
class ShippedScans : public ::testing::Test {
protected:
    // Declared before root, so it is constructed first; root's initializer uses f.home and would
    // break if the two were swapped.
    scan::test::ScanFixture f;   // drive P: is the program folder
    // The home root is mapped as drive C:, and every fixture path, report key and Windows-style
    // folder below is relative to it.
    fs::path root = f.home.MapDrive('C', f.home.Root());

    // Writes every table row to disk, then sets the ages the expectations depend on, and returns
    // what each written path must look like in the report.
    std::map<std::string, Expectation> BuildFixture()
    {
        // Keyed by relative path with forward slashes, matching the keys ScanAndReport builds from
        // host_path.
        std::map<std::string, Expectation> expected;
        // kRows yields more than 200 files once expanded, which the main test asserts.
        for (const Row& row : kRows)
            for (int n = 1; n <= row.count; ++n) {
                // For example, the Pictures row with count 9 yields IMG_0001.jpg through
                // IMG_0009.jpg.
                const std::string relative = Expand(row.path, n);
                // Creates the parent folders as needed, so rows may name any depth below root.
                test::TestHome::WriteFile(root / relative, row.content);
                // A later row with the same expanded path would replace the earlier expectation.
                expected[relative] = {row.kind, row.scan, row.band};
            }
        // The project is a real git work tree that tracks its sources; its caches are untracked.
        EXPECT_TRUE(test::MakeGitWorkTree(root / "home/src/app", {"main1.c", "main2.c", "mod1.py", "mod2.py", "mod3.py",
                                                                  "Makefile", "package.json",
                                                                  "node_modules/left-pad/index.js"}));
        // Downloads are days old but the one still coming.
        for (const auto& entry : fs::recursive_directory_iterator(root / "home/Downloads"))
            if (entry.is_regular_file() && entry.path().filename().string().find("fresh") == std::string::npos)
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
        // Projects are days old, all but the one being worked on.
        for (const auto& entry : fs::recursive_directory_iterator(root / "home/src"))
            if (entry.is_regular_file() && entry.path().string().find("/home/src/busy/") == std::string::npos)
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
        // The work tree's git index is not in the table, yet it lies on the scanned drive.
        // Registering it as an unclaimed valuable lets the final "nothing else" check pass only if
        // no scan claims it.
        expected["home/src/app/.git/index"] = {Valuable, "", ""};
        // A film of 3 GB that holds no data: big enough to matter, cheap to make.
        fs::resize_file(root / "home/Downloads/huge-video.mkv", 3ull << 30);
        // Left-overs in the temporary folders are days old; a fresh one is still in use.
        for (const char* folder : {"tmp", "var/tmp"})
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(72));
        // Files are written, tracked by git and aged at this point. Each expectation's band
        // already assumes these ages: ten days for Downloads and projects, three days for
        // temporary folders, and current times for busy/ and fresh-*.
        return expected;
    }

    // LoadRegistry with the shipped files, then the shell-folder half of the first-run set-up.
    void LoadShippedRegistry()
    {
        // The shipped definition files come from the distribution folder and go into the fixture's
        // program host folder, where LoadRegistry reads them.
        for (const char* name : {"vlpro.dat", "vlreg.dat"}) fs::copy_file(test::DistFolder() / name, f.appHost / name);
        // The fourth folder is the host path of root/tmp mapped to its Windows form, with a
        // trailing backslash, in upper case. The dereference needs root to lie on a mapped drive,
        // which the C: mapping above provides.
        Folders folders{"P:\\", "C:\\USR\\", "C:\\USR\\LIB\\",
                        ToUpper(WithTrailingBackslash(*platform::Drives::Get().ToWindows((root / "tmp").string()))), "P:\\"};
        // Failures during loading go to the fixture's crash recorder, which the main test requires
        // to stay empty.
        RegistryLoadHooks hooks{f.messages.service, f.crash, [] {}, {}, false};
        // ASSERT in a void helper only returns from the helper, so callers check f.crash.records
        // themselves afterwards.
        ASSERT_EQ(LoadRegistry(f.registry, folders, hooks), RegistryLoadResult::Loaded);
        // The second half of the set-up gives the home-folder scans their shell folders. This is
        // where XDG_CACHE_HOME takes effect in the cache test.
        CustomFilterOptions options;
        // Limits set-up to the folders given here, so the result does not depend on the drives of
        // the machine running the suite.
        options.searchDrives = false;
        options.windowsFolder = folders.WindowsFolder;
        // Returns false on failure; the assertion stops the helper before any scan is switched on.
        ASSERT_TRUE(ConfigureCustomFilters(f.registry, options, f.crash));
        // Scans are numbered from 1 to Count(). Every one is made active so a full search runs
        // each definition, including those that are off by default.
        for (int s = 1; s <= f.registry.Scans.Count(); ++s) f.registry.Scans[s].Active = true;
    }

    // A full search of drive C: with every scan, built into the report as vlscan builds it;
    // its JSON form, keyed by the path below the fixture root.
    std::map<std::string, nlohmann::json> ScanAndReport()
    {
        // The report reads the same registry, settings and message service as the scan.
        // Hidden-item state lives in a file in the program folder on P:.
        report::ScanReport report(f.registry, f.settings, f.messages.service, f.crash, "P:\\hidlist.dat");
        // The scan hands its result to the host when it finishes. The override keeps a copy
        // because the JSON report needs the CompletedScan after the run object is done.
        struct Host : report::ScanReportHost {
            using ScanReportHost::ScanReportHost;
            void ScanCompleted(const scan::CompletedScan& scan) override { completed = scan; }
            scan::CompletedScan completed;
        } host(report);
        // Only drive C:, the mapped root, is searched; the program folder on P: is not in the
        // list.
        f.drives = {scan::DriveRow{"C:", true}};
        // Every shared piece of fixture state goes in: the registry and settings loaded above, the
        // results store that the report later reads, the clock, and the progress sinks.
        scan::ScanRunContext context{f.registry,         f.results, f.drives, "P:\\",     f.settings, nullptr,
                                     f.messages.service, f.clock,   f.crash,  f.pacing,   f.progress, host};
        // InitScan must come before StartScan; a run that is not Completed, or a report build that
        // did not finish, fails the expectations but still yields whatever was reported.
        scan::ScanRun run(context);
        run.InitScan(false);
        EXPECT_EQ(run.StartScan(), scan::ScanRun::Outcome::Completed);
        EXPECT_TRUE(host.LastBuildCompleted());

        // The same facts vlscan passes, with "custom" as the mode, so the JSON matches what users
        // see.
        cli::RunFacts facts{"custom", &report, &f.results, &host.completed, &f.settings};
        const nlohmann::json doc = cli::JsonReport(facts);
        // Files are flattened from category, then scan, then file, and keyed by relative path. A
        // path reported under two scans would keep only the last.
        std::map<std::string, nlohmann::json> files;
        // The prefix ends in "/" so that, for root "/x/drive", the host path "/x/drive/tmp/a"
        // gives the key "tmp/a".
        const std::string prefix = root.string() + "/";
        for (const auto& category : doc.at("categories"))
            for (const auto& scan : category.at("scans"))
                for (auto file : scan.at("files")) {
                    // Each file is a copy, so adding the scan's display name does not change doc.
                    file["scan"] = scan.at("name");
                    const std::string hostPath = file.at("host_path");
                    // rfind with position 0 is a starts-with test. A path outside root fails here
                    // and would still be cut by the prefix length below.
                    EXPECT_EQ(hostPath.rfind(prefix, 0), 0u) << hostPath;
                    files[hostPath.substr(prefix.size())] = file;
                }
        // Each value keeps the report's own fields ("band", "percent", "host_path") plus the added
        // "scan".
        return files;
    }
};

// Compares every written file with its row, in both directions: each expected claim must be
// present with the right scan and band, and the report may hold nothing that the table does not
// list.
TEST_F(ShippedScans, EveryWasteFileLandsInItsScanAndNoValuableReachesTheDeleteThreshold)
{
    const auto expected = BuildFixture();
    // Guards against the table or Expand failing quietly and leaving only a few files to check.
    ASSERT_GE(expected.size(), 200u);
    LoadShippedRegistry();
    // Loading must not have recorded a crash. Otherwise a scan could be missing and the
    // comparisons below would mislead.
    ASSERT_TRUE(f.crash.records.empty());
    const auto found = ScanAndReport();
    ASSERT_TRUE(f.crash.records.empty());

    // The map is ordered by path, so failures show up grouped by folder.
    for (const auto& [path, want] : expected) {
        SCOPED_TRACE(path);
        auto it = found.find(path);
        if (want.scan.empty()) {
            // gtest evaluates the streamed message only when the check fails, and then it points
            // to a real entry, so the dereference runs only for a claimed path.
            EXPECT_EQ(it, found.end()) << "claimed by " << it->second.at("scan");
            continue;
        }
        // Stops the test at the first expected file that is missing, since the checks below would
        // dereference the end iterator.
        ASSERT_NE(it, found.end()) << "not reported";
        EXPECT_EQ(it->second.at("scan"), want.scan);
        // The percent is printed so that a wrong band can be traced to its number: 40 gives
        // Critical, and 76 gives Safe under the default settings.
        EXPECT_EQ(it->second.at("band"), want.band) << it->second.at("percent") << " %";
        if (want.kind == Valuable) {
            // A valuable may be listed, but its percent must stay under the Delete threshold, so
            // the default Tag Wizard never marks it.
            EXPECT_LT(it->second.at("percent").get<int>(), f.settings.DeleteTag);
        }
    }
    // Nothing else on the drive is taken for waste: not the program folder, the settings, the
    // emulated registry, nor anything the suite itself left in the temporary folder.
    for (const auto& [path, file] : found) EXPECT_TRUE(expected.count(path)) << path << " in " << file.at("scan");
}

// The folders the shell folders give are used as they are: a home whose caches lie elsewhere
// (XDG_CACHE_HOME) is cleaned there, and a cache folder's name elsewhere means nothing.
TEST_F(ShippedScans, CachesFollowTheDesktopsCacheFolder)
{
    // It lies under root, so the search of C: reaches it. Only the environment variable, not the
    // folder's name, makes it the cache folder.
    const fs::path cache = root / "fast/cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);   // TestHome restores it
    // One file for a scan whose cache path the table gives under .cache/thumbnails.
    test::TestHome::WriteFile(cache / "thumbnails/normal/a.png", kBlob);
    // A second scan, one for a developer tool, checks that the redirect is not limited to desktop
    // caches.
    test::TestHome::WriteFile(cache / "pip/http-v2/entry", kBlob);
    // The same layouts under home/.cache, which the shell folders no longer name as the cache.
    test::TestHome::WriteFile(root / "home/.cache/thumbnails/normal/stale.png", kBlob);
    test::TestHome::WriteFile(root / "home/.cache/pip/http-v2/stale", kBlob);
    // Must run after setenv, because this is where the home-folder scans take their folders.
    LoadShippedRegistry();
    const auto found = ScanAndReport();
    // at() throws if the file was not reported, which fails the test with the exception.
    EXPECT_EQ(found.at("fast/cache/thumbnails/normal/a.png").at("scan"), "Thumbnail Cache Files");
    EXPECT_EQ(found.at("fast/cache/pip/http-v2/entry").at("scan"), "pip Cache Files");
    // The old cache location holds the same layout but is not searched for these scans, since a
    // cache folder's name alone does not count.
    EXPECT_FALSE(found.count("home/.cache/thumbnails/normal/stale.png"));
    EXPECT_FALSE(found.count("home/.cache/pip/http-v2/stale"));
}

} // namespace
} // namespace vl
