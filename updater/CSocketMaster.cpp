/*
 * Implements a non-blocking IPv4 TCP or UDP socket object that is driven by notifications from the
 * shared modSocketMaster dispatcher. Public methods check the state and throw SocketException on
 * misuse. They create the socket lazily through SocketExists, bind it through BindInternal and,
 * for TCP, connect either at once or after an asynchronous host lookup that ends in
 * LookupFinished. The dispatcher calls Notify with readiness events, and these drive connect
 * completion, buffered receiving and sending, accepting into waiting objects, and peer close.
 * UpdateWatches recomputes the read and write interest from state_ and the send queue after state
 * changes.
 */
#include "updater/CSocketMaster.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "updater/modSocketMaster.h"

namespace vl::updater {
namespace {

// Used as both receiveChunk_ and sendChunk_ on UDP sockets, in place of the kernel buffer sizes
// that are queried for TCP.
constexpr long kUdpMaxMessage = 65507;

// Takes the address in network order, so an s_addr read from a sockaddr_in is passed unchanged.
std::string DottedText(uint32_t networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a {};
    a.s_addr = networkOrder;
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Accepts only numeric dotted IPv4 text, so a host name yields nullopt; ResolveIfHostname uses
// this to decide whether a lookup is needed. The result is in network order, ready for sin_addr.
std::optional<uint32_t> ParseDotted(const std::string& text)
{
    in_addr a {};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return a.s_addr;
}

// Supplies the component's own wording for its five sck codes and passes every other number, such
// as translated errno values, to GetErrorDescription.
std::string StandardText(long number)
{
    switch (number) {
    case sckBadState: return "Wrong protocol or connection state for the requested transaction or request";
    case sckInvalidArg: return "The argument passed to a function was not in the correct format or in the specified range.";
    case sckUnsupported: return "Unsupported variant type.";
    case sckInvalidOp: return "Invalid operation at current state";
    case sckOutOfMemory: return "Out of memory";
    default: return GetErrorDescription(number);
    }
}

// Appends a number's raw in-memory bytes; SendData uses it so numbers travel in binary form, e.g.
// int32_t 1 becomes 4 bytes.
template <typename T>
void AppendBytes(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));   // the machine's little-endian form
    out.append(bytes, sizeof(T));
}

} // namespace

// Every object is counted by the dispatcher, including those created for accepted connections; the
// destructor balances the count with ObjectReleased.
CSocketMaster::CSocketMaster(modSocketMaster& master) : master_(master)
{
    master_.ObjectCreated();
}

CSocketMaster::~CSocketMaster()
{
    // A pending host lookup is cancelled before the socket is unregistered and closed.
    if (lookup_) master_.CancelLookup(lookup_);
    DestroySocket();
    master_.ObjectReleased();
}

// Throws to the caller. The source gets the class prefix and an empty description falls back to
// StandardText, so Raise(sckInvalidOp, "Connect") throws source "CSocketMaster.Connect" with the
// invalid-operation text.
void CSocketMaster::Raise(long number, const std::string& operation, const std::string& description) const
{
    throw SocketException(number, "CSocketMaster." + operation, description.empty() ? StandardText(number) : description);
}

// Reports asynchronous failures as the Error event instead of throwing. CancelDisplay starts true,
// so the message is shown only if a handler sets it to false and a Messages sink is set.
void CSocketMaster::RaiseError(long number, const std::string& source)
{
    bool cancelDisplay = true;
    if (events_) events_->Error(number, StandardText(number), number, source, std::string(), 0, cancelDisplay);
    if (!cancelDisplay && messages_) messages_->ShowMessage(StandardText(number), source);
}

void CSocketMaster::SetProtocol(int protocol)
{
    // The protocol may change only while closed, because SocketExists picks the socket type from
    // it when it creates the socket.
    if (state_ != sckClosed) Raise(sckInvalidOp, "Protocol");
    if (protocol != sckTCPProtocol && protocol != sckUDPProtocol) Raise(sckInvalidArg, "Protocol");
    protocol_ = protocol;
}

