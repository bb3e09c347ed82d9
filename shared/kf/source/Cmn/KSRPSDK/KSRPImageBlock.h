// One block of scanned image lines as the session delivers it: the bytes, their type, the geometry
// and whether the block ends the page.
#pragma once

#include <memory>
#include <vector>

#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {

namespace Inner {
class KSRPSessionImpl;
class KSRPColorReorder;
}  // namespace Inner

struct KSRPImageBlockDataType {
    // Fixed to int, so any value read back is a valid value of the type.
    enum E : int {
        UNDEFINED = 0,
        NULL_DATA = 1,
        BW_BITS = 2,       // 1 bit per pixel, most significant bit first
        GRAY_BYTES = 3,    // 1 byte per pixel
        RGB_TRIPLETS = 4,  // R, G, B per pixel
        BGR_TRIPLETS = 5,  // B, G, R per pixel
        RGB_LINES = 6,     // per row: all red, then all green, then all blue
        JBIG_DATA = 7,     // one JBIG1 image entity
        JPEG_DATA = 8,     // one baseline JPEG stream
        ENCODED_DATA = 9
    };
    // "UNSUPPORTED" for values outside the enumeration.
    static const char* toString(E type);
    static bool isRaw(E type) { return type >= BW_BITS && type <= RGB_LINES; }
    static bool isCompressed(E type) { return type == JBIG_DATA || type == JPEG_DATA; }
    static bool isColor(E type) { return type >= RGB_TRIPLETS && type <= RGB_LINES; }
};

// What a decoded block may hold within the scan window: a width between the two bounds (equal when
// the scanner told the window's size) and at most the lines left of the window.
struct KSRPWindowBound {
    unsigned int minWidth;
    unsigned int maxWidth;
    unsigned int maxLines;
};

class KSRPImageBlock {
public:
    KSRPImageBlock();
    ~KSRPImageBlock();
    KSRPImageBlock(const KSRPImageBlock&) = delete;
    KSRPImageBlock& operator=(const KSRPImageBlock&) = delete;

    // Types an uninitialised block and sizes its buffer to dataSize (zero-filled). Raw types need
    // dataSize >= bytes per row x height; compressed types need width and height 0 and a raw
    // uncompressed type; NULL_DATA needs all sizes 0.
    KSRPRes::E init(KSRPImageBlockDataType::E dataType, unsigned int dataSize, unsigned int width,
                    unsigned int height, bool last, KSRPImageBlockDataType::E uncompressedType);
    // Empties the block but leaves it NULL_DATA (still initialised); the last flag is kept.
    KSRPRes::E free();
    // Empties the block and makes it uninitialised, ready for init.
    KSRPRes::E clear();
    bool isInited() const { return m_dataType != KSRPImageBlockDataType::UNDEFINED; }
    void updateDataType(KSRPImageBlockDataType::E type);

    unsigned char* getData() { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    const unsigned char* getData() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    unsigned char* getDataBufferPtr() { return getData(); }
    int getDataBufferSize() const { return static_cast<int>(m_buffer.size()); }
    unsigned int getDataSize() const { return m_dataSize; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    bool isLastBlock() const { return m_last; }
    KSRPImageBlockDataType::E getDataType() const { return m_dataType; }
    KSRPImageBlockDataType::E getUncompressedDataType() const { return m_uncompressedType; }
    // Bytes per row of a raw block, 0 for the other types.
    int getWidthInBytes() const;

    // Decodes a JBIG or JPEG block into a raw block of its uncompressed type; other raw types are
    // left alone (result SUCCESS, output untouched).
    static KSRPRes::E Decompress(const KSRPImageBlock& in, KSRPImageBlock& out);
    // The same within the scan window: the decoders are limited to bound.maxLines before they start,
    // and a block whose header puts it outside the bound fails with PROTOCOL_ERROR, decoding nothing.
    static KSRPRes::E Decompress(const KSRPImageBlock& in, KSRPImageBlock& out, const KSRPWindowBound& bound);
    // Reorders a colour block in place.
    static KSRPRes::E ConvertColorDataToRGBTriplets(KSRPImageBlock& block);
    static KSRPRes::E ConvertColorDataToBGRTriplets(KSRPImageBlock& block);

private:
    friend class Inner::KSRPSessionImpl;
    friend class Inner::KSRPColorReorder;

    // Bytes that growing the buffer leaves as they are; init fills them itself.
    template <class T>
    struct UnfilledAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            typedef UnfilledAllocator<U> other;
        };
        UnfilledAllocator() = default;
        template <class U>
        UnfilledAllocator(const UnfilledAllocator<U>&) {}
        template <class U>
        void construct(U* p) {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };

    // init without the zero fill, for a buffer that a read overwrites whole at once.
    KSRPRes::E initUnfilled(KSRPImageBlockDataType::E dataType, unsigned int dataSize, unsigned int width,
                            unsigned int height, bool last, KSRPImageBlockDataType::E uncompressedType);
    KSRPRes::E initBuffer(KSRPImageBlockDataType::E dataType, unsigned int dataSize, unsigned int width,
                          unsigned int height, bool last, KSRPImageBlockDataType::E uncompressedType,
                          bool zeroFill);
    static KSRPRes::E DecompressWithin(const KSRPImageBlock& in, KSRPImageBlock& out,
                                       const KSRPWindowBound* bound);
    static KSRPRes::E ConvertColorData(KSRPImageBlock& block, KSRPImageBlockDataType::E target,
                                       const char* function);

    std::vector<unsigned char, UnfilledAllocator<unsigned char>> m_buffer;
    unsigned int m_dataSize;
    unsigned int m_width;
    unsigned int m_height;
    bool m_last;
    KSRPImageBlockDataType::E m_dataType;
    KSRPImageBlockDataType::E m_uncompressedType;
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
