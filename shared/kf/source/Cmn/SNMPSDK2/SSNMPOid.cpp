/*
 * Stores sub-identifiers as 32-bit numbers, inline up to 128 of them and in an owned heap array
 * beyond that. Copies, assignment and FromRaw all go through assignRaw, which narrows the numbers
 * and switches storage, while += grows the array itself. m_ids points to the heap exactly when
 * m_length exceeds 128, so the comparisons can read through it without caring where the numbers
 * live. Only FromString calls the SNMP library, and it holds the library lock just for the parse.
 */
#include "Cmn/SNMPSDK2/SSNMPOid.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {
const unsigned long kMaxSubId = 0xFFFFFFFFul;
}  // namespace

// m_ids points into the object itself, so a memberwise copy would leave it aimed at the other
// object's array; that is why copying is written out by hand.
SSNMPOid::SSNMPOid() : m_ids(m_inline), m_length(0) {}

SSNMPOid::SSNMPOid(unsigned int n) : m_ids(m_inline), m_length(0) {
    resize(n);
    // Needed because resize leaves the numbers uninitialised, in the inline array as well as in a
    // new heap array.
    std::memset(m_ids, 0, sizeof(unsigned int) * n);
}

SSNMPOid::SSNMPOid(const unsigned int* ids, unsigned int n) : m_ids(m_inline), m_length(0) {
    assignRaw(ids, n);
}
SSNMPOid::SSNMPOid(const unsigned long* ids, unsigned int n) : m_ids(m_inline), m_length(0) {
    assignRaw(ids, n);
}
SSNMPOid::SSNMPOid(const unsigned long long* ids, unsigned int n) : m_ids(m_inline), m_length(0) {
    assignRaw(ids, n);
}

SSNMPOid::SSNMPOid(const SSNMPOid& o, unsigned int start) : m_ids(m_inline), m_length(0) {
    // The test also keeps the unsigned subtraction from wrapping when start lies past the end.
    if (start < o.m_length) assignRaw(o.m_ids + start, o.m_length - start);
}

SSNMPOid::SSNMPOid(const SSNMPOid& o, unsigned int start, unsigned int count) : m_ids(m_inline), m_length(0) {
    if (start >= o.m_length || count == 0) return;
    const unsigned int left = o.m_length - start;
    // Comparing count with what is left avoids computing start + count, which could overflow. With
    // length 7, start 5 and count 10, left is 2 and two numbers are copied.
    assignRaw(o.m_ids + start, count < left ? count : left);
}

SSNMPOid::SSNMPOid(const SSNMPOid& other) : m_ids(m_inline), m_length(0) {
    assignRaw(other.m_ids, other.m_length);
}

SSNMPOid::~SSNMPOid() {
    reset();
}

void SSNMPOid::reset() {
    if (m_ids != m_inline) delete[] m_ids;
    m_ids = m_inline;
    m_length = 0;
}

void SSNMPOid::resize(unsigned int n) {
    // Allocated before the old array is freed, so a throwing new leaves the object as it was.
    unsigned int* fresh = n > kInlineLength ? new unsigned int[n] : m_inline;
    if (m_ids != m_inline) delete[] m_ids;
    m_ids = fresh;
    m_length = n;
}

template <typename T>
void SSNMPOid::assignRaw(const T* ids, unsigned int n) {
    // The source may live in this object's own heap array: fill a new array before letting go of it.
    unsigned int* target = n > kInlineLength ? new unsigned int[n] : m_inline;
    // Equal pointers mean the numbers are already in place. A source further along the inline
    // array is also fine, because the loop copies forward to lower positions.
    if (static_cast<const void*>(ids) != static_cast<const void*>(target)) {
        // The mask keeps the low 32 bits of wider types: 0x100000001 becomes 1.
        for (unsigned int i = 0; i < n; ++i) target[i] = static_cast<unsigned int>(ids[i] & 0xFFFFFFFFu);
    }
    if (m_ids != m_inline && m_ids != target) delete[] m_ids;
    m_ids = target;
    m_length = n;
}

bool SSNMPOid::startsWith(const SSNMPOid& prefix) const {
    // Without this check memcmp would read past the end of the shorter OID.
    if (prefix.m_length > m_length) return false;
    return std::memcmp(m_ids, prefix.m_ids, sizeof(unsigned int) * prefix.m_length) == 0;
}

