// "page-format" and the four edges, over the page-format list file of a private /opt: what each source
// offers, the locale's default paper, Custom when an edge moves, and edges kept inside the source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "OptionSet.h"
#include "backend/option/lengthunits.h"
#include "backend/option/optionslist.h"
#include "backend_config/ConfigRoots.h"

namespace {

using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPFIX;
using optiontest::OptionSet;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Sizes are in units of 1/1200 inch: 10200 is 215.9 mm and shows as 216, 14040 shows as 297. A
// source that is absent keeps size 0. The two masks at the end give the modes and resolutions
// enough entries for the whole set to be built and checked.
KSRPCapabilities Caps(unsigned sources, unsigned fbWidth, unsigned fbLength, unsigned adfWidth = 0,
                      unsigned adfLength = 0) {
    KSRPCapabilities caps;
    caps.sourceTypes = static_cast<uint16_t>(sources);
    caps.flatbedWidth = KSRPFIX::FromBu(fbWidth);
    caps.flatbedLength = KSRPFIX::FromBu(fbLength);
    caps.adfWidth = KSRPFIX::FromBu(adfWidth);
    caps.adfLength = KSRPFIX::FromBu(adfLength);
    caps.imageCompositions = 0xF;
    caps.resolutions = 0x9F;
    return caps;
}

std::vector<std::string> Entries(OptionSet& set) {
    return set.stringList("page-format");
}

// The order is left, top, right, bottom, as in the expected lists below. An edge that could not be
// read would appear as -12345.
std::vector<int> Edges(OptionSet& set) {
    return {set.getWord("tl-x"), set.getWord("tl-y"), set.getWord("br-x"), set.getWord("br-y")};
}

const char kFlatbed[] = "Flatbed";
const char kSimplex[] = "ADF Simplex";

// Gives each case the same starting point: a C paper locale, under which A4 is the default, and no
// page-format file beyond what the case writes. Locales are costly to build, so they are shared by
// the suite, while environment variables are set and removed around each case.
class PageFormatTest : public ConfigRootsFixture {
protected:
    // en_US built into a private LOCPATH, once, for the cases that need a Letter locale.
    static void BuildLocales() {
        if (!s_locales.empty()) return;
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real directory name afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vrex-option-locales.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Recorded before localedef runs, so that the directory is removed at the end of the suite
        // even if the build fails.
        s_locales = pattern;
        const std::string command =
            "localedef -c -i en_US -f UTF-8 " + s_locales + "/en_US.UTF-8 >/dev/null 2>&1";
        // A fatal assertion leaves just this helper, not the case that called it; the case runs on
        // and reports its own mismatches too.
        ASSERT_EQ(std::system(command.c_str()), 0) << command << " (is the locales package installed?)";
        // Makes the C library look in the private directory, so the result does not depend on
        // which locales the machine has installed.
        setenv("LOCPATH", s_locales.c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (!s_locales.empty()) std::filesystem::remove_all(s_locales);
        s_locales.clear();
    }
    void SetUp() override {
        ConfigRootsFixture::SetUp();
        // LC_ALL overrides LC_PAPER, so a value inherited from the developer's shell would defeat
        // the setting below.
        unsetenv("LC_ALL");
        unsetenv("LANG");
        setenv("LC_PAPER", "C", 1);
    }
    void TearDown() override {
        unsetenv("LC_PAPER");
        // The environment alone is not enough: the process keeps the locale last applied, and a
        // Letter locale would otherwise leak into the next case.
        std::setlocale(LC_PAPER, "C");
        unsetenv("LOCPATH");
        ConfigRootsFixture::TearDown();
    }
    // An empty argument still writes a well-formed file with a bare root element, which the
    // fallback test relies on.
    static void WriteFormats(const std::string& elements) {
        WriteFile("/opt/norv/trd-common/bin/scanner/share/pagesize.xml",
                  "<?xml version=\"1.0\"?>\n<nameconfig>\n" + elements + "</nameconfig>\n");
    }
    // Carries the size twice, in whole millimetres and in pxu; the fit against a source needs the
    // finer pxu figure. Texts are inserted without escaping, so a name must not contain XML markup
    // characters.
    static std::string Format(const char* code, int x, int y, int pxuX, int pxuY, const std::string& name) {
        return std::string("<pageformat code=\"") + code + "\" x=\"" + std::to_string(x) + "\" y=\"" +
               std::to_string(y) + "\" pxu_x=\"" + std::to_string(pxuX) + "\" pxu_y=\"" +
               std::to_string(pxuY) + "\">" + name + "</pageformat>\n";
    }
    static std::string s_locales;
};
std::string PageFormatTest::s_locales;

// No list file is written, so the built-in formats apply. A flatbed puts the page at the left
// edge, a feeder centres it: (216 - 210) / 2 = 3, so A4 runs from 3 to 213. On a 215 mm feeder the
// half is 2.5 and is cut to 2. When A4 does not fit, Custom covers the whole source, 216 x 297.
TEST_F(PageFormatTest, BuiltInFormatsPerSourceWithThePageCentredOnFeeders) {
    struct Case {
        const char* what;
        KSRPCapabilities caps;
        std::vector<std::string> entries;
        std::string current;
        std::vector<int> edges;  // tl-x, tl-y, br-x, br-y
    };
    const Case cases[] = {
        {"flatbed 216 x 297", Caps(0x01, 10200, 14040), {"A4", "Custom"}, "A4", {0, 0, 210, 297}},
        {"feeder 216 wide", Caps(0x08, 0, 0, 10200, 16800), {"A4", "Custom"}, "A4", {3, 0, 213, 297}},
        {"feeder 215 wide", Caps(0x08, 0, 0, 10157, 16800), {"A4", "Custom"}, "A4", {2, 0, 212, 297}},
        // 297 mm both, but A4's 14031 pxu do not fit 14028.
        {"flatbed 14028 long", Caps(0x01, 10200, 14028), {"Custom"}, "Custom", {0, 0, 216, 297}},
    };
    for (const Case& c : cases) {
        // A new set per row, since the default format and its edges are chosen during
        // construction.
        OptionSet set(c.caps);
        EXPECT_THAT(Entries(set), ElementsAreArray(c.entries)) << c.what;
        EXPECT_EQ(set.getText("page-format"), c.current) << c.what;
        EXPECT_THAT(Edges(set), ElementsAreArray(c.edges)) << c.what;
        EXPECT_THAT(set.problems(), IsEmpty()) << c.what;
    }
}

// The default is found by the format's code, with case respected: the entry coded "Letter" is
// named "Wrong", so a loose comparison, which meets it first, would show that name. Under the C
// locale the same file yields A4.
TEST_F(PageFormatTest, LocaleDefaultChoosesByCodeExactlyAndEntriesReadWhole) {
    const std::string longName(100, 'L');
    WriteFormats(Format("a4", 210, 297, 9921, 14031, "A4") +
                 Format("Letter", 216, 279, 10200, 13200, "Wrong") +
                 Format("letter", 216, 279, 10200, 13200, "Letter") +
                 Format("long", 100, 100, 4724, 4724, longName) + Format("custom", 0, 0, 0, 0, "Custom"));
    const KSRPCapabilities caps = Caps(0x01, 10200, 14040);
    {
        BuildLocales();
        // Must precede the construction of the set, because the paper default is settled there.
        setenv("LC_PAPER", "en_US.UTF-8", 1);
        OptionSet set(caps);
        EXPECT_EQ(set.getText("page-format"), "Letter");
        EXPECT_THAT(Edges(set), ElementsAre(0, 0, 216, 279));
        // An entry longer than the usual 64 bytes is offered, read and set whole.
        EXPECT_GE(set.descriptor(set.find("page-format"))->size, static_cast<SANE_Int>(longName.size() + 1));
        // The 100-character name passes through setText and getText, whose buffers follow the
        // declared size, so a size that is too small would show as a cut name.
        EXPECT_EQ(set.setText("page-format", longName), SANE_STATUS_GOOD);
        EXPECT_EQ(set.getText("page-format"), longName);
        EXPECT_THAT(Edges(set), ElementsAre(0, 0, 100, 100));
        EXPECT_THAT(set.problems(), IsEmpty());
    }
    // A second set is needed here; the first one has already chosen its format under the other
    // locale.
    setenv("LC_PAPER", "C", 1);
    OptionSet set(caps);
    EXPECT_EQ(set.getText("page-format"), "A4");
}

// The steps run on one set and build on each other, starting from A4 at 0, 0, 210, 297. Moving an
// edge keeps the other three and switches to Custom. Choosing Custom depends on where it starts:
// from Custom it changes nothing, so the area stays 210 x 200, but from A4 it opens the whole 216
// x 297 source.
TEST_F(PageFormatTest, MovingAnEdgeSelectsCustomAndAFormatMovesTheEdges) {
    OptionSet set(Caps(0x01, 10200, 14040));
    struct Step {
        const char* option;
        SANE_Word value;   // for an edge
        const char* text;  // for the page format
        SANE_Status status;
        SANE_Int info;
        const char* format;
        std::vector<int> edges;
    };
    // Options must be reloaded when the format and the edges influence each other: an edge changes
    // the format's name, or a format moves the edges. An edge moved while Custom is already
    // selected changes no other option and reports just the parameters, even when the same value
    // is set again.
    const SANE_Int kReload = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
    const Step steps[] = {
        {"tl-x", 10, nullptr, SANE_STATUS_GOOD, kReload, "Custom", {10, 0, 210, 297}},
        {"tl-x", 20, nullptr, SANE_STATUS_GOOD, SANE_INFO_RELOAD_PARAMS, "Custom", {20, 0, 210, 297}},
        {"tl-x", 20, nullptr, SANE_STATUS_GOOD, SANE_INFO_RELOAD_PARAMS, "Custom", {20, 0, 210, 297}},
        {"page-format", 0, "A4", SANE_STATUS_GOOD, kReload, "A4", {0, 0, 210, 297}},
        {"page-format", 0, "A4", SANE_STATUS_GOOD, 0, "A4", {0, 0, 210, 297}},
        {"page-format", 0, "a4", SANE_STATUS_INVAL, 0, "A4", {0, 0, 210, 297}},
        {"br-y", 200, nullptr, SANE_STATUS_GOOD, kReload, "Custom", {0, 0, 210, 200}},
        {"page-format", 0, "Custom", SANE_STATUS_GOOD, 0, "Custom", {0, 0, 210, 200}},
        {"page-format", 0, "A4", SANE_STATUS_GOOD, kReload, "A4", {0, 0, 210, 297}},
        {"page-format", 0, "Custom", SANE_STATUS_GOOD, kReload, "Custom", {0, 0, 216, 297}},
    };
    for (const Step& s : steps) {
        SANE_Word value = s.value;
        // A step with a text addresses the page format, one without a text addresses an edge. The
        // word is copied first because setWord may write the stored value back.
        const SANE_Status status = s.text ? set.setText(s.option, s.text) : set.setWord(s.option, value);
        const std::string what = std::string(s.option) + " " + (s.text ? s.text : std::to_string(s.value));
        EXPECT_EQ(status, s.status) << what;
        EXPECT_EQ(set.info, s.info) << what;
        // Checked after refused steps as well: "a4" differs from the entry in case, is rejected,
        // and must leave format and edges as they were.
        EXPECT_EQ(set.getText("page-format"), s.format) << what;
        EXPECT_THAT(Edges(set), ElementsAreArray(s.edges)) << what;
    }
}

// A value out of range is accepted and pulled to the nearest allowed one, with SANE_INFO_INEXACT
// telling the front end so. The opposite edge counts as a limit, with 1 mm kept between them: tl-x
// 500 stops at 209 because br-x is 210, and br-x 0 stops at 1 because tl-x is 0.
TEST_F(PageFormatTest, EdgesStayInsideTheSourceAndTopLeftBelowBottomRight) {
    struct Case {
        const char* option;
        SANE_Word value;
        SANE_Word stored;
        SANE_Int info;
    };
    const SANE_Int kInexact = SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS;
    // The format switches to Custom just when the stored edge differs from before. In the first
    // row -5 becomes 0, where the edge already was, so A4 stays and no option reload is reported.
    const SANE_Int kInexactCustom = kInexact | SANE_INFO_RELOAD_OPTIONS;
    // From A4 on a 216 x 297 flatbed: 0, 0, 210, 297.
    const Case cases[] = {
        {"tl-x", -5, 0, kInexact},
        {"tl-x", 500, 209, kInexactCustom},
        {"tl-x", INT_MAX, 209, kInexactCustom},
        {"br-x", 1000, 216, kInexactCustom},
        {"br-x", 0, 1, kInexactCustom},
        {"br-x", INT_MIN, 1, kInexactCustom},
        {"tl-y", 297, 296, kInexactCustom},
        {"br-y", -1, 1, kInexactCustom},
        {"br-y", 216, 216, SANE_INFO_RELOAD_PARAMS | SANE_INFO_RELOAD_OPTIONS},
    };
    for (const Case& c : cases) {
        // Each row needs an untouched A4 area, because the expected limits come from the opposite
        // edge.
        OptionSet set(Caps(0x01, 10200, 14040));
        SANE_Word value = c.value;
        EXPECT_EQ(set.setWord(c.option, value), SANE_STATUS_GOOD);
        EXPECT_EQ(value, c.stored) << c.option << " " << c.value << ": the value written back";
        EXPECT_EQ(set.getWord(c.option), c.stored) << c.option << " " << c.value;
        EXPECT_EQ(set.info, c.info) << c.option << " " << c.value;
    }

    // Whatever a front end sets, in whatever order, the area stays a real one inside the source.
    OptionSet set(Caps(0x19, 10200, 14040, 9600, 16800));
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(7);
    const char* const edges[] = {"tl-x", "tl-y", "br-x", "br-y"};
    // Chosen around the limits: 215 to 217 straddle the flatbed width, 297 and 356 are the lengths
    // of flatbed and feeder, and the extremes probe for integer overflow.
    const SANE_Word values[] = {INT_MIN, -1000, -1, 0, 1, 100, 215, 216, 217, 297, 356, 5000, INT_MAX};
    for (int i = 0; i < 3000; ++i) {
        // Switches the source every 500 steps, beginning with the feeder: steps 0, 1000 and 2000
        // select it, steps 500, 1500 and 2500 the flatbed. Edges set for one source are thereby
        // carried into the other, 216 x 297 mm against 203 x 356 mm.
        if (i % 500 == 0) set.setText("doc-source", i % 1000 == 0 ? kSimplex : kFlatbed);
        SANE_Word value = values[random() % (sizeof values / sizeof values[0])];
        // Shifts the value by -1, 0 or 1. The extremes are left out, since adding to INT_MAX or
        // subtracting from INT_MIN would overflow in the test itself.
        if (value > -2000 && value < 6000) value += static_cast<int>(random() % 3) - 1;
        const char* edge = edges[random() % 4];
        ASSERT_EQ(set.setWord(edge, value), SANE_STATUS_GOOD);
        const std::vector<int> e = Edges(set);
        // Read again at each step, as the limits change with the source.
        const int maxWidth = static_cast<int>(set.source->maxWidth_mm());
        const int maxLength = static_cast<int>(set.source->maxLength_mm());
        // Fatal on purpose in effect: a broken area would make the following steps fail too, so
        // the first bad step is the one reported.
        ASSERT_TRUE(0 <= e[0] && e[0] < e[2] && e[2] <= maxWidth) << edge << " " << value << " step " << i;
        ASSERT_TRUE(0 <= e[1] && e[1] < e[3] && e[3] <= maxLength) << edge << " " << value << " step " << i;
        // Even the narrowest area, 1 mm, has to come out as a positive width in pxu; it gives 47.
        ASSERT_GT(SANEBackendVREX::mm_to_pxu(e[2] - e[0]), 0);
    }
    EXPECT_THAT(set.problems(), IsEmpty());
}

// Which formats are offered, which one is current, where the edges lie and how far they may go all
// have to follow the source. Legal is in the file but fits neither: its 16800 pxu exceed the
// flatbed's 14040, and its 10200 pxu width exceeds the feeder's 10020.
TEST_F(PageFormatTest, ChangingTheSourceRebuildsTheOffer) {
    WriteFormats(Format("a4", 210, 297, 9921, 14031, "A4") +
                 Format("letter", 216, 279, 10200, 13200, "Letter") +
                 Format("legal", 216, 356, 10200, 16800, "Legal") + Format("custom", 0, 0, 0, 0, "Custom"));
    // Flatbed 216 x 297 mm, feeder 212 x 356 mm.
    OptionSet set(Caps(0x09, 10200, 14040, 10020, 16800));
    ASSERT_THAT(Entries(set), ElementsAre("A4", "Letter", "Custom"));
    struct Step {
        const char* option;
        const char* text;
        SANE_Word value;
        std::vector<std::string> entries;
        const char* format;
        std::vector<int> edges;
        int rangeX, rangeY;
    };
    const std::vector<std::string> kFlatbedOffer = {"A4", "Letter", "Custom"};
    const std::vector<std::string> kFeederOffer = {"A4", "Custom"};
    // The steps share one set, so each row starts from the result of the row above. A null text
    // marks a step that moves an edge. The centring on the 212 mm feeder is (212 - 210) / 2 = 1,
    // and the last step keeps the 150 mm width but cuts 356 to the flatbed's 297.
    const Step steps[] = {
        {"page-format", "Letter", 0, kFlatbedOffer, "Letter", {0, 0, 216, 279}, 216, 297},
        // Letter is too wide for the feeder: the default takes its place, centred.
        {"doc-source", kSimplex, 0, kFeederOffer, "A4", {1, 0, 211, 297}, 212, 356},
        // A4 still fits the flatbed and stays.
        {"doc-source", kFlatbed, 0, kFlatbedOffer, "A4", {0, 0, 210, 297}, 216, 297},
        // The whole area follows the source while it is untouched.
        {"page-format", "Custom", 0, kFlatbedOffer, "Custom", {0, 0, 216, 297}, 216, 297},
        {"doc-source", kSimplex, 0, kFeederOffer, "Custom", {0, 0, 212, 356}, 212, 356},
        // A narrowed area stays, cut to the new source.
        {"br-x", nullptr, 150, kFeederOffer, "Custom", {0, 0, 150, 356}, 212, 356},
        {"doc-source", kFlatbed, 0, kFlatbedOffer, "Custom", {0, 0, 150, 297}, 216, 297},
    };
    for (const Step& s : steps) {
        SANE_Word value = s.value;
        const std::string what = std::string(s.option) + " " + (s.text ? s.text : std::to_string(s.value));
        EXPECT_EQ(s.text ? set.setText(s.option, s.text) : set.setWord(s.option, value), SANE_STATUS_GOOD)
            << what;
        EXPECT_THAT(Entries(set), ElementsAreArray(s.entries)) << what;
        EXPECT_EQ(set.getText("page-format"), s.format) << what;
        EXPECT_THAT(Edges(set), ElementsAreArray(s.edges)) << what;
        // The upper end of the right and bottom ranges is the size of the current source. It must
        // change together with the edges, or a front end would offer values the option then pulls
        // back.
        EXPECT_EQ(set.right.getRange().second, s.rangeX) << what;
        EXPECT_EQ(set.bottom.getRange().second, s.rangeY) << what;
        EXPECT_THAT(set.problems(), IsEmpty()) << what;
    }
}

// Two ways to an empty offer. A file without formats leaves the built-in A4 and Custom. On the
// narrow feeder Letter needs 10200 pxu where 6000 are there; the built-in A4 with 9921 does not
// fit either, so Custom alone remains.
TEST_F(PageFormatTest, AListThatOffersNothingFallsBackToTheBuiltInFormats) {
    struct Case {
        const char* what;
        std::string formats;
        KSRPCapabilities caps;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"root only", "", Caps(0x01, 10200, 14040), {"A4", "Custom"}},
        {"nothing fits a narrow feeder",
         Format("letter", 216, 279, 10200, 13200, "Letter"),
         Caps(0x08, 0, 0, 6000, 16800),
         {"Custom"}},
    };
    for (const Case& c : cases) {
        WriteFormats(c.formats);
        OptionSet set(c.caps);
        EXPECT_THAT(Entries(set), ElementsAreArray(c.entries)) << c.what;
        // In both rows the first entry is also the one selected at the start.
        EXPECT_EQ(set.getText("page-format"), c.entries.front()) << c.what;
        EXPECT_EQ(set.setText("page-format", "Custom"), SANE_STATUS_GOOD) << c.what;
        // An edge must still be movable after the fallback, and the move has to find a Custom
        // entry to select.
        SANE_Word left = 5;
        EXPECT_EQ(set.setWord("tl-x", left), SANE_STATUS_GOOD) << c.what;
        EXPECT_EQ(set.getText("page-format"), "Custom") << c.what;
        EXPECT_THAT(set.problems(), IsEmpty()) << c.what;
    }
}

// The switch on a moved edge looks for the code "custom". With none in the list it takes entry 0,
// whatever its size, so B5 is shown for an area that is not B5.
TEST_F(PageFormatTest, WithoutACustomCodeAMovedEdgeSelectsTheFirstEntry) {
    // B5 stands first while the locale picks A4, which keeps the two choices distinguishable.
    WriteFormats(Format("b5", 176, 250, 8315, 11811, "B5") + Format("a4", 210, 297, 9921, 14031, "A4"));
    OptionSet set(Caps(0x01, 10200, 14040));
    EXPECT_EQ(set.getText("page-format"), "A4");
    SANE_Word left = 5;
    set.setWord("tl-x", left);
    EXPECT_EQ(set.getText("page-format"), "B5");
}

// The size must cover the longest name of the list, not just of the formats offered at the moment,
// so that a front end's buffer of that size stays large enough. The wide format takes 10200 pxu
// and disappears on the 10020 pxu feeder, then returns with the flatbed.
TEST_F(PageFormatTest, TheValueSizeStaysWhenTheOfferChanges) {
    const std::string wide(80, 'W');
    WriteFormats(Format("wide", 216, 100, 10200, 4724, wide) + Format("custom", 0, 0, 0, 0, "Custom"));
    OptionSet set(Caps(0x09, 10200, 14040, 10020, 16800));
    const SANE_Option_Descriptor* d = set.descriptor(set.find("page-format"));
    const SANE_Int size = d->size;
    EXPECT_GE(size, static_cast<SANE_Int>(wide.size() + 1));
    ASSERT_EQ(set.setText("doc-source", kSimplex), SANE_STATUS_GOOD);
    EXPECT_THAT(Entries(set), ElementsAre("Custom"));
    // Read through the pointer obtained before the switch, so this also relies on the descriptor
    // keeping its address.
    EXPECT_EQ(d->size, size);
    ASSERT_EQ(set.setText("doc-source", kFlatbed), SANE_STATUS_GOOD);
    EXPECT_EQ(set.setText("page-format", wide), SANE_STATUS_GOOD);
    EXPECT_EQ(set.getText("page-format"), wide);
    EXPECT_THAT(set.problems(), IsEmpty());
}

// The raw list pointer is taken before the source changes and walked afterwards, compared with
// copies made in between. Freeing the old list as soon as the new one is built would leave that
// pointer dangling.
TEST_F(PageFormatTest, AStringListHandedOutStaysReadableUntilTheNextRebuild) {
    OptionSet set(Caps(0x09, 10200, 14040, 10200, 16800));
    const SANE_Option_Descriptor* d = set.descriptor(set.find("page-format"));
    const SANE_String_Const* before = d->constraint.string_list;
    const std::vector<std::string> texts = Entries(set);
    ASSERT_EQ(set.setText("doc-source", kSimplex), SANE_STATUS_GOOD);
    // The descriptor itself must not move either, because front ends hold on to its address
    // between calls.
    EXPECT_EQ(set.descriptor(set.find("page-format")), d);
    // A front end that has not yet reloaded still reads the list it was given (ASan would object).
    std::vector<std::string> stale;
    for (const SANE_String_Const* p = before; *p != nullptr; ++p) stale.push_back(*p);
    EXPECT_EQ(stale, texts);
}

}  // namespace

