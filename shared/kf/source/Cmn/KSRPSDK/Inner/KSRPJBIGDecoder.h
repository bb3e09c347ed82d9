// The JBIG1 decoder as the image blocks use it: one whole image entity per DecodeData.
#pragma once

#include <cstdint>

namespace ImgLib {
class CJBIG;
}

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

class KSRPJBIGDecoder {
public:
    // Bytes of the header (BIH) that ReadHeader looks at.
    static constexpr unsigned int kHeaderSize = 20;

    KSRPJBIGDecoder();
    ~KSRPJBIGDecoder();
    KSRPJBIGDecoder(const KSRPJBIGDecoder&) = delete;
    KSRPJBIGDecoder& operator=(const KSRPJBIGDecoder&) = delete;

    // Makes the decoder when there is none; the geometry becomes unknown (-1).
    void Init();
    // Width and height from the BIH; a null header leaves them unknown.
    void ReadHeader(const unsigned char* bih);
    // Decodes the whole entity; the bytes of bitmap it gave, 0 when the data was refused.
    unsigned int DecodeData(const unsigned char* data, unsigned int size);
    // Bytes of the whole bitmap by the header; 0xFFFFFFFF when that does not fit 32 bits.
    unsigned int GetSize() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const unsigned char* GetRawImage() const { return m_rawImage; }
    void DeInit();
    // Most rows DecodeData may produce (0: no limit); kept across Init and DeInit.
    void SetRowLimit(unsigned int rows) { m_rowLimit = rows; }

private:
    ImgLib::CJBIG* m_jbig;
    const unsigned char* m_rawImage;
    int32_t m_width;
    int32_t m_height;
    unsigned int m_rowLimit = 0;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
