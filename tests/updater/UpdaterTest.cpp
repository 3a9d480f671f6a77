// The updater engine: start-up, selection, the HTTP exchange against a real server on the
// loopback address, package checks and installation.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Deflated.h"
#include "HttpTestServer.h"
#include "support/DiskFull.h"
#include "UpdaterHarness.h"
#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"
#include "updater/HttpResponse.h"

using namespace vl::updater;
using vl::test::Deflated;
using vl::test::HttpTestServer;
using vl::test::ServedResponse;
using vl::test::UpdaterHarness;

namespace {

// Deterministic bytes that differ by seed. The i >> 7 term shifts the sequence every 128 bytes, so
// it does not simply repeat every 256 bytes. For example, seed 1 gives 7 at i = 0 and 38 at i = 1
// (31 + 7).
std::string Pattern(size_t size, unsigned seed)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 31 + seed * 7 + (i >> 7)) & 0xFF);
    return s;
}

// Entries install into the program folder unless a test passes other flags.
TaskEntry Entry(const std::string& url, const std::string& target, uint16_t flags = kInProgramFolder)
{
    TaskEntry e;
    e.url = url;
    e.target = target;
    e.flags = flags;
    return e;
}

// Quits as soon as the window is up: for tests of start-up alone.
void CancelWhenShown(UpdaterHarness& h)
{
    // Checked on every pump turn. Once the model reports the window visible, the running Updater
    // is cancelled, so Run returns false even when start-up succeeded. h is captured by reference
    // and must outlive the run.
    h.pump.onTurn = [&h] {
        if (h.model.visible && h.current) h.current->Cancel();
    };
}

const char* const kNotAvailable =
    "The required file is not available.  Please consult the software's website for assistance.";
const char* const kUnexpected = "There was an unexpected error with communicating with the Server.";

} // namespace

TEST(UpdaterUrls, SplitUrlAndRequests)
{
    // The prefix is matched regardless of case. Asking for the host also strips the prefix from
    // url in place, so the later Path call sees "example/dir/file".
    for (const char* text : {"http://example/dir/file", "HTTP://example/dir/file", "hTtP://example/dir/file"}) {
        std::string url = text;
        EXPECT_EQ(SplitUrl(url, UrlPart::Host), "example") << text;
        EXPECT_EQ(url, "example/dir/file") << "the prefix is removed from the stored URL";
        EXPECT_EQ(SplitUrl(url, UrlPart::Path), "/dir/file") << text;
    }
    std::string noSlash = "http://example";
    // Without a slash after the host there is no host part, and SplitUrl returns an empty result.
    EXPECT_FALSE(SplitUrl(noSlash, UrlPart::Host));
    std::string withPort = "host:8080/x";
    EXPECT_EQ(SplitUrl(withPort, UrlPart::Host), "host:8080") << "a port is not recognised";

    // The expected request bytes are compared exactly. Spaces in the path are sent unescaped. The
    // POST Content-Length counts the three body bytes.
    EXPECT_EQ(BuildGetRequest("h", "/a b"), "GET /a b HTTP/1.1\r\nHost: h\r\nConnection: keep -alive\r\n\r\n");
    EXPECT_EQ(BuildPostRequest("h", "/p", "x=1"),
              "POST /p HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: h\r\n"
              "Content-Length: 3\r\n\r\nx=1");
}

TEST(UpdaterNames, StaysInFolder)
{
    // Dots are accepted when they are not a whole ".." component. Either separator is allowed
    // inside a name.
    for (const char* ok : {"a.bin", "sub\\a.bin", "sub/a.bin", "a..b", "..a"}) EXPECT_TRUE(StaysInFolder(ok)) << ok;
    // Refused: empty names, any ".." component, rooted paths with either separator, and names with
    // a drive letter, with or without a backslash.
    for (const char* bad : {"", "..\\a.bin", "sub\\..\\..\\a", "../a", "\\a", "/etc/passwd", "C:\\a", "C:a", "x\\.."})
        EXPECT_FALSE(StaysInFolder(bad)) << bad;
}

TEST(UpdaterFiles, MakeTempNameCreatesAnEmptyQnlFile)
{
    vl::test::TestHome home;
    const auto drive = home.MakeDrive('C');
    std::filesystem::create_directories(drive / "temp");
    // Two calls in the same folder must give different names, each created on disk as an empty
    // file.
    const auto first = MakeTempName("C:\\TEMP\\");
    const auto second = MakeTempName("C:\\TEMP\\");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->substr(0, 11), "C:\\TEMP\\QNL");
    EXPECT_EQ(first->substr(first->size() - 4), ".tmp");
    // substr(8) drops the eight characters of "C:\TEMP\" and leaves the bare file name inside
    // drive/temp.
    EXPECT_EQ(std::filesystem::file_size(drive / "temp" / first->substr(8)), 0u);
    EXPECT_FALSE(MakeTempName("C:\\NO SUCH FOLDER\\"));
}

