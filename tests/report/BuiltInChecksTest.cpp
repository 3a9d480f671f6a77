// The checks the safety evaluation makes itself: files of version-controlled work trees and
// temporary files that are in use or fresh are never waste, whatever their scans say.

#include <chrono>
#include <ctime>
#include <filesystem>

#include <unistd.h>

#include "report/FindAndTag.h"
#include "report/ReportTestFixture.h"
#include "report/TagWizard.h"
#include "support/GitWorkTree.h"
#include "support/HoldOpen.h"

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// Every test starts with "Temporary File#", a 75 % scan for the TMP extension under "Temporary
// Files". That is the 75 a file gets when no built-in check voids it.
class BuiltInChecks : public ReportFixture {
public:
    int category = AddCategory("Temporary Files");
    int scan = AddScan("Temporary File#", category, 75, "TMP");

    // Lists the keys under "Safety" in the evaluator's tree as the last EvaluateSafety left it,
    // that is, the built-in checks that applied.
    std::vector<std::string> Adjustments() const
    {
        std::vector<std::string> keys;
        for (const auto* e : report.Safety().Tree().ChildrenOf("Safety")) keys.push_back(e->key);
        return keys;
    }
    void Age(const std::string& path, std::chrono::hours age)
    {
        // Sets the file's modification time to now minus the given age.
        fs::last_write_time(Host(path), fs::file_time_type::clock::now() - age);
    }
};

TEST_F(BuiltInChecks, FilesOfVersionControlledWorkTreesAreVoided)
{
    fs::create_directories(drive / "git/.git");
    fs::create_directories(drive / "hg/.hg");
    fs::create_directories(drive / "super/.git");
    // Two ".git" files with gitdir lines stand for a submodule and a linked work tree. They count
    // as markers just as a ".git" folder does.
    TestHome::WriteFile(drive / "super/sub/.git", "gitdir: ../.git/modules/sub\n");
    TestHome::WriteFile(drive / "worktree/.git", "gitdir: /elsewhere/.git/worktrees/w\n");
    fs::create_directories(drive / "plain/.github");
    struct Case {
        const char* path;
        bool inWorkTree;
    };
    const Case cases[] = {
        {"git/setup.tmp", true},             // depth 1 below the .git folder
        {"git/a/b/c/d/upload.tmp", true},    // depth 5
        {"hg/notes.tmp", true},              // beside a .hg
        {"super/sub/fixture.tmp", true},     // a submodule's .git file
        {"worktree/x/y.tmp", true},          // a linked work tree
        {"plain/setup.tmp", false},          // no work tree above
        {"plain/.github/ci.tmp", false},     // a name that only looks like a marker
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = File(c.path);
        // Returns 0 inside a work tree and the scan's 75 outside. Exactly one "safWorkTree" entry
        // must be listed for each file that is voided.
        EXPECT_EQ(report.Safety().EvaluateSafety(path, true), c.inWorkTree ? 0 : 75);
        const auto adjustments = Adjustments();
        EXPECT_EQ(std::count(adjustments.begin(), adjustments.end(), "safWorkTree"), c.inWorkTree ? 1 : 0);
    }
    const auto details = report::DetailsOf(*report.Safety().Tree().Find("Problem"), registry);
    EXPECT_EQ(details.details, "No item selected above.");
    // Evaluating a work-tree file puts "safWorkTree" in the tree, so it can be explained.
    report.Safety().EvaluateSafety(File("git/setup.tmp"), true);
    const auto explained = report::DetailsOf(*report.Safety().Tree().Find("safWorkTree"), registry);
    EXPECT_EQ(explained.title, "Version-controlled work tree");
    EXPECT_FALSE(explained.details.empty());
}

