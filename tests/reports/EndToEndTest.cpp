// The callers' side with the real quenlo: task files compiled by qnlc and packed by vlpack point
// at an HTTP server on a loopback address started by the test; quenlo's prompts are answered
// through its test seam (see updater/ScriptedAnswers.h).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <thread>

#include "HttpTestServer.h"
#include "pack/ResourcePack.h"
#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "reports/CrashReport.h"
#include "reports/Feedback.h"
#include "reports/UpdaterLink.h"
#include "reports/VersionCheck.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "updater/TaskFile.h"

namespace vl::reports::test {
namespace {

// A user who answers Yes to every question and types nothing.
struct YesToEverything : CrashPrompts {
    // Every question answered true lets the crash report run to the updater. Empty inputs give an
    // empty address, which leaves the contact lines out.
    bool Ask(std::string_view, std::string_view, Icon) override { return true; }
    void Tell(std::string_view, std::string_view) override {}
    std::string Input(std::string_view, std::string_view, std::string_view) override { return {}; }
};

namespace fs = std::filesystem;
using vl::test::HttpTestServer;
using vl::test::ServedResponse;
using vl::test::TestHome;

int Shell(const std::string& command)
{
    // Returns std::system's status, which the callers require to be 0 for the tool commands.
    return std::system(command.c_str());
}

// Real processes; the ones started are kept so that the test can wait for them.
struct WatchedStarter : SystemProcessStarter {
    // A pid is kept only when the start succeeded, but every argument list is kept. commandLines
    // can therefore be longer than started.
    std::optional<int> Start(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& folder) override
    {
        auto pid = SystemProcessStarter::Start(program, arguments, folder);
        if (pid) started.push_back(*pid);
        commandLines.push_back(arguments);
        return pid;
    }
    void WaitForAll()
    {
        // Polls each process every 50 ms, up to 600 times (about 30 seconds per process), then
        // moves on whether or not it has ended.
        for (int pid : started)
            for (int i = 0; i < 600 && Running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<int> started;
    std::vector<std::vector<std::string>> commandLines;
};

class ReportsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test needs the loopback server, so setup stops here if it could not start.
        ASSERT_TRUE(server.Ok()) << server.Error();
        const fs::path drive = home.MakeDrive('C');
        app = drive / "app";
        fs::create_directories(app);
        // The updater binary and its zlib library go into the program folder, where the link
        // starts them.
        for (const char* name : {"quenlo", "zlibvl.so"}) fs::copy_file(vl::test::DistFolder() / name, app / name);
        for (const char* which : {"Windows", "System", "Temp"}) home.MapSystemFolder(which, drive / which);
        TestHome::WriteFile(home.Root() / "answers.txt", ""); // every question of quenlo answered No
        // Overwrite is 1, so values left by an earlier test are replaced. These variables make the
        // child updater run without a display, read the answers file, write its transcript and
        // give up after two seconds.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUENLO_SCRIPTED_ANSWERS", (home.Root() / "answers.txt").c_str(), 1);
        setenv("QUENLO_TRANSCRIPT", (home.Root() / "transcript.txt").c_str(), 1);
        setenv("QUENLO_DEADLINE_SECONDS", "2", 1);
        // The host path of the app folder is turned into its drive-letter form with a trailing
        // backslash. If no drive holds it, only "\" is left.
        folders.AppFolder = platform::Drives::Get().ToWindows(app.string()).value_or("") + "\\";
        folders.WindowsFolder = "C:\\WINDOWS\\";
        folders.SystemFolder = "C:\\SYSTEM\\";
        folders.TempFolder = "C:\\TEMP\\";
        folders.DataFolder = folders.AppFolder;
        messages.service.SetSoundPlayer({});
    }
    void TearDown() override
    {
        // Child processes may still be running and reading these variables or writing the
        // transcript, so the test waits for them before unsetting.
        starter.WaitForAll();
        for (const char* name : {"QUENLO_SCRIPTED_ANSWERS", "QUENLO_TRANSCRIPT", "QUENLO_DEADLINE_SECONDS"})
            unsetenv(name);
    }

    std::string Url(const std::string& path, const std::string& address = {}) const
    {
        // An empty address means the live server. MakePack passes the address of a closed server
        // to aim the tasks at nothing.
        return "http://" + (address.empty() ? server.Address() : address) + path;
    }

