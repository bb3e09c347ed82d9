/*
 * Walks the marker segments of an in-memory JPEG stream twice: once to size the image, once to
 * decode it. Sizing looks for the first acceptable frame header and keeps its layout, dimensions
 * and raw bytes in the members. Decoding starts again at the first segment, collects quantisation
 * and Huffman tables, and runs a scan only after meeting that same frame header. A measured layout
 * stays in force for later calls with a buffer, so the size query has to be made for the same
 * stream.
 */
#include "imaging/JFIFDecoder.h"

#include <cstring>

namespace ImgLib {

namespace {

// Markers (the byte after 0xFF).
constexpr unsigned char kSOI = 0xD8, kSOF0 = 0xC0, kDHT = 0xC4, kRST0 = 0xD0, kRST7 = 0xD7, kEOI = 0xD9,
                        kSOS = 0xDA, kDQT = 0xDB, kDRI = 0xDD;

// The fields up to the component count take 10 bytes and each component adds 3: 10 + 3 for grey,
// 10 + 9 for colour.
constexpr uint32_t kGrayFrameLength = 13;
constexpr uint32_t kColourFrameLength = 19;

// The length field counts itself but not the two marker bytes, hence + 2: 00 11 gives 17 + 2 = 19.
// The result is at least 2, so a walk that adds it moves forward. Four bytes must be readable.
uint32_t SegmentLength(const unsigned char* marker) {
    return ((uint32_t(marker[2]) << 8) | marker[3]) + 2;
}

}  // namespace

// The row limit is set here because InitDecompression runs again for each sizing pass and must
// leave it alone.
CJFIFDecoder::CJFIFDecoder() : m_rowLimit(0) {
    InitDecompression();
}

CJFIFDecoder::~CJFIFDecoder() = default;

void CJFIFDecoder::InitDecompression() {
    std::memset(m_frameHeader, 0, sizeof m_frameHeader);
    m_layout = kNone;
    std::memset(m_quantId, 0, sizeof m_quantId);
    ClearScanTables();
    m_scanLength = 0;
    m_rawSize = 0;
    m_width = 0;
    m_height = 0;
    m_bitCount = 0;
}

// Tables and scan settings come only from the stream being decoded, never from an earlier one.
void CJFIFDecoder::ClearScanTables() {
    std::memset(m_dcId, 0, sizeof m_dcId);
    std::memset(m_acId, 0, sizeof m_acId);
    m_restartInterval = 0;
    m_quant[0] = m_quant[1] = nullptr;
    for (auto& table : m_huffman) table.Clear();
}

bool CJFIFDecoder::ValidateJFIF(const unsigned char* data, int length) {
    return data != nullptr && length >= 2 && data[0] == 0xFF && data[1] == kSOI;
}

int CJFIFDecoder::Decode(const unsigned char* data, int length, unsigned char* output) {
    if (!ValidateJFIF(data, length)) return 0;
    const unsigned char* body = data + 2;
    uint32_t bodyLength = uint32_t(length) - 2;
    if (output == nullptr) return EstimatesDecodedSize(body, bodyLength);
    if (m_layout == kNone && EstimatesDecodedSize(body, bodyLength) == 0) return 0;
    // A frame of zero width or height gets a layout but a size of 0, and stops here.
    if (m_rawSize == 0) return 0;
    return DecodeJFIF(body, bodyLength, output);
}

int CJFIFDecoder::EstimatesDecodedSize(const unsigned char* data, uint32_t length) {
    InitDecompression();
    uint32_t pos = 0;
    for (;;) {
        // The test of pos comes first: it keeps data[pos] in bounds and length - pos from wrapping
        // after a segment that claims to reach past the end.
        if (pos >= length || data[pos] != 0xFF || length - pos < 4) return 0;
        uint32_t segment = SegmentLength(data + pos);
        if (data[pos + 1] == kSOF0 && segment <= length - pos && AcceptFrame(data + pos, segment))
            return m_rawSize;
        pos += segment;
    }
}

bool CJFIFDecoder::AcceptFrame(const unsigned char* sof, uint32_t segmentLength) {
    if (segmentLength < 10) return false;
    uint32_t precision = sof[4];
    uint32_t height = (uint32_t(sof[5]) << 8) | sof[6];
    uint32_t width = (uint32_t(sof[7]) << 8) | sof[8];
    uint32_t components = sof[9];
    // Sizes come from the device: the product is taken in 64 bits and bounded.
    uint64_t rawSize = uint64_t(width) * height * components;
    m_width = int32_t(width);
    m_height = int32_t(height);
    // 65535 x 65535 x 3 is 12,884,508,675, so the bound is checked before the size is narrowed to
    // 32 bits.
    const bool bounded = rawSize <= uint64_t(kMaxRawSize) && (m_rowLimit == 0 || height <= m_rowLimit);
    m_rawSize = bounded ? int32_t(rawSize) : 0;
    m_bitCount = uint8_t(components * precision);
    if (!bounded) return false;

    int32_t layout = kNone;
    // Component entries start at offset 10 and hold id, sampling and quantisation table, so the
    // sampling bytes are at 11, 14 and 17. 0x11 means 1x1 and 0x22 means 2x2.
    if (components == 1 && segmentLength == kGrayFrameLength && sof[11] == 0x11) {
        layout = kGray11;
    } else if (components == 3 && segmentLength == kColourFrameLength && sof[14] == 0x11 && sof[17] == 0x11) {
        if (sof[11] == 0x11) layout = kYCbCr444;
        if (sof[11] == 0x22) layout = kYCbCr420;
    }
    if (layout == kNone) return false;
    m_layout = layout;
    for (uint32_t i = 0; i < components; ++i) m_quantId[i] = sof[12 + 3 * i];
    // Fits the 19-byte member: an accepted layout has fixed the segment length at 13 or 19.
    std::memcpy(m_frameHeader, sof, segmentLength);
    return true;
}

int CJFIFDecoder::DecodeJFIF(const unsigned char* data, uint32_t length, unsigned char* output) {
    // Quantisation pointers from an earlier call may refer to a buffer that is gone.
    ClearScanTables();
    const uint32_t frameLength = m_layout == kGray11 ? kGrayFrameLength : kColourFrameLength;
    int quantTables = 0;
    int huffmanTables = 0;
    bool frameSeen = false;
    bool scanDecoded = false;
    uint32_t pos = 0;
    while (pos < length && data[pos] == 0xFF) {
        if (length - pos < 2) return 0;
        const unsigned char marker = data[pos + 1];
        // Restart markers carry no length field, so they are stepped over by their two bytes
        // alone.
        if (marker >= kRST0 && marker <= kRST7) {
            pos += 2;
            if (pos >= length) return 0;
            continue;
        }
        // Without a decoded scan the buffer holds no image: that is no success.
        if (marker == kEOI) return scanDecoded ? m_rawSize : 0;
        if (length - pos < 4) return 0;
        const unsigned char* segment = data + pos;
        const uint32_t segmentLength = SegmentLength(segment);
        // A segment that overruns the data is not parsed; adding its length then ends the loop and
        // the result is 0.
        const bool inside = segmentLength <= length - pos;
        if (inside) {
            switch (marker) {
                case kSOF0:
                    // The output buffer was sized from the stored header, so a frame that differs
                    // from it must not enable a scan.
                    if (segmentLength == frameLength && std::memcmp(segment, m_frameHeader, frameLength) == 0)
                        frameSeen = true;
                    break;
                case kDHT: {
                    int tables = ParseDHTMarker(segment, segmentLength);
                    if (tables < 0) return 0;
                    huffmanTables += tables;
                    break;
                }
                case kSOS: {
                    const uint32_t scanStart = pos + segmentLength;
                    if (ParseSOSMarker(segment, segmentLength) && quantTables > 0 && huffmanTables > 0 &&
                        frameSeen && length - scanStart >= 3) {
                        int64_t used = DecompressBaseline(data + scanStart, length - scanStart, output);
                        if (used < 0) return 0;
                        // The scan reports its length from scanStart, so pos lands on the next
                        // marker and the addition at the loop's end is skipped.
                        pos = scanStart + uint32_t(used);
                        scanDecoded = true;
                        continue;
                    }
                    break;
                }
                case kDQT:
                    quantTables += ParseDQTMarker(segment, segmentLength);
                    break;
                case kDRI:
                    if (segmentLength >= 6) ParseDRIMarker(segment);
                    break;
                default:
                    break;
            }
        }
        pos += segmentLength;
    }
    return 0;
}

int CJFIFDecoder::ParseDQTMarker(const unsigned char* segment, uint32_t segmentLength) {
    // Four bytes of marker and length, then 65 per table (id and 64 values): 69 or 134. Both ids
    // are checked before a pointer is set, so a refused segment changes nothing.
    if (segmentLength != 69 && segmentLength != 134) return 0;
    const int tables = segmentLength == 69 ? 1 : 2;
    // The id byte is precision << 4 | id: only 8-bit tables for the two slots.
    for (int t = 0; t < tables; ++t)
        if (segment[4 + 65 * t] > 1) return 0;
    for (int t = 0; t < tables; ++t) m_quant[segment[4 + 65 * t]] = segment + 5 + 65 * t;
    return tables;
}

int CJFIFDecoder::ParseDHTMarker(const unsigned char* segment, uint32_t segmentLength) {
    if (segmentLength < 5) return 0;
    int tables = 0;
    uint32_t offset = 4;
    while (offset < segmentLength) {
        // A table needs 17 bytes before its values: class and id, then 16 counts, one per code
        // length. This test also keeps the subtraction in the values check from wrapping.
        if (segmentLength - offset < 17) return -1;
        const unsigned tableClass = segment[offset] >> 4;
        const unsigned id = segment[offset] & 15;
        if (tableClass > 1 || id > 1) return -1;
        const unsigned char* bits = segment + offset + 1;
        uint32_t values = 0;
        for (int i = 0; i < 16; ++i) values += bits[i];
        if (values > 256 || values > segmentLength - offset - 17) return -1;
        // DC tables go to slots 0 and 1, AC tables to 2 and 3, the order ScanComponents relies on.
        m_huffman[tableClass * 2 + id].Build(bits, bits + 16);
        ++tables;
        offset += 17 + values;
    }
    return tables;
}

bool CJFIFDecoder::ParseSOSMarker(const unsigned char* segment, uint32_t segmentLength) {
    if (segmentLength < 5) return false;
    const uint32_t scanComponents = segment[4];
    const uint32_t frameComponents = m_layout == kGray11 ? 1 : 3;
    // One interleaved scan of all the frame's components, 8-bit samples.
    if (scanComponents != frameComponents || segmentLength != 8 + 2 * scanComponents ||
        m_bitCount != 8 * scanComponents)
        return false;
    for (uint32_t i = 0; i < scanComponents; ++i) {
        const unsigned char selectors = segment[6 + 2 * i];
        if ((selectors >> 4) > 1 || (selectors & 15) > 1) return false;
        m_dcId[i] = selectors >> 4;
        m_acId[i] = selectors & 15;
    }
    return true;
}

void CJFIFDecoder::ParseDRIMarker(const unsigned char* segment) {
    m_restartInterval = uint16_t((segment[4] << 8) | segment[5]);
}

// Moves from the byte where the bit reader stopped to the next data or marker: first over the zero
// stuffed after an 0xFF, then over a restart marker. With FF 00 FF D0 and more data behind, pos 1
// becomes 2, then 4. With two bytes or fewer left pos is returned as it is, which leaves a closing
// FF D9 for the marker walk.
uint32_t CJFIFDecoder::CheckRST(const unsigned char* scan, uint32_t length, uint32_t pos) {
    if (pos + 2 >= length) return pos;
    if (pos > 0 && scan[pos] == 0x00 && scan[pos - 1] == 0xFF) ++pos;
    if (pos + 1 < length && scan[pos] == 0xFF && scan[pos + 1] >= kRST0 && scan[pos + 1] <= kRST7) pos += 2;
    return pos;
}

int64_t CJFIFDecoder::DecompressBaseline(const unsigned char* scan, uint32_t length, unsigned char* output) {
    // The length runs to the end of the stream, not of the scan; DecodeScan reads it from this
    // member.
    m_scanLength = length;
    const bool restarts = m_restartInterval != 0;
    switch (m_layout) {
        case kGray11:
            return restarts ? MakeGray8MCU11(scan, output) : MakeGray8MCU11F(scan, output);
        case kYCbCr444:
            return restarts ? MakeRGB24MCU111111(scan, output) : MakeRGB24MCU111111F(scan, output);
        case kYCbCr420:
            return restarts ? MakeRGB24MCU221111(scan, output) : MakeRGB24MCU221111F(scan, output);
        default:
            return 0;
    }
}

}  // namespace ImgLib
