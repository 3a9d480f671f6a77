// CSocketMaster over real loopback sockets, with the peer played by plain POSIX calls.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "QtApp.h"
#include "support/ScriptedMessages.h"
#include "updater/CSocketMaster.h"
#include "updater/QtEventPump.h"
#include "updater/modSocketMaster.h"

using namespace vl::updater;

namespace {

// Records every callback for later checks; onArrival and onRequest let a test act inside the
// callback itself, as the accept and UDP tests do.
struct Recorder : CSocketMasterEvents {
    std::vector<std::string> events;
    std::vector<long> arrivals;
    std::vector<std::pair<long, long>> progress;
    std::vector<long> requests;
    std::function<void(long)> onArrival;
    std::function<void(long)> onRequest;
    bool display = false;
    void CloseSck() override { events.push_back("CloseSck"); }
    void Connect() override { events.push_back("Connect"); }
    void ConnectionRequest(long id) override
    {
        requests.push_back(id);
        if (onRequest) onRequest(id);
    }
    void DataArrival(long total) override
    {
        arrivals.push_back(total);
        if (onArrival) onArrival(total);
    }
    void Error(long number, const std::string&, long, const std::string& source, const std::string&, long,
               bool& cancelDisplay) override
    {
        // cancelDisplay is left untouched unless display is set, so a test gets a message box only
        // when it asks for one.
        if (display) cancelDisplay = false;
        events.push_back("Error " + std::to_string(number) + " " + source);
    }
    void SendComplete() override { events.push_back("SendComplete"); }
    void SendProgress(long sent, long remaining) override { progress.emplace_back(sent, remaining); }
};

// A plain listening socket on 127.0.0.1 for the peer's side.
struct Peer {
    int listener = -1;
    int port = 0;
    int client = -1;
    // Binding port 0 on loopback lets the kernel pick a free port, which getsockname reads back.
    Peer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 4);
        socklen_t n = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Peer()
    {
        if (client >= 0) ::close(client);
        ::close(listener);
    }
    // Call only once the socket under test reports connected; the kernel has then completed the
    // handshake and queued the connection, so this returns at once.
    void AcceptClient() { client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
    void Send(const std::string& s) { ::send(client, s.data(), s.size(), MSG_NOSIGNAL); }
};

// QtAppFirst is a base, so it is built before pump and master and the QCoreApplication exists
// before the event pump's timer is created.
class SocketTest : public ::testing::Test, private vl::test::QtAppFirst {
protected:

    // Runs events until the condition holds; false after thirty seconds, which only a machine under heavy load comes near.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Each round blocks until some event is processed, then tests the condition again.
            pump.WaitForEvents();
        }
        return true;
    }

    // Connects `s` to the peer on the loopback address and has the peer take the connection.
    ::testing::AssertionResult Connected(CSocketMaster& s, Peer& peer)
    {
        s.Connect("127.0.0.1", std::to_string(peer.port));
        if (!PumpUntil([&] { return s.state() == sckConnected; }))
            return ::testing::AssertionFailure() << "not connected, state " << s.state();
        peer.AcceptClient();
        return ::testing::AssertionSuccess();
    }

    // Gives the error number of a thrown SocketException, or 0 when the call returns normally;
    // other exception types propagate.
    long RaisedNumber(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const SocketException& e) {
            return e.Number;
        }
        return 0;
    }

    QtEventPump pump;
    modSocketMaster master;
};

} // namespace

TEST_F(SocketTest, DottedAddressConnectsWithoutResolving)
{
    Peer peer;
    CSocketMaster s(master);
    Recorder r;
    s.SetEvents(&r);
    EXPECT_EQ(RaisedNumber([&] { s.SendData(std::string("x")); }), sckBadState) << "SendData before connecting";
    s.SetRemoteHost("127.0.0.1");
    s.SetRemotePort(peer.port);
    // With no arguments Connect uses the host and port set just before.
    s.Connect();
    EXPECT_EQ(s.state(), sckConnecting) << "a dotted address goes from 0 straight to 6";
    ASSERT_TRUE(PumpUntil([&] { return s.state() == sckConnected; }));
    // Connecting raises exactly one event, Connect.
    EXPECT_EQ(r.events, std::vector<std::string>{"Connect"});
    EXPECT_EQ(s.RemoteHostIP(), "127.0.0.1");
    EXPECT_GT(s.LocalPort(), 0);
    // While connected, reconnecting and changing the remote port are refused with sckInvalidOp, an
    // empty SocketValue with sckUnsupported and a negative length with sckInvalidArg.
    EXPECT_EQ(RaisedNumber([&] { s.Connect(); }), sckInvalidOp) << "Connect while connected";
    EXPECT_EQ(RaisedNumber([&] { s.SetRemotePort(1); }), sckInvalidOp);
    EXPECT_EQ(RaisedNumber([&] { s.SendData(SocketValue{}); }), sckUnsupported);
    std::string data;
    EXPECT_EQ(RaisedNumber([&] { s.GetData(data, -1); }), sckInvalidArg);
    s.CloseSck();
    EXPECT_EQ(s.state(), sckClosed);
    EXPECT_EQ(s.SocketHandle(), -1);
}

