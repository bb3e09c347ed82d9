// Image block decoding alone, as the session does it and beyond: JBIG1 and JPEG blocks decompressed
// within a scan window, the colour reordering of raw blocks, and the JBIG1 decoder fed in chunks.
//
// Input: byte 0 the kind (0 JBIG, 1 JPEG, 2 raw colour, 3 JBIG in chunks), byte 1 the declared
// uncompressed type, bytes 2-3 the window's width, bytes 4-5 its lines left (big-endian), then the
// block's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "fuzz/harness/QuietLogging.h"
#include "imaging/JBIG.h"

using namespace KestrinFramework::KSRPSDK;
typedef KSRPImageBlockDataType DT;

namespace {

constexpr size_t kHeader = 6;
// Pixels of the largest window a run decodes, so that one input stays within a run's memory.
constexpr uint64_t kMaxWindowPixels = 4u << 20;

// A failed expectation is a crash that the fuzzer reports with its input.
void Expect(bool condition) {
    if (!condition) std::abort();
}

void ReorderBoth(KSRPImageBlock& block) {
    if (!DT::isColor(block.getDataType())) return;
    Expect(KSRPImageBlock::ConvertColorDataToBGRTriplets(block) == KSRPRes::SUCCESS);
    Expect(block.getDataType() == DT::BGR_TRIPLETS);
    Expect(KSRPImageBlock::ConvertColorDataToRGBTriplets(block) == KSRPRes::SUCCESS);
    Expect(block.getDataType() == DT::RGB_TRIPLETS);
}

void DecompressWithin(DT::E type, DT::E target, const KSRPWindowBound& bound, const uint8_t* data,
                      size_t size) {
    KSRPImageBlock in, out;
    if (in.init(type, unsigned(size), 0, 0, true, target) != KSRPRes::SUCCESS) return;
    std::memcpy(in.getData(), data, size);
    if (KSRPImageBlock::Decompress(in, out, bound) != KSRPRes::SUCCESS) {
        Expect(!out.isInited());
        return;
    }
    // What the window allows, and a buffer that holds every row the block says it has.
    Expect(out.getWidth() >= bound.minWidth && out.getWidth() <= bound.maxWidth);
    Expect(out.getHeight() >= 1 && out.getHeight() <= bound.maxLines);
    Expect(uint64_t(out.getWidthInBytes()) * out.getHeight() <= uint64_t(out.getDataBufferSize()));
    Expect(out.isLastBlock());
    ReorderBoth(out);
}

void ReorderRaw(DT::E type, unsigned int width, const uint8_t* data, size_t size) {
    if (width == 0) return;
    const size_t rowBytes = size_t(width) * 3;
    const unsigned int height = unsigned(size / rowBytes);
    if (height == 0) return;
    KSRPImageBlock block;
    if (block.init(type, unsigned(size), width, height, false, DT::UNDEFINED) != KSRPRes::SUCCESS) return;
    std::memcpy(block.getData(), data, size);
    ReorderBoth(block);
}

void DecodeInChunks(uint32_t rowLimit, const uint8_t* data, size_t size) {
    if (size < 1) return;
    // The first byte chooses the chunk size after the first chunk of header and data.
    const size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    ImgLib::CJBIG dec(3600);
    dec.SetRowLimit(rowLimit == 0 ? 1 : rowLimit);
    size_t first = size < 21 + chunk ? size : 21 + chunk;
    if (!dec.Load(data, unsigned(first))) return;
    // Within a window's size, as the session holds the decoder to: the width is the header's here.
    ImgLib::tagIMAGEINFO header{};
    dec.GetImageInfo(header);
    if (uint64_t(header.width) * (rowLimit == 0 ? 1 : rowLimit) > kMaxWindowPixels) return;
    uint64_t total = 0;
    unsigned int got = 0;
    dec.Decode(got);
    total += got;
    for (size_t pos = first; pos < size; pos += chunk) {
        const size_t n = size - pos < chunk ? size - pos : chunk;
        if (!dec.Load(data + pos, unsigned(n))) return;
        dec.Decode(got);
        total += got;
    }
    ImgLib::tagIMAGEINFO info{};
    Expect(dec.GetImageInfo(info) == 1);
    Expect(total <= uint64_t((info.width + 7) / 8) * (rowLimit == 0 ? 1 : rowLimit));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    // Bit 7 of the kind: the window's width is known only within the protocol's tolerance.
    const unsigned int kind = data[0] % 4;
    const bool roughWidth = data[0] & 0x80;
    const DT::E target = DT::E(DT::BW_BITS + data[1] % 5);
    const DT::E rawColour = DT::E(DT::RGB_TRIPLETS + data[1] % 3);
    const unsigned int width = unsigned(data[2]) << 8 | data[3];
    unsigned int lines = unsigned(data[4]) << 8 | data[5];
    if (width != 0 && uint64_t(width) * lines > kMaxWindowPixels) lines = unsigned(kMaxWindowPixels / width);
    data += kHeader;
    size -= kHeader;
    // A window whose width is known exactly, or one of the tolerance a reply without sizes leaves.
    const KSRPWindowBound bound = roughWidth ? KSRPWindowBound{width - width / 50, width + width / 50, lines}
                                             : KSRPWindowBound{width, width, lines};
    switch (kind) {
        case 0:
            DecompressWithin(DT::JBIG_DATA, target, bound, data, size);
            break;
        case 1:
            DecompressWithin(DT::JPEG_DATA, target, bound, data, size);
            break;
        case 2:
            ReorderRaw(rawColour, width % 4096, data, size);
            break;
        default:
            DecodeInChunks(lines, data, size);
            break;
    }
    return 0;
}
