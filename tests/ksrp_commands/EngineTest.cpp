/*
 * Tests the packet exchange that the scanner commands rest on, in two forms: executeCommand
 * repeats a busy scanner inside a time window, and executeCommandWithoutCycle sends once. A test
 * scripts the scanner with answer() for a single reply or always() for a standing one, sends a
 * packet, and compares the returned result with getResult(), the bytes sent and the log. The tests
 * pin the order of the header checks, the translation of device errors, and the user callback that
 * can refuse a send. The small helpers for status values and code names are tested on their own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "ProtocolFixture.h"

namespace ksrptest {
namespace {

using namespace KestrinFramework::KSRPSDK::Inner;
using KestrinFramework::Common::SDeviceRes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Gives both exchange forms the same scripted reply. They send different commands, RESERVE and
// RELEASE, so the recorded bytes tell which form did the sending.
class EngineTest : public ProtocolFixture {
protected:
    KSRPRes::E retrying(const Bytes& reply) {
        scanner.answer(Answer(reply));
        KSRPShortCommand cmd(KSRPCommandCode::RESERVE);
        KSRPShortResponse response;
        return protocol.executeCommand(cmd, response);
    }
    KSRPRes::E single(const Bytes& reply) {
        scanner.answer(Answer(reply));
        KSRPShortCommand cmd(KSRPCommandCode::RELEASE);
        KSRPShortResponse response;
        return protocol.executeCommandWithoutCycle(cmd, response);
    }
};

// Takes the packet by value, so the good reply shared by a whole table stays unchanged, and calls
// can be nested to spoil two bytes at once.
Bytes With(Bytes bytes, size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

// When several checks fail, the result of a later one replaces that of an earlier one: start code
// 0 with length 28 logs the start code but ends in UNKNOWN_ERROR, the result for the length.
// NOT_SUPPORT is 255 and so contains the cancel bit, 4. The single exchange therefore reports
// CANCEL for it, while the retrying one has its own result, NOT_SUPPORTED_BY_DEVICE.
TEST_F(EngineTest, HeaderChecksInTheirOrder) {
    const Bytes good = ShortReply(KSRPStatusCode::GOOD, KSRPMsgCode::NO_CODE);
    const struct {
        const char* what;
        Bytes reply;
        KSRPRes::E retrying;
        KSRPRes::E single;
        const char* message;  // logged by both exchanges
    } cases[] = {
        {"good", good, KSRPRes::SUCCESS, KSRPRes::SUCCESS, nullptr},
        {"check condition", With(good, 1, KSRPStatusCode::CHECK_CONDITION), KSRPRes::SUCCESS,
         KSRPRes::SUCCESS, nullptr},
        {"start code", With(good, 0, 0x55), KSRPRes::PROTOCOL_ERROR, KSRPRes::PROTOCOL_ERROR,
         "ERROR: wrong Start of Packet Code (55H)!"},
        {"unknown status", With(good, 1, 3), KSRPRes::PROTOCOL_ERROR, KSRPRes::PROTOCOL_ERROR,
         "ERROR: wrong Status Code ()!"},
        // Status 5 is wrong and has the cancel bit, which is tested after the status.
        {"status with cancel bit", With(good, 1, 5), KSRPRes::CANCEL, KSRPRes::CANCEL,
         "ERROR: wrong Status Code ()!"},
        {"length", With(good, 2, 30), KSRPRes::UNKNOWN_ERROR, KSRPRes::UNKNOWN_ERROR,
         "ERROR: wrong Packet Length (30)!"},
        // The retrying exchange tests the length last, the single one the cancel bit.
        {"length and cancel", With(With(good, 2, 30), 1, KSRPStatusCode::CANCEL), KSRPRes::UNKNOWN_ERROR,
         KSRPRes::CANCEL, "ERROR: wrong Packet Length (30)!"},
        {"start code and length", With(With(good, 2, 28), 0, 0), KSRPRes::UNKNOWN_ERROR,
         KSRPRes::UNKNOWN_ERROR, "ERROR: wrong Start of Packet Code (00H)!"},
        {"in use", With(good, 1, KSRPStatusCode::SCANNER_IN_USE), KSRPRes::BUSY, KSRPRes::BUSY, nullptr},
        {"not supported", With(good, 1, KSRPStatusCode::NOT_SUPPORT), KSRPRes::NOT_SUPPORTED_BY_DEVICE,
         KSRPRes::CANCEL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts of 1 and then 2 hold only from an empty list. They show that neither form
        // repeats the command for any reply in the table.
        scanner.commands.clear();
        EXPECT_EQ(retrying(c.reply), c.retrying);
        EXPECT_EQ(protocol.getResult(), c.retrying);
        EXPECT_EQ(scanner.commands.size(), 1u);
        EXPECT_EQ(single(c.reply), c.single);
        EXPECT_EQ(protocol.getResult(), c.single);
        EXPECT_EQ(scanner.commands.size(), 2u);
        if (c.message) {
            EXPECT_TRUE(logged(c.message));
        }
    }
    // The list still holds the two commands of the last case, the retrying one first.
    EXPECT_THAT(scanner.commands[0], ElementsAre(0x1B, 0xA8, 0x16, 0x00));
    EXPECT_THAT(scanner.commands[1], ElementsAre(0x1B, 0xA8, 0x17, 0x00));
}

TEST_F(EngineTest, LongReplyLengthIsTheFourByteField) {
    KSRPLongCommand cmd(KSRPCommandCode::CHECK_START_EVENT);
    KSRPLongResponse response;
    scanner.answer(Answer(LongReply(KSRPStatusCode::GOOD, KSRPMsgCode::NO_CODE)));
    EXPECT_EQ(protocol.executeCommand(cmd, response), KSRPRes::SUCCESS);
    Bytes wrong = LongReply(KSRPStatusCode::GOOD, KSRPMsgCode::NO_CODE);
    // 249 + 256 is 505, whose low byte is again 249.
    PutU32(wrong, 2, 249 + 0x100);  // a one-byte read of the field would still see 249
    scanner.answer(Answer(wrong));
    EXPECT_EQ(protocol.executeCommand(cmd, response), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: wrong Packet Length (505)!"));
    EXPECT_EQ(scanner.commands[0].size(), 255u);
    // 0xFB is 251, the 255 bytes of the packet less its 4 header bytes.
    EXPECT_EQ(scanner.commands[0][3], 0xFB);
}

// The retrying exchange keeps sending until the window is over and then reports BUSY. The single
// exchange at the end of the test lets the same status through as SUCCESS, so its callers have to
// look at the status themselves if it matters to them.
TEST_F(EngineTest, BusyStatusIsWaitedOutInsideTheWindow) {
    scanner.always(Answer(ShortReply(KSRPStatusCode::BUSY, KSRPMsgCode::NO_CODE)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(retrying(ShortReply(KSRPStatusCode::BUSY, KSRPMsgCode::NO_CODE)), KSRPRes::BUSY);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The engine's stopwatch reads whole milliseconds of the wall clock: allow for the truncation.
    EXPECT_GE(ms.count() + 2, kWindowMs);
    // One try per retry delay at most, and more than one.
    EXPECT_GT(scanner.commands.size(), 2u);
    // The extra one is the first try, which goes out before any delay has been waited.
    EXPECT_LE(scanner.commands.size(), kWindowMs / kDelayMs + 1);
    for (const auto& p : callback.asked) EXPECT_EQ(p.timeout, kWindowMs);
    // The user is asked once for every send, and the asks carry the full window, not the time
    // left.
    EXPECT_EQ(callback.asked.size(), scanner.commands.size());

    scanner.commands.clear();
    EXPECT_EQ(single(ShortReply(KSRPStatusCode::BUSY, KSRPMsgCode::NO_CODE)), KSRPRes::SUCCESS);
    EXPECT_EQ(scanner.commands.size(), 1u);
}

TEST_F(EngineTest, BusyThenGoodSucceedsWithTheGoodReply) {
    scanner.answer(Answer(ShortReply(KSRPStatusCode::BUSY, KSRPMsgCode::NO_CODE)));
    scanner.answer(Answer(ShortReply(KSRPStatusCode::BUSY, KSRPMsgCode::NO_CODE)));
    Bytes good = ShortReply(KSRPStatusCode::GOOD, KSRPMsgCode::INFO);
    // Marks the third reply, so the check on response.data proves that the busy replies before it
    // did not stay in the response.
    good[20] = 0x5A;
    scanner.answer(Answer(good));
    KSRPShortCommand cmd(KSRPCommandCode::RESERVE);
    KSRPShortResponse response;
    EXPECT_EQ(protocol.executeCommand(cmd, response, 1000, 1), KSRPRes::SUCCESS);
    EXPECT_EQ(scanner.commands.size(), 3u);
    EXPECT_EQ(response.data[20], 0x5A);
    EXPECT_EQ(response.msgCode(), KSRPMsgCode::INFO);
}

// A refusal and an empty window both keep the command from being sent, but they give different
// results: CANCEL for the user's refusal, UNKNOWN_ERROR for a window without a single try.
TEST_F(EngineTest, RefusedOrZeroWindowSendsNothing) {
    callback.allowed = 0;
    KSRPShortCommand cmd(KSRPCommandCode::RESERVE);
    KSRPShortResponse response;
    EXPECT_EQ(protocol.executeCommand(cmd, response), KSRPRes::CANCEL);
    EXPECT_EQ(protocol.getResult(), KSRPRes::CANCEL);
    ASSERT_EQ(callback.asked.size(), 1u);
    EXPECT_EQ(callback.asked[0].kind, 0u);
    EXPECT_EQ(callback.asked[0].timeout, kWindowMs);

    // Lifts the refusal, so the next result comes from the zero window alone.
    callback.allowed = -1;
    EXPECT_EQ(protocol.executeCommand(cmd, response, 0, 0), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(scanner.commands.empty());
}

TEST_F(EngineTest, DeviceFailuresBecomeProtocolResults) {
    const struct {
        Answer answer;
        KSRPRes::E result;
    } cases[] = {
        {Answer(Bytes(20, 0xA8)), KSRPRes::UNKNOWN_ERROR},  // a short reply is an end of stream
        {Answer(Bytes(), SDevicePortRes::CORRUPTED), KSRPRes::DEVICE_IO_ERROR},
        {Answer(Bytes(), SDevicePortRes::SUCCESS, SDevicePortRes::TIMEOUT), KSRPRes::DEVICE_TIMEOUT},
        {Answer(Bytes(), SDevicePortRes::ACCESS_ERROR), KSRPRes::DEVICE_ACCESS_ERROR},
    };
    for (const auto& c : cases) {
        // Each case starts on a freshly opened device, so the failure of one case cannot decide
        // the result of the next.
        device.close();
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
        scanner.answer(c.answer);
        KSRPShortCommand cmd(KSRPCommandCode::RESERVE);
        KSRPShortResponse response;
        EXPECT_EQ(protocol.executeCommand(cmd, response), c.result);
        EXPECT_EQ(protocol.getResult(), c.result);
    }
}

// The codes are plain numbers so that one without a name, 99, can be tested too; it falls back to
// UNKNOWN_ERROR. No device code in the table becomes CANCEL, which keeps that result apart from
// failures of the port.
TEST(TranslateErrorTest, DeviceCancelIsNotAUserCancel) {
    const struct {
        int device;
        KSRPRes::E result;
    } cases[] = {
        {0, KSRPRes::SUCCESS},         {1, KSRPRes::UNKNOWN_ERROR},       {2, KSRPRes::INVALID_PARAMETER},
        {3, KSRPRes::NOT_SUPPORTED},   {4, KSRPRes::DEVICE_ACCESS_ERROR}, {5, KSRPRes::DEVICE_TIMEOUT},
        {6, KSRPRes::DEVICE_IO_ERROR}, {7, KSRPRes::UNKNOWN_ERROR},       {99, KSRPRes::UNKNOWN_ERROR}};
    for (const auto& c : cases)
        EXPECT_EQ(TranslateError(static_cast<SDeviceRes::E>(c.device)), c.result) << c.device;
}

// Whole values are compared, not bits: 6 and 10 are refused although 2, 4 and 8 are accepted one
// by one, and 9 is accepted although 1 is not.
TEST_F(EngineTest, WrongStatusValues) {
    for (unsigned int s : {0u, 2u, 4u, 8u, 9u, 255u}) EXPECT_FALSE(protocol.isWrongStatus(s)) << s;
    for (unsigned int s : {1u, 3u, 5u, 6u, 7u, 10u, 16u, 254u}) EXPECT_TRUE(protocol.isWrongStatus(s)) << s;
}

TEST_F(EngineTest, UserCallbackAskedOnceWithoutTimes) {
    EXPECT_EQ(protocol.callUserCallback(), KSRPRes::SUCCESS);
    callback.allowed = 0;
    EXPECT_EQ(protocol.callUserCallback(), KSRPRes::CANCEL);
    EXPECT_EQ(protocol.getResult(), KSRPRes::CANCEL);
    ASSERT_EQ(callback.asked.size(), 2u);
    // Outside an exchange there is no window to report, so both times are zero.
    EXPECT_EQ(callback.asked[1].elapsed, 0u);
    EXPECT_EQ(callback.asked[1].timeout, 0u);
    const auto all = records();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().text, "[WARNING] Operation canceled by callback [CANCEL]");
    EXPECT_EQ(all.back().logger, "KF_KSRP_SDK");
    EXPECT_EQ(all.back().function, "callUserCallback");
    // The word WARNING is only part of the text; the record itself has the level TRACE.
    EXPECT_EQ(all.back().level, "TRACE");
    EXPECT_TRUE(scanner.commands.empty());
}

// A code without a name gives an empty string, not null. This is why log lines about unknown codes
// show empty brackets, as in "wrong Status Code ()!".
TEST(KSRPCodesTest, MessageAndStatusNames) {
    EXPECT_STREQ(KSRPMsgCode::toString(KSRPMsgCode::END_BLOCK), "END_BLOCK");
    EXPECT_STREQ(KSRPMsgCode::toString(KSRPMsgCode::PARAMS_PREVIEW), "PARAMS_PREVIEW");
    EXPECT_STREQ(KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(0x11)), "");
    EXPECT_STREQ(KSRPStatusCode::toString(255), "NOT_SUPPORT");
    EXPECT_STREQ(KSRPStatusCode::toString(3), "");
}

}  // namespace
}  // namespace ksrptest
