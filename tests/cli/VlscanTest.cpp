// vlscan as a user meets it: the real program, run from a temporary copy of the program
// folder, with its own HOME, on a fixture folder of drive C: (the temporary root).

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/ReportOutput.h"
#include "cli/Schedule.h"
#include "kernel/KernelSettings.h"
#include "support/HoldOpen.h"
#include "support/TestHome.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Vlscan : public ::testing::Test {
protected:
    vl::test::TestHome home;
    fs::path program = home.Root() / "program";
    fs::path fixture = home.Root() / "fixture";

    void SetUp() override
    {
        // The program, the fixture and HOME all lie on drive C:, as they would on "/".
        home.MapDrive('C', home.Root());
        home.MapSystemFolder("Windows", home.Root() / "usr");
        home.MapSystemFolder("System", home.Root() / "usr/lib");
        fs::create_directories(program);
        for (const char* name : {"vlscan", "zlibvl.so", "vlpro.pak", "vlpro.dat", "vlreg.dat"})
            fs::copy_file(vl::test::DistFolder() / name, program / name);
        // Waste of the shipped registry's scans, and a file no scan claims.
        for (const char* name : {"a.tmp", "b.part", "c.crdownload", "locked.tmp", "report.dmp", "notes.txt"})
            vl::test::TestHome::WriteFile(fixture / name, std::string(100, 'x'));
        vl::test::TestHome::WriteFile(fixture / "sub" / "deep.TMP", "yy");
        // A download left alone for days no longer resumes; b.part is still coming.
        fs::last_write_time(fixture / "c.crdownload", fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
    }

    // `before` goes in front of the program: variables, or a command that runs it.
    Result Run(const std::string& arguments, const std::string& before = "")
    {
        const fs::path out = home.Root() / "out.txt", err = home.Root() / "err.txt";
        std::string command = "cd " + Quoted(program.string()) + " && " + before + " ./vlscan " + arguments + " >" +
                              Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
        int status = std::system(command.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadText(out);
        r.err = ReadText(err);
        return r;
    }

    nlohmann::json Json(const std::string& arguments, int expectedCode = 0)
    {
        Result r = Run(arguments);
        EXPECT_EQ(r.code, expectedCode) << r.err;
        return nlohmann::json::parse(r.out);
    }

    // Every reported file by its host path: scan name, percentage, tag.
    static std::map<std::string, nlohmann::json> Files(const nlohmann::json& doc)
    {
        std::map<std::string, nlohmann::json> files;
        for (const auto& category : doc.at("categories"))
            for (const auto& scan : category.at("scans"))
                for (auto file : scan.at("files")) {
                    file["scan"] = scan.at("name");
                    files[file.at("host_path").get<std::string>()] = file;
                }
        return files;
    }
};

TEST_F(Vlscan, JsonListsEveryExpectedFileWithScanPercentageAndTag)
{
    auto doc = Json("--json " + Quoted(fixture.string()));
    auto files = Files(doc);
    struct Expected {
        const char* name;
        const char* scan;
        int percent;
        const char* tag;
    } expected[] = {
        {"a.tmp", "Temporary Files", 75, "Delete"},
        {"c.crdownload", "Chrome Partial Downloads", 75, "Delete"},
        {"locked.tmp", "Temporary Files", 75, "Delete"},
        {"sub/deep.TMP", "Temporary Files", 75, "Delete"},
        {"report.dmp", "Crash Dumps", 70, "Delete"},
    };
    EXPECT_EQ(files.size(), std::size(expected) + 1);
    for (const Expected& e : expected) {
        auto it = files.find((fixture / e.name).string());
        ASSERT_NE(it, files.end()) << e.name;
        EXPECT_EQ(it->second.at("scan"), e.scan) << e.name;
        EXPECT_EQ(it->second.at("percent"), e.percent) << e.name;
        EXPECT_EQ(it->second.at("tag"), e.tag) << e.name;
        EXPECT_EQ(it->second.at("band"), "Caution") << e.name;
        EXPECT_EQ(it->second.at("path").get<std::string>().substr(1, 2), ":\\") << e.name;
    }
    ASSERT_EQ(doc.at("drives").size(), 1u);
    EXPECT_EQ(doc.at("drives")[0].at("total_files"), 7);
    // A partial download changed today may still be resumed: listed, and kept.
    const auto& fresh = files.at((fixture / "b.part").string());
    EXPECT_EQ(fresh.at("scan"), "Partial Downloads");
    EXPECT_EQ(fresh.at("percent"), 0);
    EXPECT_EQ(fresh.at("tag"), "Lock");
    EXPECT_EQ(doc.at("statistics").at("waste_files"), 6);
    EXPECT_EQ(doc.at("statistics").at("delete_tagged_files"), 5);
    EXPECT_FALSE(doc.contains("removal"));
}

TEST_F(Vlscan, ThresholdsComeFromTheCommandLine)
{
    // 75 % is below a Delete threshold of 80: Lock when the Lock threshold reaches it, else Free.
    auto files = Files(Json("--json --delete-threshold 80 --lock-threshold 75 " + Quoted(fixture.string())));
    EXPECT_EQ(files.at((fixture / "a.tmp").string()).at("tag"), "Lock");
    // Lock tags persist in the lock list, like the suite's.
    files = Files(Json("--json --no-lock " + Quoted(fixture.string())));
    EXPECT_EQ(files.at((fixture / "a.tmp").string()).at("tag"), "Lock");
    fs::remove(program / "hidlist.dat");
    files = Files(Json("--json --delete-threshold 80 --no-lock " + Quoted(fixture.string())));
    EXPECT_EQ(files.at((fixture / "a.tmp").string()).at("tag"), "Free");
}

TEST_F(Vlscan, RemoveTrashesExactlyTheDeleteTaggedFilesAndKeepsLockedOnes)
{
    // Locked the way the suite's windows lock it: under its drive's path, not under a letter
    // some earlier run of vlscan lent the folder.
    vl::test::TestHome::WriteFile(program / "hidlist.dat", "[HIDDEN FILE LIST]\r\nc:\\fixture\\locked.tmp\r\n");

    Result refused = Run("--remove " + Quoted(fixture.string()));
    EXPECT_EQ(refused.code, 2) << "off a terminal --remove needs --yes";
    EXPECT_TRUE(fs::exists(fixture / "a.tmp"));

    auto doc = Json("--json --remove --yes " + Quoted(fixture.string()));
    EXPECT_EQ(Files(doc).at((fixture / "locked.tmp").string()).at("tag"), "Lock");
    EXPECT_EQ(doc.at("removal").at("removed"), 4);
    EXPECT_EQ(doc.at("removal").at("errors"), 0);
    EXPECT_EQ(doc.at("removal").at("method"), "trash");

    const fs::path trash = home.Home() / ".local/share/Trash";
    for (const char* name : {"a.tmp", "c.crdownload", "report.dmp", "sub/deep.TMP"}) {
        EXPECT_FALSE(fs::exists(fixture / name)) << name;
        EXPECT_TRUE(fs::exists(trash / "files" / fs::path(name).filename())) << name;
        EXPECT_TRUE(fs::exists(trash / "info" / (fs::path(name).filename().string() + ".trashinfo"))) << name;
    }
    EXPECT_TRUE(fs::exists(fixture / "locked.tmp"));
    EXPECT_TRUE(fs::exists(fixture / "b.part")) << "a download changed today may still resume";
    EXPECT_TRUE(fs::exists(fixture / "notes.txt"));

    // The removal can be taken back, though not over a file that took one of the places since.
    vl::test::TestHome::WriteFile(fixture / "report.dmp", "new");
    Result undo = Run("--undo-last");
    EXPECT_EQ(undo.code, 1) << undo.err;
    EXPECT_EQ(undo.out, "Velmora Professional has put back 3 files where they were.\n\n" + (fixture / "report.dmp").string() +
                            " was not put back: another file has taken its place since; it stays in the Trash.\n");
    for (const char* name : {"a.tmp", "c.crdownload"}) EXPECT_EQ(ReadText(fixture / name), std::string(100, 'x')) << name;
    EXPECT_EQ(ReadText(fixture / "sub/deep.TMP"), "yy");
    EXPECT_EQ(ReadText(fixture / "report.dmp"), "new");
    EXPECT_TRUE(fs::exists(trash / "files/report.dmp"));
    fs::remove(fixture / "report.dmp");
    undo = Run("--undo-last");
    EXPECT_EQ(undo.code, 0) << undo.err;
    EXPECT_EQ(ReadText(fixture / "report.dmp"), std::string(100, 'x'));
    undo = Run("--undo-last");
    EXPECT_EQ(undo.code, 1);
    EXPECT_EQ(undo.err, "vlscan: There is no removal to the Trash to undo.\n");
}

// Between a removal and its undo the folder of a removed file was replaced by a link to another
// folder: --undo-last does not write through it, and the file waits in the Trash with its record
// until the folder is a folder again.
// The Trash's files go for good once their grace period is over, each with its record; newer
// ones stay where the desktop can restore them, and the summary says the space is free now.
TEST_F(Vlscan, TheTrashGivesBackTheSpaceOfFilesTrashedLongAgo)
{
    const fs::path trash = home.Home() / ".local/share/Trash";
    auto trashed = [&](const std::string& name, int days) {
        const time_t when = time(nullptr) - time_t(days) * 24 * 3600 - 3600;
        struct tm local {};
        localtime_r(&when, &local);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
        vl::test::TestHome::WriteFile(trash / "files" / name, std::string(1000, 'x'));
        vl::test::TestHome::WriteFile(trash / "info" / (name + ".trashinfo"),
                                      "[Trash Info]\nPath=/home/x/" + name + "\nDeletionDate=" + date + "\n");
    };
    trashed("old-video.mp4", 45);
    trashed("old-notes.txt", 31);
    trashed("recent.txt", 29);
    const auto doc = Json("--json --remove --yes " + Quoted(trash.string()));
    EXPECT_EQ(doc.at("removal").at("removed"), 2);
    EXPECT_EQ(doc.at("removal").at("freed_bytes"), 2000);
    EXPECT_EQ(doc.at("removal").at("trash_bytes"), 0);
    for (const char* name : {"old-video.mp4", "old-notes.txt"}) {
        EXPECT_FALSE(fs::exists(trash / "files" / name)) << name;
        EXPECT_FALSE(fs::exists(trash / "info" / (std::string(name) + ".trashinfo"))) << name;
    }
    EXPECT_TRUE(fs::exists(trash / "files/recent.txt"));
    EXPECT_TRUE(fs::exists(trash / "info/recent.txt.trashinfo"));
}

TEST_F(Vlscan, UndoLastDoesNotFollowALinkPlantedInPlaceOfAFolder)
{
    ASSERT_EQ(Run("--remove --yes " + Quoted(fixture.string())).code, 0);
    const fs::path documents = home.Home() / "Documents", trash = home.Home() / ".local/share/Trash";
    vl::test::TestHome::WriteFile(documents / "letter.txt", "mine");
    fs::remove_all(fixture / "sub");
    fs::create_directory_symlink(documents, fixture / "sub");

    Result undo = Run("--undo-last");
    EXPECT_EQ(undo.code, 1) << undo.err;
    EXPECT_EQ(undo.out, "Velmora Professional has put back 4 files where they were.\n\n" +
                            (fixture / "sub/deep.TMP").string() +
                            " was not put back: a folder on its way has been replaced by a symbolic link since; it "
                            "stays in the Trash.\n");
    EXPECT_FALSE(fs::exists(documents / "deep.TMP"));
    EXPECT_EQ(ReadText(trash / "files/deep.TMP"), "yy");
    EXPECT_TRUE(fs::exists(trash / "info/deep.TMP.trashinfo"));
    EXPECT_EQ(ReadText(fixture / "a.tmp"), std::string(100, 'x'));

    fs::remove(fixture / "sub");
    undo = Run("--undo-last");
    EXPECT_EQ(undo.code, 0) << undo.out << undo.err;
    EXPECT_EQ(ReadText(fixture / "sub/deep.TMP"), "yy");
    EXPECT_TRUE(fs::is_empty(trash / "files"));
}

// A program folder the user cannot write (here root gives up the rights to ignore permission
// bits for the child) keeps no list: the lock and exclusion lists live in the user's data folder.
TEST_F(Vlscan, ReadOnlyProgramFolderKeepsItsListsInTheUserDataFolder)
{
    const fs::path data = home.Home() / ".local/share/velmora";
    vl::test::TestHome::WriteFile(data / "exclude.lst", "c:\\fixture\\sub\\\r\n");
    vl::test::TestHome::WriteFile(program / "exclude.lst", "c:\\fixture\\report.dmp\r\n");   // not the rule's
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string asUser = "setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner";
    Result r = Run("--json --delete-threshold 80 --lock-threshold 75 " + Quoted(fixture.string()), asUser);
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_EQ(r.code, 0) << r.err;
    auto files = Files(nlohmann::json::parse(r.out));
    EXPECT_EQ(files.count((fixture / "sub/deep.TMP").string()), 0u) << "the user's exclusion list applies";
    EXPECT_EQ(files.count((fixture / "report.dmp").string()), 1u) << "a list in the program folder does not";
    EXPECT_EQ(files.at((fixture / "a.tmp").string()).at("tag"), "Lock");
    EXPECT_NE(ReadText(data / "hidlist.dat").find("c:\\fixture\\a.tmp"), std::string::npos);
    EXPECT_FALSE(fs::exists(program / "hidlist.dat"));
}

// "systemctl --user" as it answers the calls vlscan makes, first on the PATH: without a user
// manager it fails as the real one does ("Failed to connect to bus"); with one it finds unit
// files in the user's configuration folder and the installed folders, links the timer into
// timers.target.wants on enable and unlinks it on disable, refusing either, as systemd does,
// for a unit whose file is gone; the timer runs from "enable --now" or "restart" until
// "disable --now", whatever happens to its files. Every call goes to a log.
class StandInSystemctl {
public:
    explicit StandInSystemctl(const fs::path& root) : bin_(root / "bin"), state_(root / "manager")
    {
        fs::create_directories(state_);
        std::string installed;
        for (const std::string& folder : vl::cli::InstalledUnitFolders()) installed += " " + Quoted(folder);
        vl::test::TestHome::WriteFile(bin_ / "systemctl", R"(#!/bin/sh
state=)" + Quoted(state_.string()) + R"(
echo "$*" >> "$state/calls"
[ "$1" = --user ] || { echo "stand-in: only --user" >&2; exit 1; }
shift
[ -e "$state/running" ] || { echo "Failed to connect to bus: No medium found" >&2; exit 1; }
[ -e "$state/refuse-$1" ] && { echo "Failed to $1 unit: Access denied" >&2; exit 4; }
config="$XDG_CONFIG_HOME/systemd/user"
unit_file() {
  for folder in "$config")" + installed + R"(; do
    [ -f "$folder/$1" ] && { echo "$folder/$1"; return 0; }
  done
  return 1
}
now=; unit=$2
[ "$2" = --now ] && { now=1; unit=$3; }
case "$1" in
  show) echo "Version=252" ;;
  daemon-reload) ;;
  enable)
    file=$(unit_file "$unit") || { echo "Failed to enable unit: Unit file $unit does not exist." >&2; exit 1; }
    mkdir -p "$config/timers.target.wants" && ln -sfn "$file" "$config/timers.target.wants/$unit"
    [ -z "$now" ] || touch "$state/active" ;;
  disable)
    unit_file "$unit" >/dev/null || { echo "Failed to disable unit: Unit file $unit does not exist." >&2; exit 1; }
    rm -f "$config/timers.target.wants/$unit"
    [ -z "$now" ] || rm -f "$state/active" ;;
  restart)
    unit_file "$unit" >/dev/null || [ -e "$state/active" ] ||
      { echo "Failed to restart $unit: Unit $unit not found." >&2; exit 5; }
    touch "$state/active" ;;
  *) echo "Unknown command verb $1." >&2; exit 1 ;;
