/*
 * Build turns the code counts per length into canonical codes, then into bounds per length and the
 * look-ahead tables derived from them. Decode tries the look-ahead first and falls back to
 * DecodeLong, which walks the same bounds. The table keeps a pointer to the symbol values, so they
 * must outlive it.
 */
#include "imaging/Inner/JFIFHuffman.h"

namespace ImgLib::Inner {

void JFIFHuffmanTable::Build(const unsigned char* bits, const unsigned char* values) {
    int total = 0;
    for (int l = 1; l <= 16; ++l) total += bits[l - 1];
    defined = false;
    // More than 256 codes would overrun the arrays below; the table then stays undefined.
    if (total > 256) return;

    // Code sizes and codes in canonical order, in temporary arrays.
    uint8_t huffsize[256];
    int32_t huffcode[256];
    total = 0;
    for (int l = 1; l <= 16; ++l)
        for (int i = 0; i < bits[l - 1]; ++i) huffsize[total++] = uint8_t(l);
    int32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        while (k < total && huffsize[k] == l) huffcode[k++] = code++;
        // Two codes of length 2 are 00 and 01; code is then 2, and the shift makes length 3 start
        // at 100.
        code <<= 1;
    }

    // VALPTR counts the codes of all shorter lengths; MINCODE and MAXCODE bound each length's codes.
    int32_t j = 0;
    for (int l = 1; l <= 16; ++l) {
        valptr[l] = uint16_t(j);
        if (bits[l - 1] == 0) {
            mincode[l] = 0;
            // A prefix is never negative, so -1 makes both walks skip this length.
            maxcode[l] = -1;
        } else {
            mincode[l] = huffcode[j];
            j += bits[l - 1];
            maxcode[l] = huffcode[j - 1];
        }
    }
    count = uint16_t(j);
    huffval = values;
    defined = true;

    // The look-ahead gives, for each kLookBits-bit prefix, what the walk finds within those bits.
    for (uint32_t v = 0; v < (1u << kLookBits); ++v) {
        look[v] = 0;
        lookAc[v] = 0;
        for (int l = 1; l <= kLookBits; ++l) {
            int32_t c = int32_t(v >> (kLookBits - l));
            if (c <= maxcode[l]) {
                int32_t index = valptr[l] + c - mincode[l];
                if (index < 0 || index >= count) break;
                const uint8_t symbol = values[index];
                // The length is at least 1, so even symbol 0 gives a non-zero entry.
                look[v] = uint16_t((l << 8) | symbol);
                const int run = symbol >> 4, size = symbol & 15;
                if (size > 0 && l + size <= kLookBits) {
                    const uint32_t extra = (v >> (kLookBits - l - size)) & ((1u << size) - 1);
                    // Code length 4 with symbol 0x12 has run 1 and size 2; extra bits 01 extend to
                    // -2, and 6 bits are used in all. That total is at most 9, so it fits below
                    // the run.
                    lookAc[v] = int32_t(uint32_t(JFIFExtend(extra, size)) << 16) | (run << 4) | (l + size);
                }
                break;
            }
        }
    }
}

int32_t JFIFHuffmanTable::DecodeLong(uint64_t acc) const {
    const uint32_t bits16 = uint32_t(acc >> 48);
    // Starts at length 1 because a zero look-ahead entry does not tell a long code from no match.
    for (int l = 1; l <= 16; ++l) {
        int32_t c = int32_t(bits16 >> (16 - l));
        if (c <= maxcode[l]) {
            int32_t index = valptr[l] + c - mincode[l];
            if (index < 0 || index >= count) return -1;
            return (l << 8) | huffval[index];
        }
    }
    return -1;
}

}  // namespace ImgLib::Inner
