// One line of a fault script: which command and occurrences it hits, and what it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scanemu {

struct FaultRule {
    uint8_t command = 0;
    // Occurrences of that command (1-based, counted over the emulator's life); last 0 = no end.
    unsigned first = 1;
    unsigned last = 1;

    // Reply content. Setting status, msg or state makes the command take no effect.
    std::optional<uint8_t> startCode;
    std::optional<uint8_t> status;
    std::optional<uint32_t> lengthField;
    std::optional<uint8_t> msg;
    std::optional<uint16_t> state;
    std::optional<uint16_t> warmUp;                   // RESERVE bytes 6-7, in 10 ms
    std::vector<std::pair<unsigned, uint8_t>> bytes;  // raw reply bytes set last (offset, value)

    // SET WINDOW reply.
    std::optional<uint32_t> pixels;
    std::optional<uint32_t> lines;
    int pixelsAdd = 0;
    int linesAdd = 0;
    std::optional<uint8_t> compression;
    std::optional<uint8_t> source;
    std::optional<uint8_t> mirror;

    // READ header and the block that READ IMAGE then sends.
    std::optional<uint32_t> blockSize;
    std::optional<uint16_t> vsize;
    std::optional<uint16_t> hsize;
    std::optional<uint32_t> truncate;
    std::optional<uint32_t> corruptOffset;
    uint8_t corruptXor = 0xFF;
    std::optional<uint32_t> jbigWidth;
    std::optional<uint32_t> jbigHeight;
    std::optional<uint16_t> jpegWidth;
    std::optional<uint16_t> jpegHeight;

    // Transport.
    unsigned delayMs = 0;
    std::optional<uint32_t> shortBytes;  // send this many bytes of the reply, then nothing
    std::optional<uint32_t> closeAfter;  // send this many bytes, then close the connection
    bool split = false;                  // one byte per write
    bool silent = false;                 // no reply at all
    // The reply replaced by these bytes ("MPS-MODE", "NOTSPPRT"; empty: a reply of no bytes).
    std::optional<std::string> sign;

    // USB links only; a TCP link ignores them.
    bool stall = false;                   // the bulk IN endpoint (or the control request) stalls instead
    std::optional<uint32_t> shortPacket;  // the first N bytes end a transfer; the rest follows in the next
    std::optional<uint32_t> unplugAfter;  // N bytes reach the host, then the device is gone (ENODEV)

    bool matches(uint8_t code, unsigned occurrence) const {
        return code == command && occurrence >= first && (last == 0 || occurrence <= last);
    }
    bool blocksEffect() const { return status.has_value() || msg.has_value() || state.has_value(); }
};

// Parses "READ #2-3 size=0 split" (see README); false with a message on error.
bool parseFaultRule(const std::string& text, FaultRule& rule, std::string& error);
// The rule written back in the script's syntax, for the command log.
std::string describeFaultRule(const FaultRule& rule);

}  // namespace scanemu