TEST(UpdaterStartup, VersionListSelectsFromTheFirstNewerStep)
{
    UpdaterHarness h;
    TaskFile t;
    t.header.flags = kVersionList;
    // Three version steps, numbered 1 to 3 in list order. Four entries carry steps 1 to 4, so
    // entry 4 has no step in the list.
    t.steps = {{2, 30}, {2, 41}, {2, 50}};
    for (uint16_t step = 1; step <= 4; ++step) {
        TaskEntry e = Entry("http://127.0.0.1/e" + std::to_string(step), "e" + std::to_string(step));
        e.step = step;
        t.entries.push_back(e);
    }
    h.WriteTask("version.dat", t);
    CancelWhenShown(h);
    EXPECT_FALSE(h.Run("/E:2.41 version.dat"));
    std::vector<bool> selected;
    for (const TaskEntry& e : h.lastTask.entries) selected.push_back((e.flags & kSelected) != 0);
    // 2.41 is step 2, and the first newer step is 2.50, step 3. Entries from step 3 on are
    // selected, including step 4, which is beyond the list.
    EXPECT_EQ(selected, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(h.model.face, Face::Download);
    EXPECT_TRUE(h.Texts().empty());

    // Now no step is newer than 2.41, so selection finds no starting point and the run ends with a
    // syntax message.
    t.steps = {{2, 30}, {2, 41}};
    h.WriteTask("version.dat", t);
    h.Run("/E:2.41 version.dat");
    EXPECT_EQ(h.Texts(), std::vector<std::string>{"Version Syntax error"});
}

TEST(UpdaterStartup, CommandLineAndFileFailures)
{
    TaskFile versioned;
    // Both tasks name vlpro.exe to run on abandon, so each case also shows whether a failure
    // starts that program.
    versioned.header.flags = kVersionList | kRunOnAbandon;
    versioned.header.runOnAbandon = "vlpro.exe";
    versioned.steps = {{3, 0}};
    TaskFile plain;
    plain.header.flags = kNoFileTasks | kRunOnAbandon;
    plain.header.runOnAbandon = "vlpro.exe";

    struct Case {
        const char* name;
        const char* commandLine;
        const TaskFile* task;
        const char* message;
        bool abandonStarted;
    };
    const Case cases[] = {
        {"no blank after the version", "/E:2.41version.dat", &versioned, "Parameter Syntax error", false},
        {"no point in the version", "/E:2 file", &versioned, "Parameter Syntax error", false},
        {"version list without a version", "/S version.dat", &versioned, "Parameter Syntax error", true},
        {"missing task file", "/S nothere.qnl", &plain, "File not found:\r\n\r\nnothere.qnl", false},
    };
    // Each case gets a fresh harness. The task is written as version.dat even where the command
    // line names another file.
    for (const Case& c : cases) {
        UpdaterHarness h;
        h.WriteTask("version.dat", *c.task);
        EXPECT_FALSE(h.Run(c.commandLine)) << c.name;
        EXPECT_EQ(h.Texts(), std::vector<std::string>{c.message}) << c.name;
        // Only the case that read its task file, a version list started without a version, starts
        // the abandon program. Command-line errors before reading and a missing file start
        // nothing.
        EXPECT_EQ(h.started.size(), c.abandonStarted ? 1u : 0u) << c.name;
        if (c.abandonStarted) {
            EXPECT_EQ(h.started[0], "C:\\app\\vlpro.exe");
        }
    }
}

TEST(UpdaterStartup, LowerCaseSwitchShowsTheAboutFace)
{
    UpdaterHarness h;
    CancelWhenShown(h);
    // A lower-case switch still loads the window, but shows the About face with its caption and no
    // error message.
    EXPECT_FALSE(h.Run("/s feedback.qnl"));
    EXPECT_EQ(h.model.face, Face::About);
    EXPECT_EQ(h.model.caption, "About Quenlo");
    EXPECT_TRUE(h.Texts().empty());
}

TEST(UpdaterStartup, EnvironmentFailures)
{
    {
        UpdaterHarness h;
        // Holding the single-instance lock under the same name as ctx makes the engine's own
        // instance look like a second copy.
        vl::platform::SingleInstance other("quenlo");
        ASSERT_TRUE(other.Acquired());
        h.Run("/S x.qnl");
        EXPECT_EQ(h.Texts(),
                  std::vector<std::string>{"Quenlo is already open.  Use Alt+Tab to switch to the running instance."});
    }
    {
        UpdaterHarness h;
        // Without the library the engine stops at initialization with a titled message, checked
        // through the presenter's shown list.
        std::filesystem::remove(h.app / "zlibvl.so");
        h.Run("/S x.qnl");
        ASSERT_EQ(h.presenter.shown.size(), 1u);
        EXPECT_EQ(h.presenter.shown[0].title, "Initialization Error");
        EXPECT_EQ(h.presenter.shown[0].text,
                  "Quenlo has not been setup correctly.\r\n\r\nPlease reinstall Quenlo to resolve this error.");
    }
    {
        UpdaterHarness h;
        TaskFile t;
        // The task asks for a variables file that was never written, which the engine reports as
        // an unfinalized request.
        t.header.flags = kServerRequest | kPostBody | kVariablesFile | kNoFileTasks;
        t.header.requestUrl = "http://127.0.0.1/post";
        t.header.variablesFile = "feedback.var";
        h.WriteTask("feedback.qnl", t);
        h.Run("/S feedback.qnl");
        EXPECT_EQ(h.Texts(), std::vector<std::string>{"Unable to process request due to unfinalized request."});
    }
}

TEST(UpdaterStartup, WritabilityProbeUsesTheFirstFreeNumber)
{
    UpdaterHarness h;
    // X.DLL, X.DLL1 and X.DLL2 already exist, so the first free probe name is X.DLL3.
    for (const char* name : {"X.DLL", "X.DLL1", "X.DLL2"}) vl::test::TestHome::WriteFile(h.app / name, name);
    TaskFile t;
    t.entries = {Entry("http://127.0.0.1/x.qnf", "X.DLL")};
    h.WriteTask("x.qnl", t);
    // Non-blocking, so the read loop ends once the queued events are used up instead of waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    inotify_add_watch(watch, h.app.c_str(), IN_MOVED_TO);
    CancelWhenShown(h);
    h.Run("/E x.qnl");
    std::vector<std::string> movedTo;
    // Events vary in length: each is the fixed header plus len bytes of name. The buffer is
    // aligned so the header can be read in place.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len) movedTo.emplace_back(ev->name);
            p += sizeof(inotify_event) + ev->len;
        }
    }
    close(watch);
    // The probe renames the file to X.DLL3 and back, and both moves show up in that order.
    // Afterwards the content is unchanged and X.DLL3 is gone.
    EXPECT_EQ(movedTo, (std::vector<std::string>{"X.DLL3", "X.DLL"}));
    EXPECT_EQ(UpdaterHarness::Read(h.app / "X.DLL"), "X.DLL");
    EXPECT_FALSE(std::filesystem::exists(h.app / "X.DLL3"));
}

