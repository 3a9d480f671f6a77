/*
 * Tests for CrashReport that build a CrashLogSource from a small example configuration of
 * categories, scans, settings, sounds and a result store, then wire it to scripted prompts, an
 * updater link and a fake clock. Each test calls ReportCrash or OfferEarlierCrash and reads back
 * the log handed to the scripted updater as the third variable pair, checking it line by line or
 * by substrings. The fixture's shutDowns records every call of the shut-down hook, so tests can
 * check the order in which the report closes windows and ends the program. The last test reaches
 * the report through a real ScanRun whose message presenter throws bad_alloc, not through a direct
 * call.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ReportsFixture.h"
#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "scan/ScanFixture.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::reports::test {
namespace {

// Splits text at each CR LF and drops the terminators. For example, "a\r\n\r\nb\r\n" gives {"a",
// "", "b"}. A trailing piece without CR LF is left out of the result and flagged by the
// expectation below.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass takes the piece from start up to the next CR LF, then moves start two characters
    // past it. Two adjacent terminators therefore yield an empty string.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // When the text ends in CR LF, start lands exactly on text.size(). Any unterminated tail
    // leaves start short, and this check fails.
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// The configuration of the example: three categories, two scans, the second a folder scan
// with two locations; one walked file of which one was found.
struct ExampleConfiguration {
    // The values chosen here show up in the expected log: catselect is True, False, True; scan 1
    // is selected and scan 2 is not; filered is 35.
    ExampleConfiguration()
    {
        for (const char* name : {"Internet", "System", "Applications"}) {
            Category c;
            c.Name = name;
            // Only "System" is left unselected, which gives the single catselect=False line.
            c.Selected = std::string(name) != "System";
            registry.Categories.Append(c);
        }
        ScanDef temporary;
        temporary.Name = "Temporary File#";
        temporary.Selected = true;
        registry.Scans.Append(temporary);
        ScanDef folderScan;
        folderScan.Name = "App Cache#";
        folderScan.MatchFlags[ScanMatch::MatchUserFolder] = true;
        folderScan.LocationCount = 2;
        // LocationCount is 2, and the expected log lists only the two non-empty paths as
        // 2-dtafolder lines, so the leading empty entry is not among them.
        folderScan.ScanLocations = {"", "C:\\APP\\CACHE\\", "C:\\APP\\LOGS\\"};
        registry.Scans.Append(folderScan);
        // The expected log writes this value as "filered= 35", with a leading space.
        settings.FileRedValue = 35;
        // The log lists soundexclamation before soundquestion, so the log's order does not follow
        // this list's order.
        sounds = {"nav.wav", "question.wav", "exclamation.wav"};
        // Two walked names and one found entry; the expected LastList=2 and LastProb=1 match these
        // counts.
        const auto folder = results.Paths().AddRoot("C:\\tmp\\", "/tmp");
        results.Walk.Add(folder, "a.tmp");
        results.Walk.Add(folder, "b.txt");
        results.Found.Add(folder, results.Walk.NameRefOf(1), 1, platform::FileId{});
    }

    // The source keeps pointers into this object and into folders, so both must outlive any
    // CrashReport built from it.
    CrashLogSource Source(const Folders& folders)
    {
        CrashLogSource source;
        source.fileName = "vlkernel";
        // {2, 41, 13} appears as appversion=2.41 and build=13, and 2.41 is also the %subject%
        // value.
        source.version = {2, 41, 13};
        source.folders = &folders;
        source.sounds = &sounds;
        source.settings = &settings;
        source.registry = &registry;
        source.results = &results;
        // A scanning callback that returns true yields the scanning=True line.
        source.scanning = [] { return true; };
        // The German locale matches the day.month.year date form that LocalShort produces for the
        // expected date line.
        source.locale = QLocale(QLocale::German, QLocale::Germany);
        return source;
    }

    ScanRegistry registry;
    KernelSettings settings;
    EventSounds sounds;
    scan::ScanResults results;
};

// Each field of this record reappears in the log as the error description, number, line and
// location lines and the var1 to var3 lines.
ErrorRecord Fault()
{
    ErrorRecord r;
    r.number = 9;
    r.description = "entry 99";
    r.line = 3;
    r.value1 = "C:\\tmp\\a.tmp";
    r.value2 = "1";
    r.value3 = "1";
    r.location = "ListAddItem";
    return r;
}

struct CrashReportTest : ReportsFixture, ::testing::Test {
    CrashReportTest() { clock.SetNow(std::chrono::system_clock::from_time_t(1767268800)); } // 2026-01-01 12:00 UTC

    // The shut-down hook appends each keepRunning flag, so a report that closes windows and then
    // ends leaves {true, false}. programRecord is the record the report writes the fault into, as
    // a later test checks.
    CrashReport Make(CrashLogSource source)
    {
        return CrashReport(
            std::move(source),
            CrashReportHooks{prompts, link, clock, [this](bool keepRunning) { shutDowns.push_back(keepRunning); }},
            programRecord);
    }
    // The log the updater was handed, line by line.
    std::vector<std::string> SentLog() const
    {
        // Exactly one updater start is expected. If none started or it carried no variables, an
        // empty vector makes the caller's size assertion fail instead of reading past the end.
        EXPECT_EQ(updater.starts.size(), 1u);
        if (updater.starts.empty() || !updater.starts[0].variables) return {};
        // Pair 2 is %message%, the log itself; the variables test checks this order.
        return Lines(updater.starts[0].variables->at(2).second);
    }

    ExampleConfiguration example;
    ScriptedPrompts prompts;
    FakeClock clock;
    ErrorRecord programRecord;
    std::vector<bool> shutDowns;
};

// Formats the fixed instant in the machine's local zone, so the expected time and date lines hold
// in any zone. With time set it gives HH:MM; otherwise it gives DD.MM.YY, using tm_year % 100 for
// the year and tm_mon + 1 because months count from 0.
std::string LocalShort(time_t t, bool time)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[40];
    if (time)
        std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
    return text;
}

TEST_F(CrashReportTest, TheLogOfTheExampleConfigurationLineByLine)
{
    // The five inputs fill Bug Location, Bug Path, Addition, Email and strContactName in that
    // order. The padded address comes out trimmed, and the empty addition leaves an empty line
    // after Addition=.
    prompts.inputs = {"During Scan", "Ran Safe Scan", "", "  ann@example.org ", "Ann"};
    prompts.answers = {true, true};
    CrashReport report = Make(example.Source(folders));
    report.ReportCrash(Fault());

    const std::vector<std::string> expected = {"<error log>",
                                               "appname=Velmora Professional Edition",
                                               "appversion=2.41",
                                               "build=13",
                                               "releasedate=September 27th, 2005",
                                               "file=vlkernel",
                                               "",
                                               "Bug Location=",
                                               "During Scan",
                                               "Bug Path=",
                                               "Ran Safe Scan",
                                               "Addition=",
                                               "",
                                               "Email=ann@example.org",
                                               "strContactName=Ann",
                                               "NotifyFix=Yes",
                                               "",
                                               "time=" + LocalShort(1767268800, true),
                                               "date=" + LocalShort(1767268800, false),
                                               "",
                                               "error description=entry 99",
                                               "error number=9",
                                               "error line=3",
                                               "error location=ListAddItem",
                                               "var1=C:\\tmp\\a.tmp",
                                               "var2=1",
                                               "var3=1",
                                               "",
                                               "winversion=" + OsVersionText(),
                                               "windir=C:\\WINDOWS\\",
                                               "winsys=C:\\SYSTEM\\",
                                               "wintemp=C:\\TEMP\\",
                                               "",
                                               "LastProb=1",
                                               "LastList=2",
                                               "",
                                               "automarkcat=True",
                                               "fileamber=75",
                                               "filered= 35",
                                               "hicolor=-2147483634",
                                               "safeminvalue=70",
                                               "scanning=True",
                                               "scanspeed=1",
                                               "showlegend=True",
                                               "showstatusbar=True",
                                               "soundclick=nav.wav",
                                               "soundexclamation=exclamation.wav",
                                               "soundquestion=question.wav",
                                               "sysbackcolor=-2147483633",
                                               "sysdefaultcolor=-2147483640",
                                               "",
                                               "Category's=3",
                                               "1-cattitle=Internet",
                                               "1-catselect=True",
                                               "2-cattitle=System",
                                               "2-catselect=False",
                                               "3-cattitle=Applications",
                                               "3-catselect=True",
                                               "",
                                               "Scans=2",
                                               "1-scantitle=Temporary File#",
                                               "1-scanselect=True",
                                               "2-scantitle=App Cache#",
                                               "2-scanselect=False",
                                               "2-foldercount=2",
                                               "2-dtafolder=C:\\APP\\CACHE\\",
                                               "2-dtafolder=C:\\APP\\LOGS\\",
                                               "",
                                               "0-Drive=c:",
                                               "0-DriveType=3",
                                               "0-Capacity=#",
                                               "0-FreeSpace=#",
                                               "",
                                               "Error during process=0"};
    std::vector<std::string> sent = SentLog();
    // Sizes must match first, so the indexed loop never reads past the end of sent.
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        // The sizes of the drive are the machine's own.
        if (expected[i].ends_with("=#"))
            EXPECT_TRUE(
                std::regex_match(sent[i], std::regex(expected[i].substr(0, expected[i].size() - 1) + "[0-9]+")));
        else
            EXPECT_EQ(sent[i], expected[i]);
    }
}

TEST_F(CrashReportTest, TheLaunchersLogLeavesTheMainProgramsLinesOut)
{
    CrashLogSource source = example.Source(folders);
    // A launcher report renames the application, omits the release date and the result store,
    // drive and colour lines, and leaves single empty lines in their place.
    source.program = ReportingProgram::Launcher;
    source.fileName = "vlpro";
    source.backColour = 0;
    CrashReport report = Make(source);
    report.ReportCrash(Fault());
    const std::vector<std::string> sent = SentLog();
    // The raw text is used as well, because absent keys and runs of empty lines cross line
    // boundaries.
    const std::string text = updater.starts.at(0).variables->at(2).second;
    EXPECT_EQ(sent[1], "appname=VLPRO Booter");
    // With releasedate gone, file= moves up from index 5 to index 4.
    EXPECT_EQ(sent[4], "file=vlpro") << "no release date";
    for (const char* absent : {"releasedate=", "LastProb=", "LastList=", "sysdefaultcolor=", "-Drive="})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("wintemp=C:\\TEMP\\\r\n\r\n\r\nautomarkcat=True"), std::string::npos)
        << "one empty line in place of the result store's lines";
    // backColour 0 is written as sysbackcolor=0, and sysdefaultcolor does not follow it.
    EXPECT_NE(text.find("sysbackcolor=0\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("2-dtafolder=C:\\APP\\LOGS\\\r\n\r\n\r\nError during process=0\r\n"), std::string::npos)
        << "one empty line in place of the drives";
}

TEST_F(CrashReportTest, NoToProgramHasCrashedEndsWithoutTheUpdater)
{
    // A No to the crash question ends the report there: no further prompts, no updater, and the
    // shut-down hook is still called twice.
    prompts.answers = {false};
    CrashReport report = Make(example.Source(folders));
    report.ReportCrash(Fault());
    EXPECT_EQ(prompts.Titles(), std::vector<std::string>{"ask-error|Program has crashed!"});
    EXPECT_TRUE(prompts.shown.at(0).ends_with("Because the program has become unstable, it will terminate after "
                                              "processing the bug submission or after clicking No.\r\n"));
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_EQ(shutDowns, (std::vector<bool>{true, false})) << "the windows first, then the end";
    EXPECT_EQ(programRecord.location, "ListAddItem") << "the program's record holds the fault";
}

TEST_F(CrashReportTest, AnEmptyAddressWritesNoContactLinesAndAsksNothingMore)
{
    // A whitespace-only fourth input counts as no address. The report then asks for no name and
    // writes no contact lines, and the third input appears under Addition=.
    prompts.inputs = {"a", "b", "c", "   "};
    CrashReport report = Make(example.Source(folders));
    report.ReportCrash(Fault());
    EXPECT_EQ(prompts.Titles(),
              (std::vector<std::string>{"ask-error|Program has crashed!", "tell|Velmora Professional Edition",
                                        "input|Error Location?", "input|Session Route", "input|Additional Information",
                                        "input|Email Contact"}));
    const std::string text = updater.starts.at(0).variables->at(2).second;
    for (const char* absent : {"Email=", "strContactName=", "NotifyFix="})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(text.find("Addition=\r\nc\r\n\r\ntime="), std::string::npos);
}

TEST_F(CrashReportTest, TheVariablesFileCarriesTheFourPairsInOrder)
{
    CrashReport report = Make(example.Source(folders));
    report.ReportCrash(Fault());
    ASSERT_EQ(updater.starts.size(), 1u);
    const UpdaterStart& start = updater.starts[0];
    // The updater runs silently on feedback.qnl. The files it needed are gone afterwards, as the
    // Exists checks show.
    EXPECT_EQ(start.arguments, (std::vector<std::string>{"/S", "feedback.qnl"}));
    ASSERT_TRUE(start.variables);
    ASSERT_EQ(start.variables->size(), 4u);
    EXPECT_EQ(start.variables->at(0), (std::pair<std::string, std::string>{"%subject%", "2.41"}));
    EXPECT_EQ(start.variables->at(1), (std::pair<std::string, std::string>{"%username%", "Runtime"}));
    EXPECT_EQ(start.variables->at(2).first, "%message%");
    EXPECT_TRUE(start.variables->at(2).second.starts_with("<error log>\r\n"));
    // %id% is 1 for a crash report.
    EXPECT_EQ(start.variables->at(3), (std::pair<std::string, std::string>{"%id%", "1"}));
    EXPECT_FALSE(Exists("feedback.var"));
    EXPECT_FALSE(Exists("feedback.qnl"));
    EXPECT_EQ(shutDowns, (std::vector<bool>{true, false}));
}

TEST_F(CrashReportTest, AnEarlierRunsFatalSignalIsOfferedOnceAndTheProgramGoesOn)
{
    const std::string path = platform::FatalSignalRecordPath("vlkernel");
    // A record in the key=value form left by an earlier run of this same program. Its signal,
    // location and version become the error lines of the log.
    vl::test::TestHome::WriteFile(path, "program=vlkernel\nversion=2.41.13\nsignal=11\nlocation=DirSearch\ntime=0\n");
    CrashReport report = Make(example.Source(folders));
    // true means the record was offered and sent.
    EXPECT_TRUE(report.OfferEarlierCrash(path));
    EXPECT_EQ(prompts.Titles().at(0), "ask-error|Program has crashed!");
    // The question speaks of the run that ended and says that this one carries on.
    const std::string question = prompts.shown.at(0);
    EXPECT_NE(question.find("|A critical error occured while Velmora Professional Edition was last running that "
                            "caused the software to become unstable.  This problem"),
              std::string::npos);
    EXPECT_TRUE(question.ends_with("\r\n\r\nThe program has started again and will carry on after processing the "
                                   "bug submission or after clicking No.\r\n"));
    // The running program carries on, so the question never speaks of terminating.
    EXPECT_EQ(question.find("terminate"), std::string::npos);
    const std::string text = updater.starts.at(0).variables->at(2).second;
    EXPECT_NE(text.find("error description=SIGSEGV: the program ended on a fatal signal (version 2.41.13)\r\n"
                        "error number=11\r\nerror line=0\r\nerror location=DirSearch\r\n"),
              std::string::npos);
    // No shut-down hook call, since only the earlier run failed.
    EXPECT_TRUE(shutDowns.empty()) << "this start goes on";
    // The record is deleted once offered, so a second call finds nothing and returns false.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(report.OfferEarlierCrash(path)) << "offered once";

    // Another program's record is not this program's to offer.
    vl::test::TestHome::WriteFile(path, "program=vlpro\nsignal=6\n");
    // A record naming a different program is refused, and no second updater start follows.
    EXPECT_FALSE(report.OfferEarlierCrash(path));
    EXPECT_EQ(updater.starts.size(), 1u);
}

// A failed allocation inside ListAddItem during a real scan run: the crash report is sent with
// that location, the step and the routine's three values.
TEST(CrashReportOfAScan, AFailureInListAddItemIsReportedWithItsValues)
{
    // A real scan run. The view's message callback deletes a.tmp once progress shows the File
    // Filter Scan step, and every message presentation throws bad_alloc. The expected log places
    // the failure in ListAddItem with var1 naming the file.
    scan::test::ScanFixture f;
    const auto drive = f.Drive('C');
    vl::test::TestHome::WriteFile(drive / "sub" / "a.tmp", "x");
    f.AddScan({"Temporary File#", {ScanMatch::MatchExtension}, {"TMP"}});
    f.view.onMessages = [&] {
        if (f.progress.caption == "File Filter Scan") std::filesystem::remove(drive / "sub" / "a.tmp");
    };
    f.messages.presenter.onPresent = [](const MessageRequest&) { throw std::bad_alloc(); };

    // The pack is opened as P:\vlpro.pak, so these files must be in the host folder before
    // OpenPack.
    for (const char* name : {"vlpro.pak", "zlibvl.so"})
        std::filesystem::copy_file(vl::test::DistFolder() / name, f.appHost / name);
    Folders folders{"P:\\", "P:\\", "P:\\", "P:\\", "P:\\"};
    vl::test::ScriptedMessages packMessages;
    ResourcePack pack(folders, packMessages.service, [] {});
    ASSERT_TRUE(pack.OpenPack("P:\\vlpro.pak"));
    ScriptedUpdater updater;
    UpdaterLink link(folders, pack, UpdaterLinkHooks{updater, [] {}, {}});
    ScriptedPrompts prompts;
    FakeClock clock;
    ErrorRecord programRecord;
    int ends = 0;
    CrashLogSource source;
    source.fileName = "vlkernel";
    source.registry = &f.registry;
    source.results = &f.results;
    // Only calls with keepRunning false are counted, so ends counts the final shut-down alone.
    CrashReport report(source, CrashReportHooks{prompts, link, clock, [&](bool keepRunning) { ends += !keepRunning; }},
                       programRecord);

    // The report is part of the run's context, so the run's failure reaches ReportCrash through
    // it.
    scan::ScanRun run(scan::ScanRunContext{f.registry, f.results, f.drives, "P:\\", f.settings, nullptr,
                                           f.messages.service, f.clock, report, f.pacing, f.progress, f.host});
    run.InitScan(false);
    // The run reports Failed, the program ends once, and the program record holds the failing
    // location.
    EXPECT_EQ(run.StartScan(), scan::ScanRun::Outcome::Failed);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(programRecord.location, "ListAddItem");
    ASSERT_EQ(updater.starts.size(), 1u);
    const std::string text = updater.starts[0].variables->at(2).second;
    EXPECT_NE(text.find("error description=Out of memory\r\nerror number=7\r\nerror line=2\r\n"
                        "error location=ListAddItem\r\nvar1=C:\\sub\\a.tmp\r\nvar2=1\r\nvar3=0\r\n"),
              std::string::npos)
        << text;
}

} // namespace
} // namespace vl::reports::test
