/*
 * Routes socket readiness and finished host look-ups to the CSocketMaster objects that own them.
 * Each registered descriptor gets a read notifier and a write notifier, and OnReadable and
 * OnWritable turn their signals into the FD_ events and Winsock-numbered errors that the owner's
 * Notify takes. A look-up runs getaddrinfo on a detached thread that writes one byte to a pipe; a
 * notifier on the pipe's read end lets OnLookupDone deliver the result on the event loop's thread.
 * Every notifier that is removed goes through Bury. Accepted connections wait in waiting_ until
 * they are taken.
 */
#include "updater/modSocketMaster.h"

#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "updater/CSocketMaster.h"

namespace vl::updater {

// Notifiers are never deleted while Qt may still be inside their own signal (a handler
// that closes its socket is inside one): they are handed to deleteLater, and whatever the
// event loop has not yet deleted goes with the dispatcher.
void modSocketMaster::Bury(QSocketNotifier* notifier)
{
    // Null is accepted, so callers can bury a field without checking it first.
    if (!notifier) return;
    // Disabling and disconnecting first means a later activation cannot reach the dispatcher
    // before deleteLater runs.
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
    // QPointer entries that Qt has already deleted read as null and are pruned, so the list holds
    // only notifiers still pending deletion.
    std::erase_if(graveyard_, [](const QPointer<QSocketNotifier>& p) { return p.isNull(); });
    graveyard_.emplace_back(notifier);
}

struct modSocketMaster::Registration {
    CSocketMaster* owner = nullptr;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// Shared between the main thread and the look-up thread; the pipe stays open until both
// have let go, so a cancelled look-up never writes into a descriptor that was reused.
struct LookupShared {
    // The read end is for the main thread's notifier and the write end for the look-up thread; -1
    // marks an end that is not open.
    int pipe[2] = {-1, -1};
    std::string host;
    // The thread sets error or address before it writes its byte, and the main thread reads them
    // only after that byte arrives.
    int error = 0;
    uint32_t address = 0;
    // This runs when the last holder lets go, whether that is the thread or the Lookup entry, and
    // closes both ends.
    ~LookupShared()
    {
        for (int fd : pipe)
            if (fd >= 0) ::close(fd);
    }
};

struct modSocketMaster::Lookup {
    CSocketMaster* owner = nullptr;
    std::shared_ptr<LookupShared> shared;
    QSocketNotifier* notifier = nullptr;
};

modSocketMaster::modSocketMaster() = default;

modSocketMaster::~modSocketMaster()
{
    // Accepted connections that were never taken are destroyed with the dispatcher, before the
    // notifiers are buried.
    waiting_.clear();
    for (auto& [socket, reg] : sockets_) {
        Bury(reg->read);
        Bury(reg->write);
    }
    for (auto& [handle, lookup] : lookups_) Bury(lookup->notifier);
    // Whatever the event loop has not yet deleted is deleted here. QPointer is null for those
    // already gone, so nothing is deleted twice.
    for (auto& p : graveyard_)
        if (p) delete p.data();
}

void modSocketMaster::RegisterSocket(int socket, CSocketMaster* owner)
{
    auto reg = std::make_unique<Registration>();
    reg->owner = owner;
    // Neither notifier has a Qt parent; their lifetime is handled through Bury.
    reg->read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read);
    reg->write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write);
    // Write readiness is watched only when WatchWrite asks for it, while read readiness starts on.
    reg->write->setEnabled(false);
    QObject::connect(reg->read, &QSocketNotifier::activated, [this, socket] { OnReadable(socket); });
    QObject::connect(reg->write, &QSocketNotifier::activated, [this, socket] { OnWritable(socket); });
    // Any earlier registration under the same descriptor number is buried before the new one
    // replaces it, so a reused number never keeps the old owner's notifiers.
    UnregisterSocket(socket);
    sockets_[socket] = std::move(reg);
}

void modSocketMaster::UnregisterSocket(int socket)
{
    auto it = sockets_.find(socket);
    if (it == sockets_.end()) return;
    Bury(it->second->read);
    Bury(it->second->write);
    sockets_.erase(it);
}

