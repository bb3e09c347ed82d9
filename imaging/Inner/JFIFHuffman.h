// Huffman tables of a JPEG stream: the MINCODE/MAXCODE/VALPTR form of DECODE, with look-ahead
// tables that give the same result as the bit-by-bit walk for every code of up to kLookBits bits.
#pragma once

#include <cstdint>

#include "imaging/Inner/JFIFBitReader.h"

namespace ImgLib::Inner {

struct JFIFHuffmanTable {
    static constexpr int kLookBits = 9;

    bool defined;
    uint16_t count;       // number of HUFFVAL entries
    uint16_t valptr[17];  // by code length 1..16
    int32_t mincode[17];
    int32_t maxcode[17];           // -1: no code of that length
    const unsigned char* huffval;  // inside the stream
    // (length << 8) | symbol for the codes of up to kLookBits bits, 0 for longer or unmatched ones.
    uint16_t look[1 << kLookBits];
    // For AC symbols with a size s > 0 whose code and s extra bits fit in kLookBits:
    // EXTEND(value) << 16 | run << 4 | (code length + s); 0 for all others.
    int32_t lookAc[1 << kLookBits];

    void Clear() { defined = false; }

    // bits: the 16 BITS counts, values: HUFFVAL (their sum of bytes, at most 256).
    void Build(const unsigned char* bits, const unsigned char* values);

    // DECODE: the symbol, or -1 when no code of up to 16 bits matches; needs 16 bits at hand.
    int Decode(JFIFBits& b) const {
        const uint16_t e = look[b.Peek(kLookBits)];
        if (e != 0) {
            b.Skip(e >> 8);
            return e & 0xFF;
        }
        const int32_t found = DecodeLong(b.acc);
        if (found < 0) return -1;
        b.Skip(found >> 8);
        return found & 0xFF;
    }

private:
    // (length << 8) | symbol of the code at the top of acc, -1 when none matches.
    int32_t DecodeLong(uint64_t acc) const;
};

// EXTEND of an s-bit value, s in 1..16.
inline int32_t JFIFExtend(uint32_t v, int s) {
    return v < (1u << (s - 1)) ? int32_t(v) - int32_t((1u << s) - 1) : int32_t(v);
}

}  // namespace ImgLib::Inner
