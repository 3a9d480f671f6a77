/*
 * Builds a lifelike Linux home folder under a root directory and measures how a cleaner treats it.
 * Each file comes from a table row that gives its path, size, first bytes, kind and whether it is
 * waste or must be kept. BuildRealisticHome writes these files, turns some projects into real git
 * work trees, and adds Trash entries with their records; it returns the list of every file it
 * made. MeasureSafeSearch runs the program's Safe scan and tag wizard over that home, and
 * MeasureEmptyCacheAndTrash models wiping ~/.cache and the Trash whole. Both hand their per-path
 * outcomes to Tally, which sums them per kind, separately for waste and for valuables.
 */
#include "support/RealisticHome.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "kernel/Helpers.h"
#include "launcher/CustomFilters.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "report/ScanReportHost.h"
#include "report/TagWizard.h"
#include "scan/ScanFixture.h"
#include "scan/ScanSetup.h"
#include "scanreg/RegistryLoader.h"
#include "support/GitWorkTree.h"

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// Binary units, so 1536 * kMB is 1.5 GiB and 130 * kMB is 136314880 bytes.
constexpr uint64_t kKB = 1024, kMB = 1024 * kKB;

// The first bytes of a file, where a test looks at them.
const std::string kElfCore = std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0') + "CORE";
// The length is given explicitly so the terminating NUL stays part of the 16-byte header; the
// plain C-string constructor would stop before it.
const std::string kSqlite = std::string("SQLite format 3\0", 16);
// Written as the first bytes of PDF rows, so a file's content matches its name and not only its
// extension.
const std::string kPdf = "%PDF-1.7\n";
// The four-byte local-header mark written at the start of zip, jar, whl, apk and odt rows.
const std::string kZip = std::string("PK\x03\x04", 4);
// The content of every work tree's .gitignore; those rows use kGitIgnore.size() as their byte
// count, so the file holds exactly this text with no padding. Because target/, node_modules/,
// build/ and .gradle/ are listed, git treats the build output of those trees as ignored.
const std::string kGitIgnore = "target/\nnode_modules/\nbuild/\n.gradle/\n__pycache__/\n.pytest_cache/\n"
                               ".mypy_cache/\n.tox/\n.nox/\n.venv/\n.env\n";

// One table row stands for `count` files of the same size, kind and value, made by numbering a
// path pattern.
struct Row {
    // The path is relative to the root. Each '%' takes the same number, so "lib/1.%/lib-1.%.jar"
    // with n = 3 gives "lib/1.3/lib-1.3.jar".
    const char* path;      // "%" is replaced by 1..count
    // Files are numbered from 1 through count, so a row with count 1 turns '%' into "1".
    int count;
    // Every file of the row gets this size, so a row holds count * bytes; for example 300 files of
    // 1 MiB is 300 MiB.
    uint64_t bytes;        // of each file
    // One of the kind names below. Measurements are grouped by it, and BuildRealisticHome compares
    // its text with kLive and kInProgress to pick the file time.
    const char* kind;
    // True marks a file the cleaner must keep; Tally then adds it to the valuables instead of the
    // waste.
    bool valuable;
    // The optional first bytes of each file. When it is null the file starts with "data of
    // <path>\n"; a head longer than `bytes` is cut to that size.
    const std::string* head = nullptr;
};

// Waste, by kind.
const char* const kBrowser = "browser caches";
const char* const kElectron = "Electron application caches";
const char* const kSandboxed = "Flatpak and snap caches";
const char* const kAppCache = "application caches in ~/.cache";
const char* const kToolChain = "tool-chain caches";
const char* const kProject = "caches inside projects";
const char* const kGames = "games, Wine and Telegram";
const char* const kLogs = "logs and dumps";
const char* const kTemporary = "temporary files";
const char* const kEditor = "editor leftovers";
// Given only to Trash entries that AddTrash dates 31 or more days back.
const char* const kTrash = "Trash older than 30 days";
const char* const kCargo = "build output: Cargo";
const char* const kNode = "build output: node_modules";
const char* const kCMake = "build output: CMake";
const char* const kGradle = "build output: Gradle";
const char* const kMaven = "build output: Maven";
const char* const kPython = "build output: Python caches and tox";
const char* const kConfigCache = "application caches in ~/.config";
const char* const kPartial = "partial downloads";
const char* const kIndex = "desktop search indexes";
const char* const kForeign = "foreign system files";
// Valuables, by kind.
const char* const kProfile = "browser and application profiles";
const char* const kDocuments = "documents and media";
const char* const kProjects = "git projects";
const char* const kConfig = "configuration and keys";
const char* const kHistory = "history kept in ~/.cache";
const char* const kSaves = "game saves and chats";
const char* const kInstalled = "installed programs and Python";
// Rows of this kind, like those of kInProgress, are stamped with the current time; all other rows
// are ten days old.
const char* const kLive = "temporary files in use";
const char* const kTracked = "tracked by version control";
const char* const kInProgress = "build output of work in progress";
const char* const kSiteData = "site data and local history";
const char* const kSecrets = "keyrings, databases and their copies";
// Given to Trash entries dated 3 and 29 days back; they are valuable, so their .trashinfo records
// are listed as well.
const char* const kRecentTrash = "Trash newer than 30 days";