TEST_F(SocketTest, HostNameIsResolvedOffTheThread)
{
    Peer peer;
    CSocketMaster s(master);
    s.Connect("localhost", std::to_string(peer.port));
    // Connect has already returned while the name is still being resolved, so the lookup does not
    // hold up the caller; the pumped events carry it on to connected.
    EXPECT_EQ(s.state(), sckResolvingHost);
    ASSERT_TRUE(PumpUntil([&] { return s.state() == sckConnected; })) << "state " << s.state();
    EXPECT_EQ(s.RemoteHostIP(), "127.0.0.1");
}

TEST_F(SocketTest, ArgumentsOutOfRange)
{
    CSocketMaster s(master);
    // Ports must lie in 0..65535; a service name such as "http" is refused rather than looked up,
    // and so is port 0 when connecting.
    EXPECT_EQ(RaisedNumber([&] { s.SetRemotePort(65536); }), sckInvalidArg);
    EXPECT_EQ(RaisedNumber([&] { s.SetRemotePort(-1); }), sckInvalidArg);
    EXPECT_EQ(RaisedNumber([&] { s.Connect("127.0.0.1", "http"); }), sckInvalidArg);
    EXPECT_EQ(RaisedNumber([&] { s.Connect("127.0.0.1", "0"); }), sckInvalidArg);
    EXPECT_EQ(RaisedNumber([&] { s.Bind(0, std::string("not an address")); }), sckInvalidArg);
    EXPECT_EQ(GetErrorDescription(10061), "Connection refused.");
    EXPECT_EQ(GetErrorDescription(11001), "Host not found.");
    // Numbers with no table entry fall back to a generic text.
    EXPECT_EQ(GetErrorDescription(12345), "Unknown error.");
}

TEST_F(SocketTest, RefusedConnectionEndsInStateNine)
{
    int port = 0;
    {
        // Leaving the block runs Peer's destructor, which closes the listener so nothing listens
        // on that port.
        Peer closed;   // a port that was free a moment ago and is closed now
        port = closed.port;
    }
    CSocketMaster s(master);
    Recorder r;
    r.display = true;   // the handler asks for the message box
    vl::test::ScriptedPresenter presenter;
    vl::MessageService messages(presenter, "Quenlo");
    messages.SetSoundPlayer({});
    s.SetEvents(&r);
    // With messages set and display requested, the error shows one box whose text is the error
    // description and whose title is the event's source.
    s.SetMessages(&messages);
    s.Connect("127.0.0.1", std::to_string(port));
    ASSERT_TRUE(PumpUntil([&] { return s.state() == sckError; }));
    // Only the error event is raised; no Connect or CloseSck accompanies it.
    EXPECT_EQ(r.events, std::vector<std::string>{"Error 10061 CSocketMaster.PostSocket"});
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, "Connection refused.");
    EXPECT_EQ(presenter.shown[0].title, "CSocketMaster.PostSocket");
}

TEST_F(SocketTest, DataInTwoPartsRaisesRunningTotals)
{
    Peer peer;
    CSocketMaster s(master);
    Recorder r;
    s.SetEvents(&r);
    ASSERT_TRUE(Connected(s, peer));
    peer.Send("hello");
    // Waiting for the first event before the second send keeps the two parts from arriving in one
    // read.
    ASSERT_TRUE(PumpUntil([&] { return !r.arrivals.empty(); }));
    peer.Send(" world!");
    ASSERT_TRUE(PumpUntil([&] { return r.arrivals.size() == 2; }));
    // Each event reports the running total buffered, not the latest part: 5, then 5 + 7 = 12.
    EXPECT_EQ(r.arrivals, (std::vector<long>{5, 12}));
    int16_t typed = 0;
    // The first two bytes are copied little-endian into the int16 without being consumed, as the
    // following GetData still returns the whole text.
    EXPECT_TRUE(s.PeekData(typed));
    EXPECT_EQ(typed, int16_t('h' | ('e' << 8)));
    std::string all;
    s.GetData(all);
    EXPECT_EQ(all, "hello world!") << "GetData with no length takes everything";
    EXPECT_FALSE(s.GetData(typed)) << "nothing buffered any more";
    // BytesReceived stays at 12 after the buffer has been emptied.
    EXPECT_EQ(s.BytesReceived(), 12);

    ::shutdown(peer.client, SHUT_WR);
    ASSERT_TRUE(PumpUntil([&] { return s.state() == sckClosing; }));
    EXPECT_EQ(r.events.back(), "CloseSck");
}