bool SSNMPOid::endsWith(const SSNMPOid& suffix) const {
    if (suffix.m_length > m_length) return false;
    // Compares the tail only: for length 7 and a suffix of 2, the comparison starts at index 5.
    return std::memcmp(m_ids + (m_length - suffix.m_length), suffix.m_ids,
                       sizeof(unsigned int) * suffix.m_length) == 0;
}

bool SSNMPOid::operator==(const SSNMPOid& other) const {
    return m_length == other.m_length &&
           std::memcmp(m_ids, other.m_ids, sizeof(unsigned int) * m_length) == 0;
}

bool SSNMPOid::operator<(const SSNMPOid& other) const {
    const unsigned int common = m_length < other.m_length ? m_length : other.m_length;
    for (unsigned int i = 0; i < common; ++i) {
        // The first difference decides, by number and not by text: 1.3.6 sorts before 1.3.10.
        if (m_ids[i] != other.m_ids[i]) return m_ids[i] < other.m_ids[i];
    }
    return m_length < other.m_length;
}

SSNMPOid& SSNMPOid::operator=(const SSNMPOid& other) {
    if (this != &other) assignRaw(other.m_ids, other.m_length);
    return *this;
}

SSNMPOid& SSNMPOid::operator+=(const SSNMPOid& other) {
    // Saved first, since other may be this object and m_length changes below.
    const unsigned int added = other.m_length;
    const unsigned int total = m_length + added;
    // A total of at most 128 means both operands are inline, so m_inline really holds the current
    // numbers. 128 + 1 = 129 is the first total to need the heap.
    if (total <= kInlineLength) {
        // Inline to inline: copying forward is safe also from this object itself.
        std::memmove(m_inline + m_length, other.m_ids, sizeof(unsigned int) * added);
        m_length = total;
        return *this;
    }
    unsigned int* fresh = new unsigned int[total];
    std::memcpy(fresh, m_ids, sizeof(unsigned int) * m_length);
    std::memcpy(fresh + m_length, other.m_ids, sizeof(unsigned int) * added);
    // Freed only after both copies, because other.m_ids may be this same array.
    if (m_ids != m_inline) delete[] m_ids;
    m_ids = fresh;
    m_length = total;
    return *this;
}

SSNMPOid SSNMPOid::operator+(const SSNMPOid& other) const {
    SSNMPOid sum(*this);
    sum += other;
    return sum;
}

void SSNMPOid::FromRaw(const unsigned int* ids, unsigned int n, SSNMPOid& out) {
    out.assignRaw(ids, n);
}
void SSNMPOid::FromRaw(const unsigned long* ids, unsigned int n, SSNMPOid& out) {
    out.assignRaw(ids, n);
}
void SSNMPOid::FromRaw(const unsigned long long* ids, unsigned int n, SSNMPOid& out) {
    out.assignRaw(ids, n);
}

bool SSNMPOid::FromString(const TKFString<char>& text, SSNMPOid& out) {
    TKFString<char> copy(text);
    oid parsed[kInlineLength];
    // In: the room in parsed; out: the count of sub-identifiers read. Text with more than 128
    // therefore cannot be parsed here.
    size_t length = kInlineLength;
    {
        Inner::SNetSNMPLock lock;
        if (read_objid(copy.c_str(), parsed, &length) == 0) return false;
    }
    // The library keeps native longs: a larger number would name another object once cut to 32 bits.
    for (size_t i = 0; i < length; ++i) {
        if (parsed[i] > kMaxSubId) return false;
    }
    FromRaw(parsed, static_cast<unsigned int>(length), out);
    return true;
}

TKFString<char> SSNMPOid::toString() const {
    TKFString<char> text;
    if (m_length == 0) return text;
    // Ten digits and a dot at most per sub-identifier.
    text.setCapacity(static_cast<size_t>(m_length) * 11 + 1);
    char* p = text.buffer();
    for (unsigned int i = 0; i < m_length; ++i) {
        if (i != 0) *p++ = '.';
        p += KFStringRoutines::Sprintf(p, "%u", m_ids[i]);
    }
    *p = 0;
    return text;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
