/*
 * Holds one SNMP value as a type tag plus either a number or a byte array, and converts, prints
 * and compares it according to that tag. Numbers of 32 bits sit zero-extended in a 64-bit field;
 * strings and OIDs sit in a byte array that the value either owns or borrows. Copying always
 * yields an owned array, while reset frees an owned one and returns the value to TypeNull.
 * Conversions that do not fit the type give zero or an empty result instead of an error, so
 * callers who must tell the difference check the type first.
 */
#include "Cmn/SNMPSDK2/SSNMPValue.h"

#include <cstdlib>
#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// Counter64 is left out on purpose of this group: its callers treat it apart because it uses the
// full 64 bits.
bool Is32BitNumber(SSNMPValue::Type type) {
    switch (type) {
        case SSNMPValue::TypeInt32:
        case SSNMPValue::TypeUInt32:
        case SSNMPValue::TypeCounter32:
        case SSNMPValue::TypeIPv4Address:
        case SSNMPValue::TypeTimeTicks:
            return true;
        default:
            return false;
    }
}

// The longest text made here, two 10-digit numbers and a colon, takes 22 bytes with its
// terminator. A format with one conversion ignores b.
TKFString<char> Formatted(const char* format, unsigned int a, unsigned int b = 0) {
    char buffer[32];
    KFStringRoutines::Sprintf(buffer, format, a, b);
    return TKFString<char>(buffer);
}

}  // namespace

SSNMPValue::SSNMPValue() : m_type(TypeNull), m_size(0), m_owning(true) {
    m_data.number = 0;
}

SSNMPValue::SSNMPValue(Type type) : m_type(type), m_size(0), m_owning(true) {
    m_data.number = 0;
}

// The cast to uint32_t stops sign extension: -1 is stored as 4294967295, not as 64 set bits.
// toInt64 restores the sign.
SSNMPValue::SSNMPValue(int number, Type type) : m_type(type), m_size(0), m_owning(true) {
    m_data.number = static_cast<uint32_t>(number);
}

SSNMPValue::SSNMPValue(unsigned int number, Type type) : m_type(type), m_size(0), m_owning(true) {
    m_data.number = number;
}

SSNMPValue::SSNMPValue(unsigned long long number, Type type) : m_type(type), m_size(0), m_owning(true) {
    m_data.number = number;
}

SSNMPValue::SSNMPValue(const void* bytes, unsigned int n, Type type)
    : m_type(type), m_size(0), m_owning(true) {
    m_data.number = 0;
    setBytes(bytes, n);
}

// Bytes borrowed by the source are duplicated too, so the copy does not depend on the lender's
// buffer. A raw source without an array gives a copy with size 0.
SSNMPValue::SSNMPValue(const SSNMPValue& other) : m_type(other.m_type), m_size(0), m_owning(true) {
    m_data.number = 0;
    if (IsRawValueType(other.m_type) && other.m_data.bytes != nullptr)
        setBytes(other.m_data.bytes, other.m_size);
    else if (!IsRawValueType(other.m_type))
        m_data.number = other.m_data.number;
}

SSNMPValue::~SSNMPValue() {
    reset();
}

// Does not free a previous array. The constructors calling it hold none yet; a value that may own
// one must be reset first.
void SSNMPValue::setBytes(const void* bytes, unsigned int n) {
    // One byte at least, so that an empty string still has an array.
    unsigned char* copy = new unsigned char[n != 0 ? n : 1];
    if (n != 0) std::memcpy(copy, bytes, n);
    m_data.bytes = copy;
    m_size = n;
    m_owning = true;
}

// The type and ownership flag decide whether to delete, so they are read before being overwritten.
// A borrowed array is left to its owner.
void SSNMPValue::reset() {
    if (IsRawValueType(m_type) && m_owning) delete[] static_cast<unsigned char*>(m_data.bytes);
    m_type = TypeNull;
    m_data.number = 0;
    m_data.bytes = nullptr;
    m_size = 0;
    m_owning = true;
}

void SSNMPValue::swap(SSNMPValue& other) {
    std::swap(m_type, other.m_type);
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_owning, other.m_owning);
}

// The parameter is already a copy, so a failed allocation leaves this value unchanged and
// self-assignment is harmless. The old contents leave with the parameter's destructor.
SSNMPValue& SSNMPValue::operator=(SSNMPValue other) {
    swap(other);
    return *this;
}

// The caller keeps ownership, and the buffer must outlive this value's use of it. It must not be
// this value's own array, since reset frees that before the pointer is stored.
void SSNMPValue::setOctetStringNoOwn(unsigned char* bytes, unsigned int n) {
    reset();
    m_type = TypeOctetString;
    m_data.bytes = bytes;
    m_size = n;
    m_owning = false;
}

// Changing the tag afterwards is enough, because both string types share the same storage.
void SSNMPValue::setBitStringNoOwn(unsigned char* bytes, unsigned int n) {
    setOctetStringNoOwn(bytes, n);
    m_type = TypeBitString;
}