TEST_F(SocketTest, LargeSendReportsProgressAndCompletesOnce)
{
    Peer peer;
    CSocketMaster s(master);
    Recorder r;
    s.SetEvents(&r);
    ASSERT_TRUE(Connected(s, peer));
    // 16 MiB far exceeds the loopback socket buffers, so the first pass cannot write it all.
    const std::string payload(16 * 1024 * 1024, 'p');
    size_t received = 0;
    std::atomic<bool> go {false};
    std::thread reader([&] {
        // The peer reads only once the first pass has filled the socket's buffers.
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char buffer[65536];
        while (received < payload.size()) {
            const ssize_t n = ::recv(peer.client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received += size_t(n);
        }
    });
    // SendData must return before the whole payload is written: the reader is released only
    // afterwards, so a send that waited for completion would never finish.
    s.SendData(payload);
    go = true;
    const bool completed = PumpUntil([&] {
        return std::count(r.events.begin(), r.events.end(), std::string("SendComplete")) == 1;
    });
    // received is read only after the join, which orders the reader thread's writes before these
    // checks.
    reader.join();
    ASSERT_TRUE(completed);
    EXPECT_EQ(received, payload.size());
    ASSERT_GE(r.progress.size(), 2u) << "a payload larger than the socket buffer goes in parts";
    long total = 0;
    // Each progress event reports the bytes written in that pass, so the parts sum to the payload,
    // and remaining reaches 0 only on the last.
    for (const auto& [sent, remaining] : r.progress) total += sent;
    EXPECT_EQ(total, long(payload.size()));
    EXPECT_EQ(r.progress.back().second, 0);
    EXPECT_GT(r.progress.front().second, 0);
}

TEST_F(SocketTest, ListenAndAcceptTakeOverTheConnection)
{
    CSocketMaster server(master), accepted(master), client(master);
    Recorder serverEvents, acceptedEvents;
    server.SetEvents(&serverEvents);
    accepted.SetEvents(&acceptedEvents);
    // The server hands the connection id to a second socket, which takes over the connection while
    // the server keeps listening.
    serverEvents.onRequest = [&](long id) { accepted.Accept(id); };
    // Without a port the system picks one, read back through LocalPort.
    server.Listen();
    EXPECT_EQ(server.state(), sckListening);
    ASSERT_GT(server.LocalPort(), 0);
    client.Connect("127.0.0.1", std::to_string(server.LocalPort()));
    ASSERT_TRUE(PumpUntil([&] { return accepted.state() == sckConnected && client.state() == sckConnected; }));
    client.SendData(std::string("ping"));
    ASSERT_TRUE(PumpUntil([&] { return !acceptedEvents.arrivals.empty(); }));
    std::string got;
    accepted.GetData(got);
    EXPECT_EQ(got, "ping");
    EXPECT_EQ(serverEvents.requests.size(), 1u);
}

TEST_F(SocketTest, UdpDatagramsCarryTheirSender)
{
    CSocketMaster receiver(master), sender(master);
    Recorder r;
    receiver.SetEvents(&r);
    receiver.SetProtocol(sckUDPProtocol);
    // Port 0 binds a system-chosen port; a bound UDP socket is open rather than connected.
    receiver.Bind(0, std::string("127.0.0.1"));
    EXPECT_EQ(receiver.state(), sckOpen);
    std::string got;
    // The datagram has to be read inside the arrival handler.
    r.onArrival = [&](long) { receiver.GetData(got); };

    sender.SetProtocol(sckUDPProtocol);
    sender.SetRemoteHost("127.0.0.1");
    sender.SetRemotePort(receiver.LocalPort());
    sender.SendData(std::string("first"));
    EXPECT_EQ(sender.state(), sckOpen) << "sending creates and binds the socket";
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "first");
    EXPECT_EQ(r.arrivals, std::vector<long>{5});
    EXPECT_EQ(receiver.RemoteHostIP(), "127.0.0.1");
    // After a datagram arrives, RemoteHostIP and RemotePort give its sender, whose port was chosen
    // when SendData bound the sender's socket.
    EXPECT_EQ(receiver.RemotePort(), sender.LocalPort());

    // A handler that leaves a datagram unread loses it; the next one gets its own event.
    r.onArrival = nullptr;
    sender.SendData(std::string("dropped"));
    // The unread datagram still raised its own event; waiting for it keeps it apart from the third
    // one.
    ASSERT_TRUE(PumpUntil([&] { return r.arrivals.size() == 2; }));
    got.clear();
    r.onArrival = [&](long) { receiver.GetData(got); };
    sender.SendData(std::string("third"));
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, "third");

    // The host is checked on each send, and this text is refused with sckInvalidArg.
    sender.SetRemoteHost("not-an-address");
    long number = 0;
    try {
        sender.SendData(std::string("x"));
    } catch (const SocketException& e) {
        number = e.Number;
    }
    EXPECT_EQ(number, sckInvalidArg);
}
