#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace KSRPSDK {

// A 32-bit set of X-by-Y resolution pairs, as the capabilities carry them.
struct KSRPCapsResolution {
    enum E {
        UNDEFINED = 0,
        _75x75 = 0x1,
        _100x100 = 0x2,
        _150x150 = 0x4,
        _200x200 = 0x8,
        _300x300 = 0x10,
        _300x600 = 0x20,
        _600x300 = 0x40,
        _600x600 = 0x80,
        _600x1200 = 0x100,
        _600x2400 = 0x200,
        _1200x600 = 0x400,
        _1200x1200 = 0x800,
        _1200x2400 = 0x1000,
        _2400x2400 = 0x2000,
        _2400x4800 = 0x4000,
        _4800x4800 = 0x8000,
        _4800x9600 = 0x10000,
        _9600x9600 = 0x20000,
    };
    static constexpr unsigned int PAIR_COUNT = 18;

    // The pair bit of an X-by-Y request in dpi; UNDEFINED for a pair not in the set.
    static uint32_t FromDpi(uint32_t x, uint32_t y);
    // The dpi of a single pair bit; false for anything else.
    static bool ToDpi(uint32_t bit, uint32_t& x, uint32_t& y);
    // "_300x600" for a single pair bit, "" for anything else.
    static const char* toString(uint32_t bit);
    // "75x75, 300x300" for a set; "<void>" for none, "<unknown>" for bits beyond the pairs.
    static TKFString<char> toStringEx(unsigned int bits);
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
