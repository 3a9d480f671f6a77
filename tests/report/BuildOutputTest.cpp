// Build output of known tool chains: the project file that confirms a folder, the root a
// finding is judged by, and what git says of that root.

#include <filesystem>

#include <gtest/gtest.h>

#include "report/GitTracking.h"
#include "scan/BuildOutput.h"
#include "scanreg/ScanRegistry.h"
#include "support/GitWorkTree.h"
#include "support/TestHome.h"

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// Builds a location scan that includes subfolders. Slot 0 is empty and the given locations follow
// it, so LocationCount is the list size minus one. For example, {"C:\**\BUILD\", "C:\**\OUT\"}
// gives a size of 3 and a count of 2.
ScanDef LocationScan(std::vector<std::string> locations, std::string marker1 = {}, std::string marker2 = {})
{
    ScanDef scan;
    scan.MatchFlags[ScanMatch::MatchLocation] = true;
    scan.IncludeSubfolders = true;
    scan.ScanLocations.assign(1, std::string());
    for (std::string& l : locations) scan.ScanLocations.push_back(std::move(l));
    scan.LocationCount = int16_t(scan.ScanLocations.size() - 1);
    scan.MarkerFile1 = std::move(marker1);
    scan.MarkerFile2 = std::move(marker2);
    return scan;
}

TEST(BuildOutput, ProjectFilesConfirmTheOutermostFolderALocationNames)
{
    TestHome home;
    const fs::path c = home.Root() / "c";
    // The project files sit beside or above the output folders. The "docs" and "cpp/out" folders
    // have none, and "cpp/build" holds CMake's cache but no Gradle file.
    for (const char* file : {"rust/Cargo.toml", "rust/target/debug/deps/a.rlib", "docs/target/plan.odt",
                             "web/package.json", "web/node_modules/lib/package.json",
                             "web/node_modules/lib/node_modules/dep/index.js", "cpp/build/CMakeCache.txt",
                             "cpp/build/src/main.o", "cpp/out/notes.txt", "kt/build.gradle.kts", "kt/build/classes/A.class"})
        TestHome::WriteFile(c / file, "x");
    const ScanDef cargo = LocationScan({"C:\\**\\TARGET\\"}, "Cargo.toml");
    const ScanDef node = LocationScan({"C:\\**\\NODE_MODULES\\"}, "package.json");
    const ScanDef cmake = LocationScan({"C:\\**\\BUILD\\", "C:\\**\\OUT\\"}, "\\CMakeCache.txt");
    const ScanDef gradle = LocationScan({"C:\\**\\BUILD\\"}, "build.gradle", "build.gradle.kts");
    const ScanDef pytest = LocationScan({"C:\\**\\.PYTEST_CACHE\\"});
    const struct {
        const char* name;
        const ScanDef& scan;
        const char* folder;   // below c, "/"-separated
        const char* root;     // the root's Windows path, or "" for none
    } cases[] = {
        {"cargo output, deep", cargo, "rust/target/debug/deps", "C:\\RUST\\TARGET\\"},
        {"cargo output itself", cargo, "rust/target", "C:\\RUST\\TARGET\\"},
        {"a target folder of documents", cargo, "docs/target", ""},
        {"nested node_modules", node, "web/node_modules/lib/node_modules/dep", "C:\\WEB\\NODE_MODULES\\"},
        {"a CMake build folder", cmake, "cpp/build/src", "C:\\CPP\\BUILD\\"},
        {"an out folder without a cache", cmake, "cpp/out", ""},
        {"Gradle's second project file", gradle, "kt/build/classes", "C:\\KT\\BUILD\\"},
        {"Gradle beside no project", gradle, "cpp/build", ""},
        {"no markers: the named folder", pytest, "py/.pytest_cache/v", "C:\\PY\\.PYTEST_CACHE\\"},
        {"no folder named", cargo, "rust/src", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::string upper = "C:\\";
        for (const char* p = k.folder; *p; ++p) upper += *p == '/' ? '\\' : char(std::toupper(*p));
        upper += '\\';
        scan::BuildOutputMarkers markers;
        // RootOf gets both the upper-case path and the host path. A folder that no location names,
        // or whose project file is missing, gives no root.
        const auto root = markers.RootOf(k.scan, upper, (c / k.folder).string());
        // For nested node_modules the root is the outer folder, not the one nearest the file.
        EXPECT_EQ(root ? root->upper : std::string(), k.root);
        if (root) {
            // The project folder on the host is the one that holds the root.
            EXPECT_EQ(root->projectHost, fs::path(root->host).parent_path().string());
        }
    }
}

TEST(BuildOutput, GitSaysWhetherItTracksAFileInAFolder)
{
    TestHome home;
    const fs::path repo = home.Root() / "repo";
    TestHome::WriteFile(repo / ".gitignore", "target/\nforced/\n*.log\n");
    for (const char* file : {"ignored/target/a.o", "untracked/a.o", "forced/kept.bin", "track/a.o", "logs/x.log"})
        TestHome::WriteFile(repo / file, "x");
    // Makes a git work tree of "repo" in which only the listed files are tracked.
    // "tracked/deep/file.txt" makes both "tracked" and "tracked/deep" count as tracked.
    ASSERT_TRUE(MakeGitWorkTree(repo, {".gitignore", "tracked/deep/file.txt", "forced/kept.bin", "trackedx"}));
    // These two folders hold a "target" but are not git work trees; the second sits beside a
    // ".hg".
    TestHome::WriteFile(home.Root() / "plain/target/a.o", "x");
    fs::create_directories(home.Root() / "hg/.hg");
    TestHome::WriteFile(home.Root() / "hg/target/a.o", "x");
    const struct {
        fs::path folder;
        report::GitState state;
    } cases[] = {
        {repo / "tracked", report::GitState::Tracked},
        {repo / "tracked/deep", report::GitState::Tracked},
        {repo / "ignored/target", report::GitState::Ignored},
        {repo / "untracked", report::GitState::Untracked},
        {repo / "forced", report::GitState::Tracked},   // ignored, yet added all the same
        {repo / "track", report::GitState::Untracked},  // a name that starts another's is not it
        {repo / "logs", report::GitState::Untracked},   // a rule for files names no folder
        {home.Root() / "plain/target", report::GitState::NotGit},
        {home.Root() / "hg/target", report::GitState::NotGit},
        {repo / "gone", report::GitState::NotGit},
    };
    report::GitTracking git;
    // The same GitTracking object is kept across both passes. The second pass must repeat the
    // first pass's answers.
    for (int pass = 0; pass < 2; ++pass)   // the second pass answers from what was kept
        for (const auto& k : cases) {
            SCOPED_TRACE(k.folder.string() + (pass ? ", again" : ""));
            EXPECT_EQ(git.StateOf(k.folder.string()), k.state);
        }
}

} // namespace
} // namespace vl::test