CSocketMaster* modSocketMaster::OwnerOf(int socket) const
{
    auto it = sockets_.find(socket);
    return it == sockets_.end() ? nullptr : it->second->owner;
}

void modSocketMaster::WatchRead(int socket, bool on)
{
    auto it = sockets_.find(socket);
    // setEnabled is called only on a change; a descriptor that is not registered is ignored.
    if (it != sockets_.end() && it->second->read->isEnabled() != on) it->second->read->setEnabled(on);
}

void modSocketMaster::WatchWrite(int socket, bool on)
{
    auto it = sockets_.find(socket);
    if (it != sockets_.end() && it->second->write->isEnabled() != on) it->second->write->setEnabled(on);
}

void modSocketMaster::OnReadable(int socket)
{
    CSocketMaster* owner = OwnerOf(socket);
    if (!owner) return;
    int event = FD_READ;
    int error = 0;
    // A readable listening socket means a connection is waiting to be accepted.
    if (owner->state() == sckListening) {
        event = FD_ACCEPT;
    } else if (owner->Protocol() == sckTCPProtocol) {
        // For TCP, one byte is peeked without consuming it. Zero bytes means the peer closed
        // (FD_CLOSE), data means FD_READ, and a real error is sent with FD_READ as its Winsock
        // number.
        char probe;
        const ssize_t n = ::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) {
            event = FD_CLOSE;
        } else if (n < 0) {
            // A wake-up with nothing to read sends nothing to the owner.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            error = int(WinsockErrorFromErrno(errno));
        }
    }
    owner->Notify(event, long(error));
}

void modSocketMaster::OnWritable(int socket)
{
    CSocketMaster* owner = OwnerOf(socket);
    if (!owner) return;
    // Writability while connecting means the connect has finished. SO_ERROR tells success (0) from
    // failure, and if getsockopt itself fails, its errno is used instead.
    if (owner->state() == sckConnecting) {
        int code = 0;
        socklen_t size = sizeof code;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
        const long error = code ? WinsockErrorFromErrno(code) : 0;
        owner->Notify(FD_CONNECT, error);
    } else {
        owner->Notify(FD_WRITE, 0);
    }
}