void CSocketMaster::SetRemoteHost(const std::string& host)
{
    // UDP may change its target while open, because SendBufferedDataUDP reads remoteHost_ afresh
    // for each datagram.
    if (state_ != sckClosed && protocol_ != sckUDPProtocol) Raise(sckInvalidOp, "RemoteHost");
    remoteHost_ = host;
}

void CSocketMaster::SetRemotePort(long port)
{
    if (state_ != sckClosed && protocol_ != sckUDPProtocol) Raise(sckInvalidOp, "RemotePort");
    // Port 0 is accepted here, unlike the port text given to Connect, which must be 1 to 65535.
    if (port < 0 || port > 65535) Raise(sckInvalidArg, "RemotePort");
    remotePort_ = port;
}

void CSocketMaster::SetLocalPort(long port)
{
    if (state_ != sckClosed) Raise(sckInvalidOp, "LocalPort");
    if (port < 0 || port > 65535) Raise(sckInvalidArg, "LocalPort");
    localPort_ = port;
}

std::string CSocketMaster::LocalIP() const
{
    // While connected, this returns the address ReadAddresses took from getsockname; otherwise it
    // resolves the host name and uses the first IPv4 result.
    if (state_ == sckConnected) return localIP_;
    const std::string name = LocalHostName();
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (rc != 0 || !result) Raise(WinsockErrorFromLookup(rc), "GetLocalIP");
    const std::string text = DottedText(reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(result);
    return text;
}

std::string CSocketMaster::LocalHostName() const
{
    char name[256] = {};
    // One byte is held back so that the zero-filled array still ends in a terminator if the name
    // is cut short.
    if (::gethostname(name, sizeof name - 1) != 0) Raise(WinsockErrorFromErrno(errno), "GetLocalHostName");
    return name;
}

void CSocketMaster::Connect(std::optional<std::string> remoteHost, std::optional<std::string> remotePort)
{
    if (state_ != sckClosed) Raise(sckInvalidOp, "Connect");
    if (remoteHost) remoteHost_ = *remoteHost;
    if (remotePort) {
        const std::string& text = *remotePort;
        char* end = nullptr;
        errno = 0;
        // The port arrives as text and must parse fully as a base-10 number from 1 to 65535, so
        // "80" gives 80, while "80x", "" and "0" raise sckInvalidArg.
        const long port = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != 0 || errno != 0 || port < 1 || port > 65535) Raise(sckInvalidArg, "Connect");
        remotePort_ = port;
    }
    // A failed socket creation has already raised the Error event, so Connect just returns.
    if (!SocketExists()) return;
    // Binds to localPort_ on any local address; with port 0 the kernel picks a port and
    // BindInternal stores it.
    if (!BindInternal(localPort_, std::string())) return;
    // UDP has no connection, so the object only becomes open; each datagram is addressed when it
    // is sent.
    if (protocol_ == sckUDPProtocol) {
        state_ = sckOpen;
        UpdateWatches();
        return;
    }
    ResolveIfHostname();
}

bool CSocketMaster::SocketExists()
{
    // The socket is created once and reused by later calls until DestroySocket resets socket_ to
    // -1.
    if (socket_ >= 0) return true;
    const int type = protocol_ == sckTCPProtocol ? SOCK_STREAM : SOCK_DGRAM;
    // The socket is non-blocking, so connect, send and recv return at once, and completion is
    // learned from Notify.
    const int s = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
        state_ = sckError;
        RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.SocketExists");
        return false;
    }
    socket_ = s;
    if (protocol_ == sckTCPProtocol) {
        int size = 0;
        socklen_t length = sizeof size;
        // TCP reads and sends in pieces sized to the kernel's receive and send buffers.
        if (::getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0) {
            RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.ProcessOptions");
            return false;
        }
        receiveChunk_ = size;
        length = sizeof size;
        if (::getsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0) {
            RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.ProcessOptions");
            return false;
        }
        sendChunk_ = size;
    } else {
        // Broadcast is enabled so datagrams may be sent to a broadcast address; the result of
        // setsockopt is not checked.
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        receiveChunk_ = sendChunk_ = kUdpMaxMessage;
    }
    // Registration ties the descriptor to this object in the dispatcher; UpdateWatches then sets
    // the interest for the current state.
    master_.RegisterSocket(s, this);
    UpdateWatches();
    return true;
}