TEST(UpdaterStartup, VersionGateSkipsFilesThatAreNotOlder)
{
    // This test program carries the suite's version note (2.41.13).
    struct Case {
        uint8_t major, minor;
        uint16_t revision;
        bool selected;
    };
    // The installed file is 2.41.13. A required version equal to or below it leaves the entry
    // unselected; 2.41.14 and 3.0.0 select it.
    const Case cases[] = {{2, 41, 13, false}, {2, 41, 14, true}, {2, 40, 99, false}, {3, 0, 0, true}};
    for (const Case& c : cases) {
        UpdaterHarness h;
        // The running test binary is copied so the file carries the version note the engine reads.
        std::filesystem::copy_file("/proc/self/exe", h.app / "prog.bin");
        vl::test::TestHome::WriteFile(h.app / "plain.bin", "no version here");
        TaskEntry gated = Entry("http://127.0.0.1/p.qnf", "prog.bin", kInProgramFolder | kVersionGate);
        gated.requiredMajor = c.major;
        gated.requiredMinor = c.minor;
        gated.requiredRevision = c.revision;
        TaskEntry unversioned = Entry("http://127.0.0.1/q.qnf", "plain.bin", kInProgramFolder | kVersionGate);
        // Only the major part is set. The plain file has no version at all and is selected anyway.
        unversioned.requiredMajor = 1;
        TaskFile t;
        t.entries = {gated, unversioned};
        h.WriteTask("g.qnl", t);
        CancelWhenShown(h);
        h.Run("/E g.qnl");
        ASSERT_EQ(h.lastTask.entries.size(), 2u);
        EXPECT_EQ((h.lastTask.entries[0].flags & kSelected) != 0, c.selected)
            << int(c.major) << "." << int(c.minor) << "." << c.revision;
        EXPECT_TRUE(h.lastTask.entries[1].flags & kSelected) << "a file without a version counts as older";
    }
}

TEST(UpdaterStartup, NamesOutsideTheirFolderAreRefused)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    struct Case {
        const char* name;
        TaskFile task;
    };
    std::vector<Case> cases;
    // Four ways out of a folder: a parent component, an absolute target, an abandon program and a
    // variables file.
    TaskFile up;
    up.entries = {Entry("http://127.0.0.1/a.qnf", "..\\outside.bin")};
    cases.push_back({"parent folder", up});
    TaskFile absolute;
    absolute.entries = {Entry("http://127.0.0.1/a.qnf", "C:\\outside.bin", kInTempFolder)};
    cases.push_back({"absolute target", absolute});
    TaskFile program;
    program.header.flags = kRunOnAbandon | kNoFileTasks;
    program.header.runOnAbandon = "../../bin/sh";
    cases.push_back({"program outside", program});
    TaskFile vars;
    vars.header.flags = kServerRequest | kPostBody | kVariablesFile | kNoFileTasks;
    vars.header.requestUrl = "http://127.0.0.1/post";
    vars.header.variablesFile = "..\\..\\secret";
    cases.push_back({"variables outside", vars});
    for (const Case& c : cases) {
        UpdaterHarness h;
        h.ctx.downloadPort = server.Port();
        h.WriteTask("t.qnl", c.task);
        // Every case is refused before the window's work starts. There is no message other than
        // the folder one, no started program, no temporary file and no file outside.
        EXPECT_FALSE(h.Run("/E t.qnl")) << c.name;
        ASSERT_EQ(h.Texts().size(), 1u) << c.name;
        EXPECT_NE(h.Texts()[0].find("outside the folder"), std::string::npos) << c.name;
        EXPECT_TRUE(h.started.empty()) << c.name;
        EXPECT_TRUE(h.TempFiles().empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(h.drive / "outside.bin")) << c.name;
    }
    // Checked once after all cases: not one request reached the server.
    EXPECT_TRUE(server.Requests().empty());
}

class UpdaterHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own server. Pointing downloadPort at it lets URLs written without a
        // port reach it.
        ASSERT_TRUE(server.Ok()) << server.Error();
        h.ctx.downloadPort = server.Port();
    }
    // A single download with an abandon program, which failure tests expect to see started.
    TaskFile OneFile(const std::string& path = "/f.qnf", const std::string& target = "f.bin")
    {
        TaskFile t;
        t.header.flags = kRunOnAbandon;
        t.header.runOnAbandon = "vlpro.exe";
        t.entries = {Entry("http://127.0.0.1" + path, target)};
        return t;
    }

    HttpTestServer server;
    UpdaterHarness h;
};

TEST_F(UpdaterHttp, DownloadsEverythingThenInstallsRawZlibAndGated)
{
    // 12288 bytes, exactly three 4096-byte blocks, so reading the body ends with an empty read.
    const std::string raw = Pattern(4096 * 3, 1);   // whole blocks: ends with an empty read
    const std::string big = Pattern(3 * 1024 * 1024, 2);
    const std::string gated = "new program";
    server.Route("/files/raw.qnf", {ServedResponse::Ok(BuildPackage(raw))});
    server.Route("/files/big.qnf", {ServedResponse::Ok(BuildPackage(Deflated(big)))});
    server.Route("/files/gated.qnf", {ServedResponse::Ok(BuildPackage(gated))});
    vl::test::TestHome::WriteFile(h.app / "gated.bin", "old program without a version");

    TaskFile t;
    t.header.flags = kBaseAddress | kRunAfter | kRunOnAbandon;
    t.header.caption = "Upgrading";
    t.header.baseAddress = "http://127.0.0.1/files/";
    t.header.runAfter = "vlpro.exe";
    t.header.runOnAbandon = "vlkernel.exe";
    // A relative URL is joined to baseAddress. The empty target makes the file install under the
    // URL text, raw.qnf.
    TaskEntry e1 = Entry("raw.qnf", "", kRelativeUrl | kInProgramFolder | kHasDescription);
    e1.description = "Raw file";
    TaskEntry e2 = Entry("http://127.0.0.1/files/big.qnf", "big.bin", kZlibBody | kInTempFolder);
    // An upper-case prefix. The gate asks for major version 9 against a file without a version, so
    // the entry is selected.
    TaskEntry e3 = Entry("HTTP://127.0.0.1/files/gated.qnf", "gated.bin", kVersionGate | kInProgramFolder);
    e3.requiredMajor = 9;
    t.entries = {e1, e2, e3};
    h.WriteTask("install.qnl", t);

    std::vector<std::string> descriptions;
    bool installedBeforeAllDownloads = false;
    // Called on each model change. It records each new description once, and flags any install
    // that shows up while fewer than three requests have reached the server.
    h.model.changed = [&] {
        if (descriptions.empty() || descriptions.back() != h.model.description) descriptions.push_back(h.model.description);
        if (server.Requests().size() < 3 && std::filesystem::exists(h.app / "raw.qnf")) installedBeforeAllDownloads = true;
    };
    EXPECT_TRUE(h.Run("/E install.qnl"));
    EXPECT_TRUE(h.Texts().empty()) << h.Texts()[0];
    EXPECT_EQ(UpdaterHarness::Read(h.app / "raw.qnf"), raw) << "an empty target name installs under the URL text";
    EXPECT_EQ(UpdaterHarness::Read(h.drive / "temp" / "big.bin"), big);
    EXPECT_EQ(UpdaterHarness::Read(h.app / "gated.bin"), gated);
    EXPECT_FALSE(installedBeforeAllDownloads);
    // After success, only the runAfter program is started; the abandon program vlkernel.exe is
    // not.
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
    EXPECT_EQ(h.model.overallPercent, 100);
    EXPECT_EQ(h.model.caption, "Upgrading");
    for (const auto& name : h.TempFiles()) EXPECT_NE(name.substr(0, 3), "QNL") << "temporary file left: " << name;
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "Downloading Raw file"), descriptions.end());
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "Installing Raw file"), descriptions.end());
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "Installing..."), descriptions.end());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The Host field carries only the address, without the port the request really went to.
    EXPECT_EQ(requests[0], "GET /files/raw.qnf HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep -alive\r\n\r\n");
}

TEST_F(UpdaterHttp, RedirectReplacesTheUrl)
{
    server.Route("/f.qnf", {ServedResponse::Redirect("http://127.0.0.1/moved/f.qnf")});
    server.Route("/moved/f.qnf", {ServedResponse::Ok(BuildPackage("moved content"))});
    h.WriteTask("t.qnl", OneFile());
    EXPECT_TRUE(h.Run("/S t.qnl"));
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "moved content");
    EXPECT_EQ(h.lastTask.entries[0].url, "127.0.0.1/moved/f.qnf");
}

