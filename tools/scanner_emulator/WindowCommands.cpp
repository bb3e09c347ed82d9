/*
 * Decodes the two window packets into plain structs and collects everything odd about them as
 * text. Each decoder rejects only a packet that is too short, returning a default struct with one
 * violation; otherwise it stores the values as received and appends a message for each failed
 * check, so one packet can yield several. Resolution codes become dpi through a table, and the
 * request's pixel and line counts are worked out later from the stored size and dpi.
 */
#include "tools/scanner_emulator/WindowCommands.h"

#include <cstdio>

#include "tools/scanner_emulator/ByteOrder.h"

namespace scanemu {

namespace {

// Multiplying before dividing keeps this exact, at 12 units per hundredth: 1 inch and 50
// hundredths give 1200 + 600 = 1800.
uint32_t fixToBu(uint8_t inches, uint8_t hundredths) {
    return inches * 1200u + hundredths * 1200u / 100u;
}

// The 64-bit product matters because bu can be any 32-bit value from the packet. Adding 600, half
// the divisor, rounds to nearest: 1 unit at 600 dpi gives 1200 / 1200 = 1.
uint32_t count(uint32_t bu, unsigned dpi) {
    return uint32_t((uint64_t(bu) * dpi + 600) / 1200);
}

}  // namespace

std::string hexByte(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

bool dpiFromResolutionCode(uint8_t code, unsigned& dpi) {
    static const struct {
        uint8_t code;
        unsigned dpi;
    } table[] = {{0, 75},  {10, 100}, {2, 150},   {9, 200},   {5, 300},
                 {7, 600}, {8, 1200}, {11, 2400}, {12, 4800}, {13, 9600}};
    for (const auto& e : table) {
        if (e.code == code) {
            dpi = e.dpi;
            return true;
        }
    }
    dpi = 75;
    return false;
}

void checkZeroBytes(const std::vector<uint8_t>& p, size_t from, size_t to, std::vector<std::string>& v) {
    // A range that runs past the packet is cut at its end, so a short packet is not a violation
    // here.
    for (size_t i = from; i < to && i < p.size(); ++i) {
        if (p[i] != 0) {
            v.push_back("byte " + std::to_string(i) + " is " + hexByte(p[i]) + ", expected 0");
            return;
        }
    }
}

uint32_t SetWindowRequest::pixels() const {
    return count(widthBu, xDpi);
}
uint32_t SetWindowRequest::lines() const {
    return count(heightBu, yDpi);
}

SetWindowRequest decodeSetWindow(const std::vector<uint8_t>& p, std::vector<std::string>& v) {
    SetWindowRequest w;
    if (p.size() < 25) {
        v.push_back("SET WINDOW shorter than 25 bytes");
        return w;
    }
    if (p[4] != 0x30) v.push_back("byte 4 is " + hexByte(p[4]) + ", expected 0x30");
    w.widthBu = getU32(&p[5]);
    w.heightBu = getU32(&p[9]);
    w.xResolutionCode = p[13];
    w.yResolutionCode = p[14];
    // An unknown code still leaves 75 dpi in place, so pixels() keeps giving a usable count.
    if (!dpiFromResolutionCode(p[13], w.xDpi))
        v.push_back("unknown X resolution code " + std::to_string(p[13]));
    if (!dpiFromResolutionCode(p[14], w.yDpi))
        v.push_back("unknown Y resolution code " + std::to_string(p[14]));
    w.xOffsetBu = fixToBu(p[15], p[16]);
    w.yOffsetBu = fixToBu(p[17], p[18]);
    // Exactly 100 passes and counts as a full inch, 1200 units.
    if (p[16] > 100 || p[18] > 100) v.push_back("offset hundredths above 100");
    w.composition = p[19];
    if (w.composition != 0 && w.composition != 1 && w.composition != 3 && w.composition != 5)
        v.push_back("unknown image composition " + std::to_string(w.composition));
    w.compression = p[20];
    w.imageOptions = p[21];
    w.brightness = p[22];
    // Accepted codes are 0 to 4 and 16 to 26; 5 to 15 fall in the gap and are reported.
    if (w.brightness > 4 && (w.brightness < 16 || w.brightness > 26))
        v.push_back("unknown brightness code " + std::to_string(w.brightness));
    w.source = p[23];
    if (w.source != 0x40 && w.source != 0x20 && w.source != 0x10 && w.source != 0x11 && w.source != 0x80)
        v.push_back("unknown document source " + hexByte(w.source));
    w.pageCount = p[24];
    return w;
}

ExtendedSetWindowRequest decodeExtendedSetWindow(const std::vector<uint8_t>& p, std::vector<std::string>& v) {
    ExtendedSetWindowRequest e;
    if (p.size() < 255) {
        v.push_back("EXTENDED SET WINDOW shorter than 255 bytes");
        return e;
    }
    // The ranges skip bytes 6, 7 and 10, which carry fields. Each call reports at most one byte,
    // so three calls can add up to three messages.
    checkZeroBytes(p, 5, 6, v);
    checkZeroBytes(p, 8, 10, v);
    checkZeroBytes(p, 11, p.size(), v);
    // A value of 3 is reported for bit 1, yet still turns timeoutProtocol on through bit 0.
    if (p[4] & ~1u) v.push_back("byte 4 has bits other than bit 0: " + hexByte(p[4]));
    e.timeoutProtocol = (p[4] & 1) != 0;
    e.orientation = p[6];
    e.rawMode = p[7];
    e.drqm = p[10];
    return e;
}

}  // namespace scanemu