namespace {

// Gives several options values other than their defaults, then compares the whole log. The edges
// are the centred A4 page of a 216 mm feeder, 3 to 213, and the preview was left off.
TEST_F(PageFormatTest, OptionDumpNamesTheCurrentValues) {
    OptionSet set(Caps(0x19, 10200, 14040, 10200, 16800));
    ASSERT_EQ(set.setText("doc-source", "ADF Duplex - Long-Edge Binding"), SANE_STATUS_GOOD);
    ASSERT_EQ(set.setText("mode", "Grayscale - 256 Levels"), SANE_STATUS_GOOD);
    SANE_Word resolution = 600;
    ASSERT_EQ(set.setWord("resolution", resolution), SANE_STATUS_GOOD);
    // The list merely points at options owned by the set, so the set must outlive the dump.
    SANEBackendVREX::OptionsList list;
    list.preview = &set.preview;
    list.resolution = set.resolution.get();
    list.composition = set.mode.get();
    list.docSource = set.source.get();
    list.pageFormat = set.pageFormat.get();
    list.left = &set.left;
    list.right = &set.right;
    list.top = &set.top;
    list.bottom = &set.bottom;
    // Has to come before the dump: its lines are of DEBUG level and are checked from the captured
    // log.
    LogEverything();
    SANEBackendVREX::dump_OptionsList(list);
    // Both duplex bindings carry one source code, so the dump cannot tell them apart.
    EXPECT_THAT(Events("dump"),
                ElementsAre("DEBUG|dump_OptionsList|Scanning Option List:----------------",
                            "DEBUG|dump_OptionsList|OptionPreview:                  No",
                            "DEBUG|dump_OptionsList|OptionResolution:               _600",
                            "DEBUG|dump_OptionsList|OptionImageComposition:         GRAY",
                            "DEBUG|dump_OptionsList|OptionDocSource:                DUPLEX_SHORT_EDGE",
                            "DEBUG|dump_OptionsList|OptionPageFormat:               A4",
                            "DEBUG|dump_OptionsList|OptionSide left:                3",
                            "DEBUG|dump_OptionsList|OptionSide right:               213",
                            "DEBUG|dump_OptionsList|OptionSide top:                 0",
                            "DEBUG|dump_OptionsList|OptionSide bottom:              297",
                            "DEBUG|dump_OptionsList|offset:                         0",
                            "DEBUG|dump_OptionsList|-------------------------------------"));
}

}  // namespace
