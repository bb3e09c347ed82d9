#pragma once

#include <cstdint>
#include <utility>

#include "Cmn/Base/TKFString.h"
#include "Cmn/NetSDK/SIPAddress.h"
#include "Cmn/SNMPSDK2/SSNMPOid.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// A typed SNMP value. Numbers are held inline; the raw kinds (strings, bit strings, OIDs) hold bytes
// that the value owns, or borrows from a received PDU (setOctetStringNoOwn). Copies always own.
class SSNMPValue {
public:
    enum Type : int32_t {
        TypeUnknown = 0,
        TypeNull = 1,
        TypeNoSuchObject = 2,
        TypeNoSuchInstance = 3,
        TypeEndOfMIBView = 4,
        TypeInt32 = 5,
        TypeUInt32 = 6,  // Gauge32 / Unsigned32
        TypeCounter32 = 7,
        TypeCounter64 = 8,
        TypeOctetString = 9,
        TypeBitString = 10,
        TypeOid = 11,          // the sub-identifiers as native 32-bit words
        TypeIPv4Address = 12,  // host order: 192.168.1.2 is 0xC0A80102
        TypeTimeTicks = 13,
    };

    // A byte range: address and count.
    typedef std::pair<const void*, uint32_t> ByteRange;

    SSNMPValue();
    explicit SSNMPValue(Type type);
    SSNMPValue(int number, Type type);
    SSNMPValue(unsigned int number, Type type);
    SSNMPValue(unsigned long long number, Type type);
    // An owned copy of n bytes; an array is allocated also for n = 0.
    SSNMPValue(const void* bytes, unsigned int n, Type type);
    SSNMPValue(const SSNMPValue& other);
    ~SSNMPValue();

    static SSNMPValue CreateUnknown();
    static SSNMPValue CreateNull();
    static SSNMPValue CreateNoSuchObject();
    static SSNMPValue CreateNoSuchInstance();
    static SSNMPValue CreateEndOfMIBView();
    static SSNMPValue FromInt32(int number);
    static SSNMPValue FromUInt32(unsigned int number);
    static SSNMPValue FromCounter32(unsigned int number);
    static SSNMPValue FromCounter64(unsigned long long number);
    static SSNMPValue FromTimeTicks(unsigned int number);
    static SSNMPValue FromIPv4Address(unsigned int hostOrder);
    // 0 when the address has no IPv4 form.
    static SSNMPValue FromIPv4Address(const NetSDK::SIPAddress& address);
    static SSNMPValue FromOctetString(const void* bytes, unsigned int n);
    static SSNMPValue FromBitString(const void* bytes, unsigned int n);
    // The text's bytes without its terminator.
    static SSNMPValue FromOctetString(const TKFString<char>& text);
    static SSNMPValue FromBitString(const TKFString<char>& text);
    static SSNMPValue FromOid(const SSNMPOid& oid);

    Type getType() const { return m_type; }
    // The SNMPv2 exceptions (types 2 to 4).
    bool isException() const { return m_type >= TypeNoSuchObject && m_type <= TypeEndOfMIBView; }
    // A value that carries content (types 5 and above).
    bool isValid() const { return m_type >= TypeInt32; }
    static bool IsRawValueType(Type type) { return type >= TypeOctetString && type <= TypeOid; }
    // "TypeNull", ...; "Undefined" for any other number.
    static const char* TypeToString(Type type);

    // Readers of the wrong kind give 0, an empty OID, empty text or a null range.
    int toInt32() const { return static_cast<int>(toUInt32()); }
    unsigned int toUInt32() const;
    long long toInt64() const;
    unsigned long long toUInt64() const;
    ByteRange toByteRange() const;
    SSNMPOid toOid() const;
    NetSDK::SIPAddress toIPv4Address() const;
    // Strings and bit strings up to their first NUL; empty text for every other kind.
    TKFString<char> toString() const;
    // The value as a person reads it; empty text for the kinds without content.
    TKFString<char> toDisplayString() const;

    // Different types are never equal, and order by their type number.
    bool operator==(const SSNMPValue& other) const;
    bool operator!=(const SSNMPValue& other) const { return !(*this == other); }
    bool operator<(const SSNMPValue& other) const;
    bool operator>(const SSNMPValue& other) const { return other < *this; }
    bool operator<=(const SSNMPValue& other) const { return !(other < *this); }
    bool operator>=(const SSNMPValue& other) const { return !(*this < other); }

    SSNMPValue& operator=(SSNMPValue other);
    void swap(SSNMPValue& other);
    // Frees owned bytes; leaves TypeNull.
    void reset();
    // Borrow n bytes that stay owned elsewhere; the value must not outlive them.
    void setOctetStringNoOwn(unsigned char* bytes, unsigned int n);
    void setBitStringNoOwn(unsigned char* bytes, unsigned int n);

private:
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(m_data.bytes); }
    void setBytes(const void* bytes, unsigned int n);

    Type m_type;
    union {
        uint64_t number;
        void* bytes;
    } m_data;
    uint32_t m_size;
    bool m_owning;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
