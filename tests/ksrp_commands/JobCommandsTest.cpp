/*
 * Tests the scanner commands one by one, from reserving and positioning to reading, starting and
 * authentication. Test tables feed a command one reply and check the result, the number of packets
 * sent and a log line. After the header checks a command looks at the status, the message code
 * and, for a state message, the bits of the state word. The order in which bits are tested differs
 * between commands, so many cases set two bits and expect the result of the one that wins. Some
 * states make a command send again until its window ends, which shows in the packet count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "ProtocolFixture.h"

namespace ksrptest {
namespace {

using namespace KestrinFramework::KSRPSDK::Inner;
using ::testing::ElementsAre;

typedef KSRPStatusCode St;
typedef KSRPMsgCode Msg;

// Builds the reply in which a state word counts as the reason for a fault. With status GOOD the
// same word can be harmless: 0x0010 is NO_DOCUMENT here, but only a warning for RESERVE under
// GOOD.
Bytes CheckState(uint16_t state) {
    return ShortReply(St::CHECK_CONDITION, Msg::STATE, state);
}

// A command's answer to one scripted reply (then a standing READY reply, for the cases that wait).
struct StateCase {
    const char* what;
    Bytes reply;
    KSRPRes::E result;
    int commands;  // sent in all
    // A log line that must appear, or null when the case does not check the log.
    const char* message;
};

// Runs a table of replies against one command, which the test hands in as a callable. The commands
// of the last case stay recorded afterwards, so a test can still check the bytes sent.
class JobCommandsTest : public ProtocolFixture {
protected:
    // The case's reply is used up by the first send, and any further send gets the standing one.
    // The standing reply has to be one that the command accepts, or a waiting case would run to
    // the end of its window. So 1 command means the first reply settled the result, and 2 means
    // the command waited and tried again.
    void runCases(const std::vector<StateCase>& cases, const Bytes& standing,
                  const std::function<KSRPRes::E()>& command) {
        for (const StateCase& c : cases) {
            SCOPED_TRACE(c.what);
            scanner.commands.clear();
            // Drops scripted replies that the previous case did not use, which would otherwise be
            // served first here.
            scanner.answers.clear();
            scanner.answer(Answer(c.reply));
            scanner.always(Answer(standing));
            EXPECT_EQ(command(), c.result);
            EXPECT_EQ(protocol.getResult(), c.result);
            EXPECT_EQ(static_cast<int>(scanner.commands.size()), c.commands);
            if (c.message) {
                EXPECT_TRUE(logged(c.message)) << ::testing::PrintToString(texts());
            }
        }
    }
};

// Ready and warming up are tested before the faults: 0x0011 is ready (0x0001) plus no document
// (0x0010) and succeeds at once, and 0x0090 is warming up (0x0080) plus no document and is tried
// again. Among faults, 0x0060 has jam (0x0020) and cover (0x0040) and reports the jam. 0x0600 has
// area (0x0200) and busy (0x0400) and fails instead of waiting. 0xC000 contains no bit that the
// command knows, so it is a protocol error.
TEST_F(JobCommandsTest, ReserveRepliesInBitOrder) {
    const std::vector<StateCase> cases = {
        {"good, no message", ShortReply(St::GOOD, Msg::NO_CODE), KSRPRes::SUCCESS, 1, "SUCCESS: RESERVE"},
        {"good with a state", ShortReply(St::GOOD, Msg::STATE, 0x0010), KSRPRes::SUCCESS, 1,
         "WARNING: RESERVE status code is GOOD but Message Code is not No Message (0x20)"},
        {"check condition, no state", ShortReply(St::CHECK_CONDITION, Msg::INFO), KSRPRes::SUCCESS, 1,
         nullptr},
        {"ready wins over errors", CheckState(0x0011), KSRPRes::SUCCESS, 1, nullptr},
        {"warming up wins over errors", CheckState(0x0090), KSRPRes::SUCCESS, 2, nullptr},
        {"no document", CheckState(0x0010), KSRPRes::NO_DOCUMENT, 1, "ERROR: RESERVE [NO_DOCUMENT]"},
        {"jam before cover", CheckState(0x0060), KSRPRes::DOCUMENT_JAM, 1, "ERROR: RESERVE [DOCUMENT_JAM]"},
        {"locked", CheckState(0x0100), KSRPRes::LOCKED, 1, nullptr},
        {"area", CheckState(0x0200), KSRPRes::INVALID_AREA, 1, nullptr},
        {"quota", CheckState(0x2000), KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 1, nullptr},
        {"area before busy", CheckState(0x0600), KSRPRes::INVALID_AREA, 1, nullptr},
        {"busy state waits", CheckState(0x0400), KSRPRes::SUCCESS, 2, nullptr},
        {"banknote is not a reserve failure", CheckState(0x1000), KSRPRes::SUCCESS, 2, nullptr},
        {"no counted bit", CheckState(0xC00E & 0xC000), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: RESERVE wrong Scanner State Code (0xC000) [PROTOCOL_ERROR]"},
        {"device cancel", ShortReply(St::CANCEL, Msg::NO_CODE), KSRPRes::CANCEL, 1,
         "ERROR: RESERVE [CANCEL]"},
        {"in use", ShortReply(St::SCANNER_IN_USE, Msg::NO_CODE), KSRPRes::BUSY, 1, "ERROR: RESERVE [BUSY]"},
    };
    runCases(cases, CheckState(0x0001), [&] { return protocol.reserve(); });
    // All retries send this same 4-byte packet, which carries no data after its header.
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x16, 0x00));
}

// The warm-up time is sent at offset 6 in units of 10 ms, so 10 means 100 ms. The command must
// take at least 50 ms plus one retry delay before the second try succeeds.
TEST_F(JobCommandsTest, ReserveWarmUp) {
    Bytes warming = CheckState(0x0080);
    PutU16(warming, 6, 10);  // 100 ms: half of it is slept, then the retry delay
    scanner.answer(Answer(warming));
    scanner.answer(Answer(ShortReply(St::GOOD, Msg::NO_CODE)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 50 + kDelayMs);
    EXPECT_EQ(scanner.commands.size(), 2u);

    // 4501 units are 45010 ms, just over the limit of 45 seconds. The command fails at once, so
    // the total rises only from 2 to 3.
    PutU16(warming, 6, 4501);
    scanner.answer(Answer(warming));
    EXPECT_EQ(protocol.reserve(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: RESERVE wrong Warm-Up time (45010 > 45 sec) [UNKNOWN_ERROR]"));
    EXPECT_EQ(scanner.commands.size(), 3u);
}

// When the window runs out, the last state decides the result: busy (0x0400) gives BUSY, and
// 0x0002, which only makes the command wait, gives UNKNOWN_ERROR.
TEST_F(JobCommandsTest, ReserveWindowEndsWithTheLastState) {
    scanner.always(Answer(CheckState(0x0400)));
    EXPECT_EQ(protocol.reserve(), KSRPRes::BUSY);
    EXPECT_TRUE(logged("ERROR: RESERVE [BUSY]"));
    scanner.always(Answer(CheckState(0x0002)));
    EXPECT_EQ(protocol.reserve(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: RESERVE [UNKNOWN_ERROR]"));
    // Without a try, the window does not report what an earlier command left.
    scanner.always(Answer(ShortReply(St::GOOD, Msg::NO_CODE)));
    EXPECT_EQ(protocol.reserve(), KSRPRes::SUCCESS);
    protocol.setCmdWaitTimeout(0);
    scanner.commands.clear();
    EXPECT_EQ(protocol.reserve(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(scanner.commands.empty());
}

// A pass of RESERVE asks the user twice, once in its own loop and once in the exchange. Two
// permissions therefore cover exactly one send, and the loop's ask in the second pass is refused.
// The busy result of the first pass is then replaced by CANCEL.
TEST_F(JobCommandsTest, ReserveRefusedByTheCallback) {
    callback.allowed = 0;
    EXPECT_EQ(protocol.reserve(), KSRPRes::CANCEL);
    EXPECT_TRUE(scanner.commands.empty());
    EXPECT_TRUE(logged("WARNING: RESERVE canceled by callback [CANCEL]"));
    // Refused on the second pass: the first got a busy state.
    callback.allowed = 2;  // the loop's and the exchange's asks of the first pass
    scanner.always(Answer(CheckState(0x0400)));
    EXPECT_EQ(protocol.reserve(), KSRPRes::CANCEL);
    EXPECT_EQ(scanner.commands.size(), 1u);
}

// Unlike RESERVE, this command needs a state word even under GOOD: without one it is a protocol
// error, while any known bit, even no document, is a success. Banknote (0x1000) is a failure here,
// but warming up is tested first, so 0x1080 waits. 0x0800 is known yet has no result of its own,
// so the command tries again.
TEST_F(JobCommandsTest, ObjectPositionRepliesInBitOrder) {
    const std::vector<StateCase> cases = {
        {"good ready", ShortReply(St::GOOD, Msg::STATE, 0x0001), KSRPRes::SUCCESS, 1,
         "SUCCESS: OBJECT POSITION"},
        {"good with any counted state", ShortReply(St::GOOD, Msg::STATE, 0x0010), KSRPRes::SUCCESS, 1,
         nullptr},
        {"good without a state", ShortReply(St::GOOD, Msg::NO_CODE), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: OBJECT POSITION wrong Scanner State Code (0x0) [PROTOCOL_ERROR]"},
        {"no document", CheckState(0x0010), KSRPRes::NO_DOCUMENT, 1, "ERROR: OBJECT POSITION [NO_DOCUMENT]"},
        {"cover", CheckState(0x0040), KSRPRes::COVER_OPEN, 1, nullptr},
        {"warming up waits", CheckState(0x1080), KSRPRes::SUCCESS, 2, nullptr},
        {"busy waits", CheckState(0x0400), KSRPRes::SUCCESS, 2, nullptr},
        {"banknote", CheckState(0x1000), KSRPRes::BANKNOTE, 1, "ERROR: OBJECT POSITION [BANKNOTE]"},
        {"quota", CheckState(0x2000), KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 1, nullptr},
        {"unknown state waits", CheckState(0x0800), KSRPRes::SUCCESS, 2, nullptr},
        {"device cancel", ShortReply(St::CANCEL, Msg::NO_CODE), KSRPRes::CANCEL, 1,
         "WARNING: OBJECT POSITION operation canceled by device"},
        {"not supported", ShortReply(St::NOT_SUPPORT, Msg::NO_CODE), KSRPRes::NOT_SUPPORTED_BY_DEVICE, 1,
         "ERROR: OBJECT POSITION [NOT_SUPPORTED_BY_DEVICE]"},
    };
    runCases(cases, CheckState(0x0001), [&] { return protocol.objectPos(); });
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x31, 0x00));
    // The zero state word gives two messages.
    EXPECT_TRUE(logged("ERROR: OBJECT POSITION [PROTOCOL_ERROR]"));
}

// Warming up until the end of the window counts as BUSY. For 0x0002 the result is PROTOCOL_ERROR,
// where RESERVE gives UNKNOWN_ERROR for the same state.
TEST_F(JobCommandsTest, ObjectPositionWindowEnds) {
    scanner.always(Answer(CheckState(0x0080)));
    EXPECT_EQ(protocol.objectPos(), KSRPRes::BUSY);
    EXPECT_TRUE(logged("ERROR: OBJECT POSITION [BUSY]"));
    scanner.always(Answer(CheckState(0x0002)));
    EXPECT_EQ(protocol.objectPos(), KSRPRes::PROTOCOL_ERROR);
}

// Builds the header that announces an image block: the size in 4 bytes at offset 4, then the line
// count at 8 and the width at 10 in 2 bytes each.
Bytes BlockHeader(uint8_t msg, uint32_t size, uint16_t vertical, uint16_t horizontal) {
    Bytes bytes = ShortReply(St::GOOD, msg);
    PutU32(bytes, 4, size);
    PutU16(bytes, 8, vertical);
    PutU16(bytes, 10, horizontal);
    return bytes;
}

// Puts the state word where READ looks for it and zeroes the bytes at 4-5, so a command that took
// its state from there would find no bit set.
Bytes ReadState(uint8_t status, uint16_t state) {
    Bytes bytes = ShortReply(status, Msg::STATE);
    PutU16(bytes, 4, 0);
    PutU16(bytes, 12, state);
    return bytes;
}

// The size limits are tested on both sides. A block of 16 bytes that names a line count or a width
// is refused, while 17 bytes with 1 line of 17 pass; a size of 0x40000000 passes and one byte more
// is refused. An empty block without dimensions is a success. In the state word, 0x1080 waits
// because warming up is tested before banknote, and 0x0500 reports LOCKED because that bit is
// tested before busy.
TEST_F(JobCommandsTest, ReadRepliesAndBlockHeaders) {
    const std::vector<StateCase> cases = {
        {"empty link block", BlockHeader(Msg::LINK_BLOCK, 0, 0, 0), KSRPRes::SUCCESS, 1, "SUCCESS: READ"},
        {"small block with lines", BlockHeader(Msg::LINK_BLOCK, 16, 1, 0), KSRPRes::UNKNOWN_ERROR, 1,
         "ERROR: READ wrong Data Block Size (16)"},
        {"small block with width", BlockHeader(Msg::END_BLOCK, 16, 0, 1), KSRPRes::UNKNOWN_ERROR, 1, nullptr},
        {"17 bytes with sizes", BlockHeader(Msg::END_BLOCK, 17, 1, 17), KSRPRes::SUCCESS, 1, nullptr},
        {"largest block", BlockHeader(Msg::END_BLOCK, 0x40000000, 64, 100), KSRPRes::SUCCESS, 1, nullptr},
        {"too large", BlockHeader(Msg::LINK_BLOCK, 0x40000001, 64, 100), KSRPRes::UNKNOWN_ERROR, 1,
         "ERROR: READ wrong Data Block Size (1073741825)"},
        {"good no code", ShortReply(St::GOOD, Msg::NO_CODE), KSRPRes::SUCCESS, 1, nullptr},
        {"check condition no code", ShortReply(St::CHECK_CONDITION, Msg::NO_CODE), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: Protocol error: status is CHECK_CONDITION, msg is NO_CODE"},
        {"wrong message", ShortReply(St::GOOD, Msg::INFO), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: READ wrong Message Code (INFO)"},
        {"unnamed message", ShortReply(St::GOOD, 0x55), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: READ wrong Message Code ()"},
        // The state word of READ is at 12-13; 4-5 holds the zero block size.
        {"state ready", ReadState(St::CHECK_CONDITION, 0x0001), KSRPRes::SUCCESS, 1, nullptr},
        {"state zero", ReadState(St::GOOD, 0x4000), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: READ wrong Scanner State Code (0x4000) [PROTOCOL_ERROR]"},
        {"banknote", ReadState(St::CHECK_CONDITION, 0x1000), KSRPRes::BANKNOTE, 1, "ERROR: READ [BANKNOTE]"},
        {"banknote while warming up waits", ReadState(St::CHECK_CONDITION, 0x1080), KSRPRes::SUCCESS, 2,
         nullptr},
        {"locked before busy", ReadState(St::CHECK_CONDITION, 0x0500), KSRPRes::LOCKED, 1, nullptr},
        {"device cancel", ShortReply(St::CANCEL, Msg::NO_CODE), KSRPRes::CANCEL, 1,
         "WARNING: READ operation canceled by device"},
    };
    KSRPReadResponse reply;
    // The standing reply is an empty end block, which READ accepts, so a waiting case ends with
    // its second command.
    runCases(cases, BlockHeader(Msg::END_BLOCK, 0, 0, 0), [&] { return protocol.read(reply); });
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x28, 0x00));
    // These lines belong to the largest block of the table and give its sizes in decimal and in
    // hexadecimal.
    EXPECT_TRUE(
        logged("READ: Image parameters:\n    image size: 1073741824 (0x40000000)\n"
               "    vert size:  64 (0x40)\n    horz size:  100 (0x64)"));
}

TEST_F(JobCommandsTest, ReadUsesItsOwnWindow) {
    // The two windows are far apart, so the elapsed time tells which one was used: at least 150 ms
    // shows that READ waited, and less than 5000 ms shows that it did not use the general window
    // of 10000 ms.
    protocol.setCmdWaitTimeout(10000);
    protocol.setReadCmdWaitTimeout(150);
    scanner.always(Answer(ReadState(St::CHECK_CONDITION, 0x0400)));
    const auto start = std::chrono::steady_clock::now();
    KSRPReadResponse reply;
    EXPECT_EQ(protocol.read(reply), KSRPRes::BUSY);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The window is measured in whole milliseconds of the wall clock: allow for the truncation.
    EXPECT_GE(ms.count() + 2, 150);
    EXPECT_LT(ms.count(), 5000);
    EXPECT_TRUE(logged("ERROR: READ [BUSY]"));
}

// The reply to READ IMAGE is bare image data without a packet header, so no header check applies.
// The bytes go into the buffer that the caller passed in, which has to live as long as the
// response object is in use.
TEST_F(JobCommandsTest, ReadImageReadsTheAnnouncedBytesRaw) {
    Bytes block(1000);
    // The pattern begins with 0, which would fail as a start code, and neighbouring bytes differ,
    // so a shifted copy would be noticed.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    scanner.answer(Answer(block));
    Bytes buffer(1000, 0);
    KSRPReadImgResponse image(buffer.data(), 1000);
    EXPECT_EQ(protocol.readImage(image), KSRPRes::SUCCESS);
    EXPECT_EQ(buffer, block);
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x29, 0x00));
    EXPECT_TRUE(logged("SUCCESS: READ IMAGE"));

    // One byte less than announced is a failure; the image is not handed out as a shorter success.
    scanner.answer(Answer(Bytes(999, 1)));
    EXPECT_EQ(protocol.readImage(image), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: READ IMAGE [UNKNOWN_ERROR]"));
    // No callback is asked for the raw read.
    EXPECT_TRUE(callback.asked.empty());
}

// Both commands use the exchange that sends once and do not look at the message or the state word,
// so BUSY with a no-document state is still a success. NOT_SUPPORT becomes CANCEL here because its
// value 255 contains the cancel bit.
TEST_F(JobCommandsTest, AbortAndReleaseTakeAnyPassingHeader) {
    const struct {
        Bytes reply;
        KSRPRes::E result;
    } cases[] = {
        {ShortReply(St::GOOD, Msg::NO_CODE), KSRPRes::SUCCESS},
        {ShortReply(St::BUSY, Msg::STATE, 0x0010), KSRPRes::SUCCESS},
        {ShortReply(St::NOT_SUPPORT, Msg::NO_CODE), KSRPRes::CANCEL},
        {ShortReply(St::SCANNER_IN_USE, Msg::NO_CODE), KSRPRes::BUSY},
    };
    for (const auto& c : cases) {
        scanner.answer(Answer(c.reply));
        EXPECT_EQ(protocol.abort(), c.result);
        scanner.answer(Answer(c.reply));
        EXPECT_EQ(protocol.release(), c.result);
    }
    // Four replies for two commands make 8 packets, so nothing was repeated. ABORT and RELEASE
    // take turns, which puts them at index 0 and 1.
    EXPECT_EQ(scanner.commands.size(), 8u);
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x06, 0x00));
    EXPECT_THAT(scanner.commands[1], ElementsAre(0x1B, 0xA8, 0x17, 0x00));
    EXPECT_TRUE(logged("SUCCESS: ABORT"));
    EXPECT_TRUE(logged("ERROR: RELEASE [CANCEL]"));
    EXPECT_TRUE(logged("ERROR: ABORT [BUSY]"));
    EXPECT_TRUE(callback.asked.empty());
}

// The event code is a 2-byte field at offset 9 of the long reply, apart from the state word.
Bytes StartEvent(uint8_t status, uint8_t msg, uint16_t state, uint16_t code) {
    Bytes bytes = LongReply(status, msg, state);
    PutU16(bytes, 9, code);
    return bytes;
}

// This command reports and leaves the waiting to its caller. Status BUSY becomes STATUS_BUSY,
// while the busy bit of the state word becomes BUSY, and neither leads to a second send. A message
// other than NO_CODE or STATE is a protocol error under GOOD but a success under CHECK_CONDITION.
// The word 0x2400 holds quota (0x2000) and busy (0x0400), and the quota is reported.
TEST_F(JobCommandsTest, CheckStartEventReplies) {
    const struct {
        const char* what;
        Bytes reply;
        KSRPRes::E result;
        unsigned short code;
        const char* message;
    } cases[] = {
        {"started", StartEvent(St::GOOD, Msg::NO_CODE, 0, 5), KSRPRes::SUCCESS, 5,
         "SUCCESS: CHECK START EVENT"},
        {"waiting", StartEvent(St::BUSY, Msg::NO_CODE, 0, 9), KSRPRes::STATUS_BUSY, 9,
         "WARNING: CHECK START EVENT wait [STATUS_BUSY]"},
        {"good with any state", StartEvent(St::GOOD, Msg::STATE, 0x0010, 1), KSRPRes::SUCCESS, 1, nullptr},
        {"state zero", StartEvent(St::GOOD, Msg::STATE, 0x8000, 1), KSRPRes::PROTOCOL_ERROR, 1,
         "ERROR: CHECK START EVENT wrong Scanner State Code (0x8000) [PROTOCOL_ERROR]"},
        {"other message, check condition", StartEvent(St::CHECK_CONDITION, Msg::INFO, 0, 2), KSRPRes::SUCCESS,
         2, nullptr},
        {"other message, good", StartEvent(St::GOOD, Msg::PARAMS, 0, 2), KSRPRes::PROTOCOL_ERROR, 2,
         "ERROR: CHECK START EVENT wrong Message Code (PARAMS) [PROTOCOL_ERROR]"},
        {"check condition no code", StartEvent(St::CHECK_CONDITION, Msg::NO_CODE, 0, 3), KSRPRes::SUCCESS, 3,
         nullptr},
        {"quota before busy", StartEvent(St::CHECK_CONDITION, Msg::STATE, 0x2400, 0),
         KSRPRes::EXCEEDED_ACCOUNT_QUOTA, 0, "ERROR: CHECK START EVENT [EXCEEDED_ACCOUNT_QUOTA]"},
        {"busy state does not wait", StartEvent(St::CHECK_CONDITION, Msg::STATE, 0x0400, 0), KSRPRes::BUSY, 0,
         nullptr},
        {"unknown state", StartEvent(St::CHECK_CONDITION, Msg::STATE, 0x1000, 0), KSRPRes::PROTOCOL_ERROR, 0,
         "ERROR: CHECK START EVENT [PROTOCOL_ERROR]"},
        {"device cancel", StartEvent(St::CANCEL, Msg::NO_CODE, 0, 4), KSRPRes::CANCEL, 0,
         "SUCCESS: CHECK START EVENT canceled by device [CANCEL]"},
    };
    KSRPCheckStartEventCommand cmd;
    cmd.setWaitSeconds(300);
    cmd.setStartMode(1);
    cmd.setStartNow(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scanner.answer(Answer(c.reply));
        // 77 is in none of the replies, so the check on the code proves that the call wrote it. It
        // is handed out even with a failure; only after a device cancel is it 0, although that
        // reply carries 4.
        unsigned short code = 77;
        EXPECT_EQ(protocol.checkStartEvent(cmd, code), c.result);
        EXPECT_EQ(code, c.code);
        if (c.message) {
            EXPECT_TRUE(logged(c.message));
        }
    }
    const Bytes& sent = scanner.commands[0];
    ASSERT_EQ(sent.size(), 255u);
    // The wait of 300 seconds is 0x012C and goes out high byte first as 01 2C, followed by the
    // start mode and the start-now flag. The remaining 247 of the 255 bytes must be zero.
    EXPECT_THAT(Bytes(sent.begin(), sent.begin() + 8), ElementsAre(0x1B, 0xA8, 0x20, 0xFB, 0x01, 0x2C, 1, 1));
    EXPECT_EQ(std::count(sent.begin() + 8, sent.end(), 0), 247);
    EXPECT_EQ(scanner.commands.size(), 11u);
}

// The packet is only written, so success means that the write worked, not that the scanner agreed.
// The call returns its own result and leaves getResult() as the command before it set it.
TEST_F(JobCommandsTest, TimeoutProtocolIsWrittenWithoutReply) {
    EXPECT_EQ(protocol.reserve(), KSRPRes::UNKNOWN_ERROR);  // no answer: the result stays behind
    EXPECT_EQ(protocol.setTimeoutProtocol(), KSRPRes::SUCCESS);
    EXPECT_EQ(protocol.getResult(), KSRPRes::UNKNOWN_ERROR);
    const Bytes& sent = scanner.commands.back();
    ASSERT_EQ(sent.size(), 255u);
    EXPECT_THAT(Bytes(sent.begin(), sent.begin() + 4), ElementsAre(0x1B, 0xA8, 0x22, 0xFB));
    EXPECT_EQ(std::count(sent.begin() + 4, sent.end(), 0), 251);
    EXPECT_TRUE(logged("SUCCESS: TIMEOUT PROTOCOL"));

    scanner.commands.clear();
    // A failed write is repeated until the window is over. The result is then the general
    // UNKNOWN_ERROR, not the device error that caused it.
    scanner.always(Answer(Bytes(), SDevicePortRes::IO_ERROR));
    EXPECT_EQ(protocol.setTimeoutProtocol(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_GT(scanner.commands.size(), 2u);
    EXPECT_LE(scanner.commands.size(), kWindowMs / kDelayMs + 1);
    EXPECT_TRUE(logged("ERROR: TIMEOUT PROTOCOL [UNKNOWN_ERROR]"));

    callback.allowed = 0;
    EXPECT_EQ(protocol.setTimeoutProtocol(), KSRPRes::CANCEL);
    EXPECT_TRUE(logged("WARNING: TIMEOUT PROTOCOL canceled by callback [CANCEL]"));
}

// The word 0x0300 sets both LOCKED (0x0100) and INVALID_AREA (0x0200), so the same reply gives
// each command a different result. Putting the two through one common order of tests would break
// one of them.
TEST_F(JobCommandsTest, AuthenticationCommandsTestSecurityBitsInTheirOwnOrder) {
    // Exchange public key tests INVALID_AREA before LOCKED, user authentication the other way round.
    scanner.answer(Answer(LongReply(St::CHECK_CONDITION, Msg::STATE, 0x0300)));
    KSRPExchangePublicKeyCommand keyCmd;
    const uint8_t key[] = {1, 2, 3};
    ASSERT_TRUE(keyCmd.setKey(key, 3));
    KSRPExchangePublicKeyResponse keyReply;
    EXPECT_EQ(protocol.exchangePublicKey(keyCmd, keyReply), KSRPRes::INVALID_AREA);
    EXPECT_TRUE(logged("ERROR: EXCHANGE PUBLIC KEY [INVALID_AREA]"));
    // The key starts at offset 5, and the byte after its last one is zero.
    EXPECT_THAT(Bytes(scanner.commands[0].begin(), scanner.commands[0].begin() + 9),
                ElementsAre(0x1B, 0xA8, 0x64, 0xFB, 0xF0, 1, 2, 3, 0));

    KSRPUserAuthenticationCommand authCmd;
    authCmd.setAccountingMode(KestrinFramework::KSRPSDK::KSRPAccountingMode::PINCODE_PASSWORD);
    authCmd.setPermission(KestrinFramework::KSRPSDK::KSRPPermission::PERMISSION_1);
    EXPECT_TRUE(authCmd.setCredentials("id", 2, "pw", 2));
    // Preset to SUCCESS so that the check below proves the call overwrote it although the command
    // failed. A caller that reads only this value does not see a success.
    KSRPAuthenticationResult::E result = KSRPAuthenticationResult::SUCCESS;
    scanner.answer(Answer(LongReply(St::CHECK_CONDITION, Msg::STATE, 0x0300)));
    EXPECT_EQ(protocol.userAuthentication(authCmd, result), KSRPRes::LOCKED);
    EXPECT_EQ(result, KSRPAuthenticationResult::INVALID_ID);
    const Bytes& sent = scanner.commands[1];
    // Mode and permission are at 4 and 5, the length of the id is in the 4 bytes from 6, and the
    // id starts at 10. The password's length follows at 154, which leaves 144 bytes for the id.
    EXPECT_THAT(Bytes(sent.begin(), sent.begin() + 12),
                ElementsAre(0x1B, 0xA8, 0x66, 0xFB, 3, 1, 0, 0, 0, 2, 'i', 'd'));
    EXPECT_THAT(Bytes(sent.begin() + 154, sent.begin() + 160), ElementsAre(0, 0, 0, 2, 'p', 'w'));

    // The bit 0x0800 is a security error for this command, whereas OBJECT POSITION only waits on
    // it.
    scanner.answer(Answer(LongReply(St::CHECK_CONDITION, Msg::STATE, 0x0800)));
    EXPECT_EQ(protocol.userAuthentication(authCmd, result), KSRPRes::SECURITY_ERROR);
}

// The returned result says whether the exchange worked, and the verdict on the user comes
// separately through the second argument. So SUCCESS here can go with INVALID_PASSWORD, and a
// caller has to check both.
TEST_F(JobCommandsTest, UserAuthenticationHandsOutTheScannersVerdict) {
    Bytes reply = LongReply(St::GOOD, Msg::NO_CODE);
    // 7 has no name, yet it is handed out unchanged and logged with empty brackets.
    reply[9] = 7;
    scanner.answer(Answer(reply));
    KSRPUserAuthenticationCommand cmd;
    KSRPAuthenticationResult::E result = KSRPAuthenticationResult::SUCCESS;
    EXPECT_EQ(protocol.userAuthentication(cmd, result), KSRPRes::SUCCESS);
    EXPECT_EQ(static_cast<int>(result), 7);
    EXPECT_TRUE(logged("INFO: USER AUTHENTICATION: result []"));
    reply[9] = 2;
    scanner.answer(Answer(reply));
    EXPECT_EQ(protocol.userAuthentication(cmd, result), KSRPRes::SUCCESS);
    EXPECT_EQ(result, KSRPAuthenticationResult::INVALID_PASSWORD);
    EXPECT_TRUE(logged("INFO: USER AUTHENTICATION: result [INVALID_PASSWORD]"));

    // Credentials that do not both fit are not written at all.
    const std::string longId(145, 'x');
    EXPECT_FALSE(cmd.setCredentials(longId.data(), 145, "pw", 2));
    // The id is one byte longer than its field of 144, and the password, which would fit, is left
    // out as well. The 249 bytes are everything from offset 6, after mode and permission, to the
    // end of the packet.
    EXPECT_EQ(std::count(cmd.data + 6, cmd.data + 255, 0), 249);
}

}  // namespace
}  // namespace ksrptest
