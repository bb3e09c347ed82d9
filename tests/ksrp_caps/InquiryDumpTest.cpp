// The log lines that check and dump INQUIRY and EXTENDED INQUIRY replies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesReader.h"
#include "ksrp_commands/ProtocolFixture.h"
#include "tools/scanner_emulator/ScannerModel.h"

namespace capstest {
namespace {

using namespace KestrinFramework::KSRPSDK;
using namespace ksrptest;
using KestrinFramework::KSRPSDK::Inner::KSRPCapabilitiesReader;
using ::testing::Contains;
using ::testing::Not;

typedef std::vector<std::string> Lines;

// Writes the value big-endian, highest byte first: 9000 is 0x2328 and becomes 00 00 23 28.
void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Works on the log only. A test alters bytes of a sound reply, lets the reader parse it and
// compares the lines that one dump function wrote.
class InquiryDump : public ProtocolFixture {
protected:
    // Reads the capabilities from the given replies and returns the texts logged by `function`,
    // each as "LEVEL text".
    Lines dumpOf(const std::vector<uint8_t>& inquiry, const std::vector<uint8_t>& extended,
                 const std::string& function) {
        // The order matters: the reader sends INQUIRY first and takes the first queued answer for
        // it.
        scanner.answer(Answer(inquiry));
        scanner.answer(Answer(extended));
        KSRPCapabilitiesReader reader(protocol, KSRPSessionConfig());
        KSRPCapabilities caps;
        // Expected for each reply passed in, the faulty ones too: the complaints are only logged
        // and do not fail the read.
        EXPECT_EQ(reader.getCapabilitiesStandard(caps), KSRPRes::SUCCESS);
        EXPECT_TRUE(caps.filled);
        Lines lines;
        // Filtering by function name keeps out the lines of the commands themselves and of the
        // other dump.
        for (const LogRecord& r : records())
            if (r.function == function) lines.push_back(r.level + " " + r.text);
        return lines;
    }
    // Pairs the altered INQUIRY reply with a sound extended one, since the reader asks for both.
    Lines inquiryDump(const std::vector<uint8_t>& inquiry) {
        return dumpOf(inquiry, scanemu::buildExtendedInquiryReply(model), "CheckAndDumpInquiryResponse");
    }

