/*
 * Turns the bytes of a string value into text for storage or display. Both entry points turn away
 * other kinds first and then read the value's byte range in place. Free text passes through a
 * fixed sequence: skip a prefix if there is one, cut at the first NUL, make the rest printable and
 * bounded, then refine the ends. The address form only formats six bytes as hex.
 */
#include "Cmn/SNMPSDK2/SSNMPValueText.h"

#include <cstring>
#include <string>

#include "Cmn/Base/ConvertUTF.h"
#include "Cmn/Base/KFStringConversion.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

bool IsStringValue(const SSNMPValue& value) {
    return value.getType() == SSNMPValue::TypeOctetString || value.getType() == SSNMPValue::TypeBitString;
}

// Meant for the lead byte of a sequence already found legal: 0xE2 gives 3. A stray continuation
// byte would give 1.
unsigned int Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Device bytes as printable UTF-8 of at most kMaxRefinedStringLength bytes: control characters
// (C0, DEL and C1) become blanks, bytes outside a well-formed sequence become '?'.
std::string Printable(const unsigned char* bytes, size_t n) {
    std::string out;
    out.reserve(n < kMaxRefinedStringLength ? n : kMaxRefinedStringLength);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        size_t length = 1;
        if (c < 0x80) {
            if (out.size() + 1 > kMaxRefinedStringLength) break;
            out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
        } else if (isLegalUTF8Sequence(bytes + i, bytes + n)) {
            length = Utf8Length(c);
            // U+0080 to U+009F are encoded as C2 80 to C2 9F, so the second byte decides. The
            // legality check has already made sure that it exists.
            const bool c1 = c == 0xC2 && bytes[i + 1] < 0xA0;
            const size_t produced = c1 ? 1 : length;
            // The whole character must fit, so the cut never splits one: with 4095 bytes written,
            // a two-byte letter ends the loop.
            if (out.size() + produced > kMaxRefinedStringLength) break;
            if (c1)
                out.push_back(' ');
            else
                out.append(reinterpret_cast<const char*>(bytes + i), length);
        } else {
            if (out.size() + 1 > kMaxRefinedStringLength) break;
            // The step stays at one byte, so each bad byte gives its own '?' and decoding resumes
            // right after it.
            out.push_back('?');
        }
        i += length;
    }
    return out;
}

}  // namespace

TKFString<char> ToRefinedString(const SSNMPValue& value) {
    if (!IsStringValue(value)) return TKFString<char>();
    const SSNMPValue::ByteRange range = value.toByteRange();
    const unsigned char* bytes = static_cast<const unsigned char*>(range.first);
    const size_t n = range.second;
    if (bytes == nullptr || n == 0) return TKFString<char>();
    size_t k = 0;
    while (k < n && bytes[k] == 0xFF) ++k;
    if (k == n) return TKFString<char>();

    // A value that does not start with a character carries two bytes before its text.
    const size_t begin = (n == 1 || isLegalUTF8Sequence(bytes, bytes + n)) ? 0 : 2;
    // Two bytes that do not start a character are all prefix and leave no text.
    if (begin >= n) return TKFString<char>();
    // The search starts behind the prefix, so a zero inside it does not end the text: 80 00 41 42
    // 00 gives "AB".
    const void* nul = std::memchr(bytes + begin, 0, n - begin);
    const size_t end =
        nul != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - bytes) : n;
    const std::string text = Printable(bytes + begin, end - begin);
    return KFStringConversion::RefineString(text.data(), text.size());
}

TKFString<char> ToMACAddressString(const SSNMPValue& value) {
    if (!IsStringValue(value)) return TKFString<char>();
    const SSNMPValue::ByteRange range = value.toByteRange();
    if (range.first == nullptr || range.second != 6) return TKFString<char>();
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned char* bytes = static_cast<const unsigned char*>(range.first);
    char text[6 * 3];
    for (int i = 0; i < 6; ++i) {
        text[3 * i] = kDigits[bytes[i] >> 4];
        text[3 * i + 1] = kDigits[bytes[i] & 0x0F];
        // The sixth separator slot holds the terminator, which makes the 18 bytes exact.
        text[3 * i + 2] = i < 5 ? ' ' : '\0';
    }
    return TKFString<char>(text);
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework
