// The debug dumps on the logger "dump": their lines, the bit lists and name tables, and nothing at all
// when debug level is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/debugdumps.h"
#include "ksrp_session/LogLinesFixture.h"

namespace {

using namespace KestrinFramework::KSRPSDK;
using KestrinFramework::TKFString;

class DebugDumps : public LogLinesFixture {
protected:
    // The messages logged on "dump" at DEBUG by the named function.
    std::vector<std::string> Messages(const std::string& function) const {
        std::vector<std::string> out;
        // The closing bar makes the function name match as a whole, and the level is part of the
        // head too: a dump logged at another level would be missing from the result and fail the
        // counts.
        const std::string head = "DEBUG|dump|" + function + "|";
        for (const std::string& l : logLines())
            if (l.compare(0, head.size(), head) == 0) out.push_back(l.substr(head.size()));
        return out;
    }
    // Gives the rest of the first line with this prefix. "<missing>" keeps an absent line apart
    // from one whose value is empty, which some tests expect. The prefixes include the padding, so
    // the column width is checked as well.
    static std::string Find(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
        return "<missing>";
    }
};

TEST_F(DebugDumps, CapabilitiesShowBitListsSizesAndFlags) {
    KSRPCapabilities caps;
    caps.flatbedColorResolutions = 0x1;
    // Bits 7 and 17, with bit 0 in the colour flatbed field above. The dump merges the separate
    // resolution fields into one list, 75x75, 600x600, 9600x9600.
    caps.adfBwResolutions = 0x80 | (1u << 17);
    caps.imageCompositions = 0x9;
    // Bits 3 and 6: the first is ADF, the second has no name in the table and has to show as
    // <unknown> instead of being dropped.
    caps.sourceTypes = 0x48;
    caps.flatbedWidth = KSRPFIX(8, 50);
    // The second argument is hundredths, so this is 14.05 inches; a dump without zero padding
    // would print 14.5.
    caps.adfLength = KSRPFIX(14, 5);
    caps.documentLoaded = true;
    caps.timeoutProtocol = true;
    caps.backgroundRemoval = 3;
    SANEBackendVREX::dump_KSRPCapabilities(caps);
    const std::vector<std::string> m = Messages("dump_KSRPCapabilities");
    ASSERT_EQ(18u, m.size());
    EXPECT_EQ("Scanner's capabilities:--------------", m.front());
    EXPECT_EQ("-------------------------------------", m.back());
    EXPECT_EQ("75x75, 600x600, 9600x9600", Find(m, "Resolutions:         "));
    EXPECT_EQ("LINEART, RGB", Find(m, "Image compositions:  "));
    EXPECT_EQ("ADF, <unknown>", Find(m, "Source types:        "));
    EXPECT_EQ("8.50", Find(m, "Width FB (inch):     "));
    EXPECT_EQ("14.05", Find(m, "Length ADF (inch):   "));
    EXPECT_EQ("Loaded", Find(m, "Document status:     "));
    EXPECT_EQ("Yes", Find(m, "Timeout protocol:    "));
    EXPECT_EQ("No", Find(m, "Encryption:          "));
    EXPECT_EQ("3", Find(m, "background removal:  "));

    SANEBackendVREX::dump_KSRPCapabilities(KSRPCapabilities());
    const std::vector<std::string> all = Messages("dump_KSRPCapabilities");
    ASSERT_EQ(36u, all.size());
    const std::vector<std::string> empty(all.begin() + 18, all.end());
    EXPECT_EQ("<void>", Find(empty, "Resolutions:         "));
    EXPECT_EQ("<void>", Find(empty, "Image compositions:  "));
    EXPECT_EQ("Not Loaded", Find(empty, "Document status:     "));
}

TEST_F(DebugDumps, ScanParametersUseTheNameTablesAndNeverThePassword) {
    // 124 and 125 lie on either side of a step: the first still reads NORMAL, the second LIGHTEN.
    // 230 has no name and gives an empty value.
    struct {
        unsigned brightness;
        const char* text;
    } levels[] = {{0, "DARKEST"},   {100, "NORMAL"},   {124, "NORMAL"},
                  {125, "LIGHTEN"}, {200, "LIGHTEST"}, {230, ""}};
    for (const auto& level : levels) {
        KSRPParameters p;
        p.xResolution = KSRPParamResolution::_300;
        // A number without an entry in the name table; its line is still written, with nothing
        // after the prefix.
        p.yResolution = KSRPParamResolution::E(123);
        p.imageComposition = KSRPParamImageComposition::HALF_TONE;
        p.documentSource = KSRPParamSourceType::DUPLEX_LONG_EDGE;
        p.width = KSRPFIX(8, 27);
        p.brightness = uint8_t(level.brightness);
        p.startFromScannerTimeout = 45;
        p.userId = "alice";
        p.password = "s3cret-pass";
        SANEBackendVREX::dump_KSRPParameters(p);
    }
    const std::vector<std::string> m = Messages("dump_KSRPParameters");
    ASSERT_EQ(6u * 25u, m.size());
    for (size_t i = 0; i < 6; ++i) {
        const std::vector<std::string> one(m.begin() + i * 25, m.begin() + (i + 1) * 25);
        EXPECT_EQ(levels[i].text, Find(one, "Brightness:                     "));
    }
    // Searching all six dumps finds the first one's line, which is enough here because only the
    // brightness differs between them.
    EXPECT_EQ("_300", Find(m, "Resolution X:                   "));
    EXPECT_EQ("", Find(m, "Resolution Y:                   "));
    EXPECT_EQ("HALF_TONE", Find(m, "Image compositions:             "));
    EXPECT_EQ("DUPLEX_LONG_EDGE", Find(m, "Source types:                   "));
    EXPECT_EQ("8.27", Find(m, "Width (inch):                   "));
    EXPECT_EQ("alice", Find(m, "User id:                        "));
    EXPECT_EQ("45", Find(m, "Start from scanner timeout sec: "));
    // Searches the whole log, not just the messages of this dump, so the password would be found
    // under any function or level.
    EXPECT_EQ(std::string::npos, logText().find("s3cret-pass"));
}

TEST_F(DebugDumps, DeviceParametersAndVectors) {
    const SANE_Device device = {"net;10.0.0.9", "norv-industries", "M1 on 10.0.0.9", "Scanner"};
    SANEBackendVREX::dump_SANE_Device(&device);
    EXPECT_EQ(
        (std::vector<std::string>{"SANE_Device: ------------------------", "name:            net;10.0.0.9",
                                  "vendor:          norv-industries", "model:           M1 on 10.0.0.9",
                                  "type:            Scanner", "-------------------------------------"}),
        Messages("dump_SANE_Device"));
    // In the order of the SANE struct: format, last frame, bytes per line, pixels per line, lines,
    // depth. 600 RGB pixels of 8 bits make the 1800 bytes, and the format is dumped as its number,
    // 1 for RGB.
    const SANE_Parameters p = {SANE_FRAME_RGB, SANE_TRUE, 1800, 600, 825, 8};
    SANEBackendVREX::dump_SANE_Parameters(&p);
    const std::vector<std::string> pm = Messages("dump_SANE_Parameters");
    EXPECT_EQ("1", Find(pm, "format:          "));
    EXPECT_EQ("1800", Find(pm, "bytes_per_line:  "));
    EXPECT_EQ("825", Find(pm, "lines:           "));
    SANEBackendVREX::dump_Vector({TKFString<char>("a"), TKFString<char>("b c")});
    // An empty vector still logs its size line, but no element lines.
    SANEBackendVREX::dump_Vector({});
    EXPECT_EQ((std::vector<std::string>{"Vector size[2]:-----------", "[0] a", "[1] b c",
                                        "Vector size[0]:-----------"}),
              Messages("dump_Vector"));
}

TEST_F(DebugDumps, NothingAboveDebugLevel) {
    KestrinFramework::Logger::SLoggerData data;
    for (const auto& [name, value] : configProperties("TRACE"))
        data.setProperty(TKFString<char>(name.c_str()), TKFString<char>(value.c_str()));
    // Only this logger is raised to INFO, over the TRACE configuration copied above, so the
    // silence comes from the level of "dump" itself. Configure has to run before the dumps for it
    // to count.
    data.setProperty("log4cplus.logger.dump", "INFO");
    KestrinFramework::Logger::SLogger::Configure(data);
    SANEBackendVREX::dump_KSRPCapabilities(KSRPCapabilities());
    SANEBackendVREX::dump_KSRPParameters(KSRPParameters());
    SANEBackendVREX::dump_Vector({TKFString<char>("x")});
    // Compares the whole log text, so a stray header or closing line would fail too.
    EXPECT_EQ("", logText());
}

}  // namespace
