// qnlc: builds the updater's files from readable sources and shows what is inside them.
//
//   qnlc task SOURCE OUTPUT            task file from a readable source (see below)
//   qnlc package [--zlib] FILE OUTPUT  download package of a file, raw or as a zlib stream
//   qnlc version MAJOR MINOR DATE TASKFILE OUTPUT   version.dat around a task file
//   qnlc variables OUTPUT NAME=VALUE...             a variables file
//   qnlc --dump FILE                   task file, package, version.dat or variables file
//
// A task source is lines of "key = value"; "#" starts a comment line. Header keys:
//   caption, port, request (URL), variables (file name), body (template; "\r\n" and "\\"
//   escapes), run-after, run-on-abandon, base, no-file-tasks (yes), steps (e.g. "2.30 2.41")
// Each "[entry]" line starts an entry with keys:
//   url, target, description, relative (yes), gate (major.minor.revision), zlib (yes),
//   folder (program, windows, system or temp), step (number, with a version list)

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "updater/TaskFile.h"

using namespace vl::updater;

namespace {

// Reads the file as binary into out. It returns false only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Truncates any existing file. The result is the stream state after the write.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Strips spaces, tabs and carriage returns, so sources with CRLF line ends parse like LF ones. For
// example, "  a b \r" becomes "a b". A line of only blanks becomes empty.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A backslash followed by r, n or t becomes CR, LF or tab. A backslash followed by any other
// character yields that character, so "\\\\" gives one backslash. A trailing lone backslash is
// kept as is. For example, "a\\r\\nb" becomes a, CR, LF, b.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool Number(const std::string& text, unsigned long max, unsigned long& value)
{
    // Only plain digits are accepted, so signs and spaces fail, though leading zeros pass. The
    // nine-digit cap keeps stoul below 1,000,000,000, so it can neither throw nor overflow before
    // the comparison with max.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    value = std::stoul(text);
    return value <= max;
}

// "2.41" or "2.41.13"
bool Version(const std::string& text, unsigned long& major, unsigned long& minor, unsigned long* revision)
{
    const size_t p1 = text.find('.');
    if (p1 == std::string::npos) return false;
    const size_t p2 = text.find('.', p1 + 1);
    // A null revision pointer demands exactly one dot, and a non-null one demands at least two.
    // Any further dot lands in the revision text and fails Number.
    if (!revision && p2 != std::string::npos) return false;
    if (revision && p2 == std::string::npos) return false;
    if (!Number(text.substr(0, p1), 255, major)) return false;
    // For "2.41.13", p1 is 1 and p2 is 4. This gives major 2 from "2", minor 41 from the four
    // characters' span "41", and revision 13 from "13". Major and minor may be at most 255, and
    // revision at most 65535.
    if (!Number(text.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1), 255, minor)) return false;
    return !revision || Number(text.substr(p2 + 1), 65535, *revision);
}

// Only these exact lowercase spellings count as yes. Anything else, "YES" included, is treated as
// no without an error.
bool Yes(const std::string& v) { return v == "yes" || v == "true" || v == "1"; }

