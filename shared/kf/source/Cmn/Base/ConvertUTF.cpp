/*
 * Converts text among UTF-8, UTF-16 and UTF-32 by pairing a reader with a writer in the shared
 * Convert loop, which steps over source units only once their code point is stored, so a character
 * that did not fit can be retried with a new target.
 */
#include "Cmn/Base/ConvertUTF.h"

#include "Cmn/Base/Inner/UTFConvertCore.h"

using namespace KestrinFramework::Inner;

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags) {
    // Values above 0x10FFFF do not stop the loop, so sourceIllegal can come back with the whole
    // source consumed.
    return Convert<Utf32Reader, Utf16Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags) {
    return Convert<Utf16Reader, Utf32Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags) {
    return Convert<Utf16Reader, Utf8Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags) {
    // Malformed bytes stop this with sourceIllegal even under lenientConversion; the reader does
    // not replace them.
    return Convert<Utf8Reader, Utf16Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags) {
    return Convert<Utf32Reader, Utf8Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags) {
    return Convert<Utf8Reader, Utf32Writer>(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

Boolean isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd) {
    if (source >= sourceEnd) return false;
    const unsigned length = TrailingBytesForUtf8(*source) + 1;
    // IsLegalUtf8 reads length bytes without knowing the end, so this test must come first: lead
    // byte 0xE2 needs 3 bytes, and with 2 left the answer is false.
    if (static_cast<size_t>(sourceEnd - source) < length) return false;
    return IsLegalUtf8(source, length);
}
