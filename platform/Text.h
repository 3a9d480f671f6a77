#pragma once
// Case changes of the suite touch ASCII letters only, so UTF-8 names survive them.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// Appends a number in decimal, for texts built in place.
inline void AppendDecimal(std::string& out, uint64_t value)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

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

// Length of the well-formed UTF-8 sequence that starts at `i` (1 to 4), or 0 when the bytes
// there are none (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
// Names from the disk and texts from data files are bytes and need not be UTF-8.
inline size_t Utf8SequenceAt(std::string_view s, size_t i)
{
    const auto byte = [&s](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b0 = byte(i);
    if (b0 < 0x80) return 1;
    const auto tail = [&byte](size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    if (b0 >= 0xC2 && b0 <= 0xDF) return tail(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned b1 = byte(i + 1);
        const bool second = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)    // no overlong form
                            : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)    // no surrogate
                                         : tail(i + 1);
        return second && tail(i + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned b1 = byte(i + 1);
        const bool second = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)    // no overlong form
                            : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)    // nothing past U+10FFFF
                                         : tail(i + 1);
        return second && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

inline bool IsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

inline std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace vl