// Either returns true or throws: a bind failure becomes a SocketException carrying the translated
// errno.
bool CSocketMaster::BindInternal(long port, const std::string& address)
{
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // An empty address means any local interface; any other address must be dotted IPv4 text.
    if (!address.empty()) {
        const auto parsed = ParseDotted(address);
        if (!parsed) Raise(sckInvalidArg, "Bind", "Invalid argument");
        local.sin_addr.s_addr = *parsed;
    }
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        throw SocketException(WinsockErrorFromErrno(errno), "CSocketMaster.BindInternal",
                              GetErrorDescription(WinsockErrorFromErrno(errno)));
    // After binding to port 0 the kernel's chosen port is read back, so LocalPort reports the real
    // port instead of 0.
    if (port == 0) {
        socklen_t length = sizeof local;
        if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) == 0) localPort_ = ntohs(local.sin_port);
    }
    return true;
}

void CSocketMaster::ResolveIfHostname()
{
    // Dotted text connects at once; anything else goes to the dispatcher's asynchronous lookup,
    // and the result comes back in LookupFinished.
    if (const auto address = ParseDotted(remoteHost_)) {
        ConnectToIP(*address);
        return;
    }
    state_ = sckResolvingHost;
    lookup_ = master_.StartLookup(remoteHost_, this);
    // A zero handle means the lookup could not be started, and this is reported as out of memory.
    if (lookup_ == 0) {
        state_ = sckError;
        RaiseError(sckOutOfMemory, "CSocketMaster.ResolveIfHostname");
    }
}

void CSocketMaster::LookupFinished(long handle, long error, uint32_t address)
{
    // Drops stale results: the handle must be the one still stored, and the object must still be
    // resolving.
    if (handle != lookup_ || state_ != sckResolvingHost) return;
    lookup_ = 0;
    if (error != 0) {
        state_ = sckError;
        RaiseError(error, "CSocketMaster.ConnectToIP");
        return;
    }
    state_ = sckHostResolved;
    try {
        ConnectToIP(address);
    } catch (const SocketException& e) {
        // There is no caller inside a notification: the failure becomes the Error event.
        state_ = sckError;
        RaiseError(e.Number, e.Source);
    }
}

// Starts a non-blocking connect, which normally reports EINPROGRESS. Write interest while
// connecting lets the result arrive later through Notify as FD_CONNECT or as an error.
void CSocketMaster::ConnectToIP(uint32_t address)
{
    state_ = sckConnecting;
    remoteHostIP_ = DottedText(address);
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(remotePort_));
    remote.sin_addr.s_addr = address;
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 || errno == EINPROGRESS) {
        UpdateWatches();
        return;
    }
    const long error = WinsockErrorFromErrno(errno);
    // Only this error number is thrown to the caller; others become sckError plus the Error event.
    // When called from LookupFinished, the throw is caught there and turned into the Error event.
    if (error == 10049) Raise(error, "ConnectToIP");
    state_ = sckError;
    UpdateWatches();
    RaiseError(error, "CSocketMaster.ConnectToIP");
}

// Cancels any lookup, closes the socket and resets the per-connection state to sckClosed.
// remoteHost_, remotePort_, protocol_, localIP_ and bytesReceived_ are kept. Calling it while
// already closed only repeats the resets.
void CSocketMaster::CloseSck()
{
    if (lookup_) {
        master_.CancelLookup(lookup_);
        lookup_ = 0;
    }
    if (socket_ >= 0) {
        state_ = sckClosing;
        DestroySocket();
    }
    // localPort_ goes back to 0, so a port chosen with SetLocalPort or Bind must be set again
    // before the socket is reopened.
    localPort_ = 0;
    remoteHostIP_.clear();
    receiveBuffer_.clear();
    sendBuffer_.clear();
    receiveChunk_ = sendChunk_ = 0;
    peerClosed_ = false;
    acceptedWaiting_ = false;
    state_ = sckClosed;
}

void CSocketMaster::DestroySocket()
{
    // Unregistering happens before close, while the descriptor number still belongs to this
    // object.
    if (socket_ < 0) return;
    master_.UnregisterSocket(socket_);
    ::close(socket_);
    socket_ = -1;
}

