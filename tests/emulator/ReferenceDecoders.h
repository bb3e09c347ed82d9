// Independent decoders (jbigkit, libjpeg) for checking what the emulator sends.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scanner_emulator/SentPage.h"

namespace emutest {

struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
    std::vector<uint8_t> pixels;  // rows of ceil(w/8) bytes (JBIG) or w * components bytes (JPEG)
};

Decoded decodeJbig(const std::vector<uint8_t>& bie);
Decoded decodeJpeg(const std::vector<uint8_t>& stream);

// libjpeg's decoding of every block the emulator sent for a page (record_blocks on), one after the
// other; a block that does not decode fails the test.
std::vector<uint8_t> ReferenceJpegPage(const scanemu::SentPage& page);
// Largest difference between two byte strings of equal length; 256 when the lengths differ.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace emutest
