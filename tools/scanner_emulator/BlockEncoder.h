// Turns lines of a test page into the bytes of one image block as the scanner sends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scanner_emulator/ScannerModel.h"
#include "tools/scanner_emulator/TestPattern.h"

namespace scanemu {

enum class BlockEncoding { Raw, Jbig, Jpeg };

// What a compression code gives for a kind of page: JBIG only for line art, JPEG only for grey
// and colour, raw data for everything else (unknown codes included).
BlockEncoding encodingFor(uint8_t compression, PixelKind kind);

// Raw colour follows the model's colour sequence and structure (triplets or per-row planes).
std::vector<uint8_t> encodeRaw(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine,
                               uint32_t count);
// One JBIG1 BIE (sequential, one layer, one plane) made with libjbig's encoder.
bool encodeJbig(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine, uint32_t count,
                std::vector<uint8_t>& out, std::string& error);
// One baseline JPEG stream made with libjpeg's encoder.
bool encodeJpeg(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine, uint32_t count,
                std::vector<uint8_t>& out, std::string& error);

// Header patches for faults: BIH XD / YD, and the SOF0 frame's width / height.
void patchJbigSize(std::vector<uint8_t>& bie, const uint32_t* width, const uint32_t* height);
bool patchJpegSize(std::vector<uint8_t>& jpeg, const uint16_t* width, const uint16_t* height);

}  // namespace scanemu
