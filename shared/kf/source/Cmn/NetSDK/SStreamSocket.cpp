/*
 * Opens TCP sockets and connects them within a time limit. The connect makes the descriptor
 * non-blocking, starts the handshake, waits for the socket to turn writable, reads the outcome and
 * goes back to blocking. The caller ends up with either a connected, blocking socket or a closed
 * one.
 */
#include "Cmn/NetSDK/SStreamSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "Cmn/NetSDK/Inner/NetLog.h"
#include "Cmn/NetSDK/Inner/PollWait.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {
const char kFile[] = "Cmn/NetSDK/SStreamSocket";
}

SNetRes::E SStreamSocket::doOpen(SNet::Family family) {
    return createSocket(family, SOCK_STREAM, IPPROTO_TCP);
}

SNetRes::E SStreamSocket::connect(const SEndpoint& peer, uint32_t timeoutMs) {
    if (!isOpened()) {
        const SNetRes::E opened = open(peer.family());
        if (opened != SNetRes::SUCCESS) return opened;
    }
    SNetRes::E result = setBlocking(false);
    if (result != SNetRes::SUCCESS) {
        close();
        return result;
    }
    if (::connect(descriptor(), peer.raw(), peer.rawLength()) != 0) {
        // Read at once, since the close and the log call below may overwrite errno.
        const int error = SocketLastError();
        if (error != EINPROGRESS) {
            close();
            KF_NET_LOG(kFile, "connect", "[ERROR] NET SStreamSocket::connect: connect error: %d", error);
            return TranslateError(error);
        }
        // With EINPROGRESS the handshake goes on in the background, and the socket turns writable
        // when it ends, whether it succeeded or failed.
        const int ready = Inner::PollWait(descriptor(), POLLOUT, timeoutMs);
        if (ready < 0) {
            const int waitError = SocketLastError();
            close();
            KF_NET_LOG(kFile, "connect", "[ERROR] NET SStreamSocket::connect: select error: %d", waitError);
            return TranslateError(waitError);
        }
        if (ready == 0) {
            close();
            KF_NET_LOG(kFile, "connect", "[ERROR] NET SStreamSocket::connect: timeout");
            return SNetRes::TIMEOUT;
        }
        // Writable alone proves no connection: a refused one ends the wait too, and only the
        // pending socket error, ECONNREFUSED for instance, tells them apart.
        int pending = 0;
        result = getSockError(pending);
        if (result != SNetRes::SUCCESS) {
            close();
            return result;
        }
        if (pending != 0) {
            close();
            KF_NET_LOG(kFile, "connect", "[ERROR] NET SStreamSocket::connect: connect error: %d", pending);
            return TranslateError(pending);
        }
    }
    result = setBlocking(true);
    if (result != SNetRes::SUCCESS) {
        close();
        return result;
    }
    KF_NET_LOG(kFile, "connect", "NET SStreamSocket::connect: connected");
    return SNetRes::SUCCESS;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
