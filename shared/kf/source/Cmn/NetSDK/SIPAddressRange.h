#pragma once

#include "Cmn/NetSDK/SIPAddress.h"

namespace KestrinFramework {
namespace NetSDK {

// An inclusive range of addresses. Its validity is judged once, at construction: same family, same
// scope, first not above last. Walking a range that is not valid is not supported.
class SIPAddressRange {
public:
    class const_iterator {
    public:
        const_iterator() : m_current(), m_reverse(false) {}
        const_iterator(const SIPAddress& current, bool reverse) : m_current(current), m_reverse(reverse) {}

        const SIPAddress& operator*() const { return m_current; }
        const SIPAddress* operator->() const { return &m_current; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }

        // Only the addresses are compared, never the direction.
        bool operator==(const const_iterator& other) const { return m_current == other.m_current; }
        bool operator!=(const const_iterator& other) const { return m_current != other.m_current; }
        bool operator<(const const_iterator& other) const { return m_current < other.m_current; }
        bool operator>(const const_iterator& other) const { return m_current > other.m_current; }
        bool operator<=(const const_iterator& other) const { return m_current <= other.m_current; }
        bool operator>=(const const_iterator& other) const { return m_current >= other.m_current; }

    private:
        SIPAddress m_current;
        bool m_reverse;
    };

    // 0.0.0.0 to 0.0.0.0, not valid.
    SIPAddressRange();
    SIPAddressRange(const SIPAddress& first, const SIPAddress& last);

    const SIPAddress& first() const { return m_first; }
    const SIPAddress& last() const { return m_last; }
    bool isValid() const { return m_valid; }

    const_iterator begin() const;
    // The address after the last one: the whole IPv4 space gives begin() == end().
    const_iterator end() const;
    const_iterator rbegin() const;
    const_iterator rend() const;

private:
    SIPAddress m_first;
    SIPAddress m_last;
    bool m_valid;
};

}  // namespace NetSDK
}  // namespace KestrinFramework
