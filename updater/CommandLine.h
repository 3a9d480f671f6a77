#pragma once
// The updater's command line: "/S" or "/E", optionally ":" major "." minor, then the task
// file name. Anything else shows the About face.

#include <string>
#include <string_view>
#include <vector>

namespace vl::updater {

struct CommandLine {
    enum class Mode { About, Simple, Download };
    Mode mode = Mode::About;
    bool hasVersion = false;   // the caller gave its own version
    int major = 0;
    int minor = 0;
    std::string fileName;      // as typed, relative to the program folder
    bool syntaxError = false;  // "Parameter Syntax error"
};

CommandLine ParseCommandLine(std::string_view line);
// The arguments of main() joined the way the caller wrote them on one line.
std::string JoinArguments(const std::vector<std::string>& arguments);

} // namespace vl::updater
