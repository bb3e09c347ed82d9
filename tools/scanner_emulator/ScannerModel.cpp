/*
 * Turns the model's settings into the two fixed-size inquiry replies. Each builder starts from a
 * zeroed buffer, so a byte that is not assigned stays 0, then writes the header and the fields at
 * fixed offsets. The raw overrides go in last and can therefore replace anything, the header and
 * length bytes included. Nothing here keeps state: the caller works out whether a document is
 * loaded and passes the result in.
 */
#include "tools/scanner_emulator/ScannerModel.h"

#include <cstring>

#include "tools/scanner_emulator/ByteOrder.h"
#include "tools/scanner_emulator/ProtocolCodes.h"

namespace scanemu {

// The mask leaves out bit 0x04, so a flatbed-only type (0x04) gives false whatever the sheet
// count. The default type 0x0D leaves 0x09 and then depends on the sheets.
bool ScannerModel::documentLoaded(unsigned sheetsLeft) const {
    return (scannerType & 0x1B) != 0 && sheetsLeft > 0;
}

std::vector<uint8_t> buildInquiryReply(const ScannerModel& m, bool documentLoaded) {
    std::vector<uint8_t> r(kInquiryReplySize, 0);
    r[0] = 0xA8;
    r[1] = Status::Good;
    // Counts the bytes after this one: 70 - 3 = 67.
    r[2] = static_cast<uint8_t>(kInquiryReplySize - 3);
    r[3] = Msg::Info;
    std::string ident = m.vendor;
    if (!m.product.empty()) ident += " " + m.product;
    // The 32-byte cap keeps a long name out of the resolutions at byte 36. The default name takes
    // 24 bytes and leaves 8 zeros.
    std::memcpy(&r[4], ident.data(), ident.size() < 32 ? ident.size() : 32);
    putU16(&r[36], static_cast<uint16_t>(m.resolutions));
    r[38] = m.scannerType;
    r[39] = m.compositions;
    putU32(&r[40], m.maxWidth);
    putU32(&r[44], m.maxLength);
    r[48] = m.colorSequence;
    r[49] = m.colorStructure;
    r[50] = m.compressions;
    r[51] = m.bandStructure;
    r[52] = m.ccdMode;
    r[53] = documentLoaded ? 2 : 1;
    r[54] = m.flatbedAlignment;
    // Bits 16 and up of the resolutions, whose low 16 bits went to bytes 36-37.
    r[55] = static_cast<uint8_t>(m.resolutions >> 16);
    putU32(&r[56], m.maxAdfLength);
    putU32(&r[60], m.maxFlatbedLength);
    r[64] = m.firmwareMajor;
    r[65] = m.firmwareMinor;
    r[66] = m.jobTimeout;
    r[67] = m.waitingTimeout;
    r[68] = m.additionals;
    for (const auto& [offset, value] : m.inquiryBytes) {
        // An offset past the end of the reply is ignored, so an override never changes the reply's
        // size.
        if (offset < r.size()) r[offset] = value;
    }
    return r;
}

std::vector<uint8_t> buildExtendedInquiryReply(const ScannerModel& m) {
    std::vector<uint8_t> r(kLongReplySize, 0);
    r[0] = 0xA8;
    r[1] = Status::Good;
    // The length field is four bytes wide here, so it counts from byte 6: 255 - 6 = 249.
    putU32(&r[2], static_cast<uint32_t>(kLongReplySize - 6));
    r[6] = Msg::Info;
    putU16(&r[7], State::Ready);
    r[9] = m.brightness;
    r[10] = m.contrast;
    r[11] = m.sharpness;
    r[12] = m.fringeRemoval;
    r[13] = m.backgroundRemoval;
    r[14] = m.rotationSupport;
    r[15] = m.currentOrientation;
    r[16] = m.extendedBrightness;
    r[17] = m.encryptionMode;
    r[18] = m.accountingModes;
    putU16(&r[27], m.fbColorResolutions);
    putU16(&r[29], m.adfColorResolutions);
    r[31] = m.colorThreshold;
    r[32] = m.supportAnotherPage;
    putU16(&r[33], m.fbGrayResolutions);
    putU16(&r[35], m.adfGrayResolutions);
    r[37] = m.grayThreshold;
    putU16(&r[38], m.fbBwResolutions);
    putU16(&r[40], m.adfBwResolutions);
    r[42] = m.bwThreshold;
    r[43] = m.defaultUiResolution;
    r[44] = m.drqmSupport;
    for (const auto& [offset, value] : m.extendedInquiryBytes) {
        if (offset < r.size()) r[offset] = value;
    }
    return r;
}

}  // namespace scanemu