SSNMPValue SSNMPValue::CreateUnknown() {
    return SSNMPValue(TypeUnknown);
}
SSNMPValue SSNMPValue::CreateNull() {
    return SSNMPValue(TypeNull);
}
SSNMPValue SSNMPValue::CreateNoSuchObject() {
    return SSNMPValue(TypeNoSuchObject);
}
SSNMPValue SSNMPValue::CreateNoSuchInstance() {
    return SSNMPValue(TypeNoSuchInstance);
}
SSNMPValue SSNMPValue::CreateEndOfMIBView() {
    return SSNMPValue(TypeEndOfMIBView);
}
SSNMPValue SSNMPValue::FromInt32(int number) {
    return SSNMPValue(number, TypeInt32);
}
SSNMPValue SSNMPValue::FromUInt32(unsigned int number) {
    return SSNMPValue(number, TypeUInt32);
}
SSNMPValue SSNMPValue::FromCounter32(unsigned int number) {
    return SSNMPValue(number, TypeCounter32);
}
SSNMPValue SSNMPValue::FromCounter64(unsigned long long number) {
    return SSNMPValue(number, TypeCounter64);
}
SSNMPValue SSNMPValue::FromTimeTicks(unsigned int number) {
    return SSNMPValue(number, TypeTimeTicks);
}
SSNMPValue SSNMPValue::FromIPv4Address(unsigned int hostOrder) {
    return SSNMPValue(hostOrder, TypeIPv4Address);
}

SSNMPValue SSNMPValue::FromIPv4Address(const NetSDK::SIPAddress& address) {
    uint32_t value = 0;
    // An address with no IPv4 form becomes 0.0.0.0.
    if (!address.toIPv4(value)) value = 0;
    return FromIPv4Address(static_cast<unsigned int>(value));
}

SSNMPValue SSNMPValue::FromOctetString(const void* bytes, unsigned int n) {
    return SSNMPValue(bytes, n, TypeOctetString);
}
SSNMPValue SSNMPValue::FromBitString(const void* bytes, unsigned int n) {
    return SSNMPValue(bytes, n, TypeBitString);
}
SSNMPValue SSNMPValue::FromOctetString(const TKFString<char>& text) {
    return SSNMPValue(text.c_str(), static_cast<unsigned int>(text.length()), TypeOctetString);
}
SSNMPValue SSNMPValue::FromBitString(const TKFString<char>& text) {
    return SSNMPValue(text.c_str(), static_cast<unsigned int>(text.length()), TypeBitString);
}
// Four bytes per sub-identifier: an OID of three parts is stored as 12 bytes, and toOid divides by
// four to get the count back.
SSNMPValue SSNMPValue::FromOid(const SSNMPOid& oid) {
    return SSNMPValue(oid.raw(), oid.length() * 4u, TypeOid);
}