esac
)");
        fs::permissions(bin_ / "systemctl", fs::perms::owner_all);
    }

    // Variables that put the stand-in first on the PATH, for Run's `before`; the session's
    // runtime folder holds the manager's socket once it runs, as a login session's does.
    std::string Environment() const
    {
        return "env PATH=" + Quoted(bin_.string() + ":" + std::getenv("PATH")) +
               " XDG_RUNTIME_DIR=" + Quoted((state_ / "runtime").string());
    }
    void StartManager() const
    {
        vl::test::TestHome::WriteFile(state_ / "running", "");
        vl::test::TestHome::WriteFile(state_ / "runtime/systemd/private", "");
    }
    // The manager answers, but refuses `verb` ("disable", ...).
    void Refuse(const std::string& verb) const { vl::test::TestHome::WriteFile(state_ / ("refuse-" + verb), ""); }
    bool TimerRunning() const { return fs::exists(state_ / "active"); }
    std::string TakeCalls() const
    {
        std::string calls = ReadText(state_ / "calls");
        fs::remove(state_ / "calls");
        return calls;
    }

private:
    fs::path bin_, state_;
};

// The timer's link as systemd keeps it, whether or not it still leads to a file.
bool Linked(const fs::path& units)
{
    return fs::symlink_status(units / "timers.target.wants/velmora-clean.timer").type() != fs::file_type::not_found;
}

