#pragma once
// Case changes of the suite touch ASCII letters only, so UTF-8 names survive them.

#include <string>
#include <string_view>

namespace vl {

inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline std::string ToUpper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = ToUpperAscii(c);
    return out;
}

inline std::string ToLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = ToLowerAscii(c);
    return out;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
    return true;
}

inline std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace vl
