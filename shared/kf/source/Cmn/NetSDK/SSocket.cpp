/*
 * Wraps one system socket: opening, waiting, transfer, connect and bind, endpoint queries and
 * options. The object owns m_descriptor, where -1 means none, and closes it on destruction unless
 * detach has handed it over. open leaves the creation to doOpen; createSocket makes a descriptor
 * and passes it to attach. Transfers combine a wait under a time-out with a single send or
 * receive. When a system call fails, errno is read first, then logged and returned through
 * TranslateError.
 */
#include "Cmn/NetSDK/SSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Cmn/NetSDK/Inner/NetLog.h"
#include "Cmn/NetSDK/Inner/PollWait.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

const char kFile[] = "Cmn/NetSDK/SSocket";

// A signal that arrives during a transfer that has moved nothing yet does not end it.
// MSG_NOSIGNAL: a broken connection reports EPIPE even where SIGPIPE is not ignored. MSG_DONTWAIT: the
// send takes what fits now, so that a peer that stops reading cannot hold a blocking socket's send
// past the time-out of the wait before it.
ssize_t SendOnce(int descriptor, const void* data, uint32_t length) {
    ssize_t result;
    do {
        result = ::send(descriptor, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (result < 0 && errno == EINTR);
    return result;
}

// `flags` is left to the caller: receiveData tries first with MSG_DONTWAIT and, after a wait, with
// 0.
ssize_t ReceiveOnce(int descriptor, void* data, uint32_t capacity, int flags) {
    ssize_t result;
    do {
        result = ::recv(descriptor, data, capacity, flags);
    } while (result < 0 && errno == EINTR);
    return result;
}

// After a receive without waiting failed with this error, the wait decides as it did before: nothing
// has arrived yet, or the error says only that the descriptor cannot be read at all (closed, not a
// socket, not connected), which the wait reports or waits out in its own way. A pending socket error is
// not among them: the receive has taken it, so it is reported here.
bool WaitDecides(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EBADF || error == ENOTSOCK ||
           error == ENOTCONN;
}

}  // namespace

// Call this straight after the failed call: a later one, such as close or logging, may overwrite
// errno.
int SocketLastError() {
    return errno;
}

int SetNonBlockingAlternative(int descriptor, bool nonBlocking) {
    // The flags are read first so that only O_NONBLOCK changes. If the read fails, 0 is used and
    // the result of F_SETFL alone decides.
    int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1) flags = 0;
    flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(descriptor, F_SETFL, flags);
}

int SocketClose(int descriptor) {
    return ::close(descriptor);
}

SSocket::SSocket() : m_descriptor(-1) {}

SSocket::~SSocket() {
    close();
}

SNetRes::E SSocket::open(SNet::Family family) {
    if (isOpened()) return SNetRes::MISUSE;
    return doOpen(family);
}

void SSocket::close() {
    if (!isOpened()) return;
    SocketClose(m_descriptor);
    // Without this a second close, for example from the destructor, could hit a descriptor number
    // the system has since given to something else.
    m_descriptor = -1;
}

// Takes ownership of the descriptor and closes the one held before.
void SSocket::attach(int descriptor) {
    close();
    m_descriptor = descriptor;
}

// Hands ownership to the caller, who must close the descriptor; returns -1 when none is held.
int SSocket::detach() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

// Maps errno values to results. Unlisted ones, such as EAGAIN and EBADF, become UNKNOWN, and 0 is
// SUCCESS, so an SO_ERROR value can be passed in as it is.
SNetRes::E SSocket::TranslateError(int error) {
    switch (error) {
        case 0:
            return SNetRes::SUCCESS;
        case EFAULT:
        case EINVAL:
        case EMSGSIZE:
        case EISCONN:
            return SNetRes::MISUSE;
        case ENOPROTOOPT:
        case EPROTONOSUPPORT:
        case ESOCKTNOSUPPORT:
        case EOPNOTSUPP:
        case EAFNOSUPPORT:
            return SNetRes::NOT_SUPPORTED;
        case EADDRINUSE:
        case EADDRNOTAVAIL:
            return SNetRes::ADDRESS_ERROR;
        case EPIPE:
        case ENETUNREACH:
        case ENETRESET:
        case ECONNABORTED:
        case ECONNRESET:
        case ENOTCONN:
        case ESHUTDOWN:
        case ECONNREFUSED:
        case EHOSTDOWN:
        case EHOSTUNREACH:
            return SNetRes::CONNECTION_ERROR;
        case ETIMEDOUT:
            return SNetRes::TIMEOUT;
        default:
            return SNetRes::UNKNOWN;
    }
}

