#pragma once
// The socket dispatcher: keeps the tables that route readiness notifications and finished
// host look-ups to the socket object that owns them, all on the program's one thread.
// Readiness comes from the Qt event loop (QSocketNotifier); a host look-up runs
// getaddrinfo on a helper thread whose only output is a byte written to a pipe, which the
// event loop then reports on the main thread, so a slow name server never blocks windows.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QSocketNotifier>

namespace vl::updater {

class CSocketMaster;

// Socket error numbers of the component (Winsock numbering) and their texts.
long WinsockErrorFromErrno(int error);
long WinsockErrorFromLookup(int gaiError);
std::string GetErrorDescription(long number);

class modSocketMaster {
public:
    modSocketMaster();
    ~modSocketMaster();
    modSocketMaster(const modSocketMaster&) = delete;
    modSocketMaster& operator=(const modSocketMaster&) = delete;

    // Registration of a socket for its owner ("S" + socket number in the table).
    void RegisterSocket(int socket, CSocketMaster* owner);
    void UnregisterSocket(int socket);
    // The owner of a registered socket, or null.
    CSocketMaster* OwnerOf(int socket) const;
    // Which readiness the owner wants to hear about now.
    void WatchRead(int socket, bool on);
    void WatchWrite(int socket, bool on);

    // Starts a look-up of an IPv4 address; its handle, or 0 when it could not be started.
    long StartLookup(const std::string& host, CSocketMaster* owner);
    void CancelLookup(long handle);

    // Connections accepted from a listening socket and not yet taken over ("S" + number).
    void AddWaitingConnection(int socket, std::unique_ptr<CSocketMaster> holder);
    std::unique_ptr<CSocketMaster> TakeWaitingConnection(int socket);

    int LiveObjects() const { return liveObjects_; }
    void ObjectCreated() { ++liveObjects_; }
    void ObjectReleased() { --liveObjects_; }

private:
    struct Registration;
    struct Lookup;
    void OnReadable(int socket);
    void OnWritable(int socket);
    void OnLookupDone(long handle);
    void Bury(QSocketNotifier* notifier);

    std::map<int, std::unique_ptr<Registration>> sockets_;
    std::map<long, std::unique_ptr<Lookup>> lookups_;
    std::map<int, std::unique_ptr<CSocketMaster>> waiting_;
    std::vector<QPointer<QSocketNotifier>> graveyard_;
    long nextLookup_ = 1;
    int liveObjects_ = 0;
};

} // namespace vl::updater