// Build output in a work tree is waste only for a scan that names it and was chosen, and only
// where git tracks no file in its folder; other version control keeps everything.
TEST_F(BuiltInChecks, AnActiveScanThatNamesBuildOutputLiftsTheWorkTreeCheckWhereGitTracksNothing)
{
    TestHome::WriteFile(drive / "git/.gitignore", "ignored/\n");
    for (const char* f : {"git/ignored/a.tmp", "git/untracked/a.tmp", "git/mixed/a.tmp", "git/own/setup.tmp"})
        TestHome::WriteFile(drive / f, "x");
    // Git tracks only the listed files. "ignored" is ignored, "untracked" holds nothing git knows,
    // "mixed" has a tracked sibling, and "own" has its file itself tracked.
    ASSERT_TRUE(MakeGitWorkTree(drive / "git", {".gitignore", "own/setup.tmp", "mixed/kept.txt"}));
    fs::create_directories(drive / "hg/.hg");
    const int named = AddScan("pytest Cache File#", category, 85, "TMP");
    // The named scan lifts the work-tree check. The override flags make its 85 win over the TMP
    // scan's 75, as the expected 85 results show.
    registry.Scans[named].IgnoredChecks.Set(IgnoredAdjustment::WorkTree, true);
    registry.Scans[scan].Overrides.Set(named, false);
    registry.Scans[named].Overrides.Set(scan, true);
    const struct {
        const char* path;
        int expected;
    } cases[] = {
        {"git/ignored/a.tmp", 85},     // ignored by git
        {"git/untracked/a.tmp", 85},   // neither tracked nor ignored
        {"git/mixed/a.tmp", 0},        // git tracks another file of the folder
        {"git/own/setup.tmp", 0},      // git tracks the file itself
        {"hg/build/a.tmp", 0},         // another version control system
        {"plain/a.tmp", 85},
    };
    // Each case runs once alone and once inside a Batch. The optional ends the Batch at the end of
    // each pass, and both passes must agree.
    for (bool batch : {false, true}) {
        std::optional<report::SafetyEvaluator::Batch> inBatch;
        if (batch) inBatch.emplace(report.Safety());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (batch ? " in a batch" : ""));
            EXPECT_EQ(report.Safety().EvaluateSafety(File(c.path), false), c.expected);
        }
    }
    // Once the named scan is inactive, nothing lifts the work-tree check, and the ignored file is
    // voided again.
    registry.Scans[named].Active = false;
    EXPECT_EQ(report.Safety().EvaluateSafety(File("git/ignored/a.tmp"), false), 0);
}