TEST_F(UpdaterHttp, RedirectsInACircleEndTheRun)
{
    // Fifteen redirects, then the file: more than the updater follows.
    std::vector<ServedResponse> answers(15, ServedResponse::Redirect("http://127.0.0.1/f.qnf"));
    answers.push_back(ServedResponse::Ok(BuildPackage("content")));
    server.Route("/f.qnf", answers);
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    EXPECT_EQ(h.Texts(), std::vector<std::string>{kUnexpected});
    // Eleven hits: the first request plus ten followed redirects. The engine stops before the
    // file, which would come on the sixteenth answer.
    EXPECT_EQ(server.Hits("/f.qnf"), 11);
    EXPECT_FALSE(std::filesystem::exists(h.app / "f.bin"));
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
}

TEST_F(UpdaterHttp, HeaderNamesCountOnlyAtTheStartOfALine)
{
    const std::string package = BuildPackage("moved content");
    // The X-Location line holds a full Location field inside its name. It must be ignored, or
    // /wrong would be hit.
    server.Route("/f.qnf", {ServedResponse::Status("HTTP/1.1 302 Found", "X-Location: http://127.0.0.1/wrong\r\n"
                                                                          "Location: http://127.0.0.1/moved/f.qnf\r\n")});
    // Likewise X-Content-Length must not be taken as the length, or the body would be read as
    // 99999 bytes.
    server.Route("/moved/f.qnf", {ServedResponse{{"HTTP/1.1 200 OK\r\nX-Content-Length: 99999\r\nContent-Length: " +
                                                  std::to_string(package.size()) + "\r\n\r\n" + package}}});
    h.WriteTask("t.qnl", OneFile());
    EXPECT_TRUE(h.Run("/E t.qnl")) << (h.Texts().empty() ? "" : h.Texts()[0]);
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "moved content");
    EXPECT_EQ(server.Hits("/wrong"), 0);
}

