#pragma once
// The updater's non-blocking socket object: a TCP or UDP endpoint with the states,
// properties, methods and events of a classic event-driven socket control. Misuse raises
// SocketException to the caller; failures found while handling notifications only move
// the object to state 9 and raise the Error event.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kernel/Messages.h"

namespace vl::updater {

class modSocketMaster;

enum SocketState : int {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9,
};

enum SocketProtocol : int { sckTCPProtocol = 0, sckUDPProtocol = 1 };

// Notification codes as the dispatcher hands them to WndProc.
enum SocketEvent : int { FD_READ = 1, FD_WRITE = 2, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32 };
inline constexpr unsigned kResolveMessage = 0x8000;   // a host look-up has finished
inline constexpr unsigned kSocketMessage = 0x8001;    // readiness of a socket

inline constexpr long sckOutOfMemory = 7;
inline constexpr long sckBadState = 40006;
inline constexpr long sckInvalidArg = 40014;
inline constexpr long sckUnsupported = 40018;
inline constexpr long sckInvalidOp = 40020;

class SocketException : public std::runtime_error {
public:
    SocketException(long number, std::string source, std::string description)
        : std::runtime_error(description), Number(number), Source(std::move(source)), Description(std::move(description))
    {
    }
    long Number;
    std::string Source;
    std::string Description;
};

// What the object tells its owner. Handlers run synchronously inside notification handling.
class CSocketMasterEvents {
public:
    virtual ~CSocketMasterEvents() = default;
    virtual void CloseSck() {}
    virtual void Connect() {}
    virtual void ConnectionRequest(long /*requestID*/) {}
    virtual void DataArrival(long /*bytesTotal*/) {}
    virtual void Error(long /*Number*/, const std::string& /*Description*/, long /*sCode*/, const std::string& /*Source*/,
                       const std::string& /*HelpFile*/, long /*HelpContext*/, bool& /*CancelDisplay*/)
    {
    }
    virtual void SendComplete() {}
    virtual void SendProgress(long /*bytesSent*/, long /*bytesRemaining*/) {}
};

// A value for SendData; the empty alternative stands for a type the component cannot send.
using SocketValue = std::variant<std::monostate, std::string, std::vector<uint8_t>, int16_t, bool, int32_t, float,
                                 double, uint8_t>;

class CSocketMaster {
public:
    explicit CSocketMaster(modSocketMaster& master);
    ~CSocketMaster();
    CSocketMaster(const CSocketMaster&) = delete;
    CSocketMaster& operator=(const CSocketMaster&) = delete;

    void SetEvents(CSocketMasterEvents* events) { events_ = events; }
    // Where an Error event whose handler cleared CancelDisplay is shown (none: not shown).
    void SetMessages(Messages* messages) { messages_ = messages; }

    // Properties.
    int Protocol() const { return protocol_; }
    void SetProtocol(int protocol);
    int state() const { return state_; }
    const std::string& RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(const std::string& host);
    long RemotePort() const { return remotePort_; }
    void SetRemotePort(long port);
    long LocalPort() const { return localPort_; }
    void SetLocalPort(long port);
    const std::string& RemoteHostIP() const { return remoteHostIP_; }
    std::string LocalIP() const;
    std::string LocalHostName() const;
    long long BytesReceived() const { return bytesReceived_; }
    int SocketHandle() const { return socket_; }
    std::string Tag;

    // Methods.
    void Connect(std::optional<std::string> remoteHost = {}, std::optional<std::string> remotePort = {});
    void CloseSck();
    void SendData(const SocketValue& data);
    // Text or bytes: up to maxLen bytes (everything buffered when absent).
    void GetData(std::string& data, std::optional<long> maxLen = {});
    void GetData(std::vector<uint8_t>& data, std::optional<long> maxLen = {});
    void PeekData(std::string& data, std::optional<long> maxLen = {});
    void PeekData(std::vector<uint8_t>& data, std::optional<long> maxLen = {});
    // Typed values are taken only when that many bytes are buffered; false otherwise.
    template <typename T>
    bool GetData(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        return TakeTyped(&value, sizeof(T), true);
    }
    template <typename T>
    bool PeekData(T& value)
    {
        static_assert(std::is_arithmetic_v<T>);
        return TakeTyped(&value, sizeof(T), false);
    }
    void Bind(std::optional<long> localPort = {}, std::optional<std::string> localIP = {});
    void Listen();
    void Accept(long requestID);

    // A socket message as a window procedure receives it: the event in the low word of lParam,
    // the error in the high word. The dispatcher itself calls Notify.
    void WndProc(long handle, unsigned message, long wParam, long lParam);
    // Readiness of the socket, or the error that ended its wait; the dispatcher's entry point.
    void Notify(int event, long error);
    void LookupFinished(long handle, long error, uint32_t address);

    // Used by the dispatcher for accepted connections.
    void AdoptAccepted(int socket, const std::string& remoteIP, long remotePort);
    bool HasBufferedOrClosed() const { return !receiveBuffer_.empty() || peerClosed_; }

private:
    void Raise(long number, const std::string& operation, const std::string& description = {}) const;
    void RaiseError(long number, const std::string& source);   // the Error event
    bool SocketExists();
    bool BindInternal(long port, const std::string& address);
    void ResolveIfHostname();
    void ConnectToIP(uint32_t address);
    void SendBufferedData();
    void SendBufferedDataUDP();
    void RecvDataToBuffer();
    void DestroySocket();
    void UpdateWatches();
    void Take(std::string& out, std::optional<long> maxLen, bool remove, const char* operation);
    bool TakeTyped(void* value, size_t size, bool remove);
    void ReadAddresses();

    modSocketMaster& master_;
    CSocketMasterEvents* events_ = nullptr;
    Messages* messages_ = nullptr;
    int protocol_ = sckTCPProtocol;
    int state_ = sckClosed;
    std::string remoteHost_;
    long remotePort_ = 0;
    long localPort_ = 0;
    std::string remoteHostIP_;
    std::string localIP_;
    long long bytesReceived_ = 0;
    int socket_ = -1;
    std::string receiveBuffer_;
    std::string sendBuffer_;
    long receiveChunk_ = 0;
    long sendChunk_ = 0;
    long lookup_ = 0;
    bool peerClosed_ = false;
    bool acceptedWaiting_ = false;
    bool datagramTaken_ = false;   // the DataArrival handler read the waiting datagram
};

} // namespace vl::updater
