// clsZLib over the zlib library of the program folder, and the qnlc tool with the task
// files it builds for the resource pack.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "updater/TaskFile.h"
#include "updater/clsZLib.h"

using namespace vl::updater;

namespace {

// Reads a whole file as raw bytes, using the size reported after opening at the end; binary mode
// keeps the "\r\n" pairs as they are, so comparisons are byte for byte.
std::string Read(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    // tellg gives -1 when the file could not be opened, and the clamp to zero turns that into an
    // empty string rather than a negative size.
    std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    // Opening with ate leaves the position at the end, so it must go back to the start before the
    // read.
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

// Runs the tool at VL_QNLC through the shell, with stderr merged into the captured text by "2>&1"
// so that error locations such as ":2:" can be checked. If popen fails, the result is empty and
// *status keeps whatever the caller put there.
std::string RunTool(const std::string& arguments, int* status)
{
    std::string output;
    FILE* pipe = ::popen((std::string(VL_QNLC) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    // Reads until fread returns 0, meaning the tool has closed its output; pclose then waits for
    // it and returns a wait status that is 0 only for a normal exit with code 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    *status = ::pclose(pipe);
    return output;
}

} // namespace

// A round trip through clsZLib with the zlib library from the distribution folder, on a drive C:
// made by TestHome. It checks the packed size, the restored bytes, the progress reports, a
// truncated input, a missing input, and an abort raised from inside the progress callback.
TEST(clsZLib, CompressAndDecompressInBlocks)
{
    vl::test::TestHome home;
    const auto drive = home.MakeDrive('C');
    const auto zlib = vl::platform::ZlibLibrary::Load((vl::test::DistFolder() / "zlibvl.so").string());
    ASSERT_TRUE(zlib);
    vl::test::ScriptedPresenter presenter;
    vl::MessageService messages(presenter, "Quenlo");
    clsZLib z(*zlib, messages);
    std::vector<int16_t> progress;
    z.Progress = [&](int16_t p) { progress.push_back(p); };

    // Larger than both buffers, and expanding far beyond the input buffer when inflated.
    std::string data;
    // 200000 lines cycling through 977 numbers, averaging about 9.9 bytes each, so about 2 MB of
    // highly repetitive text; it must pack to under a quarter of that.
    for (int i = 0; i < 200000; ++i) data += "line " + std::to_string(i % 977) + "\r\n";
    vl::test::TestHome::WriteFile(drive / "in.txt", data);
    // "C:\\in.txt" names the file just written under drive.
    EXPECT_EQ(z.Compress("C:\\in.txt", "C:\\packed.z", -1), 0);
    EXPECT_LT(std::filesystem::file_size(drive / "packed.z"), data.size() / 4);
    // Clearing drops the reports made by Compress, so the checks below see only those of
    // Decompress: starting at 0, ending at 100, never going down.
    progress.clear();
    EXPECT_EQ(z.Decompress("C:\\packed.z", "C:\\out.txt", -1), 0);
    EXPECT_EQ(Read(drive / "out.txt"), data);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // A stream cut short is an error, never a success.
    const std::string packed = Read(drive / "packed.z");
    // Keeps only the first half of the packed bytes, so the input runs out before the end of the
    // stream.
    vl::test::TestHome::WriteFile(drive / "cut.z", packed.substr(0, packed.size() / 2));
    EXPECT_NE(z.Decompress("C:\\cut.z", "C:\\cut.txt", -1), 0);
    // A source that does not exist must also give a nonzero result.
    EXPECT_NE(z.Decompress("C:\\missing.z", "C:\\x.txt", -1), 0);

    // Every progress report calls Abort, so Decompress is stopped at its first report and must
    // return kAborted, not 0.
    z.Progress = [&](int16_t) { z.Abort(); };
    EXPECT_EQ(z.Decompress("C:\\packed.z", "C:\\aborted.txt", -1), clsZLib::kAborted);
}

// Examples for Percent: a zero total counts as done (100); 3000000000 of 4000000000 is beyond
// 32-bit range yet must give 75; 10 of 3 is capped at 100.
TEST(clsZLib, PercentCannotOverflow)
{
    EXPECT_EQ(clsZLib::Percent(0, 0), 100);
    EXPECT_EQ(clsZLib::Percent(5, 10), 50);
    EXPECT_EQ(clsZLib::Percent(3000000000LL, 4000000000LL), 75);
    EXPECT_EQ(clsZLib::Percent(10, 3), 100);
}

// Builds a task file from a text description, parses it back and checks its flags, dumps it,
// packages a file with zlib, writes version.dat, and checks that a bad description is refused with
// its line number.
TEST(Qnlc, BuildsAndDumpsEveryFile)
{
    vl::test::TestHome home;
    const auto dir = home.Root();
    vl::test::TestHome::WriteFile(dir / "t.txt",
                                  "# upgrade\ncaption = Upgrade\nbase = http://h/\nsteps = 2.30 2.41\nrun-on-abandon = "
                                  "vlpro.exe\n[entry]\nurl = a.qnf\nrelative = yes\nfolder = program\nstep = 2\ngate = "
                                  "2.41.7\nzlib = yes\ndescription = Main program\n");
    int status = -1;
    // status starts at -1, so if the tool cannot be started the assertion below fails instead of
    // passing on a stale value.
    RunTool("task " + (dir / "t.txt").string() + " " + (dir / "t.qnl").string(), &status);
    ASSERT_EQ(status, 0);
    std::string error;
    const auto task = ParseTaskFile(Read(dir / "t.qnl"), &error);
    ASSERT_TRUE(task) << error;
    // The header lines run-on-abandon, base and steps each give one flag; caption gives none.
    EXPECT_EQ(task->header.flags, kRunOnAbandon | kBaseAddress | kVersionList);
    ASSERT_EQ(task->entries.size(), 1u);
    // relative, folder, gate, zlib and description each add one flag to the entry; url and step
    // add none.
    EXPECT_EQ(task->entries[0].flags, kRelativeUrl | kInProgramFolder | kVersionGate | kZlibBody | kHasDescription);
    // The revision is the third part of "gate = 2.41.7".
    EXPECT_EQ(task->entries[0].requiredRevision, 7);

    const std::string dump = RunTool("--dump " + (dir / "t.qnl").string(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dump.find("gate 2.41.7"), std::string::npos) << dump;

    // 10000 identical bytes, packaged with --zlib, must pass CheckPackage, and the dump must call
    // the package intact.
    vl::test::TestHome::WriteFile(dir / "file.bin", std::string(10000, 'z'));
    RunTool("package --zlib " + (dir / "file.bin").string() + " " + (dir / "file.qnf").string(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(CheckPackage(Read(dir / "file.qnf")));
    EXPECT_NE(RunTool("--dump " + (dir / "file.qnf").string(), &status).find("intact"), std::string::npos);

    // version.dat must carry the release text exactly and embed the task file byte for byte.
    RunTool("version 3 0 \"1st May 2007\" " + (dir / "t.qnl").string() + " " + (dir / "version.dat").string(),
            &status);
    ASSERT_EQ(status, 0);
    const auto dat = ParseVersionDat(Read(dir / "version.dat"));
    ASSERT_TRUE(dat);
    EXPECT_EQ(dat->releaseDate, "1st May 2007");
    EXPECT_EQ(dat->taskFile, Read(dir / "t.qnl"));

    vl::test::TestHome::WriteFile(dir / "bad.txt", "caption = x\nport = 40000\n");
    const std::string refused = RunTool("task " + (dir / "bad.txt").string() + " " + (dir / "bad.qnl").string(), &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(refused.find(":2:"), std::string::npos) << refused;
}

// Each shipped task file must parse, have a caption, and have at least one bit of 0xF0 set in
// every entry's flags. The feedback file must also carry its four template variables and its
// variables file name.
TEST(Qnlc, ShippedTaskFilesAreValid)
{
    for (const char* name : {"feedback", "vercheck", "install", "comctl"}) {
        const std::string bytes = Read(std::filesystem::path(VL_TASK_FILE_DIR) / (std::string(name) + ".qnl"));
        std::string error;
        const auto task = ParseTaskFile(bytes, &error);
        ASSERT_TRUE(task) << name << ": " << error;
        EXPECT_FALSE(task->header.caption.empty()) << name;
        for (const TaskEntry& e : task->entries) EXPECT_NE(e.flags & 0xF0, 0) << name << ": every target has a folder";
    }
    // Passing nullptr for the error text must still allow a successful parse.
    const auto feedback = ParseTaskFile(Read(std::filesystem::path(VL_TASK_FILE_DIR) / "feedback.qnl"), nullptr);
    ASSERT_TRUE(feedback);
    for (const char* variable : {"%subject%", "%username%", "%message%", "%id%"})
        EXPECT_NE(feedback->header.bodyTemplate.find(variable), std::string::npos) << variable;
    EXPECT_EQ(feedback->header.variablesFile, "feedback.var");
}
