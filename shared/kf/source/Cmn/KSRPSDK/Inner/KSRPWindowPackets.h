#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPPacket.h"
#include "Cmn/KSRPSDK/KSRPFIX.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// SET WINDOW, 25 bytes. Its length byte says 19 although 21 bytes follow: that is what the scanner
// expects.
class KSRPSetWndCommand : public KSRPCommandPacket<25> {
public:
    // Byte 19.
    enum Composition { LINEART = 0, HALF_TONE = 1, GRAY = 3, RGB = 5 };
    // Byte 23.
    enum Source {
        FLATBED = 0x40,
        ADF = 0x20,
        DUPLEX_SHORT_EDGE = 0x10,
        DUPLEX_LONG_EDGE = 0x11,
        AUTO = 0x80
    };

    KSRPSetWndCommand() : KSRPCommandPacket<25>(KSRPCommandCode::SET_WINDOW, 0x13) { data[4] = 0x30; }

    // In 1/1200 inch.
    void setWindowSize(uint32_t width, uint32_t height) {
        WriteU32BE(data + 5, width);
        WriteU32BE(data + 9, height);
    }
    // Resolution codes of KSRPWindowResolution.
    void setResolutionCodes(uint8_t x, uint8_t y) {
        data[13] = x;
        data[14] = y;
    }
    void setOffset(const KSRPFIX& x, const KSRPFIX& y) {
        data[15] = x.inches;
        data[16] = x.hundredths;
        data[17] = y.inches;
        data[18] = y.hundredths;
    }
    void setImageComposition(uint8_t code) { data[19] = code; }
    void setCompression(uint8_t code) { data[20] = code; }
    // Bit 0 quality, bits 1-2 colour management, 3 background removal, 4 descreen, 5 fringe removal,
    // bits 6-7 firmware image mode.
    void setImageOptions(uint8_t options) { data[21] = options; }
    void setBrightness(uint8_t code) { data[22] = code; }
    void setDocumentSource(uint8_t code) { data[23] = code; }
    void setPageCount(uint8_t pages) { data[24] = pages; }

    uint32_t windowWidth() const { return ReadU32BE(data + 5); }
    uint32_t windowHeight() const { return ReadU32BE(data + 9); }
};

// The SET WINDOW reply; bytes 6 to 18 count with PARAMS and PARAMS_PREVIEW only.
class KSRPSetWndResponse : public KSRPShortResponse {
public:
    uint8_t documentSource() const { return data[6]; }  // 0 FLATBED, 1 ADF
    uint32_t verticalPixels() const { return ReadU32BE(data + 8); }
    uint32_t horizontalPixels() const { return ReadU32BE(data + 12); }
    uint8_t imageMirror() const { return data[16]; }  // 0 NO_MIRROR, 1 REQUIRED
    uint8_t compression() const { return data[17]; }
    uint8_t sensorVendorId() const { return data[18]; }
};

// EXTENDED SET WINDOW, 255 bytes.
class KSRPExtendedSetWndCommand : public KSRPLongCommand {
public:
    KSRPExtendedSetWndCommand() : KSRPLongCommand(KSRPCommandCode::EXTENDED_SET_WINDOW) {}

    // The host will send TIMEOUT PROTOCOL while it waits between pages.
    void setTimeoutProtocol(bool on) { data[4] = on ? 1 : 0; }
    // 1 UPRIGHT, anything else SIDEWAYS.
    void setOrientation(uint8_t code) { data[6] = code; }
    // 1 RAW_DATA, anything else OFF.
    void setScanRawMode(uint8_t mode) { data[7] = mode; }
    void setDrqmMode(bool on) { data[10] = on ? 1 : 0; }
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
