/*
 * Parses the updater's command line into a mode, an optional major.minor version and a file name,
 * and joins an argument list back into one line. Only a leading "/S" (simple) or "/E" (download)
 * selects a mode; any other line returns the default CommandLine.
 */
#include "updater/CommandLine.h"

namespace vl::updater {
namespace {

// A version part: decimal digits only, 0 to 255.
bool VersionPart(std::string_view text, int& value)
{
    // Limiting a part to three digits before the loop also keeps value small.
    if (text.empty() || text.size() > 3) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // 255 passes and 256 fails.
    return value <= 255;
}

} // namespace

CommandLine ParseCommandLine(std::string_view line)
{
    CommandLine cl;
    // Compared exactly: "/s" is not simple mode.
    const std::string_view start = line.substr(0, 2);
    if (start != "/S" && start != "/E") return cl;
    cl.mode = start == "/S" ? CommandLine::Mode::Simple : CommandLine::Mode::Download;
    // For "/E:2.10 setup.exe" the dot is at index 4 and the blank at 7, giving major 2, minor 10
    // and file "setup.exe".
    if (line.size() > 2 && line[2] == ':') {
        cl.hasVersion = true;
        const size_t point = line.find('.', 3);
        if (point == std::string_view::npos) {
            cl.syntaxError = true;
            return cl;
        }
        const size_t blank = line.find(' ', point + 1);
        if (blank == std::string_view::npos || !VersionPart(line.substr(3, point - 3), cl.major) ||
            !VersionPart(line.substr(point + 1, blank - point - 1), cl.minor)) {
            cl.syntaxError = true;
            return cl;
        }
        cl.fileName = std::string(line.substr(blank + 1));
        return cl;
    }
    // Without a version the file name starts after one separator character: "/S setup.exe" gives
    // "setup.exe", and "/S" alone gives an empty name.
    cl.fileName = line.size() > 3 ? std::string(line.substr(3)) : std::string();
    return cl;
}

// Joins the arguments with single spaces, so {"/S", "a.exe"} gives "/S a.exe".
std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) line += ' ';
        line += arguments[i];
    }
    return line;
}

} // namespace vl::updater