    scanemu::ScannerModel model;
};

TEST_F(InquiryDump, SoundReply) {
    const Lines expected = {
        "TRACE INQUIRY: DUMP CAPABILITIES",
        "TRACE     Vendor ID = VREXEMU",
        "TRACE     Product ID = Emulated Scanner",
        "TRACE     Supported resolutions = [ _75x75 _100x100 _150x150 _200x200 _300x300 _600x600 _1200x1200 "
        "]",
        "TRACE     Scanner Type = [ SHEET_SHUTTLE FLATBED DUPLEX_PATH ]",
        "TRACE     Image Composition = [ LINEART HALF_TONE GRAY8 RGB24 ]",
        "TRACE     Color Sequence = RGB",
        "TRACE     Color Structure = PIXEL",
        "TRACE     Supported compressions = [ NO_COMPRESS JBIG JPEG_LOSSY ]",
        "TRACE     Band Structure = RASTER",
        "TRACE     CCD mode = COLOR",
        "TRACE     Doc status = LOADED",
        "TRACE     Max width = 10200",
        "TRACE     Max length = 16800",
        "TRACE     Max ADF length = 16800",
        "TRACE     Max Flatbed length = 14031",
        "TRACE     Firmware version 1.0",
        "TRACE     Job Timeout = 0",
        "TRACE     Waiting Timeout = 0",
        "TRACE     Additionals     = [ EXTENDED_INQUIRY TIMEOUT EXTENDED_SET_WND_PARAMS]",
    };
    // Compares the whole list, so a missing, extra or misplaced line fails the test, as does a
    // complaint about the sound reply.
    EXPECT_EQ(inquiryDump(scanemu::buildInquiryReply(model, true)), expected);
}

TEST_F(InquiryDump, EveryFaultOfAFeederScanner) {
    std::vector<uint8_t> reply = scanemu::buildInquiryReply(model, true);
    // Bytes 4 to 35 are the identification field. Zeroed, it yields neither vendor nor product,
    // hence two errors.
    std::fill(reply.begin() + 4, reply.begin() + 36, 0);
    reply[36] = reply[37] = reply[55] = 0;
    reply[38] = 0x18;  // duplex without a sheet feeder
    // Draws two errors: the value 0x80 is itself refused, and it names no composition, so Gray8
    // and Rgb24 are missing as well.
    reply[39] = 0x80;
    // This byte and the next are the color sequence and color structure. Both values are unknown,
    // and the error line stands in place of the normal one.
    reply[48] = 9;
    reply[49] = 2;
    // JBIG alone. Leaving out the uncompressed mode is only a warning.
    reply[50] = 0x10;
    // Band structure, followed by the CCD mode; both are reported by value, as 0x3 and 0x4.
    reply[51] = 3;
    reply[52] = 4;
    // Lengths count 1200 units to the inch. Letter is 8.5 inches wide, 8.5 x 1200 = 10200, so 9000
    // is too narrow.
    PutU32At(reply, 40, 9000);
    // Legal is 14 inches long, 14 x 1200 = 16800, so 15000 is too short. The two lengths set
    // below, 16000 for the feeder and 15500 for the flatbed, each exceed this window length and
    // draw an error of their own.
    PutU32At(reply, 44, 15000);
    PutU32At(reply, 56, 16000);
    PutU32At(reply, 60, 15500);
    // Major and minor firmware version, printed as 2.5.
    reply[64] = 2;
    reply[65] = 5;
    // Two bits, two names in the Additionals line: ENCRYPTION and EXTENDED_SET_WND_PARAMS. The
    // names a sound reply lists for the extended inquiry and the timeout are gone.
    reply[68] = 0x12;
    const Lines expected = {
        "TRACE INQUIRY: DUMP CAPABILITIES",
        "TRACE ERROR: INQUIRY wrong Vendor ID (not specified)",
        "TRACE ERROR: INQUIRY wrong Product ID (not specified)",
        "TRACE ERROR: INQUIRY wrong Supported Resolutions (0x0)",
        "TRACE     Supported resolutions = [ ]",
        "TRACE WARNING: INQUIRY suspicious Supported Resolutions (75, 100, 150, 200, 300 or 600 is not "
        "supported)",
        "TRACE     Scanner Type = [ DUPLEX_PATH DUPLEX_SIDE ]",
        "TRACE WARNING: INQUIRY suspicious Scanner Type (Duplex but not ADF)",
        "TRACE ERROR: INQUIRY wrong Image Composition (0x80)",
        "TRACE     Image Composition = [ ]",
        "TRACE ERROR: INQUIRY wrong Image Composition (Gray8 or Rgb24 is not supported)",
        "TRACE ERROR: INQUIRY wrong Color Sequence (0x9)",
        "TRACE ERROR: INQUIRY wrong Color Structure (0x2)",
        "TRACE     Supported compressions = [ JBIG ]",
        "TRACE WARNING: INQUIRY Uncompressed is not supported",
        "TRACE ERROR: INQUIRY wrong Band Structure (0x3)",
        "TRACE ERROR: INQUIRY wrong CCD Mode (0x4)",
        "TRACE     Doc status = LOADED",
        "TRACE     Max width = 9000",
        "TRACE ERROR: INQUIRY wrong Max Window Width (Letter does not fit: 9000 bu)",
        "TRACE     Max length = 15000",
        "TRACE WARNING: INQUIRY suspicious Max Window Length (Legal does not fit ADF: 15000 bu)",
        "TRACE     Max ADF length = 16000",
        "TRACE ERROR: INQUIRY wrong Max ADF Length (greater then Max Window Length: 16000 > 15000)",
        "TRACE     Max Flatbed length = 15500",
        "TRACE ERROR: INQUIRY wrong Max Flatbed Length (greater then Max Window Length: 15500 > 15000)",
        "TRACE     Firmware version 2.5",
        "TRACE     Job Timeout = 0",
        "TRACE     Waiting Timeout = 0",
        "TRACE     Additionals     = [ ENCRYPTION EXTENDED_SET_WND_PARAMS]",
    };
    EXPECT_EQ(inquiryDump(reply), expected);
}

TEST_F(InquiryDump, FlatbedScannerFaults) {
    std::vector<uint8_t> reply = scanemu::buildInquiryReply(model, false);
    // With no feeder named, the dump judges the reply as a flatbed's: the length is measured
    // against A4 instead of Legal.
    reply[38] = 0x04;
    reply[39] = 0x0A;  // half tone without line art
    // A known sequence, BGR, so it is printed and only called suspicious; the unknown value 9 in
    // the test above is an error.
    reply[48] = 5;
    // Document status: not loaded. For a flatbed this is worth a warning.
    reply[53] = 1;
    // A4 is 297 mm or about 11.69 inches long, which makes 14031 units. 14000 is just too short.
    PutU32At(reply, 44, 14000);
    const Lines lines = inquiryDump(reply);
    EXPECT_THAT(lines,
                Contains("TRACE WARNING: INQUIRY suspicious Image Composition (Lineart is not supported)"));
    EXPECT_THAT(lines,
                Contains("TRACE ERROR: INQUIRY wrong Image Composition (Gray8 or Rgb24 is not supported)"));
    EXPECT_THAT(lines, Contains("TRACE     Color Sequence = BGR"));
    EXPECT_THAT(lines, Contains("TRACE WARNING: INQUIRY suspicious Color Sequence (not R-G-B)"));
    EXPECT_THAT(
        lines,
        Contains("TRACE WARNING: INQUIRY suspicious Document Status (Not Loaded for Flatbed scanner)"));
    EXPECT_THAT(lines, Contains("TRACE ERROR: INQUIRY wrong Max Window Length (A4 does not fit: 14000 bu)"));
    // Without a feeder the dump has no line with the model's feeder length.
    EXPECT_THAT(lines, Not(Contains("TRACE     Max ADF length = 16800")));
}

TEST_F(InquiryDump, ReplyWithoutMessageCodeIsNotDumped) {
    std::vector<uint8_t> inquiry = scanemu::buildInquiryReply(model, true);
    // Only the dump depends on the message code. dumpOf() still expects the read to succeed and
    // the capabilities to be filled.
    inquiry[3] = 0;
    std::vector<uint8_t> extended = scanemu::buildExtendedInquiryReply(model);
    extended[6] = 0;
    EXPECT_TRUE(dumpOf(inquiry, extended, "CheckAndDumpInquiryResponse").empty());
    EXPECT_TRUE(dumpOf(inquiry, extended, "CheckAndDumpExtendedInquiryResponse").empty());
}

TEST_F(InquiryDump, ExtendedReplyComplaints) {
    const struct {
        const char* what;
        // Offset and new value of each byte changed in an otherwise sound extended reply.
        std::vector<std::pair<int, uint8_t>> bytes;
        // Lines that must appear, in whatever order. The level is part of the text: a bad
        // threshold is an ERROR with mixed rotation on and a WARNING with it off.
        Lines present;
        // Lines that must not appear, which shows that a complaint depends on its condition.
        // Threshold value 6 is refused under mixed rotation, while 8 (_1200x1200) passes.
        Lines absent;
    } cases[] = {
        {"values beyond their ranges",
         {{9, 201}, {10, 250}, {11, 9}, {13, 101}, {14, 3}, {31, 6}},
         {"INFO     Brightness = 201", "WARN ERROR: EXTENDED INQUIRY wrong brightness: 201",
          "WARN ERROR: EXTENDED INQUIRY wrong contrast: 250",
          "WARN ERROR: EXTENDED INQUIRY wrong blur/sharpness: 9",
          "WARN ERROR: EXTENDED INQUIRY wrong background removal: 101",
          "INFO     Support Rotation = MIXED_ROTATION",
          "WARN ERROR: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!",
          "INFO     Encryption mode = _AES_128"},
         {"WARN ERROR: EXTENDED INQUIRY wrong current orientation!"}},
        {"upright without rotation, a threshold without mixed rotation, unknown encryption",
         {{14, 0}, {15, 1}, {31, 7}, {17, 7}, {44, 1}},
         {"INFO     Current Orientation = UPRIGHT", "WARN ERROR: EXTENDED INQUIRY wrong current orientation!",
          "WARN WARNING: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!",
          "INFO     Color Mixed Rotation Th  = _600x600", "INFO     Encryption mode = UNKNOWN",
          "WARN ERROR: EXTENDED INQUIRY unknown encryption mode!", "INFO     DRQM mode support      = Yes"},
         {"WARN ERROR: EXTENDED INQUIRY wrong brightness: 100"}},
        {"sound values",
         {{14, 3}, {31, 8}, {17, 1}},
         {"INFO EXTENDED INQUIRY DUMP", "INFO     Encryption mode = AES_256",
          "INFO     Mixed Rotation Threshold = _1200x1200", "INFO     DRQM mode support      = No"},
         {"WARN ERROR: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!",
          "WARN WARNING: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp() has to follow at once, because the framework tears the fixture down once more
        // after the last case.
        LogCapture::TearDown();  // a fresh log for each case
        LogCapture::SetUp();
        std::vector<uint8_t> extended = scanemu::buildExtendedInquiryReply(model);
        for (const auto& [at, value] : c.bytes) extended[at] = value;
        const Lines lines =
            dumpOf(scanemu::buildInquiryReply(model, true), extended, "CheckAndDumpExtendedInquiryResponse");
        for (const std::string& line : c.present) EXPECT_THAT(lines, Contains(line));
        for (const std::string& line : c.absent) EXPECT_THAT(lines, Not(Contains(line)));
    }
}

}  // namespace
}  // namespace capstest
