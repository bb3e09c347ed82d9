/*
 * Sends and receives single UDP datagrams with an address for each call. A transfer passes its
 * time-out to canSend or canReceive, and goes on to the system call only after SUCCESS. The call
 * is repeated while a signal interrupts it; any other error is logged and translated into an
 * SNetRes code.
 */
#include "Cmn/NetSDK/SDatagramSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "Cmn/NetSDK/Inner/NetLog.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {
const char kFile[] = "Cmn/NetSDK/SDatagramSocket";
}

SNetRes::E SDatagramSocket::doOpen(SNet::Family family) {
    return createSocket(family, SOCK_DGRAM, IPPROTO_UDP);
}

SNetRes::E SDatagramSocket::sendTo(const void* data, uint32_t length, uint32_t timeoutMs, const SEndpoint& to,
                                   uint32_t& sent) {
    // Cleared first, so that every failing return leaves a count of 0.
    sent = 0;
    const SNetRes::E ready = canSend(timeoutMs);
    if (ready != SNetRes::SUCCESS) return ready;
    ssize_t result;
    do {
        result = ::sendto(descriptor(), data, length, MSG_NOSIGNAL, to.raw(), to.rawLength());
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Taken before the log call, which may itself change errno.
        const int error = SocketLastError();
        KF_NET_LOG(kFile, "sendTo", "[ERROR] NET SDatagramSocket::sendTo: sendto error: %d", error);
        return TranslateError(error);
    }
    sent = static_cast<uint32_t>(result);
    return SNetRes::SUCCESS;
}

SNetRes::E SDatagramSocket::receiveFrom(void* data, uint32_t capacity, uint32_t timeoutMs, uint32_t& received,
                                        SEndpoint* from) {
    received = 0;
    const SNetRes::E ready = canReceive(timeoutMs);
    if (ready != SNetRes::SUCCESS) return ready;
    // The IPv6 structure has room for an IPv4 address too. senderLength goes in as that room and
    // comes back as the size written, 16 or 28 bytes, which FromRaw checks against the family.
    sockaddr_in6 sender = {};
    socklen_t senderLength = sizeof(sender);
    sockaddr* senderArea = from != nullptr ? reinterpret_cast<sockaddr*>(&sender) : nullptr;
    ssize_t result;
    do {
        result = ::recvfrom(descriptor(), data, capacity, 0, senderArea,
                            from != nullptr ? &senderLength : nullptr);
    } while (result < 0 && errno == EINTR);
    // Only a negative result is an error: 0 is an empty datagram and ends as SUCCESS with
    // `received` 0.
    if (result < 0) {
        const int error = SocketLastError();
        KF_NET_LOG(kFile, "receiveFrom", "[ERROR] NET SDatagramSocket::receiveFrom: recvfrom error: %d",
                   error);
        return TranslateError(error);
    }
    received = static_cast<uint32_t>(result);
    if (from != nullptr && !SEndpoint::FromRaw(senderArea, senderLength, *from))
        return SNetRes::ADDRESS_ERROR;
    return SNetRes::SUCCESS;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
