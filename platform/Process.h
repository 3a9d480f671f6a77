#pragma once
// Starting programs, watching their processes, the shell's default action and the mapping
// of Windows program file names ("quenlo.exe" is the program quenlo, "x.dll" is x.so).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

// "QUENLO.EXE" -> "quenlo", "zlibvl.dll" -> "zlibvl.so"; other names unchanged.
std::string HostProgramName(std::string_view windowsFileName);

// Starts a program detached, in the given working folder (host paths); its process id,
// or no value when it could not be started (then `error`, when given, holds the reason's
// error number).
std::optional<int> StartProgram(const std::string& hostProgram, const std::vector<std::string>& arguments,
                                const std::string& hostWorkingFolder, int* error = nullptr);

// True while the process exists (and has not been reaped as ours).
bool ProcessAlive(int pid);

// How a program that StartProgram started ended, once ProcessAlive has seen it end: its exit
// status, or 128 + the signal that ended it. No value before, or for a process not started so.
std::optional<int> ExitStatus(int pid);

// Runs a program found on the PATH, with our output (or, `quiet`, none), and waits for it: its
// exit status, 128 + the signal that ended it, or 127 when it could not be started.
int RunAndWait(const std::string& hostProgram, const std::vector<std::string>& arguments, bool quiet = false);

// Starts a helper (a sound player, the opener) detached with its input and output on
// /dev/null; nobody watches it and it is reaped when it ends. False when it could not start.
bool StartHelper(const std::string& hostProgram, const std::vector<std::string>& arguments);

// The desktop's default action for an address, folder or file (xdg-open); false when it
// could not be started.
bool OpenDefault(std::string_view target);

// Host folder of the running program (no trailing "/").
std::string ProgramFolder();

// Kernel name and release for the operating-system text (from uname).
struct KernelVersion {
    std::string sysname;
    std::string release;
    unsigned major = 0, minor = 0, build = 0;
};
KernelVersion GetKernelVersion();
// The numbers of a release text: "6.1.0-18-amd64" -> 6, 1, 0; missing parts are 0.
KernelVersion ParseKernelRelease(std::string_view release);

} // namespace vl::platform
