#pragma once

#include "Cmn/NetSDK/SEndpoint.h"
#include "Cmn/NetSDK/SIPAddress.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// One responder of a discovery request.
struct SSNMPHost {
    // The endpoint the reply came from, an IPv6 link-local one with its zone: later queries to it
    // reach the same device on the same link.
    NetSDK::SEndpoint m_remote_endpoint;
    // The same endpoint when it is IPv6 link-local, else the unspecified address of its family, port 0.
    NetSDK::SEndpoint m_link_local_endpoint;
    // The local address of the session that took the reply.
    NetSDK::SIPAddress m_local_address;

    // Link-local addresses when both hosts are IPv6 and have one, else the remote addresses; ports
    // and the local address take no part.
    bool operator<(const SSNMPHost& other) const;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
