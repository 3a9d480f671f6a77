#pragma once
// The escaping of the suite's own line-based text files (settings store, registry file):
// a backslash introduces "\\", "\n", "\r", "\t", "\"" and "\e" (an "=" inside a key).

#include <string>
#include <string_view>

namespace vl {

inline std::string EscapeLine(std::string_view s, bool escapeEquals = false)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '=':
            out += escapeEquals ? "\\e" : "=";
            break;
        default: out += c;
        }
    }
    return out;
}

inline std::string UnescapeLine(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[++i];
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n == 'e' ? '=' : n;
    }
    return out;
}

// The lines of the suite's path lists (the lock list, the exclusion list), which hold one path or
// name per line as it stands. A path holding CR or LF would split into two lines, so such a
// line is written as "\" followed by the text with "%", CR and LF as "%25", "%0D" and "%0A".
// Every other line stays as it always was: a list line is a drive path ("c:\...") or a bare
// name, and neither starts with "\" (a name cannot hold one), so every list written before
// reads as it did. A path that does start with "\" is escaped too, so it reads back unchanged.
inline std::string EncodeListLine(std::string_view text)
{
    if (text.find_first_of("\r\n") == std::string_view::npos && (text.empty() || text.front() != '\\'))
        return std::string(text);
    std::string out = "\\";
    for (char c : text) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string DecodeListLine(std::string_view line)
{
    if (line.empty() || line.front() != '\\') return std::string(line);
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '%' && i + 2 < line.size() && hex(line[i + 1]) >= 0 && hex(line[i + 2]) >= 0) {
            out += char(hex(line[i + 1]) * 16 + hex(line[i + 2]));
            i += 2;
        } else {
            out += line[i];
        }
    }
    return out;
}

// Splits text into lines at LF, dropping a CR before it.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

} // namespace vl