// "--schedule" saves the method given and turns the timer on through systemctl; without -m the
// saved method stays. The timer's "--scheduled" run uses that method and the saved thresholds,
// sends the Delete-tagged files to the Trash and prints one summary line for the journal.
TEST_F(Vlscan, ScheduleTurnsTheTimerOnAndTheScheduledRunTrashesWithTheSavedMethod)
{
    StandInSystemctl systemctl(home.Root());
    const fs::path units = home.Home() / ".config/systemd/user";
    const fs::path settings = home.Home() / ".config/velmora/settings";
    const bool ownUnits = !vl::cli::UnitsInstalled(vl::cli::InstalledUnitFolders());

    // Without a user instance to hand the timer to: said so, with the way to get one, and
    // nothing saved, written or run but the question.
    Result none = Run("--schedule weekly -m custom", systemctl.Environment());
    EXPECT_EQ(none.code, 1);
    for (const char* needed : {"no systemd user instance", "loginctl enable-linger", "\"vlscan --schedule weekly\""})
        EXPECT_NE(none.err.find(needed), std::string::npos) << none.err;
    EXPECT_EQ(none.err.find("Failed to connect"), std::string::npos) << "vlscan says it in its own words";
    EXPECT_EQ(systemctl.TakeCalls(), "--user show --property=Version\n");
    EXPECT_FALSE(fs::exists(units));
    EXPECT_EQ(ReadText(settings).find("custom"), std::string::npos);

    systemctl.StartManager();
    Result on = Run("--schedule weekly -m custom", systemctl.Environment());
    ASSERT_EQ(on.code, 0) << on.err;
    EXPECT_NE(on.out.find("weekly clean-up (custom method"), std::string::npos) << on.out;
    EXPECT_EQ(systemctl.TakeCalls(), "--user show --property=Version\n--user daemon-reload\n"
                                     "--user enable --now velmora-clean.timer\n--user restart velmora-clean.timer\n");
    EXPECT_TRUE(systemctl.TimerRunning());
    EXPECT_TRUE(fs::exists(units / "timers.target.wants/velmora-clean.timer")) << "linked to a timer that is there";
    EXPECT_EQ(ReadText(units / "velmora-clean.timer.d/schedule.conf"), "[Timer]\nOnCalendar=\nOnCalendar=weekly\n");
    if (ownUnits) {
        EXPECT_NE(ReadText(units / "velmora-clean.service").find("ExecStart=\"" + (program / "vlscan").string() + "\""),
                  std::string::npos);
        // The man page is the installs' to bring; here only the units themselves are checked.
        const std::string verify = "systemd-analyze verify --man=no " +
                                   Quoted((units / "velmora-clean.service").string()) + " " +
                                   Quoted((units / "velmora-clean.timer").string()) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(verify.c_str()), 0) << "systemd accepts the units";
    }
    EXPECT_NE(ReadText(settings).find("custom"), std::string::npos);

    Result daily = Run("--schedule daily", systemctl.Environment());
    ASSERT_EQ(daily.code, 0) << daily.err;
    EXPECT_NE(daily.out.find("daily clean-up (custom method"), std::string::npos) << daily.out;
    EXPECT_NE(ReadText(settings).find("custom"), std::string::npos) << "no -m: the saved method stays";
    EXPECT_FALSE(fs::exists(units / "velmora-clean.timer.d/schedule.conf")) << "daily is the timer's own calendar";
    EXPECT_TRUE(systemctl.TimerRunning());

    EXPECT_EQ(Run("--scheduled --immediately").code, 2) << "a scheduled run never deletes outright";
    vl::test::TestHome::WriteFile(program / "hidlist.dat", "[HIDDEN FILE LIST]\r\nc:\\fixture\\locked.tmp\r\n");
    Result run = Run("--scheduled -d C");
    EXPECT_EQ(run.code, 2) << "the scheduled run takes no other choices";
    run = Run("--scheduled");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Scheduled clean-up (custom method): ", 0), 0u) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << "one line for the journal:\n" << run.out;
    EXPECT_NE(run.out.find(" removed, 0 Bytes freed now, "), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with(" waiting in the Trash, no errors\n")) << run.out;
    const fs::path trash = home.Home() / ".local/share/Trash/files";
    for (const char* name : {"a.tmp", "report.dmp"}) {
        EXPECT_FALSE(fs::exists(fixture / name)) << name;
        EXPECT_TRUE(fs::exists(trash / name)) << name;
    }
    EXPECT_TRUE(fs::exists(fixture / "locked.tmp"));
    EXPECT_TRUE(fs::exists(fixture / "notes.txt"));
    // Nothing left to move is said on the same one line.
    run = Run("--scheduled");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
}