// A finding of a scan with UntouchedDays is work in progress until it has been left alone that
// long, and while a program holds it open: a partial download may still be resumed.
TEST_F(BuiltInChecks, FindingsChangedWithinTheirUntouchedDaysOrHeldOpenStay)
{
    const int partial = AddScan("Partial Download#", category, 75, "PART");
    // Seven days of being left alone. A file aged 7 days minus 2 hours is still fresh; one aged 7
    // days plus 2 hours is not.
    registry.Scans[partial].Reserved4 = 7;
    const std::string fresh = File("dl/fresh.part"), edge = File("dl/edge.part"), old = File("dl/old.part"),
                      held = File("dl/held.part");
    Age(fresh, std::chrono::hours(24 * 7 - 2));
    Age(edge, std::chrono::hours(24 * 7 + 2));
    Age(old, std::chrono::hours(24 * 30));
    Age(held, std::chrono::hours(24 * 30));
    // The held file is 30 days old, so only being held open keeps it at 0. After Release it goes
    // back to 75.
    HoldOpen holder(Host(held));
    ASSERT_TRUE(holder.Holding());
    const struct {
        const std::string& path;
        int expected;
    } cases[] = {{fresh, 0}, {edge, 75}, {old, 75}, {held, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(report.Safety().EvaluateSafety(c.path, true), c.expected);
        const auto adjustments = Adjustments();
        EXPECT_EQ(std::count(adjustments.begin(), adjustments.end(), "safRecentWork"), c.expected ? 0 : 1);
    }
    holder.Release();
    EXPECT_EQ(report.Safety().EvaluateSafety(held, false), 75);
}

// Build output is confirmed by its project file, and a project changed within the scan's
// UntouchedDays keeps it; git decides inside a work tree.
TEST_F(BuiltInChecks, BuildOutputNeedsItsProjectFileAndAProjectLeftAlone)
{
    ScanDef cargo;
    cargo.Name = "Cargo Build Output#";
    cargo.CategoryIndex = int16_t(category);
    cargo.SafetyPercent = 80;
    cargo.Active = true;
    cargo.IncludeSubfolders = true;
    cargo.MatchFlags[ScanMatch::MatchLocation] = true;
    cargo.ScanLocations.push_back("C:\\**\\TARGET\\");
    cargo.LocationCount = 1;
    cargo.MarkerFile1 = "Cargo.toml";
    // The same seven days, applied to the project's files. Overrides and the lifted work-tree
    // check are set by hand, because this scan is appended directly instead of through AddScan.
    cargo.Reserved4 = 7;
    cargo.Overrides = FlagList(0, 16);
    cargo.IgnoredChecks.Set(IgnoredAdjustment::WorkTree, true);
    registry.Scans.Append(cargo);
    const std::chrono::hours day(24);
    // Writes the project file, a source file and the build output, all aged alike. The project's
    // age is therefore the given one.
    auto project = [&](const std::string& name, std::chrono::hours age) {
        for (const char* f : {"Cargo.toml", "src/main.rs", "target/debug/app"}) {
            TestHome::WriteFile(drive / name / f, "x");
            fs::last_write_time(drive / name / f, fs::file_time_type::clock::now() - age);
        }
    };
    project("old", 8 * day);
    project("edge", 7 * day + std::chrono::hours(2));
    project("busy", 7 * day - std::chrono::hours(2));
    project("ignored", 30 * day);
    TestHome::WriteFile(drive / "ignored/.gitignore", "target/\n");
    fs::last_write_time(drive / "ignored/.gitignore", fs::file_time_type::clock::now() - 30 * day);
    // ".gitignore" excludes "target/" and only the project and source files are tracked. Git
    // therefore tracks nothing in the output folder, and the result is the scan's 80.
    ASSERT_TRUE(MakeGitWorkTree(drive / "ignored", {".gitignore", "Cargo.toml", "src/main.rs"}));
    project("tracked", 30 * day);
    // Here the build output itself is tracked, so the file stays at 0.
    ASSERT_TRUE(MakeGitWorkTree(drive / "tracked", {"Cargo.toml", "src/main.rs", "target/debug/app"}));
    TestHome::WriteFile(drive / "docs/target/plan.tmp", "x");
    Age("C:\\docs\\target\\plan.tmp", 30 * day);
    const struct {
        const char* path;
        int expected;
    } cases[] = {
        {"C:\\old\\target\\debug\\app", 80},
        {"C:\\edge\\target\\debug\\app", 80},
        {"C:\\busy\\target\\debug\\app", 0},      // worked on within the week
        {"C:\\ignored\\target\\debug\\app", 80},  // git ignores the folder
        {"C:\\tracked\\target\\debug\\app", 0},   // git tracks a file in it
        {"C:\\docs\\target\\plan.tmp", 75},       // no Cargo.toml beside: the .tmp scan alone
    };
    // Each case runs alone and again inside a Batch, and both must give the same answers.
    for (bool batch : {false, true}) {
        std::optional<report::SafetyEvaluator::Batch> inBatch;
        if (batch) inBatch.emplace(report.Safety());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (batch ? " in a batch" : ""));
            EXPECT_EQ(report.Safety().EvaluateSafety(c.path, false), c.expected);
        }
    }
}

TEST_F(BuiltInChecks, MarkersAreLookedUpOncePerFolder)
{
    fs::create_directories(drive / "repo/.git");
    report::WorkTreeMarkers markers;
    EXPECT_TRUE(markers.InWorkTree("C:\\repo\\a\\b\\"));
    const size_t first = markers.FoldersLookedAt();   // C:\, then repo holds the marker
    EXPECT_EQ(first, 2u);
    for (const char* folder : {"C:\\repo\\a\\b\\", "C:\\REPO\\A\\", "C:\\repo\\a\\b\\c\\d\\"})
        EXPECT_TRUE(markers.InWorkTree(folder));
    EXPECT_EQ(markers.FoldersLookedAt(), first);   // below a known work tree nothing is read
    EXPECT_FALSE(markers.InWorkTree("C:\\other\\x\\"));
    EXPECT_EQ(markers.FoldersLookedAt(), first + 2);

    // A report's files share the answers of their folders.
    for (int i = 0; i < 20; ++i) Found(File("repo/src/f" + std::to_string(i) + ".tmp"), scan);
    ASSERT_TRUE(Build());
    EXPECT_EQ(report::CachedPercent(report.Tree()[Entry("C:\\repo\\src\\f7.tmp")].key), 0);
}

