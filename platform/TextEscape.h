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
