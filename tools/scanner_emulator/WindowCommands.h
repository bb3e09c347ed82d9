// SET WINDOW and EXTENDED SET WINDOW as the scanner reads them, for the emulator and for tests
// that check what a host asked for (the command log keeps the raw bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scanemu {

struct SetWindowRequest {
    uint32_t widthBu = 0, heightBu = 0;  // 1/1200 inch
    uint8_t xResolutionCode = 0, yResolutionCode = 0;
    unsigned xDpi = 75, yDpi = 75;  // 75 also for codes the scanner does not know
    uint32_t xOffsetBu = 0, yOffsetBu = 0;
    uint8_t composition = 0;  // 0 line art, 1 halftone, 3 grey, 5 colour
    uint8_t compression = 0;
    uint8_t imageOptions = 0;
    uint8_t brightness = 0;
    uint8_t source = 0;  // 0x40 flatbed, 0x20 feeder, 0x10 / 0x11 duplex, 0x80 auto
    uint8_t pageCount = 0;

    // Pixels and lines the window holds at its resolutions, rounded to the nearest.
    uint32_t pixels() const;
    uint32_t lines() const;
};

struct ExtendedSetWindowRequest {
    bool timeoutProtocol = false;
    uint8_t orientation = 0;  // 1 upright
    uint8_t rawMode = 0;      // 1 raw data
    uint8_t drqm = 0;
};

// From a 25-byte SET WINDOW; what does not fit the tables goes into violations.
SetWindowRequest decodeSetWindow(const std::vector<uint8_t>& packet, std::vector<std::string>& violations);
// From a 255-byte EXTENDED SET WINDOW; non-zero reserved bytes go into violations.
ExtendedSetWindowRequest decodeExtendedSetWindow(const std::vector<uint8_t>& packet,
                                                 std::vector<std::string>& violations);

// Resolution code of SET WINDOW bytes 13-14 to dpi; false (and 75) for unknown codes.
bool dpiFromResolutionCode(uint8_t code, unsigned& dpi);
// Reports the first non-zero byte of [from, to) as a violation.
void checkZeroBytes(const std::vector<uint8_t>& packet, size_t from, size_t to,
                    std::vector<std::string>& violations);
std::string hexByte(unsigned value);

}  // namespace scanemu
