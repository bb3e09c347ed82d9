// Resolution sets, the optical resolution and up-scaling chosen for a request, and the "resolution"
// and "mode" options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Cmn/KSRPSDK/KSRPCapsResolution.h"
#include "OptionSet.h"
#include "backend/option/optioncomposition.h"
#include "backend/option/optionresolution.h"
#include "backend/resolutionchoice.h"

namespace {

using namespace SANEBackendVREX;
using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPCapsResolution;
using KestrinFramework::KSRPSDK::KSRPParamImageComposition;
using KestrinFramework::KSRPSDK::KSRPParamResolution;
using optiontest::StringList;
using ::testing::ElementsAreArray;

// In a SANE word list element 0 is the number of values that follow, so the values start at index
// 1.
std::vector<SANE_Word> Words(const OptionResolution& option) {
    const SANE_Word* list = option.get_descriptor()->constraint.word_list;
    return std::vector<SANE_Word>(list + 1, list + 1 + list[0]);
}

// The lookup has three stages. The word for the exact source and colour wins; if it is 0, the
// colour word of the same source is used; if that is 0 too, the union of the words. For grey from
// the feeder with words 4 and 2 cleared the result is 0x7F without 0x14, that is 0x6B. Halftone
// and line art share the black-and-white words, and an unknown composition gives 0.
TEST(ResolutionSet, SpecificWordThenColourWordThenAllWords) {
    typedef KSRPParamImageComposition C;
    struct Case {
        int composition;
        bool adf;
        std::vector<int> zeroed;  // words cleared before asking
        unsigned expected;
    };
    // Word k holds bit k, so the answer names the word it came from.
    const unsigned all = 0x7F;
    const Case cases[] = {
        {C::RGB, false, {}, 1u << 1},
        {C::RGB, true, {}, 1u << 2},
        {C::GRAY, false, {}, 1u << 3},
        {C::GRAY, true, {}, 1u << 4},
        {C::LINEART, false, {}, 1u << 5},
        {C::HALF_TONE, true, {}, 1u << 6},
        {C::GRAY, false, {3}, 1u << 1},
        {C::LINEART, true, {6}, 1u << 2},
        {C::GRAY, true, {4, 2}, all & ~0x14u},
        {C::RGB, false, {1}, all & ~0x2u},
        {C::HALF_TONE, false, {5, 1}, all & ~0x22u},
        {7, false, {}, 0},
    };
    for (const Case& c : cases) {
        KSRPCapabilities caps;
        // The order of this array defines the word numbers used in the table, so the two must be
        // changed together.
        uint32_t* words[] = {&caps.resolutions,         &caps.flatbedColorResolutions,
                             &caps.adfColorResolutions, &caps.flatbedGrayResolutions,
                             &caps.adfGrayResolutions,  &caps.flatbedBwResolutions,
                             &caps.adfBwResolutions};
        for (int k = 0; k < 7; ++k) *words[k] = 1u << k;
        // Clearing has to follow the filling loop, which would otherwise set the words again.
        for (int k : c.zeroed) *words[k] = 0;
        EXPECT_EQ(getResolutions(caps, c.adf, static_cast<KSRPParamImageComposition::E>(c.composition)),
                  c.expected)
            << "composition " << c.composition << " adf " << c.adf;
    }
}

struct Chosen {
    int x, y;
    unsigned scaleX, scaleY;
    bool operator==(const Chosen& o) const {
        return x == o.x && y == o.y && scaleX == o.scaleX && scaleY == o.scaleY;
    }
};
// Lets the test framework print a mismatch as readable numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Chosen& c) {
    return out << c.x << "x" << c.y << " scaled " << c.scaleX << "x" << c.scaleY;
}