// What the walk saw of a folder and the folders above it answers without the disk; only the
// folders it has no answer for are looked at.
TEST_F(BuiltInChecks, TheWalksViewOfMarkersSparesTheDisk)
{
    fs::create_directories(drive / "a/.git");   // on the disk, C:\a is a work tree
    fs::create_directories(drive / "a/b/c");
    using Seen = std::vector<std::optional<bool>>;
    const struct {
        const char* name;
        // A missing entry means the walk did not list that folder. A list that ends before the
        // drive root means the walk started below it.
        Seen seen;   // C:\a\b\c\, then the folders above it
        bool inside;
        size_t lookedAt;
    } cases[] = {
        {"the walk saw a marker above", {false, true}, true, 0},
        {"the walk saw none up to the drive root", {false, false, false, false}, false, 0},
        {"a folder it did not list", {false, std::nullopt, false, false}, false, 1},   // C:\a\b only
        {"an unlisted walk root", {false, std::nullopt}, true, 2},   // C:\, then C:\a
        {"a walk root below the drive", {false, false}, true, 2},
        {"nothing seen", {}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report::WorkTreeMarkers markers;
        EXPECT_EQ(markers.InWorkTree("C:\\a\\b\\c\\", -1, c.seen), c.inside);
        EXPECT_EQ(markers.FoldersLookedAt(), c.lookedAt);
    }
}

TEST_F(BuiltInChecks, TemporaryFilesInUseOrFreshAreNeverWaste)
{
    // Maps the system Temp folder to "tmp" on the test drive. The report made on the next line is
    // the one used below.
    home.MapSystemFolder("Temp", drive / "tmp");
    report::ScanReport fresh{registry, settings, messages.service, crash, "C:\\app\\hidlist.dat"};
    const std::string held = File("tmp/job-output.tmp");
    const std::string hour = File("tmp/sub/hour.tmp");
    const std::string days = File("tmp/days.tmp");
    const std::string heldElsewhere = File("work/held.tmp");
    // Every file is 48 hours old except "hour". Two of them are held open, one inside the
    // temporary folders and one outside.
    for (const std::string& p : {held, days, heldElsewhere}) Age(p, std::chrono::hours(48));
    Age(hour, std::chrono::hours(1));
    HoldOpen child(Host(held));
    HoldOpen other(Host(heldElsewhere));
    ASSERT_TRUE(child.Holding());
    ASSERT_TRUE(other.Holding());

    struct Case {
        const std::string& path;
        int expected;
        const char* check;   // the entry that explains it, or nullptr
    };
    const Case cases[] = {
        {held, 0, "safInUse"},
        {hour, 0, "safRecentTemp"},
        {days, 75, nullptr},
        {heldElsewhere, 75, nullptr},   // outside the temporary folders the removal decides
    };
    for (bool batch : {false, true}) {
        std::optional<report::SafetyEvaluator::Batch> inBatch;
        if (batch) inBatch.emplace(fresh.Safety());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + (batch ? " in a batch" : ""));
            EXPECT_EQ(fresh.Safety().EvaluateSafety(c.path, true), c.expected);
            std::vector<std::string> keys;
            for (const auto* e : fresh.Safety().Tree().ChildrenOf("Safety")) keys.push_back(e->key);
            // The listed adjustments must be exactly the expected check, or none at all.
            EXPECT_EQ(keys, c.check ? std::vector<std::string>{c.check} : std::vector<std::string>{});
        }
    }
    child.Release();
    other.Release();
    // Once no longer held, the file in the temporary folder goes back to the scan's 75.
    EXPECT_EQ(fresh.Safety().EvaluateSafety(held, false), 75);
}

// The "DeletionDate" the desktop writes for a file trashed `age` ago.
std::string TrashInfo(std::chrono::hours age)
{
    // The current time minus the age in seconds, written as local time in "%Y-%m-%dT%H:%M:%S"
    // form, with no zone.
    const time_t when = time(nullptr) - time_t(std::chrono::seconds(age).count());
    struct tm local {};
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string("[Trash Info]\nPath=/home/ann/x\nDeletionDate=") + date + "\n";
}

