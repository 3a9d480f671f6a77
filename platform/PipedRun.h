#pragma once
// Running a program with text on its standard input and both of its outputs read back, for a
// helper that answers a request (the system clean-up through pkexec). The program keeps our
// terminal, so a program that asks on it (pkexec's own password prompt) still can.

#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

struct PipedResult {
    bool started = false;
    int error = 0;         // errno when it could not be started
    int status = 127;      // exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Runs `program` (looked up on the PATH when it holds no "/") with `arguments`, writes `input` to
// it and waits for it to end.
PipedResult RunPiped(const std::string& program, const std::vector<std::string>& arguments, std::string_view input);

} // namespace vl::platform
