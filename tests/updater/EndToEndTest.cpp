// The real quenlo program, run from a temporary copy of the program folder against an HTTP
// server on a loopback address. Prompts are answered through the program's test seam
// (QUENLO_SCRIPTED_ANSWERS / QUENLO_TRANSCRIPT, see updater/ScriptedAnswers.h).

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <zlib.h>

#include "HttpTestServer.h"
#include "QtApp.h"
#include "support/TestHome.h"
#include "updater/TaskFile.h"

using namespace vl::updater;
using vl::test::HttpTestServer;
using vl::test::ServedResponse;
using vl::test::TestHome;

namespace {

// The stream opens at its end, so tellg gives the size. A file that cannot be opened gives -1,
// which is clamped to 0, and the result is then an empty string.
std::string Read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// Makes one zlib stream at level 9. The buffer is sized by compressBound and then cut to the
// length compress2 writes back into `size`.
std::string Deflated(const std::string& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), 9);
    out.resize(size);
    return out;
}

// Each test gets its own TestHome, a loopback server and a copy of quenlo in "program folder".
// That name contains a blank, so quenlo always runs from a path with a space in it.
class QuenloEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        vl::test::EnsureQtApp();
        // An assertion in SetUp ends the test before anything runs when the server could not
        // start.
        ASSERT_TRUE(server.Ok()) << server.Error();
        prog = home.Root() / "program folder";
        std::filesystem::create_directories(prog);
        for (const char* name : {"quenlo", "zlibvl.so"})
            std::filesystem::copy_file(vl::test::DistFolder() / name, prog / name);
        // Programs the task files start: each leaves a marker beside itself.
        for (const char* name : {"after.sh", "abandon.sh"}) {
            // The name loses its three-character ".sh", so "after.sh" writes "after.started".
            const std::string marker = std::string(name).substr(0, std::string(name).size() - 3) + ".started";
            // The marker path is absolute, so the script works whatever its working directory is.
            TestHome::WriteFile(prog / name, "#!/bin/sh\necho started > \"" + (prog / marker).string() + "\"\n");
            // owner_all replaces the mode, which makes the script executable by its owner.
            std::filesystem::permissions(prog / name, std::filesystem::perms::owner_all);
        }
    }

    std::string Url(const std::string& path) const { return "http://" + server.Address() + path; }

    TaskFile Task(uint16_t flags = 0) const
    {
        TaskFile t;
        // Every task carries kRunOnAbandon with abandon.sh, so a test can always tell from the
        // marker whether the run was abandoned. Extra flags are ORed in, as in Task(kRunAfter).
        t.header.flags = uint16_t(flags | kRunOnAbandon);
        t.header.caption = "Test";
        t.header.runOnAbandon = "abandon.sh";
        return t;
    }

    TaskEntry Entry(const std::string& path, const std::string& target, uint16_t flags = kInProgramFolder) const
    {
        TaskEntry e;
        e.url = Url(path);
        e.target = target;
        e.flags = flags;
        return e;
    }

    // Runs quenlo with the given command line and scripted answers; its exit code.
    int Run(const TaskFile& task, const QStringList& arguments, const std::vector<std::string>& answers = {},
            const char* deadline = nullptr)
    {
        // The task file is written under the last argument's name, for example "install.qnl" for
        // {"/E", "install.qnl"}, so the file name must come last.
        TestHome::WriteFile(prog / arguments.back().toStdString(), *WriteTaskFile(task));
        std::string script;
        // One answer per line in prompt order: {"yes", "cancel"} becomes "yes\ncancel\n".
        for (const auto& a : answers) script += a + "\n";
        TestHome::WriteFile(home.Root() / "answers.txt", script);
        // The environment is read after TestHome has set its variables, so quenlo inherits the
        // test's HOME, XDG folders and TMPDIR.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();   // TestHome's HOME and XDG folders
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUENLO_SCRIPTED_ANSWERS", QString::fromStdString((home.Root() / "answers.txt").string()));
        env.insert("QUENLO_TRANSCRIPT", QString::fromStdString((home.Root() / "transcript.txt").string()));
        if (deadline) env.insert("QUENLO_DEADLINE_SECONDS", deadline);
        QProcess quenlo;
        quenlo.setProcessEnvironment(env);
        quenlo.setWorkingDirectory(QString::fromStdString(prog.string()));
        quenlo.start(QString::fromStdString((prog / "quenlo").string()), arguments);
        // The negative codes -1 (never started), -2 (killed after 60 s) and -3 (crashed) cannot
        // clash with a real exit code, which is never negative.
        if (!quenlo.waitForStarted(10000)) return -1;
        if (!quenlo.waitForFinished(60000)) {
            quenlo.kill();
            quenlo.waitForFinished();
            return -2;
        }
        // With the default separate channels, this reads standard output only.
        output = quenlo.readAll().toStdString();
        return quenlo.exitStatus() == QProcess::NormalExit ? quenlo.exitCode() : -3;
    }

    // The prompts of the last run, as "kind|title|text".
    std::vector<std::string> Transcript() const
    {
        std::vector<std::string> lines;
        std::ifstream in(home.Root() / "transcript.txt");
        for (std::string line; std::getline(in, line);) {
            // The transcript separates its fields with tabs. Turning them into '|' lets the
            // expectations read "kind|title|text".
            std::replace(line.begin(), line.end(), '\t', '|');
            lines.push_back(line);
        }
        return lines;
    }

    // Programs are started detached: give them a moment to leave their marker.
    bool Started(const char* marker) const
    {
        // 100 polls of 50 ms each wait up to 5 seconds.
        for (int i = 0; i < 100; ++i) {
            if (std::filesystem::exists(prog / marker)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::vector<std::string> TempLeftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home.Root() / "tmp"))
            if (e.path().filename().string().rfind("QNL", 0) == 0) names.push_back(e.path().filename());
        return names;
    }

    TestHome home;
    HttpTestServer server{""};
    std::filesystem::path prog;
    std::string output;
};

} // namespace

