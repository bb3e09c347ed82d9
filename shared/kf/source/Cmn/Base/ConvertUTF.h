#pragma once

// Conversions between UTF-8, UTF-16 (host byte order) and UTF-32 in the form Unicode, Inc. published
// them. Each routine advances *sourceStart and *targetStart past what it converted.

typedef unsigned int UTF32;
typedef unsigned short UTF16;
typedef unsigned char UTF8;
typedef unsigned char Boolean;

typedef enum {
    conversionOK = 0,     // the whole source was converted
    sourceExhausted = 1,  // the source ends inside a sequence
    targetExhausted = 2,  // the target has no room for the next character
    sourceIllegal = 3     // an illegal unit or sequence
} ConversionResult;

typedef enum {
    strictConversion = 0,  // illegal input stops the conversion
    lenientConversion = 1  // illegal values become U+FFFD
} ConversionFlags;

ConversionResult ConvertUTF32toUTF16(const UTF32** sourceStart, const UTF32* sourceEnd, UTF16** targetStart,
                                     UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF32(const UTF16** sourceStart, const UTF16* sourceEnd, UTF32** targetStart,
                                     UTF32* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF32toUTF8(const UTF32** sourceStart, const UTF32* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
                                    UTF32* targetEnd, ConversionFlags flags);

// True when the sequence that starts at source is whole (ends before sourceEnd) and legal.
Boolean isLegalUTF8Sequence(const UTF8* source, const UTF8* sourceEnd);
