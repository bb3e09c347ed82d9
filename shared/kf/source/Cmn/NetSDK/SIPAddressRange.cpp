/*
 * Walks the addresses between two inclusive bounds in either direction. An iterator holds the
 * current address and a direction, and ++ moves it with nextAddress or previousAddress. The end
 * positions lie one step outside the bounds and are worked out with the same two functions, so
 * they wrap around as the iterators do.
 */
#include "Cmn/NetSDK/SIPAddressRange.h"

namespace KestrinFramework {
namespace NetSDK {

namespace {

// Both step modulo the size of the family's address space; IPv6 keeps the scope.
SIPAddress nextAddress(const SIPAddress& address) {
    uint64_t low = 0, high = 0;
    if (!address.getIPv6(low, high)) {
        uint32_t value = 0;
        address.toIPv4(value);
        return SIPAddress(value + 1);
    }
    // A low half that wraps to 0 carries into the high half.
    if (++low == 0) ++high;
    return SIPAddress(low, high, address.scopeId());
}

SIPAddress previousAddress(const SIPAddress& address) {
    uint64_t low = 0, high = 0;
    if (!address.getIPv6(low, high)) {
        uint32_t value = 0;
        address.toIPv4(value);
        return SIPAddress(value - 1);
    }
    // The test sees `low` before the decrement: a low half of 0 wraps to all ones and borrows from
    // the high half.
    if (low-- == 0) --high;
    return SIPAddress(low, high, address.scopeId());
}

}  // namespace

SIPAddressRange::const_iterator& SIPAddressRange::const_iterator::operator++() {
    m_current = m_reverse ? previousAddress(m_current) : nextAddress(m_current);
    return *this;
}

SIPAddressRange::SIPAddressRange() : m_first(), m_last(), m_valid(false) {}

SIPAddressRange::SIPAddressRange(const SIPAddress& first, const SIPAddress& last)
    : m_first(first),
      m_last(last),
      m_valid(first.family() == last.family() && first <= last && first.scopeId() == last.scopeId()) {}

SIPAddressRange::const_iterator SIPAddressRange::begin() const {
    return const_iterator(m_first, false);
}
SIPAddressRange::const_iterator SIPAddressRange::end() const {
    return const_iterator(nextAddress(m_last), false);
}
SIPAddressRange::const_iterator SIPAddressRange::rbegin() const {
    return const_iterator(m_last, true);
}
SIPAddressRange::const_iterator SIPAddressRange::rend() const {
    return const_iterator(previousAddress(m_first), true);
}

}  // namespace NetSDK
}  // namespace KestrinFramework