// Shared by canSend and canReceive. Needs an open socket; PollWait's answer is read as negative
// for an error, 0 for a time-out and positive for ready.
SNetRes::E SSocket::wait(bool forSending, uint32_t timeoutMs) {
    if (!isOpened()) return SNetRes::MISUSE;
    const char* function = forSending ? "canSend" : "canReceive";
    const int ready = Inner::PollWait(m_descriptor, forSending ? POLLOUT : POLLIN, timeoutMs, m_interrupt);
    if (ready < 0) {
        const int error = SocketLastError();
        if (forSending)
            KF_NET_LOG(kFile, function, "[ERROR] NET SSocket::canSend: select error: %d", error);
        else
            KF_NET_LOG(kFile, function, "[ERROR] NET SSocket::canReceive: select error: %d", error);
        return TranslateError(error);
    }
    if (ready == 0) {
        if (forSending)
            KF_NET_LOG(kFile, function, "[ERROR] NET SSocket::canSend: timeout");
        else
            KF_NET_LOG(kFile, function, "[ERROR] NET SSocket::canReceive: timeout");
        return SNetRes::TIMEOUT;
    }
    return SNetRes::SUCCESS;
}

SNetRes::E SSocket::canSend(uint32_t timeoutMs) {
    return wait(true, timeoutMs);
}

SNetRes::E SSocket::canReceive(uint32_t timeoutMs) {
    return wait(false, timeoutMs);
}

// SUCCESS does not mean that everything went out: if 3000 of 5000 bytes fit, `sent` is 3000 and
// the caller must send the rest. On failure `sent` is 0.
SNetRes::E SSocket::sendData(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& sent) {
    sent = 0;
    const SNetRes::E ready = canSend(timeoutMs);
    if (ready != SNetRes::SUCCESS) return ready;
    const ssize_t result = SendOnce(m_descriptor, data, length);
    if (result < 0) {
        const int error = SocketLastError();
        KF_NET_LOG(kFile, "sendData", "[ERROR] NET SSocket::sendData: send error: %d", error);
        return TranslateError(error);
    }
    sent = static_cast<uint32_t>(result);
    return SNetRes::SUCCESS;
}

// SUCCESS with `received` 0 for a non-empty buffer is how a stream reports that the peer has
// closed its side; a first receive that returns 0 is final and does not lead to a wait.
SNetRes::E SSocket::receiveData(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received) {
    received = 0;
    // Most calls find data waiting: one receive instead of a wait and a receive. An empty buffer always
    // waits first, since a receive into it returns at once whether data is there or not.
    ssize_t result = capacity != 0 ? ReceiveOnce(m_descriptor, data, capacity, MSG_DONTWAIT) : -1;
    // With capacity 0 no receive has run, so errno is stale and is not read. On a closed object
    // the first receive fails with EBADF, and canReceive then answers MISUSE.
    if (capacity == 0 || (result < 0 && WaitDecides(errno))) {
        const SNetRes::E ready = canReceive(timeoutMs);
        if (ready != SNetRes::SUCCESS) return ready;
        result = ReceiveOnce(m_descriptor, data, capacity, 0);
    }
    if (result < 0) {
        const int error = SocketLastError();
        KF_NET_LOG(kFile, "receiveData", "[ERROR] NET SSocket::receiveData: recv error: %d", error);
        return TranslateError(error);
    }
    received = static_cast<uint32_t>(result);
    return SNetRes::SUCCESS;
}

