/*
 * Computes test pages on demand from column, line and page, storing no image. renderRows() asks
 * the per-pixel functions for each value and packs it by kind, so blocks rendered separately join
 * up exactly with the whole page that toPnm() writes.
 */
#include "tools/scanner_emulator/TestPattern.h"

namespace scanemu {

size_t PageLayout::rowBytes() const {
    switch (kind) {
        case PixelKind::LineArt:
            // Rounds up to whole bytes: 10 pixels take 2.
            return (size_t(width) + 7) / 8;
        case PixelKind::Grey:
            return width;
        case PixelKind::Colour:
            return size_t(width) * 3;
    }
    return 0;
}

bool lineArtBlack(uint32_t x, uint32_t y, unsigned page) {
    if (x < 16) return ((y >> (15 - x)) & 1) != 0;
    return (((x / 8) + (y / 8) + page) & 1) != 0;
}

uint8_t greyValue(uint32_t x, uint32_t y, unsigned page) {
    // The cast does the wrap: x 200, y 30, page 0 gives 260, stored as 4. Pages four apart look
    // the same, as 4 * 64 is 256.
    return static_cast<uint8_t>(x + 2 * y + 64 * page);
}

void colourValue(uint32_t x, uint32_t y, unsigned page, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(x);
    rgb[1] = static_cast<uint8_t>(y);
    rgb[2] = static_cast<uint8_t>(2 * (x + y) + 64 * page);
}

std::vector<uint8_t> renderRows(const PageLayout& layout, uint32_t firstLine, uint32_t count) {
    const size_t bpr = layout.rowBytes();
    std::vector<uint8_t> out(bpr * count, 0);
    for (uint32_t row = 0; row < count; ++row) {
        const uint32_t y = firstLine + row;
        uint8_t* dst = &out[row * bpr];
        for (uint32_t x = 0; x < layout.width; ++x) {
            switch (layout.kind) {
                case PixelKind::LineArt:
                    // Only black bits are set, so white pixels and the unused bits at the row's
                    // end keep the initial 0. Column 10 sets 0x20 in byte 1.
                    if (lineArtBlack(x, y, layout.page)) dst[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                    break;
                case PixelKind::Grey:
                    dst[x] = greyValue(x, y, layout.page);
                    break;
                case PixelKind::Colour:
                    colourValue(x, y, layout.page, &dst[size_t(x) * 3]);
                    break;
            }
        }
    }
    return out;
}

std::string toPnm(const PageLayout& layout) {
    const char* magic = layout.kind == PixelKind::LineArt ? "P4"
                        : layout.kind == PixelKind::Grey  ? "P5"
                                                          : "P6";
    std::string pnm =
        std::string(magic) + "\n" + std::to_string(layout.width) + " " + std::to_string(layout.lines) + "\n";
    // P4 has no maximum-value line; a reader would take one for pixel data.
    if (layout.kind != PixelKind::LineArt) pnm += "255\n";
    std::vector<uint8_t> rows = renderRows(layout, 0, layout.lines);
    pnm.append(rows.begin(), rows.end());
    return pnm;
}

}  // namespace scanemu