// Read interest applies while connected and the peer has not closed, while open or while
// listening. Write interest applies while connecting, to learn the connect result, or while
// connected with unsent data; sckError turns off both.
void CSocketMaster::UpdateWatches()
{
    if (socket_ < 0) return;
    const bool read = (state_ == sckConnected && !peerClosed_) || state_ == sckOpen || state_ == sckListening;
    const bool write = state_ == sckConnecting || (state_ == sckConnected && !sendBuffer_.empty());
    master_.WatchRead(socket_, read);
    master_.WatchWrite(socket_, write);
}

// Converts the value to bytes, appends them to the queue, and starts sending only if the queue was
// empty before.
void CSocketMaster::SendData(const SocketValue& data)
{
    // UDP may send in any state, and a closed UDP object opens itself below.
    if (protocol_ == sckTCPProtocol && state_ != sckConnected) Raise(sckBadState, "SendData");
    std::string bytes;
    struct Converter {
        std::string& out;
        bool operator()(std::monostate) const { return false; }
        bool operator()(const std::string& s) const { return out = s, true; }
        bool operator()(const std::vector<uint8_t>& v) const { return out.assign(v.begin(), v.end()), true; }
        bool operator()(int16_t v) const { return AppendBytes(out, v), true; }
        // A bool goes out as a 16-bit value, -1 for true and 0 for false, giving two bytes of all
        // ones or all zeros.
        bool operator()(bool v) const { return AppendBytes(out, int16_t(v ? -1 : 0)), true; }
        bool operator()(int32_t v) const { return AppendBytes(out, v), true; }
        bool operator()(float v) const { return AppendBytes(out, v), true; }
        bool operator()(double v) const { return AppendBytes(out, v), true; }
        bool operator()(uint8_t v) const { return AppendBytes(out, v), true; }
    };
    // The monostate alternative returns false and is refused as unsupported.
    if (!std::visit(Converter{bytes}, data)) Raise(sckUnsupported, "SendData");
    // A UDP object without a socket is created, bound to localPort_ and opened implicitly.
    if (protocol_ == sckUDPProtocol && socket_ < 0) {
        if (!SocketExists() || !BindInternal(localPort_, std::string())) return;
        state_ = sckOpen;
        UpdateWatches();
    }
    // An empty string or byte array sends nothing and raises no events.
    if (bytes.empty()) return;
    const bool wasEmpty = sendBuffer_.empty();
    sendBuffer_ += bytes;
    // Data queued behind unsent bytes waits; the FD_WRITE path drains the whole queue later.
    if (!wasEmpty) return;
    if (protocol_ == sckTCPProtocol)
        SendBufferedData();
    else
        SendBufferedDataUDP();
}

// Sends in pieces of at most sendChunk_ until the queue is empty or the socket would block.
// Example: 100000 queued bytes with sendChunk_ 16384 go out at most 16384 at a time. If the kernel
// stops after 40000, SendProgress(40000, 60000) fires and the rest goes on FD_WRITE.
void CSocketMaster::SendBufferedData()
{
    long sent = 0;
    while (!sendBuffer_.empty()) {
        // Taking the max with 1 keeps the piece size above zero even when sendChunk_ is 0.
        const size_t chunk = std::min(sendBuffer_.size(), size_t(std::max(sendChunk_, 1L)));
        const ssize_t n = ::send(socket_, sendBuffer_.data(), chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // Would block: the queue is still non-empty, so UpdateWatches keeps write interest and the
        // rest is sent on the next FD_WRITE.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            UpdateWatches();
            if (sent > 0 && events_) events_->SendProgress(sent, long(sendBuffer_.size()));
            return;
        }
        if (n < 0) {
            state_ = sckError;
            UpdateWatches();
            RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.SendBufferedData");
            return;
        }
        // After a partial send, only the n bytes the kernel accepted leave the queue.
        sendBuffer_.erase(0, size_t(n));
        sent += long(n);
    }
    UpdateWatches();
    // SendProgress and SendComplete fire only once the queue is empty; sent counts only the bytes
    // sent during this call.
    if (events_) {
        events_->SendProgress(sent, 0);
        events_->SendComplete();
    }
}