// The home's content. Waste rows (valuable false) are what the cleaner should find, and valuable
// rows are what it must leave, including files named like waste such as config.bak, *.tmp and *~
// inside projects and documents. The rows under home/work are written first and only then become
// git work trees through kWorkTrees.
const Row kRows[] = {
    // browsers: Chromium layout in ~/.cache and in the profiles of ~/.config, Firefox
    {"home/.cache/google-chrome/Default/Cache/Cache_Data/f_%", 300, 1 * kMB, kBrowser, false},
    {"home/.config/google-chrome/Default/Code Cache/js/%_0", 120, 200 * kKB, kBrowser, false},
    {"home/.config/google-chrome/Default/GPUCache/data_%", 4, 2 * kMB, kBrowser, false},
    {"home/.config/google-chrome/Default/DawnGraphiteCache/data_%", 4, 1 * kMB, kBrowser, false},
    {"home/.config/google-chrome/Default/Service Worker/CacheStorage/ab12/%", 80, 500 * kKB, kBrowser, false},
    {"home/.config/google-chrome/Default/Service Worker/ScriptCache/%_0", 20, 50 * kKB, kBrowser, false},
    {"home/.cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f_%", 150, 1 * kMB, kBrowser, false},
    {"home/.config/BraveSoftware/Brave-Browser/Default/Code Cache/wasm/%_0", 50, 200 * kKB, kBrowser, false},
    {"home/.cache/mozilla/firefox/ab.default-release/cache2/entries/E%", 300, 800 * kKB, kBrowser, false},
    {"home/.config/google-chrome/Default/History", 1, 20 * kMB, kProfile, true, &kSqlite},
    {"home/.config/google-chrome/Default/Cookies", 1, 2 * kMB, kProfile, true, &kSqlite},
    {"home/.config/google-chrome/Default/Login Data", 1, 100 * kKB, kProfile, true, &kSqlite},
    {"home/.config/google-chrome/Default/Bookmarks", 1, 50 * kKB, kProfile, true},
    {"home/.config/google-chrome/Default/Local Storage/leveldb/00000%.log", 2, 300 * kKB, kProfile, true},
    {"home/.config/google-chrome/Default/IndexedDB/https_app.example_0.indexeddb.leveldb/00000%.ldb", 3, 1 * kMB,
     kProfile, true},
    {"home/.mozilla/firefox/ab.default-release/places.sqlite", 1, 10 * kMB, kProfile, true, &kSqlite},
    {"home/.mozilla/firefox/ab.default-release/logins.json", 1, 10 * kKB, kProfile, true},
    {"home/.mozilla/firefox/ab.default-release/key4.db", 1, 300 * kKB, kProfile, true, &kSqlite},
    // Electron applications
    {"home/.config/Code/Cache/Cache_Data/f_%", 60, 500 * kKB, kElectron, false},
    {"home/.config/Code/CachedData/1a2b3c/chunk%.code", 20, 2 * kMB, kElectron, false},
    {"home/.config/Code/GPUCache/data_%", 3, 1 * kMB, kElectron, false},
    {"home/.config/Slack/Cache/Cache_Data/f_%", 120, 1 * kMB, kElectron, false},
    {"home/.config/Slack/Code Cache/js/%_0", 40, 300 * kKB, kElectron, false},
    {"home/.config/Slack/GPUCache/data_%", 3, 1 * kMB, kElectron, false},
    {"home/.config/Slack/Service Worker/CacheStorage/cd34/%", 60, 1 * kMB, kElectron, false},
    {"home/.config/discord/Cache/Cache_Data/f_%", 100, 800 * kKB, kElectron, false},
    {"home/.config/discord/Code Cache/js/%_0", 30, 300 * kKB, kElectron, false},
    {"home/.config/Code/User/settings.json", 1, 5 * kKB, kProfile, true},
    {"home/.config/Code/User/History/-5a1b/%.py", 10, 20 * kKB, kProfile, true},
    {"home/.config/Slack/Local Storage/leveldb/00000%.ldb", 2, 2 * kMB, kProfile, true},
    {"home/.config/discord/settings.json", 1, 2 * kKB, kProfile, true},
    // Flatpak and snap applications
    {"home/.var/app/org.mozilla.firefox/cache/mozilla/firefox/x2.default/cache2/entries/F%", 150, 700 * kKB,
     kSandboxed, false},
    {"home/.var/app/com.spotify.Client/cache/spotify/Data/a%/track.file", 100, 2 * kMB, kSandboxed, false},
    {"home/.var/app/org.gimp.GIMP/cache/gimp/2.10/thumb%.png", 20, 100 * kKB, kSandboxed, false},
    {"home/snap/chromium/common/.cache/chromium/Default/Cache/Cache_Data/f_%", 100, 1 * kMB, kSandboxed, false},
    {"home/.var/app/org.mozilla.firefox/.mozilla/firefox/x2.default/places.sqlite", 1, 5 * kMB, kProfile, true,
     &kSqlite},
    {"home/.var/app/com.spotify.Client/config/spotify/prefs", 1, 2 * kKB, kProfile, true},
    {"home/snap/chromium/common/chromium/Default/Bookmarks", 1, 40 * kKB, kProfile, true},
    // the well-known caches of ~/.cache
    {"home/.cache/thumbnails/normal/%.png", 400, 30 * kKB, kAppCache, false},
    {"home/.cache/thumbnails/large/%.png", 100, 100 * kKB, kAppCache, false},
    {"home/.cache/mesa_shader_cache_db/part0/mesa_cache.db", 1, 120 * kMB, kAppCache, false},
    {"home/.cache/mesa_shader_cache_db/part0/mesa_cache.idx", 1, 2 * kMB, kAppCache, false},
    {"home/.cache/fontconfig/font%-le64.cache-9", 10, 100 * kKB, kAppCache, false},
    {"home/.cache/spotify/Data/b%/track.file", 50, 2 * kMB, kAppCache, false},
    {"home/.cache/vscode-cpptools/ipch/a1b2/c%.ipch", 20, 20 * kMB, kAppCache, false},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/caches/content%.dat", 30, 10 * kMB, kAppCache, false},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/index/stubs/s%.storage", 50, 5 * kMB, kAppCache, false},
    {"home/.cache/typescript/5.3/node_modules/@types/p%/index.d.ts", 50, 30 * kKB, kAppCache, false},
    {"home/.cache/electron/electron-v28.0.%-linux-x64.zip", 1, 95 * kMB, kAppCache, false, &kZip},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/LocalHistory/changes.storageData", 1, 20 * kMB, kHistory, true},
    {"home/.cache/zsh/history", 1, 2 * kMB, kHistory, true},
    {"home/.cache/sessions/xfce4-session-host:0", 1, 10 * kKB, kHistory, true},
    {"home/.cache/keepassxc/keepassxc.ini", 1, 1 * kKB, kHistory, true},
    {"home/.cache/vim/undo/notes%.txt", 20, 50 * kKB, kHistory, true},
    {"home/.cache/rofi3.druncache", 1, 5 * kKB, kHistory, true},
    // tool chains
    {"home/.cache/pip/http-v2/a/b/c/d/e%", 200, 500 * kKB, kToolChain, false},
    {"home/.cache/pip/wheels/ab/cd/pkg-1.%-cp311-linux_x86_64.whl", 10, 5 * kMB, kToolChain, false, &kZip},
    {"home/.npm/_cacache/content-v2/sha512/ab/cd/h%", 400, 200 * kKB, kToolChain, false},
    {"home/.npm/_npx/a1b2c3/node_modules/tool/index%.js", 50, 50 * kKB, kToolChain, false},
    {"home/.cache/yarn/v6/npm-pkg-1.%/node_modules/pkg/index.js", 200, 200 * kKB, kToolChain, false},
    {"home/.local/share/pnpm/store/v3/files/ab/h%", 200, 100 * kKB, kToolChain, false},
    {"home/.cache/uv/archive-v0/x%/module.py", 100, 1 * kMB, kToolChain, false},
    {"home/.cache/go-build/a%/abcdef-d", 300, 300 * kKB, kToolChain, false},
    {"home/go/pkg/mod/github.com/org/lib@v1.2.%/lib.go", 200, 20 * kKB, kToolChain, false},
    {"home/.cargo/registry/cache/index.crates.io-6f17d22bba15001f/crate-1.0.%.crate", 100, 200 * kKB, kToolChain,
     false},
    {"home/.cargo/registry/src/index.crates.io-6f17d22bba15001f/crate-1.0.%/src/lib.rs", 300, 50 * kKB, kToolChain,
     false},
    {"home/.m2/repository/org/example/lib/1.%/lib-1.%.jar", 100, 1 * kMB, kToolChain, false, &kZip},
    {"home/.gradle/caches/modules-2/files-2.1/org.example/lib%.jar", 150, 1 * kMB, kToolChain, false, &kZip},
    {"home/.gradle/wrapper/dists/gradle-8.%-bin/a1b2/gradle-8.%-bin.zip", 2, 130 * kMB, kToolChain, false, &kZip},
    {"home/.cache/ccache/a/%/objectR", 200, 500 * kKB, kToolChain, false},
    {"home/.cache/pypoetry/cache/repositories/PyPI/_http/e%", 50, 100 * kKB, kToolChain, false},
    {"home/.cache/pypoetry/artifacts/ab/pkg-%.whl", 20, 2 * kMB, kToolChain, false, &kZip},
    {"home/.cargo/config.toml", 1, 1 * kKB, kConfig, true},
    {"home/.npmrc", 1, 1 * kKB, kConfig, true},
    {"home/.gradle/gradle.properties", 1, 1 * kKB, kConfig, true},
    {"home/.m2/settings.xml", 1, 2 * kKB, kConfig, true},
    {"home/.cache/pypoetry/virtualenvs/app-x-py3.11/lib/python3.11/site-packages/requests/__pycache__/m%.pyc", 10,
     30 * kKB, kInstalled, true},
    // caches inside git projects, and the projects' own files named like waste
    {"home/src/webapp/.git/HEAD", 1, 1 * kKB, kProjects, true},
    {"home/src/webapp/node_modules/.cache/babel-loader/%.json", 200, 100 * kKB, kProject, false},
    {"home/src/webapp/src/app%.js", 10, 10 * kKB, kProjects, true},
    {"home/src/webapp/config.bak", 1, 2 * kKB, kProjects, true},
    {"home/src/webapp/src/app1.js~", 1, 10 * kKB, kProjects, true},
    {"home/src/pyproj/.git/index", 1, 10 * kKB, kProjects, true},
    {"home/src/pyproj/.pytest_cache/v/cache/lastfailed", 1, 2 * kKB, kProject, false},
    {"home/src/pyproj/.mypy_cache/3.11/m%.data.json", 300, 20 * kKB, kProject, false},
    {"home/src/pyproj/.ruff_cache/0.1.0/h%", 50, 5 * kKB, kProject, false},
    {"home/src/pyproj/pkg/__pycache__/m%.cpython-311.pyc", 60, 20 * kKB, kProject, false},
    {"home/src/pyproj/.venv/lib/python3.11/site-packages/lib%/__pycache__/x.cpython-311.pyc", 30, 40 * kKB, kInstalled,
     true},
    {"usr/lib/python3.11/__pycache__/m%.cpython-311.pyc", 30, 40 * kKB, kInstalled, true},
    {"home/src/pyproj/pkg/m%.py", 10, 10 * kKB, kProjects, true},
    {"home/src/pyproj/tests/fixtures/upload.tmp", 1, 5 * kKB, kProjects, true},
    {"home/src/pyproj/tests/fixtures/core", 1, 300 * kKB, kProjects, true, &kElfCore},
    {"home/src/pyproj/logs/experiment.log", 1, 1 * kMB, kProjects, true},
    {"home/src/javaapp/.git/HEAD", 1, 1 * kKB, kProjects, true},
    {"home/src/javaapp/java_pid77.hprof", 1, 300 * kMB, kLogs, false},   // in the work tree: kept
    {"home/dotfiles/.git/config", 1, 1 * kKB, kProjects, true},
    {"home/dotfiles/setup.tmp", 1, 2 * kKB, kProjects, true},
    {"home/dotfiles/vimrc~", 1, 3 * kKB, kProjects, true},
    // games, Wine, Telegram
    {"home/.local/share/Steam/steamapps/shadercache/10%/fozpipelinesv6/steamapprun_pipeline_cache.foz", 20, 30 * kMB,
     kGames, false},
    {"home/.local/share/Steam/appcache/httpcache/a%/b", 200, 100 * kKB, kGames, false},
    {"home/.cache/wine/wine-gecko-2.47.%-x86_64.msi", 1, 60 * kMB, kGames, false},
    {"home/.cache/wine/wine-mono-8.1.%-x86.msi", 1, 80 * kMB, kGames, false},
    {"home/.cache/winetricks/vcrun2019/VC_redist.x%.exe", 1, 25 * kMB, kGames, false},
    {"home/.local/share/TelegramDesktop/tdata/user_data/cache/0/a%", 200, 500 * kKB, kGames, false},
    {"home/.local/share/TelegramDesktop/tdata/user_data/media_cache/0/b%", 50, 2 * kMB, kGames, false},
    {"home/.local/share/TelegramDesktop/tdata/D877F783D5D3EF8C/maps", 1, 5 * kKB, kSaves, true},
    {"home/.local/share/TelegramDesktop/tdata/key_datas", 1, 1 * kKB, kSaves, true},
    {"home/.local/share/Steam/userdata/123/456/remote/save%.sav", 5, 2 * kMB, kSaves, true},
    {"home/.local/share/Steam/steamapps/common/Game/game.bin", 1, 500 * kMB, kInstalled, true},
    {"home/.wine/drive_c/users/ann/Documents/Game/save%.dat", 3, 1 * kMB, kSaves, true},
    {"home/.config/hexchat/logs/Libera/#python.log", 1, 3 * kMB, kSaves, true},
    {"home/.config/hexchat/logs/Libera/#linux.log", 1, 2 * kMB, kSaves, true},
    // logs and dumps
    {"home/java_pid4242.hprof", 1, 1536 * kMB, kLogs, false},
    {"home/core", 1, 200 * kMB, kLogs, false, &kElfCore},
    {"home/.xsession-errors", 1, 5 * kMB, kLogs, false},
    {"home/.local/share/xorg/Xorg.0.log.old", 1, 100 * kKB, kLogs, false},
    {"home/.config/Slack/logs/browser%.log", 3, 2 * kMB, kLogs, false},
    {"home/.config/Code/logs/20240101T1000%/main.log", 3, 500 * kKB, kLogs, false},
    {"home/.cache/JetBrains/IntelliJIdea2024.1/log/idea.%.log", 3, 5 * kMB, kLogs, false},
    {"home/.npm/_logs/2024-01-0%T10_00_00_000Z-debug-0.log", 5, 100 * kKB, kLogs, false},
    {"home/.gradle/daemon/8.5/daemon-%.out.log", 3, 1 * kMB, kLogs, false},
    // temporary files: old left-overs, and the live ones of running programs
    {"tmp/session-%/state", 10, 5 * kMB, kTemporary, false},
    {"tmp/upload%.tmp", 10, 2 * kMB, kTemporary, false},
    {"var/tmp/systemd-private-%/data", 5, 10 * kMB, kTemporary, false},
    {"home/Downloads/setup%.tmp", 2, 5 * kMB, kTemporary, false},
    {"home/.bash_history-1234%.tmp", 2, 50 * kKB, kTemporary, false},
    {"tmp/build-%.log", 3, 20 * kMB, kLive, true},
    {"tmp/vlscan-errors%.txt", 1, 10 * kKB, kLive, true},
    // editor leftovers outside projects
    {"home/notes/.todo%.txt.swp", 2, 12 * kKB, kEditor, false},
    {"home/notes/#draft%.org#", 2, 20 * kKB, kEditor, false},
    {"home/notes/todo%.txt~", 2, 10 * kKB, kEditor, false},
    // git work trees (made real below) whose build output git ignores, beside the files it tracks
    {"home/work/rustapp/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/rustapp/Cargo.toml", 1, 1 * kKB, kTracked, true},
    {"home/work/rustapp/src/m%.rs", 20, 20 * kKB, kTracked, true},
    {"home/work/rustapp/target/debug/deps/libdep%.rlib", 300, 2 * kMB, kCargo, false},
    {"home/work/rustapp/target/debug/incremental/app-%/s-dep.bin", 200, 500 * kKB, kCargo, false},
    {"home/work/rustapp/target/release/build/dep%/output", 100, 10 * kKB, kCargo, false},
    {"home/work/webshop/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/webshop/package.json", 1, 2 * kKB, kTracked, true},
    {"home/work/webshop/src/page%.tsx", 30, 10 * kKB, kTracked, true},
    {"home/work/webshop/node_modules/pkg%/index.js", 600, 60 * kKB, kNode, false},
    {"home/work/webshop/node_modules/pkg%/package.json", 600, 2 * kKB, kNode, false},
    {"home/work/webshop/node_modules/.bin/tool%", 20, 1 * kKB, kNode, false},
    {"home/work/engine/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/engine/CMakeLists.txt", 1, 5 * kKB, kTracked, true},
    {"home/work/engine/src/unit%.cpp", 40, 30 * kKB, kTracked, true},
    {"home/work/engine/build/CMakeCache.txt", 1, 40 * kKB, kCMake, false},
    {"home/work/engine/build/CMakeFiles/engine.dir/src/unit%.cpp.o", 40, 1 * kMB, kCMake, false},
    {"home/work/engine/build/CMakeFiles/%.cmake", 20, 5 * kKB, kCMake, false},
    {"home/work/engine/build/bin/engine%", 3, 30 * kMB, kCMake, false},
    {"home/work/droid/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/droid/build.gradle.kts", 1, 3 * kKB, kTracked, true},
    {"home/work/droid/src/main/java/A%.java", 30, 10 * kKB, kTracked, true},
    {"home/work/droid/build/intermediates/classes/A%.class", 300, 20 * kKB, kGradle, false},
    {"home/work/droid/build/outputs/apk/app-debug%.apk", 2, 40 * kMB, kGradle, false, &kZip},
    {"home/work/droid/.gradle/8.5/fileHashes/hashes%.bin", 20, 1 * kMB, kGradle, false},
    {"home/src/groovyapp/build.gradle", 1, 3 * kKB, kProjects, true},
    {"home/src/groovyapp/build/libs/app%.jar", 5, 5 * kMB, kGradle, false, &kZip},
    {"home/work/service/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/service/pom.xml", 1, 5 * kKB, kTracked, true},
    {"home/work/service/src/main/java/S%.java", 30, 10 * kKB, kTracked, true},
    {"home/work/service/target/classes/S%.class", 300, 20 * kKB, kMaven, false},
    {"home/work/service/target/service-1.%.jar", 2, 30 * kMB, kMaven, false, &kZip},
    {"home/work/pytool/.gitignore", 1, kGitIgnore.size(), kTracked, true, &kGitIgnore},
    {"home/work/pytool/pyproject.toml", 1, 2 * kKB, kTracked, true},
    {"home/work/pytool/pytool/m%.py", 30, 10 * kKB, kTracked, true},
    {"home/work/pytool/pytool/__pycache__/m%.cpython-312.pyc", 30, 20 * kKB, kPython, false},
    {"home/work/pytool/.pytest_cache/v/cache/nodeids%", 2, 10 * kKB, kPython, false},
    {"home/work/pytool/.mypy_cache/3.12/m%.meta.json", 200, 10 * kKB, kPython, false},
    {"home/work/pytool/.tox/py312/lib/python3.12/site-packages/p%/mod.py", 300, 40 * kKB, kPython, false},
    {"home/work/pytool/.nox/tests/lib/python3.12/site-packages/q%/mod.py", 200, 40 * kKB, kPython, false},
    {"home/work/pytool/.env", 1, 1 * kKB, kSecrets, true},
    {"home/work/pytool/.venv/lib/python3.12/site-packages/r%/mod.py", 50, 40 * kKB, kInstalled, true},
    {"home/work/pytool/.venv/bin/python3", 1, 20 * kKB, kInstalled, true},
    // a project whose git tracks a file in its build output: the folder stays whole
    {"home/work/vendored/Cargo.toml", 1, 1 * kKB, kTracked, true},
    {"home/work/vendored/src/main.rs", 1, 20 * kKB, kTracked, true},
    {"home/work/vendored/target/release/tool", 1, 10 * kMB, kTracked, true},
    {"home/work/vendored/target/release/deps/dep%.rlib", 20, 1 * kMB, kTracked, true},
    // a project being worked on this week keeps its build output
    {"home/work/hot/Cargo.toml", 1, 1 * kKB, kInProgress, true},
    {"home/work/hot/src/main.rs", 1, 20 * kKB, kInProgress, true},
    {"home/work/hot/target/debug/deps/libdep%.rlib", 50, 2 * kMB, kInProgress, true},
    {"home/work/hot/node_modules/pkg%/index.js", 30, 30 * kKB, kInProgress, true},
    {"home/work/hot/package.json", 1, 1 * kKB, kInProgress, true},
    // tool-chain caches not met above
    {"home/.cache/sccache/%/a/objectfile", 200, 400 * kKB, kToolChain, false},
    {"home/.cache/go-build/b%/fedcba-a", 200, 300 * kKB, kToolChain, false},
    {"home/.gradle/caches/transforms-4/h%/transformed/lib.jar", 100, 500 * kKB, kToolChain, false, &kZip},
    {"home/.cache/yarn/v6/npm-other-2.%/node_modules/other/index.js", 100, 100 * kKB, kToolChain, false},
    {"home/.cache/pip/http-v2/f/g/h/i/j%", 100, 500 * kKB, kToolChain, false},
    {"home/.npm/_cacache/index-v5/ab/cd/i%", 100, 2 * kKB, kToolChain, false},
    {"home/.cache/uv/wheels-v1/pypi/w%/pkg.whl", 50, 1 * kMB, kToolChain, false, &kZip},
    // Chromium-layout caches of applications in ~/.config
    {"home/.config/Signal/Cache/Cache_Data/f_%", 150, 600 * kKB, kConfigCache, false},
    {"home/.config/Signal/Code Cache/js/%_0", 60, 200 * kKB, kConfigCache, false},
    {"home/.config/Signal/GPUCache/data_%", 4, 1 * kMB, kConfigCache, false},
    {"home/.config/Signal/DawnCache/data_%", 4, 1 * kMB, kConfigCache, false},
    {"home/.config/Signal/GrShaderCache/data_%", 4, 1 * kMB, kConfigCache, false},
    {"home/.config/Signal/ShaderCache/data_%", 4, 1 * kMB, kConfigCache, false},
    {"home/.config/Signal/Service Worker/CacheStorage/ef56/%", 40, 300 * kKB, kConfigCache, false},
    {"home/.config/Signal/Service Worker/ScriptCache/%_0", 10, 50 * kKB, kConfigCache, false},
    {"home/.config/obsidian/Cache/Cache_Data/f_%", 100, 400 * kKB, kConfigCache, false},
    {"home/.config/obsidian/Code Cache/wasm/%_0", 30, 200 * kKB, kConfigCache, false},
    {"home/.config/obsidian/GrShaderCache/data_%", 3, 1 * kMB, kConfigCache, false},
    {"home/.config/Signal/sql/db.sqlite", 1, 30 * kMB, kSecrets, true, &kSqlite},
    {"home/.config/Signal/Service Worker/Database/00000%.ldb", 2, 500 * kKB, kSiteData, true},
    {"home/.config/Signal/IndexedDB/file__0.indexeddb.leveldb/00000%.ldb", 3, 1 * kMB, kSiteData, true},
    {"home/.config/google-chrome/Default/Service Worker/Database/00000%.ldb", 2, 300 * kKB, kSiteData, true},
    {"home/.config/obsidian/obsidian.json", 1, 1 * kKB, kProfile, true},
    // partial downloads untouched for days, and one still coming
    {"home/Downloads/distro-%.iso.part", 2, 700 * kMB, kPartial, false},
    {"home/Downloads/video%.mp4.crdownload", 3, 120 * kMB, kPartial, false},
    {"home/Downloads/archive%.zip.download", 2, 50 * kMB, kPartial, false},
    {"home/Downloads/torrent/film%.mkv.!qB", 2, 300 * kMB, kPartial, false},
    {"home/Downloads/fresh-%.iso.part", 1, 200 * kMB, kLive, true},
    // desktop search indexes
    {"home/.cache/tracker3/files/meta.db", 1, 150 * kMB, kIndex, false, &kSqlite},
    {"home/.cache/tracker3/files/meta.db-wal", 1, 20 * kMB, kIndex, false},
    {"home/.cache/tracker3/files/ontology%.db", 1, 5 * kMB, kIndex, false, &kSqlite},
    {"home/.local/share/baloo/index", 1, 300 * kMB, kIndex, false},
    {"home/.local/share/baloo/index-lock", 1, 8 * kKB, kIndex, false},
    // logs and core dumps
    {"home/.cache/gnome-software/%/gnome-software.log", 3, 2 * kMB, kLogs, false},
    {"home/.local/state/app%/app.log.1", 5, 3 * kMB, kLogs, false},
    {"home/.local/share/editorapp/logs/session%.log", 10, 1 * kMB, kLogs, false},
    {"home/core.%", 3, 400 * kMB, kLogs, false, &kElfCore},
    // foreign system files among the user's documents and media
    {"home/Pictures/2023/Thumbs.db", 1, 200 * kKB, kForeign, false},
    {"home/Pictures/2023/._IMG_%.jpg", 50, 4 * kKB, kForeign, false},
    {"home/Pictures/2023/.DS_Store", 1, 12 * kKB, kForeign, false},
    {"home/Music/album/desktop.ini", 1, 1 * kKB, kForeign, false},
    {"home/Music/album/._track%.flac", 12, 4 * kKB, kForeign, false},
    {"home/Videos/ehthumbs.db", 1, 500 * kKB, kForeign, false},
    {"home/Documents/letters/.DS_Store", 1, 6 * kKB, kForeign, false},
    {"home/Documents/letters/Thumbs.db", 1, 100 * kKB, kForeign, false},
    // keyrings, databases and their copies
    {"home/Documents/passwords.kdbx", 1, 200 * kKB, kSecrets, true},
    {"home/.mozilla/firefox/ab.default-release/places.sqlite.bak", 1, 10 * kMB, kSecrets, true, &kSqlite},
    {"home/.local/share/app/data.sqlite~", 1, 5 * kMB, kSecrets, true, &kSqlite},
    {"home/.local/share/app/data.sqlite.bak", 1, 5 * kMB, kSecrets, true, &kSqlite},
    // documents, media, mail, keys and configuration, some named like waste
    {"home/Documents/thesis/thesis.tex", 1, 200 * kKB, kDocuments, true},
    {"home/Documents/thesis/thesis.pdf", 1, 2 * kMB, kDocuments, true, &kPdf},
    {"home/Documents/thesis/thesis.bak", 1, 200 * kKB, kDocuments, true},
    {"home/Documents/thesis/thesis.tex~", 1, 200 * kKB, kDocuments, true},
    {"home/Documents/lab/run%.log", 3, 500 * kKB, kDocuments, true},
    {"home/Documents/letters/letter%.odt", 10, 50 * kKB, kDocuments, true, &kZip},
    {"home/Documents/drafts/offer.tmp", 1, 30 * kKB, kDocuments, true},
    {"home/Pictures/2023/IMG_%.jpg", 200, 3 * kMB, kDocuments, true},
    {"home/Music/album/track%.flac", 12, 30 * kMB, kDocuments, true},
    {"home/Videos/holiday%.mp4", 3, 400 * kMB, kDocuments, true},
    {"home/Downloads/report.pdf", 1, 1 * kMB, kDocuments, true, &kPdf},
    {"home/.thunderbird/p1.default/ImapMail/imap.example.com/INBOX", 1, 200 * kMB, kConfig, true},
    {"home/.thunderbird/p1.default/ImapMail/imap.example.com/INBOX.msf.bak", 1, 1 * kMB, kConfig, true},
    {"home/.ssh/id_ed25519", 1, 1 * kKB, kConfig, true},
    {"home/.ssh/known_hosts.old", 1, 10 * kKB, kConfig, true},
    {"home/.gnupg/pubring.kbx~", 1, 10 * kKB, kConfig, true},
    {"home/.config/app/settings.conf", 1, 2 * kKB, kConfig, true},
    {"home/.config/app/settings.conf~", 1, 2 * kKB, kConfig, true},
    {"home/.config/app/state.bak", 1, 5 * kKB, kConfig, true},
    {"home/.local/share/app/data.sqlite", 1, 5 * kMB, kConfig, true, &kSqlite},
};

