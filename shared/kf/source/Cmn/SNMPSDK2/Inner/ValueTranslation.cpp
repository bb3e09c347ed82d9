/*
 * Converts in both directions between SSNMPValue and the forms Net-SNMP works with. Incoming
 * variables are read by their ASN.1 tag into a value; outgoing values become a tag from
 * TranslateValueType plus a byte buffer from ValueToRawBytes, which uses ToLibraryOid for object
 * identifiers. The calls share no changing state. Strings are borrowed in both directions, so the
 * source variable or value has to outlive the result.
 */
#include "Cmn/SNMPSDK2/Inner/ValueTranslation.h"

#include <cstring>

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

unsigned char TranslateValueType(SSNMPValue::Type type) {
    // Indexed by type - 2, for types 2 to 13.
    static const unsigned char kTags[] = {SNMP_NOSUCHOBJECT, SNMP_NOSUCHINSTANCE, SNMP_ENDOFMIBVIEW,
                                          ASN_INTEGER,       ASN_GAUGE,           ASN_COUNTER,
                                          ASN_COUNTER64,     ASN_OCTET_STR,       ASN_BIT_STR,
                                          ASN_OBJECT_ID,     ASN_IPADDRESS,       ASN_TIMETICKS};
    // Type 2 gives index 0 and SNMP_NOSUCHOBJECT, type 13 gives index 11 and ASN_TIMETICKS; types
    // 0 and 1 go negative and fall back to ASN_NULL. The table follows the numeric order of the
    // enum, so the two must change together.
    const int index = static_cast<int>(type) - 2;
    if (index < 0 || index >= static_cast<int>(sizeof kTags)) return ASN_NULL;
    return kTags[index];
}

SSNMPValue VariableToValue(const netsnmp_variable_list& variable) {
    SSNMPValue value;
    // A numeric kind without its number (a zero length) reads as 0 rather than through a null pointer.
    const bool hasNumber = variable.val.integer != nullptr && variable.val_len >= sizeof(long);
    // Keeps the low 32 bits of a long that may be wider: a stored -1 becomes 0xFFFFFFFF, which the
    // ASN_INTEGER case casts back to -1.
    const unsigned int number = hasNumber ? static_cast<unsigned int>(*variable.val.integer) : 0;
    switch (variable.type) {
        case ASN_INTEGER:
            return SSNMPValue::FromInt32(static_cast<int>(number));
        case ASN_BIT_STR:
            value.setBitStringNoOwn(variable.val.bitstring, static_cast<unsigned int>(variable.val_len));
            return value;
        case ASN_OCTET_STR:
            value.setOctetStringNoOwn(variable.val.string, static_cast<unsigned int>(variable.val_len));
            return value;
        case ASN_NULL:
            return SSNMPValue::CreateNull();
        case ASN_OBJECT_ID: {
            SSNMPOid id;
            // val_len counts bytes, so with 8-byte entries a length of 80 is an OID of 10 entries.
            if (variable.val.objid != nullptr)
                SSNMPOid::FromRaw(variable.val.objid,
                                  static_cast<unsigned int>(variable.val_len / sizeof(oid)), id);
            return SSNMPValue::FromOid(id);
        }
        case ASN_IPADDRESS: {
            const unsigned char* b = variable.val.string;
            if (b == nullptr || variable.val_len < 4) return SSNMPValue::FromIPv4Address(0u);
            // The first byte is the most significant: bytes 1, 2, 3, 4 give 0x01020304.
            return SSNMPValue::FromIPv4Address((static_cast<unsigned int>(b[0]) << 24) |
                                               (static_cast<unsigned int>(b[1]) << 16) |
                                               (static_cast<unsigned int>(b[2]) << 8) | b[3]);
        }
        case ASN_COUNTER:
            return SSNMPValue::FromCounter32(number);
        case ASN_GAUGE:
            return SSNMPValue::FromUInt32(number);
        case ASN_TIMETICKS:
            return SSNMPValue::FromTimeTicks(number);
        case ASN_COUNTER64: {
            if (variable.val.counter64 == nullptr || variable.val_len < sizeof(counter64))
                return SSNMPValue::FromCounter64(0ull);
            // Each half sits in a u_long, which can be 64 bits wide, so stray upper bits are
            // masked off; high 1 and low 5 give 4294967301.
            const unsigned long long high = variable.val.counter64->high & 0xFFFFFFFFul;
            const unsigned long long low = variable.val.counter64->low & 0xFFFFFFFFul;
            return SSNMPValue::FromCounter64((high << 32) | low);
        }
        case SNMP_NOSUCHOBJECT:
            return SSNMPValue::CreateNoSuchObject();
        case SNMP_NOSUCHINSTANCE:
            return SSNMPValue::CreateNoSuchInstance();
        case SNMP_ENDOFMIBVIEW:
            return SSNMPValue::CreateEndOfMIBView();
        default:
            return SSNMPValue::CreateUnknown();
    }
}

std::vector<oid> ToLibraryOid(const SSNMPOid& id) {
    std::vector<oid> entries(id.length());
    for (unsigned int i = 0; i < id.length(); ++i) entries[i] = id[i];
    return entries;
}

RawValue ValueToRawBytes(const SSNMPValue& value) {
    RawValue raw;
    raw.bytes = nullptr;
    raw.length = 0;
    switch (value.getType()) {
        case SSNMPValue::TypeCounter64: {
            const unsigned long long number = value.toUInt64();
            counter64 pair;
            pair.high = static_cast<u_long>(number >> 32);
            pair.low = static_cast<u_long>(number & 0xFFFFFFFFull);
            raw.storage.resize(sizeof pair);
            std::memcpy(raw.storage.data(), &pair, sizeof pair);
            break;
        }
        case SSNMPValue::TypeOid: {
            const std::vector<oid> entries = ToLibraryOid(value.toOid());
            raw.storage.resize(entries.size() * sizeof(oid));
            // An empty OID skips the copy, since both pointers may then be null, and ends with
            // length 0.
            if (!entries.empty()) std::memcpy(raw.storage.data(), entries.data(), raw.storage.size());
            break;
        }
        case SSNMPValue::TypeIPv4Address: {
            const unsigned int number = value.toUInt32();
            raw.storage = {static_cast<unsigned char>(number >> 24), static_cast<unsigned char>(number >> 16),
                           static_cast<unsigned char>(number >> 8), static_cast<unsigned char>(number)};
            break;
        }
        default: {
            // Other kinds hand out the value's own bytes, so storage stays empty and the value
            // must outlive the result.
            const SSNMPValue::ByteRange range = value.toByteRange();
            raw.bytes = range.first;
            raw.length = range.second;
            return raw;
        }
    }
    // Set only once storage has its final size, since a resize can move the buffer. A plain copy
    // of the struct would keep pointing into the first one's storage.
    raw.bytes = raw.storage.data();
    raw.length = raw.storage.size();
    return raw;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
