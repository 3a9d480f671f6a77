#pragma once
// What is left of a run that ended on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGABRT). No
// dialog can be shown safely then, so the handler only writes a short record into the user's
// state folder; the next start of the same program offers it as a crash report.
//
// The handler uses async-signal-safe calls only (open, write, close, mkdir, time, raise) on
// texts prepared when it was installed; it runs on its own stack, so a stack overflow is
// recorded too, and ends the process with the signal's default action afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl::platform {

// $XDG_STATE_HOME/velmora (default ~/.local/state/velmora), host path without trailing "/".
std::string StateFolder();

// The record file of a program in the state folder.
std::string FatalSignalRecordPath(std::string_view program);

// Installs the handler for the four signals. `program` and `version` go into the record as
// they are. Calling it again replaces the prepared record (a test may install it twice).
bool InstallFatalSignalRecord(const std::string& recordHostPath, std::string_view program, std::string_view version);

// The routine running now, published for the handler: a name with static storage (a
// literal), or null. Returns the name it replaces, so a caller can put it back.
const char* SwapFaultLocation(const char* location) noexcept;

struct FatalSignalRecord {
    std::string program;
    std::string version;
    int signal = 0;
    std::string location; // empty when no guarded routine was running
    int64_t time = 0;     // seconds since 1970, 0 when unknown
};

// Parses a record's text; no value when it is not one.
std::optional<FatalSignalRecord> ParseFatalSignalRecord(std::string_view text);

// Reads the record and deletes the file, so an earlier crash is offered once; no value when
// there is none (an unreadable record is deleted as well).
std::optional<FatalSignalRecord> TakeFatalSignalRecord(const std::string& recordHostPath);

// "SIGSEGV" for 11 and so on; "signal N" for others.
std::string SignalName(int signal);

} // namespace vl::platform