// Sends the whole queue as one datagram to remoteHost_, which must be dotted IPv4 text because UDP
// does no lookup.
void CSocketMaster::SendBufferedDataUDP()
{
    const auto address = ParseDotted(remoteHost_);
    if (!address) {
        sendBuffer_.clear();
        Raise(sckInvalidArg, "SendData", "Invalid argument");
    }
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(remotePort_));
    remote.sin_addr.s_addr = *address;
    // The explicit clear matters because a moved-from string is only guaranteed to be valid, not
    // empty.
    const std::string datagram = std::move(sendBuffer_);
    sendBuffer_.clear();
    if (::sendto(socket_, datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&remote),
                 sizeof remote) < 0) {
        state_ = sckError;
        RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.SendBufferedDataUDP");
        return;
    }
    if (events_) {
        events_->SendProgress(long(datagram.size()), 0);
        events_->SendComplete();
    }
}

// Reads at most receiveChunk_ bytes per call and appends them; DataArrival reports the total now
// buffered, not the size of this read.
void CSocketMaster::RecvDataToBuffer()
{
    std::string chunk(size_t(std::max(receiveChunk_, 1L)), '\0');
    const ssize_t n = ::recv(socket_, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        state_ = sckError;
        UpdateWatches();
        RaiseError(WinsockErrorFromErrno(errno), "CSocketMaster.RecvDataToBuffer");
        return;
    }
    // A zero-byte read is the peer's orderly shutdown and is handled as FD_CLOSE.
    if (n == 0) {
        Notify(FD_CLOSE, 0);
        return;
    }
    receiveBuffer_.append(chunk.data(), size_t(n));
    bytesReceived_ += n;
    if (events_) events_->DataArrival(long(receiveBuffer_.size()));
}

// lParam 0x00000020 gives event 32 (FD_CLOSE) with error 0; any non-zero high word sends the
// object to sckError whatever the event is.
void CSocketMaster::WndProc(long /*handle*/, unsigned message, long /*wParam*/, long lParam)
{
    if (message == kSocketMessage) Notify(int(lParam & 0xFFFF), (lParam >> 16) & 0xFFFF);
}

void CSocketMaster::Notify(int event, long error)
{
    // Any error puts the object in sckError, where UpdateWatches turns off both read and write
    // interest.
    if (error != 0) {
        state_ = sckError;
        UpdateWatches();
        RaiseError(error, "CSocketMaster.PostSocket");
        return;
    }
    switch (event) {
    case FD_CONNECT:
        // Connect completion is accepted only while connecting, so a late or repeated notification
        // does nothing.
        if (state_ != sckConnecting) break;
        // Addresses are read before the Connect event, so handlers already see LocalPort and
        // RemoteHostIP.
        ReadAddresses();
        state_ = sckConnected;
        UpdateWatches();
        if (events_) events_->Connect();
        break;
    case FD_READ:
        if (protocol_ == sckTCPProtocol && state_ == sckConnected) {
            RecvDataToBuffer();
        } else if (protocol_ == sckUDPProtocol && state_ == sckOpen) {
            // A UDP datagram is only peeked here; with MSG_TRUNC the call returns the whole
            // datagram's length, which DataArrival receives as bytesTotal.
            char probe;
            const ssize_t size = ::recv(socket_, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (size < 0) break;
            // The descriptor is remembered so the discard below is skipped if the handler closed
            // or replaced the socket.
            const int before = socket_;
            datagramTaken_ = false;
            if (events_) events_->DataArrival(long(size));
            // Whatever the handler left unread is dropped, so the next datagram gets its own event.
            if (!datagramTaken_ && socket_ == before && socket_ >= 0) ::recv(socket_, &probe, 1, MSG_DONTWAIT);
        }
        break;
    case FD_WRITE:
        if (state_ == sckConnected && !sendBuffer_.empty()) SendBufferedData();
        break;
    // Accepts one pending connection into a new object, which holds it until a ConnectionRequest
    // handler calls Accept with the descriptor as the request ID.
    case FD_ACCEPT: {
        if (state_ != sckListening) break;
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        const int s = ::accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (s < 0) break;
        auto waiting = std::make_unique<CSocketMaster>(master_);
        waiting->AdoptAccepted(s, DottedText(peer.sin_addr.s_addr), ntohs(peer.sin_port));
        master_.AddWaitingConnection(s, std::move(waiting));
        if (events_) events_->ConnectionRequest(s);
        master_.TakeWaitingConnection(s);   // not taken over: closed with its holder
        break;
    }
    case FD_CLOSE:
        // Only a connected socket reacts to peer close. Read interest stops, and the object stays
        // in sckClosing until its owner calls CloseSck.
        if (state_ != sckConnected) break;
        peerClosed_ = true;
        state_ = sckClosing;
        UpdateWatches();
        if (events_) events_->CloseSck();
        break;
    default:
        break;
    }
}

// Makes this object the connected side of an accepted descriptor. Unlike SocketExists, failed
// buffer-size queries are ignored and the chunk sizes keep their current values.
void CSocketMaster::AdoptAccepted(int socket, const std::string& remoteIP, long remotePort)
{
    socket_ = socket;
    remoteHostIP_ = remoteIP;
    remotePort_ = remotePort;
    acceptedWaiting_ = true;
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0) receiveChunk_ = size;
    length = sizeof size;
    if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0) sendChunk_ = size;
    master_.RegisterSocket(socket, this);
    state_ = sckConnected;
    ReadAddresses();
    UpdateWatches();
}

