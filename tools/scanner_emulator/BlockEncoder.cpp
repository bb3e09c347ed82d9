/*
 * Chooses the encoding for a block, arranges raw rows in the model's colour order and rewrites
 * sizes inside finished JBIG and JPEG streams. The patch functions change header fields alone, so
 * the coded data keeps its real size.
 */
#include "tools/scanner_emulator/BlockEncoder.h"

#include "tools/scanner_emulator/ByteOrder.h"

namespace scanemu {

namespace {

// Component order of each colour sequence code: index into R, G, B.
const int kSequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

}  // namespace

BlockEncoding encodingFor(uint8_t compression, PixelKind kind) {
    if (compression == 4 && kind == PixelKind::LineArt) return BlockEncoding::Jbig;
    if ((compression == 5 || compression == 6) && kind != PixelKind::LineArt) return BlockEncoding::Jpeg;
    return BlockEncoding::Raw;
}

std::vector<uint8_t> encodeRaw(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine,
                               uint32_t count) {
    std::vector<uint8_t> rows = renderRows(layout, firstLine, count);
    if (layout.kind != PixelKind::Colour) return rows;
    // An unknown code falls back to entry 0, plain R, G, B.
    const int* order = kSequence[model.colorSequence < 6 ? model.colorSequence : 0];
    const size_t w = layout.width;
    std::vector<uint8_t> out(rows.size());
    for (uint32_t row = 0; row < count; ++row) {
        const uint8_t* src = &rows[row * w * 3];
        uint8_t* dst = &out[row * w * 3];
        for (size_t x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t v = src[x * 3 + order[c]];
                // c counts positions in the chosen sequence. For w = 6, position 1 of pixel 2 goes
                // to byte 8 with planes and to byte 7 with triplets.
                if (model.colorStructure != 0)
                    dst[c * w + x] = v;
                else
                    dst[x * 3 + c] = v;
            }
        }
    }
    return out;
}

void patchJbigSize(std::vector<uint8_t>& bie, const uint32_t* width, const uint32_t* height) {
    // The JBIG header takes 20 bytes; anything shorter is left untouched. A null pointer keeps
    // that dimension.
    if (bie.size() < 20) return;
    if (width) putU32(&bie[4], *width);
    if (height) putU32(&bie[8], *height);
}

bool patchJpegSize(std::vector<uint8_t>& jpeg, const uint16_t* width, const uint16_t* height) {
    // Starts behind the two-byte start marker. The bound keeps all 9 bytes up to the end of the
    // width field inside the stream: height lies at +5 and width at +7.
    for (size_t i = 2; i + 9 <= jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            if (height) putU16(&jpeg[i + 5], *height);
            if (width) putU16(&jpeg[i + 7], *width);
            return true;
        }
    }
    return false;
}

}  // namespace scanemu