// Gives the path of the n-th file of a row's pattern; a pattern with no '%' comes back unchanged.
std::string Expand(const char* pattern, int n)
{
    std::string path = pattern;
    // The next search starts at the first inserted digit; a digit is never '%', so the loop moves
    // on to the next mark and ends. For example, "gradle-8.%-bin/gradle-8.%-bin.zip" with n = 2
    // becomes "gradle-8.2-bin/gradle-8.2-bin.zip".
    for (size_t mark = path.find('%'); mark != std::string::npos; mark = path.find('%', mark))
        path.replace(mark, 1, std::to_string(n));
    return path;
}

// A prefix test: rfind starting at position 0 can only match at the very start. So
// Under("home/.cache/zsh/history", "home/.cache/") is true, while the trailing slash keeps
// "home/.cachex/a" out.
bool Under(const std::string& path, const char* folder)
{
    return path.rfind(folder, 0) == 0;
}


// The git work trees among the projects, with the files each index tracks.
const struct {
    // A work-tree folder relative to the root; its .git is created inside it.
    const char* folder;
    // Paths relative to the folder that go into the git index. These files must already exist,
    // which holds because the rows are written before the trees. Only some of the source files are
    // tracked, and vendored tracks a file under target/release.
    std::vector<std::string> tracked;
} kWorkTrees[] = {
    {"home/work/rustapp", {".gitignore", "Cargo.toml", "src/m1.rs", "src/m2.rs"}},
    {"home/work/webshop", {".gitignore", "package.json", "src/page1.tsx"}},
    {"home/work/engine", {".gitignore", "CMakeLists.txt", "src/unit1.cpp"}},
    {"home/work/droid", {".gitignore", "build.gradle.kts", "src/main/java/A1.java"}},
    {"home/work/service", {".gitignore", "pom.xml", "src/main/java/S1.java"}},
    {"home/work/pytool", {".gitignore", "pyproject.toml", "pytool/m1.py"}},
    {"home/work/vendored", {"Cargo.toml", "src/main.rs", "target/release/tool"}},
};

