/*
 * Talks to a running emulator through a raw client and checks the bytes that come back: how
 * commands are cut out of the stream, what the inquiry and window replies hold, and how configured
 * faults alter, delay or cut off a reply. Command order matters, because fault rules count the
 * occurrences of their own command and the emulator keeps its reservation, window and sheets
 * between commands. The emulator's log is the second source of evidence, for command names,
 * violations and disconnects.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "emulator/EmulatorFixture.h"

namespace emutest {
namespace {

using scanemu::LogEntry;

// Matches a substring, so a case has to give only the telling part of a violation and not its full
// text.
bool anyViolationContains(const std::vector<std::string>& all, const std::string& needle) {
    for (const auto& v : all) {
        if (v.find(needle) != std::string::npos) return true;
    }
    return false;
}

TEST_F(EmulatorTest, FramingFindsCommandsAndReportsWhatTheHostGotWrong) {
    startEmulator();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t replySize;       // 0: no reply expected
        const char* violation;  // nullptr: none expected
    };
    // Byte 3 is the length byte, which RESERVE expects to be 0x00. The command is still answered;
    // the mismatch only shows up as a violation.
    std::vector<uint8_t> badLength = command(0x16);
    badLength[3] = 0x05;
    // One of the stray bytes is 0x1B, yet all three are expected to be counted as skipped, so that
    // value alone does not begin a command.
    std::vector<uint8_t> garbage = {0x00, 0x1B, 0xFF};
    for (uint8_t b : command(0x12)) garbage.push_back(b);
    std::vector<uint8_t> dirtyPadding = command(0x13, 255);
    dirtyPadding[100] = 1;
    const Case cases[] = {
        {"clean RESERVE", command(0x16), 32, nullptr},
        {"wrong length byte", badLength, 32, "length byte 0x05, expected 0x00"},
        {"bytes before the start code", garbage, 70, "3 byte(s) before the start code"},
        {"non-zero padding", dirtyPadding, 255, "byte 100 is 0x01"},
        {"unknown command", command(0x7E), 0, "unknown command code 0x7E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One emulator serves all the rows, so the log is emptied to keep violations of an earlier
        // row out of this one.
        emulator_->log().clear();
        auto client = connectClient();
        ASSERT_TRUE(client->send(c.bytes));
        // When no reply is expected, one byte is requested and the wait is cut to 200 ms: any byte
        // at all would fail the size check, and silence costs little time.
        std::vector<uint8_t> reply = client->receive(c.replySize ? c.replySize : 1, c.replySize ? 2000 : 200);
        EXPECT_EQ(reply.size(), c.replySize ? c.replySize : 0u);
        if (c.replySize) {
            EXPECT_EQ(reply.at(0), 0xA8);
        }
        // The stream stays in step: the next command is answered.
        EXPECT_EQ(client->exchange(command(0x12), 70).size(), 70u);
        const auto violations = emulator_->log().violations();
        if (c.violation) {
            EXPECT_TRUE(anyViolationContains(violations, c.violation)) << logText();
        } else {
            EXPECT_TRUE(violations.empty()) << logText();
        }
    }
}

TEST_F(EmulatorTest, CommandWrittenInPiecesIsOneCommand) {
    startEmulator();
    auto client = connectClient();
    ASSERT_EQ(client->exchange(command(0x16), 32).size(), 32u);
    std::vector<uint8_t> sw = setWindowCommand(WindowRequest{});
    // The cuts fall at awkward places. The first piece, bytes 0 to 2, stops before the length
    // byte, and the second, bytes 3 to 10, stops in the middle of the height field at 9 to 12. The
    // last piece carries the rest.
    for (size_t at : {0, 3, 11}) {
        size_t end = at == 11 ? sw.size() : (at == 0 ? 3 : 11);
        ASSERT_TRUE(client->send(std::vector<uint8_t>(sw.begin() + at, sw.begin() + end)));
        // The pause makes it likely that the pieces arrive as separate reads, since TCP may join
        // writes that follow closely on each other.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<uint8_t> reply = client->receive(32);
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(reply[3], 0x30);
    EXPECT_EQ(emulator_->log().commandNames(), (std::vector<std::string>{"RESERVE", "SET WINDOW"}));
    EXPECT_TRUE(emulator_->log().violations().empty()) << logText();
}

TEST_F(EmulatorTest, InquiryRepliesCarryTheModel) {
    scanemu::EmulatorConfig config;
    config.model.vendor = "ACME";
    config.model.product = "Scan 7";
    config.model.resolutions = 0xA1133;
    config.model.maxWidth = 10250;
    config.model.maxFlatbedLength = 14100;
    config.model.flatbedAlignment = 2;
    config.model.adfGrayResolutions = 0x0155;
    config.model.defaultUiResolution = 7;
    // A raw byte setting goes straight to an offset in the extended reply, here checked as ext[17]
    // below.
    config.model.extendedInquiryBytes[17] = 1;
    startEmulator(config);
    auto client = connectClient();

    std::vector<uint8_t> inq = client->exchange(command(0x12), 70);
    ASSERT_EQ(inq.size(), 70u);
    // The length byte counts what follows it: 70 bytes minus the first 3 give 67. In the extended
    // reply the length is four bytes wide and ends at index 5, so 255 minus 6 gives 249.
    EXPECT_EQ(std::vector<uint8_t>(inq.begin(), inq.begin() + 4), (std::vector<uint8_t>{0xA8, 0, 67, 0x10}));
    // Vendor and product are joined by one space, 11 characters in all. The explicit length 12
    // keeps the zero byte after them in the comparison, which a plain string literal would drop.
    EXPECT_EQ(std::string(inq.begin() + 4, inq.begin() + 16), std::string("ACME Scan 7\0", 12));
    EXPECT_EQ(inq[36], 0x11);
    EXPECT_EQ(inq[37], 0x33);
    EXPECT_EQ(inq[55], 0x0A);
    EXPECT_EQ(be32(inq, 40), 10250u);
    EXPECT_EQ(inq[53], 2) << "feeder sheets make the document status LOADED";
    EXPECT_EQ(inq[54], 2);
    EXPECT_EQ(be32(inq, 60), 14100u);
    EXPECT_EQ(inq[68], 0x19);

    std::vector<uint8_t> ext = client->exchange(command(0x13, 255), 255);
    ASSERT_EQ(ext.size(), 255u);
    EXPECT_EQ(ext[0], 0xA8);
    EXPECT_EQ(ext[1], 0);
    EXPECT_EQ(be32(ext, 2), 249u);
    EXPECT_EQ(ext[6], 0x10);
    EXPECT_EQ(ext[9], 100);
    EXPECT_EQ(ext[11], 4);
    EXPECT_EQ(ext[17], 1);
    EXPECT_EQ(be16(ext, 35), 0x0155);
    EXPECT_EQ(ext[43], 7);
}

TEST_F(EmulatorTest, SetWindowAnswersTheGeometryItImplies) {
    scanemu::EmulatorConfig config;
    config.model.sensorVendorId = 0x42;
    startEmulator(config);
    auto client = connectClient();
    ASSERT_EQ(client->exchange(command(0x16), 32),
              (std::vector<uint8_t>{0xA8, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0,    0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    struct Case {
        WindowRequest w;
        uint32_t lines, pixels;
        uint8_t source, compression;
    };
    // Window sizes are in 1/1200 inch, so pixels are size * dpi / 1200. A width of 10200 gives
    // 2550 at 300 dpi, and 637.5 at 75 dpi, which is expected as 638. The source in the reply is 0
    // for the flatbed and 1 for both feeder codes, 0x20 and 0x11.
    const Case cases[] = {
        // 8.5 x 11 in at 300 dpi, grey asking for lossy JPEG.
        {{10200, 13200, 5, 5, 3, 6, 0x40}, 3300, 2550, 0, 6},
        // 75 dpi (code 0), line art asking for JPEG: not for line art, so none.
        {{10200, 13200, 0, 0, 0, 6, 0x20}, 825, 638, 1, 0},
        // 600 x 300 dpi from the feeder, line art with JBIG.
        {{6000, 1200, 7, 5, 0, 4, 0x11}, 300, 3000, 1, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> r = client->exchange(setWindowCommand(c.w), 32);
        ASSERT_EQ(r.size(), 32u);
        EXPECT_EQ(r[1], 0);
        EXPECT_EQ(r[3], 0x30);
        EXPECT_EQ(r[6], c.source);
        EXPECT_EQ(be32(r, 8), c.lines);
        EXPECT_EQ(be32(r, 12), c.pixels);
        EXPECT_EQ(r[17], c.compression);
        EXPECT_EQ(r[18], 0x42);
    }
    // A window beyond the flatbed's length is refused with INVALID_AREA.
    std::vector<uint8_t> r = client->exchange(setWindowCommand({10200, 20000, 5, 5, 3, 0, 0x40}), 32);
    EXPECT_EQ(r[1], 2);
    // Byte 3 tells the two reply forms apart: 0x30 comes with window parameters, while 0x20 comes
    // with a 16-bit state at bytes 4 and 5.
    EXPECT_EQ(r[3], 0x20);
    EXPECT_EQ(be16(r, 4), 0x0200);
}

TEST_F(EmulatorTest, ReplyFaultsChangeTheReplyAndStopTheCommandsEffect) {
    scanemu::EmulatorConfig config;
    // With a single sheet loaded, a refused OBJECT POSITION that still took it would leave nothing
    // for the second attempt.
    config.model.feederSheets = 1;
    std::string error;
    ASSERT_TRUE(
        scanemu::parseConfigText("fault RESERVE #1-2 status=BUSY\n"
                                 "fault OBJECT_POSITION #1 state=BANKNOTE|WARMING_UP\n"
                                 "fault INQUIRY #1 start=0x55 length=30\n"
                                 "fault READ #1 size=0x40000001 vsize=0xFFFF\n"
                                 "fault SET_WINDOW #1 pixels_add=25 compression=9\n"
                                 "fault CHECK_START_EVENT #1 status=BUSY byte.10=5\n",
                                 config, error))
        << error;
    startEmulator(config);
    auto client = connectClient();

    std::vector<uint8_t> inq = client->exchange(command(0x12), 70);
    EXPECT_EQ(inq[0], 0x55);
    EXPECT_EQ(inq[2], 30);
    EXPECT_EQ(client->exchange(command(0x12), 70)[0], 0xA8) << "only the first INQUIRY";

    // The range #1-2 covers two refusals with BUSY, 8; the third RESERVE is past it and is
    // granted, which the following SET WINDOW builds on.
    EXPECT_EQ(client->exchange(command(0x16), 32)[1], 8);
    EXPECT_EQ(client->exchange(command(0x16), 32)[1], 8);
    EXPECT_EQ(client->exchange(command(0x16), 32)[1], 0);

    WindowRequest w;
    w.source = 0x20;
    std::vector<uint8_t> params = client->exchange(setWindowCommand(w), 32);
    // 1200 units at 100 dpi are 100 pixels, and pixels_add=25 makes them 125.
    EXPECT_EQ(be32(params, 12), 125u);
    EXPECT_EQ(params[17], 9);

    std::vector<uint8_t> op = client->exchange(command(0x31), 32);
    EXPECT_EQ(op[1], 2);
    EXPECT_EQ(op[3], 0x20);
    EXPECT_EQ(be16(op, 4), 0x1080);
    EXPECT_EQ(emulator_->device().feederSheets(), 1u) << "a refused OBJECT POSITION takes no sheet";
    op = client->exchange(command(0x31), 32);
    EXPECT_EQ(op[1], 0);
    EXPECT_EQ(be16(op, 4), 0x0001);

    std::vector<uint8_t> read = client->exchange(command(0x28), 32);
    EXPECT_EQ(read[3], 0x81) << "one block of 50 lines";
    // Only the announced size is checked. No READ IMAGE follows, so the test never tries to fetch
    // that many bytes.
    EXPECT_EQ(be32(read, 4), 0x40000001u);
    EXPECT_EQ(be16(read, 8), 0xFFFF);
    const auto pages = emulator_->sentPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].layout.width, 125u) << "the page follows the counts the scanner announced";
    // Raw bytes go in last: a BUSY start-event reply that still names a start-event code.
    std::vector<uint8_t> busy = client->exchange(command(0x20, 255), 255);
    EXPECT_EQ(busy[1], 8);
    EXPECT_EQ(be16(busy, 9), 5);
}

TEST_F(EmulatorTest, TransportFaults) {
    scanemu::EmulatorConfig config;
    std::string error;
    // Each rule is tied to one occurrence, so the five INQUIRYs below must stay in this order. The
    // rule that closes the connection comes last because nothing can be sent after it.
    ASSERT_TRUE(
        scanemu::parseConfigText("fault INQUIRY #1 split\n"
                                 "fault INQUIRY #2 short=5\n"
                                 "fault INQUIRY #3 delay_ms=400\n"
                                 "fault INQUIRY #4 silent\n"
                                 "fault INQUIRY #5 close_after=10\n",
                                 config, error))
        << error;
    startEmulator(config);
    auto client = connectClient();

    std::vector<uint8_t> whole = client->exchange(command(0x12), 70);
    EXPECT_EQ(whole.size(), 70u) << "one-byte writes still make the whole reply";

    ASSERT_TRUE(client->send(command(0x12)));
    // The remaining 65 bytes never come, so receive returns the 5 it has when its 300 ms are over.
    // The connection stays open for the next command.
    EXPECT_EQ(client->receive(70, 300).size(), 5u);

    ASSERT_TRUE(client->send(command(0x12)));
    // The first wait of 200 ms ends inside the 400 ms delay. The second receive then picks up the
    // same reply, without another INQUIRY being sent.
    EXPECT_TRUE(client->receive(70, 200).empty()) << "nothing before the delay";
    EXPECT_EQ(client->receive(70, 2000).size(), 70u);

    ASSERT_TRUE(client->send(command(0x12)));
    EXPECT_TRUE(client->receive(1, 300).empty());

    ASSERT_TRUE(client->send(command(0x12)));
    EXPECT_EQ(client->receive(70, 2000).size(), 10u);
    // The client can see the end of the stream before the emulator has logged the disconnect, so
    // the test waits for the entry instead of reading the log at once.
    EXPECT_TRUE(emulator_->log().waitFor(
        [](const std::vector<LogEntry>& all) {
            // The log may hold no entries when this runs, and back() on an empty vector is
            // undefined.
            return !all.empty() && all.back().kind == LogEntry::Kind::Disconnected;
        },
        std::chrono::seconds(2)));
}

}  // namespace
}  // namespace emutest
