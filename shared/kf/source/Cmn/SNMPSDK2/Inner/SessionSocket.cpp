/*
 * Prepares the datagram sockets of sessions and keeps a process-wide set of claimed local
 * endpoints. OpenBoundSocket applies the options that must precede the bind, binds, sets the
 * broadcast option and hands over the bare descriptor. It does not consult the set: claiming and
 * releasing are left to the caller.
 */
#include "Cmn/SNMPSDK2/Inner/SessionSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <set>

#include "Cmn/NetSDK/SDatagramSocket.h"
#include "Cmn/NetSDK/SSocket.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

namespace {

NetSDK::SNetRes::E TakeIPv6Only(NetSDK::SSocket& socket, const NetSDK::SEndpoint& local) {
    if (local.family() != NetSDK::SNet::IPv6) return NetSDK::SNetRes::SUCCESS;
    // Has to come before the bind, as Linux refuses to change IPV6_V6ONLY on a bound socket.
    return socket.setSockOpt(IPPROTO_IPV6, IPV6_V6ONLY, 1);
}

}  // namespace

int OpenBoundSocket(const NetSDK::SEndpoint& local, bool broadcast, SocketStep& failedStep,
                    NetSDK::SNetRes::E& result, int& systemError) {
    NetSDK::SDatagramSocket socket;
    failedStep = SocketStep::Open;
    result = socket.open(local.family());
    if (result == NetSDK::SNetRes::SUCCESS) result = TakeIPv6Only(socket, local);
    if (result == NetSDK::SNetRes::SUCCESS && local.port() != 0) result = socket.setReusePort(true);
    if (result != NetSDK::SNetRes::SUCCESS) {
        // Read before the return destroys the socket, whose close may change errno.
        systemError = NetSDK::SocketLastError();
        return -1;
    }
    failedStep = SocketStep::Bind;
    result = socket.bind(local, false);
    if (result != NetSDK::SNetRes::SUCCESS) {
        systemError = NetSDK::SocketLastError();
        return -1;
    }
    failedStep = SocketStep::Broadcast;
    result = socket.setBroadcast(broadcast);
    if (result != NetSDK::SNetRes::SUCCESS) {
        systemError = NetSDK::SocketLastError();
        return -1;
    }
    failedStep = SocketStep::None;
    systemError = 0;
    // Detaching keeps the local object from closing the descriptor, which now belongs to the
    // caller.
    return socket.detach();
}

namespace {

std::set<NetSDK::SEndpoint>& ClaimedEndpoints() {
    static std::set<NetSDK::SEndpoint> claimed;
    return claimed;
}

}  // namespace

bool ClaimLocalEndpoint(const NetSDK::SEndpoint& local) {
    // The insert leaves an endpoint already present alone and reports false for it.
    return ClaimedEndpoints().insert(local).second;
}

void ReleaseLocalEndpoint(const NetSDK::SEndpoint& local) {
    ClaimedEndpoints().erase(local);
}

bool GetBroadcastFlag(int descriptor) {
    NetSDK::SDatagramSocket socket;
    socket.attach(descriptor);
    bool on = false;
    if (socket.getBroadcast(on) != NetSDK::SNetRes::SUCCESS) on = false;
    // The descriptor is only borrowed: without this the local object would close the session's
    // socket.
    socket.detach();
    return on;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