// Reads the whole source in one pass and returns 0 on success or 1 after printing a message.
// Header keys are accepted only before the first "[entry]"; after that every key goes to the
// newest entry, so a header key placed there fails as an unknown entry key. A key given twice
// keeps its last value.
int CompileTask(const std::string& sourcePath, const std::string& outputPath)
{
    std::string source;
    if (!ReadFile(sourcePath, source)) {
        std::cerr << "qnlc: cannot read " << sourcePath << "\n";
        return 1;
    }
    TaskFile task;
    TaskHeader& h = task.header;
    TaskEntry* entry = nullptr;
    std::istringstream lines(source);
    int lineNumber = 0;
    // Reports the current lineNumber. After the loop this is the last line read, so the checks
    // after the loop point at the end of the source.
    auto fail = [&](const std::string& why) {
        std::cerr << sourcePath << ":" << lineNumber << ": " << why << "\n";
        return 1;
    };
    for (std::string raw; std::getline(lines, raw);) {
        ++lineNumber;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line == "[entry]") {
            task.entries.emplace_back();
            // Only this last entry is ever written through the pointer. It is taken again after
            // each emplace_back, so growth of the vector, which moves older entries, does not
            // leave it dangling.
            entry = &task.entries.back();
            continue;
        }
        // The split is at the first "=", so values may contain "=" themselves, as in a request URL
        // with a query string.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        unsigned long n = 0, major = 0, minor = 0, revision = 0;
        if (!entry) {
            if (key == "caption") h.caption = value;
            else if (key == "port") {
                // The bound 32767 keeps the value inside int16_t. Setting either port or request
                // turns on kServerRequest.
                if (!Number(value, 32767, n)) return fail("port must be 0 to 32767");
                h.port = int16_t(n);
                h.flags |= kServerRequest;
            } else if (key == "request") {
                h.requestUrl = value;
                h.flags |= kServerRequest;
            } else if (key == "variables") {
                h.variablesFile = value;
                h.flags |= kVariablesFile;
            } else if (key == "body") {
                h.bodyTemplate = Unescape(value);
                h.flags |= kPostBody;
            } else if (key == "run-after") {
                h.runAfter = value;
                h.flags |= kRunAfter;
            } else if (key == "run-on-abandon") {
                h.runOnAbandon = value;
                h.flags |= kRunOnAbandon;
            } else if (key == "base") {
                h.baseAddress = value;
                h.flags |= kBaseAddress;
            } else if (key == "no-file-tasks") {
                // Any value other than a yes leaves the flags unchanged, so this key can set
                // kNoFileTasks but never clear it.
                if (Yes(value)) h.flags |= kNoFileTasks;
            } else if (key == "steps") {
                // Versions are split on whitespace and appended in order, so a second "steps" line
                // adds to the list. For example, "2.30 2.41" gives steps {2,30} and {2,41}.
                // kVersionList is set even when the value is empty.
                std::istringstream words(value);
                for (std::string w; words >> w;) {
                    if (!Version(w, major, minor, nullptr)) return fail("bad step " + w);
                    task.steps.push_back(VersionStep{uint8_t(major), uint8_t(minor)});
                }
                h.flags |= kVersionList;
            } else return fail("unknown header key " + key);
        } else {
            if (key == "url") entry->url = value;
            else if (key == "target") entry->target = value;
            else if (key == "description") {
                entry->description = value;
                entry->flags |= kHasDescription;
            } else if (key == "relative") {
                if (Yes(value)) entry->flags |= kRelativeUrl;
            } else if (key == "zlib") {
                if (Yes(value)) entry->flags |= kZlibBody;
            } else if (key == "gate") {
                if (!Version(value, major, minor, &revision)) return fail("gate must be major.minor.revision");
                entry->flags |= kVersionGate;
                entry->requiredMajor = uint8_t(major);
                entry->requiredMinor = uint8_t(minor);
                entry->requiredRevision = uint16_t(revision);
            } else if (key == "folder") {
                // Each folder line ORs in one more bit, so two folder lines in one entry leave two
                // folder bits set.
                const uint16_t bit = value == "program" ? kInProgramFolder
                                     : value == "windows" ? kInWindowsFolder
                                     : value == "system"  ? kInSystemFolder
                                     : value == "temp"    ? kInTempFolder
                                                          : 0;
                if (!bit) return fail("folder must be program, windows, system or temp");
                entry->flags |= bit;
            } else if (key == "step") {
                // The bound 65535 keeps the value inside uint16_t. The dump shows an entry's step
                // only when the header has kVersionList.
                if (!Number(value, 65535, n)) return fail("bad step number");
                entry->step = uint16_t(n);
            } else return fail("unknown entry key " + key);
        }
    }
    // These checks run after all lines are read, so the order of keys in the source does not
    // matter. Variables require a body, and a body requires a port or request.
    if ((h.flags & kVariablesFile) && !(h.flags & kPostBody)) return fail("variables need a body");
    if ((h.flags & kPostBody) && !(h.flags & kServerRequest)) return fail("a body needs a request");
    std::string error;
    // When the result is empty, WriteTaskFile has put its reason in error, and that reason is
    // reported against the last line.
    const auto bytes = WriteTaskFile(task, &error);
    if (!bytes) return fail(error);
    if (!WriteFile(outputPath, *bytes)) {
        std::cerr << "qnlc: cannot write " << outputPath << "\n";
        return 1;
    }
    return 0;
}