// Creates one file with the given first bytes, exact size and modification time, creating its
// parent folders first.
void WriteFile(const fs::path& host, const std::string& head, uint64_t bytes, fs::file_time_type changed)
{
    fs::create_directories(host.parent_path());
    {
        // The stream lives in its own block, so the file is closed and flushed before resize_file
        // changes it.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        // Writes at most `bytes` of the head, so a head longer than the file cannot make it grow
        // past its size.
        out.write(head.data(), std::streamsize(std::min<uint64_t>(head.size(), bytes)));
    }
    // Pads with zero bytes up to the stated size; a 15-byte header in a 1 MiB row is followed by
    // 1048561 zero bytes.
    fs::resize_file(host, bytes);
    // Set last, because writing and resizing the file would otherwise replace this time.
    fs::last_write_time(host, changed);
}

// Trashed files with their records, as the desktop's Trash leaves them; `days` ago by the record.
void AddTrash(const fs::path& root, std::vector<HomeFile>& files, const char* name, int count, uint64_t bytes,
              int days, const char* kind, bool valuable)
{
    // The deletion moment, `days` whole days before now, in seconds since the epoch.
    const std::time_t when = std::time(nullptr) - std::time_t(days) * 24 * 3600;
    std::tm local{};
    localtime_r(&when, &local);
    char date[32];
    // The local time without a zone, in the YYYY-MM-DDThh:mm:ss form of a .trashinfo DeletionDate
    // line.
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // Both the file and its record get a time of days + 30 days ago, so every Trash file looks old
    // by its own time. Only the DeletionDate tells recent from old: for days = 3 the record says 3
    // days, while the file is 33 days old.
    const auto changed = fs::file_time_type::clock::now() - std::chrono::hours(24 * (days + 30));
    for (int n = 1; n <= count; ++n) {
        // The same numbered entry name is used for the file under files/ and for the record under
        // info/, with ".trashinfo" appended to the record.
        const std::string entry = Expand(name, n);
        const std::string file = "home/.local/share/Trash/files/" + entry;
        const std::string info = "home/.local/share/Trash/info/" + entry + ".trashinfo";
        // The original path of the entry, as the Trash record keeps it, followed by the deletion
        // date formatted above.
        const std::string record = "[Trash Info]\nPath=/home/ann/Documents/" + entry + "\nDeletionDate=" + date + "\n";
        WriteFile(root / file, "data of " + file + "\n", bytes, changed);
        // The record's size is its text length, so it holds the record and nothing more.
        WriteFile(root / info, record, record.size(), changed);
        files.push_back({file, bytes, kind, valuable});
        // A record goes with its file; only a kept file's record is something to keep.
        if (valuable) files.push_back({info, record.size(), kind, valuable});
    }
}

} // namespace

