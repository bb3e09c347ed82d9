/*
 * Converts between dpi pairs, single pair bits and readable texts through one table whose index is
 * the bit position. The table order must therefore match the enum values in the header, and
 * inserting a row would shift the meaning of each later bit.
 */
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

#include "Cmn/KSRPSDK/SReport.h"

namespace KestrinFramework {
namespace KSRPSDK {

namespace {

struct Pair {
    uint32_t x;
    uint32_t y;
    const char* text;  // the message text; without its leading '_' the set text
};

// Index = bit position.
const Pair kPairs[KSRPCapsResolution::PAIR_COUNT] = {
    {75, 75, "_75x75"},         {100, 100, "_100x100"},     {150, 150, "_150x150"},
    {200, 200, "_200x200"},     {300, 300, "_300x300"},     {300, 600, "_300x600"},
    {600, 300, "_600x300"},     {600, 600, "_600x600"},     {600, 1200, "_600x1200"},
    {600, 2400, "_600x2400"},   {1200, 600, "_1200x600"},   {1200, 1200, "_1200x1200"},
    {1200, 2400, "_1200x2400"}, {2400, 2400, "_2400x2400"}, {2400, 4800, "_2400x4800"},
    {4800, 4800, "_4800x4800"}, {4800, 9600, "_4800x9600"}, {9600, 9600, "_9600x9600"},
};

// Position of a single pair bit, or -1.
int PairIndex(uint32_t bit) {
    // The comparison is for equality, so 0 and a set of several bits such as 0x11 both give -1.
    for (unsigned int i = 0; i < KSRPCapsResolution::PAIR_COUNT; ++i)
        if (bit == (1u << i)) return static_cast<int>(i);
    return -1;
}

}  // namespace

uint32_t KSRPCapsResolution::FromDpi(uint32_t x, uint32_t y) {
    for (unsigned int i = 0; i < PAIR_COUNT; ++i)
        if (kPairs[i].x == x && kPairs[i].y == y) return 1u << i;
    return UNDEFINED;
}

bool KSRPCapsResolution::ToDpi(uint32_t bit, uint32_t& x, uint32_t& y) {
    const int i = PairIndex(bit);
    // On failure x and y are left untouched.
    if (i < 0) return false;
    x = kPairs[i].x;
    y = kPairs[i].y;
    return true;
}

const char* KSRPCapsResolution::toString(uint32_t bit) {
    const int i = PairIndex(bit);
    // Unknown input gives an empty text, never null, so callers can pass the result straight to a
    // log format.
    return i < 0 ? "" : kPairs[i].text;
}

TKFString<char> KSRPCapsResolution::toStringEx(unsigned int bits) {
    // Built once, on the first call; the entries point one character into the table's texts, so
    // nothing is copied.
    static const char* const* const kSetTexts = [] {
        static const char* texts[PAIR_COUNT];
        for (unsigned int i = 0; i < PAIR_COUNT; ++i) texts[i] = kPairs[i].text + 1;
        return texts;
    }();
    TKFString<char> text;
    SReport::bits(bits, kSetTexts, PAIR_COUNT, text);
    return text;
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