// When the dispatcher holds a waiting object for the ID, its descriptor, buffered data and close
// flag move here, and the DataArrival and CloseSck events it could not deliver are replayed.
// Otherwise the ID is used as a raw descriptor that no object owns.
void CSocketMaster::Accept(long requestID)
{
    if (state_ != sckClosed) Raise(sckInvalidOp, "Accept");
    const int id = int(requestID);
    if (auto waiting = master_.TakeWaitingConnection(id)) {
        socket_ = waiting->socket_;
        // The waiting object gives up its descriptor, so destroying it does not close the
        // connection now owned here.
        waiting->socket_ = -1;
        receiveBuffer_ = std::move(waiting->receiveBuffer_);
        bytesReceived_ = waiting->bytesReceived_;
        receiveChunk_ = waiting->receiveChunk_;
        sendChunk_ = waiting->sendChunk_;
        peerClosed_ = waiting->peerClosed_;
        remoteHostIP_ = waiting->remoteHostIP_;
        remotePort_ = waiting->remotePort_;
        master_.RegisterSocket(socket_, this);
        state_ = peerClosed_ ? sckClosing : sckConnected;
        ReadAddresses();
        UpdateWatches();
        if (!receiveBuffer_.empty() && events_) events_->DataArrival(long(receiveBuffer_.size()));
        if (peerClosed_ && events_) events_->CloseSck();
        return;
    }
    // A descriptor that another object already owns cannot be adopted.
    if (master_.OwnerOf(id) != nullptr) Raise(sckBadState, "Accept");
    AdoptAccepted(id, std::string(), 0);
    acceptedWaiting_ = false;
}

// If either call fails, the earlier values for that side are kept.
void CSocketMaster::ReadAddresses()
{
    sockaddr_in a {};
    socklen_t length = sizeof a;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
        localPort_ = ntohs(a.sin_port);
        localIP_ = DottedText(a.sin_addr.s_addr);
    }
    length = sizeof a;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
        remotePort_ = ntohs(a.sin_port);
        remoteHostIP_ = DottedText(a.sin_addr.s_addr);
    }
}

// Both arguments are checked before anything changes, so a rejected call leaves the object as it
// was. For TCP the sckOpen state reached here is the already-bound state that Listen accepts.
void CSocketMaster::Bind(std::optional<long> localPort, std::optional<std::string> localIP)
{
    if (state_ != sckClosed) Raise(sckInvalidOp, "Bind");
    if (localPort && (*localPort < 0 || *localPort > 65535)) Raise(sckInvalidArg, "Bind");
    if (localIP && !localIP->empty() && !ParseDotted(*localIP)) Raise(sckInvalidArg, "Bind", "Invalid argument");
    if (localPort) localPort_ = *localPort;
    if (!SocketExists()) return;
    // An absent or empty IP binds to any local address.
    BindInternal(localPort_, localIP.value_or(std::string()));
    state_ = sckOpen;
    UpdateWatches();
}

