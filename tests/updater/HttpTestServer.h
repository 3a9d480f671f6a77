#pragma once
// A small HTTP server for the updater's tests: loopback only, one connection at a time
// (the updater never opens two), scripted answers per path, every request recorded byte
// for byte. It stops by itself after a minute so a stuck test cannot keep it alive.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {

struct ServedResponse {
    std::vector<std::string> blocks;   // sent one after another
    int pauseMs = 0;                   // pause before every block after the first
    bool holdOpen = false;             // after the last block, keep the connection until the client closes

    static ServedResponse Ok(const std::string& body);
    static ServedResponse Status(const std::string& statusLine, const std::string& extraHeaders = {});
    static ServedResponse Redirect(const std::string& location);
};

class HttpTestServer {
public:
    // Port 0 takes a free port below 32768. An address of "" picks a random 127.x.y.z for port 80, so
    // that the real updater (which always downloads from port 80) can reach it.
    explicit HttpTestServer(const std::string& address = "127.0.0.1", uint16_t port = 0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Ok() const { return listener_ >= 0; }
    const std::string& Error() const { return error_; }
    const std::string& Address() const { return address_; }
    uint16_t Port() const { return port_; }

    // Answers for a path, used in order; the last one answers every later request.
    void Route(const std::string& path, std::vector<ServedResponse> responses);
    std::vector<std::string> Requests() const;
    int Hits(const std::string& path) const;

private:
    void Loop();
    void Serve(int client);

    std::string address_;
    uint16_t port_ = 0;
    int listener_ = -1;
    std::string error_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<ServedResponse>> routes_;
    std::map<std::string, int> hits_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace vl::test
