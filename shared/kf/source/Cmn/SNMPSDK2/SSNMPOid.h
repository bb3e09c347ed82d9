#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// An SNMP object identifier: up to 128 sub-identifiers (the SNMP limit) live inside the object, longer
// ones on the heap in an array of exactly their length.
class SSNMPOid {
public:
    static const unsigned int kInlineLength = 128;

    SSNMPOid();
    // n sub-identifiers, all zero.
    explicit SSNMPOid(unsigned int n);
    // As FromRaw: each number cut to its low 32 bits.
    SSNMPOid(const unsigned int* ids, unsigned int n);
    SSNMPOid(const unsigned long* ids, unsigned int n);
    SSNMPOid(const unsigned long long* ids, unsigned int n);
    // The sub-identifiers of `o` from `start` on; empty when start is not below o's length.
    SSNMPOid(const SSNMPOid& o, unsigned int start);
    // At most `count` sub-identifiers of `o` from `start`, clipped to those that remain.
    SSNMPOid(const SSNMPOid& o, unsigned int start, unsigned int count);
    SSNMPOid(const SSNMPOid& other);
    ~SSNMPOid();

    unsigned int length() const { return m_length; }
    // No bound check: the index must be below length().
    unsigned int operator[](unsigned int i) const { return m_ids[i]; }
    unsigned int& operator[](unsigned int i) { return m_ids[i]; }
    const unsigned int* raw() const { return m_ids; }

    // An empty prefix or suffix always matches.
    bool startsWith(const SSNMPOid& prefix) const;
    bool endsWith(const SSNMPOid& suffix) const;

    bool operator==(const SSNMPOid& other) const;
    bool operator!=(const SSNMPOid& other) const { return !(*this == other); }
    // Sub-identifiers pairwise as unsigned numbers; a prefix sorts before the longer OID.
    bool operator<(const SSNMPOid& other) const;
    bool operator>(const SSNMPOid& other) const { return other < *this; }
    bool operator<=(const SSNMPOid& other) const { return !(other < *this); }
    bool operator>=(const SSNMPOid& other) const { return !(*this < other); }

    void reset();
    SSNMPOid& operator=(const SSNMPOid& other);
    // Also when `other` is this object.
    SSNMPOid& operator+=(const SSNMPOid& other);
    SSNMPOid operator+(const SSNMPOid& other) const;

    static void FromRaw(const unsigned int* ids, unsigned int n, SSNMPOid& out);
    // The library's native OID arrays.
    static void FromRaw(const unsigned long* ids, unsigned int n, SSNMPOid& out);
    static void FromRaw(const unsigned long long* ids, unsigned int n, SSNMPOid& out);
    // Dotted decimal text, parsed by the SNMP library. False, with `out` unchanged, for text the
    // library rejects and for a sub-identifier that does not fit in 32 bits (which would name another
    // object once cut).
    static bool FromString(const TKFString<char>& text, SSNMPOid& out);

    // "1.3.6.1.2.1.43"; empty text for the empty OID.
    TKFString<char> toString() const;

private:
    // Makes room for n sub-identifiers, keeping none of the old ones.
    void resize(unsigned int n);
    template <typename T>
    void assignRaw(const T* ids, unsigned int n);

    unsigned int m_inline[kInlineLength];
    unsigned int* m_ids;
    uint32_t m_length;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
