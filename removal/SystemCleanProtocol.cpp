/*
 * Writes and reads the text between the suite and the helper: SystemRequestText and
 * ParseSystemRequest for the request, SystemResultLine, SystemJournalLine and ParseSystemResults
 * for the answers. Both readers split with SplitLines, which refuses a last line without "\n", and
 * take fields with Field, the path always being all that follows the fixed fields, so it may hold
 * spaces. EscapeSystemPath and UnescapeSystemPath agree on uppercase %XX for control bytes, DEL
 * and "%"; the reader also takes lowercase hex. Parsing is all or nothing: one bad line refuses
 * the whole text.
 */
#include "removal/SystemCleanProtocol.h"

#include <charconv>

namespace vl::removal {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// -1 for anything but a hex digit, in either case.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value)
{
    // The whole field must be the number: "12x", a value too large for Number, or a sign an
    // unsigned Number cannot take all fail.
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits off the field before the next space: "a b c" -> "a", rest "b c".
std::string_view Field(std::string_view& rest)
{
    const size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    // With no space left the rest becomes empty, so a missing field reads as empty and fails
    // ReadNumber.
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

struct Line {
    std::string_view text;
    size_t number = 0;
};

// The lines of a text that ends each of them with "\n"; false when the last one does not.
bool SplitLines(std::string_view text, std::vector<Line>& lines)
{
    size_t start = 0, number = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) return false;
        // Numbers count from 1, as error messages give them; an empty text yields no lines and is
        // accepted here.
        lines.push_back({text.substr(start, end - start), ++number});
        start = end + 1;
    }
    return true;
}

std::optional<SystemFileRequest> ParseFile(std::string_view rest, std::string& why)
{
    SystemFileRequest file;
    // Fields in the order SystemRequestText writes them; everything after the owner, spaces
    // included, is the path.
    if (!ReadNumber(Field(rest), file.id.device) || !ReadNumber(Field(rest), file.id.inode) ||
        !ReadNumber(Field(rest), file.owner)) {
        why = "a file needs its device, inode and owner as numbers";
        return std::nullopt;
    }
    std::optional<std::string> path = UnescapeSystemPath(rest);
    // An empty path, as in "file 1 2 3 " with nothing after, is refused along with a bad escape.
    if (!path || path->empty()) {
        why = "a file needs its path, with only %XX escapes and no NUL";
        return std::nullopt;
    }
    file.path = std::move(*path);
    return file;
}

std::optional<SystemKept> KeptOfWord(std::string_view word, int& error)
{
    for (SystemKept why : {SystemKept::Outside, SystemKept::Gone, SystemKept::Replaced, SystemKept::LinkOnPath,
                           SystemKept::NotAFile, SystemKept::OwnerChanged, SystemKept::InUse, SystemKept::Recent})
        if (word == SystemKeptWord(why)) return why;
    // Failed is written "failed-<errno>": "failed-13" gives Failed with error 13, while a bare
    // "failed" reads as nothing.
    if (word.starts_with("failed-") && ReadNumber(word.substr(7), error)) return SystemKept::Failed;
    return std::nullopt;
}

} // namespace