// "--schedule off" leaves the timer stopped and unlinked, its files gone: systemd is told
// while the files are there, also when an earlier "off" removed them first and left the timer
// linked and running. A user instance that refuses leaves the files in place and is named.
TEST_F(Vlscan, ScheduleOffStopsAndUnlinksTheTimerBeforeItsFilesGo)
{
    StandInSystemctl systemctl(home.Root());
    systemctl.StartManager();
    const fs::path units = home.Home() / ".config/systemd/user";
    const bool ownUnits = !vl::cli::UnitsInstalled(vl::cli::InstalledUnitFolders());
    const struct {
        const char* name;
        bool on;              // turned on first
        bool filesRemoved;    // then its files removed, the link and the running timer left
    } cases[] = {
        {"after --schedule weekly", true, false},
        {"after an off that removed the files first", true, true},
        {"never turned on", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.on) {
            ASSERT_EQ(Run("--schedule weekly", systemctl.Environment()).code, 0);
        }
        if (c.filesRemoved && ownUnits) {
            for (const char* name : {"velmora-clean.timer", "velmora-clean.service", "velmora-clean.timer.d"})
                fs::remove_all(units / name);
            ASSERT_TRUE(Linked(units));
        }
        ASSERT_EQ(systemctl.TimerRunning(), c.on);
        Result off = Run("--schedule off", systemctl.Environment());
        EXPECT_EQ(off.code, 0) << off.err;
        EXPECT_EQ(off.out, "The scheduled clean-up is off.\n");
        EXPECT_FALSE(systemctl.TimerRunning());
        EXPECT_FALSE(Linked(units));
        EXPECT_FALSE(fs::exists(units / "velmora-clean.timer.d/schedule.conf"));
        if (ownUnits) {
            EXPECT_FALSE(fs::exists(units / "velmora-clean.timer"));
            EXPECT_FALSE(fs::exists(units / "velmora-clean.service"));
        }
        const std::string calls = systemctl.TakeCalls();
        EXPECT_TRUE(calls.ends_with("--user disable --now velmora-clean.timer\n--user daemon-reload\n")) << calls;
    }

    // A manager that answers but will not let the timer go: nothing is removed, and vlscan
    // names what is left.
    ASSERT_EQ(Run("--schedule weekly", systemctl.Environment()).code, 0);
    systemctl.Refuse("disable");
    Result refused = Run("--schedule off", systemctl.Environment());
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("systemctl --user disable --now velmora-clean.timer failed (status 4)"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("Left undone, in order:\n  remove " +
                               (units / "velmora-clean.timer.d/schedule.conf").string()),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::exists(units / "velmora-clean.timer.d/schedule.conf"));
    EXPECT_TRUE(systemctl.TimerRunning());
    EXPECT_TRUE(Linked(units));
}

