#pragma once

#include "Cmn/Base/TKFString.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// Longest text made of a device's value, in bytes; longer values are cut at a character boundary.
constexpr unsigned int kMaxRefinedStringLength = 4096;

// The text stored in device records for a string value: empty for other kinds, for no bytes and for
// all-0xFF bytes; a value that does not begin with a UTF-8 character loses its first two bytes; text
// ends at the first NUL and loses blanks, tabs and double quotes at either end. The result is always
// printable UTF-8: control characters become blanks and bytes that are no UTF-8 become '?'.
TKFString<char> ToRefinedString(const SSNMPValue& value);

// "00 1A 2B 3C 4D 5E" for a string value of exactly six bytes; empty text otherwise.
TKFString<char> ToMACAddressString(const SSNMPValue& value);

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