// The table is indexed by the enumerator's value, so its order must follow the Type enum. A value
// outside the table gives "Undefined".
const char* SSNMPValue::TypeToString(Type type) {
    static const char* const kNames[] = {
        "TypeUnknown",   "TypeNull",   "TypeNoSuchObject", "TypeNoSuchInstance", "TypeEndOfMIBView",
        "TypeInt32",     "TypeUInt32", "TypeCounter32",    "TypeCounter64",      "TypeOctetString",
        "TypeBitString", "TypeOid",    "TypeIPv4Address",  "TypeTimeTicks"};
    const int value = static_cast<int>(type);
    if (value < 0 || value >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "Undefined";
    return kNames[value];
}

// A Counter64 loses its upper half here: 4294967301 gives 5. An Int32 of -1 gives 4294967295, and
// types without a number give 0.
unsigned int SSNMPValue::toUInt32() const {
    if (Is32BitNumber(m_type) || m_type == TypeCounter64) return static_cast<unsigned int>(m_data.number);
    return 0;
}

// Int32 is settled here without calling toUInt64, which itself calls back for that type; removing
// this line would make the two recurse without end.
long long SSNMPValue::toInt64() const {
    if (m_type == TypeInt32) return static_cast<int32_t>(static_cast<uint32_t>(m_data.number));
    return static_cast<long long>(toUInt64());
}

unsigned long long SSNMPValue::toUInt64() const {
    // Sign-extends, so -1 becomes 18446744073709551615 and a cast back to a signed 64-bit type
    // gives -1 again.
    if (m_type == TypeInt32) return static_cast<unsigned long long>(toInt64());
    if (Is32BitNumber(m_type)) return static_cast<uint32_t>(m_data.number);
    if (m_type == TypeCounter64) return m_data.number;
    return 0;
}

// The range points into this value, or into the borrowed buffer, and is good only until the value
// is changed or destroyed. No copy is made.
SSNMPValue::ByteRange SSNMPValue::toByteRange() const {
    if (Is32BitNumber(m_type)) {
        // The number's low four bytes in host order.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&m_data.number);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // On a big-endian machine the low half of the 64-bit number lies in its last four bytes.
        p += 4;
#endif
        return ByteRange(p, 4);
    }
    if (m_type == TypeCounter64) return ByteRange(&m_data.number, 8);
    if (IsRawValueType(m_type)) return ByteRange(m_data.bytes, m_size);
    return ByteRange(nullptr, 0);
}

SSNMPOid SSNMPValue::toOid() const {
    SSNMPOid oid;
    if (m_type == TypeOid && m_data.bytes != nullptr) {
        // The bytes may be unaligned when borrowed; copy them out first.
        const unsigned int n = m_size / 4;
        unsigned int* words = new unsigned int[n != 0 ? n : 1];
        std::memcpy(words, m_data.bytes, static_cast<size_t>(n) * 4);
        SSNMPOid::FromRaw(words, n, oid);
        delete[] words;
    }
    return oid;
}

NetSDK::SIPAddress SSNMPValue::toIPv4Address() const {
    return NetSDK::SIPAddress(static_cast<uint32_t>(toUInt32()));
}

// Gives the text up to the first zero byte: the bytes 'a', 'b', 0, 'c' give "ab". Binary strings
// therefore need toByteRange, which keeps the full length. Other types give empty text.
TKFString<char> SSNMPValue::toString() const {
    TKFString<char> text;
    if (m_type != TypeOctetString && m_type != TypeBitString) return text;
    if (m_data.bytes == nullptr || m_size == 0 || bytes()[0] == 0) return text;
    const void* nul = std::memchr(m_data.bytes, 0, m_size);
    const size_t n = nul != nullptr ? static_cast<const unsigned char*>(nul) - bytes() : m_size;
    text.setCapacity(n + 1);
    std::memcpy(text.buffer(), m_data.bytes, n);
    text.buffer()[n] = 0;
    return text;
}

TKFString<char> SSNMPValue::toDisplayString() const {
    switch (m_type) {
        case TypeInt32:
            // The unsigned bits are read back as signed by %d, so -5, passed as 4294967291, prints
            // as -5.
            return Formatted("%d", toUInt32());
        case TypeUInt32:
        case TypeCounter32:
        case TypeTimeTicks:
            return Formatted("%u", toUInt32());
        case TypeCounter64:
            // Printed as the high and low halves, not as one decimal number: 4294967301 gives
            // "1:5".
            return Formatted("%u:%u", static_cast<unsigned int>(m_data.number >> 32),
                             static_cast<unsigned int>(m_data.number));
        case TypeOctetString:
        case TypeBitString:
            return toString();
        case TypeOid:
            return toOid().toString();
        case TypeIPv4Address:
            return toIPv4Address().toString(true);
        default:
            return TKFString<char>();
    }
}

// Values of different types are never equal, so Int32 5 differs from UInt32 5. Types that carry no
// data are equal whenever their tags match.
bool SSNMPValue::operator==(const SSNMPValue& other) const {
    if (m_type != other.m_type) return false;
    if (Is32BitNumber(m_type))
        return static_cast<uint32_t>(m_data.number) == static_cast<uint32_t>(other.m_data.number);
    if (m_type == TypeCounter64) return m_data.number == other.m_data.number;
    if (IsRawValueType(m_type)) {
        if (m_size != other.m_size) return false;
        // The size test comes first so that memcmp is not handed a null pointer when both are
        // empty.
        return m_size == 0 || std::memcmp(m_data.bytes, other.m_data.bytes, m_size) == 0;
    }
    return true;
}

// Sorts by type tag first and by content within a type, which gives values of mixed types one
// consistent order.
bool SSNMPValue::operator<(const SSNMPValue& other) const {
    if (m_type != other.m_type) return m_type < other.m_type;
    switch (m_type) {
        case TypeInt32:
            return toInt32() < other.toInt32();
        case TypeUInt32:
        case TypeCounter32:
        case TypeIPv4Address:
        case TypeTimeTicks:
            return toUInt32() < other.toUInt32();
        case TypeCounter64:
            return m_data.number < other.m_data.number;
        case TypeOctetString:
        case TypeBitString: {
            // Compares the shared length, then lets the shorter one go first: "ab" sorts before
            // "abc".
            const uint32_t common = m_size < other.m_size ? m_size : other.m_size;
            const int order = common == 0 ? 0 : std::memcmp(m_data.bytes, other.m_data.bytes, common);
            if (order != 0) return order < 0;
            return m_size < other.m_size;
        }
        case TypeOid:
            // Compared as OIDs, not as bytes: on a little-endian machine memcmp would put 256
            // (bytes 0, 1, 0, 0) before 1 (bytes 1, 0, 0, 0).
            return toOid() < other.toOid();
        default:
            return false;
    }
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