// Packs the four output arguments into one comparable value. The scales start at 0, which no
// expected row contains, so a call that left them unset would fail. The resolution enumerators
// have their dpi as value and convert straight to the integers.
Chosen Choose(int requested, unsigned set) {
    unsigned sx = 0, sy = 0;
    KSRPParamResolution::E dx = KSRPParamResolution::_75, dy = KSRPParamResolution::_75;
    const KSRPParamResolution::E r = static_cast<KSRPParamResolution::E>(requested);
    calculateResolutionAndGetResultScale(r, set, sx, sy, dx, dy);
    return {dx, dy, sx, sy};
}

// Turns bit numbers into a mask, for example 5 and 6 into 0x60.
unsigned Bits(std::initializer_list<int> bits) {
    unsigned set = 0;
    for (int b : bits) set |= 1u << b;
    return set;
}

// Device resolution times scale gives the request on each axis separately: 300 x 600 with scales 2
// and 1 yields 600 x 600. Scaling works upwards by whole factors, and where several pairs would
// do, the larger is taken: 300 dpi from a set with 75 and 150 uses 150 twice, not 75 four times.
// The request for 250, which is no offered value, ends at 300 unscaled.
TEST(ResolutionChoice, DeviceResolutionAndScalesForARequest) {
    struct Case {
        int requested;
        unsigned set;
        Chosen expected;
    };
    const Case cases[] = {
        // Steps of the chain, each tried from the top.
        {600, Bits({7}), {600, 600, 1, 1}},
        {600, Bits({5, 6}), {300, 600, 2, 1}},
        {600, Bits({6, 4}), {600, 300, 1, 2}},
        {600, Bits({4}), {300, 300, 2, 2}},
        {1200, Bits({7}), {600, 600, 2, 2}},
        {1200, Bits({8, 10}), {600, 1200, 2, 1}},
        {1200, Bits({10, 7}), {1200, 600, 1, 2}},
        {2400, Bits({12, 11}), {1200, 2400, 2, 1}},
        {2400, Bits({9}), {600, 2400, 4, 1}},
        {4800, Bits({13}), {2400, 2400, 2, 2}},
        {9600, Bits({13}), {2400, 2400, 4, 4}},
        // An unknown set: the chain's own answer.
        {9600, 0, {300, 300, 32, 32}},
        {300, 0, {300, 300, 1, 1}},
        {250, 0, {300, 300, 1, 1}},
        {250, Bits({0}), {300, 300, 1, 1}},
        // The set has the request itself.
        {75, 0x9F, {75, 75, 1, 1}},
        {200, Bits({3}), {200, 200, 1, 1}},
        // Low requests the set lacks are reached by up-scaling from a pair the device has.
        {150, Bits({0}), {75, 75, 2, 2}},
        {300, Bits({2, 7}), {150, 150, 2, 2}},
        {200, Bits({1, 4}), {100, 100, 2, 2}},
        {300, Bits({0, 2}), {150, 150, 2, 2}},
        // So is a chain that ends at a 300 x 300 the set lacks.
        {600, Bits({0}), {75, 75, 8, 8}},
        {1200, Bits({2, 3}), {200, 200, 6, 6}},
        {4800, Bits({14}), {2400, 4800, 2, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Choose(c.requested, c.set), c.expected)
            << c.requested << " dpi from set 0x" << std::hex << c.set;
}

// Ties the option list to the choice of resolution: whatever the list offers for a set must be
// reachable exactly, and from a pair the device really has. Adding a value to the list without a
// matching way to produce it fails here.
TEST(ResolutionChoice, EveryOfferedResolutionIsDeliveredFromAPairOfTheSet) {
    const unsigned sets[] = {
        0x1133 | 0x100 | 0x800,  // the emulator's default pairs
        0x00DF,
        0x9F,
        0x1,
        0x10,
        0x2A0,
        Bits({2, 7}),
        Bits({1, 4}),
        Bits({0, 13}),
        0x3FFFF,
    };
    for (unsigned set : sets) {
        // No configured mask, so the list follows from the capability set alone.
        OptionResolution option(set, 0);
        for (SANE_Word r : Words(option)) {
            const Chosen c = Choose(r, set);
            EXPECT_EQ(c.x * static_cast<int>(c.scaleX), r) << r << " dpi from 0x" << std::hex << set;
            EXPECT_EQ(c.y * static_cast<int>(c.scaleY), r) << r << " dpi from 0x" << std::hex << set;
            // FromDpi turns the chosen pair back into its mask bit; an empty intersection means
            // the pair is not in the set.
            EXPECT_NE(set & KSRPCapsResolution::FromDpi(c.x, c.y), 0u)
                << r << " dpi from 0x" << std::hex << set << " chose " << c;
        }
        // Without a known set the chain still multiplies out to the request.
        for (SANE_Word r : Words(option)) {
            const Chosen c = Choose(r, 0);
            EXPECT_EQ(c.x * static_cast<int>(c.scaleX), r);
            EXPECT_EQ(c.y * static_cast<int>(c.scaleY), r);
        }
    }
}

// A request is refused when no pair reaches it by whole up-scaling. 100 from a 300 dpi device
// would need reduction, and 200 is no whole multiple of 75 or 150. An empty set means unknown and
// refuses nothing here, not even 9600.
TEST(ResolutionChoice, RequestsNoPairReachesAreNamed) {
    typedef KSRPParamResolution R;
    EXPECT_TRUE(isResolutionDeliverable(R::_150, Bits({0})));
    EXPECT_TRUE(isResolutionDeliverable(R::_9600, 0));
    EXPECT_TRUE(isResolutionDeliverable(R::_600, Bits({4})));
    EXPECT_FALSE(isResolutionDeliverable(R::_100, Bits({4})));
    EXPECT_FALSE(isResolutionDeliverable(R::_200, Bits({0, 2})));
    EXPECT_FALSE(isResolutionDeliverable(R::_600, Bits({14})));
}

// 600 and 1200 appear in each row, even for an empty capability mask. A nonzero configured mask
// narrows the rest. The default is 300, or else the listed value nearest to it: with 75, 600 and
// 1200 the distances from 300 are 225, 300 and 900, so 75 is chosen.
TEST(ResolutionOption, ListAndDefaultFromTheMasks) {
    struct Case {
        unsigned capability, configured;
        std::vector<SANE_Word> list;
        SANE_Word value;
    };
    const Case cases[] = {
        {0x9F, 0, {75, 100, 150, 200, 300, 600, 1200}, 300},
        {0x9F, 0x808, {200, 600, 1200}, 200},
        {0x2A0, 0, {600, 1200, 2400}, 600},  // no 300 or 200: the value nearest 300
        {0x1, 0, {75, 600, 1200}, 75},
        {0x3FFFF | 0xFC0000, 0, {75, 100, 150, 200, 300, 600, 1200, 2400, 4800, 9600}, 300},
        {0, 0, {600, 1200}, 600},
    };
    for (const Case& c : cases) {
        OptionResolution option(c.capability, c.configured);
        EXPECT_THAT(Words(option), ElementsAreArray(c.list)) << std::hex << c.capability;
        SANE_Word value = 0;
        option.control(SANE_ACTION_GET_VALUE, &value, nullptr);
        EXPECT_EQ(value, c.value) << std::hex << c.capability;
        EXPECT_EQ(option.bv(), c.value);
    }
}

// SANE_INFO_INEXACT depends on whether the value was adjusted, SANE_INFO_RELOAD_PARAMS on whether
// the stored one changed. Setting 250 gives 300, which was already stored, so just the first flag
// appears. The extremes guard the distance calculation: 75 minus INT_MIN does not fit in 32 bits.
TEST(ResolutionOption, OffListValuesTakeTheNearestListValue) {
    struct Case {
        SANE_Word set, stored;
        SANE_Int info;
    };
    // The list is 75, 100, 150, 200, 300, 600, 1200, and each case starts at 300.
    const Case cases[] = {
        {150, 150, SANE_INFO_RELOAD_PARAMS},
        {300, 300, 0},
        {250, 300, SANE_INFO_INEXACT},  // between 200 and 300: the higher one
        {1000, 1200, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS},
        {-5, 75, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS},
        {INT_MAX, 1200, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS},
        {INT_MIN, 75, SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS},
    };
    for (const Case& c : cases) {
        OptionResolution option(0x9F, 0);
        SANE_Word value = c.set;
        SANE_Int info = 0;
        EXPECT_EQ(option.control(SANE_ACTION_SET_VALUE, &value, &info), SANE_STATUS_GOOD);
        EXPECT_EQ(option.bv(), c.stored) << c.set;
        EXPECT_EQ(value, c.stored) << "the value written back for " << c.set;
        EXPECT_EQ(info, c.info) << c.set;
    }
}

// The first entry is also the initial value, so the code checked is that of the best mode: 3 for
// colour, 2 for grey, 0 for line art. Masks without a known bit still give one placeholder entry
// with code 255, so the list is not empty.
TEST(ModeOption, EntriesBestFirstAndTheirCodes) {
    const char* colour = "Color - 16 Million Colors";
    const char* grey = "Grayscale - 256 Levels";
    const char* halftone = "Black and White - Halftone";
    const char* lineart = "Black and White - Line Art";
    struct Case {
        unsigned capability, configured;
        std::vector<std::string> entries;
        int code;
    };
    const Case cases[] = {
        {0xF, 0, {colour, grey, halftone, lineart}, 3},
        {0x5, 0, {grey, lineart}, 2},
        {0xF, 0x1, {lineart}, 0},
        {0xF0, 0, {"UNKNOWN_IMAGE_COMPOSITION"}, 255},
        {0, 0, {"UNKNOWN_IMAGE_COMPOSITION"}, 255},
    };
    for (const Case& c : cases) {
        OptionImageComposition option(c.capability, c.configured);
        EXPECT_THAT(StringList(option), ElementsAreArray(c.entries)) << std::hex << c.capability;
        EXPECT_EQ(option.bv(), c.code);
    }
}

// The rows share one option that offers grey and line art and starts at grey, code 2. Halftone is
// a real mode text but not offered here, so it is refused like a misspelt one. After line art is
// set, the refused empty text must leave code 0 in place.
TEST(ModeOption, SetAcceptsListedTextsOnly) {
    OptionImageComposition option(0x5, 0);
    struct Case {
        std::string text;
        SANE_Status status;
        int code;
        SANE_Int info;
    };
    const Case cases[] = {
        {"Black and White - Halftone", SANE_STATUS_INVAL, 2, 0},
        {"grayscale - 256 levels", SANE_STATUS_INVAL, 2, 0},
        {"Grayscale - 256 Levels", SANE_STATUS_GOOD, 2, 0},
        {"Black and White - Line Art", SANE_STATUS_GOOD, 0, SANE_INFO_RELOAD_PARAMS},
        {"", SANE_STATUS_INVAL, 0, 0},
    };
    for (const Case& c : cases) {
        char value[32] = {};
        // Copies at most 31 characters into the zeroed buffer, so the last byte stays NUL.
        std::strncpy(value, c.text.c_str(), sizeof value - 1);
        SANE_Int info = 0;
        EXPECT_EQ(option.control(SANE_ACTION_SET_VALUE, value, &info), c.status) << c.text;
        EXPECT_EQ(option.bv(), c.code) << c.text;
        EXPECT_EQ(info, c.info) << c.text;
    }
    // A value that fills the option's whole size without a NUL is read no further than the size.
    char unterminated[32];
    std::memset(unterminated, 'x', sizeof unterminated);
    EXPECT_EQ(option.control(SANE_ACTION_SET_VALUE, unterminated, nullptr), SANE_STATUS_INVAL);
}

}  // namespace