// Opens the socket for the peer's family if needed. A failed connect closes it, even one the
// caller had opened, so options set before are lost and a retry starts with a new descriptor.
SNetRes::E SSocket::connectSocket(const SEndpoint& peer) {
    if (!isOpened()) {
        const SNetRes::E opened = open(peer.family());
        if (opened != SNetRes::SUCCESS) return opened;
    }
    if (::connect(m_descriptor, peer.raw(), peer.rawLength()) == 0) return SNetRes::SUCCESS;
    // Must be read before close, which may change errno.
    const int error = SocketLastError();
    close();
    KF_NET_LOG(kFile, "connectSocket", "[ERROR] NET SSocket::connectSocket: connect error: %d", error);
    return TranslateError(error);
}

// Unlike in connectSocket, a failure closes only a socket opened by this call; one the caller had
// open stays open.
SNetRes::E SSocket::bindSocket(const SEndpoint& local, bool reuse) {
    const bool wasOpen = isOpened();
    if (!wasOpen) {
        const SNetRes::E opened = open(local.family());
        if (opened != SNetRes::SUCCESS) return opened;
    }
    // The kernel checks these options during bind, so setting them afterwards would not help this
    // call.
    if (reuse) {
        SNetRes::E result = setReuseAddress(true);
        if (result == SNetRes::SUCCESS) result = setReusePort(true);
        if (result != SNetRes::SUCCESS) {
            if (!wasOpen) close();
            return result;
        }
    }
    if (::bind(m_descriptor, local.raw(), local.rawLength()) == 0) return SNetRes::SUCCESS;
    const int error = SocketLastError();
    if (!wasOpen) close();
    KF_NET_LOG(kFile, "bindSocket", "[ERROR] NET SSocket::bindSocket: bind error: %d", error);
    return TranslateError(error);
}

SNetRes::E SSocket::createSocket(SNet::Family family, int type, int protocol) {
    const int descriptor = ::socket(family == SNet::IPv6 ? AF_INET6 : AF_INET, type, protocol);
    if (descriptor == -1) {
        const int error = SocketLastError();
        KF_NET_LOG(kFile, "createSocket", "[ERROR] NET SSocket::createSocket: socket creation error: %d",
                   error);
        return TranslateError(error);
    }
    // Reached only after the new socket exists, so a failed creation leaves a descriptor already
    // held untouched.
    attach(descriptor);
    return SNetRes::SUCCESS;
}

