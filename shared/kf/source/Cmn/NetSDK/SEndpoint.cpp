/*
 * Keeps an address and port in a union of the system's socket structures, ready to be handed to
 * socket calls. The family field, which lies at the same place in each member, tells which one is
 * in use. Reading, printing and comparing go through address() and port(), which turn the stored
 * form back into a SIPAddress and a host-order number.
 */
#include "Cmn/NetSDK/SEndpoint.h"

#include <arpa/inet.h>

#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace NetSDK {

SEndpoint::SEndpoint() : SEndpoint(0, SNet::IPv4) {}

SEndpoint::SEndpoint(uint16_t port, SNet::Family family) : SEndpoint(SIPAddress(family), port) {}

SEndpoint::SEndpoint(const SIPAddress& address, uint16_t port) {
    // Clears the fields not set below, such as the IPv6 flow information and the padding of the
    // IPv4 structure.
    std::memset(&m_storage, 0, sizeof(m_storage));
    if (address.family() == SNet::IPv4) {
        uint32_t value = 0;
        // Cannot fail here, as the address is IPv4. The value comes in host order and needs htonl,
        // while the IPv6 bytes below are in network order already.
        address.toIPv4(value);
        m_storage.v4.sin_family = AF_INET;
        m_storage.v4.sin_port = htons(port);
        m_storage.v4.sin_addr.s_addr = htonl(value);
    } else {
        m_storage.v6.sin6_family = AF_INET6;
        m_storage.v6.sin6_port = htons(port);
        std::memcpy(m_storage.v6.sin6_addr.s6_addr, address.raw(), 16);
        m_storage.v6.sin6_scope_id = address.scopeId();
    }
}

SEndpoint::SEndpoint(const sockaddr_in& address) {
    // The IPv4 structure fills only 16 of the union's 28 bytes; the rest would stay undefined and
    // be copied along by swap.
    std::memset(&m_storage, 0, sizeof(m_storage));
    m_storage.v4 = address;
}

SEndpoint::SEndpoint(const sockaddr_in6& address) {
    m_storage.v6 = address;
}

// Length and family must agree: 16 bytes marked AF_INET6 are refused. The bytes are copied into a
// local structure because `raw` need not be aligned for the larger type.
bool SEndpoint::FromRaw(const sockaddr* raw, uint32_t length, SEndpoint& out) {
    if (raw == nullptr) return false;
    if (length == sizeof(sockaddr_in) && raw->sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, raw, sizeof(v4));
        out = SEndpoint(v4);
        return true;
    }
    if (length == sizeof(sockaddr_in6) && raw->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, raw, sizeof(v6));
        out = SEndpoint(v6);
        return true;
    }
    return false;
}

SIPAddress SEndpoint::address() const {
    if (family() == SNet::IPv6) return SIPAddress(m_storage.v6.sin6_addr, m_storage.v6.sin6_scope_id);
    return SIPAddress(m_storage.v4.sin_addr);
}

uint16_t SEndpoint::port() const {
    // Both structures keep the port at the same place.
    return ntohs(m_storage.v4.sin_port);
}

void SEndpoint::swap(SEndpoint& other) {
    Storage kept = m_storage;
    m_storage = other.m_storage;
    other.m_storage = kept;
}

TKFString<char> SEndpoint::toString() const {
    TKFString<char> text;
    // The brackets keep the colon before the port apart from those of the address.
    if (family() == SNet::IPv6) {
        text = "[";
        text.append(address().toString(true));
        text.append("]");
    } else {
        text = address().toString(true);
    }
    if (port() != 0) {
        char portText[16] = {};
        KFStringRoutines::Sprintf(portText, ":%d", static_cast<int>(port()));
        text.append(portText);
    }
    return text;
}

bool SEndpoint::operator==(const SEndpoint& other) const {
    return address() == other.address() && port() == other.port();
}

bool SEndpoint::operator<(const SEndpoint& other) const {
    const SIPAddress mine = address(), theirs = other.address();
    if (mine == theirs) return port() < other.port();
    return mine < theirs;
}

}  // namespace NetSDK
}  // namespace KestrinFramework
