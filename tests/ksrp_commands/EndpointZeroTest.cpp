/*
 * Runs executeEP0Command against a scripted scanner and checks the result code, the control
 * requests sent and the log. A test queues replies in scanner.ep0Answers, which are used up in the
 * order queued, and then reads scanner.ep0Requests to see what went out. The first tests pin how
 * port errors, reply sizes and status bytes turn into results. The later ones follow the detour
 * for a device in power save: a wake-up request goes out, and the original request is repeated
 * after it. Both share the command window and the user callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "ProtocolFixture.h"

namespace ksrptest {
namespace {

using namespace KestrinFramework::KSRPSDK::Inner;

// The size of an INQUIRY reply: header 3, one-byte length 67.
typedef KSRPResponsePacket<70, 3, 1> InquiryReply;

// The length byte is 67 because it leaves out the 3 header bytes of the 70. The last byte is set
// to 0x77, so a test that finds it at offset 69 knows the reply was copied to its very end.
std::string GoodInquiry(uint8_t status = KSRPStatusCode::GOOD) {
    std::string bytes(70, '\0');
    bytes[0] = static_cast<char>(0xA8);
    bytes[1] = static_cast<char>(status);
    bytes[2] = 67;
    bytes[3] = KSRPMsgCode::INFO;
    bytes[69] = 0x77;
    return bytes;
}

class EndpointZeroTest : public ProtocolFixture {
protected:
    KSRPRes::E ask() { return protocol.executeEP0Command(0xC1, 0x12, 0, 0, reply); }
    InquiryReply reply;
};

// The values 3, 4 and 1234 differ from each other so that swapped arguments would show. No length
// is passed in: the expected 70 comes from the size of the reply type.
TEST_F(EndpointZeroTest, GoodReplyWithTheRequestAsGiven) {
    protocol.setCmdTimeout(1234);
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry()));
    EXPECT_EQ(protocol.executeEP0Command(0xC1, 0x12, 3, 4, reply), KSRPRes::SUCCESS);
    ASSERT_EQ(scanner.ep0Requests.size(), 1u);
    const Ep0Request& r = scanner.ep0Requests[0];
    EXPECT_EQ(r.requestType, 0xC1);
    EXPECT_EQ(r.request, 0x12);
    EXPECT_EQ(r.value, 3);
    EXPECT_EQ(r.index, 4);
    EXPECT_EQ(r.length, 70);
    EXPECT_EQ(r.timeoutMs, 1234u);
    EXPECT_EQ(reply.data[69], 0x77);
    // Control requests must not show up in the ordinary command stream.
    EXPECT_TRUE(scanner.commands.empty());
}

// The NOTSPPRT text is 8 bytes long and would also fail the size check, so it has to be recognised
// before the size is compared: 8 such bytes give NOT_SUPPORTED, while 20 bytes of a real reply
// give UNKNOWN_ERROR.
TEST_F(EndpointZeroTest, RepliesThatAreNotAnAnswer) {
    const struct {
        const char* what;
        Ep0Answer answer;
        KSRPRes::E result;
        const char* message;
    } cases[] = {
        {"empty", Ep0Answer(SDevicePortRes::SUCCESS, ""), KSRPRes::NOT_SUPPORTED,
         "ERROR: doExecuteEP0: device doesn't support EP0 requests"},
        {"not supported sign", Ep0Answer(SDevicePortRes::SUCCESS, "NOTSPPRT"), KSRPRes::NOT_SUPPORTED,
         "ERROR: doExecuteEP0: device doesn't support EP0 requests"},
        {"short", Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry().substr(0, 20)), KSRPRes::UNKNOWN_ERROR,
         "ERROR: doExecuteEP0: response size is not equal to processed size"},
        {"port failure", Ep0Answer(SDevicePortRes::IO_ERROR), KSRPRes::DEVICE_IO_ERROR,
         "ERROR: doExecuteEP0: error, IO_ERROR"},
        {"not over this link", Ep0Answer(SDevicePortRes::NOT_SUPPORTED), KSRPRes::NOT_SUPPORTED,
         "ERROR: doExecuteEP0: error, NOT_SUPPORTED"},
        {"in use", Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry(KSRPStatusCode::SCANNER_IN_USE)),
         KSRPRes::BUSY, nullptr},
        {"unsupported command", Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry(KSRPStatusCode::NOT_SUPPORT)),
         KSRPRes::NOT_SUPPORTED_BY_DEVICE, nullptr},
        {"wrong start", Ep0Answer(SDevicePortRes::SUCCESS, "\x55" + GoodInquiry().substr(1)),
         KSRPRes::PROTOCOL_ERROR, "ERROR: wrong Start of Packet Code (55H)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the count of 1 below proves that none of these replies leads
        // to a second request.
        scanner.ep0Requests.clear();
        scanner.ep0Answers.push_back(c.answer);
        EXPECT_EQ(ask(), c.result);
        EXPECT_EQ(protocol.getResult(), c.result);
        EXPECT_EQ(scanner.ep0Requests.size(), 1u);
        if (c.message) {
            EXPECT_TRUE(logged(c.message));
        }
    }
}

TEST_F(EndpointZeroTest, PowerSaveWakeUpThenAnswer) {
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "MPS-MODE"));
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "WAKE-UP!"));
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(), KSRPRes::SUCCESS);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Going through a wake-up costs at least one retry delay before the command succeeds.
    EXPECT_GE(ms.count(), kDelayMs);
    ASSERT_EQ(scanner.ep0Requests.size(), 3u);
    EXPECT_EQ(scanner.ep0Requests[1].requestType, 0xC1);
    EXPECT_EQ(scanner.ep0Requests[1].request, 0x99);
    EXPECT_EQ(scanner.ep0Requests[1].value, 0);
    EXPECT_EQ(scanner.ep0Requests[1].index, 0);
    // The wake-up asks for 8 bytes, exactly the length of the text WAKE-UP!, not for the 70 of the
    // command.
    EXPECT_EQ(scanner.ep0Requests[1].length, 8);
    EXPECT_EQ(scanner.ep0Requests[2].request, 0x12);
    EXPECT_TRUE(logged("WARNING: doExecuteEP0: MPS-MODE detected"));
    EXPECT_TRUE(logged("SUCCESS: doExecuteEP0: Device left MPS mode"));
}

// The four requests are command, wake-up, command, wake-up. The second wake-up is still carried
// out, but the command is not sent a third time.
TEST_F(EndpointZeroTest, SecondPowerSaveReplyFailsTheCommand) {
    for (int i = 0; i < 2; ++i) {
        scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "MPS-MODE"));
        scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "WAKE-UP!"));
    }
    EXPECT_EQ(ask(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_EQ(scanner.ep0Requests.size(), 4u);
}

TEST_F(EndpointZeroTest, WakeUpOutlivingTheWindow) {
    // With 60 ms for a timed-out wake-up, two of them take 120 ms and overrun the 100 ms window.
    // That leaves one command and at most two wake-ups, hence the limit of 3 requests.
    protocol.setCmdWaitTimeout(100);
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "MPS-MODE"));
    // Every wake-up send times out late: the window passes during the wake-up.
    for (int i = 0; i < 3; ++i) scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::TIMEOUT, "", 60));
    EXPECT_EQ(ask(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: doExecuteEP0: device sleep and cannot be wake-up"));
    EXPECT_LE(scanner.ep0Requests.size(), 3u);
}

TEST_F(EndpointZeroTest, UserRefusesDuringTheWakeUp) {
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "MPS-MODE"));
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::TIMEOUT));
    callback.allowed = 1;  // the command's own first ask
    EXPECT_EQ(ask(), KSRPRes::CANCEL);
    EXPECT_TRUE(logged("WARNING: doExecuteEP0: wake-up is canseled by user"));
    ASSERT_EQ(callback.asked.size(), 2u);
    // The ask made during the wake-up reports the whole command window as its timeout.
    EXPECT_EQ(callback.asked[1].timeout, kWindowMs);
}

TEST_F(EndpointZeroTest, WakeUpAnsweredWrongly) {
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "MPS-MODE"));
    // This text is as long as the expected WAKE-UP!, so it is the content that fails the check,
    // not the size.
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "SLEEPING"));
    EXPECT_EQ(ask(), KSRPRes::UNKNOWN_ERROR);
    EXPECT_TRUE(logged("ERROR: doExecuteEP0: error during wake-up, UNKNOWN"));
}

// BUSY is repeated, whereas SCANNER_IN_USE in the table above ends the command after one request.
TEST_F(EndpointZeroTest, BusyStatusAsksAgain) {
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry(KSRPStatusCode::BUSY)));
    scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, GoodInquiry()));
    EXPECT_EQ(ask(), KSRPRes::SUCCESS);
    EXPECT_EQ(scanner.ep0Requests.size(), 2u);
}

}  // namespace
}  // namespace ksrptest