TEST_F(QuenloEndToEnd, DownloadsAndInstallsRawZlibAndVersionGatedEntries)
{
    std::string large;
    // The rows add up to 988,890 bytes (10×6 + 90×7 + 900×8 + 9000×9 + 90000×10), so the zlib body
    // spans many reads.
    for (int i = 0; i < 100000; ++i) large += "row " + std::to_string(i) + "\n";
    server.Route("/raw.qnf", {ServedResponse::Ok(BuildPackage("raw bytes\r\n"))});
    server.Route("/large.qnf", {ServedResponse::Ok(BuildPackage(Deflated(large)))});
    server.Route("/gated.qnf", {ServedResponse::Ok(BuildPackage("newer program"))});
    server.Route("/same.qnf", {ServedResponse::Ok(BuildPackage("must not be fetched"))});
    // Installed copies of the program carry this build's version note.
    std::filesystem::copy_file(prog / "quenlo", prog / "gated.bin");
    std::filesystem::copy_file(prog / "quenlo", prog / "same.bin");

    TaskFile t = Task(kRunAfter);
    t.header.runAfter = "after.sh";
    TaskEntry gated = Entry("/gated.qnf", "gated.bin", kInProgramFolder | kVersionGate | kHasDescription);
    gated.description = "Main program";
    gated.requiredMajor = 2;
    gated.requiredMinor = 41;
    gated.requiredRevision = 14;   // newer than the installed 2.41.13
    TaskEntry same = Entry("/same.qnf", "same.bin", kInProgramFolder | kVersionGate);
    same.requiredMajor = 2;
    same.requiredMinor = 41;
    same.requiredRevision = 13;
    // large.txt has kInTempFolder, so it lands in TMPDIR, that is Root()/tmp. Its kZlibBody flag
    // means it is stored inflated.
    t.entries = {Entry("/raw.qnf", "raw.txt"), Entry("/large.qnf", "large.txt", kInTempFolder | kZlibBody), gated, same};

    EXPECT_EQ(Run(t, {"/E", "install.qnl"}), 0) << output;
    EXPECT_TRUE(Transcript().empty()) << Transcript()[0];
    EXPECT_EQ(Read(prog / "raw.txt"), "raw bytes\r\n");
    EXPECT_EQ(Read(home.Root() / "tmp" / "large.txt"), large);
    EXPECT_EQ(Read(prog / "gated.bin"), "newer program");
    EXPECT_EQ(Read(prog / "same.bin"), Read(prog / "quenlo")) << "not older: left alone";
    EXPECT_EQ(server.Hits("/same.qnf"), 0);
    EXPECT_TRUE(Started("after.started"));
    EXPECT_FALSE(std::filesystem::exists(prog / "abandon.started"));
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(QuenloEndToEnd, FollowsARedirect)
{
    // The redirect gives an absolute URL on the same server.
    server.Route("/old.qnf", {ServedResponse::Redirect(Url("/new/file.qnf"))});
    server.Route("/new/file.qnf", {ServedResponse::Ok(BuildPackage("redirected"))});
    TaskFile t = Task();
    t.entries = {Entry("/old.qnf", "file.txt")};
    EXPECT_EQ(Run(t, {"/S", "t.qnl"}), 0) << output;
    EXPECT_EQ(Read(prog / "file.txt"), "redirected");
    EXPECT_EQ(server.Hits("/new/file.qnf"), 1);
}

TEST_F(QuenloEndToEnd, NotFoundQuitsAndStartsTheProgramForAbandonment)
{
    TaskFile t = Task();
    t.entries = {Entry("/missing.qnf", "file.txt")};
    // Exit code 1 means the work was not done. A not-found file brings a single plain message, not
    // a question.
    EXPECT_EQ(Run(t, {"/E", "t.qnl"}), 1) << "the work was not done: " << output;
    EXPECT_EQ(Transcript(), std::vector<std::string>{"message|Quenlo Message|The required file is not available.  "
                                                     "Please consult the software's website for assistance."});
    EXPECT_TRUE(Started("abandon.started"));
    EXPECT_FALSE(std::filesystem::exists(prog / "file.txt"));
    EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(QuenloEndToEnd, DamagedPackageIsRetriedSilentlyThenAsks)
{
    std::string damaged = BuildPackage("content");
    // Every request gets the same damaged bytes, so every attempt fails in the same way.
    damaged[8] = char(damaged[8] ^ 1);   // wrong CRC
    server.Route("/f.qnf", {ServedResponse::Ok(damaged)});
    TaskFile t = Task();
    t.entries = {Entry("/f.qnf", "f.txt")};
    EXPECT_EQ(Run(t, {"/E", "t.qnl"}, {"no"}), 1) << output;
    // Each prompt sits on one transcript line, so its line breaks appear as the two characters
    // backslash and n.
    EXPECT_EQ(Transcript(), std::vector<std::string>{"question|Download Error|The current file has failed to download "
                                                     "correctly 3 times now.\\n\\nDid you want to retry again or cancel "
                                                     "the process?"});
    // Three hits mean two silent retries before the question. The "no" answer then abandons the
    // run.
    EXPECT_EQ(server.Hits("/f.qnf"), 3);
    EXPECT_TRUE(Started("abandon.started"));
}

TEST_F(QuenloEndToEnd, HeaderSplitOverSeveralBlocks)
{
    const std::string package = BuildPackage(std::string(3000, 's'));
    ServedResponse split;
    // The header name "Content-Length" is split across blocks, so is the blank line that ends the
    // header, and the body's first 7 bytes share a block with the final CRLF. quenlo must join the
    // reads before it knows the body's length.
    split.blocks = {"HTTP/1.1 200 OK\r\nCon", "tent-Length: " + std::to_string(package.size()), "\r\n",
                    "\r\n" + package.substr(0, 7), package.substr(7)};
    split.pauseMs = 100;
    server.Route("/f.qnf", {split});
    TaskFile t = Task();
    t.entries = {Entry("/f.qnf", "f.txt")};
    EXPECT_EQ(Run(t, {"/E", "t.qnl"}), 0) << output;
    EXPECT_EQ(Read(prog / "f.txt"), std::string(3000, 's'));
}

TEST_F(QuenloEndToEnd, PostCarriesTheVariablesFile)
{
    server.Route("/report.php", {ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}});
    TaskFile t = Task(kServerRequest | kPostBody | kVariablesFile | kNoFileTasks | kRunAfter);
    t.header.runAfter = "after.sh";
    t.header.port = 80;
    t.header.requestUrl = Url("/report.php");
    t.header.variablesFile = "feedback.var";
    // Each %name% placeholder takes the value stored for it in feedback.var.
    t.header.bodyTemplate = "subject=%subject%&username=%username%&message=%message%&id=%id%";
    TestHome::WriteFile(prog / "feedback.var", WriteVariables({{"%subject%", "It broke"},
                                                               {"%username%", "Ann"},
                                                               {"%message%", "aann@example.org\r\n\r\nDetails"},
                                                               {"%id%", "3"}}));
    EXPECT_EQ(Run(t, {"/S", "feedback.qnl"}), 0) << output;
    EXPECT_TRUE(Transcript().empty());
    // The values travel form-encoded, so the message's own characters cannot change the fields.
    const std::string body = "subject=It+broke&username=Ann&message=aann%40example.org%0D%0A%0D%0ADetails&id=3";
    ASSERT_EQ(server.Requests().size(), 1u);
    // The comparison covers the whole request: Content-Type, Host and Content-Length in that
    // order, then the body.
    EXPECT_EQ(server.Requests()[0], "POST /report.php HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                    "Host: " + server.Address() + "\r\nContent-Length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(Started("after.started"));
}

TEST_F(QuenloEndToEnd, SlowServerBringsTheCommunicationPrompt)
{
    // The header promises 40 body bytes but only "QNF" follows, so the body never completes.
    server.Route("/slow.qnf", {ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nQNF"}, 0, true}});
    TaskFile t = Task();
    t.entries = {Entry("/slow.qnf", "slow.txt")};
    // With a one-second deadline, the first prompt is answered "yes" to wait longer. The second is
    // answered "cancel", which quits with exit code 1.
    EXPECT_EQ(Run(t, {"/E", "t.qnl"}, {"yes", "cancel"}, "1"), 1) << output;
    const std::string prompt =
        "question3|Communication Fail|There appears to be a problem communicating with the remote host, the host has "
        "not responded in a while.\\n\\nClick Yes to wait a bit longer, or No to restart this process, or Cancel to "
        "quit.";
    // The three-way prompt appears once before each of the two answers.
    EXPECT_EQ(Transcript(), (std::vector<std::string>{prompt, prompt}));
    EXPECT_TRUE(Started("abandon.started"));
    EXPECT_TRUE(TempLeftovers().empty());
}
