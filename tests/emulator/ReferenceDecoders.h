// Independent decoders (jbigkit, libjpeg) for checking what the emulator sends.
#pragma once

#include <cstdint>
#include <vector>

namespace emutest {

struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
    std::vector<uint8_t> pixels;  // rows of ceil(w/8) bytes (JBIG) or w * components bytes (JPEG)
};

Decoded decodeJbig(const std::vector<uint8_t>& bie);
Decoded decodeJpeg(const std::vector<uint8_t>& stream);

}  // namespace emutest