TEST(HttpResponseHead, FieldsAndAnswers)
{
    struct Case {
        const char* name;
        std::string buffer;
        bool needLength;
        // When empty, TakeResponseHead is expected to return nothing and leave the buffer as it
        // was.
        std::optional<ResponseHead::Answer> answer;   // none: the head is not complete yet
        uint64_t length;
        std::string location, rest;
    } cases[] = {
        {"ok with its length", "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\nbody", true, ResponseHead::Answer::Ok, 12, "",
         "body"},
        {"blanks around the value", "HTTP/1.1 200 OK\r\nContent-Length:\t 7  \r\n\r\n", true, ResponseHead::Answer::Ok, 7,
         "", ""},
        {"a server request needs no length", "HTTP/1.1 200 OK\r\n\r\n", false, ResponseHead::Answer::Ok, 0, "", ""},
        {"length in another field's name", "HTTP/1.1 200 OK\r\nX-Content-Length: 5\r\n\r\n", true,
         ResponseHead::Answer::Unexpected, 0, "", ""},
        {"length in lower case", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\n", true, ResponseHead::Answer::Unexpected,
         0, "", ""},
        {"length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\n", true,
         ResponseHead::Answer::Unexpected, 0, "", ""},
        {"name in the status text", "HTTP/1.1 302 Location: x\r\nLocation: http://h/p\r\n\r\n", false,
         ResponseHead::Answer::Redirect, 0, "http://h/p", ""},
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", true, ResponseHead::Answer::NotFound, 0, "", ""},
        {"short status line", "HTTP/1.1 20\r\n\r\n", true, ResponseHead::Answer::Unexpected, 0, "", ""},
        {"incomplete", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true, std::nullopt, 0, "",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"},
        {"head that never ends", "HTTP/1.1 200 OK\r\n" + std::string(kMaxHeaderBytes, 'h'), true,
         ResponseHead::Answer::Unexpected, 0, "", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search offset carries over between calls on the same buffer; here each case starts
        // from zero.
        size_t searched = 0;
        const auto head = TakeResponseHead(c.buffer, c.needLength, searched);
        ASSERT_EQ(head.has_value(), c.answer.has_value());
        if (!head) {
            EXPECT_EQ(c.buffer, c.rest);
            continue;
        }
        EXPECT_EQ(head->answer, *c.answer);
        EXPECT_EQ(head->contentLength, c.length);
        EXPECT_EQ(head->location, c.location);
        // After any answer but Unexpected, the head is removed from the buffer and only the body
        // bytes remain.
        if (head->answer != ResponseHead::Answer::Unexpected) {
            EXPECT_EQ(c.buffer, c.rest);
        }
    }
}

TEST(HttpResponseHead, ABlankLineSplitAcrossBlocksIsFoundOnce)
{
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody";
    std::string buffer;
    size_t searched = 0;
    std::optional<ResponseHead> head;
    size_t taken = 0;
    // Feeds one byte at a time, as if every read returned a single byte.
    while (!head && taken < answer.size()) {
        buffer += answer[taken++];
        head = TakeResponseHead(buffer, true, searched);
    }
    ASSERT_TRUE(head);
    // The head completes with the blank line's final newline, leaving the four body bytes unread.
    // searched lets each call resume, so the split blank line is found exactly once.
    EXPECT_EQ(taken, answer.size() - 4) << "complete with the blank line's last byte";
    EXPECT_EQ(head->contentLength, 4u);
    EXPECT_TRUE(buffer.empty());
}

TEST_F(UpdaterHttp, ServerAnswersThatEndTheRun)
{
    struct Case {
        const char* name;
        ServedResponse response;
        const char* message;
    };
    const Case cases[] = {
        {"404", ServedResponse::Status("HTTP/1.1 404 Not Found"), kNotAvailable},
        {"500", ServedResponse::Status("HTTP/1.1 500 Server Error"), kUnexpected},
        {"200 without a length", ServedResponse{{"HTTP/1.1 200 OK\r\n\r\nQNF"}}, kUnexpected},
        {"302 without a location", ServedResponse::Status("HTTP/1.1 302 Found"), kUnexpected},
        {"length beyond the limit", ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"}},
         kUnexpected},
        {"header that never ends", ServedResponse{{"HTTP/1.1 200 OK\r\n", std::string(80 * 1024, 'h')}},
         kUnexpected},
    };
    // Every case gets its own harness but shares the fixture's server. Route replaces the answer
    // for /f.qnf each time.
    for (const Case& c : cases) {
        UpdaterHarness run;
        run.ctx.downloadPort = server.Port();
        server.Route("/f.qnf", {c.response});
        run.WriteTask("t.qnl", OneFile());
        EXPECT_FALSE(run.Run("/E t.qnl")) << c.name;
        EXPECT_EQ(run.Texts(), std::vector<std::string>{c.message}) << c.name;
        // Every server failure ends the run with one message, starts the abandon program and
        // leaves no temporary file.
        EXPECT_EQ(run.started, std::vector<std::string>{"C:\\app\\vlpro.exe"}) << c.name;
        EXPECT_TRUE(run.TempFiles().empty()) << c.name;
    }
}

TEST_F(UpdaterHttp, DamagedPackagesAreRetriedSilentlyTwice)
{
    std::string damaged = BuildPackage("payload");
    // Changing the last byte damages the package but keeps its length.
    damaged.back() = 'X';
    server.Route("/f.qnf", {ServedResponse::Ok(damaged), ServedResponse::Ok(damaged),
                            ServedResponse::Ok(BuildPackage("payload"))});
    h.WriteTask("t.qnl", OneFile());
    EXPECT_TRUE(h.Run("/E t.qnl"));
    EXPECT_TRUE(h.Texts().empty());
    // The first two damaged downloads are fetched again without a prompt, and the third download
    // is good.
    EXPECT_EQ(h.retries, 2);
    EXPECT_EQ(server.Hits("/f.qnf"), 3);
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "payload");
}

TEST_F(UpdaterHttp, EveryFailureFromTheThirdOnAsks)
{
    std::string wrongLength = BuildPackage("payload");
    // Lowering this byte by one makes the package fail for a reason other than the CRC.
    wrongLength[3] = char(wrongLength[3] - 1);   // CRC right, length one short
    server.Route("/f.qnf", {ServedResponse::Ok(wrongLength)});
    // Every request fails. The first two retries are silent; the third and fourth failures ask,
    // and the scripted answers say retry and then give up, which makes four hits.
    h.presenter.Answer(true);    // third failure: try again
    h.presenter.Answer(false);   // fourth: give up
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    const std::string ask = " times now.\r\n\r\nDid you want to retry again or cancel the process?";
    EXPECT_EQ(h.Texts(), (std::vector<std::string>{"The current file has failed to download correctly 3" + ask,
                                                   "The current file has failed to download correctly 4" + ask}));
    EXPECT_EQ(h.presenter.shown[0].title, "Download Error");
    EXPECT_EQ(server.Hits("/f.qnf"), 4);
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
    EXPECT_FALSE(std::filesystem::exists(h.app / "f.bin"));
}

TEST_F(UpdaterHttp, HeaderSplitOverSeveralBlocks)
{
    const std::string package = BuildPackage(Pattern(1000, 3));
    ServedResponse split;
    // The status code, the Content-Length name and the blank line are each split between blocks.
    // The 30 ms pause makes them arrive as separate reads.
    split.blocks = {"HTTP/1.0 20", "0 OK\r\nContent-Len", "gth: " + std::to_string(package.size()) + "\r\n\r",
                    "\n" + package.substr(0, 100), package.substr(100)};
    split.pauseMs = 30;
    server.Route("/f.qnf", {split});
    h.WriteTask("t.qnl", OneFile());
    EXPECT_TRUE(h.Run("/E t.qnl"));
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), Pattern(1000, 3));
}

