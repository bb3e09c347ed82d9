/*
 * Converts by shifting single bytes, so the result depends neither on the host's byte order nor on
 * the pointer's alignment; callers must provide two or four accessible bytes.
 */
#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Every multi-byte number of the protocol is big-endian.
inline uint16_t ReadU16BE(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadU32BE(const uint8_t* p) {
    // Widened to unsigned first, because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void WriteU16BE(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}
inline void WriteU32BE(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
