// vlscan as a user meets it: the real program, run from a temporary copy of the program
// folder, with its own HOME, on a fixture folder of drive C: (the temporary root).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/ReportOutput.h"
#include "cli/Schedule.h"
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
    EXPECT_EQ(files.size(), std::size(expected));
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
    // Partial downloads (65 %) are below the Safe Search threshold of 70: b.part is no waste here.
    EXPECT_EQ(files.count((fixture / "b.part").string()), 0u);
    EXPECT_EQ(doc.at("statistics").at("waste_files"), 5);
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
    EXPECT_TRUE(fs::exists(fixture / "b.part")) << "not searched by the Safe method";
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

// "--schedule" saves the method and turns the timer on through systemctl (a recording stand-in
// here); the timer's "--scheduled" run uses that method and the saved thresholds, sends the
// Delete-tagged files to the Trash and prints one summary line for the journal.
TEST_F(Vlscan, ScheduleTurnsTheTimerOnAndTheScheduledRunTrashesWithTheSavedMethod)
{
    const fs::path bin = home.Root() / "bin", calls = home.Root() / "systemctl.log";
    vl::test::TestHome::WriteFile(bin / "systemctl", "#!/bin/sh\necho \"$*\" >> " + Quoted(calls.string()) + "\n");
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    const std::string path = "env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS PATH=" +
                             Quoted(bin.string() + ":" + std::getenv("PATH"));
    const fs::path units = home.Home() / ".config/systemd/user";

    // Without a user instance to hand the timer to: said so, with the way to get one, and
    // nothing saved, written or run.
    Result none = Run("--schedule weekly -m custom", path);
    EXPECT_EQ(none.code, 1);
    for (const char* needed : {"no systemd user instance", "loginctl enable-linger", "\"vlscan --schedule weekly\""})
        EXPECT_NE(none.err.find(needed), std::string::npos) << none.err;
    EXPECT_FALSE(fs::exists(calls));
    EXPECT_FALSE(fs::exists(units));
    EXPECT_EQ(ReadText(home.Home() / ".config/velmora/settings").find("custom"), std::string::npos);

    // The user manager's socket in the runtime folder, as a login session has it.
    const fs::path runtime = home.Root() / "runtime";
    vl::test::TestHome::WriteFile(runtime / "systemd/private", "");
    const std::string session = path + " XDG_RUNTIME_DIR=" + Quoted(runtime.string());
    Result on = Run("--schedule weekly -m custom", session);
    ASSERT_EQ(on.code, 0) << on.err;
    EXPECT_NE(on.out.find("weekly clean-up (custom method"), std::string::npos) << on.out;
    EXPECT_EQ(ReadText(calls), "--user daemon-reload\n--user enable --now velmora-clean.timer\n"
                               "--user restart velmora-clean.timer\n");
    EXPECT_EQ(ReadText(units / "velmora-clean.timer.d/schedule.conf"), "[Timer]\nOnCalendar=\nOnCalendar=weekly\n");
    if (!vl::cli::UnitsInstalled(vl::cli::InstalledUnitFolders())) {
        EXPECT_NE(ReadText(units / "velmora-clean.service").find("ExecStart=\"" + (program / "vlscan").string() + "\""),
                  std::string::npos);
        // The man page is the installs' to bring; here only the units themselves are checked.
        const std::string verify = "systemd-analyze verify --man=no " +
                                   Quoted((units / "velmora-clean.service").string()) + " " +
                                   Quoted((units / "velmora-clean.timer").string()) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(verify.c_str()), 0) << "systemd accepts the units";
    }
    EXPECT_NE(ReadText(home.Home() / ".config/velmora/settings").find("custom"), std::string::npos);
    EXPECT_EQ(Run("--scheduled --immediately").code, 2) << "a scheduled run never deletes outright";

    vl::test::TestHome::WriteFile(program / "hidlist.dat", "[HIDDEN FILE LIST]\r\nc:\\fixture\\locked.tmp\r\n");
    Result run = Run("--scheduled -d C");
    EXPECT_EQ(run.code, 2) << "the scheduled run takes no other choices";
    run = Run("--scheduled");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Scheduled clean-up (custom method): ", 0), 0u) << run.out;
    const fs::path trash = home.Home() / ".local/share/Trash/files";
    for (const char* name : {"a.tmp", "report.dmp"}) {
        EXPECT_FALSE(fs::exists(fixture / name)) << name;
        EXPECT_TRUE(fs::exists(trash / name)) << name;
    }
    EXPECT_TRUE(fs::exists(fixture / "locked.tmp"));
    EXPECT_TRUE(fs::exists(fixture / "notes.txt"));

    fs::remove(calls);
    ASSERT_EQ(Run("--schedule off", session).code, 0);
    EXPECT_EQ(ReadText(calls), "--user disable --now velmora-clean.timer\n--user daemon-reload\n");
    EXPECT_FALSE(fs::exists(units / "velmora-clean.timer.d/schedule.conf"));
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
                         "--delete-threshold 101", "/nonexistent/folder", "--undo-last --remove --yes",
                         "--undo-last /tmp"};
    for (const char* args : bad) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.err;
    }
    EXPECT_EQ(Run("--help").code, 0);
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