TEST_F(UpdaterHttp, PostCarriesTheVariables)
{
    // The answer has no Content-Length; a server request needs none.
    server.Route("/post.php", {ServedResponse{{"HTTP/1.1 200 OK\r\n\r\n"}, 0, true}});
    TaskFile t;
    t.header.flags = kServerRequest | kPostBody | kVariablesFile | kNoFileTasks;
    // The task's own port is used here, not ctx.downloadPort.
    t.header.port = int16_t(server.Port());
    t.header.requestUrl = "http://127.0.0.1/post.php";
    t.header.variablesFile = "feedback.var";
    t.header.bodyTemplate = "subject=%subject%&message=%message%&id=%id%&again=%id%";
    h.WriteTask("feedback.qnl", t);
    vl::test::TestHome::WriteFile(h.app / "feedback.var",
                                  WriteVariables({{"%subject%", "Bug"}, {"%message%", "a %id% b"}, {"%id%", "3"}}));
    EXPECT_TRUE(h.Run("/S feedback.qnl")) << (h.Texts().empty() ? "" : h.Texts()[0]);
    // Each placeholder is replaced once per occurrence, including the repeated %id%. Values are
    // form-encoded, so spaces become + and %, including a placeholder-looking value, becomes %25
    // rather than being substituted again.
    const std::string body = "subject=Bug&message=a+%25id%25+b&id=3&again=3";
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "POST /post.php HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: 127.0.0.1\r\n"
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// A program folder the user may not write (a package's): the task and the files written beside
// the programs live in the data folder, and a task that would replace a program is refused
// before anything is fetched.
TEST_F(UpdaterHttp, PackagedInstallFetchesDataFilesAndReplacesNoProgram)
{
    // The data folder differs from the program folder, so the task file and version.dat are looked
    // up and written there.
    const std::filesystem::path data = h.drive / "data";
    h.ctx.folders.DataFolder = "C:\\data\\";
    vl::test::TestHome::WriteFile(h.app / "vlkernel", "installed program");
    server.Route("/version.qnf", {ServedResponse::Ok(BuildPackage("newest release"))});

    TaskFile check;
    check.entries = {Entry("http://127.0.0.1/version.qnf", "version.dat")};
    vl::test::TestHome::WriteFile(data / "vercheck.qnl", *WriteTaskFile(check));
    EXPECT_TRUE(h.Run("/S vercheck.qnl")) << (h.Texts().empty() ? "" : h.Texts()[0]);
    EXPECT_EQ(UpdaterHarness::Read(data / "version.dat"), "newest release");
    EXPECT_FALSE(std::filesystem::exists(h.app / "version.dat"));

    TaskFile upgrade = OneFile("/vlkernel.qnf", "vlkernel");
    upgrade.entries.push_back(Entry("http://127.0.0.1/version.qnf", "version.dat"));
    vl::test::TestHome::WriteFile(data / "version.dat", *WriteTaskFile(upgrade));
    // The second task would replace vlkernel in the program folder, so it is refused before its
    // first download.
    EXPECT_FALSE(h.Run("/E version.dat"));
    ASSERT_EQ(h.Texts().size(), 1u);
    EXPECT_NE(h.Texts()[0].find("Updates come from the system's package manager."), std::string::npos);
    EXPECT_EQ(UpdaterHarness::Read(h.app / "vlkernel"), "installed program");
    EXPECT_EQ(server.Requests().size(), 1u) << "only the version check fetched anything";
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"}) << "an abandoned task still starts its program";
}

TEST_F(UpdaterHttp, SilentServerAsksToWaitRestartOrQuit)
{
    // The header arrives, then nothing: the deadline passes in fake time.
    server.Route("/f.qnf", {ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nQNF"}, 0, true}});
    // Yes waits longer, No restarts the exchange (the second hit), and Cancel quits. Each answer
    // comes after the fake-time deadline passes again.
    h.asker.answers = {Answer::Yes, Answer::No, Answer::Cancel};
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    ASSERT_EQ(h.asker.asked.size(), 3u);
    EXPECT_EQ(h.asker.asked[0],
              "Communication Fail: There appears to be a problem communicating with the remote host, the host has not "
              "responded in a while.\r\n\r\nClick Yes to wait a bit longer, or No to restart this process, or Cancel "
              "to quit.");
    EXPECT_EQ(server.Hits("/f.qnf"), 2) << "No restarts the exchange";
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
    EXPECT_TRUE(h.TempFiles().empty());
}

TEST_F(UpdaterHttp, RefusedConnectionAsksToReconnect)
{
    {
        // The server closes at the end of this block, leaving a port nobody listens on.
        HttpTestServer gone;   // a port with nobody listening once this closes
        h.ctx.downloadPort = gone.Port();
    }
    // Reconnect once, then exit, so the same prompt appears twice.
    h.presenter.Answer(true);
    h.presenter.Answer(false);
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    const std::string text =
        "There appears to be a problem connecting to the remote host.\r\n\r\nClick Yes to reconnect or No to exit.";
    EXPECT_EQ(h.Texts(), (std::vector<std::string>{text, text}));
    EXPECT_EQ(h.presenter.shown[0].title, "Connection Fail");
}

TEST_F(UpdaterHttp, ServerPortAboveTheSignedRangeIsRefused)
{
    TaskFile t;
    t.header.flags = kServerRequest | kNoFileTasks;
    // The port is refused before any connection, and the message shows the signed value.
    t.header.port = -32768;   // what 32768 becomes in the signed field
    t.header.requestUrl = "http://127.0.0.1/check";
    h.WriteTask("t.qnl", t);
    EXPECT_FALSE(h.Run("/S t.qnl"));
    EXPECT_EQ(h.Texts(), std::vector<std::string>{"The server port of the task file is not valid: -32768"});
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdaterHttp, UrlWithoutSlash)
{
    TaskFile t = OneFile();
    t.entries[0].url = "http://nohost";
    h.WriteTask("t.qnl", t);
    EXPECT_FALSE(h.Run("/E t.qnl"));
    // The host cannot be split from a URL without a slash, so the run ends before any request.
    EXPECT_EQ(h.Texts(), std::vector<std::string>{"Unable to interpret host details"});
}

TEST_F(UpdaterHttp, DamagedZlibStreamKeepsTheOldFile)
{
    std::string stream = Deflated(Pattern(100000, 4));
    // The package checks pass; only the inflated stream is cut short.
    stream.resize(stream.size() / 2);   // intact package, truncated stream
    server.Route("/f.qnf", {ServedResponse::Ok(BuildPackage(stream))});
    vl::test::TestHome::WriteFile(h.app / "f.bin", "the old file");
    TaskFile t = OneFile();
    t.entries[0].flags |= kZlibBody;
    h.WriteTask("t.qnl", t);
    EXPECT_FALSE(h.Run("/E t.qnl"));
    EXPECT_EQ(h.Texts(), std::vector<std::string>{
                             "The downloaded file is damaged and could not be unpacked:\r\n\r\nC:\\app\\f.bin"});
    // A failed unpack leaves the old file in place and removes the staged QNL file from the
    // program folder.
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "the old file");
    for (const auto& e : std::filesystem::directory_iterator(h.app))
        EXPECT_NE(e.path().filename().string().substr(0, 3), "QNL") << "staged file left behind";
}

TEST_F(UpdaterHttp, FailedReplacementKeepsTheOldFile)
{
    server.Route("/f.qnf", {ServedResponse::Ok(BuildPackage("the new file"))});
    vl::test::TestHome::WriteFile(h.app / "f.bin", "the old file");
    // The new file vanishes once written beside the old one, so putting it in place fails.
    h.pump.onPending = [this] {
        for (const auto& e : std::filesystem::directory_iterator(h.app))
            if (e.path().filename().string().rfind("QNL", 0) == 0) std::filesystem::remove(e.path());
    };
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    // The message ends with the system text for the missing file.
    EXPECT_EQ(h.Texts(), std::vector<std::string>{"File can not be updated:\r\n\r\nC:\\app\\f.bin\r\n\r\n" +
                                                  vl::platform::SystemErrorText(ENOENT)});
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "the old file");
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
}

TEST_F(UpdaterHttp, FullDiskWhileInflatingKeepsTheOldFile)
{
    // A file-size limit stands in for a full disk: the small package is stored, the file it
    // inflates to is not.
    const std::string content(2 * 1024 * 1024, 'f');
    server.Route("/f.qnf", {ServedResponse::Ok(BuildPackage(Deflated(content)))});
    vl::test::TestHome::WriteFile(h.app / "f.bin", "the old file");
    TaskFile t = OneFile();
    t.entries[0].flags |= kZlibBody;
    h.WriteTask("t.qnl", t);
    bool completed = true;
    {
        // The limit holds only inside this block, so the checks below run without it.
        vl::test::DiskFull full(512 * 1024);
        ASSERT_TRUE(full.Active());
        completed = h.Run("/E t.qnl");
    }
    EXPECT_FALSE(completed);
    // The package fits under the limit, but the 2 MiB file it inflates to does not, so the run
    // ends with this message and the old file stays.
    EXPECT_EQ(h.Texts(), std::vector<std::string>{"Out of Diskspace"});
    EXPECT_EQ(UpdaterHarness::Read(h.app / "f.bin"), "the old file");
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
    for (const auto& e : std::filesystem::directory_iterator(h.app))
        EXPECT_NE(e.path().filename().string().substr(0, 3), "QNL") << "staged file left behind";
}

TEST_F(UpdaterHttp, CancelDuringTransferQuitsAtOnce)
{
    server.Route("/f.qnf", {ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nQNF"}, 0, true}});
    // With zero fake time per turn the silence deadline never passes.
    h.pump.step = 0;   // the deadline never passes: only Cancel can end this
    h.pump.onTurn = [this] {
        // Cancels once the request has reached the server and more than 20 turns have passed, that
        // is, during the transfer.
        if (server.Hits("/f.qnf") > 0 && h.pump.turns > 20 && h.current) h.current->Cancel();
    };
    h.WriteTask("t.qnl", OneFile());
    EXPECT_FALSE(h.Run("/E t.qnl"));
    // A cancel shows no message, still starts the abandon program, and hides the window.
    EXPECT_TRUE(h.Texts().empty());
    EXPECT_EQ(h.started, std::vector<std::string>{"C:\\app\\vlpro.exe"});
    EXPECT_FALSE(h.model.visible);
}