bool Deflate(const std::string& in, std::string& out)
{
    // compressBound gives the worst-case output size. compress2 at level 9 then lowers size to the
    // real length of the zlib stream, to which the buffer is shrunk.
    uLongf size = compressBound(uLong(in.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                  uLong(in.size()), 9) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

// Shows CR and LF as \r and \n. Other control bytes and DEL become \xHH, so a tab prints as \x09.
// Bytes from 128 up, quotes and backslashes pass unchanged.
std::string Printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += char(c);
    }
    return out;
}

// The caption is always printed, and every other header field only when its flag bit is set.
// indent prefixes every line, which lets a version.dat nest its task two spaces in.
void DumpTask(const TaskFile& task, const std::string& indent)
{
    const TaskHeader& h = task.header;
    std::cout << indent << "task file\n" << indent << "  flags " << h.flags << "\n";
    std::cout << indent << "  caption \"" << Printable(h.caption) << "\"\n";
    if (h.flags & kServerRequest)
        std::cout << indent << "  request port " << h.port << " url \"" << Printable(h.requestUrl) << "\"\n";
    if (h.flags & kVariablesFile) std::cout << indent << "  variables \"" << Printable(h.variablesFile) << "\"\n";
    if (h.flags & kPostBody) std::cout << indent << "  body \"" << Printable(h.bodyTemplate) << "\"\n";
    if (h.flags & kRunAfter) std::cout << indent << "  run-after \"" << Printable(h.runAfter) << "\"\n";
    if (h.flags & kRunOnAbandon) std::cout << indent << "  run-on-abandon \"" << Printable(h.runOnAbandon) << "\"\n";
    if (h.flags & kBaseAddress) std::cout << indent << "  base \"" << Printable(h.baseAddress) << "\"\n";
    if (h.flags & kNoFileTasks) std::cout << indent << "  no file tasks\n";
    for (size_t i = 0; i < task.steps.size(); ++i)
        std::cout << indent << "  step " << i + 1 << ": " << int(task.steps[i].major) << "." << int(task.steps[i].minor)
                  << "\n";
    for (size_t i = 0; i < task.entries.size(); ++i) {
        const TaskEntry& e = task.entries[i];
        std::cout << indent << "  entry " << i + 1 << ": flags " << e.flags << " url \"" << Printable(e.url)
                  << "\" target \"" << Printable(e.target) << "\"";
        // The step is printed only under the header's kVersionList, even though every entry has a
        // step value.
        if (h.flags & kVersionList) std::cout << " step " << e.step;
        if (e.flags & kVersionGate)
            std::cout << " gate " << int(e.requiredMajor) << "." << int(e.requiredMinor) << "." << e.requiredRevision;
        if (e.flags & kHasDescription) std::cout << " description \"" << Printable(e.description) << "\"";
        std::cout << "\n";
    }
}

