// The sockets sessions bind to a chosen local address and port.
#pragma once

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// What went wrong, for the log line of the caller.
enum class SocketStep { None, Open, Bind, Broadcast };

// A datagram socket bound to `local`: IPv6 sockets take IPv6 only, a fixed port is shared through
// SO_REUSEPORT (never SO_REUSEADDR, which lets another user's socket take our replies), and a
// link-local address binds with its scope. The descriptor, or -1 with the failing step, its result
// and the system error number.
int OpenBoundSocket(const NetSDK::SEndpoint& local, bool broadcast, SocketStep& failedStep,
                    NetSDK::SNetRes::E& result, int& systemError);

// The fixed local endpoints that open sessions of this process hold, with the Net-SNMP lock held.
// Sockets sharing one endpoint through SO_REUSEPORT would split its replies between them, so a
// second session of the same endpoint is refused the claim (false) and sends from another port.
bool ClaimLocalEndpoint(const NetSDK::SEndpoint& local);
void ReleaseLocalEndpoint(const NetSDK::SEndpoint& local);

// Whether the socket may send broadcasts; false when it cannot be read.
bool GetBroadcastFlag(int descriptor);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