    // Compiles a task source with qnlc into the work folder.
    fs::path Task(const std::string& name, const std::string& source)
    {
        const fs::path text = TestHome::WriteFile(home.Root() / "tasks" / (name + ".txt"), source);
        const fs::path out = home.Root() / "tasks" / name;
        // Paths are single-quoted for the shell. A nonzero status is recorded as a failure, but
        // the output path is still returned.
        EXPECT_EQ(Shell(std::string(VL_QNLC) + " task '" + text.string() + "' '" + out.string() + "'"), 0);
        return out;
    }

    // The program folder's pack with the feedback and version-check task files aimed at `address`.
    void MakePack(const std::string& address = {})
    {
        // The feedback task posts a form whose four %name% placeholders are filled from
        // feedback.var.
        const fs::path feedback = Task("feedback.qnl", "caption = Sending Information\nport = 80\nrequest = " +
                                                           Url("/quenlo/feedback.php", address) +
                                                           "\nvariables = feedback.var\n"
                                                           "body = subject=%subject%&username=%username%&message="
                                                           "%message%&id=%id%\nno-file-tasks = yes\n");
        // The version-check task downloads version.qnf into version.dat in the program folder.
        const fs::path vercheck = Task("vercheck.qnl", "caption = Checking for a New Version\n[entry]\nurl = " +
                                                           Url("/quenlo/version.qnf", address) +
                                                           "\ntarget = version.dat\nfolder = program\n");
        // Both compiled tasks are packed as text entries into vlpro.pak in the app folder, which
        // OpenPack reads below.
        ASSERT_EQ(Shell(std::string(VL_VLPACK) + " --out '" + (app / "vlpro.pak").string() + "' --text feedback.qnl='" +
                        feedback.string() + "' --text vercheck.qnl='" + vercheck.string() + "'"),
                  0);
        // Any failure the pack reports fails the test.
        pack = std::make_unique<ResourcePack>(folders, messages.service, [] { FAIL() << "the pack failed"; });
        ASSERT_TRUE(pack->OpenPack(folders.AppFolder + "vlpro.pak"));
        // Giving the link the watched starter means real updater processes are started and tracked
        // for WaitForAll.
        link = std::make_unique<UpdaterLink>(folders, *pack, UpdaterLinkHooks{starter, {}, {}});
    }

    std::string Transcript() const
    {
        // A missing transcript reads as empty, and an empty transcript means the updater showed
        // nothing.
        return platform::ReadWholeHostFile((home.Root() / "transcript.txt").string()).value_or("");
    }

