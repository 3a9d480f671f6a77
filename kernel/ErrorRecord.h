#pragma once
// The record a guarded routine fills when it meets an unexpected fault, handed to the crash
// report. The crash report never returns to the routine. Routines are guarded with Guard
// (kernel/CrashGuard.h).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vl {

struct ErrorRecord {
    int16_t number = 0;          // the fault's number
    std::string description;     // the fault's description
    int16_t line = 0;            // progress step reached inside the routine; 0 when not kept
    std::string value1, value2, value3;
    std::string location;        // name of the failing routine
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    // Reports the record and ends the program; an implementation for tests records it and
    // returns, so callers must not go on with the failed work after the call.
    virtual void ReportCrash(const ErrorRecord& record) = 0;

private:
    friend class GuardScope;
    int guardDepth_ = 0;   // guards running now with this reporter
};

// A fault with the number the crash report gives it, for faults that are not one of the
// standard exceptions (a file that cannot be read, input past its end).
class RuntimeFault : public std::runtime_error {
public:
    RuntimeFault(int16_t number, const std::string& description) : std::runtime_error(description), number_(number) {}
    int16_t Number() const { return number_; }

private:
    int16_t number_;
};

} // namespace vl
