// Entropy decoding of one scan and the MCU writers of the three layouts.
#include <cstring>

#include "imaging/Inner/JFIFBitReader.h"
#include "imaging/Inner/JFIFColour.h"
#include "imaging/Inner/JFIFIdct.h"
#include "imaging/JFIFDecoder.h"

namespace ImgLib {

namespace {

// Natural (row-major) position of each zig-zag index.
constexpr uint8_t kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// DC differences of more than 16 bits do not occur in 8-bit data; they are refused as damage.
constexpr int kMaxDcSize = 16;

// Zig-zag indices 0-9 lie in rows and columns 0-3 and 0-20 in 0-5 (the first 4 and 6 diagonals).
constexpr int kLastIndexIn4 = 9;
// Index 10 is position 32, the start of row 4, and index 21 is position 48, the start of row 6, so
// each limit is the last that fits.
constexpr int kLastIndexIn6 = 20;

}  // namespace

// What one colour component needs during a scan. The tables are borrowed from the decoder; only
// the predictor, the running DC value, changes from block to block. The type is private to the
// class, so the helpers below take it as a template parameter.
struct CJFIFDecoder::Component {
    const unsigned char* quant;  // zig-zag order
    const Inner::JFIFHuffmanTable* dc;
    const Inner::JFIFHuffmanTable* ac;
    int16_t predictor;
};

namespace {

// Decodes and dequantises one block into coef (cleared beforehand, natural order). The result is
// the highest zig-zag index stored (0 when only the DC coefficient was), -1 on damage.
template <typename Component>
inline int FDCTMatrix(Inner::JFIFBitReader& reader, Inner::JFIFBits& bitsAtHand, Component& c,
                      int16_t* coef) {
    Inner::JFIFBits b = bitsAtHand;  // a local copy stays in registers
    // A code has at most 16 bits and is followed by at most 16 extra bits, so 32 bits cover a
    // whole symbol.
    reader.Ensure32(b);
    int s = c.dc->Decode(b);
    if (s < 0 || s > kMaxDcSize) return -1;
    // The DC value is coded as a difference from the component's previous block. Extra bits with a
    // leading 0 are negative: size 3 with bits 010 gives 2 - 7 = -5.
    const int32_t diff = s == 0 ? 0 : Inner::JFIFExtend(b.Take(s), s);
    c.predictor = int16_t(c.predictor + diff);
    coef[0] = int16_t(c.predictor * c.quant[0]);
    int last = 0;
    const Inner::JFIFHuffmanTable& ac = *c.ac;
    const unsigned char* quant = c.quant;
    for (int k = 1; k < 64;) {
        reader.Ensure32(b);
        // Short code and its extra bits in one look-up.
        const int32_t fast = ac.lookAc[b.Peek(Inner::JFIFHuffmanTable::kLookBits)];
        // An entry holds the bits to skip in its low 4 bits, the zero run in the next 4 and the
        // signed value from bit 16. 0x00030025 with k = 1 skips 5 bits and two coefficients and
        // stores 3 at index 3. This branch stores a coefficient each time, so ending a block is
        // left to the full decode below.
        if (fast != 0) {
            k += (fast >> 4) & 15;
            if (k > 63) return -1;
            b.Skip(fast & 15);
            coef[kNaturalOrder[k]] = int16_t((fast >> 16) * quant[k]);
            last = k++;
            continue;
        }
        const int rs = ac.Decode(b);
        if (rs < 0) return -1;
        const int r = rs >> 4;
        s = rs & 15;
        if (s != 0) {
            k += r;
            // Damaged data can run past the block, such as k = 60 with a run of 5; without this
            // test the store would leave coef.
            if (k > 63) return -1;
            coef[kNaturalOrder[k]] = int16_t(Inner::JFIFExtend(b.Take(s), s) * quant[k]);
            // The high half is the run, the low half the size: 0x23 means two zeros, then a 3-bit
            // value.
            last = k++;
        } else if (r == 15) {
            // Sixteen zeros with nothing stored. Passing 63 here only ends the loop, and last
            // still names the final stored index.
            k += 16;
        } else {
            break;
        }
    }
    // Bits are handed back only on success; after -1 the scan is given up, so the caller's old
    // state is not used again.
    bitsAtHand = b;
    return last;
}

// Decodes one block and writes its 8x8 samples, stride apart.
template <typename Component>
inline bool DecodeBlock(Inner::JFIFBitReader& reader, Inner::JFIFBits& b, Component& c, uint8_t* out,
                        int stride) {
    alignas(16) int16_t coef[64] = {};
    const int last = FDCTMatrix(reader, b, c, coef);
    if (last < 0) return false;
    // The highest stored index picks the cheapest transform that still covers the block: 7 takes
    // the 4x4 one, 15 the 6x6 one, 40 the full one.
    if (last == 0)
        Inner::JFIFInverseDctDcOnly(coef[0], out, stride);
    else if (last <= kLastIndexIn4)
        Inner::JFIFInverseDct4(coef, out, stride);
    else if (last <= kLastIndexIn6)
        Inner::JFIFInverseDct6(coef, out, stride);
    else
        Inner::JFIFInverseDct(coef, out, stride);
    return true;
}

}  // namespace

bool CJFIFDecoder::ScanComponents(Component* components, int count) const {
    for (int i = 0; i < count; ++i) {
        const uint8_t q = m_quantId[i];
        // The id comes unchecked from the frame header, so it is bounded here before it indexes
        // m_quant. The Huffman ids were already limited to 0 and 1 by ParseSOSMarker.
        if (q > 1 || m_quant[q] == nullptr) return false;
        const Inner::JFIFHuffmanTable* dc = &m_huffman[m_dcId[i]];
        const Inner::JFIFHuffmanTable* ac = &m_huffman[2 + m_acId[i]];
        if (!dc->defined || !ac->defined) return false;
        components[i] = Component{m_quant[q], dc, ac, 0};
    }
    return true;
}

// Decodes the MCUs left to right, top to bottom, straight into the output rows. Returns the offset
// from scan at which the marker walk resumes, or -1 on damage. Layout and Restarts are template
// parameters, so the choices between them are settled at compile time.
template <int Layout, bool Restarts>
int64_t CJFIFDecoder::DecodeScan(const unsigned char* scan, unsigned char* output) {
    constexpr int kComponents = Layout == kGray11 ? 1 : 3;
    constexpr int kMcuSize = Layout == kYCbCr420 ? 16 : 8;
    constexpr int kPixelBytes = kComponents;
    Component comp[kComponents];
    if (!ScanComponents(comp, kComponents)) return -1;

    const uint32_t width = uint32_t(m_width);
    const uint32_t height = uint32_t(m_height);
    const size_t rowBytes = size_t(width) * kPixelBytes;
    // Rounds up so that a partial MCU counts: a 4:2:0 image 100 pixels wide has (100 + 15) / 16 =
    // 7, and the last one supplies 100 - 96 = 4 columns.
    const uint32_t mcusX = (width + kMcuSize - 1) / kMcuSize;
    const uint32_t mcusY = (height + kMcuSize - 1) / kMcuSize;
    Inner::JFIFBitReader reader(scan, m_scanLength);
    Inner::JFIFBits bits = reader.Restart(0);
    uint32_t sinceRestart = 0;

    alignas(16) uint8_t luma[kMcuSize * kMcuSize];
    alignas(16) uint8_t cb[64];
    alignas(16) uint8_t cr[64];

    for (uint32_t my = 0; my < mcusY; ++my) {
        const uint32_t y0 = my * kMcuSize;
        const uint32_t rows = height - y0 < uint32_t(kMcuSize) ? height - y0 : kMcuSize;
        for (uint32_t mx = 0; mx < mcusX; ++mx) {
            const uint32_t x0 = mx * kMcuSize;
            const uint32_t cols = width - x0 < uint32_t(kMcuSize) ? width - x0 : kMcuSize;
            unsigned char* dst = output + size_t(y0) * rowBytes + size_t(x0) * kPixelBytes;
            if constexpr (Layout == kGray11) {
                // A whole block can be written in place, as a grey row is exactly width bytes. An
                // edge block goes through luma, since its 8x8 samples would spill into the next
                // row or past the buffer.
                if (rows == 8 && cols == 8) {
                    if (!DecodeBlock(reader, bits, comp[0], dst, int(width))) return -1;
                } else {
                    if (!DecodeBlock(reader, bits, comp[0], luma, 8)) return -1;
                    for (uint32_t r = 0; r < rows; ++r) std::memcpy(dst + r * rowBytes, luma + r * 8, cols);
                }
            } else if constexpr (Layout == kYCbCr444) {
                if (!DecodeBlock(reader, bits, comp[0], luma, 8) ||
                    !DecodeBlock(reader, bits, comp[1], cb, 8) || !DecodeBlock(reader, bits, comp[2], cr, 8))
                    return -1;
                Inner::JFIFWriteMcu444(luma, cb, cr, dst, rowBytes, rows, cols);
            } else {
                // Four luma blocks fill the 16x16 square: 8 is the right half, 128 is 8 rows of 16
                // down, 136 both. They share one predictor, and the evaluation order of || must
                // stay the order in the stream.
                if (!DecodeBlock(reader, bits, comp[0], luma, 16) ||
                    !DecodeBlock(reader, bits, comp[0], luma + 8, 16) ||
                    !DecodeBlock(reader, bits, comp[0], luma + 128, 16) ||
                    !DecodeBlock(reader, bits, comp[0], luma + 136, 16) ||
                    !DecodeBlock(reader, bits, comp[1], cb, 8) || !DecodeBlock(reader, bits, comp[2], cr, 8))
                    return -1;
                Inner::JFIFWriteMcu420(luma, cb, cr, dst, rowBytes, rows, cols);
            }
            // Past the end of the data the walk fails anyway: stop decoding zero bits.
            if (reader.ReadPastEnd(bits)) return -1;
            if constexpr (Restarts) {
                // An interval ends on a byte boundary: the reader starts afresh behind the marker
                // and DC prediction begins again from 0, as the data after it was coded that way.
                if (++sinceRestart == m_restartInterval) {
                    sinceRestart = 0;
                    bits = reader.Restart(CheckRST(scan, m_scanLength, reader.AlignedPosition(bits)));
                    for (auto& c : comp) c.predictor = 0;
                }
            }
        }
    }
    return CheckRST(scan, m_scanLength, reader.AlignedPosition(bits));
}

// DecodeScan is a template defined in this file, so DecompressBaseline reaches it through these
// plain members, one for each layout with and without restarts.
int64_t CJFIFDecoder::MakeGray8MCU11(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kGray11, true>(scan, output);
}
int64_t CJFIFDecoder::MakeGray8MCU11F(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kGray11, false>(scan, output);
}
int64_t CJFIFDecoder::MakeRGB24MCU111111(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kYCbCr444, true>(scan, output);
}
int64_t CJFIFDecoder::MakeRGB24MCU111111F(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kYCbCr444, false>(scan, output);
}
int64_t CJFIFDecoder::MakeRGB24MCU221111(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kYCbCr420, true>(scan, output);
}
int64_t CJFIFDecoder::MakeRGB24MCU221111F(const unsigned char* scan, unsigned char* output) {
    return DecodeScan<kYCbCr420, false>(scan, output);
}

}  // namespace ImgLib