// The real systemctl where there is no user manager to answer it: a session bus with nothing
// behind it (as dbus-run-session gives, or a desktop without systemd), or a bus address nobody
// listens on. vlscan says so and saves, writes and enables nothing.
TEST_F(Vlscan, ScheduleWithoutAUserManagerChangesNothing)
{
    const bool systemctl = std::system("command -v systemctl >/dev/null 2>&1") == 0;
    const fs::path runtime = home.Root() / "runtime";
    vl::test::TestHome::WriteFile(runtime / "bus", "");   // a stale socket's name
    std::vector<std::pair<std::string, std::string>> sessions{
        {"a bus address nobody listens on",
         "env XDG_RUNTIME_DIR=" + Quoted(runtime.string()) + " DBUS_SESSION_BUS_ADDRESS=unix:path=" +
             Quoted((runtime / "bus").string())}};
    if (std::system("command -v dbus-run-session >/dev/null 2>&1") == 0)
        sessions.push_back({"a session bus without a user manager",
                            "env XDG_RUNTIME_DIR=" + Quoted(runtime.string()) + " dbus-run-session --"});
    const fs::path settings = home.Home() / ".config/velmora/settings";
    for (const auto& [name, session] : sessions) {
        SCOPED_TRACE(name);
        Result r = Run("--schedule weekly -m custom", session);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(systemctl ? "vlscan: no systemd user instance answers in this session"
                                       : "vlscan: systemctl was not found"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(home.Home() / ".config/systemd")) << "no unit written";
        EXPECT_EQ(ReadText(settings).find("custom"), std::string::npos) << "no method saved";
    }
}