namespace {

// getsockname and getpeername share this signature, so one helper serves both.
typedef int (*EndpointQuery)(int, sockaddr*, socklen_t*);

SNetRes::E QueryEndpoint(int descriptor, EndpointQuery query, const char* function, const char* message,
                         SEndpoint& out) {
    // sockaddr_in6 is the larger of the two address forms, so it holds either. `length` goes in as
    // the capacity and comes back as the size of the address, 16 for IPv4, which is then passed to
    // FromRaw.
    sockaddr_in6 storage = {};
    socklen_t length = sizeof(storage);
    if (query(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        const int error = SocketLastError();
        KF_NET_LOG(kFile, function, message, error);
        return SSocket::TranslateError(error);
    }
    return SEndpoint::FromRaw(reinterpret_cast<sockaddr*>(&storage), length, out) ? SNetRes::SUCCESS
                                                                                  : SNetRes::ADDRESS_ERROR;
}

}  // namespace

SNetRes::E SSocket::getLocalEndpoint(SEndpoint& out) const {
    if (!isOpened()) return SNetRes::MISUSE;
    return QueryEndpoint(m_descriptor, ::getsockname, "getLocalEndpoint",
                         "[ERROR] NET SSocket::getLocalEndpoint: getsockname error: %d", out);
}

SNetRes::E SSocket::getRemoteEndpoint(SEndpoint& out) const {
    if (!isOpened()) return SNetRes::MISUSE;
    return QueryEndpoint(m_descriptor, ::getpeername, "getRemoteEndpoint",
                         "[ERROR] NET SSocket::getRemoteEndpoint: getpeername error: %d", out);
}

SNetRes::E SSocket::setSockOptRaw(int level, int name, const void* value, uint32_t length) {
    if (!isOpened()) return SNetRes::MISUSE;
    if (::setsockopt(m_descriptor, level, name, value, length) == 0) return SNetRes::SUCCESS;
    const int error = SocketLastError();
    KF_NET_LOG(kFile, "setSockOptRaw", "[ERROR] NET SSocket::setSockOptRaw: setsockopt error: %d", error);
    return TranslateError(error);
}

// `length` goes in as the size of the buffer at `value` and, on success only, comes back as the
// size of the option read.
SNetRes::E SSocket::getSockOptRaw(int level, int name, void* value, uint32_t& length) const {
    if (!isOpened()) return SNetRes::MISUSE;
    socklen_t size = length;
    if (::getsockopt(m_descriptor, level, name, value, &size) == 0) {
        length = size;
        return SNetRes::SUCCESS;
    }
    const int error = SocketLastError();
    KF_NET_LOG(kFile, "getSockOptRaw", "[ERROR] NET SSocket::getSockOptRaw: getsockopt error: %d", error);
    return TranslateError(error);
}

SNetRes::E SSocket::setSockOpt(int level, int name, int value) {
    return setSockOptRaw(level, name, &value, sizeof(value));
}

SNetRes::E SSocket::getSockOpt(int level, int name, int& value) const {
    // A local keeps `value` unchanged on failure; starting it at 0 defines the bytes that a
    // shorter answer would leave unwritten.
    int read = 0;
    uint32_t length = sizeof(read);
    const SNetRes::E result = getSockOptRaw(level, name, &read, length);
    if (result == SNetRes::SUCCESS) value = read;
    return result;
}

SNetRes::E SSocket::getBoolOption(int level, int name, bool& on) const {
    int value = 0;
    const SNetRes::E result = getSockOpt(level, name, value);
    // Any positive number counts as on, not just 1.
    if (result == SNetRes::SUCCESS) on = value > 0;
    return result;
}

SNetRes::E SSocket::setReuseAddress(bool on) {
    return setSockOpt(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}
SNetRes::E SSocket::getReuseAddress(bool& on) const {
    return getBoolOption(SOL_SOCKET, SO_REUSEADDR, on);
}
SNetRes::E SSocket::setReusePort(bool on) {
    return setSockOpt(SOL_SOCKET, SO_REUSEPORT, on ? 1 : 0);
}
SNetRes::E SSocket::getReusePort(bool& on) const {
    return getBoolOption(SOL_SOCKET, SO_REUSEPORT, on);
}
// Reading SO_ERROR also clears it, so a second call does not see the same error. The result tells
// whether the query worked; the socket's own error is in `error`, 0 for none.
SNetRes::E SSocket::getSockError(int& error) const {
    return getSockOpt(SOL_SOCKET, SO_ERROR, error);
}

SNetRes::E SSocket::ioControl(int request, int& value) {
    if (!isOpened()) return SNetRes::MISUSE;
    if (::ioctl(m_descriptor, request, &value) == 0) return SNetRes::SUCCESS;
    const int error = SocketLastError();
    KF_NET_LOG(kFile, "ioControl", "[ERROR] NET SSocket::ioControl: ioctl error: %d", error);
    return TranslateError(error);
}

SNetRes::E SSocket::setNonBlockAlternate(bool nonBlocking) {
    if (!isOpened()) return SNetRes::MISUSE;
    if (SetNonBlockingAlternative(m_descriptor, nonBlocking) != -1) return SNetRes::SUCCESS;
    const int error = SocketLastError();
    KF_NET_LOG(kFile, "setNonBlockAlternate", "[ERROR] NET SSocket::setNonBlockAlternate error: %d", error);
    return TranslateError(error);
}

SNetRes::E SSocket::setBlocking(bool blocking) {
    // FIONBIO takes 1 for non-blocking, the opposite of the parameter. If ioctl refuses, the fcntl
    // way is tried and its result is the one returned; on a closed socket both give MISUSE.
    int nonBlocking = blocking ? 0 : 1;
    if (ioControl(FIONBIO, nonBlocking) == SNetRes::SUCCESS) return SNetRes::SUCCESS;
    return setNonBlockAlternate(!blocking);
}

}  // namespace NetSDK
}  // namespace KestrinFramework
