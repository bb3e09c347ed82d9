#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// The resolution codes of SET WINDOW bytes 13 and 14 (not those of the extended inquiry).
struct KSRPWindowResolution {
    // 0 for a resolution without a code, 75 dpi among them.
    static uint8_t CodeOf(uint32_t dpi);
    // 75 for a code not in the table.
    static uint32_t DpiOf(uint8_t code);
    // "_75" ... "_9600" for the resolution read back from the code.
    static const char* NameOf(uint8_t code);
};

// SET WINDOW byte 20 and reply byte 17.
struct KSRPCompression {
    enum E {
        NO_COMPRESS = 0,
        MH = 1,
        MR = 2,
        MMR = 3,
        JBIG = 4,
        JPEG_LOSSLESS = 5,
        JPEG_LOSSY = 6,
        UNSUPPORTED = 7,
    };
    // "UNSUPPORTED" for 7, "UNDEFINED" above.
    static const char* toString(unsigned int code);
};

// SET WINDOW byte 22: the standard scale 0-4 and the extended scale 16-26.
struct KSRPBrightness {
    enum E {
        DARKEST = 0,
        DARKER = 1,
        NORMAL = 2,
        LIGHTEN = 3,
        LIGHTEST = 4,
        EXT_DARK_5 = 16,
        EXT_DARK_4 = 17,
        EXT_DARK_3 = 18,
        EXT_DARK_2 = 19,
        EXT_DARK_1 = 20,
        EXT_NORMAL = 21,
        EXT_LIGHT_1 = 22,
        EXT_LIGHT_2 = 23,
        EXT_LIGHT_3 = 24,
        EXT_LIGHT_4 = 25,
        EXT_LIGHT_5 = 26,
    };
    // "" for any other value.
    static const char* toString(unsigned int code);
};

// The 20 X-by-Y resolution bits of the INQUIRY.
struct KSRPResolutionMxN {
    // The texts of the set bits in table order, each followed by one blank; empty for none.
    static TKFString<char> toStringEx(unsigned int set);
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
