#pragma once
// The guard of a routine: an unexpected fault escaping its work (any exception, a failed
// allocation among them) fills an ErrorRecord with the routine's location, the fault's number
// and description and the routine's own details, and goes to the crash report.
//
//     Guard(crash, "Scanfrm_unload", [&] { ...work... });
//     Guard(crash, "DirSearch", [&] { ...work... }, [&](ErrorRecord& r) { r.value1 = folder; });
//
// The details run only after a fault, so a routine keeps its progress in variables of its
// own and formats them there. The location must be a literal: while the work runs it is also
// published for the fatal-signal record (platform/FatalSignal.h).
//
// In a program the crash report ends the process. When it comes back (tests, vlscan), a guard
// nested in another one throws CrashReported, so that no caller goes on with the failed work,
// and the outermost guard returns false; no fault is reported twice.

#include <exception>

#include "kernel/ErrorRecord.h"
#include "platform/FatalSignal.h"

namespace vl {

// Thrown through the guards above the one that reported.
struct CrashReported {
};

// The crash report's number and description of a fault (the numbers the suite has always
// used: 7 out of memory, 9 subscript out of range, 6 overflow, 5 any other fault).
void DescribeFault(std::exception_ptr fault, ErrorRecord& record);

class GuardScope
{
public:
    GuardScope(CrashReporter& reporter, const char* location)
        : reporter_(reporter), outerLocation_(platform::SwapFaultLocation(location))
    {
        ++reporter_.guardDepth_;
    }
    ~GuardScope()
    {
        --reporter_.guardDepth_;
        platform::SwapFaultLocation(outerLocation_);
    }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

    bool Outermost() const { return reporter_.guardDepth_ == 1; }

private:
    CrashReporter& reporter_;
    const char* outerLocation_;
};

struct NoDetails {
    void operator()(ErrorRecord&) const {}
};

// Runs the work; true when it completed, false after its fault was reported.
template <class Work, class Details = NoDetails>
bool Guard(CrashReporter& reporter, const char* location, Work&& work, Details&& details = {})
{
    GuardScope scope(reporter, location);
    try {
        work();
        return true;
    } catch (const CrashReported&) {
        if (scope.Outermost()) return false;
        throw;
    } catch (...) {
        ErrorRecord record;
        record.location = location;
        DescribeFault(std::current_exception(), record);
        try {
            details(record);
        } catch (...) {
            // The report goes out with what could be filled in.
        }
        reporter.ReportCrash(record);
        if (scope.Outermost()) return false;
        throw CrashReported{};
    }
}

} // namespace vl