TEST_F(BuiltInChecks, TrashedFilesWaitOutTheirGracePeriod)
{
    using std::chrono::hours;
    const hours day(24);
    // Drive D: is mapped to the home folder, so the home trash appears under
    // "D:\.local\share\Trash\".
    const fs::path trash = home.Home() / ".local/share/Trash";
    home.MapDrive('D', home.Home());
    const std::string uid = std::to_string(getuid());
    // The disk's own trash for this user, this user's folder in a shared top trash, and a trash
    // named with another number.
    const fs::path ownTop = drive / ("disk/.Trash-" + uid), sharedTop = drive / ("disk/.Trash/" + uid),
                   otherTop = drive / "disk/.Trash-4242";
    // Writes the trashed entry under "files", or a file inside a trashed folder when "inside" is
    // given. The record is written under "info" as the entry name plus ".trashinfo", only when one
    // is given.
    auto trashed = [&](const fs::path& top, const std::string& entry, const std::string& inside,
                       std::optional<std::string> info) {
        TestHome::WriteFile(top / "files" / entry / inside, "old bytes");
        if (info) TestHome::WriteFile(top / "info" / (entry + ".trashinfo"), *info);
    };
    AddScan("Trashed File#", category, 80, "BIN");
    const struct {
        const char* name;
        std::function<void()> make;
        std::string path;
        int days;   // the grace period set
        bool voided;
    } cases[] = {
        {"31 days ago", [&] { trashed(trash, "a.bin", "", TrashInfo(31 * day)); },
         "D:\\.local\\share\\Trash\\files\\a.bin", 30, false},
        {"30 days and 2 hours ago", [&] { trashed(trash, "b.bin", "", TrashInfo(30 * day + hours(2))); },
         "D:\\.local\\share\\Trash\\files\\b.bin", 30, false},
        {"29 days and 22 hours ago", [&] { trashed(trash, "c.bin", "", TrashInfo(30 * day - hours(2))); },
         "D:\\.local\\share\\Trash\\files\\c.bin", 30, true},
        {"yesterday", [&] { trashed(trash, "d.bin", "", TrashInfo(day)); },
         "D:\\.local\\share\\Trash\\files\\d.bin", 30, true},
        {"yesterday, with a grace of a day", [&] { trashed(trash, "e.bin", "", TrashInfo(day + hours(2))); },
         "D:\\.local\\share\\Trash\\files\\e.bin", 1, false},
        {"8 days ago, with a grace of 10", [&] { trashed(trash, "f.bin", "", TrashInfo(8 * day)); },
         "D:\\.local\\share\\Trash\\files\\f.bin", 10, true},
        {"inside a trashed folder", [&] { trashed(trash, "dir", "sub/g.bin", TrashInfo(40 * day)); },
         "D:\\.local\\share\\Trash\\files\\dir\\sub\\g.bin", 30, false},
        {"inside a folder trashed lately", [&] { trashed(trash, "new", "h.bin", TrashInfo(2 * day)); },
         "D:\\.local\\share\\Trash\\files\\new\\h.bin", 30, true},
        {"no record", [&] { trashed(trash, "i.bin", "", std::nullopt); },
         "D:\\.local\\share\\Trash\\files\\i.bin", 30, true},
        {"a record without a date", [&] { trashed(trash, "j.bin", "", "[Trash Info]\nPath=/x\n"); },
         "D:\\.local\\share\\Trash\\files\\j.bin", 30, true},
        {"a damaged date", [&] { trashed(trash, "k.bin", "", "[Trash Info]\nDeletionDate=2020-13-01T00:00:00\n"); },
         "D:\\.local\\share\\Trash\\files\\k.bin", 30, true},
        {"our trash at the top of a disk", [&] { trashed(ownTop, "l.bin", "", TrashInfo(31 * day)); },
         "C:\\disk\\.Trash-" + uid + "\\files\\l.bin", 30, false},
        {"our folder of a shared top trash", [&] { trashed(sharedTop, "m.bin", "", TrashInfo(31 * day)); },
         "C:\\disk\\.Trash\\" + uid + "\\files\\m.bin", 30, false},
        {"another user's trash", [&] { trashed(otherTop, "n.bin", "", TrashInfo(300 * day)); },
         "C:\\disk\\.Trash-4242\\files\\n.bin", 30, true},
        {"a record's own folder", [&] { TestHome::WriteFile(trash / "info/o.bin", "x"); },
         "D:\\.local\\share\\Trash\\info\\o.bin", 30, false},
    };
    // Files from earlier cases stay on the disk. Each case sets its own grace period in days. For
    // example, 30 days plus 2 hours against a grace of 30 gives 80, while 30 days minus 2 hours
    // gives 0 with one "safTrashGrace".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        settings.TrashDays = int16_t(c.days);
        EXPECT_EQ(report.Safety().EvaluateSafety(c.path, true), c.voided ? 0 : 80);
        const auto adjustments = Adjustments();
        EXPECT_EQ(std::count(adjustments.begin(), adjustments.end(), "safTrashGrace"), c.voided ? 1 : 0);
    }
}

