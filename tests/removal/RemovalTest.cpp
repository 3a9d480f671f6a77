/*
 * Drives the removal engine over a small built report and checks what happens on disk, in the
 * report tree and in the messages shown. The Removal fixture adds a temporary-files scan and
 * records each batch passed to the trash call before handing it on to the real trash move. Its
 * RecordingRemovalView keeps what the engine tells its view. Tests tag files, call StartDeletion
 * with a position (-1 for the whole report) and a flag, then compare the returned summary, the
 * entries left and the exact texts presented. FaultRemoval runs one table of disk faults against
 * both methods, Trash and immediate, and requires that only tagged files are touched and nothing
 * is lost.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include <sys/stat.h>

#include <unistd.h>

#include "removal/RemovalEngine.h"
#include "report/FindAndTag.h"
#include "report/ReportTestFixture.h"
#include "report/TagWizard.h"
#include "support/DiskFull.h"
#include "support/Faults.h"

namespace vl::test {
namespace {

using namespace report;
using removal::RemovalEngine;

// Keeps what the engine sends to its view so tests can check it; only the bar value is passed on,
// to onBar, which lets a test act at a chosen point, as the cancel test does at 230.
struct RecordingRemovalView : removal::RemovalView {
    std::vector<std::string> progress;
    std::string caption, status;
    bool ended = false;
    std::function<void(int64_t)> onBar;
    void Begin(std::string_view c, std::string_view s) override
    {
        caption = c;
        status = s;
    }
    void PhaseBar(int64_t value, int64_t) override
    {
        if (onBar) onBar(value);
    }
    void ProgressText(std::string_view text) override { progress.emplace_back(text); }
    void End() override { ended = true; }
};

// Shares one engine over the fixture's report, settings, messages, pacing and the recording view;
// engine is declared after removalView, so the view is already built when the engine takes it.
class Removal : public ReportFixture {
protected:
    RecordingRemovalView removalView;
    RemovalEngine engine{report, settings, messages.service, pacing, removalView};
    // Size of each batch handed to the trash call, in order; it stays empty when nothing went to
    // the Trash.
    std::vector<size_t> batches;
    int scan = 0;

    void SetUp() override
    {
        scan = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
        // Wraps the platform trash move so each batch size is recorded while the files still
        // really go to the home Trash.
        engine.SetTrashCall([this](const std::vector<platform::FoundFile>& files, platform::TrashLog* log) {
            batches.push_back(files.size());
            return platform::MoveToTrash(files, log);
        });
    }

    // Creates count files of 8 bytes each under the folder, all found by the temp scan, builds the
    // report and Delete-tags every one; Files(450) gives 3600 bytes in all.
    std::vector<std::string> Files(int count, const std::string& folder = "junk")
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(File(folder + "/f" + std::to_string(i) + ".tmp", "12345678"));
            Found(paths.back(), scan);
        }
        // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
        // that returns a value; a failed build lets the test go on and fail later.
        EXPECT_TRUE(Build());
        for (const auto& p : paths) report.SetTag(Position(p), kTagDelete, true);
        return paths;
    }

    // The home Trash below the test home's root, where trashed files and their .trashinfo records
    // land.
    std::filesystem::path Trash() const { return home.Root() / "home/.local/share/Trash"; }

    // Returns the first message shown with this title, or null; later ones with the same title are
    // never seen.
    const MessageRequest* Shown(const std::string& title) const
    {
        for (const auto& r : messages.presenter.shown)
            if (r.title == title) return &r;
        return nullptr;
    }
};

// 450 tagged files go in batches of 200, 200 and 50; the summary bytes are 450 * 8 = 3600, which
// the report text shows as 3 Kb, all of it waiting in the Trash since nothing was freed.
TEST_F(Removal, TrashesInBatchesOf200AndCanBeRestored)
{
    const auto paths = Files(450);
    // -1 with false is the same pair that a DeleteReport command yields.
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(batches, (std::vector<size_t>{200, 200, 50}));
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(summary.bytes, 450 * 8);
    // Every tagged file left, so the count of delete-tagged files drops to zero and the scan node
    // has no children left.
    EXPECT_EQ(report.delFileCount, 0);
    EXPECT_EQ(report.Tree().ChildCount(report.Tree().FindKey("scnTemp File#")), 0);
    for (const auto& p : paths) EXPECT_FALSE(PathExists(p));

    // Each trashed file has its info, pointing back where it came from.
    std::ifstream info(Trash() / "info/f7.tmp.trashinfo");
    std::stringstream text;
    text << info.rdbuf();
    // The record's Path line names the host path the file came from, which is what a restore
    // needs.
    EXPECT_NE(text.str().find("Path=" + Host(paths[7]).string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(Trash() / "files/f7.tmp"));

    const MessageRequest* r = Shown("Removal Report");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, 5u);
    EXPECT_EQ(r->text, "Velmora Professional has sucessfully sent 450 files and folders to the Recycle Bin,  with No "
                       "errors occuring during the removal progress.\r\n\r\nThe total size of the 450 files removed was "
                       "3 Kb\r\n\r\nSpace freed now: 0 Bytes\r\nSpace waiting in the Trash: 3 Kb");
    EXPECT_EQ(removalView.caption, "Deletion Progress");
    EXPECT_TRUE(removalView.ended);
}

// A tagged file removed behind the report's back counts as one error with its own not-found
// message, yet its entry still leaves the report, and the summary counts the two files that were
// sent.
TEST_F(Removal, AVanishedFileIsAnErrorButLeavesTheReport)
{
    const auto paths = Files(3);
    std::filesystem::remove(Host(paths[1]));
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 1);
    EXPECT_EQ(Entry(paths[1]), kNoEntry);
    const MessageRequest* gone = Shown("Delete");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->text, paths[1] + " was not found!");
    EXPECT_EQ(gone->tag, 6u);
    EXPECT_NE(Shown("Removal Report")->text.find("sent 2 files and folders to the Recycle Bin,  with One error "),
              std::string::npos);
}

// Files already inside a Trash are deleted outright along with their .trashinfo, not trashed
// again, so only x.tmp reaches the trash call, as one batch of one.
TEST_F(Removal, AFileAlreadyInATrashFolderGoesForGoodWithItsRecord)
{
    // Maps drive D to the test home so paths of the form D:\.local\share\Trash reach the home
    // Trash.
    home.MapDrive('D', home.Home());
    // Trashed long ago: past the grace period that keeps newer ones restorable.
    TestHome::WriteFile(Trash() / "files/old.tmp", "old");
    TestHome::WriteFile(Trash() / "info/old.tmp.trashinfo", "[Trash Info]\nPath=/x/old.tmp\nDeletionDate=2019-05-01T10:00:00\n");
    TestHome::WriteFile(Trash() / "files/folder/inner.tmp", "inner");
    // A folder in the Trash with its record, so that a file found inside a trashed folder is
    // checked too.
    TestHome::WriteFile(Trash() / "info/folder.trashinfo", "[Trash Info]\nPath=/x/folder\nDeletionDate=2019-05-01T10:00:00\n");
    const std::string inTrash = "D:\\.local\\share\\Trash\\files\\old.tmp";
    const std::string inner = "D:\\.local\\share\\Trash\\files\\folder\\inner.tmp";
    const std::string other = File("junk/x.tmp");
    for (const std::string& path : {inTrash, inner, other}) Found(path, scan);
    ASSERT_TRUE(Build());
    for (const std::string& path : {inTrash, inner, other}) report.SetTag(Position(path), kTagDelete, true);
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(batches, std::vector<size_t>{1});
    EXPECT_FALSE(std::filesystem::exists(Trash() / "files/old.tmp"));
    EXPECT_FALSE(std::filesystem::exists(Trash() / "info/old.tmp.trashinfo"));
    EXPECT_FALSE(std::filesystem::exists(Trash() / "files/folder/inner.tmp"));
    EXPECT_TRUE(std::filesystem::exists(Trash() / "files/x.tmp")) << "the other file went to the Trash";
    EXPECT_EQ(Entry(inTrash), kNoEntry);
    EXPECT_NE(Shown("Removal Report")->text.find("sent 3 files"), std::string::npos);
    // The two files out of the Trash gave their space back; the third only moved there.
    EXPECT_EQ(summary.freedBytes, 8);
    const int64_t waiting = summary.bytes - 8;
    EXPECT_GT(waiting, 0);
    EXPECT_NE(Shown("Removal Report")->text.find("Space freed now: 8 Bytes\r\nSpace waiting in the Trash: " +
                                                 std::to_string(waiting) + " Bytes"),
              std::string::npos);
}

// With DefaultDelete 0 files go at once; a folder that cannot be written makes the delete fail
// with an error code, keeps the file and its entry, and never calls the trash.
TEST_F(Removal, ImmediateDeletionInAnUnwritableFolderKeepsTheEntry)
{
    settings.DefaultDelete = 0;
    const auto paths = Files(2, "locked");
    const auto folder = drive / "locked";
    bool guarded;
    // Root passes over permission bits, so as root the folder is made immutable with chattr;
    // otherwise dropping owner write is enough.
    if (geteuid() == 0)
        guarded = std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
    else
        guarded = (std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec),
                   true);
    if (!guarded) GTEST_SKIP() << "cannot make a folder unwritable here";
    const auto summary = engine.StartDeletion(Position(paths[0]), false);
    // The folder is made writable again before any check, so an ASSERT that returns early cannot
    // leave it locked.
    if (geteuid() == 0)
        std::system(("chattr -i '" + folder.string() + "'").c_str());
    else
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

    EXPECT_EQ(summary.errorCount, 1);
    EXPECT_TRUE(std::filesystem::exists(Host(paths[0])));
    EXPECT_NE(Entry(paths[0]), kNoEntry);
    const MessageRequest* failure = Shown("Delete");
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->tag, 9u);
    // rfind at position 0 tests that the text starts with this prefix; the system's error text and
    // its code follow it.
    EXPECT_EQ(failure->text.rfind(paths[0] + " could not be modified due to:\r\n\r\n", 0), 0u);
    EXPECT_NE(failure->text.find("  (ERR #"), std::string::npos);
    EXPECT_TRUE(batches.empty());
    EXPECT_NE(Shown("Removal Report")->text.find("deleted No files and folders,  with One error "),
              std::string::npos);

    // Writable again, the other file goes at once.
    engine.StartDeletion(Position(paths[1]), false);
    EXPECT_FALSE(std::filesystem::exists(Host(paths[1])));
    EXPECT_EQ(Entry(paths[1]), kNoEntry);
}

// With immediate deletion a file already at tmp12345.tmp in the folder must keep its content, and
// no tmp12346.tmp may be left behind.
TEST_F(Removal, TheProbeNeverReplacesAFile)
{
    const auto paths = Files(1);
    const auto probe = drive / "junk/tmp12345.tmp";
    TestHome::WriteFile(probe, "precious");
    settings.DefaultDelete = 0;
    const auto summary = engine.StartDeletion(-1, false);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_FALSE(std::filesystem::exists(Host(paths[0])));
    std::ifstream in(probe);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "precious");
    EXPECT_FALSE(std::filesystem::exists(drive / "junk/tmp12346.tmp"));
}

// Runs once per method: a cancel at bar value 230 of 250 must leave the first 230 files gone with
// their entries and the last 20 on disk and in the report, still tagged, so delFileCount is 20.
TEST_F(Removal, ACancelInTheMiddleOfABatchLeavesEveryFileWithItsEntry)
{
    for (const int method : {1, 0}) {
        SCOPED_TRACE(method ? "Trash" : "immediately");
        settings.DefaultDelete = int16_t(method);
        // Resets the cancel state, the recorded batches and the messages so the second method
        // starts clear of the first.
        pacing.ClearForRun();
        batches.clear();
        messages.presenter.shown.clear();
        const std::string folder = method ? "trash" : "delete";
        const std::string untagged = File(folder + "/untagged.tmp", "stays");
        const auto paths = Files(250, folder);
        // The removal point of item 230 sees the window closed.
        removalView.onBar = [this](int64_t value) {
            if (value == 230) pacing.Cancel();
        };
        const auto summary = engine.StartDeletion(-1, false);
        removalView.onBar = nullptr;
        EXPECT_TRUE(summary.cancelled);
        // Files already queued for the Trash are handed over, so no entry leaves without its file.
        const std::vector<size_t> expectedBatches = method ? std::vector<size_t>{200, 30} : std::vector<size_t>{};
        EXPECT_EQ(batches, expectedBatches);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            // Every file either left with its entry or stayed with it.
            EXPECT_EQ(PathExists(paths[i]), Entry(paths[i]) != kNoEntry);
            EXPECT_EQ(PathExists(paths[i]), i >= 230);
        }
        EXPECT_TRUE(PathExists(untagged));
        // A cancelled run shows neither a removal report nor a Delete failure, and the tree's
        // update lock must be released.
        EXPECT_EQ(Shown("Removal Report"), nullptr);
        EXPECT_EQ(Shown("Delete"), nullptr) << "a cancel is no failure";
        EXPECT_FALSE(report.Tree().UpdatesLocked());
        EXPECT_EQ(report.delFileCount, 20);
    }
}

// A category position with true limits the removal to that category, so the tagged file under
// Other stays and remains counted.
TEST_F(Removal, ScopeOfACategoryAndTheFlushPath)
{
    const auto paths = Files(2);
    const std::string loose = File("elsewhere/y.tmp");
    const int otherScan = AddScan("Other#", AddCategory("Other"), 80, "TMP");
    Found(loose, otherScan);
    ASSERT_TRUE(Build());
    for (const auto& p : {paths[0], paths[1], loose}) report.SetTag(Position(p), kTagDelete, true);
    engine.StartDeletion(report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files")), true);
    EXPECT_FALSE(PathExists(paths[0]));
    EXPECT_TRUE(PathExists(loose));
    EXPECT_EQ(report.delFileCount, 1);

    // Starts at -5 so the check proves RemoveItem writes 0 to bytes when "#F" finds nothing
    // queued, rather than leaving it.
    int64_t bytes = -5;
    EXPECT_EQ(engine.RemoveItem("#F", bytes), 0);   // nothing queued
    EXPECT_EQ(bytes, 0);
}

// The open-file snapshot is taken per batch, not per run: 450 files in batches of up to 200 give 3
// snapshots, in both methods.
TEST_F(Removal, EveryBatchAsksAfreshWhichFilesAreInUse)
{
    for (const int method : {1, 0}) {
        SCOPED_TRACE(method ? "Trash" : "immediately");
        settings.DefaultDelete = int16_t(method);
        const auto paths = Files(450, method ? "trash" : "delete");
        int snapshots = 0;
        engine.SetOpenFilesCall([&snapshots] {
            ++snapshots;
            return platform::OpenFileSet::Snapshot();
        });
        const auto summary = engine.StartDeletion(-1, false);
        EXPECT_EQ(summary.errorCount, 0);
        EXPECT_EQ(snapshots, 3) << "one for each batch of up to 200 files";
        for (const auto& p : paths) EXPECT_FALSE(PathExists(p));
    }
}

// A Lock tag protects the file whatever asks for its removal, and so does a lock that another
// entry of the same path holds through the lock list.
TEST_F(Removal, ALockedFileIsNeverTaggedOrRemovedByAnyPath)
{
    const std::string locked = File("junk/locked.tmp", "keep me");
    const std::string twin = locked;   // the same file found by a second scan
    const int second = AddScan("Other Temp#", AddCategory("Other"), 95, "TMP");
    Found(locked, scan);
    Found(twin, second);
    ASSERT_TRUE(Build());
    const EntryId first = report.Tree().Child(report.Tree().FindKey("scnTemp File#"), 0);
    const EntryId other = report.Tree().Child(report.Tree().FindKey("scnOther Temp#"), 0);
    // The same path found by two scans gives two entries; locking the first puts the path in the
    // lock list, so the second refuses removal too, though its picture is not a lock.
    report.ToggleLock(report.Tree().PositionOf(first));
    ASSERT_EQ(report.Tree()[first].picture, kPictureLock);
    ASSERT_NE(report.Tree()[other].picture, kPictureLock);
    EXPECT_FALSE(report.IsRemovable(first));
    EXPECT_FALSE(report.IsRemovable(other)) << "its path is in the lock list";

    messages.presenter.shown.clear();
    // Toggling the tag on the twin shows one Locked File message instead of tagging it.
    report.ToggleTag(report.Tree().PositionOf(other));
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Locked File");
    // Every other route to a Delete tag is tried in turn: SetTag, a bulk DeleteTagAll over the
    // category, the tag wizard and FindAndTag; none may tag the twin or raise delFileCount.
    report.SetTag(report.Tree().PositionOf(other), kTagDelete, false);
    report.RunBulkCommand(BulkCommand::DeleteTagAll, report.Tree().PositionOf(report.Tree().FindKey("catOther")));
    TagWizardView wizardView;
    TagWizardSearch wizard(report, settings, nullptr, wizardView);
    auto choices = TagWizardChoices::FromSettings(settings);
    choices.DeleteTag = 1;
    wizard.Begin(choices);
    FindChoices find;
    find.candidates = FindCandidates::FreeAndDeleteTags;
    find.replaceTag = kTagDelete;
    FindAndTag(report, report.Tree().PositionOf(report.Tree().FindKey("catOther")), find);
    EXPECT_NE(report.Tree()[other].picture, kPictureDelete);
    EXPECT_EQ(report.delFileCount, 0);

    // "Delete File" on either entry, whatever its tag: refused with the reason, nothing touched.
    for (const EntryId id : {first, other}) {
        messages.presenter.shown.clear();
        // A removal aimed at either locked entry counts one error, shows the locked message with
        // tag 7 and keeps the entry live.
        const auto summary = engine.StartDeletion(report.Tree().PositionOf(id), false);
        EXPECT_EQ(summary.errorCount, 1);
        const MessageRequest* refused = Shown("Delete");
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->tag, 7u);
        EXPECT_EQ(refused->text, "The following file is locked and was not removed.  Unlock it first if it is to be "
                                 "removed.\r\n\r\n" + locked);
        EXPECT_TRUE(report.Tree().IsLive(id));
    }
    EXPECT_TRUE(PathExists(locked));
    EXPECT_TRUE(batches.empty());
}

// The fault that removed the wrong file: a Delete-tagged X.tmp vanished after the scan, and the
// case-insensitive lookup found its locked sibling x.tmp instead.
TEST_F(Removal, AVanishedFileNeverStandsForItsCaseVariant)
{
    // For each method, a tagged X.tmp deleted before the removal must be reported as not found,
    // never matched by case to its locked sibling x.tmp, which keeps its content and its lock.
    for (const int method : {1, 0}) {
        SCOPED_TRACE(method ? "Trash" : "immediately");
        settings.DefaultDelete = int16_t(method);
        const std::string folder = method ? "trash" : "delete";
        const std::string upper = File(folder + "/X.tmp", "tagged");
        const std::string lower = File(folder + "/x.tmp", "locked sibling");
        Found(upper, scan);
        Found(lower, scan);
        ASSERT_TRUE(Build());
        report.SetTag(Position(upper), kTagDelete, true);
        report.ToggleLock(Position(lower));
        std::filesystem::remove(drive / folder / "X.tmp");
        messages.presenter.shown.clear();
        const auto summary = engine.StartDeletion(-1, false);
        EXPECT_EQ(summary.errorCount, 1);
        EXPECT_EQ(Shown("Delete")->text, upper + " was not found!");
        std::ifstream in(drive / folder / "x.tmp");
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "locked sibling");
        EXPECT_EQ(Picture(lower), kPictureLock);
    }
}

// --- faults during a removal, in both methods ---

enum class Fate { Removed, Kept, Vanished };

// Each helper rebuilds one expected Delete message so the cases can compare the exact wording; the
// error forms append the system's text for the code and the code itself.
std::string NotFoundText(const std::string& path)
{
    return path + " was not found!";
}
std::string TrashReasonText(const std::string& path, int error)
{
    return path + " could not be sent to the recycle bin due to:\r\n\r\n" + platform::SystemErrorText(error) +
           "  (ERR #" + std::to_string(error) + ")";
}
std::string DeleteReasonText(const std::string& path, int error)
{
    return path + " could not be modified due to:\r\n\r\n" + platform::SystemErrorText(error) + "  (ERR #" +
           std::to_string(error) + ")";
}
std::string TrashLockText(const std::string& path)
{
    return path + " could not be sent to the recycle bin due to a system lock on the file.  Please ensure no "
                  "programs are open and using this file.";
}
std::string DeleteLockText(const std::string& path)
{
    return "The following file could not be deleted due to a system lock on the file.  Please ensure no programs "
           "are open and using this file.\r\nThis error is also likely to occur if Windows is using this file for a "
           "system related purpose.\r\n\r\n" +
           path;
}
std::string SwappedFolderText(const std::string& path)
{
    return path + " was left alone: it is no longer the file that was found.\r\n\r\nA folder on its way has been "
                  "replaced by a symbolic link since the scan.";
}

// What one fault case requires: the victim's fate, the tag of the single Delete message about it
// (0 when none may appear) and that message's text.
struct Expected {
    Fate fate = Fate::Removed;
    uint32_t tag = 0;     // of the message about the victim; 0: none
    std::string text;
};

class FaultRemoval;

struct FaultCase {
    const char* name;
    const char* victim;   // below drive C:, with "/"
    // Before the scan (a mount, say); an empty answer goes on, any other text skips the case.
    std::function<std::string(FaultRemoval&)> prepare;
    // Between the scan and the removal; an empty answer goes on, any other text skips the case.
    std::function<std::string(FaultRemoval&)> inject;
    // What the removal must do with the victim, by method.
    std::function<Expected(FaultRemoval&, bool recycling)> expect;
    // Anything more to check once the removal is over.
    std::function<void(FaultRemoval&, bool recycling)> after = nullptr;
};

// gtest calls this to print a parameter, so a case shows by its name and not as raw bytes.
void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

// Parameterised on a fault case and whether the removal recycles; the fixture owns the objects
// that set each fault up, so Undo can take them away before the checks.
class FaultRemoval : public Removal, public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {
public:
    using Removal::Trash;
    std::string victim, control, sibling, locked, kept;
    std::vector<std::function<void()>> undo;   // run in reverse at the end
    std::unique_ptr<ScratchMount> mount;
    std::unique_ptr<HeldOpen> holder;
    std::unique_ptr<Immutable> immutable;
    std::unique_ptr<WithoutOverride> noOverride;
    std::unique_ptr<DiskFull> diskFull;
    // The error the full-disk case expects; it becomes EFBIG when a file size limit stands in for
    // a full mount.
    int fullError = ENOSPC;

    // Takes the faults away (the mount stays until the end: what was trashed there is looked at).
    void Undo()
    {
        // Fault holders are released first, then the recorded undo steps run newest first, so a
        // later change is reverted before an earlier one it may rest on.
        holder.reset();
        diskFull.reset();
        noOverride.reset();
        immutable.reset();
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
        undo.clear();
    }
    void TearDown() override
    {
        Undo();
        mount.reset();
    }

    // The per-user trash at the top of the mount, named .Trash- with the user id, used for files
    // on that file system.
    std::filesystem::path TopTrash() const { return drive / "mnt" / (".Trash-" + std::to_string(getuid())); }

    // Every file below the drive that is not Delete-tagged, with its content and inode.
    std::map<std::string, std::pair<std::string, uint64_t>> Untagged(const std::set<std::string>& tagged) const
    {
        std::map<std::string, std::pair<std::string, uint64_t>> files;
        for (auto it = std::filesystem::recursive_directory_iterator(drive);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string relative = std::filesystem::relative(it->path(), drive).string();
            if (relative.find(".Trash") != std::string::npos) {
                // Stops descent into any trash folder, so files the removal moved there are not
                // counted as changes.
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_symlink() || !it->is_regular_file() || tagged.count(relative)) continue;
            std::ifstream in(it->path());
            files[relative] = {std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                               Inode(it->path())};
        }
        return files;
    }

    // lstat, so a symlink yields its own inode rather than its target's; 0 when the path cannot be
    // read.
    static uint64_t Inode(const std::filesystem::path& p)
    {
        struct stat st {};
        return lstat(p.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
    }

    // Whether a file with this content lies in any trash the removal may have used.
    bool InATrash(const std::string& content) const
    {
        for (const auto& root : {Trash(), TopTrash()}) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(root / "files", ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                std::ifstream in(it->path());
                if (std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == content)
                    return true;
            }
        }
        return false;
    }
};

// The victim and ok.log are tagged, locked.log is locked and the rest are untagged; whatever the
// fault, untagged files keep content and inode, ok.log always leaves and the victim meets its
// expected fate.
TEST_P(FaultRemoval, TouchesOnlyTheTaggedFilesAndLosesNothing)
{
    const auto& [fault, recycling] = GetParam();
    settings.DefaultDelete = recycling ? 1 : 0;
    if (fault.prepare) {
        const std::string skip = fault.prepare(*this);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    // The files are logs: a scan of theirs gives them a percentage (a file no scan meets is at 0 %,
    // and such a file is never removed).
    scan = AddScan("Log File#", AddCategory("Logs"), 80, "LOG");
    victim = File(fault.victim, "victim");
    control = File("other/ok.log", "control");
    sibling = File("junk/x.log", "sibling");
    locked = File("junk/locked.log", "locked");
    kept = File("junk/keep.log", "kept");
    // The decoy X.log is what a link swapped in for junk would lead to; as an untagged file it
    // must come through untouched.
    File("decoy/X.log", "decoy");
    // Read-only, as many a cache file is: deleting it must not change that first.
    std::filesystem::permissions(drive / fault.victim, std::filesystem::perms(0444));
    for (const std::string& p : {victim, control, sibling, locked, kept}) Found(p, scan);
    ASSERT_TRUE(Build());
    report.SetTag(Position(victim), kTagDelete, true);
    report.SetTag(Position(control), kTagDelete, true);
    report.ToggleLock(Position(locked));

    if (const std::string skip = fault.inject(*this); !skip.empty()) GTEST_SKIP() << skip;
    const Expected expected = fault.expect(*this, recycling);
    // Taken after the fault is injected, so changes the fault itself makes are not blamed on the
    // removal.
    const auto before = Untagged({fault.victim, "other/ok.log"});
    messages.presenter.shown.clear();
    const auto summary = engine.StartDeletion(-1, false);
    // Faults are taken away before the checks so a held or immutable file can be examined; the
    // mount stays for the trash checks.
    Undo();

    EXPECT_EQ(Untagged({fault.victim, "other/ok.log"}), before) << "no other file is touched";
    EXPECT_FALSE(std::filesystem::exists(drive / "other/ok.log"));
    EXPECT_EQ(Entry(control), kNoEntry);
    if (recycling) {
        EXPECT_TRUE(InATrash("control")) << "trashed, not lost";
    }

    std::vector<MessageRequest> about;
    for (const auto& r : messages.presenter.shown)
        if (r.title == "Delete") about.push_back(r);
    if (expected.tag == 0) {
        // gtest evaluates the streamed text only when the check fails, so front() is read only
        // when the list is not empty.
        EXPECT_TRUE(about.empty()) << about.front().text;
    } else {
        ASSERT_EQ(about.size(), 1u);
        EXPECT_EQ(about[0].tag, expected.tag);
        EXPECT_EQ(about[0].text, expected.text);
    }
    const bool failed = expected.tag != 0;
    EXPECT_EQ(summary.errorCount, failed ? 1 : 0);
    const MessageRequest* report_ = Shown("Removal Report");
    ASSERT_NE(report_, nullptr);
    EXPECT_NE(report_->text.find(failed ? "with One error" : "with No errors"), std::string::npos);

    switch (expected.fate) {
    case Fate::Removed:
        EXPECT_FALSE(std::filesystem::exists(drive / fault.victim));
        EXPECT_EQ(Entry(victim), kNoEntry);
        if (recycling) {
            EXPECT_TRUE(InATrash("victim"));
        }
        break;
    case Fate::Kept: {
        // Where it was, or in its folder's new place when the folder was moved; never a look-alike
        // found by ignoring case.
        const auto where = std::filesystem::exists(drive / "junk.moved/X.log") ? drive / "junk.moved/X.log"
                                                                               : drive / fault.victim;
        ASSERT_TRUE(std::filesystem::exists(where)) << "still on disk";
        EXPECT_FALSE(InATrash("victim"));
        EXPECT_EQ(std::filesystem::status(where).permissions(), std::filesystem::perms(0444))
            << "its mode is left as it was";
        EXPECT_NE(Entry(victim), kNoEntry) << "and still in the report";
        EXPECT_EQ(Picture(victim), kPictureDelete);
        break;
    }
    case Fate::Vanished:
        EXPECT_EQ(Entry(victim), kNoEntry);
        break;
    }
    if (fault.after) fault.after(*this, recycling);
}

// Empty when running as root, else a skip reason naming what needed root.
std::string NeedsRoot(const char* what)
{
    return geteuid() == 0 ? std::string() : std::string(what) + " needs root";
}

// Every row runs once with recycling and once without, through the Combine below; rows without a
// prepare hook leave it null.
const FaultCase kFaults[] = {
    {"vanished", "junk/X.log", nullptr,
     [](FaultRemoval& f) {
         std::filesystem::remove(f.drive / "junk/X.log");
         return std::string();
     },
     [](FaultRemoval& f, bool) { return Expected{Fate::Vanished, 6, NotFoundText(f.victim)}; }},
    {"unwritable_folder", "locked-folder/X.log", nullptr,
     [](FaultRemoval& f) {
         const auto folder = f.drive / "locked-folder";
         // 0555 drops write on the folder; the undo step restores 0755 so the folder can be
         // cleaned up.
         std::filesystem::permissions(folder, std::filesystem::perms(0555));
         f.undo.push_back([folder] { std::filesystem::permissions(folder, std::filesystem::perms(0755)); });
         f.noOverride = std::make_unique<WithoutOverride>();
         return std::string();
     },
     [](FaultRemoval& f, bool recycling) {
         return Expected{Fate::Kept, recycling ? 12u : 9u,
                         recycling ? TrashReasonText(f.victim, EACCES) : DeleteReasonText(f.victim, EACCES)};
     }},
    {"immutable_file", "junk/X.log", nullptr,
     [](FaultRemoval& f) {
         f.immutable = std::make_unique<Immutable>(f.drive / "junk/X.log");
         if (f.immutable->Set()) return std::string();
         return std::string("chattr +i refused here: it needs root and a file system that keeps the flag (ext4)");
     },
     [](FaultRemoval& f, bool recycling) {
         return Expected{Fate::Kept, recycling ? 12u : 9u,
                         recycling ? TrashReasonText(f.victim, EPERM) : DeleteReasonText(f.victim, EPERM)};
     }},
    {"full_file_system", "mnt/X.log",
     [](FaultRemoval& f) {
         // A 64 KiB scratch mount; when it cannot be mounted, the inject step falls back to
         // DiskFull.
         f.mount = std::make_unique<ScratchMount>(f.drive / "mnt", 64 * 1024);
         return std::string();   // without a mount, the shared full-disk simulation stands in
     },
     [](FaultRemoval& f) {
         if (f.mount->Mounted()) {
             std::ofstream fill(f.drive / "mnt/filler", std::ios::binary);
             const std::string block(4096, 'f');
             // Writes up to 64 blocks of 4 KiB and stops at the first failed write, so the 64 KiB
             // mount ends full.
             for (int i = 0; i < 64 && fill.write(block.data(), block.size()); ++i) fill.flush();
             f.fullError = ENOSPC;
         } else {
             // Without the mount, a file size limit of 0 makes writes fail with EFBIG instead of
             // ENOSPC.
             f.diskFull = std::make_unique<DiskFull>(0);
             f.fullError = EFBIG;
             if (!f.diskFull->Active()) return std::string("neither a small mount nor a file size limit could be set");
         }
         return std::string();
     },
     [](FaultRemoval& f, bool recycling) {
         // Deleting takes no space; recording a file in the Trash does.
         return recycling ? Expected{Fate::Kept, 12, TrashReasonText(f.victim, f.fullError)} : Expected{};
     }},
    {"another_file_system", "mnt/X.log",
     [](FaultRemoval& f) {
         // A second file system, so trashing must use the trash at its top rather than the home
         // Trash.
         f.mount = std::make_unique<ScratchMount>(f.drive / "mnt", 1024 * 1024);
         return f.mount->Mounted() ? std::string() : NeedsRoot("mounting a second file system");
     },
     [](FaultRemoval&) { return std::string(); },
     [](FaultRemoval&, bool) { return Expected{}; },
     [](FaultRemoval& f, bool recycling) {
         if (!recycling) return;
         // Into the trash at the top of that file system, recorded relative to its top.
         std::ifstream info(f.TopTrash() / "info/X.log.trashinfo");
         std::string line, path;
         // Keeps the value of the last Path= line in the record.
         while (std::getline(info, line))
             if (line.rfind("Path=", 0) == 0) path = line.substr(5);
         EXPECT_EQ(path, "X.log");
         EXPECT_TRUE(std::filesystem::exists(f.TopTrash() / "files/X.log"));
         EXPECT_FALSE(std::filesystem::exists(f.Trash() / "files/X.log")) << "never copied to the home trash";
     }},
    {"held_open", "junk/X.log", nullptr,
     [](FaultRemoval& f) {
         // A child process holds the victim open; Held is false when it could not open it.
         f.holder = std::make_unique<HeldOpen>(f.drive / "junk/X.log");
         return f.holder->Held() ? std::string() : std::string("the child could not open the file");
     },
     [](FaultRemoval& f, bool recycling) {
         return Expected{Fate::Kept, recycling ? 10u : 8u,
                         recycling ? TrashLockText(f.victim) : DeleteLockText(f.victim)};
     }},
    {"folder_swapped_for_a_link", "junk/X.log", nullptr,
     [](FaultRemoval& f) {
         // junk is moved aside and replaced by a link to decoy, so the victim's path now leads to
         // decoy/X.log; the removal must refuse it and leave both files.
         std::filesystem::rename(f.drive / "junk", f.drive / "junk.moved");
         std::filesystem::create_symlink(f.drive / "decoy", f.drive / "junk");
         return std::string();
     },
     [](FaultRemoval& f, bool) { return Expected{Fate::Kept, 14, SwappedFolderText(f.victim)}; }},
};

// Names each instance by fault and method, as in held_open_Trash.
INSTANTIATE_TEST_SUITE_P(Faults, FaultRemoval, ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_Trash" : "_immediately");
                         });

// ReportText takes recycling, file count, error count, total bytes and freed bytes; counts of 0
// and 1 are written as No and One.
TEST(RemovalReport, Texts)
{
    EXPECT_EQ(RemovalEngine::ReportText(false, 1, 1, 2048, 2048),
              "Velmora Professional has sucessfully deleted One file and folder,  with One error occuring during the "
              "removal progress.\r\n\r\nThe total size of the One file removed was 2 Kb\r\n\r\nSpace freed now: "
              "2 Kb\r\nSpace waiting in the Trash: 0 Bytes");
    EXPECT_EQ(RemovalEngine::ReportText(true, 0, 2, 0, 0).substr(0, 100),
              "Velmora Professional has sucessfully sent No files and folders to the Recycle Bin,  with 2 errors oc");
    // A failed flush can leave the total below what was freed; neither figure goes negative.
    const struct {
        int64_t bytes, freed;
        const char* tail;
    } splits[] = {
        {3072, 1024, "Space freed now: 1 Kb\r\nSpace waiting in the Trash: 2 Kb"},
        {-100, 0, "Space freed now: 0 Bytes\r\nSpace waiting in the Trash: 0 Bytes"},
        {1024, 4096, "Space freed now: 1 Kb\r\nSpace waiting in the Trash: 0 Bytes"},
    };
    // Freed is capped at the total and both figures are floored at 0: 3072 with 1024 freed leaves
    // 2 Kb waiting, -100 shows 0 Bytes twice, and 4096 freed of 1024 shows 1 Kb freed and 0
    // waiting.
    for (const auto& s : splits)
        EXPECT_TRUE(RemovalEngine::ReportText(true, 1, 0, s.bytes, s.freed).ends_with(s.tail)) << s.bytes;
}

} // namespace
} // namespace vl::test
