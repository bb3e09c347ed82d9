// Conversions between the client's values and the SNMP library's variables.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <vector>

#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// The ASN.1 tag a value is written with; NULL for the kinds without one.
unsigned char TranslateValueType(SSNMPValue::Type type);

// The value of a library variable, by its tag. Strings borrow the variable's bytes.
SSNMPValue VariableToValue(const netsnmp_variable_list& variable);

// The OID as library entries.
std::vector<oid> ToLibraryOid(const SSNMPOid& id);

// The bytes handed to the library for a value: `storage` keeps those the conversion makes.
struct RawValue {
    const void* bytes;
    size_t length;
    std::vector<unsigned char> storage;
};
RawValue ValueToRawBytes(const SSNMPValue& value);

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
