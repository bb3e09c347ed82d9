#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/Inner/KSRPByteOrder.h"
#include "Cmn/KSRPSDK/Inner/KSRPPacket.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The 70-byte INQUIRY reply: header of 3 bytes with a one-byte length of 67, message code at 3.
class KSRPInquiryResponse : public KSRPResponsePacket<70, 3, 1> {
public:
    static constexpr unsigned int ID_OFFSET = 4;
    static constexpr unsigned int ID_SIZE = 32;

    // The identification text: the vendor up to the first blank or NUL; the product after the blanks
    // and NULs that follow, up to a NUL or the end of the field.
    TKFString<char> vendor() const;
    TKFString<char> product() const;

    // The 20 resolution bits: bytes 36-37 as bits 0-15, byte 55 as bits 16-23.
    uint32_t resolutionBits() const { return ReadU16BE(data + 36) | (static_cast<uint32_t>(data[55]) << 16); }
    uint8_t scannerType() const { return data[38]; }
    uint8_t imageCompositions() const { return data[39]; }
    uint32_t maxWidth() const { return ReadU32BE(data + 40); }
    uint32_t maxLength() const { return ReadU32BE(data + 44); }
    uint8_t colorSequence() const { return data[48]; }
    uint8_t colorStructure() const { return data[49]; }
    uint8_t compressions() const { return data[50]; }
    uint8_t bandStructure() const { return data[51]; }
    uint8_t ccdMode() const { return data[52]; }
    uint8_t documentStatus() const { return data[53]; }
    uint8_t flatbedAlignment() const { return data[54]; }
    uint32_t maxAdfLength() const { return ReadU32BE(data + 56); }
    uint32_t maxFlatbedLength() const { return ReadU32BE(data + 60); }
    uint8_t firmwareMajor() const { return data[64]; }
    uint8_t firmwareMinor() const { return data[65]; }
    uint8_t jobTimeout() const { return data[66]; }
    uint8_t waitingTimeout() const { return data[67]; }
    uint8_t additionals() const { return data[68]; }
};

// Bits and codes of the INQUIRY fields.
struct KSRPInquiryBits {
    enum ScannerType {
        SHEET_SHUTTLE = 0x01,
        SHEET_LINE = 0x02,
        FLATBED = 0x04,
        DUPLEX_PATH = 0x08,
        DUPLEX_SIDE = 0x10,
        RESERVED_SCANNER_TYPE = 0x20,
        START_FROM_SCANNER = 0x40,
        PAGE_COUNT = 0x80,
    };
    enum ImageComposition {
        LINEART = 0x01,
        HALF_TONE = 0x02,
        GRAY16 = 0x04,
        GRAY8 = 0x08,
        RGB12 = 0x10,
        RGB24 = 0x20,
        COLOR256 = 0x40,
    };
    enum Compression {
        NO_COMPRESS = 0x01,
        MH = 0x02,
        MR = 0x04,
        MMR = 0x08,
        JBIG = 0x10,
        JPEG_LOSSLESS = 0x20,
        JPEG_LOSSY = 0x40,
    };
    enum DocumentStatus {
        NOT_LOADED = 1,
        LOADED = 2,
    };
    enum Additionals {
        EXTENDED_INQUIRY = 0x01,
        ENCRYPTION = 0x02,
        AUTHENTICATION = 0x04,
        TIMEOUT = 0x08,
        EXTENDED_SET_WND_PARAMS = 0x10,
    };
};

// The 255-byte EXTENDED INQUIRY reply: header of 6 bytes with a u32 length of 249, message code at 6.
class KSRPExtendedInquiryResponse : public KSRPResponsePacket<255, 6, 4> {
public:
    // Zeros, except the neutral brightness, contrast and sharpness that stand for a scanner without
    // EXTENDED INQUIRY.
    KSRPExtendedInquiryResponse() {
        data[9] = 100;
        data[10] = 100;
        data[11] = 4;
    }

    uint8_t brightness() const { return data[9]; }
    uint8_t contrast() const { return data[10]; }
    uint8_t blurSharpness() const { return data[11]; }
    uint8_t fringeRemoval() const { return data[12]; }
    uint8_t backgroundRemoval() const { return data[13]; }
    uint8_t rotationSupport() const { return data[14]; }
    uint8_t currentOrientation() const { return data[15]; }
    uint8_t extendedBrightness() const { return data[16]; }
    uint8_t encryptionMode() const { return data[17]; }
    uint8_t accountingModes() const { return data[18]; }
    uint16_t flatbedColorResolutions() const { return ReadU16BE(data + 27); }
    uint16_t adfColorResolutions() const { return ReadU16BE(data + 29); }
    uint8_t colorThreshold() const { return data[31]; }
    uint8_t supportAnotherPage() const { return data[32]; }
    uint16_t flatbedGrayResolutions() const { return ReadU16BE(data + 33); }
    uint16_t adfGrayResolutions() const { return ReadU16BE(data + 35); }
    uint8_t grayThreshold() const { return data[37]; }
    uint16_t flatbedBwResolutions() const { return ReadU16BE(data + 38); }
    uint16_t adfBwResolutions() const { return ReadU16BE(data + 40); }
    uint8_t bwThreshold() const { return data[42]; }
    uint8_t defaultUiResolution() const { return data[43]; }
    uint8_t drqmModeSupport() const { return data[44]; }
};

// The resolution encodings of the EXTENDED INQUIRY, turned into capability pair bits.
struct KSRPExtendedResolution {
    // A 16-bit set: bits 0-4 and 6-9 stand for the square pairs of 75 to 4800 dpi; the others are
    // dropped.
    static uint32_t SetToCaps(uint16_t set);
    // A code 1-10 (6 excepted) for one square pair; 0 for none.
    static uint32_t CodeToCaps(uint8_t code);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