// Order matters here. All rows are written first, then each work tree is created over files that
// already exist, then the Trash is added. An empty list tells the caller that a git work tree
// could not be made.
std::vector<HomeFile> BuildRealisticHome(const fs::path& root)
{
    std::vector<HomeFile> files;
    // One clock reading for the whole home, so every fresh file carries the same time.
    const auto now = fs::file_time_type::clock::now();
    // Ten days back, the age of every file that is neither live nor in progress.
    const auto old = now - std::chrono::hours(24 * 10);
    for (const Row& row : kRows)
        for (int n = 1; n <= row.count; ++n) {
            // The path is relative to the root, as the measurements compare it, and the size is
            // the row's size, not the size read back from disk.
            HomeFile f{Expand(row.path, n), row.bytes, row.kind, row.valuable};
            // Everything is days old but what running programs are writing now and the project
            // being worked on this week.
            const bool fresh = std::string(row.kind) == kLive || std::string(row.kind) == kInProgress;
            // A row with no head gets a text line naming its own path, which gives each file
            // distinct content.
            WriteFile(root / f.path, row.head ? *row.head : "data of " + f.path + "\n", row.bytes, fresh ? now : old);
            files.push_back(std::move(f));
        }
    for (const auto& tree : kWorkTrees) {
        // Any failed tree stops the build and returns an empty list, even though the files written
        // so far stay on disk.
        if (!MakeGitWorkTree(root / tree.folder, tree.tracked)) return {};
        const std::string index = std::string(tree.folder) + "/.git/index";
        // The real index is only known once git has written it, so its size is read from disk; it
        // is listed as a tracked valuable.
        files.push_back({index, fs::file_size(root / index), kTracked, true});
    }
    // Four videos of 150 MiB deleted 45 days ago: old Trash and waste, so only the files are
    // listed, not their records.
    AddTrash(root, files, "old-video%.mp4", 4, 150 * kMB, 45, kTrash, false);
    // 31 days puts these notes just past the 30-day line.
    AddTrash(root, files, "old-notes%.txt", 40, 10 * kKB, 31, kTrash, false);
    AddTrash(root, files, "draft%.odt", 20, 200 * kKB, 3, kRecentTrash, true);
    // 29 days keeps these clips just inside the 30-day line, so they count as recent and valuable.
    AddTrash(root, files, "clip%.mp4", 2, 80 * kMB, 29, kRecentTrash, true);
    return files;
}