// Files that must not be deleted (in a work tree, temporary files in use or changed today) stay
// where they are whatever threshold the settings hold: a saved 0 counts as 1.
TEST_F(Vlscan, FilesThatMustNotBeDeletedStayWhateverTheSavedThreshold)
{
    const fs::path temp = home.Root() / "tmp";
    home.MapSystemFolder("Temp", temp);
    fs::create_directories(fixture / "proj/.git");
    const fs::path workTree = fixture / "proj/build.tmp", fresh = temp / "fresh.tmp", held = temp / "held.tmp";
    for (const fs::path& p : {workTree, fresh, held}) vl::test::TestHome::WriteFile(p, std::string(100, 'v'));
    for (const fs::path& p : {workTree, held})
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(48));
    vl::test::HoldOpen holder(held);
    ASSERT_TRUE(holder.Holding());
    vl::SettingsStore store;
    ASSERT_TRUE(vl::WriteSetting(store, "DeleteTag", "0"));
    ASSERT_TRUE(vl::WriteSetting(store, "IsLock", "False"));   // no lock stands in for the rule

    auto files = Files(Json("--json -d C"));
    for (const fs::path& p : {workTree, fresh, held}) {
        EXPECT_EQ(files.at(p.string()).at("percent"), 0) << p;
        EXPECT_EQ(files.at(p.string()).at("tag"), "Free") << p;
    }
    Result run = Run("--scheduled");
    ASSERT_EQ(run.code, 0) << run.err;
    for (const fs::path& p : {workTree, fresh, held}) EXPECT_EQ(ReadText(p), std::string(100, 'v')) << p;
    EXPECT_FALSE(fs::exists(fixture / "a.tmp")) << "waste beside them goes";
}

