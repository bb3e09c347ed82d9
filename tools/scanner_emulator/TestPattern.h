// Deterministic test pages: every pixel is a function of its column, line and page, so a host's
// output can be checked line by line and column by column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scanemu {

enum class PixelKind { LineArt, Grey, Colour };

struct PageLayout {
    PixelKind kind = PixelKind::Grey;
    uint32_t width = 0;  // pixels per line
    uint32_t lines = 0;
    unsigned page = 0;  // index of the page (side) within the job, 0 for the first

    // Bytes per row of the canonical layout: 1 bit per pixel MSB first, grey bytes or R,G,B triplets.
    size_t rowBytes() const;
};

// Line art: the first 16 pixels of a line are its line number in binary (MSB first, 1 = black),
// the rest is an 8x8 checkerboard whose phase follows the page.
bool lineArtBlack(uint32_t x, uint32_t y, unsigned page);
// Grey: a diagonal ramp (x + 2y + 64 * page) mod 256, with a sharp edge where it wraps.
uint8_t greyValue(uint32_t x, uint32_t y, unsigned page);
// Colour: R = x mod 256, G = y mod 256, B = (2 (x + y) + 64 * page) mod 256.
void colourValue(uint32_t x, uint32_t y, unsigned page, uint8_t rgb[3]);

// Lines [firstLine, firstLine + count) in the canonical layout.
std::vector<uint8_t> renderRows(const PageLayout& layout, uint32_t firstLine, uint32_t count);
// The whole page as PBM (P4), PGM (P5) or PPM (P6, R G B), binary form.
std::string toPnm(const PageLayout& layout);

}  // namespace scanemu