long modSocketMaster::StartLookup(const std::string& host, CSocketMaster* owner)
{
    auto shared = std::make_shared<LookupShared>();
    shared->host = host;
    // The pipe is created before the thread, so a failure here returns 0 without starting one.
    // O_CLOEXEC keeps both ends out of child processes.
    if (::pipe2(shared->pipe, O_CLOEXEC) != 0) return 0;
    try {
        // The thread holds its own reference to shared, so the pipe and the result fields outlive
        // a cancel or the dispatcher itself.
        std::thread([shared] {
            addrinfo hints {};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* result = nullptr;
            const int rc = ::getaddrinfo(shared->host.c_str(), nullptr, &hints, &result);
            // A success that returns no result is reported as host not found.
            if (rc != 0 || !result) {
                shared->error = int(WinsockErrorFromLookup(rc != 0 ? rc : EAI_NONAME));
            } else {
                // Only the first result's IPv4 address is kept, in network byte order.
                shared->address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
                ::freeaddrinfo(result);
            }
            const char done = 1;
            while (::write(shared->pipe[1], &done, 1) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // If the thread cannot start, shared is released here and its destructor closes the pipe;
        // 0 reports the failure.
        return 0;
    }
    // Handles count up from 1, so 0 never names a look-up.
    const long handle = nextLookup_++;
    auto lookup = std::make_unique<Lookup>();
    lookup->owner = owner;
    lookup->shared = shared;
    // The read end becomes readable when the thread's byte arrives.
    lookup->notifier = new QSocketNotifier(qintptr(shared->pipe[0]), QSocketNotifier::Read);
    QObject::connect(lookup->notifier, &QSocketNotifier::activated, [this, handle] { OnLookupDone(handle); });
    lookups_[handle] = std::move(lookup);
    return handle;
}

void modSocketMaster::CancelLookup(long handle)
{
    auto it = lookups_.find(handle);
    if (it == lookups_.end()) return;
    // Only the notifier and the table entry go. The thread still finishes and writes into the pipe
    // that shared keeps open, and its result is never read.
    Bury(it->second->notifier);
    lookups_.erase(it);
}

void modSocketMaster::OnLookupDone(long handle)
{
    auto it = lookups_.find(handle);
    if (it == lookups_.end()) return;   // cancelled: dropped
    // The entry is removed before the owner is called, so a LookupFinished that starts or cancels
    // look-ups finds the tables already updated.
    std::unique_ptr<Lookup> lookup = std::move(it->second);
    lookups_.erase(it);
    Bury(lookup->notifier);
    // The thread wrote its result before the byte that woke us.
    lookup->owner->LookupFinished(handle, lookup->shared->error, lookup->shared->address);
}

void modSocketMaster::AddWaitingConnection(int socket, std::unique_ptr<CSocketMaster> holder)
{
    // A second connection held under the same number replaces the first, and the first is
    // destroyed.
    waiting_[socket] = std::move(holder);
}

std::unique_ptr<CSocketMaster> modSocketMaster::TakeWaitingConnection(int socket)
{
    auto it = waiting_.find(socket);
    // Returns null when nothing waits under that number; taking a connection removes it, so each
    // one is taken at most once.
    if (it == waiting_.end()) return nullptr;
    auto holder = std::move(it->second);
    waiting_.erase(it);
    return holder;
}

long WinsockErrorFromErrno(int error)
{
    // Maps errno values onto the Winsock numbers for which GetErrorDescription has text.
    switch (error) {
    case EINTR: return 10004;
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: case EBADF: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EPIPE: case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: case EHOSTDOWN: return 10065;
    default: return 10000 + error;   // no Winsock number: "Unknown error."
    }
}

long WinsockErrorFromLookup(int gaiError)
{
    // Look-up failures map onto the 11001–11004 host errors. A memory failure shares the no-buffer
    // number, and any other code counts as nonrecoverable.
    switch (gaiError) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_ADDRFAMILY: return 11004;
    case EAI_MEMORY: return 10055;
    default: return 11003;
    }
}

std::string GetErrorDescription(long number)
{
    // There is a text for every number the two mappers' named cases produce. A number from the
    // 10000-plus-errno fallback gets "Unknown error." unless it happens to equal a listed number.
    switch (number) {
    case 10004: return "Interrupted function call.";
    case 10013: return "Permission denied.";
    case 10014: return "Bad address.";
    case 10022: return "Invalid argument.";
    case 10024: return "Too many open files.";
    case 10035: return "Resource temporarily unavailable.";
    case 10036: return "Operation now in progress.";
    case 10037: return "Operation already in progress.";
    case 10038: return "Socket operation on nonsocket.";
    case 10039: return "Destination address required.";
    case 10040: return "Message too long.";
    case 10041: return "Protocol wrong type for socket.";
    case 10042: return "Bad protocol option.";
    case 10043: return "Protocol not supported.";
    case 10044: return "Socket type not supported.";
    case 10045: return "Operation not supported.";
    case 10046: return "Protocol family not supported.";
    case 10047: return "Address family not supported by protocol family.";
    case 10048: return "Address already in use.";
    case 10049: return "Cannot assign requested address.";
    case 10050: return "Network is down.";
    case 10051: return "Network is unreachable.";
    case 10052: return "Network dropped connection on reset.";
    case 10053: return "Software caused connection abort.";
    case 10054: return "Connection reset by peer.";
    case 10055: return "No buffer space available.";
    case 10056: return "Socket is already connected.";
    case 10057: return "Socket is not connected.";
    case 10058: return "Cannot send after socket shutdown.";
    case 10060: return "Connection timed out.";
    case 10061: return "Connection refused.";
    case 10065: return "No route to host.";
    case 10067: return "Too many processes.";
    case 10091: return "Network subsystem is unavailable.";
    case 10092: return "Winsock.dll version out of range.";
    case 10093: return "Successful WSAStartup not yet performed.";
    case 11001: return "Host not found.";
    case 11002: return "Nonauthoritative host not found.";
    case 11003: return "This is a nonrecoverable error.";
    case 11004: return "Valid name, no data record of requested type.";
    default: return "Unknown error.";
    }
}

} // namespace vl::updater