// Formats are tried in a fixed order: the "QNL" magic, then the "QNF" magic, then version.dat,
// then variables. The first match decides. A file shorter than three bytes simply fails both
// compares.
int Dump(const std::string& path)
{
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        std::cerr << "qnlc: cannot read " << path << "\n";
        return 1;
    }
    if (bytes.compare(0, 3, "QNL") == 0) {
        std::string error;
        const auto task = ParseTaskFile(bytes, &error);
        if (!task) {
            std::cerr << path << ": " << error << "\n";
            return 1;
        }
        DumpTask(*task, "");
        return 0;
    }
    if (bytes.compare(0, 3, "QNF") == 0) {
        uint32_t crc = 0;
        // CheckPackage fills crc, which is printed as eight hex digits. A damaged package still
        // prints its details, but the exit status is 1.
        const bool ok = CheckPackage(bytes, &crc);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", crc);
        std::cout << "package\n  length " << bytes.size() << "\n  crc " << hex << "\n  "
                  << (ok ? "intact" : "DAMAGED") << "\n";
        return ok ? 0 : 1;
    }
    // Besides parsing, a version.dat must be at least two bytes long and must hold a task file
    // that parses. Otherwise the bytes fall through to the variables check.
    if (const auto dat = ParseVersionDat(bytes); dat && bytes.size() >= 2) {
        std::string error;
        if (const auto task = ParseTaskFile(dat->taskFile, &error)) {
            std::cout << "version.dat\n  newest " << int(dat->major) << "." << int(dat->minor) << "\n  released \""
                      << Printable(dat->releaseDate) << "\"\n";
            DumpTask(*task, "  ");
            return 0;
        }
    }
    if (const auto vars = ParseVariables(bytes)) {
        std::cout << "variables file\n";
        for (const auto& [name, value] : *vars)
            std::cout << "  \"" << Printable(name) << "\" = \"" << Printable(value) << "\"\n";
        return 0;
    }
    std::cerr << path << ": not a file of the updater\n";
    return 1;
}

int Usage()
{
    std::cerr << "usage: qnlc task SOURCE OUTPUT\n"
                 "       qnlc package [--zlib] FILE OUTPUT\n"
                 "       qnlc version MAJOR MINOR DATE TASKFILE OUTPUT\n"
                 "       qnlc variables OUTPUT NAME=VALUE...\n"
                 "       qnlc --dump FILE\n";
    // Exit status 2 marks a malformed command line, apart from the status 1 used for failed reads,
    // writes and parses.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // args leaves out the program name. Each command needs an exact argument count, and any other
    // count falls through to Usage.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    if (command == "task" && args.size() == 3) return CompileTask(args[1], args[2]);
    if (command == "package" && (args.size() == 3 || (args.size() == 4 && args[1] == "--zlib"))) {
        // With --zlib at position 1 the input moves from args[1] to args[2]. The output is always
        // the last argument.
        const bool zlib = args.size() == 4;
        std::string body;
        if (!ReadFile(args[zlib ? 2 : 1], body)) {
            std::cerr << "qnlc: cannot read " << args[zlib ? 2 : 1] << "\n";
            return 1;
        }
        if (zlib) {
            std::string packed;
            if (!Deflate(body, packed)) {
                std::cerr << "qnlc: compression failed\n";
                return 1;
            }
            body = std::move(packed);
        }
        return WriteFile(args.back(), BuildPackage(body)) ? 0 : 1;
    }
    if (command == "version" && args.size() == 6) {
        unsigned long major = 0, minor = 0;
        // A major or minor outside 0 to 255 is treated as misuse, with exit 2.
        if (!Number(args[1], 255, major) || !Number(args[2], 255, minor)) return Usage();
        VersionDat dat;
        dat.major = uint8_t(major);
        dat.minor = uint8_t(minor);
        dat.releaseDate = args[3];
        std::string error;
        // The task file is parsed only to check it. The bytes embedded are the file's own bytes as
        // read, and DATE is stored exactly as given.
        if (!ReadFile(args[4], dat.taskFile) || !ParseTaskFile(dat.taskFile, &error)) {
            std::cerr << args[4] << ": not a task file " << error << "\n";
            return 1;
        }
        const auto bytes = WriteVersionDat(dat);
        // An empty result from WriteVersionDat gives exit 1 without a message.
        return bytes && WriteFile(args[5], *bytes) ? 0 : 1;
    }
    if (command == "variables" && args.size() >= 2) {
        Variables vars;
        // Pairs start at args[2], and none at all gives an empty variables file. Names are split
        // at the first "=" and kept as typed; only values are unescaped. Order is kept, and
        // duplicate names are not checked.
        for (size_t i = 2; i < args.size(); ++i) {
            const size_t eq = args[i].find('=');
            if (eq == std::string::npos) return Usage();
            vars.emplace_back(args[i].substr(0, eq), Unescape(args[i].substr(eq + 1)));
        }
        return WriteFile(args[1], WriteVariables(vars)) ? 0 : 1;
    }
    if (command == "--dump" && args.size() == 2) return Dump(args[1]);
    return Usage();
}
