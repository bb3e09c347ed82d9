// Huffman tables of a JPEG stream: the MINCODE/MAXCODE/VALPTR form of DECODE, with a look-ahead
// table that gives the same symbol as the bit-by-bit walk for every code of up to kLookBits bits.
#pragma once

#include <cstdint>

#include "imaging/Inner/JFIFBitReader.h"

namespace ImgLib::Inner {

struct JFIFHuffmanTable {
    static constexpr int kLookBits = 9;

    bool defined;
    uint16_t count;                // number of HUFFVAL entries
    uint16_t valptr[17];           // by code length 1..16
    int32_t mincode[17];
    int32_t maxcode[17];           // -1: no code of that length
    const unsigned char* huffval;  // inside the stream
    // (length << 8) | symbol for the codes of up to kLookBits bits, 0 for longer or unmatched ones.
    uint16_t look[1 << kLookBits];

    void Clear() { defined = false; }

    // bits: the 16 BITS counts, values: HUFFVAL (their sum of bytes, at most 256).
    void Build(const unsigned char* bits, const unsigned char* values);

    // DECODE: the symbol, or -1 when no code of up to 16 bits matches; needs Ensure32 on the reader.
    int Decode(JFIFBitReader& reader) const {
        uint16_t e = look[reader.Peek(kLookBits)];
        if (e != 0) {
            reader.Skip(e >> 8);
            return e & 0xFF;
        }
        return DecodeLong(reader);
    }

private:
    int DecodeLong(JFIFBitReader& reader) const;
};

}  // namespace ImgLib::Inner
