// "doc-source": the entries a device's source bits give, the default, the source code and the
// largest area of the selected source, and what a change does to the preview.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "OptionSet.h"
#include "backend/option/optiondocsource.h"
#include "backend/option/optionpreview.h"

namespace {

using namespace SANEBackendVREX;
using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPDocOrientation;
using KestrinFramework::KSRPSDK::KSRPFIX;
using optiontest::StringList;
using ::testing::ElementsAreArray;

// Tests the document source option on capabilities filled in by hand, so no device or emulator
// takes part. A test sets the source bits and sizes, builds an OptionDocSource from them and works
// it through control(), mostly by way of Current() and Set(). The option also acts on the preview
// option it is given, both when it is built and when the source changes, so the preview is created
// first and its capability bits are checked along with the source.
const char* kFlatbed = "Flatbed";
const char* kSimplex = "ADF Simplex";
const char* kShort = "ADF Duplex - Short-Edge Binding";
const char* kLong = "ADF Duplex - Long-Edge Binding";

// The buffer is filled with 'x' so that a missing NUL shows: strnlen then runs to 32 and the text
// no longer matches. The cast is needed because control() is not const, even for a get.
std::string Current(const Option& option) {
    char value[32];
    std::memset(value, 'x', sizeof value);
    const_cast<Option&>(option).control(SANE_ACTION_GET_VALUE, value, nullptr);
    return std::string(value, strnlen(value, sizeof value));
}

SANE_Status Set(OptionDocSource& option, const char* text, SANE_Int& info) {
    // 32 bytes just hold the longest entry, the short-edge one with 31 characters and its NUL. A
    // longer entry would be cut off and then refused as unknown.
    char value[32] = {};
    std::strncpy(value, text, sizeof value - 1);
    // Cleared first, so the caller sees only the flags of this one set.
    info = 0;
    return option.control(SANE_ACTION_SET_VALUE, value, &info);
}

TEST(DocSource, EntriesAndDefaultFromTheSourceBits) {
    struct Case {
        unsigned sources;
        bool loaded;
        std::vector<std::string> entries;
        const char* current;
        int code;
        bool previewEnabled;
    };
    // A loaded document makes the feeder the default only where simplex is offered: 0x1F starts on
    // simplex when loaded and on the flatbed when not. 0x17 is 0x1F without 0x08, so it has no
    // simplex entry and starts on the flatbed although a document is loaded. Bits that give no
    // known source still leave one entry, with code 0.
    const Case cases[] = {
        {0x08, false, {kSimplex}, kSimplex, 1, false},
        {0x1F, true, {kFlatbed, kSimplex, kShort, kLong}, kSimplex, 1, false},
        {0x1F, false, {kFlatbed, kSimplex, kShort, kLong}, kFlatbed, 0, true},
        {0x17, true, {kFlatbed, kShort, kLong}, kFlatbed, 0, true},
        {0x02, false, {kFlatbed}, kFlatbed, 0, true},
        {0x20, false, {"UNKNOWN_DOCUMENT_SOURCE"}, "UNKNOWN_DOCUMENT_SOURCE", 0, true},
        {0x3C, true, {kFlatbed, kSimplex, kShort, kLong}, kSimplex, 1, false},
    };
    for (const Case& c : cases) {
        KSRPCapabilities caps;
        caps.sourceTypes = static_cast<uint16_t>(c.sources);
        caps.documentLoaded = c.loaded;
        OptionPreview preview;
        OptionDocSource option(&caps, &preview);
        EXPECT_THAT(StringList(option), ElementsAreArray(c.entries)) << std::hex << c.sources;
        EXPECT_EQ(Current(option), c.current) << std::hex << c.sources;
        EXPECT_EQ(option.source_code(), c.code) << std::hex << c.sources;
        EXPECT_EQ(option.is_adf(), c.code != 0);
        // Preview can be selected exactly when the starting source is not a feeder, and this
        // already holds straight after construction.
        EXPECT_EQ((preview.get_descriptor()->cap & SANE_CAP_SOFT_SELECT) != 0, c.previewEnabled);
    }
}

TEST(DocSource, ChangingTheSourceTellsThePreviewAndAsksForReloads) {
    KSRPCapabilities caps;
    caps.sourceTypes = 0x1F;
    OptionPreview preview;
    OptionDocSource option(&caps, &preview);
    SANE_Word on = 1;
    // The preview is switched on beforehand, so the check at the end can show that a feeder source
    // switched it off.
    preview.control(SANE_ACTION_SET_VALUE, &on, nullptr);

    struct Step {
        const char* text;
        SANE_Status status;
        SANE_Int info;
        int code;
        bool longEdge;
        SANE_Int previewCap;
    };
    // A feeder source takes away soft select and leaves soft detect, so the preview can still be
    // read.
    const SANE_Int enabled = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    // The steps build on one another, so their order matters. Choosing the same entry again
    // reports nothing, while going from long to short edge asks for reloads although the source
    // code stays 2. Refused texts, among them "flatbed" in the wrong case, leave the short edge
    // selected.
    const Step steps[] = {
        {kLong, SANE_STATUS_GOOD, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS, 2, true,
         SANE_CAP_SOFT_DETECT},
        {kLong, SANE_STATUS_GOOD, 0, 2, true, SANE_CAP_SOFT_DETECT},
        {kShort, SANE_STATUS_GOOD, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS, 2, false,
         SANE_CAP_SOFT_DETECT},
        {"Auto", SANE_STATUS_INVAL, 0, 2, false, SANE_CAP_SOFT_DETECT},
        {"flatbed", SANE_STATUS_INVAL, 0, 2, false, SANE_CAP_SOFT_DETECT},
        {kFlatbed, SANE_STATUS_GOOD, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS, 0, false, enabled},
    };
    for (const Step& s : steps) {
        SANE_Int info = 0;
        EXPECT_EQ(Set(option, s.text, info), s.status) << s.text;
        EXPECT_EQ(info, s.info) << s.text;
        EXPECT_EQ(option.source_code(), s.code) << s.text;
        EXPECT_EQ(option.is_longEgde(), s.longEdge) << s.text;
        EXPECT_EQ(preview.get_descriptor()->cap, s.previewCap) << s.text;
    }
    // A feeder source switched the preview off; the flatbed makes it selectable again, still off.
    EXPECT_FALSE(preview.bv());
}

TEST(DocSource, LargestAreaPerSourceWithTheOrientationSwap) {
    KSRPCapabilities caps;
    caps.sourceTypes = 0x09;
    // The second number is hundredths of an inch, and one inch is 1200 pxu: 8.50 x 1200 = 10200,
    // and 8.50 x 25.4 = 215.9, rounded to 216 mm.
    caps.flatbedWidth = KSRPFIX(8, 50);    // 10200 pxu, 216 mm
    caps.flatbedLength = KSRPFIX(11, 69);  // 14028 pxu, 297 mm
    caps.adfWidth = KSRPFIX(8, 50);
    caps.adfLength = KSRPFIX(14, 0);  // 16800 pxu, 356 mm
    struct Case {
        uint32_t orientationMode;
        KSRPDocOrientation::E orientation;
        unsigned fb[4];  // width pxu, length pxu, width mm, length mm
        unsigned adf[4];
    };
    // Width and length change places only when the mode is 1 and the orientation is upright.
    // Either condition alone leaves them as they are.
    const Case cases[] = {
        {0, KSRPDocOrientation::UPRIGHT, {10200, 14028, 216, 297}, {10200, 16800, 216, 356}},
        {1, KSRPDocOrientation::SIDEWAYS, {10200, 14028, 216, 297}, {10200, 16800, 216, 356}},
        {1, KSRPDocOrientation::UPRIGHT, {14028, 10200, 297, 216}, {16800, 10200, 356, 216}},
    };
    for (const Case& c : cases) {
        caps.orientationMode = c.orientationMode;
        caps.scannerOrientation = c.orientation;
        // The option also works without a preview, including when its source is changed.
        OptionDocSource option(&caps, nullptr);
        SANE_Int info = 0;
        for (const char* source : {kFlatbed, kSimplex}) {
            Set(option, source, info);
            const unsigned* expected = option.is_adf() ? c.adf : c.fb;
            EXPECT_EQ(option.maxWidth_pxu(), expected[0]) << source << " mode " << c.orientationMode;
            EXPECT_EQ(option.maxLength_pxu(), expected[1]) << source;
            EXPECT_EQ(option.maxWidth_mm(), expected[2]) << source;
            EXPECT_EQ(option.maxLength_mm(), expected[3]) << source;
        }
    }
}

}  // namespace