// From sckClosed the socket is created and bound to localPort_ first; from sckOpen, after Bind,
// the bound socket is reused.
void CSocketMaster::Listen()
{
    if (state_ != sckClosed && state_ != sckOpen) Raise(sckInvalidOp, "Listen");
    if (protocol_ != sckTCPProtocol) Raise(sckBadState, "Listen");
    if (state_ == sckClosed) {
        if (!SocketExists()) return;
        BindInternal(localPort_, std::string());
    }
    // Allows a backlog of 5 pending connections; a failure throws the translated errno.
    if (::listen(socket_, 5) != 0) Raise(WinsockErrorFromErrno(errno), "Listen");
    state_ = sckListening;
    UpdateWatches();
}

// Shared body of GetData and PeekData. UDP reads one datagram straight from the socket, while TCP
// copies from receiveBuffer_. With 10 bytes buffered on TCP, maxLen 4 returns 4 bytes and GetData
// leaves 6; with no maxLen all 10 are returned.
void CSocketMaster::Take(std::string& out, std::optional<long> maxLen, bool remove, const char* operation)
{
    if (maxLen && *maxLen < 0) Raise(sckInvalidArg, operation);
    if (protocol_ == sckUDPProtocol) {
        if (state_ != sckOpen) Raise(sckBadState, operation);
        char probe;
        const ssize_t size = ::recv(socket_, &probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        // No waiting datagram gives empty output, not an error.
        if (size <= 0) {
            out.clear();
            return;
        }
        const size_t wanted = maxLen ? size_t(*maxLen) : size_t(size);
        // A datagram longer than maxLen is refused whole, not cut short: a 100-byte datagram with
        // maxLen 50 raises and stays queued, since it was only peeked.
        if (size_t(size) > wanted) Raise(10040, "RecvData");
        out.assign(size_t(size), '\0');
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(socket_, out.data(), out.size(), (remove ? 0 : MSG_PEEK) | MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        out.resize(n > 0 ? size_t(n) : 0);
        // Marks the datagram as consumed, so Notify does not discard the next one after
        // DataArrival returns.
        if (remove && n >= 0) datagramTaken_ = true;
        // The sender's address becomes RemoteHostIP and RemotePort.
        remoteHostIP_ = DottedText(from.sin_addr.s_addr);
        remotePort_ = ntohs(from.sin_port);
        return;
    }
    if (state_ != sckConnected) Raise(sckBadState, operation);
    const size_t n = maxLen ? std::min(size_t(*maxLen), receiveBuffer_.size()) : receiveBuffer_.size();
    out.assign(receiveBuffer_, 0, n);
    if (remove) receiveBuffer_.erase(0, n);
}

// Copies raw bytes in host byte order from receiveBuffer_ and takes nothing unless all size bytes
// are there. An int32_t needs 4 bytes; with 3 buffered it returns false and the 3 stay.
bool CSocketMaster::TakeTyped(void* value, size_t size, bool remove)
{
    if (protocol_ == sckTCPProtocol ? state_ != sckConnected : state_ != sckOpen)
        Raise(sckBadState, remove ? "GetData" : "PeekData");
    if (receiveBuffer_.size() < size) return false;
    std::memcpy(value, receiveBuffer_.data(), size);
    if (remove) receiveBuffer_.erase(0, size);
    return true;
}

void CSocketMaster::GetData(std::string& data, std::optional<long> maxLen) { Take(data, maxLen, true, "GetData"); }
void CSocketMaster::PeekData(std::string& data, std::optional<long> maxLen) { Take(data, maxLen, false, "PeekData"); }

// Byte arrays are filled through the text path and copied byte for byte.
void CSocketMaster::GetData(std::vector<uint8_t>& data, std::optional<long> maxLen)
{
    std::string text;
    Take(text, maxLen, true, "GetData");
    data.assign(text.begin(), text.end());
}

void CSocketMaster::PeekData(std::vector<uint8_t>& data, std::optional<long> maxLen)
{
    std::string text;
    Take(text, maxLen, false, "PeekData");
    data.assign(text.begin(), text.end());
}

} // namespace vl::updater
