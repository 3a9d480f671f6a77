/*
 * Tests Guard, which runs a routine and returns whether it finished. Any exception the routine
 * throws becomes one ErrorRecord passed to a CrashReporter. The cases fix the number and
 * description given to each kind of exception. They also cover a nested guard that reports once
 * under its own location and stops its callers. An optional details callback may fill in the
 * record even when it throws itself. The running location is published through
 * platform::SwapFaultLocation for the signal record.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "kernel/CrashGuard.h"
#include "platform/FatalSignal.h"

namespace vl {
namespace {

// Keeps every record it is given, so tests can count reports and read their fields.
struct RecordingCrash : CrashReporter {
    void ReportCrash(const ErrorRecord& record) override { records.push_back(record); }
    std::vector<ErrorRecord> records;
};

TEST(CrashGuard, NumbersAndDescriptionsOfFaults)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        int16_t number;
        std::string description;
    } cases[] = {
        {"failed allocation", [] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {"index out of range", [] { throw std::out_of_range("entry 99"); }, 9, "entry 99"},
        {"overflow", [] { throw std::overflow_error("too many"); }, 6, "too many"},
        {"fault with its own number", [] { throw RuntimeFault(53, "File not found"); }, 53, "File not found"},
        {"any other exception", [] { throw std::invalid_argument("bad"); }, 5, "bad"},
        {"not an exception class", [] { throw 42; }, 51, "Internal error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCrash crash;
        // A throwing routine makes Guard return false after reporting.
        EXPECT_FALSE(Guard(crash, "Somewhere", c.fault));
        ASSERT_EQ(crash.records.size(), 1u);
        EXPECT_EQ(crash.records[0].location, "Somewhere");
        EXPECT_EQ(crash.records[0].number, c.number);
        EXPECT_EQ(crash.records[0].description, c.description);
    }
}

TEST(CrashGuard, TheInnermostLocationReportsOnceAndNoCallerGoesOn)
{
    RecordingCrash crash;
    std::vector<std::string> done;
    int step = 0;
    // The inner guard catches the exception, yet the outer guard also returns false: its routine
    // ends without a second report, and done stays empty.
    const bool completed = Guard(crash, "Outer", [&] {
        Guard(
            crash, "Inner",
            [&] {
                step = 3;
                throw std::out_of_range("deep");
            },
            [&](ErrorRecord& r) {
                r.line = int16_t(step);
                r.value1 = "folder";
            });
        done.push_back("after the inner routine");
    });
    EXPECT_FALSE(completed);
    EXPECT_TRUE(done.empty());
    ASSERT_EQ(crash.records.size(), 1u);
    EXPECT_EQ(crash.records[0].location, "Inner");
    EXPECT_EQ(crash.records[0].line, 3);
    EXPECT_EQ(crash.records[0].value1, "folder");

    // The reporter is free for the next guard.
    EXPECT_TRUE(Guard(crash, "Later", [] {}));
    EXPECT_FALSE(Guard(crash, "Later", [] { throw std::runtime_error("x"); }));
    EXPECT_EQ(crash.records.size(), 2u);
}

TEST(CrashGuard, DetailsThatFailThemselvesStillLetTheReportOut)
{
    RecordingCrash crash;
    // The details callback throws after setting value1. The report still goes out with the
    // routine's description and the kept value.
    EXPECT_FALSE(Guard(
        crash, "Here", [] { throw std::runtime_error("first"); },
        [](ErrorRecord& r) {
            r.value1 = "kept";
            throw std::runtime_error("second");
        }));
    ASSERT_EQ(crash.records.size(), 1u);
    EXPECT_EQ(crash.records[0].description, "first");
    EXPECT_EQ(crash.records[0].value1, "kept");
}

TEST(CrashGuard, TheRunningLocationIsPublishedForTheSignalRecord)
{
    RecordingCrash crash;
    const char* seen = nullptr;
    const char* nested = nullptr;
    Guard(crash, "Outer", [&] {
        // SwapFaultLocation installs a new location and returns the old one; swapping straight
        // back makes it a probe for the current location.
        seen = platform::SwapFaultLocation("probe");
        platform::SwapFaultLocation(seen);
        Guard(crash, "Inner", [&] {
            nested = platform::SwapFaultLocation("probe");
            platform::SwapFaultLocation(nested);
        });
        // Back to the outer routine once the inner one is done.
        const char* again = platform::SwapFaultLocation("probe");
        platform::SwapFaultLocation(again);
        EXPECT_STREQ(again, "Outer");
    });
    EXPECT_STREQ(seen, "Outer");
    EXPECT_STREQ(nested, "Inner");
    // Outside every guard the published location is null.
    EXPECT_EQ(platform::SwapFaultLocation(nullptr), nullptr) << "nothing runs outside the guards";
}

} // namespace
} // namespace vl
