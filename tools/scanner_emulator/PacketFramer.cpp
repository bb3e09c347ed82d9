/*
 * Finds the next command in the byte stream by hunting for 1B A8, then takes the length from the
 * code's entry in the command table. Each read goes through read_, and its first false ends next()
 * with false. Protocol mistakes go into violations while framing carries on.
 */
#include "tools/scanner_emulator/PacketFramer.h"

#include <cstdio>

#include "tools/scanner_emulator/ProtocolCodes.h"

namespace scanemu {

namespace {

std::string hex2(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

}  // namespace

bool PacketFramer::next(std::vector<uint8_t>& packet, std::vector<std::string>& violations) {
    uint8_t b = 0;
    size_t skipped = 0;
    uint8_t firstSkipped = 0;
    bool haveByte = false;
    auto reportSkipped = [&] {
        if (skipped > 0) {
            violations.push_back(std::to_string(skipped) + " byte(s) before the start code 1B A8, first " +
                                 hex2(firstSkipped));
        }
    };
    for (;;) {
        if (!haveByte && !read_(&b, 1)) {
            reportSkipped();
            return false;
        }
        haveByte = false;
        if (b != 0x1B) {
            if (skipped++ == 0) firstSkipped = b;
            continue;
        }
        uint8_t second = 0;
        if (!read_(&second, 1)) {
            ++skipped;
            reportSkipped();
            return false;
        }
        if (second == 0xA8) break;
        // For 1B 1B A8 the first 1B counts as skipped and the second goes round again as b, where
        // it meets its A8.
        if (skipped++ == 0) firstSkipped = b;
        b = second;
        haveByte = true;  // the second byte may itself start a command
    }
    reportSkipped();
    uint8_t head[2];
    if (!read_(head, 2)) return false;
    const uint8_t code = head[0], lengthByte = head[1];
    size_t total = commandLength(code);
    if (total == 0) {
        // Only an unknown code is measured by its length byte; a known one keeps its table length.
        total = lengthByte == 0xFB ? 255 : lengthByte == 0x13 ? 25 : 4;
    } else if (lengthByte != lengthByteFor(total)) {
        violations.push_back("length byte " + hex2(lengthByte) + ", expected " + hex2(lengthByteFor(total)));
    }
    packet.assign(total, 0);
    packet[0] = 0x1B;
    packet[1] = 0xA8;
    packet[2] = code;
    packet[3] = lengthByte;
    // A four-byte command has no rest, and packet[4] would lie outside the vector.
    return total == 4 || read_(&packet[4], total - 4);
}

}  // namespace scanemu
