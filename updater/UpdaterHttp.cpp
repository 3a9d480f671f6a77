// The HTTP exchange: one connection per request, a 15-second inactivity deadline renewed
// by every block, redirects followed with a new connection.

#include "platform/FileSystem.h"
#include "updater/HttpResponse.h"
#include "platform/Text.h"
#include "updater/Updater.h"

namespace vl::updater {
namespace {

// Used for an unexpected response and also once an exchange exceeds kMaxRedirects.
const char* const kUnexpected = "There was an unexpected error with communicating with the Server.";
const char* const kNotAvailable =
    "The required file is not available.  Please consult the software's website for assistance.";

// Redirects one exchange follows before it gives up: a server that sends the updater round in
// a circle would otherwise keep it busy for ever.
constexpr int kMaxRedirects = 10;

} // namespace

std::optional<std::string> SplitUrl(std::string& url, UrlPart which)
{
    if (url.size() >= 7 && ToUpper(url.substr(0, 7)) == "HTTP://") url.erase(0, 7);
    const size_t slash = url.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return which == UrlPart::Host ? url.substr(0, slash) : url.substr(slash);
}

std::string BuildGetRequest(std::string_view host, std::string_view path)
{
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: " + std::string(host) +
           "\r\nConnection: keep -alive\r\n\r\n";
}

// Content-Length counts the body's bytes exactly as they are appended.
std::string BuildPostRequest(std::string_view host, std::string_view path, std::string_view body)
{
    return "POST " + std::string(path) + " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nHost: " +
           std::string(host) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// Repeats the exchange until the stored package passes CheckPackage, deleting the temporary file
// before each new try. The first two failures retry silently; from the third, each retry needs the
// user's yes.
void Updater::DownloadFile()
{
    TaskEntry& entry = task_.entries[size_t(index_ - 1)];
    for (;;) {
        Exchange(kFileDownload);
        if (StorePackage(entry)) return;
        ++fileDownloadRetry_;
        if (fileDownloadRetry_ > 2 &&
            !ctx_.messages.AskQuestion("The current file has failed to download correctly " +
                                           std::to_string(fileDownloadRetry_) +
                                           " times now.\r\n\r\nDid you want to retry again or cancel the process?",
                                       "Download Error"))
            throw Quit{false};
        platform::DeleteFile(entry.tempFile);
    }
}

void Updater::PostData()
{
    Exchange(kServer);
}

// Waits until any earlier connection is fully closed, then resets the response state so nothing
// from the last exchange carries over. A Connect error is not reported itself: the wait for the
// connected state runs to the deadline and then asks whether to reconnect, which starts over from
// closing.
void Updater::ConnectSocket(const std::string& host, long port)
{
    for (;;) {
        while (socket_->state() != sckClosed) {
            socket_->CloseSck();
            Wait();
        }
        try {
            socket_->SetRemoteHost(host);
            socket_->SetRemotePort(port);
        } catch (const SocketException&) {
            Fail("The server port of the task file is not valid: " + std::to_string(port));
        }
        headerParsed_ = false;
        done_ = false;
        failure_ = Failure::None;
        response_.clear();
        headSearched_ = 0;
        try {
            socket_->Connect();
        } catch (const SocketException&) {
            // Left to the deadline: the user decides whether to try again.
        }
        deadline_ = ctx_.clock.ElapsedSeconds() + ctx_.deadlineSeconds;
        bool retry = false;
        while (socket_->state() != sckConnected) {
            Wait();
            if (ctx_.clock.ElapsedSeconds() > deadline_) {
                if (!ctx_.messages.AskQuestion("There appears to be a problem connecting to the remote host.\r\n\r\n"
                                               "Click Yes to reconnect or No to exit.",
                                               "Connection Fail"))
                    throw Quit{false};
                retry = true;
                break;
            }
        }
        if (!retry) return;
    }
}

// Each pass connects, sends and waits. A No to the timeout question reconnects and sends the same
// request again. A redirect has already rewritten the URL, so the loop reconnects to the new
// place, at most kMaxRedirects times.
void Updater::Exchange(RequestKind kind)
{
    int redirects = 0;
    for (;;) {
        // Held by reference because SplitUrl strips the scheme from it and a redirect rewrites
        // this same URL.
        std::string& url = kind == kFileDownload ? task_.entries[size_t(index_ - 1)].url : task_.header.requestUrl;
        const auto host = SplitUrl(url, UrlPart::Host);
        const auto path = SplitUrl(url, UrlPart::Path);
        if (!host || !path) Fail("Unable to interpret host details");
        ConnectSocket(*host, kind == kFileDownload ? long(ctx_.downloadPort) : long(task_.header.port));
        // Set after connecting; the data handler may change it to kRedirected, which is how this
        // loop learns of a redirect.
        kind_ = kind;

        const bool post = kind == kServer && (task_.header.flags & kPostBody);
        const std::string request = post ? BuildPostRequest(*host, *path, body_) : BuildGetRequest(*host, *path);
        // Restarted for the response; every arriving block renews it again.
        deadline_ = ctx_.clock.ElapsedSeconds() + ctx_.deadlineSeconds;
        try {
            socket_->SendData(request);
        } catch (const SocketException&) {
            // The connection went again; the deadline below lets the user restart.
        }

        bool restart = false;
        while (!done_) {
            Wait();
            if (done_) break;
            if (ctx_.clock.ElapsedSeconds() > deadline_) {
                const Answer answer = ctx_.asker.AskYesNoCancel(
                    "There appears to be a problem communicating with the remote host, the host has not responded in "
                    "a while.\r\n\r\nClick Yes to wait a bit longer, or No to restart this process, or Cancel to quit.",
                    "Communication Fail");
                if (answer == Answer::Cancel) throw Quit{false};
                if (answer == Answer::No) {
                    restart = true;
                    break;
                }
                // Yes grants another full deadline period and keeps waiting.
                deadline_ = ctx_.clock.ElapsedSeconds() + ctx_.deadlineSeconds;
            }
        }
        if (restart) continue;
        // Messages are shown here, outside the socket's notification, so no dialog runs
        // inside the event that found the problem.
        if (failure_ == Failure::NotFound) Fail(kNotAvailable);
        if (failure_ == Failure::Unexpected) Fail(kUnexpected);
        if (kind_ == kRedirected) {
            if (++redirects > kMaxRedirects) Fail(kUnexpected);
            continue;
        }
        return;
    }
}

void Updater::DataArrival(long bytesTotal)
{
    Net_DataArrival(bytesTotal);
}

// Accumulates blocks in response_ and parses the head once; headSearched_ lets TakeResponseHead
// resume where it stopped. After the head, a download is complete when the bytes held reach the
// announced length.
void Updater::Net_DataArrival(long /*bytesTotal*/)
{
    // Blocks after completion are ignored so a finished response is not changed.
    if (done_) return;
    deadline_ = ctx_.clock.ElapsedSeconds() + ctx_.deadlineSeconds;
    std::string block;
    socket_->GetData(block);
    response_ += block;

    auto finish = [this](Failure failure) {
        failure_ = failure;
        done_ = true;
        socket_->CloseSck();
    };

    if (!headerParsed_) {
        const auto head = TakeResponseHead(response_, kind_ == kFileDownload, headSearched_);
        if (!head) return;
        headerParsed_ = true;
        switch (head->answer) {
        case ResponseHead::Answer::Ok:
            // A server request is complete with its head; its body is not read.
            if (kind_ == kServer) return finish(Failure::None);
            expected_ = head->contentLength;
            break;
        case ResponseHead::Answer::Redirect:
            // The new location replaces the URL that Exchange reads on its next pass.
            if (kind_ == kFileDownload)
                task_.entries[size_t(index_ - 1)].url = head->location;
            else
                task_.header.requestUrl = head->location;
            kind_ = kRedirected;
            return finish(Failure::None);
        case ResponseHead::Answer::NotFound:
            return finish(Failure::NotFound);
        case ResponseHead::Answer::Unexpected:
            return finish(Failure::Unexpected);
        }
    }
    if (kind_ == kServer) return;
    if (!Simple()) {
        // Example: 30,000 of 120,000 bytes shows 25%. With no announced length it shows 100%, and
        // the next check ends the download at once.
        ctx_.model.filePercent = expected_ > 0 ? int(std::min<uint64_t>(response_.size() * 100 / expected_, 100)) : 100;
        ctx_.model.Changed();
    }
    // More than announced means a damaged package; the package check will say so.
    if (response_.size() >= expected_) {
        done_ = true;
        socket_->CloseSck();
    }
}

} // namespace vl::updater
