#pragma once

#include <atomic>
#include <cstdint>

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace NetSDK {

// Owner of one socket descriptor (-1 when closed), with waits of millisecond time-outs, single-call
// sends and receives, options and endpoints. Not for use from two threads at once.
class SSocket {
public:
    SSocket();
    virtual ~SSocket();
    SSocket(const SSocket&) = delete;
    SSocket& operator=(const SSocket&) = delete;

    bool isOpened() const { return m_descriptor != -1; }
    int descriptor() const { return m_descriptor; }
    // MISUSE when already open.
    SNetRes::E open(SNet::Family family);
    void close();
    // Closes the descriptor held, then owns `descriptor`.
    void attach(int descriptor);
    // Gives the descriptor away; -1 when closed.
    int detach();

    // errno to result, by the errors' names.
    static SNetRes::E TranslateError(int error);

    // Waits until the descriptor can take or give data; 0 polls. A signal does not end the wait.
    SNetRes::E canSend(uint32_t timeoutMs);
    SNetRes::E canReceive(uint32_t timeoutMs);
    // Not owned; null for none. Once set, every wait of this socket ends early as a time-out.
    void setInterruptFlag(const std::atomic<bool>* flag) { m_interrupt = flag; }
    // One wait and one system call: fewer bytes than asked is a success. `received` 0 means the peer
    // has closed the connection.
    SNetRes::E sendData(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& sent);
    SNetRes::E receiveData(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received);

    // Opens a closed socket for the peer's family; a failed connect closes the socket.
    SNetRes::E connectSocket(const SEndpoint& peer);
    // Opens a closed socket for the endpoint's family; a failure closes only a socket opened here.
    SNetRes::E bindSocket(const SEndpoint& local, bool reuse);
    // A new descriptor replaces the one held, which is closed only once the new one exists.
    SNetRes::E createSocket(SNet::Family family, int type, int protocol);
    SNetRes::E getLocalEndpoint(SEndpoint& out) const;
    SNetRes::E getRemoteEndpoint(SEndpoint& out) const;

    // Options: MISUSE when closed; outputs are written only on success.
    SNetRes::E setSockOptRaw(int level, int name, const void* value, uint32_t length);
    SNetRes::E getSockOptRaw(int level, int name, void* value, uint32_t& length) const;
    SNetRes::E setSockOpt(int level, int name, int value);
    SNetRes::E getSockOpt(int level, int name, int& value) const;
    SNetRes::E setReuseAddress(bool on);
    SNetRes::E getReuseAddress(bool& on) const;
    SNetRes::E setReusePort(bool on);
    SNetRes::E getReusePort(bool& on) const;
    SNetRes::E getSockError(int& error) const;
    SNetRes::E ioControl(int request, int& value);
    SNetRes::E setNonBlockAlternate(bool nonBlocking);
    SNetRes::E setBlocking(bool blocking);

protected:
    // Creates the descriptor of the kind the class stands for.
    virtual SNetRes::E doOpen(SNet::Family family) = 0;
    SNetRes::E getBoolOption(int level, int name, bool& on) const;

private:
    SNetRes::E wait(bool forSending, uint32_t timeoutMs);

    int m_descriptor;
    const std::atomic<bool>* m_interrupt = nullptr;
};

// The calling thread's errno.
int SocketLastError();
// Sets or clears O_NONBLOCK; the result of fcntl(F_SETFL), -1 on failure.
int SetNonBlockingAlternative(int descriptor, bool nonBlocking);
int SocketClose(int descriptor);

}  // namespace NetSDK
}  // namespace KestrinFramework