// A voided file (0 %: must not be deleted) gets no Delete tag by any path and at any threshold,
// even one outside the wizard's range; a file of the same scan beside it does.
TEST_F(BuiltInChecks, VoidedFilesAreNeverDeleteTaggedWhateverThePathOrThreshold)
{
    // Sets the temporary folders directly, so the "tmp" files are judged as temporary ones.
    report.Safety().SetTemporaryFolders({"C:\\TMP\\"});
    fs::create_directories(drive / "proj/.git");
    const std::string workTree = File("proj/old.tmp"), fresh = File("tmp/fresh.tmp"), held = File("tmp/held.tmp"),
                      plain = File("data/plain.tmp");
    // Every file is 48 hours old except "fresh". Together with the held file and the git marker,
    // this leaves three voided files and one plain file at 75.
    for (const std::string& p : {workTree, held, plain}) Age(p, std::chrono::hours(48));
    Age(fresh, std::chrono::hours(1));
    HoldOpen holder(Host(held));
    ASSERT_TRUE(holder.Holding());
    for (const std::string& p : {workTree, fresh, held, plain}) Found(p, scan);

    struct NoView : report::TagWizardView {} wizardView;
    auto wizard = [&](int threshold) {
        // Captures the threshold by value, because the outer lambda has returned by the time the
        // case runs. The view and the settings are captured by reference and outlive the cases.
        return [&, threshold] {
            report::TagWizardChoices choices = report::TagWizardChoices::FromSettings(settings);
            choices.DeleteTag = int16_t(threshold);
            choices.IsLock = false;
            report::TagWizardSearch(report, settings, nullptr, wizardView).Begin(choices);
        };
    };
    const struct {
        const char* name;
        std::function<void()> tag;
        bool plainDeleted;
    } cases[] = {
        {"wizard at 0", wizard(0), true},
        {"wizard at 1", wizard(1), true},
        {"wizard at 50", wizard(50), true},
        {"wizard at 100", wizard(100), false},
        {"wizard at -5", wizard(-5), true},
        {"wizard at 150", wizard(150), false},
        {"find and tag",
         [&] {
             report::FindChoices find;
             find.candidates = report::FindCandidates::FreeAndDeleteTags;
             find.replaceTag = report::kTagDelete;
             report::FindAndTag(report, report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files")), find);
         },
         true},
        {"toggle",
         [&] {
             for (const std::string& p : {workTree, fresh, held, plain}) report.ToggleTag(Position(p));
         },
         true},
        {"'Delete' Tag All",
         [&] {
             // Sets the answer the message presenter gives, so the bulk command's question is
             // answered yes.
             messages.presenter.Answer(true);
             report.RunBulkCommand(report::BulkCommand::DeleteTagAll,
                                   report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files")));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds first, so the tags of the previous case are gone and the three voided
        // files are back at 0.
        ASSERT_TRUE(Build());
        for (const std::string& p : {workTree, fresh, held}) ASSERT_EQ(report::CachedPercent(report.Tree()[Entry(p)].key), 0) << p;
        messages.presenter.shown.clear();
        c.tag();
        for (const std::string& p : {workTree, fresh, held}) {
            EXPECT_NE(Picture(p), report::kPictureDelete) << p;
            EXPECT_FALSE(report.IsRemovable(Entry(p))) << p;
        }
        // The plain file, at 75, is tagged by every path and threshold except the wizard at 100
        // and at 150.
        EXPECT_EQ(Picture(plain) == report::kPictureDelete, c.plainDeleted);
        // The delete count includes only the plain file, never a voided one.
        EXPECT_EQ(report.delFileCount, c.plainDeleted ? 1 : 0);
    }
    // The toggle says why, once for each voided file.
    ASSERT_TRUE(Build());
    messages.presenter.shown.clear();
    // Toggling one voided file gives exactly one "Safety Void" message.
    report.ToggleTag(Position(workTree));
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Safety Void");
    EXPECT_NE(messages.presenter.shown[0].text.find("must not be deleted"), std::string::npos);
}

} // namespace
} // namespace vl::test
