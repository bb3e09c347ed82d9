/*
 * Translates window codes and X-by-Y resolution bits into values and log texts by searching or
 * indexing constant tables. Resolutions go from dpi to code and back; 75 dpi has no entry and
 * lives in the fallbacks, so 75 becomes 0 and 0 is read as 75. There is no error result: an
 * unknown value comes out as a fallback too.
 */
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

struct ResolutionCode {
    uint32_t dpi;
    uint8_t code;
    const char* name;
};

// The codes do not follow the dpi order (100 is 10, 150 is 2), so both directions search by value.
const ResolutionCode kResolutionCodes[] = {
    {100, 10, "_100"},  {150, 2, "_150"},    {200, 9, "_200"},    {300, 5, "_300"},    {600, 7, "_600"},
    {1200, 8, "_1200"}, {2400, 11, "_2400"}, {4800, 12, "_4800"}, {9600, 13, "_9600"},
};

struct MxNText {
    unsigned int bit;
    const char* text;
};

// Table order, which is not bit order.
const MxNText kMxNTexts[] = {
    {0x00001, "_75x75 "},     {0x00004, "_98x203 "},    {0x01000, "_100x100 "},   {0x00002, "_150x150 "},
    {0x00008, "_196x203 "},   {0x00010, "_200x200 "},   {0x00020, "_300x300 "},   {0x00040, "_600x300 "},
    {0x00080, "_300x600 "},   {0x00100, "_600x600 "},   {0x00200, "_600x1200 "},  {0x00400, "_1200x600 "},
    {0x00800, "_1200x1200 "}, {0x02000, "_2400x600 "},  {0x04000, "_2400x1200 "}, {0x08000, "_2400x2400 "},
    {0x10000, "_4800x2400 "}, {0x20000, "_4800x4800 "}, {0x40000, "_9600x4800 "}, {0x80000, "_9600x9600 "},
};

}  // namespace

// An unlisted 400 dpi gives 0, which DpiOf then reads as 75; the code alone cannot tell the two
// apart.
uint8_t KSRPWindowResolution::CodeOf(uint32_t dpi) {
    for (const ResolutionCode& entry : kResolutionCodes)
        if (entry.dpi == dpi) return entry.code;
    return 0;
}

uint32_t KSRPWindowResolution::DpiOf(uint8_t code) {
    for (const ResolutionCode& entry : kResolutionCodes)
        if (entry.code == code) return entry.dpi;
    return 75;
}

const char* KSRPWindowResolution::NameOf(uint8_t code) {
    for (const ResolutionCode& entry : kResolutionCodes)
        if (entry.code == code) return entry.name;
    return "_75";
}

const char* KSRPCompression::toString(unsigned int code) {
    // The position is the code, so the order must match the enum.
    static const char* const kNames[] = {"NO_COMPRESS",   "MH",         "MR",         "MMR", "JBIG",
                                         "JPEG_LOSSLESS", "JPEG_LOSSY", "UNSUPPORTED"};
    if (code < sizeof(kNames) / sizeof(kNames[0])) return kNames[code];
    return "UNDEFINED";
}

const char* KSRPBrightness::toString(unsigned int code) {
    static const char* const kStandard[] = {"DARKEST", "DARKER", "NORMAL", "LIGHTEN", "LIGHTEST"};
    static const char* const kExtended[] = {"EXT_DARK_5",  "EXT_DARK_4",  "EXT_DARK_3",  "EXT_DARK_2",
                                            "EXT_DARK_1",  "EXT_NORMAL",  "EXT_LIGHT_1", "EXT_LIGHT_2",
                                            "EXT_LIGHT_3", "EXT_LIGHT_4", "EXT_LIGHT_5"};
    if (code <= LIGHTEST) return kStandard[code];
    // The extended scale starts at 16: code 23 gives index 7, EXT_LIGHT_2. Codes 5 to 15 belong to
    // neither scale.
    if (code >= EXT_DARK_5 && code <= EXT_LIGHT_5) return kExtended[code - EXT_DARK_5];
    return "";
}

TKFString<char> KSRPResolutionMxN::toStringEx(unsigned int set) {
    TKFString<char> text;
    // For 0x01002 the text is "_100x100 _150x150 ": the higher bit comes first because its row
    // does. Bits without a row are ignored.
    for (const MxNText& entry : kMxNTexts)
        if (set & entry.bit) text.append(entry.text);
    return text;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