// A lock list whose locks cannot be known (unreadable, or a wrong header with no one there to
// answer whether to replace it) stops every removal: exit 3 with the reason, nothing moved, and
// the list as it was.
TEST_F(Vlscan, ALockListThatCannotBeHonouredStopsEveryRemoval)
{
    const std::string asUser = "setpriv --inh-caps=-all --bounding-set=-dac_override,-dac_read_search,-fowner";
    const std::string valid = "[HIDDEN FILE LIST]\r\nc:\\fixture\\locked.tmp\r\n";
    const struct {
        const char* name;
        std::string list;
        bool unreadable;
        std::string arguments;
        const char* reason;
    } cases[] = {
        {"unreadable, --remove", valid, true, "--remove --yes " + Quoted(fixture.string()), "Permission denied"},
        {"unreadable, scheduled", valid, true, "--scheduled", "Permission denied"},
        {"wrong header, --remove", "[hidden file list]\r\nc:\\fixture\\locked.tmp\r\n", false,
         "--remove --yes " + Quoted(fixture.string()), "first line"},
        {"wrong header, scheduled", "[Hidden File List]\r\n", false, "--scheduled", "first line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vl::test::TestHome::WriteFile(program / "hidlist.dat", c.list);
        if (c.unreadable) fs::permissions(program / "hidlist.dat", fs::perms::none);
        Result r = Run(c.arguments, c.unreadable ? asUser : "");
        fs::permissions(program / "hidlist.dat", fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(r.code, 3) << r.err;
        for (const char* part : {"could not be read", "hidlist.dat", c.reason})
            EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
        for (const char* name : {"a.tmp", "locked.tmp", "report.dmp"}) EXPECT_TRUE(fs::exists(fixture / name)) << name;
        EXPECT_EQ(ReadText(program / "hidlist.dat"), c.list);
    }
    vl::test::TestHome::WriteFile(program / "hidlist.dat", valid);
    Result r = Run("--remove --yes " + Quoted(fixture.string()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(fixture / "a.tmp"));
    EXPECT_TRUE(fs::exists(fixture / "locked.tmp"));
}

// A folder on a mapped drive is that drive's folder: the exclusions and the scans' own
// locations kept under C: apply, and a home given as a folder finds what a scan of drive C:
// finds there. Only a folder on no drive borrows a letter.
TEST_F(Vlscan, HostFolderIsScannedAsItsDrivesPath)
{
    vl::test::TestHome::WriteFile(program / "exclude.lst", "c:\\fixture\\sub\\\r\n");
    auto files = Files(Json("--json " + Quoted(fixture.string())));
    EXPECT_EQ(files.at((fixture / "a.tmp").string()).at("path"), "C:\\fixture\\a.tmp");
    EXPECT_EQ(files.count((fixture / "sub/deep.TMP").string()), 0u) << "excluded under C:";

    // Waste only the scans of the desktop's folders know: thumbnails, a browser cache.
    const fs::path user = home.Home();
    for (const char* name : {".cache/thumbnails/normal/0a1b.png", ".cache/mozilla/firefox/x.default/cache2/entries/E1",
                             ".cache/thumbnails/large/ff00.png"})
        vl::test::TestHome::WriteFile(user / name, std::string(300, 'p'));
    auto underHome = [&user](const std::map<std::string, nlohmann::json>& all) {
        std::map<std::string, std::string> found;
        for (const auto& [hostPath, file] : all)
            if (hostPath.rfind(user.string() + "/", 0) == 0) found[hostPath] = file.at("scan");
        return found;
    };
    const auto fromHome = underHome(Files(Json("--json " + Quoted(user.string()))));
    const auto fromDrive = underHome(Files(Json("--json -d C")));
    EXPECT_GE(fromDrive.size(), 3u);
    EXPECT_EQ(fromHome, fromDrive);

    std::string pattern = (home.Root().parent_path() / "vltest-off-drive-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path outside = pattern;
    vl::test::TestHome::WriteFile(outside / "stray.tmp", "x");
    auto doc = Json("--json " + Quoted(outside.string()));
    fs::remove_all(outside);
    EXPECT_EQ(Files(doc).at((outside / "stray.tmp").string()).at("path"), "Z:\\stray.tmp");
}

// The program folder on no drive: a drive map that names only the data disks ("Exclusive")
// leaves it out. It borrows a letter so that it has a path of the suite's kind, but that letter
// is no local disk: neither a scan of all local drives, nor "%localdrives%", nor the quick search
// reaches the suite's own registry files, however much a scan of the user's wants every ".dat".
// A folder on no drive that the user names is scanned, by the scans that do not need a drive.
class VlscanProgramOnNoDrive : public Vlscan {
protected:
    fs::path driveC = home.Root() / "c";

    void SetUp() override
    {
        Vlscan::SetUp();
        home.MapDrive('C', driveC);
        for (const char* which : {"Windows", "System", "Temp"}) home.MapSystemFolder(which, driveC / which);
        // A scan of the drive roots and one of names alone, both after every ".dat".
        const fs::path source = home.Root() / "source";
        vl::test::TestHome::WriteFile(source / "base.toml", R"(version = "20"
[[category]]
Name = "Leftovers"
Selected = true
[[scan]]
Name = "Drive Root Data File#"
Category = "Leftovers"
MatchFlags = ["MatchLocation", "MatchExtension"]
LocationList = "%localdrives%"
NameList = "DAT"
Selected = true
SafetyPercent = 95
[[scan]]
Name = "Stray Data File#"
Category = "Leftovers"
MatchFlags = ["MatchExtension"]
NameList = "DAT"
Selected = true
SafetyPercent = 90
)");
        vl::test::TestHome::WriteFile(source / "update.toml", "version = \"20\"\nOverrideSlots = 2\n");
        const std::string compile = "TMPDIR=" + Quoted((driveC / "Temp").string()) + " " +
                                    Quoted((vl::test::DistFolder() / "tools" / "vlregc").string()) + " --out " +
                                    Quoted(program.string()) + " " + Quoted((source / "base.toml").string()) + " " +
                                    Quoted((source / "update.toml").string());
        ASSERT_EQ(std::system(compile.c_str()), 0);
    }
};

TEST_F(VlscanProgramOnNoDrive, TheSuitesOwnFilesAreNeverScannedAndANamedFolderIs)
{
    const std::string registry[2] = {ReadText(program / "vlpro.dat"), ReadText(program / "vlreg.dat")};
    const fs::path old = driveC / "old.dat", deep = driveC / "sub" / "deep.dat", left = fixture / "left.dat";
    const std::string allOfC = "Drive Root Data Files", byName = "Stray Data Files";
    const struct {
        const char* name;
        std::string arguments;
        std::map<std::string, std::string> found;   // host path -> scan
        std::vector<std::string> drives;            // the kinds of the drives scanned
    } cases[] = {
        {"a customized search of all local drives", "-m custom", {{old, allOfC}, {deep, byName}}, {"Local disk"}},
        {"a safe search of all local drives", "-m safe", {{old, allOfC}, {deep, byName}}, {"Local disk"}},
        {"a quick search", "-m quick", {{old, allOfC}}, {"Local disk"}},
        {"drive C by its letter", "-m custom -d C", {{old, allOfC}, {deep, byName}}, {"Local disk"}},
        {"a folder on no drive", "-m custom " + Quoted(fixture.string()), {{left, byName}}, {"Folder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : {old, deep, left}) vl::test::TestHome::WriteFile(file, "x");
        const auto doc = Json("--json --remove --yes " + c.arguments);
        std::map<std::string, std::string> found;
        for (const auto& [hostPath, file] : Files(doc)) {
            found[hostPath] = file.at("scan");
            EXPECT_EQ(file.at("tag"), "Delete") << hostPath;
        }
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(doc.at("removal").at("removed"), c.found.size());
        for (const fs::path& file : {old, deep, left}) EXPECT_EQ(fs::exists(file), !c.found.count(file)) << file;
        EXPECT_TRUE(ReadText(program / "vlpro.dat") == registry[0]) << "vlpro.dat is as it was";
        EXPECT_TRUE(ReadText(program / "vlreg.dat") == registry[1]) << "vlreg.dat is as it was";
        std::vector<std::string> drives;
        for (const auto& drive : doc.at("drives")) drives.push_back(drive.at("type").get<std::string>());
        EXPECT_EQ(drives, c.drives);
    }
}

// Names on disk are bytes. The JSON report stays valid UTF-8 and carries the exact bytes of a
// path that is not, even after --remove has removed the file; the text report shows control
// characters escaped, so a name cannot drive the terminal.
TEST_F(Vlscan, NamesThatAreNoUtf8OrHoldControlsAreReportedSafely)
{
    const std::string latin1 = "caf\xE9\xFF.tmp", escape = "clear\x1b[2J\x1b]0;owned\x07.tmp";
    vl::test::TestHome::WriteFile(fixture / latin1, "x");
    vl::test::TestHome::WriteFile(fixture / escape, "x");

    Result text = Run(Quoted(fixture.string()));
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_NE(text.out.find("C:\\fixture\\clear\\x1B[2J\\x1B]0;owned\\x07.tmp"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("C:\\fixture\\caf\\xE9\\xFF.tmp"), std::string::npos) << text.out;

    // One accented byte in a scan's name, as an old registry in the system code page has it.
    std::string registry = ReadText(program / "vlpro.dat");
    for (size_t at; (at = registry.find("Temporary File#")) != std::string::npos;)
        registry.replace(at, 15, "Temporary Fil\xE9#");
    std::ofstream(program / "vlpro.dat", std::ios::binary | std::ios::trunc) << registry;

    Result r = Run("--json --remove --immediately --yes " + Quoted(fixture.string()));
    EXPECT_EQ(r.code, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);   // throws on bytes that are not UTF-8
    auto files = Files(doc);
    const auto& odd = files.at((fixture / "caf\xEF\xBF\xBD\xEF\xBF\xBD.tmp").string());
    EXPECT_EQ(odd.at("scan"), "Temporary Fil\xEF\xBF\xBDs");
    EXPECT_EQ(odd.at("host_path_base64"), vl::cli::Base64((fixture / latin1).string()));
    EXPECT_FALSE(files.at((fixture / escape).string()).contains("host_path_base64")) << "valid UTF-8 needs none";
    EXPECT_EQ(doc.at("removal").at("removed"), 7);
    EXPECT_FALSE(fs::exists(fixture / latin1));
}

TEST_F(Vlscan, ImmediateRemovalDeletesAndReportsInText)
{
    Result r = Run("--remove --immediately --yes " + Quoted(fixture.string()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(fixture / "a.tmp"));
    EXPECT_FALSE(fs::exists(home.Home() / ".local/share/Trash/files/a.tmp"));
    EXPECT_NE(r.out.find("Temporary Files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No errors"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Removal Report"), std::string::npos) << r.err;
}

TEST_F(Vlscan, CorruptRegistryExitsWithTheRegistrysOwnMessage)
{
    std::string bytes = ReadText(program / "vlpro.dat");
    std::ofstream(program / "vlpro.dat", std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    Result r = Run("--json " + Quoted(fixture.string()));
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("critical problem reading the scan registry file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(fixture / "a.tmp"));
}

TEST_F(Vlscan, UsageErrorsExitWithTwo)
{
    const char* bad[] = {"--method fast", "--drive 7", "--immediately", "--yes --no", "--method quick /tmp",
                         "--delete-threshold 101", "--delete-threshold 0", "--lock-threshold 100", "/nonexistent/folder", "--undo-last --remove --yes",
                         "--undo-last /tmp"};
    for (const char* args : bad) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
    }
    EXPECT_EQ(Run("--help").code, 0);
}

// The manual page names every long option --help lists, each as a whole option name.
TEST_F(Vlscan, ManualPageListsEveryOption)
{
    Result help = Run("--help");
    ASSERT_EQ(help.code, 0) << help.err;
    const std::string page = ReadText(vl::test::SourceFolder() / "packaging/vlscan.1");
    ASSERT_FALSE(page.empty());
    // In roff a "-" is written "\-"; the option must not be only the start of a longer one.
    auto listed = [&page](const std::string& option) {
        std::string roff;
        for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        for (size_t at = page.find(roff); at != std::string::npos; at = page.find(roff, at + 1)) {
            const size_t end = at + roff.size();
            const bool longer = end < page.size() && (std::isalnum(static_cast<unsigned char>(page[end])) ||
                                                      page.compare(end, 2, "\\-") == 0);
            if (!longer) return true;
        }
        return false;
    };
    const std::regex longOption("--[a-z][a-z-]*[a-z]");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), longOption); it != std::sregex_iterator();
         ++it)
        options.insert(it->str());
    ASSERT_TRUE(options.count("--method") && options.count("--scheduled")) << help.out;
    for (const std::string& option : options) EXPECT_TRUE(listed(option)) << option << " is missing from vlscan(1)";
}

TEST_F(Vlscan, MissingPackIsAMissingProgramFile)
{
    fs::remove(program / "vlpro.pak");
    Result r = Run(Quoted(fixture.string()));
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("Missing Program File"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vlpro.pak"), std::string::npos) << r.err;
}

} // namespace