// Adds up the figures of every kind in either the valuables or the waste. Bytes, files, deletions
// and finds are summed, but highestPercent is the largest across the kinds, not a sum.
KindFigures HomeMeasurement::Total(bool valuable) const
{
    KindFigures total;
    for (const auto& [kind, k] : valuable ? valuables : waste) {
        total.bytes += k.bytes;
        total.files += k.files;
        total.deletedBytes += k.deletedBytes;
        total.deletedFiles += k.deletedFiles;
        total.found += k.found;
        // A maximum, because a percent does not add up across kinds.
        total.highestPercent = std::max(total.highestPercent, k.highestPercent);
    }
    return total;
}

namespace {

// What a measurement learned about one path; a path with no outcome counts as neither found nor
// deleted.
struct Outcome {
    // True when the scan result lists the path.
    bool found = false;
    // True when the path is marked to be deleted.
    bool deleted = false;
    // -1 means no percent is known; since highestPercent takes a maximum, -1 never raises it.
    int percent = -1;
};

// Every listed file counts toward the bytes and files of its kind, whether or not it has an
// outcome, so found and deleted can be read against the full totals.
HomeMeasurement Tally(const std::vector<HomeFile>& files, const std::map<std::string, Outcome>& outcomes)
{
    HomeMeasurement m;
    for (const HomeFile& f : files) {
        // operator[] creates a kind's figures the first time the kind is met, so each kind in the
        // list appears even when nothing of it was found.
        KindFigures& k = (f.valuable ? m.valuables : m.waste)[f.kind];
        k.bytes += f.bytes;
        ++k.files;
        const auto it = outcomes.find(f.path);
        if (it == outcomes.end()) continue;
        // A bool adds 0 or 1 here, so found counts files rather than bytes.
        k.found += it->second.found;
        k.highestPercent = std::max(k.highestPercent, it->second.percent);
        if (it->second.deleted) {
            // Deleted bytes come from the file's listed size, not from anything read back from
            // disk.
            k.deletedBytes += f.bytes;
            ++k.deletedFiles;
        }
    }
    return m;
}

} // namespace

