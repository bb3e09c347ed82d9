/*
 * Holds one block of scan lines and turns compressed blocks into raw ones. init and initUnfilled
 * share initBuffer, which checks type, size and geometry together and sets the fields only once
 * the buffer is allocated. UNDEFINED alone marks a block as uninitialised, so a used block must go
 * through clear() before it can be set up again. Decompression runs a converter twice over the
 * same input: once without output to learn the size and geometry, then into a block built from
 * that answer. Colour conversion works on the block itself through KSRPColorReorder.
 */
#include "Cmn/KSRPSDK/KSRPImageBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Cmn/KSRPSDK/Inner/KSRPColorReorder.h"
#include "Cmn/KSRPSDK/Inner/KSRPJBIGImageConverter.h"
#include "Cmn/KSRPSDK/Inner/KSRPJpegImageConverter.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionLog.h"

namespace KestrinFramework {
namespace KSRPSDK {

namespace {

typedef KSRPImageBlockDataType DT;

// An exclusive limit: a reported size of exactly 0x10000000 is already refused.
const unsigned int kMaxUncompressedSize = 0x10000000;  // 256 MiB

// The width is widened to 64 bits before adding or multiplying, so a large width cannot wrap. Bit
// rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes. RGB_LINES needs as much
// as the triplets, since its three colour runs hold width bytes each. Types without a fixed row
// length give 0.
uint64_t RowBytes(DT::E type, unsigned int width) {
    switch (type) {
        case DT::BW_BITS:
            return (uint64_t(width) + 7) / 8;
        case DT::GRAY_BYTES:
            return width;
        case DT::RGB_TRIPLETS:
        case DT::BGR_TRIPLETS:
        case DT::RGB_LINES:
            return uint64_t(width) * 3;
        default:
            return 0;
    }
}

}  // namespace

const char* KSRPImageBlockDataType::toString(E type) {
    // Indexed by the enumerator's value, so the names must stay in the order of the enumeration.
    static const char* const names[] = {"UNDEFINED",    "NULL_DATA",    "BW_BITS",   "GRAY_BYTES",
                                        "RGB_TRIPLETS", "BGR_TRIPLETS", "RGB_LINES", "JBIG_DATA",
                                        "JPEG_DATA",    "ENCODED_DATA"};
    // As unsigned, a negative value becomes a huge index and fails the same single check as one
    // past the end.
    const unsigned int index = static_cast<unsigned int>(type);
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : "UNSUPPORTED";
}

KSRPImageBlock::KSRPImageBlock()
    : m_dataSize(0),
      m_width(0),
      m_height(0),
      m_last(false),
      m_dataType(DT::UNDEFINED),
      m_uncompressedType(DT::UNDEFINED) {}

KSRPImageBlock::~KSRPImageBlock() {
    clear();
}

KSRPRes::E KSRPImageBlock::init(DT::E dataType, unsigned int dataSize, unsigned int width,
                                unsigned int height, bool last, DT::E uncompressedType) {
    return initBuffer(dataType, dataSize, width, height, last, uncompressedType, true);
}

KSRPRes::E KSRPImageBlock::initUnfilled(DT::E dataType, unsigned int dataSize, unsigned int width,
                                        unsigned int height, bool last, DT::E uncompressedType) {
    return initBuffer(dataType, dataSize, width, height, last, uncompressedType, false);
}

// On failure the block stays uninitialised, so the caller may call init again without clear().
KSRPRes::E KSRPImageBlock::initBuffer(DT::E dataType, unsigned int dataSize, unsigned int width,
                                      unsigned int height, bool last, DT::E uncompressedType, bool zeroFill) {
    // A block after free() is refused too: it is NULL_DATA, which counts as initialised.
    if (isInited()) {
        KSRP_SESSION_LOG(4, "init", "KSRPImageBlock::init: wrong usage, block is not freed");
        return KSRPRes::INVALID_PARAMETER;
    }
    unsigned int recordedSize = dataSize;
    if (dataType == DT::NULL_DATA && dataSize == 0 && width == 0 && height == 0) {
        m_buffer.clear();
    } else if (DT::isRaw(dataType) && dataSize != 0 && width != 0 && height != 0) {
        // 64 bits: a product that wrapped would pass the check and leave the rows past the buffer.
        const uint64_t imageSize = RowBytes(dataType, width) * height;
        if (imageSize > dataSize) {
            KSRP_SESSION_LOG(4, "init",
                             "KSRPImageBlock::init: wrong usage, data size is less than image size");
            return KSRPRes::INVALID_PARAMETER;
        }
        // The recorded size is that of the image, while the buffer keeps all dataSize bytes: 10 x
        // 4 pixels of BW_BITS with dataSize 12 record 2 * 4 = 8. The cast loses nothing, as
        // imageSize is at most dataSize here.
        recordedSize = static_cast<unsigned int>(imageSize);
        // A raw block is its own uncompressed type; what the caller passed is ignored.
        uncompressedType = dataType;
    } else if (DT::isCompressed(dataType) && dataSize != 0) {
        // The geometry of a compressed block is known only from its own header, so it must be
        // given as 0. The raw type is required because Decompress creates its output with it.
        if (width != 0 || height != 0 || !DT::isRaw(uncompressedType)) {
            KSRP_SESSION_LOG(4, "init",
                             "KSRPImageBlock::init: wrong usage, invalid parameters for compressed type");
            return KSRPRes::INVALID_PARAMETER;
        }
    } else {
        KSRP_SESSION_LOG(4, "init", "KSRPImageBlock::init: wrong usage, invalid parameters");
        return KSRPRes::INVALID_PARAMETER;
    }
    try {
        m_buffer.clear();
        m_buffer.resize(dataSize);
        // The vector's allocator leaves new bytes unset, so the zeros have to be written here.
        // With zeroFill false the content is indeterminate until the caller overwrites it.
        if (zeroFill && dataSize != 0) std::memset(m_buffer.data(), 0, dataSize);
    } catch (const std::bad_alloc&) {
        m_buffer.clear();
        KSRP_SESSION_LOG(4, "init", "KSRPImageBlock::init: cannot allocate %u bytes", dataSize);
        return KSRPRes::UNKNOWN_ERROR;
    }
    m_dataSize = recordedSize;
    m_width = width;
    m_height = height;
    m_last = last;
    m_dataType = dataType;
    m_uncompressedType = uncompressedType;
    return KSRPRes::SUCCESS;
}

KSRPRes::E KSRPImageBlock::free() {
    // Clearing a vector keeps its capacity, so a block reused for the same size need not allocate
    // again.
    m_buffer.clear();
    m_dataSize = 0;
    m_width = 0;
    m_height = 0;
    m_dataType = DT::NULL_DATA;
    m_uncompressedType = DT::UNDEFINED;
    return KSRPRes::SUCCESS;
}

KSRPRes::E KSRPImageBlock::clear() {
    // Must come before the type is set, because free() leaves the type at NULL_DATA.
    free();
    m_last = false;
    m_dataType = DT::UNDEFINED;
    return KSRPRes::SUCCESS;
}

// Only relabels the block: bytes, size and geometry stay, so the bytes must already be in the
// order the new type describes.
void KSRPImageBlock::updateDataType(DT::E type) {
    m_dataType = type;
    m_uncompressedType = type;
}

int KSRPImageBlock::getWidthInBytes() const {
    return static_cast<int>(RowBytes(m_dataType, m_width));
}

KSRPRes::E KSRPImageBlock::Decompress(const KSRPImageBlock& in, KSRPImageBlock& out) {
    return DecompressWithin(in, out, nullptr);
}

KSRPRes::E KSRPImageBlock::Decompress(const KSRPImageBlock& in, KSRPImageBlock& out,
                                      const KSRPWindowBound& bound) {
    return DecompressWithin(in, out, &bound);
}

// A null bound means no window check. The output must be uninitialised when there is something to
// decode, otherwise its init fails and nothing is decoded.
KSRPRes::E KSRPImageBlock::DecompressWithin(const KSRPImageBlock& in, KSRPImageBlock& out,
                                            const KSRPWindowBound* bound) {
    // A freed block passes this check and ends in the SUCCESS branch for types that need no
    // decoding.
    if (!in.isInited()) {
        KSRP_SESSION_LOG(2, "Decompress", "[WARNING] KSRPImageBlock::Decompress: block size is not inited");
        return KSRPRes::INVALID_PARAMETER;
    }
    std::unique_ptr<Inner::IKSRPImageConverter> converter;
    if (in.m_dataType == DT::JBIG_DATA)
        converter.reset(new (std::nothrow) Inner::KSRPJBIGImageConverter);
    else if (in.m_dataType == DT::JPEG_DATA)
        converter.reset(new (std::nothrow) Inner::KSRPJpegImageConverter);
    else
        return KSRPRes::SUCCESS;
    if (!converter) return KSRPRes::UNKNOWN_ERROR;
    // A header's claim costs no more than the window: the decoders stop at the lines left of it.
    if (bound != nullptr && bound->maxLines != 0) converter->setRowLimit(bound->maxLines);

    // The smaller of the two sizes is used, so the converter is never told of more bytes than the
    // buffer holds.
    const Inner::KSRPBufferDescConst input = {
        in.getData(), std::min<unsigned int>(in.m_dataSize, unsigned(in.m_buffer.size()))};
    unsigned int width = 0, height = 0;
    // First pass: without an output the converter only reports the size and geometry.
    const unsigned int size = converter->apply(&input, nullptr, &width, &height);
    // Tested before the size, so an image outside the window gives PROTOCOL_ERROR even if the
    // converter also reported a failure. The limits themselves are allowed: with 100 lines left, a
    // height of 100 passes and 101 does not. With no lines left, any height above 0 is refused.
    if (bound != nullptr && width != 0 && height != 0 &&
        (width < bound->minWidth || width > bound->maxWidth || height > bound->maxLines)) {
        KSRP_SESSION_LOG(4, "Decompress",
                         "[ERROR] KSRPImageBlock::Decompress: image of %u x %u pixels is outside the window "
                         "(%u to %u pixels wide, %u lines left)",
                         width, height, bound->minWidth, bound->maxWidth, bound->maxLines);
        return KSRPRes::PROTOCOL_ERROR;
    }
    if (size == 0 || size == Inner::IKSRPImageConverter::kFailed || width == 0 || height == 0) {
        KSRP_SESSION_LOG(
            3, "Decompress",
            "KSRPImageBlock::Decompress: wrong image parameters (size = %d, width = %d, height = %d)", size,
            width, height);
        return KSRPRes::UNKNOWN_ERROR;
    }
    // Checked before out.init, so an excessive claim is refused without allocating for it.
    if (size >= kMaxUncompressedSize) {
        KSRP_SESSION_LOG(3, "Decompress", "KSRPImageBlock::Decompress: uncompressed size is too big (%d)",
                         size);
        return KSRPRes::UNKNOWN_ERROR;
    }
    // init compares the reported size with the row bytes times height and records the latter. The
    // last flag carries over, so the decoded block still ends the page if its source did.
    const KSRPRes::E made = out.init(in.m_uncompressedType, size, width, height, in.m_last, DT::UNDEFINED);
    if (made != KSRPRes::SUCCESS) {
        KSRP_SESSION_LOG(4, "Decompress", "[ERROR] KSRPImageBlock::Decompress: cannot create block out, %ts",
                         KSRPRes::toString(made));
        return made;
    }
    const Inner::KSRPBufferDesc output = {out.getData(), out.m_dataSize};
    const unsigned int decoded = converter->apply(&input, &output, nullptr, nullptr);
    if (decoded == out.m_dataSize) return KSRPRes::SUCCESS;
    KSRP_SESSION_LOG(
        4, "Decompress",
        "[ERROR] KSRPImageBlock::Decompress: decompressed size (%d) is not equal to estimated (%d)", decoded,
        out.m_dataSize);
    // Drops a partly decoded image and leaves the output ready for another init.
    out.clear();
    return KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPImageBlock::ConvertColorDataToRGBTriplets(KSRPImageBlock& block) {
    return ConvertColorData(block, DT::RGB_TRIPLETS, "ConvertColorDataToRGBTriplets");
}

KSRPRes::E KSRPImageBlock::ConvertColorDataToBGRTriplets(KSRPImageBlock& block) {
    return ConvertColorData(block, DT::BGR_TRIPLETS, "ConvertColorDataToBGRTriplets");
}

KSRPRes::E KSRPImageBlock::ConvertColorData(KSRPImageBlock& block, DT::E target, const char* function) {
    if (!block.isInited()) {
        KSRP_SESSION_LOG(2, function, "[WARNING] KSRPImageBlock::%ts: block size is not inited", function);
        return KSRPRes::INVALID_PARAMETER;
    }
    const DT::E type = block.m_dataType;
    // Compressed blocks are refused here as well, so a JPEG block has to be decompressed first.
    if (!DT::isColor(type)) {
        KSRP_SESSION_LOG(2, function, "[WARNING] KSRPImageBlock::%ts: block type (%ts) is not color",
                         function, DT::toString(type));
        return KSRPRes::INVALID_PARAMETER;
    }
    if (type == target) return KSRPRes::SUCCESS;
    Inner::KSRPColorReorder reorder(block, target);
    // finish() may run only after prepare() has succeeded; a failure of prepare() goes to the
    // caller unchanged.
    const KSRPRes::E prepared = reorder.prepare();
    if (prepared != KSRPRes::SUCCESS) return prepared;
    reorder.finish();
    return KSRPRes::SUCCESS;
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
