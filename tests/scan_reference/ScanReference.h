// An independent prediction of the image a front end receives from a scan of the emulator: the page
// the emulator sent (its device window at the device's resolution) is up-scaled by pixel repetition,
// cut to the requested window in pixels of the requested resolution, completed with the filler
// where the device sent nothing, and turned by 180 degrees for long-edge back pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scanner_emulator/Emulator.h"
#include "tools/scanner_emulator/WindowCommands.h"

namespace scanref {

// Rows in the canonical layout: 1 bit per pixel MSB first (1 black), grey bytes or R G B.
struct Raster {
    scanemu::PixelKind kind = scanemu::PixelKind::Grey;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> data;

    size_t rowBytes() const;
    // Grey or colour components of pixel x (the bit for line art), for comparisons.
    uint32_t pixel(uint32_t x, uint32_t y) const;
};

// A requested window in pxu as the device reads lengths back (whole hundredths of an inch).
struct Request {
    uint32_t xOffset = 0, yOffset = 0, width = 0, length = 0;
};

// The front end's area options (millimetres) as a window on a source maxWidth x maxLength pxu.
Request requestFromMillimetres(int tlx, int tly, int brx, int bry, uint32_t maxWidth, uint32_t maxLength);
// A length as the device reads it back: whole inches and rounded hundredths.
uint32_t readBack(uint32_t pxu);
// (pxu x dpi + 600) / 1200.
uint32_t pixelsAt(uint32_t pxu, unsigned dpi);

// The last SET WINDOW of the emulator's log since entry `from`.
bool lastWindow(const scanemu::CommandLog& log, scanemu::SetWindowRequest& window, size_t from = 0);

Raster rasterOf(const scanemu::SentPage& page);
// The front end's frame for the request at dpi, predicted from the device page and its window; the
// device sent its page in blocks of bandLines lines.
Raster expectedFrame(const Raster& devicePage, const scanemu::SetWindowRequest& window,
                     const Request& request, unsigned dpi, bool turned, uint32_t bandLines = 64);
// The device page enlarged sx times across and sy times down, as the backend enlarges it: line art
// by repetition (nearest pixel when both factors exceed 1); grey and colour interpolated between
// neighbours, one direction over the whole page, or bilinearly within each band of bandLines lines
// when both factors exceed 1.
Raster enlarged(const Raster& devicePage, unsigned sx, unsigned sy, uint32_t bandLines);
Raster rotated180(const Raster& r);

// Parses one binary PNM image (P4, P5, P6) from data at offset; advances offset past it.
bool parsePnm(const std::string& data, size_t& offset, Raster& out, std::string& error);
// Empty when equal, else where they first differ.
std::string compareRasters(const Raster& expected, const Raster& actual);

}  // namespace scanref
