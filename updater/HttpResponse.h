#pragma once
// The head of an HTTP answer as the updater reads it: the status code, and for a download its
// "Content-Length:", for a redirect its "Location:". Header names are matched as written,
// letter case included, and only at the start of a line, so a name inside another field
// ("X-Content-Length:") or inside a value is never taken for it. Blanks around a value are
// not part of it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl::updater {

// Limits: a server that announces more, or whose head never ends, is refused instead of
// being allowed to exhaust memory.
inline constexpr uint64_t kMaxContentLength = 512ull * 1024 * 1024;
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;

struct ResponseHead {
    enum class Answer {
        Ok,           // 200
        Redirect,     // 302 with a Location
        NotFound,     // 404
        Unexpected,   // anything else, or a 200 or 302 without what it needs
    };
    Answer answer = Answer::Unexpected;
    uint64_t contentLength = 0;   // an Ok answer read with needLength
    std::string location;         // a Redirect
};

// The value of the header field `name` (with its colon), at the start of a line after the
// status line; none when there is no such line.
std::optional<std::string> HeaderField(std::string_view head, std::string_view name);

// Once `buffer` holds the whole head (up to the blank line that ends it), removes the head
// and the blank line from the buffer, which keeps the body bytes that came with them, and
// returns what the head says; none while it is incomplete. A head that passes
// kMaxHeaderBytes without ending is Unexpected. With needLength an Ok answer must announce
// its length in decimal digits, at most kMaxContentLength. `searched` is how much of the
// buffer earlier calls looked through (0 for a new answer): a head that arrives a byte at a
// time is then searched once, not once per byte.
std::optional<ResponseHead> TakeResponseHead(std::string& buffer, bool needLength, size_t& searched);

} // namespace vl::updater