std::string EscapeSystemPath(std::string_view path)
{
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Only control bytes, DEL and "%" are escaped; spaces and bytes above 0x7F pass as they
        // are. "a%b" becomes "a%25b", a newline "%0A".
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<std::string> UnescapeSystemPath(std::string_view text)
{
    std::string path;
    path.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A raw control byte or DEL is refused, since the writer never sends one unescaped.
        if (byte < 0x20 || byte == 0x7F) return std::nullopt;
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // Two hex digits must follow, so "%4" at the end is refused; %00 is refused too, so no
        // path carries a NUL.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // "%41" gives 4 × 16 + 1 = 65, "A".
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string SystemRequestText(const SystemRequest& request)
{
    std::string text = "method delete\n";
    for (const SystemFileRequest& file : request.files)
        text += "file " + std::to_string(file.id.device) + " " + std::to_string(file.id.inode) + " " +
                std::to_string(file.owner) + " " + EscapeSystemPath(file.path) + "\n";
    if (request.journalVacuum) text += "journal-vacuum\n";
    return text;
}

std::optional<SystemRequest> ParseSystemRequest(std::string_view text, std::string& error)
{
    std::vector<Line> lines;
    if (!SplitLines(text, lines)) {
        error = "the input ends in the middle of a line";
        return std::nullopt;
    }
    // Another method gets its own message, so a caller asking for one learns system files are only
    // deleted.
    if (lines.empty() || lines.front().text != "method delete") {
        error = lines.empty() || lines.front().text.starts_with("method ")
                    ? "line 1: the method must be \"delete\": system files are deleted for good, never sent to a Trash"
                    : "line 1: the input must begin with \"method delete\"";
        return std::nullopt;
    }
    SystemRequest request;
    for (size_t i = 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::string why;
        std::string_view rest = line.text;
        const std::string_view keyword = Field(rest);
        // The length check comes first, so an overlong line is refused whatever it says.
        if (line.text.size() > kSystemLineLimit) {
            why = "the line is longer than " + std::to_string(kSystemLineLimit) + " bytes";
        } else if (request.journalVacuum) {
            why = "nothing may follow \"journal-vacuum\"";
        } else if (keyword == "file") {
            if (request.files.size() == kSystemFileLimit) why = "more than " + std::to_string(kSystemFileLimit) + " files";
            else if (auto file = ParseFile(rest, why)) request.files.push_back(std::move(*file));
        } else if (line.text == "journal-vacuum") {
            request.journalVacuum = true;
        } else {
            // The echoed keyword is cut to 40 bytes and escaped, so the message stays one bounded
            // line.
            why = "unknown request \"" + EscapeSystemPath(keyword.substr(0, 40)) + "\"";
        }
        if (!why.empty()) {
            error = "line " + std::to_string(line.number) + ": " + why;
            return std::nullopt;
        }
    }
    return request;
}

std::string_view SystemKeptWord(SystemKept why)
{
    switch (why) {
    case SystemKept::Outside: return "outside";
    case SystemKept::Gone: return "gone";
    case SystemKept::Replaced: return "replaced";
    case SystemKept::LinkOnPath: return "link";
    case SystemKept::NotAFile: return "not-a-file";
    case SystemKept::OwnerChanged: return "owner";
    case SystemKept::InUse: return "open";
    case SystemKept::Recent: return "recent";
    // Failed falls through to the bare word; SystemResultLine adds the error number.
    case SystemKept::Failed: break;
    }
    return "failed";
}

std::string SystemResultLine(const SystemFileResult& result)
{
    // A deleted line's second field is the size; a kept line's is the reason word,
    // "failed-<errno>" for Failed.
    if (result.deleted) return "deleted " + std::to_string(result.bytes) + " " + EscapeSystemPath(result.path) + "\n";
    std::string word(SystemKeptWord(result.why));
    if (result.why == SystemKept::Failed) word += "-" + std::to_string(result.error);
    return "kept " + word + " " + EscapeSystemPath(result.path) + "\n";
}

std::string SystemJournalLine(const SystemJournalResult& result)
{
    if (result.ran) return "journal " + std::to_string(result.freed) + "\n";
    // The failure text is escaped like a path, so any control byte in it stays inside one line.
    return "journal-failed " + EscapeSystemPath(result.failure) + "\n";
}

std::optional<SystemResults> ParseSystemResults(std::string_view text)
{
    std::vector<Line> lines;
    // Without "ready" first the helper is taken not to have run; output not ending in "\n", as
    // from a helper cut off mid-line, is refused too.
    if (!SplitLines(text, lines) || lines.empty() || lines.front().text != "ready") return std::nullopt;
    SystemResults results;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view rest = lines[i].text;
        const std::string_view keyword = Field(rest);
        if (keyword == "deleted" || keyword == "kept") {
            SystemFileResult result;
            result.deleted = keyword == "deleted";
            const std::string_view second = Field(rest);
            // The second field is a byte count for deleted lines and a reason word for kept ones;
            // both it and the path must read for the line to count.
            const bool read = result.deleted ? ReadNumber(second, result.bytes) : [&] {
                const auto why = KeptOfWord(second, result.error);
                if (why) result.why = *why;
                return why.has_value();
            }();
            std::optional<std::string> path = UnescapeSystemPath(rest);
            if (!read || !path) return std::nullopt;
            result.path = std::move(*path);
            results.files.push_back(std::move(result));
        } else if (keyword == "journal" && !results.journal) {
            SystemJournalResult journal;
            journal.ran = true;
            if (!ReadNumber(rest, journal.freed)) return std::nullopt;
            results.journal = journal;
        } else if (keyword == "journal-failed" && !results.journal) {
            std::optional<std::string> failure = UnescapeSystemPath(rest);
            if (!failure) return std::nullopt;
            results.journal = SystemJournalResult{false, 0, std::move(*failure)};
        } else {
            return std::nullopt;
        }
    }
    return results;
}

} // namespace vl::removal
