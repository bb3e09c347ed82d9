/*
 * Tests how a scan request and a scanner's capabilities become a real resolution, an orientation
 * and a flag for turning the image on the host, and how resolution bit sets become dpi pairs and
 * text. Two tables of cases share one runner, which fills fresh records, lets the row change them
 * and compares the fields that init() leaves in the calculator. A set is a mask with one bit per
 * x-by-y pair, so several rows depend on bit order. The log tests configure the logger before
 * init() and then follow the same resolution search through the lines it wrote.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Cmn/Base/SLogger.h"
#include "Cmn/KSRPSDK/KSRPActualParamsCalculator.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"
#include "Cmn/KSRPSDK/SReport.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using namespace KestrinFramework::KSRPSDK;

namespace {

typedef KSRPCapsResolution R;
typedef KSRPParamResolution Dpi;
typedef KSRPParamImageComposition Comp;
typedef KSRPParamSourceType Src;
typedef KSRPDocOrientation Orient;

// One table row. setUp edits records that already hold the defaults from RunCase(), and the fields
// after ok describe the calculator after a successful init(). With ok false those later fields are
// not compared, so their values have no meaning.
struct Case {
    const char* name;
    std::function<void(KSRPCapabilities&, KSRPParameters&)> setUp;
    bool ok;
    uint32_t x, y;
    bool rotate;
    Orient::E orientation;
};

// A colour flatbed request at 300 dpi against a scanner with no per-source sets and no rotation.
void RunCase(const Case& c) {
    KSRPCapabilities caps;
    KSRPParameters params;
    // Set before setUp runs, so a row that names no resolution asks for 300x300 and a row that
    // assigns its own value wins.
    params.xResolution = params.yResolution = Dpi::_300;
    c.setUp(caps, params);

    KSRPActualParamsCalculator calc;
    // EXPECT does not stop the function, so one bad row still lets the rest of the table run. The
    // name is printed because the line number is the same for every row.
    EXPECT_EQ(calc.init(caps, params), c.ok) << c.name;
    if (!c.ok) return;
    EXPECT_EQ(calc.actualXResolution, c.x) << c.name;
    EXPECT_EQ(calc.actualYResolution, c.y) << c.name;
    EXPECT_EQ(calc.rotateImageOnHost, c.rotate) << c.name;
    EXPECT_EQ(calc.docOrientation, c.orientation) << c.name;
}

// As a number this mask is smaller than the single bit of 1200x1200, which the walk-down row below
// relies on.
const uint32_t kLow = R::_75x75 | R::_150x150 | R::_300x300 | R::_600x600;

TEST(ActualParams, ResolutionsBySourceAndComposition) {
    const Orient::E S = Orient::SIDEWAYS;
    const Case cases[] = {
        {"offered pair kept", [](auto& c, auto&) { c.flatbedColorResolutions = kLow; }, true, 300, 300, false,
         S},
        {"non-square pair kept",
         [](auto& c, auto& p) {
             // x comes first in the pair name: 300 across and 600 down is a different bit from
             // 600x300.
             c.flatbedColorResolutions = R::_300x600;
             p.yResolution = Dpi::_600;
         },
         true, 300, 600, false, S},
        {"set above the bit walks up past a lower pair",
         [](auto& c, auto&) {
             // 300x300 is missing here and the mask, read as a number, is larger than the 300x300
             // bit because it holds 600x600. The search therefore goes up and gives 600, although
             // 150x150 is also in the set.
             c.flatbedColorResolutions = R::_75x75 | R::_150x150 | R::_600x600;
             // The feeder's set makes 300x300 a known request. Without it no set would hold the
             // pair and init() would fail instead of looking for a neighbour.
             c.adfColorResolutions = R::_300x300;
         },
         true, 600, 600, false, S},
        {"set below the bit walks down",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = kLow;
             // Only the feeder offers 1200x1200, so the request is accepted but the flatbed must
             // replace it. Going down from that bit, the first pair in kLow is 600x600.
             c.adfColorResolutions = R::_1200x1200;
             p.xResolution = p.yResolution = Dpi::_1200;
         },
         true, 600, 600, false, S},
        {"grey without its set uses the source's colour set",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_300x300 | R::_600x600;
             // Makes 150x150 known through the feeder only. The flatbed has no grey set, so its
             // colour set is searched and the next pair up from 150x150 is 300x300.
             c.adfGrayResolutions = R::_150x150;
             p.imageComposition = Comp::GRAY;
             p.xResolution = p.yResolution = Dpi::_150;
         },
         true, 300, 300, false, S},
        {"grey set wins over colour",
         [](auto& c, auto& p) {
             // The requested 300x300 is in the colour set, yet the result is 150x150: once the
             // grey set is not empty, the colour set only helps the request pass the first check.
             c.flatbedGrayResolutions = R::_150x150;
             c.flatbedColorResolutions = R::_300x300;
             p.imageComposition = Comp::GRAY;
         },
         true, 150, 150, false, S},
        {"line art uses the black-and-white set",
         [](auto& c, auto& p) {
             c.flatbedBwResolutions = R::_600x600;
             c.flatbedColorResolutions = R::_300x300;
             p.imageComposition = Comp::LINEART;
         },
         true, 600, 600, false, S},
        {"halftone without its set uses colour",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_200x200;
             // Lets the 300x300 request through. The flatbed's own black-and-white set is empty,
             // so the choice falls to its colour set and moves down to 200x200.
             c.adfBwResolutions = R::_300x300;
             p.imageComposition = Comp::HALF_TONE;
         },
         true, 200, 200, false, S},
        {"colour without any per-source set uses every set",
         [](auto& c, auto&) {
             c.resolutions = R::_300x300;
             // The flatbed's colour set is empty here, so the union of the sets is used. It
             // contains 300x300, and the request is kept rather than moved to the feeder's
             // 600x600.
             c.adfColorResolutions = R::_600x600;
         },
         true, 300, 300, false, S},
        {"feeder sets for the ADF",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_300x300;
             c.adfColorResolutions = R::_600x600;
             p.documentSource = Src::ADF;
         },
         true, 600, 600, false, S},
        {"feeder sets for duplex",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_300x300;
             // Duplex reads the same sets as the plain feeder: 300x300 is known from the flatbed
             // and then lowered to 200x200.
             c.adfColorResolutions = R::_200x200;
             p.documentSource = Src::DUPLEX_LONG_EDGE;
         },
         true, 200, 200, false, S},
        {"AUTO with a loaded feeder is the ADF",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_300x300;
             c.adfColorResolutions = R::_600x600;
             // This flag alone decides what AUTO means. The next row has the same two sets without
             // it and stays at the flatbed's 300x300.
             c.documentLoaded = true;
             p.documentSource = Src::AUTO;
         },
         true, 600, 600, false, S},
        {"AUTO with an empty feeder is the flatbed",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = R::_300x300;
             c.adfColorResolutions = R::_600x600;
             p.documentSource = Src::AUTO;
         },
         true, 300, 300, false, S},
        {"pair outside the table",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = kLow;
             // 300x200 has no bit of its own, so init() fails before the sets matter.
             p.yResolution = Dpi::_200;
         },
         false, 0, 0, false, S},
        {"pair offered by no set",
         [](auto& c, auto& p) {
             c.flatbedColorResolutions = kLow;
             // 2400x2400 is a known pair, but no set holds it. The nearest-pair search is not
             // tried for such a request, so the result is a failure and not 600x600.
             p.xResolution = p.yResolution = Dpi::_2400;
         },
         false, 0, 0, false, S},
        {"walk up ends beyond the known pairs",
         [](auto& c, auto&) {
             // The general set accepts 300x300, then the search climbs through the flatbed set and
             // stops at bit 20. The known pairs end at bit 17, so that bit has no dpi values and
             // init() fails.
             c.flatbedColorResolutions = 1u << 20;
             c.resolutions = R::_300x300;
         },
         false, 0, 0, false, S},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ActualParams, OrientationAndRotationOnHost) {
    const Orient::E S = Orient::SIDEWAYS, U = Orient::UPRIGHT;
    // Builds a setUp for a given rotation mode. The values are captured by copy because the
    // returned function runs after this call has ended.
    auto mode = [](uint32_t m, Orient::E requested) {
        return [m, requested](KSRPCapabilities& c, KSRPParameters& p) {
            c.resolutions = R::_300x300 | R::_1200x1200;
            c.orientationMode = m;
            p.orientation = requested;
        };
    };
    // Builds a setUp for mode 3, where the resolution bit is compared with a threshold bit.
    // 1200x1200 against 600x600 gives rotation on the host, 600x600 against itself does not, and a
    // zero threshold does not either. Grey and line art use their own threshold if it is set: grey
    // at 600 with colour 300x300 and grey 1200x1200 gives false, where the colour threshold would
    // have given true.
    auto mixed = [](Comp::E comp, uint32_t color, uint32_t gray, uint32_t bw, Dpi::E dpi) {
        return [=](KSRPCapabilities& c, KSRPParameters& p) {
            c.resolutions = R::_300x300 | R::_600x600 | R::_1200x1200;
            c.orientationMode = 3;
            c.colorMixedRotationThreshold = color;
            c.grayMixedRotationThreshold = gray;
            c.bwMixedRotationThreshold = bw;
            p.orientation = Orient::UPRIGHT;
            p.imageComposition = comp;
            p.xResolution = p.yResolution = dpi;
        };
    };
    // A sideways request needs no turning, so it passes even with the unknown mode 5, while an
    // upright one fails there.
    const Case cases[] = {
        {"no rotation support: always sideways", mode(0, Orient::UPRIGHT), true, 300, 300, false, S},
        {"device rotates", mode(1, Orient::UPRIGHT), true, 300, 300, false, U},
        {"host rotates upright", mode(2, Orient::UPRIGHT), true, 300, 300, true, U},
        {"host leaves sideways alone", mode(2, Orient::SIDEWAYS), true, 300, 300, false, S},
        {"device-defined takes the scanner's upright",
         [&](auto& c, auto& p) {
             // The base setUp runs first and the scanner's own orientation is added after it.
             // Capturing mode by reference works because the rows run before this test returns.
             mode(2, Orient::DEVICE_DEFINED)(c, p);
             c.scannerOrientation = Orient::UPRIGHT;
         },
         true, 300, 300, true, U},
        {"device-defined takes the scanner's sideways", mode(2, Orient::DEVICE_DEFINED), true, 300, 300,
         false, S},
        {"unknown mode fails an upright job", mode(5, Orient::UPRIGHT), false, 0, 0, false, U},
        {"unknown mode passes a sideways job", mode(5, Orient::SIDEWAYS), true, 300, 300, false, S},
        {"mixed: above the colour threshold", mixed(Comp::RGB, R::_600x600, 0, 0, Dpi::_1200), true, 1200,
         1200, true, U},
        {"mixed: at the colour threshold", mixed(Comp::RGB, R::_600x600, 0, 0, Dpi::_600), true, 600, 600,
         false, U},
        {"mixed: no threshold", mixed(Comp::RGB, 0, 0, 0, Dpi::_1200), true, 1200, 1200, false, U},
        {"mixed: grey threshold first", mixed(Comp::GRAY, R::_300x300, R::_1200x1200, 0, Dpi::_600), true,
         600, 600, false, U},
        {"mixed: grey falls back to colour", mixed(Comp::GRAY, R::_300x300, 0, 0, Dpi::_600), true, 600, 600,
         true, U},
        {"mixed: line art threshold first", mixed(Comp::LINEART, R::_1200x1200, 0, R::_300x300, Dpi::_600),
         true, 600, 600, true, U},
        {"mixed: halftone falls back to colour",
         mixed(Comp::HALF_TONE, R::_1200x1200, R::_300x300, 0, Dpi::_600), true, 600, 600, false, U},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(ActualParams, SourceThatAutoStandsFor) {
    KSRPCapabilities caps;
    KSRPParameters params;
    KSRPActualParamsCalculator calc;
    params.documentSource = Src::AUTO;
    EXPECT_EQ(calc.getDocSourceType(caps, params), Src::FLATBED);
    caps.documentLoaded = true;
    EXPECT_EQ(calc.getDocSourceType(caps, params), Src::ADF);
    // An explicit source is returned unchanged, even though the feeder is still marked as loaded.
    params.documentSource = Src::DUPLEX_SHORT_EDGE;
    EXPECT_EQ(calc.getDocSourceType(caps, params), Src::DUPLEX_SHORT_EDGE);
}

TEST(ActualParams, FreshCalculator) {
    KSRPActualParamsCalculator calc;
    EXPECT_EQ(calc.actualXResolution, 75u);
    EXPECT_EQ(calc.actualYResolution, 75u);
    EXPECT_FALSE(calc.rotateImageOnHost);
    EXPECT_EQ(calc.docOrientation, Orient::SIDEWAYS);
}

TEST(CapsResolution, SetTexts) {
    // Bit n picks name n, from 75x75 at bit 0 to 9600x9600 at bit 17. So 0x11 is bits 0 and 4, and
    // 0x40001 adds bit 18, the first one without a name.
    const struct {
        unsigned int bits;
        const char* text;
    } cases[] = {
        {0x11, "75x75, 300x300"},
        {0, "<void>"},
        {0x40001, "75x75, <unknown>"},
        {0x80000000u, "<unknown>"},
        {0x20060, "300x600, 600x300, 9600x9600"},
    };
    for (const auto& c : cases) EXPECT_STREQ(R::toStringEx(c.bits).c_str(), c.text) << c.bits;
}

// The backend lists its own bit sets with the same routine and shorter name tables.
TEST(ReportBits, ShortNameTable) {
    // Indexed by bit number, so the order matters: 0x5 is bits 0 and 2, LINEART and GRAY. Bits
    // past the end share one closing mark, as 0x30 shows with two of them.
    static const char* const kNames[] = {"LINEART", "HALFTONE", "GRAY", "RGB"};
    const struct {
        uint32_t bits;
        const char* text;
    } cases[] = {
        {0, "<void>"},
        {0x5, "LINEART, GRAY"},
        {0xF, "LINEART, HALFTONE, GRAY, RGB"},
        {0x12, "HALFTONE, <unknown>"},
        {0x30, "<unknown>"},
        {0x80000008u, "RGB, <unknown>"},
    };
    for (const auto& c : cases) {
        // Starts with text in it to show that bits() replaces the content instead of appending,
        // also for an empty mask.
        TKFString<char> text("stale");
        SReport::bits(c.bits, kNames, 4, text);
        EXPECT_STREQ(text.c_str(), c.text) << c.bits;
    }
}

TEST(CapsResolution, PairsInBothDirections) {
    uint32_t x = 0, y = 0;
    EXPECT_EQ(R::FromDpi(600, 300), uint32_t(R::_600x300));
    EXPECT_EQ(R::FromDpi(300, 200), 0u);
    EXPECT_TRUE(R::ToDpi(R::_4800x9600, x, y));
    EXPECT_EQ(x, 4800u);
    EXPECT_EQ(y, 9600u);
    // Only a single known bit converts to dpi. Two bits at once or none give false.
    EXPECT_FALSE(R::ToDpi(R::_75x75 | R::_100x100, x, y));
    EXPECT_FALSE(R::ToDpi(0, x, y));
    // toString() names one bit and keeps the leading underscore, unlike toStringEx(), and gives an
    // empty text for an unknown bit.
    EXPECT_STREQ(R::toString(R::_1200x2400), "_1200x2400");
    EXPECT_STREQ(R::toString(0x40000), "");
}

class ActualParamsLog : public LogFileFixture {};

TEST_F(ActualParamsLog, NearestWalkIsTraced) {
    Logger::SLogger::Configure(writeConfig("TRACE").c_str());
    KSRPCapabilities caps;
    // The same sets as the walk-up row in the first table, so the log shows the steps behind its
    // 600x600.
    caps.flatbedColorResolutions = R::_75x75 | R::_150x150 | R::_600x600;
    caps.adfColorResolutions = R::_300x300;
    KSRPParameters params;
    params.xResolution = params.yResolution = Dpi::_300;
    KSRPActualParamsCalculator calc;
    ASSERT_TRUE(calc.init(caps, params));

    const char* prefix = "TRACE|KF_KSRP_SDK|Cmn/KSRPSDK/KSRPActualParamsCalculator|";
    std::vector<std::string> messages;
    for (const std::string& line : logLines()) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // Drops what stands between the prefix and the method name. A line from another method has
        // no such tag, and substr() would then throw and fail the test.
        const std::string rest = line.substr(line.find("|calculateActualResolutions|"));
        messages.push_back(rest.substr(std::string("|calculateActualResolutions|").size()));
    }
    const std::vector<std::string> expected = {
        "Resolution conversion: [_300x_300]->_300x300",
        "Cannot find resolution [_300x300] in [FLATBED] resolution list [75x75, 150x150, 600x600]",
        "Resolution [_300x300] is found in common res list [75x75, 150x150, 300x300, 600x600]",
        "Nearest supported resolution is _600x600",
    };
    EXPECT_EQ(messages, expected);
}

TEST_F(ActualParamsLog, FailuresAreErrors) {
    // At this level the trace lines of the search stay out of the file, so the three failures
    // below give exactly three lines.
    Logger::SLogger::Configure(writeConfig("WARN").c_str());
    KSRPCapabilities caps;
    caps.flatbedColorResolutions = R::_300x300;
    KSRPParameters params;
    KSRPActualParamsCalculator calc;

    params.xResolution = Dpi::_300;
    params.yResolution = Dpi::_200;
    EXPECT_FALSE(calc.init(caps, params));
    params.xResolution = params.yResolution = Dpi::_600;
    EXPECT_FALSE(calc.init(caps, params));
    // The request is still 600x600 from the step above. The general set now accepts it, and the
    // climb ends at 1u << 20, which is the 1048576 in the last message.
    caps.flatbedColorResolutions = 1u << 20;
    caps.resolutions = R::_600x600;
    EXPECT_FALSE(calc.init(caps, params));

    const std::vector<std::string> lines = logLines();
    // Must be an ASSERT, because the loop below indexes three lines.
    ASSERT_EQ(lines.size(), 3u);
    const std::string tail[] = {
        "|calculateActualResolutions|Undefined resolution",
        "|calculateActualResolutions|Not supported resolutions: [_600x_600] -> [ 300x300 ]",
        "|calculateActualResolutions|Cannot convert resolution: 1048576 []",
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].rfind("ERROR|KF_KSRP_SDK|", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(tail[i]), std::string::npos) << lines[i];
    }
}

}  // namespace
