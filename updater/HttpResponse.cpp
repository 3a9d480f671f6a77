#include "updater/HttpResponse.h"

namespace vl::updater {
namespace {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> HeaderField(std::string_view head, std::string_view name)
{
    // Every field follows a line end: the head's first line is the status line.
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        const size_t from = at + 2;
        if (head.substr(from, name.size()) != name) continue;
        const size_t valueFrom = from + name.size();
        const size_t end = head.find("\r\n", valueFrom);
        return std::string(TrimBlanks(head.substr(valueFrom, end == std::string_view::npos ? std::string_view::npos
                                                                                          : end - valueFrom)));
    }
    return std::nullopt;
}

std::optional<ResponseHead> TakeResponseHead(std::string& buffer, bool needLength, size_t& searched)
{
    ResponseHead result;
    // The blank line may have begun in the bytes searched before.
    const size_t end = buffer.find("\r\n\r\n", searched > 3 ? searched - 3 : 0);
    if (end == std::string::npos) {
        searched = buffer.size();
        if (buffer.size() <= kMaxHeaderBytes) return std::nullopt;
        return result;   // Unexpected
    }
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);
    // The code in a status line such as "HTTP/1.1 200 OK".
    const std::string status = head.size() >= 12 ? head.substr(9, 3) : std::string();
    if (status == "200") {
        if (needLength) {
            const auto length = HeaderField(head, "Content-Length:");
            // Digits only, and within what a package may sensibly be.
            if (!length || length->empty() || length->size() > 12 ||
                length->find_first_not_of("0123456789") != std::string::npos)
                return result;
            result.contentLength = std::stoull(*length);
            if (result.contentLength > kMaxContentLength) return result;
        }
        result.answer = ResponseHead::Answer::Ok;
    } else if (status == "302") {
        auto location = HeaderField(head, "Location:");
        if (!location || location->empty()) return result;
        result.location = std::move(*location);
        result.answer = ResponseHead::Answer::Redirect;
    } else if (status == "404") {
        result.answer = ResponseHead::Answer::NotFound;
    }
    return result;
}

} // namespace vl::updater
