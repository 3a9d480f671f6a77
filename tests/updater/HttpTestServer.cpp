/*
 * Serves scripted HTTP answers on its own thread for tests. The constructor binds a listening
 * socket, retrying with fresh random ports or addresses, then starts Loop, which accepts one
 * client at a time and hands it to Serve. Serve reads a request up to its announced body length,
 * records it, picks the answer for its path by how often that path was hit, and writes the
 * answer's blocks with optional pauses. Route, Requests and Hits share the route table, hit counts
 * and request log with that thread under one mutex, and the atomic stop flag lets the destructor
 * end the thread.
 */
#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace vl::test {
namespace {

constexpr auto kLifetime = std::chrono::seconds(60);

bool WaitReadable(int fd, int ms)
{
    // True on readable data and also on a peer close or error; callers tell these apart with recv.
    pollfd p {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

ServedResponse ServedResponse::Ok(const std::string& body)
{
    return ServedResponse{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

ServedResponse ServedResponse::Status(const std::string& statusLine, const std::string& extraHeaders)
{
    return ServedResponse{{statusLine + "\r\n" + extraHeaders + "Content-Length: 0\r\n\r\n"}};
}

ServedResponse ServedResponse::Redirect(const std::string& location)
{
    return Status("HTTP/1.1 302 Found", "Location: " + location + "\r\n");
}

HttpTestServer::HttpTestServer(const std::string& address, uint16_t port)
{
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 20 && listener_ < 0; ++attempt) {
        address_ = address;
        // A port a task file can name too (its port field is signed 16-bit).
        port_ = port != 0 ? port : uint16_t(20000 + random() % 12000);
        if (address_.empty()) {
            address_ = "127." + std::to_string(1 + random() % 254) + "." + std::to_string(1 + random() % 254) + "." +
                       std::to_string(1 + random() % 254);
            port_ = 80;
        }
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 8) != 0) {
            error_ = "cannot listen on " + address_ + ":" + std::to_string(port_) + ": " + std::strerror(errno);
            ::close(s);
            // A port the caller named is never swapped for another, so one failure ends the
            // attempts and error_ keeps the reason.
            if (port != 0) break;
            continue;
        }
        socklen_t length = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        listener_ = s;
    }
    if (listener_ >= 0) thread_ = std::thread([this] { Loop(); });
}

HttpTestServer::~HttpTestServer()
{
    // stop_ is set first so Loop's 50 ms polls notice it; the listener is closed only after the
    // join, so the thread never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void HttpTestServer::Route(const std::string& path, std::vector<ServedResponse> responses)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(responses);
}

std::vector<std::string> HttpTestServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int HttpTestServer::Hits(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void HttpTestServer::Loop()
{
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        if (!WaitReadable(listener_, 50)) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Each connection is served to the end before the next accept, so requests are never
        // handled concurrently.
        Serve(client);
        ::close(client);
    }
}

void HttpTestServer::Serve(int client)
{
    // The request: header, then as many body bytes as it announces.
    std::string request;
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    // idle counts only timeouts and is never reset, so a client gets 100 × 50 ms = 5 s of silence
    // in total before the request is dropped unrecorded.
    for (int idle = 0; !stop_ && idle < 100;) {
        if (!WaitReadable(client, 50)) {
            ++idle;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, size_t(n));
        // Found once; wanted then becomes the header length plus 4 plus any Content-Length, e.g. a
        // 120-byte header announcing 30 gives 154.
        if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const size_t at = request.find("Content-Length: ");
            wanted = headerEnd + 4;
            // The name is matched case-sensitively and only counts before the blank line, so body
            // text containing it is ignored.
            if (at != std::string::npos && at < headerEnd) wanted += std::stoul(request.substr(at + 16));
        }
        if (headerEnd != std::string::npos && request.size() >= wanted) break;
    }
    if (headerEnd == std::string::npos) return;
    const size_t p1 = request.find(' ');
    const size_t p2 = request.find(' ', p1 + 1);
    // The second word of the request line, e.g. "/files/a.qnf" from "GET /files/a.qnf HTTP/1.1",
    // query string included.
    const std::string path = request.substr(p1 + 1, p2 - p1 - 1);

    ServedResponse response = ServedResponse::Status("HTTP/1.1 404 Not Found");
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // hit is the count before this request, so the first request gets answer 0; once the list
        // runs out the last repeats, e.g. a third request to a two-answer route gets answer 1.
        const int hit = hits_[path]++;
        auto it = routes_.find(path);
        if (it != routes_.end() && !it->second.empty())
            response = it->second[std::min(size_t(hit), it->second.size() - 1)];
    }
    for (size_t i = 0; i < response.blocks.size() && !stop_; ++i) {
        if (i > 0 && response.pauseMs > 0) {
            // A closed client ends the pause early.
            if (WaitReadable(client, response.pauseMs)) {
                char probe;
                if (::recv(client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return;
            }
        }
        const std::string& block = response.blocks[i];
        // MSG_NOSIGNAL turns a write to a closed client into an error return instead of SIGPIPE.
        if (::send(client, block.data(), block.size(), MSG_NOSIGNAL) < 0) return;
    }
    if (!response.holdOpen) return;
    while (!stop_) {
        if (!WaitReadable(client, 50)) continue;
        char buffer[256];
        if (::recv(client, buffer, sizeof buffer, 0) <= 0) return;
    }
}

} // namespace vl::test