// Runs the program's Safe search over the home and returns the tally; any failed step returns an
// empty measurement. The setup must happen in this order: environment, drives, data files,
// registry, custom filters, activation of scans, then the scan and the tag wizard, and finally the
// report tree is read.
HomeMeasurement MeasureSafeSearch(const fs::path& root, const fs::path& programFolder, const std::vector<HomeFile>& files)
{
    scan::test::ScanFixture f;   // drive P: is the program folder
    // The desktop's folders are those of the home on drive C: (the fixture restores them).
    const fs::path home = root / "home";
    // setenv with overwrite set to 1 replaces any value that is already set, so the program sees
    // the test home's folders.
    for (const auto& [name, folder] : {std::pair{"HOME", home}, {"XDG_CONFIG_HOME", home / ".config"},
                                       {"XDG_DATA_HOME", home / ".local/share"}, {"XDG_CACHE_HOME", home / ".cache"}})
        ::setenv(name, folder.c_str(), 1);
    f.home.MapDrive('P', f.appHost, 6);
    // Drive C: is the root itself, so a listed path "home/x" is C:\home\x to the program.
    f.home.MapDrive('C', root);
    // Replaces the data files in the fixture's program folder with those of the staged program
    // folder.
    for (const char* name : {"vlpro.dat", "vlreg.dat"})
        fs::copy_file(programFolder / name, f.appHost / name, fs::copy_options::overwrite_existing);
    Folders folders{"P:\\", "C:\\USR\\", "C:\\USR\\LIB\\", "C:\\TMP\\", "P:\\"};
    RegistryLoadHooks hooks{f.messages.service, f.crash, [] {}, {}, false};
    // Without a loaded registry no scan can be configured, so the measurement stops here.
    if (LoadRegistry(f.registry, folders, hooks) != RegistryLoadResult::Loaded) return {};
    CustomFilterOptions options;
    // Drive searching is turned off in the custom-filter options.
    options.searchDrives = false;
    options.windowsFolder = folders.WindowsFolder;
    if (!ConfigureCustomFilters(f.registry, options, f.crash)) return {};
    // Turns on the scans of the Safe method, using the Safe minimum value from the fixture
    // settings.
    scan::ActivateScans(f.registry, scan::CleanMethod::Safe, f.settings.SafeMinValue);

    report::ScanReport report(f.registry, f.settings, f.messages.service, f.crash, "P:\\hidlist.dat");
    // The drive's "tmp" and "var/tmp" stand for /tmp and /var/tmp.
    report.Safety().SetTemporaryFolders({"C:\\TMP\\", "C:\\VAR\\TMP\\"});
    report::ScanReportHost host(report);
    // Only drive C:, the home, is scanned.
    f.drives = {scan::DriveRow{"C:", true}};
    scan::ScanRunContext context{f.registry,         f.results, f.drives, "P:\\",   f.settings, nullptr,
                                 f.messages.service, f.clock,   f.crash,  f.pacing, f.progress, host};
    scan::ScanRun run(context);
    run.InitScan(false);
    // A scan that does not complete gives an empty measurement rather than a partial one.
    if (run.StartScan() != scan::ScanRun::Outcome::Completed) return {};
    report::TagWizardView quiet;
    report::TagWizardSearch wizard(report, f.settings, nullptr, quiet);
    report::TagWizardChoices choices = report::TagWizardChoices::FromSettings(f.settings);
    choices.Scope = 1;
    // The wizard runs over the finished scan with settings-based choices and Scope set to 1. The
    // delete picture that each entry carries afterwards is read below as the deletion outcome.
    wizard.Begin(choices);

    std::map<std::string, Outcome> outcomes;
    const report::ReportTree& tree = report.Tree();
    // Walks every entry of the report tree and keeps only file items.
    for (report::EntryId id = tree.First(); id != report::kNoEntry; id = tree.NextAfter(id)) {
        if (report.KindOf(id) != report::kItemFile) continue;
        // Drops the first three characters and turns backslashes into slashes to get the
        // root-relative form of HomeFile paths. For example "C:\home\.cache\zsh\history" becomes
        // "home/.cache/zsh/history"; a path whose case differs from the list does not match.
        std::string path = tree[id].text.substr(3);
        for (char& c : path)
            if (c == '\\') c = '/';
        // A later entry for the same path overwrites the earlier one, and every file in the tree
        // counts as found.
        outcomes[path] = {true, tree[id].picture == report::kPictureDelete, report::CachedPercent(tree[id].key)};
    }
    return Tally(files, outcomes);
}

// Models wiping ~/.cache and the Trash whole: every listed file under them is found, deleted and
// rated 100. This also takes the valuables kept there, such as the zsh history, the vim undo files
// and the recent Trash drafts, while files elsewhere get no outcome.
HomeMeasurement MeasureEmptyCacheAndTrash(const std::vector<HomeFile>& files)
{
    std::map<std::string, Outcome> outcomes;
    for (const HomeFile& f : files)
        if (Under(f.path, "home/.cache/") || Under(f.path, "home/.local/share/Trash/"))
            outcomes[f.path] = {true, true, 100};
    return Tally(files, outcomes);
}

} // namespace vl::test
