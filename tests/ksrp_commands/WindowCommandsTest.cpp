/*
 * Drives the plain and the extended window command through the protocol object and checks the
 * bytes sent, the result returned and the records logged. A scripted reply is queued first, then
 * the command is run, and only then are the sent bytes and the log examined. Within a test the log
 * keeps growing, so counts of records cover all calls made so far, while scanner.commands is
 * cleared where a count per call is wanted. The last test needs no device and checks the code
 * tables alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"
#include "ProtocolFixture.h"

namespace ksrptest {
namespace {

using namespace KestrinFramework::KSRPSDK::Inner;
using KestrinFramework::KSRPSDK::KSRPFIX;
using ::testing::ElementsAre;

typedef KSRPStatusCode St;
typedef KSRPMsgCode Msg;

// Letter size at 300 dpi: 2550 x 3300 pixels expected.
KSRPSetWndCommand LetterAt300() {
    KSRPSetWndCommand cmd;
    // Sizes are in 1/1200 inch: 10200 is 8.5 inches and 13200 is 11, so 300 dpi gives 8.5 * 300 =
    // 2550 and 11 * 300 = 3300.
    cmd.setWindowSize(10200, 13200);
    cmd.setResolutionCodes(KSRPWindowResolution::CodeOf(300), KSRPWindowResolution::CodeOf(300));
    cmd.setOffset(KSRPFIX(0, 5), KSRPFIX(1, 50));
    cmd.setImageComposition(KSRPSetWndCommand::RGB);
    cmd.setCompression(KSRPCompression::JPEG_LOSSY);
    cmd.setImageOptions(0x01 | 0x04 | 0x10 | 0x80);
    cmd.setBrightness(KSRPBrightness::EXT_NORMAL);
    cmd.setDocumentSource(KSRPSetWndCommand::ADF);
    cmd.setPageCount(3);
    return cmd;
}

Bytes Params(uint32_t pixels, uint32_t lines, uint8_t compression = 6, uint8_t source = 1,
             uint8_t mirror = 0) {
    Bytes bytes = ShortReply(St::GOOD, Msg::PARAMS);
    bytes[6] = source;
    // The reply holds the lines before the pixels, the reverse of this function's arguments.
    PutU32(bytes, 8, lines);
    PutU32(bytes, 12, pixels);
    bytes[16] = mirror;
    bytes[17] = compression;
    bytes[18] = 42;
    return bytes;
}

class WindowCommandsTest : public ProtocolFixture {
protected:
    KSRPRes::E setWindow(const Bytes& reply) {
        // Queues one reply, used by the first write. If the protocol sends the command again, the
        // standing answer serves it, or an empty one when none is set.
        scanner.answer(Answer(reply));
        const KSRPSetWndCommand cmd = LetterAt300();
        return protocol.setParameters(cmd, response);
    }
    std::vector<LogRecord> protocolRecords() const {
        std::vector<LogRecord> out;
        for (const LogRecord& r : records())
            if (r.logger == "KF_KSRP_SDK") out.push_back(r);
        return out;
    }
    // Records of the given level whose text starts with the prefix.
    int count(const std::string& level, const std::string& prefix) const {
        int n = 0;
        for (const LogRecord& r : protocolRecords())
            if (r.level == level && r.text.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    KSRPSetWndResponse response;
};

TEST_F(WindowCommandsTest, CommandBytesAndTheirDump) {
    EXPECT_EQ(setWindow(Params(2550, 3300)), KSRPRes::SUCCESS);
    // Sizes go out as four bytes, high byte first: 10200 is 00 00 27 D8 and 13200 is 00 00 33 90.
    // The two 5s after them are the code for 300 dpi, then 0, 5, 1, 50 are the offsets in inches
    // and hundredths. 0x95 is the four image option bits together.
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x24, 0x13, 0x30, 0, 0, 0x27, 0xD8, 0, 0, 0x33,
                                                 0x90, 5, 5, 0, 5, 1, 50, 5, 6, 0x95, 21, 0x20, 3));
    EXPECT_TRUE(
        logged("SET WINDOW PARAMETERS: SET  \n   window offset in inches:[0.05, 1.50]\n"
               "   window size in inches:  [8.50, 11.00]\n   window size in pixels:  [2550, 3300]\n"
               "   resolution X:           _300\n   resolution Y:           _300\n"
               "   image composition:      RGB\n   source type:            ADF\n"
               "   quality:                QUALITY\n   CMS:                    SATURATION\n"
               "   background removal:     OFF\n   descreen:               ON\n"
               "   fringe removal:         OFF\n   fw image mode:          TEXT\n"
               "   brightness:             EXT_NORMAL\n   compression:            JPEG_LOSSY"));
    EXPECT_TRUE(
        logged("SET WINDOW PARAMETERS: RECEIVED  \n   mirror:                 NO_MIRROR\n"
               "   document source:        ADF\n   compression:            JPEG_LOSSY\n"
               "   sensor vendor ID:       42"));
    EXPECT_EQ(count("INFO", "SUCCESS: SET WINDOW PARAMETERS"), 1);
    EXPECT_EQ(response.horizontalPixels(), 2550u);
    EXPECT_EQ(response.sensorVendorId(), 42);
}

TEST_F(WindowCommandsTest, PixelCountsAgainstTheWindow) {
    // Against 2550 pixels, 30 too many is 1.18 % and 50 too few is 1.96 %, both accepted with a
    // warning; 60 too many is 2.35 % and refused. Lines follow the same pattern: 40 over 3300 is
    // 1.21 %, 100 over is 3.03 %. A size of 1 is refused with a message of its own. In the last
    // row 42949673 * 100 is 2^32 + 4, which cut to 32 bits would be 4 and look like a near match.
    const struct {
        uint32_t pixels;
        uint32_t lines;
        KSRPRes::E result;
        const char* level;
        const char* message;
    } cases[] = {
        {2575, 3300, KSRPRes::SUCCESS, nullptr, nullptr},  // 0.98 % off: silent
        {2580, 3300, KSRPRes::SUCCESS, "WARN",
         "WARNING: SET WINDOW PARAMETERS rough Horizontal Pixel Size (2580 ~ 2550)"},
        {2610, 3300, KSRPRes::PROTOCOL_ERROR, "ERROR",
         "ERROR: SET WINDOW PARAMETERS wrong Horizontal Pixel Size (2610 != 2550)"},
        {2500, 3300, KSRPRes::SUCCESS, "WARN",
         "WARNING: SET WINDOW PARAMETERS rough Horizontal Pixel Size (2500 ~ 2550)"},
        {1, 3300, KSRPRes::PROTOCOL_ERROR, "ERROR",
         "ERROR: SET WINDOW PARAMETERS Wrong Horizontal Pixel Size (1)"},
        {2550, 1, KSRPRes::PROTOCOL_ERROR, "ERROR",
         "ERROR: SET WINDOW PARAMETERS wrong Vertical Pixel Size (1)"},
        {2550, 3400, KSRPRes::PROTOCOL_ERROR, "ERROR",
         "ERROR: SET WINDOW PARAMETERS wrong Vertical Size (3400 != 3300)"},
        {2550, 3340, KSRPRes::SUCCESS, "WARN",
         "WARNING: SET WINDOW PARAMETERS rough Vertical Pixel Size (3340 ~ 3300)"},
        // Far enough off that the difference times 100 passes 2^32: still an error.
        {2550 + 42949673, 3300, KSRPRes::PROTOCOL_ERROR, "ERROR",
         "ERROR: SET WINDOW PARAMETERS wrong Horizontal Pixel Size (42952223 != 2550)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(setWindow(Params(c.pixels, c.lines)), c.result);
        if (c.message) {
            // Exactly one, though the log still holds the earlier rows: no two rows share a
            // message.
            EXPECT_EQ(count(c.level, c.message), 1) << ::testing::PrintToString(texts());
        }
        if (c.result != KSRPRes::SUCCESS) {
            // This summary has the same text for each refused row, so the count grows and only a
            // lower bound can be asked.
            EXPECT_GE(count("INFO", "ERROR: SET WINDOW PARAMETERS [PROTOCOL_ERROR]"), 1);
        }
    }
    // The rows for 2580, 2500 and 3340 give the three; a warning for the silent 2575 row would
    // make it four.
    EXPECT_EQ(count("WARN", "WARNING: SET WINDOW PARAMETERS rough"), 3);
}

TEST_F(WindowCommandsTest, UnknownResolutionCodesCountAs75Dpi) {
    for (uint8_t code : {0, 3, 14}) {
        scanner.answer(Answer(Params(638, 825)));  // 8.50 x 11.00 inches at 75 dpi
        KSRPSetWndCommand cmd = LetterAt300();
        cmd.setResolutionCodes(code, code);
        EXPECT_EQ(protocol.setParameters(cmd, response), KSRPRes::SUCCESS) << int(code);
    }
    // Had a code been taken for another resolution, the 638 x 825 reply would have been far off
    // the expected size.
    EXPECT_EQ(count("WARN", "WARNING"), 0);
    EXPECT_EQ(KSRPWindowResolution::CodeOf(75), 0);
    // The codes don't rise with the resolution, 100 dpi being 10 and 150 being 2, so both
    // directions are checked pair by pair.
    const uint32_t dpis[] = {100, 150, 200, 300, 600, 1200, 2400, 4800, 9600};
    const uint8_t codes[] = {10, 2, 9, 5, 7, 8, 11, 12, 13};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(KSRPWindowResolution::CodeOf(dpis[i]), codes[i]);
        EXPECT_EQ(KSRPWindowResolution::DpiOf(codes[i]), dpis[i]);
    }
}

TEST_F(WindowCommandsTest, OddReplyFieldsAreLoggedOnly) {
    // Compression 5 has a name but isn't one expected in this reply: a warning, and the call still
    // succeeds.
    EXPECT_EQ(setWindow(Params(2550, 3300, 5)), KSRPRes::SUCCESS);
    EXPECT_EQ(count("WARN",
                    "WARNING: SET WINDOW PARAMETERS suspicious Compression Type: 'JPEG_LOSSLESS' (not "
                    "Uncompressed nor JBIG nor Lossy JPEG)"),
              1);
    EXPECT_EQ(setWindow(Params(2550, 3300, 9)), KSRPRes::SUCCESS);
    EXPECT_EQ(count("ERROR", "ERROR: SET WINDOW PARAMETERS wrong Compression Type (UNSUPPORTED)"), 1);
    EXPECT_EQ(setWindow(Params(2550, 3300, 4, 2, 3)), KSRPRes::SUCCESS);
    // The text begins with ERROR but the record's level is WARN, and count() matches on both.
    EXPECT_EQ(count("WARN", "ERROR: SET WINDOW PARAMETERS wrong Document Source (UNSUPPORTED)"), 1);
    EXPECT_EQ(count("WARN", "ERROR: SET WINDOW PARAMETERS wrong Image Mirror value (UNSUPPORTED)"), 1);
    EXPECT_TRUE(
        logged("SET WINDOW PARAMETERS: RECEIVED  \n   mirror:                 UNSUPPORTED\n"
               "   document source:        UNSUPPORTED\n   compression:            JBIG\n"
               "   sensor vendor ID:       42"));
}

TEST_F(WindowCommandsTest, StateAndMessageReplies) {
    // Status and state decide together: 0x0010 succeeds with GOOD and gives NO_DOCUMENT with
    // CHECK_CONDITION. The last column is how many times the command is sent. Only the warming up
    // row, 0x0080, has it sent again, and the second reply settles the result.
    const struct {
        const char* what;
        Bytes reply;
        KSRPRes::E result;
        int commands;
    } cases[] = {
        {"good state", ShortReply(St::GOOD, Msg::STATE, 0x0010), KSRPRes::SUCCESS, 1},
        {"state without counted bits", ShortReply(St::GOOD, Msg::STATE, 0x4000), KSRPRes::PROTOCOL_ERROR, 1},
        {"no document", ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0010), KSRPRes::NO_DOCUMENT, 1},
        {"quota", ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x2000), KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 1},
        {"warming up waits", ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0080), KSRPRes::SUCCESS, 2},
        {"no code", ShortReply(St::GOOD, Msg::NO_CODE), KSRPRes::SUCCESS, 1},
        {"wrong message", ShortReply(St::GOOD, Msg::LINK_BLOCK), KSRPRes::PROTOCOL_ERROR, 1},
        {"device cancel", ShortReply(St::CANCEL, Msg::NO_CODE), KSRPRes::CANCEL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scanner.commands.clear();
        scanner.answer(Answer(c.reply));
        // Gives a second send a good reply, so a row that repeated the command by mistake would
        // show up in the command count.
        scanner.always(Answer(Params(2550, 3300)));
        const KSRPSetWndCommand cmd = LetterAt300();
        EXPECT_EQ(protocol.setParameters(cmd, response), c.result);
        EXPECT_EQ(static_cast<int>(scanner.commands.size()), c.commands);
    }
    EXPECT_EQ(
        count("ERROR", "ERROR: SET WINDOW PARAMETERS wrong Scanner State Code (0x4000) [PROTOCOL_ERROR]"), 1);
    EXPECT_EQ(count("ERROR", "ERROR: SET WINDOW PARAMETERS wrong Message Code (LINK_BLOCK)"), 1);
    EXPECT_EQ(count("INFO", "ERROR: SET WINDOW PARAMETERS [NO_DOCUMENT]"), 1);
    EXPECT_EQ(count("INFO", "ERROR: SET WINDOW PARAMETERS [CANCEL]"), 1);
}

TEST_F(WindowCommandsTest, WindowEndsAndRefusals) {
    // The state doesn't clear: the first reply comes from the queue and the standing one repeats
    // it, so sending again can't end in success. 0x0400 then comes out as BUSY, 0x0002 as
    // PROTOCOL_ERROR.
    scanner.always(Answer(ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0400)));
    EXPECT_EQ(setWindow(ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0400)), KSRPRes::BUSY);
    scanner.always(Answer(ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0002)));
    EXPECT_EQ(setWindow(ShortReply(St::CHECK_CONDITION, Msg::STATE, 0x0002)), KSRPRes::PROTOCOL_ERROR);
    // The callback now refuses at once, so nothing is written and the queued reply stays unused.
    callback.allowed = 0;
    scanner.commands.clear();
    EXPECT_EQ(setWindow(Params(2550, 3300)), KSRPRes::CANCEL);
    EXPECT_TRUE(scanner.commands.empty());
    EXPECT_EQ(count("INFO", "WARNING: SET WINDOW PARAMETERS canceled by callback [CANCEL]"), 1);
    EXPECT_EQ(count("INFO", "ERROR: SET WINDOW PARAMETERS [CANCEL]"), 1);
}

TEST_F(WindowCommandsTest, ExtendedWindow) {
    KSRPExtendedSetWndCommand cmd;
    cmd.setTimeoutProtocol(true);
    cmd.setOrientation(1);
    cmd.setScanRawMode(1);
    cmd.setDrqmMode(true);
    scanner.answer(Answer(LongReply(St::GOOD, Msg::NO_CODE)));
    EXPECT_EQ(protocol.extendedSetParameters(cmd), KSRPRes::SUCCESS);
    // A reference into the commands vector: sending another command may move the elements, so it
    // is used only before the next one.
    const Bytes& sent = scanner.commands[0];
    // Has to stop the test on a wrong size, since the checks below step eleven bytes into the
    // command.
    ASSERT_EQ(sent.size(), 255u);
    EXPECT_THAT(Bytes(sent.begin(), sent.begin() + 11),
                ElementsAre(0x1B, 0xA8, 0x25, 0xFB, 1, 0, 1, 1, 0, 0, 1));
    EXPECT_EQ(std::count(sent.begin() + 11, sent.end(), 0), 244);
    EXPECT_TRUE(
        logged("SET EXTENDED WINDOW PARAMETERS: SET \n        support timeout protocol: YES\n"
               "        doc orientation:          UPRIGHT\n        scan raw mode:            RAW_DATA\n"));
    EXPECT_TRUE(logged("SUCCESS: SET EXTENDED WINDOW PARAMETERS"));

    // A state failure is returned without a message of its own.
    const size_t before = protocolRecords().size();
    scanner.answer(Answer(LongReply(St::CHECK_CONDITION, Msg::STATE, 0x0100)));
    EXPECT_EQ(protocol.extendedSetParameters(KSRPExtendedSetWndCommand()), KSRPRes::LOCKED);
    const auto after = protocolRecords();
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().text.compare(0, 36, "SET EXTENDED WINDOW PARAMETERS: SET "), 0);
    EXPECT_NE(after.back().text.find("NO\n"), std::string::npos);

    // PARAMS, the normal reply to the plain window command, is a wrong message here; NO_CODE or a
    // good state is what succeeds.
    const struct {
        Bytes reply;
        KSRPRes::E result;
    } cases[] = {
        {LongReply(St::GOOD, Msg::STATE, 0x0020), KSRPRes::SUCCESS},
        {LongReply(St::CHECK_CONDITION, Msg::STATE, 0x8000), KSRPRes::PROTOCOL_ERROR},
        {LongReply(St::GOOD, Msg::PARAMS), KSRPRes::PROTOCOL_ERROR},
        {LongReply(St::CANCEL, Msg::NO_CODE), KSRPRes::CANCEL},
    };
    for (const auto& c : cases) {
        scanner.answer(Answer(c.reply));
        EXPECT_EQ(protocol.extendedSetParameters(cmd), c.result);
    }
    EXPECT_TRUE(logged("ERROR: SET EXTENDED WINDOW PARAMETERS wrong Message Code (PARAMS)"));
    EXPECT_TRUE(logged("WARNING: SET EXTENDED WINDOW PARAMETERS operation canceled by device"));
}

TEST(WindowCodesTest, ResolutionListInTableOrder) {
    // Each name is followed by a space, the last one too, and 0x100000, a bit without a name, adds
    // nothing.
    EXPECT_EQ(KSRPResolutionMxN::toStringEx(0x1003), "_75x75 _100x100 _150x150 ");
    EXPECT_EQ(KSRPResolutionMxN::toStringEx(0), "");
    EXPECT_EQ(KSRPResolutionMxN::toStringEx(0x100000), "");
    EXPECT_EQ(KSRPResolutionMxN::toStringEx(0x80000 | 0x2000 | 0x800 | 0x8),
              "_196x203 _1200x1200 _2400x600 _9600x9600 ");
    // Compression 7 and 8 give different texts, UNSUPPORTED and UNDEFINED, while brightness 5, in
    // the gap before the EXT values, gives an empty string.
    EXPECT_STREQ(KSRPCompression::toString(7), "UNSUPPORTED");
    EXPECT_STREQ(KSRPCompression::toString(8), "UNDEFINED");
    EXPECT_STREQ(KSRPBrightness::toString(4), "LIGHTEST");
    EXPECT_STREQ(KSRPBrightness::toString(5), "");
    EXPECT_STREQ(KSRPBrightness::toString(26), "EXT_LIGHT_5");
}

}  // namespace
}  // namespace ksrptest
