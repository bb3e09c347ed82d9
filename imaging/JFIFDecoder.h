// Baseline JPEG (sequential DCT, Huffman, 8-bit) decoder for the scanner's grey and colour blocks.
#pragma once

#include <cstdint>

#include "imaging/Inner/JFIFHuffman.h"

namespace ImgLib {

namespace Inner {
class JFIFBitReader;
}

// Decodes one complete stream held in memory into rows of 8-bit grey or 24-bit RGB, top row first,
// no padding. Accepted frames: grey 1x1, YCbCr 4:4:4 and YCbCr 4:2:0, one interleaved scan.
// Call Decode with a null output first to learn the size, then with a buffer of that size and the
// same stream; the stream must stay unchanged during a call (the tables point into it).
class CJFIFDecoder {
public:
    CJFIFDecoder();
    virtual ~CJFIFDecoder();

    CJFIFDecoder(const CJFIFDecoder&) = delete;
    CJFIFDecoder& operator=(const CJFIFDecoder&) = delete;

    // Byte count of the image, 0 on failure; partial output may be left in the buffer on failure.
    int Decode(const unsigned char* data, int length, unsigned char* output);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetRawSize() const { return m_rawSize; }
    uint8_t GetBitCount() const { return m_bitCount; }
    // Most lines an image may have, 0 for no bound; kept across streams. A frame with more lines is
    // refused before anything is decoded (its width and height are still reported).
    void SetRowLimit(uint32_t rows) { m_rowLimit = rows; }

    // Largest image accepted, in bytes: the bound the image blocks refuse from.
    static constexpr int64_t kMaxRawSize = 0x10000000 - 1;

private:
    enum Layout : int32_t { kNone = 0, kGray11 = 1, kYCbCr420 = 2, kYCbCr444 = 3 };
    struct Component;

    void InitDecompression();
    void ClearScanTables();
    static bool ValidateJFIF(const unsigned char* data, int length);
    int EstimatesDecodedSize(const unsigned char* data, uint32_t length);
    bool AcceptFrame(const unsigned char* sof, uint32_t segmentLength);
    int ParseDQTMarker(const unsigned char* segment, uint32_t segmentLength);
    int ParseDHTMarker(const unsigned char* segment, uint32_t segmentLength);
    bool ParseSOSMarker(const unsigned char* segment, uint32_t segmentLength);
    void ParseDRIMarker(const unsigned char* segment);
    int DecodeJFIF(const unsigned char* data, uint32_t length, unsigned char* output);
    int64_t DecompressBaseline(const unsigned char* scan, uint32_t length, unsigned char* output);

    bool ScanComponents(Component* components, int count) const;
    template <int Layout, bool Restarts>
    int64_t DecodeScan(const unsigned char* scan, unsigned char* output);
    static uint32_t CheckRST(const unsigned char* scan, uint32_t length, uint32_t pos);

    int64_t MakeGray8MCU11(const unsigned char* scan, unsigned char* output);
    int64_t MakeGray8MCU11F(const unsigned char* scan, unsigned char* output);
    int64_t MakeRGB24MCU111111(const unsigned char* scan, unsigned char* output);
    int64_t MakeRGB24MCU111111F(const unsigned char* scan, unsigned char* output);
    int64_t MakeRGB24MCU221111(const unsigned char* scan, unsigned char* output);
    int64_t MakeRGB24MCU221111F(const unsigned char* scan, unsigned char* output);

    static constexpr int kMaxFrameHeader = 19;

    unsigned char m_frameHeader[kMaxFrameHeader];
    int32_t m_layout;
    uint8_t m_quantId[3];
    uint8_t m_dcId[3];
    uint8_t m_acId[3];
    uint16_t m_restartInterval;
    const unsigned char* m_quant[2];       // 64 values in zig-zag order, inside the stream
    Inner::JFIFHuffmanTable m_huffman[4];  // class * 2 + id
    uint32_t m_scanLength;
    int32_t m_rawSize;
    int32_t m_width;
    int32_t m_height;
    uint8_t m_bitCount;
    uint32_t m_rowLimit;
};

}  // namespace ImgLib