    TestHome home;
    HttpTestServer server{""};
    fs::path app;
    Folders folders;
    vl::test::ScriptedMessages messages;
    WatchedStarter starter;
    std::unique_ptr<ResourcePack> pack;
    std::unique_ptr<UpdaterLink> link;
};

// A minimal success reply whose Content-Length of 2 matches the body "ok".
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST_F(ReportsEndToEnd, AFeedbackPostArrivesWithTheFourFormFieldsByteForByte)
{
    MakePack();
    server.Route("/quenlo/feedback.php", {ServedResponse{{kOk}}});
    // These fields need encoding: spaces become '+', and reserved characters become %XX. For
    // example, "Crash & burn = 100%" is sent as "Crash+%26+burn+%3D+100%25", as the expected body
    // shows.
    const FeedbackForm form{"Ann O'Neil", "ann@example.org", true, "Crash & burn = 100%", "Step 1\r\nStep 2"};
    const SendResult result = SendFeedback(form, FeedbackKind::Bug, messages.service, *link);
    EXPECT_EQ(result.outcome, SendResult::Outcome::Sent);
    ASSERT_EQ(server.Requests().size(), 1u) << Transcript();
    const std::string body = "subject=Crash+%26+burn+%3D+100%25&username=Ann+O%27Neil&message=aann%40example.org+"
                             "%28Please+return+contact%29%0D%0A%0D%0AStep+1%0D%0AStep+2&id=3";
    const std::string request = server.Requests()[0];
    EXPECT_TRUE(request.starts_with("POST /quenlo/feedback.php HTTP/1.1\r\n")) << request;
    // Content-Length must equal the body's length in bytes for the request to end exactly with the
    // body.
    EXPECT_TRUE(request.ends_with("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)) << request;
    EXPECT_EQ(Transcript(), "");
    EXPECT_FALSE(fs::exists(app / "feedback.var"));
    EXPECT_FALSE(fs::exists(app / "feedback.qnl"));
}

TEST_F(ReportsEndToEnd, ACrashReportArrivesAsABugSubmission)
{
    MakePack();
    server.Route("/quenlo/feedback.php", {ServedResponse{{kOk}}});
    YesToEverything prompts;
    SystemClock clock;
    ErrorRecord programRecord;
    CrashLogSource source;
    source.fileName = "vlkernel";
    source.version = {2, 41, 13};
    source.folders = &folders;
    // A real clock, and a shut-down hook that does nothing, so the test process keeps running.
    CrashReport report(source, CrashReportHooks{prompts, *link, clock, [](bool) {}}, programRecord);
    ErrorRecord fault;
    fault.number = 7;
    fault.description = "Out of memory";
    fault.line = 2;
    fault.location = "ListAddItem";
    fault.value1 = "C:\\tmp\\a.tmp";
    fault.value2 = "4";
    fault.value3 = "17";
    report.ReportCrash(fault);
    ASSERT_EQ(server.Requests().size(), 1u) << Transcript();
    const std::string request = server.Requests()[0];
    // The log travels URL-encoded, with CR LF as %0D%0A and '=' as %3D.
    EXPECT_NE(request.find("\r\n\r\nsubject=2.41&username=Runtime&message=%3Cerror+log%3E%0D%0A"), std::string::npos);
    EXPECT_NE(request.find("error+location%3DListAddItem%0D%0Avar1%3DC%3A%5Ctmp%5Ca.tmp%0D%0Avar2%3D4%0D%0Avar3%3D17"),
              std::string::npos);
    // A crash report goes out with id=1.
    EXPECT_TRUE(request.ends_with("&id=1"));
}

TEST_F(ReportsEndToEnd, AnAcceptedUpgradeHandsVersionDatToTheUpdaterWithTheOwnVersion)
{
    MakePack();
    // Step 2 brings nothing new to a caller at 2.41; step 3 (3.0) does.
    const fs::path upgrade =
        Task("upgrade.qnl", "caption = Upgrading\nsteps = 2.30 2.41 3.0\n"
                            "[entry]\nurl = " +
                                Url("/quenlo/old.qnf") +
                                "\ntarget = old.txt\nfolder = program\nstep = 2\n"
                                "[entry]\nurl = " +
                                Url("/quenlo/new.qnf") + "\ntarget = upgraded.txt\nfolder = program\nstep = 3\n");
    const std::string upgradeTask = *platform::ReadWholeHostFile(upgrade.string());
    server.Route(
        "/quenlo/version.qnf",
        {ServedResponse::Ok(updater::BuildPackage(*updater::WriteVersionDat({3, 0, "1st March 2026", upgradeTask})))});
    server.Route("/quenlo/new.qnf", {ServedResponse::Ok(updater::BuildPackage("the new release"))});
    server.Route("/quenlo/old.qnf", {ServedResponse::Ok(updater::BuildPackage("must not come"))});
    int ends = 0;
    const VersionCheckHooks hooks{messages.service, *link, {2, 41, 13}, "Velmora Professional Edition",
                                  [&] { ++ends; },  {},    {}};

    // Accepting the upgrade writes version.dat, calls the ends hook once and starts the updater a
    // second time.
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::Upgrading) << Transcript();
    EXPECT_EQ(platform::ReadWholeHostFile((app / "version.dat").string()), upgradeTask);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(starter.commandLines.size(), 2u);
    // The first start ran the version check. The second hands over version.dat with the caller's
    // own version as /E:2.41.
    EXPECT_EQ(starter.commandLines[1], (std::vector<std::string>{"/E:2.41", "version.dat"}));

    starter.WaitForAll();
    EXPECT_EQ(platform::ReadWholeHostFile((app / "upgraded.txt").string()), "the new release") << Transcript();
    // Step 2's file is never requested, because the caller is already at 2.41.
    EXPECT_EQ(server.Hits("/quenlo/old.qnf"), 0);
    EXPECT_EQ(Transcript(), "");
}

TEST_F(ReportsEndToEnd, AServerThatIsDownGivesTheVersionCheckProblem)
{
    std::string downAddress;
    {
        // The server is closed at the end of this scope, which leaves an address where nothing
        // listens.
        HttpTestServer gone{""};
        downAddress = gone.Address();
    }
    MakePack(downAddress);
    const VersionCheckHooks hooks{messages.service, *link, {2, 41, 13}, "Velmora Professional Edition", [] {}, {}, {}};
    EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::Problem);
    const auto texts = messages.presenter.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().starts_with("There was a problem with performing a version check.\r\n\r\n"));
    // The updater writes its own failure message to the transcript, and the task files are still
    // removed.
    EXPECT_FALSE(Transcript().empty()) << "quenlo told of the failure in its own words";
    EXPECT_FALSE(fs::exists(app / "version.dat"));
    EXPECT_FALSE(fs::exists(app / "vercheck.qnl"));
}

// quenlo ends with a failure status when its request got nowhere, so the feedback form is not
// taken for sent: quenlo tells why, the form says the information was not sent and stays open.
TEST_F(ReportsEndToEnd, AFeedbackTheServerNeverGotIsNotTakenForSent)
{
    std::string downAddress;
    {
        HttpTestServer gone{""};
        downAddress = gone.Address();
    }
    MakePack(downAddress);
    const FeedbackForm form{"Ann", "", false, "Idea", "More colours"};
    EXPECT_EQ(SendFeedback(form, FeedbackKind::Feedback, messages.service, *link).outcome,
              SendResult::Outcome::NotSent);
    EXPECT_FALSE(Transcript().empty()) << "quenlo told of the failure in its own words";
    EXPECT_EQ(messages.presenter.Texts().back(), "Your information was not sent.");
    EXPECT_FALSE(fs::exists(app / "feedback.var"));
    EXPECT_FALSE(fs::exists(app / "feedback.qnl"));
}

// A drive map that names only the data disks ("Exclusive") leaves the program folder on no
// drive. The programs and the updater each name it on a letter they borrow, so every request
// still reaches the server: feedback, a crash report and a version check alike.
class ReportsProgramOnNoDrive : public ReportsEndToEnd
{
protected:
    void SetUp() override
    {
        ReportsEndToEnd::SetUp();
        // The program folder is moved under the home root, outside drive C, and is named through
        // ProgramFolderOf.
        app = home.Root() / "program";
        fs::create_directories(app);
        for (const char* name : {"quenlo", "zlibvl.so"}) fs::copy_file(vl::test::DistFolder() / name, app / name);
        const auto named = platform::ProgramFolderOf(app.string());
        ASSERT_TRUE(named);
        // Data and program folder share the borrowed name, so the pack and the task files land
        // there.
        folders.AppFolder = folders.DataFolder = *named;
    }
};

TEST_F(ReportsProgramOnNoDrive, EveryRequestReachesTheServer)
{
    // The app folder must resolve to some drive letter other than C.
    ASSERT_FALSE(platform::Drives::Get().ToWindows(app.string())->starts_with("C:")) << "a letter of its own";
    // A version.dat announcing 2.41 to a caller at 2.41 must give NoNewVersion.
    const std::string versionDat = *updater::WriteVersionDat({2, 41, "1st March 2026", "no upgrade"});
    const struct {
        const char* name;
        const char* address;
        std::function<void()> send;
    } cases[] = {
        {"feedback", "/quenlo/feedback.php",
         [&] {
             const FeedbackForm form{"Ann", "", false, "Idea", "More colours"};
             EXPECT_EQ(SendFeedback(form, FeedbackKind::Feedback, messages.service, *link).outcome,
                       SendResult::Outcome::Sent);
         }},
        {"a crash report", "/quenlo/feedback.php",
         [&] {
             YesToEverything prompts;
             SystemClock clock;
             ErrorRecord programRecord, fault;
             CrashLogSource source;
             source.fileName = "vlkernel";
             source.version = {2, 41, 13};
             source.folders = &folders;
             fault.location = "ListAddItem";
             CrashReport(source, CrashReportHooks{prompts, *link, clock, [](bool) {}}, programRecord).ReportCrash(fault);
         }},
        {"a version check", "/quenlo/version.qnf",
         [&] {
             const VersionCheckHooks hooks{messages.service, *link, {2, 41, 13}, "Velmora Professional Edition",
                                           [] {},            {},    {}};
             EXPECT_EQ(CheckForNewVersion(hooks), VersionCheckOutcome::NoNewVersion);
         }},
    };
    // The pack is built after SetUp has moved the app folder, so it is written into the new
    // folder.
    MakePack();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both routes are set again before each case, so every case finds its reply in place.
        server.Route("/quenlo/feedback.php", {ServedResponse{{kOk}}});
        server.Route("/quenlo/version.qnf", {ServedResponse::Ok(updater::BuildPackage(versionDat))});
        // Each case must add exactly one request, and that request must carry the case's path.
        const size_t before = server.Requests().size();
        c.send();
        ASSERT_EQ(server.Requests().size(), before + 1) << Transcript();
        EXPECT_NE(server.Requests().back().find(std::string(" ") + c.address + " HTTP/1.1\r\n"), std::string::npos);
        EXPECT_EQ(Transcript(), "") << "quenlo started and asked nothing";
        // No case may leave a task or variables file in the program folder.
        for (const char* left : {"feedback.var", "feedback.qnl", "vercheck.qnl"})
            EXPECT_FALSE(fs::exists(app / left)) << left;
    }
}

} // namespace
} // namespace vl::reports::test
