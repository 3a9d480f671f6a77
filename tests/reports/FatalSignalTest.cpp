/*
 * Checks the record that the fatal-signal handler leaves behind. The handler is installed in a
 * forked child, so the crash kills only that child and the parent can read the record. The tests
 * check that each handled signal still ends the child and leaves a record, which
 * `TakeFatalSignalRecord` returns once and then deletes. A guarded routine's name is kept as the
 * location, malformed record text is refused, and the next start hands the record to
 * `CrashReport::OfferEarlierCrash`. Each test builds a `TestHome`, so `FatalSignalRecordPath`
 * lands under that home.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ReportsFixture.h"
#include "kernel/CrashGuard.h"
#include "platform/FatalSignal.h"

namespace vl::reports::test {
namespace {

// Discards every ErrorRecord it is given; it only fills `Guard`'s reporter argument.
struct NoReport : CrashReporter {
    void ReportCrash(const ErrorRecord&) override {}
};

// Runs `crash` in a child that has the handler installed; the signal the child died of.
int CrashInChild(const std::string& record, const std::function<void()>& crash)
{
    // Forking keeps the test process alive, because the signal ends only the child.
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 90 means the handler could not be installed, and 91 means `crash` returned
        // without ending the child. The parent sees these as -90 and -91.
        if (!platform::InstallFatalSignalRecord(record, "vlkernel", "2.41.13")) _exit(90);
        crash();
        _exit(91);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A death by signal returns the signal number, and a normal exit returns its code negated. A
    // negated code can never equal a positive signal, so a child that exited with 90 gives -90,
    // not a false match.
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST(FatalSignal, EachSignalLeavesItsRecordAndStillEndsTheProcess)
{
    vl::test::TestHome home;
    const std::string record = platform::FatalSignalRecordPath("vlkernel");
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT}) {
        SCOPED_TRACE(platform::SignalName(signal));
        // The handler must let the signal go on to end the child, or the child would reach
        // `_exit(91)` and this would give -91.
        EXPECT_EQ(CrashInChild(record, [signal] { raise(signal); }), signal);
        const auto taken = platform::TakeFatalSignalRecord(record);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->program, "vlkernel");
        EXPECT_EQ(taken->version, "2.41.13");
        EXPECT_EQ(taken->signal, signal);
        // Nothing named a location before the raise, so the record carries an empty one.
        EXPECT_EQ(taken->location, "");
        EXPECT_GT(taken->time, 0);
        // Taking the record deletes the file, so the next signal in the loop starts with no
        // record.
        EXPECT_FALSE(std::filesystem::exists(record)) << "taken once";
    }
}

TEST(FatalSignal, AnInvalidAccessInsideAGuardedRoutineNamesTheRoutine)
{
    vl::test::TestHome home;
    const std::string record = platform::FatalSignalRecordPath("vlkernel");
    const int signal = CrashInChild(record, [] {
        NoReport reporter;
        // Guarded routines record their name as the location, so a fault inside this one should be
        // recorded as "ListAddItem".
        Guard(reporter, "ListAddItem", [] {
            // A page the process may not touch: a real fault, not a raised signal.
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
        });
    });
    // Writing to a PROT_NONE page is a genuine invalid access, which the kernel delivers as
    // SIGSEGV.
    EXPECT_EQ(signal, SIGSEGV);
    const auto taken = platform::TakeFatalSignalRecord(record);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->location, "ListAddItem");
}

TEST(FatalSignal, RecordsThatAreNotOnesAreRefusedAndDropped)
{
    vl::test::TestHome home;
    // The five texts are refused for these reasons: the text is empty; there is no signal; the
    // signal is not a number; there is no program; the signal is zero.
    for (const char* text :
         {"", "program=vlkernel\n", "program=vlkernel\nsignal=abc\n", "signal=11\n", "program=vlkernel\nsignal=0\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(platform::ParseFatalSignalRecord(text));
    }
    const std::string record = platform::FatalSignalRecordPath("vlkernel");
    vl::test::TestHome::WriteFile(record, "garbage");
    // Unparsable file contents give no record, and the file is still removed, so it is not offered
    // again at the next start.
    EXPECT_FALSE(platform::TakeFatalSignalRecord(record));
    EXPECT_FALSE(std::filesystem::exists(record));
}

// A forced SIGSEGV in one run; the next start of the program offers it as a crash report.
TEST(FatalSignal, TheNextStartOffersTheReport)
{
    ReportsFixture f;
    const std::string record = platform::FatalSignalRecordPath("vlkernel");
    // The record lives in the state folder under the test's home, not in the program folder.
    EXPECT_TRUE(record.starts_with((f.home.Home() / ".local/state/velmora").string()));
    ASSERT_EQ(CrashInChild(record,
                           [] {
                               // This sets the location directly, without a `Guard`.
                               platform::SwapFaultLocation("FileTypeScan");
                               raise(SIGSEGV);
                           }),
              SIGSEGV);

    ScriptedPrompts prompts;
    // `ScriptedPrompts::Ask` also says yes once the queue is empty, so every later question is
    // answered yes as well.
    prompts.answers = {true};
    FakeClock clock;
    ErrorRecord programRecord;
    CrashLogSource source;
    source.fileName = "vlkernel";
    source.version = {2, 41, 13};
    // The shutdown hook fails the test if it is called, because offering an earlier crash must not
    // end this start.
    CrashReport report(source, CrashReportHooks{prompts, f.link, clock, [](bool) { FAIL() << "the start goes on"; }},
                       programRecord);
    EXPECT_TRUE(report.OfferEarlierCrash(record));
    EXPECT_EQ(prompts.shown.at(0).substr(0, 31), "ask-error|Program has crashed!|");
    ASSERT_EQ(f.updater.starts.size(), 1u);
    // The third updater variable holds the crash log text.
    const std::string text = f.updater.starts[0].variables->at(2).second;
    // SIGSEGV appears in the log as error number 11, and the location given by `SwapFaultLocation`
    // appears as the error location.
    EXPECT_NE(text.find("error number=11\r\nerror line=0\r\nerror location=FileTypeScan\r\n"), std::string::npos)
        << text;
    // The first offer took the record, so a second offer has nothing to show.
    EXPECT_FALSE(report.OfferEarlierCrash(record));
}

} // namespace
} // namespace vl::reports::test
