/*
 * Orders discovered hosts by address alone, using the remote address where link-local ones cannot
 * be compared.
 */
#include "Cmn/SNMPSDK2/SSNMPHost.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

bool SSNMPHost::operator<(const SSNMPHost& other) const {
    const bool bothIPv6 = m_remote_endpoint.family() == NetSDK::SNet::IPv6 &&
                          other.m_remote_endpoint.family() == NetSDK::SNet::IPv6;
    const NetSDK::SIPAddress mine = m_link_local_endpoint.address();
    const NetSDK::SIPAddress theirs = other.m_link_local_endpoint.address();
    // A host without a link-local address holds the unspecified one; comparing two of those would
    // make different hosts look equal.
    if (bothIPv6 && !mine.isUnspecified() && !theirs.isUnspecified()) return mine < theirs;
    return m_remote_endpoint.address() < other.m_remote_endpoint.address();
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
