// Capability reading on endpoint zero and its fall-back to the bulk pipes, over a scripted USB-like
// port whose replies are the emulator's inquiry bytes.
#include <gtest/gtest.h>

#include <string>

#include "CapsText.h"
#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesReader.h"
#include "ksrp_commands/ProtocolFixture.h"
#include "tools/scanner_emulator/ScannerModel.h"

namespace capstest {
namespace {

using namespace KestrinFramework::KSRPSDK;
using namespace ksrptest;
using KestrinFramework::KSRPSDK::Inner::KSRPCapabilitiesReader;

// Built from the iterator range, so zero bytes inside a reply are kept and the string is as long
// as the reply.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Holds one pair of replies built from the default model. A test queues them on endpoint zero, on
// the pipes or on both, and the decoded capabilities have to match the emulator's defaults
// whichever way they came.
class EndpointZeroCaps : public ProtocolFixture {
protected:
    EndpointZeroCaps()
        : inquiry(scanemu::buildInquiryReply(model, true)),
          extended(scanemu::buildExtendedInquiryReply(model)),
          reader(protocol, KSRPSessionConfig()) {}

    // Queued in the order the reader asks: INQUIRY first, EXTENDED INQUIRY second.
    void answerOnEndpointZero() {
        scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, AsText(inquiry)));
        scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, AsText(extended)));
    }
    void answerOnThePipes() {
        scanner.answer(Answer(inquiry));
        scanner.answer(Answer(extended));
    }
    // The two inquiries as the bulk pipes carry them.
    void expectPipeInquiries() {
        // The fatal check guards the indexing below.
        ASSERT_EQ(scanner.commands.size(), 2u);
        EXPECT_EQ(scanner.commands[0], Bytes({0x1B, 0xA8, 0x12, 0x00}));
        // The extended command fills 255 bytes, zeros after the first four. 0xFB is 251, which
        // equals the 255 bytes less those four.
        Bytes extendedCommand(255, 0);
        extendedCommand[0] = 0x1B;
        extendedCommand[1] = 0xA8;
        extendedCommand[2] = 0x13;
        extendedCommand[3] = 0xFB;
        EXPECT_EQ(scanner.commands[1], extendedCommand);
    }

    // Must stay declared before the two replies: members are initialised in declaration order, and
    // both replies are built from the model.
    scanemu::ScannerModel model;
    std::vector<uint8_t> inquiry;
    std::vector<uint8_t> extended;
    KSRPCapabilitiesReader reader;
};

TEST_F(EndpointZeroCaps, BothInquiriesAsControlRequests) {
    answerOnEndpointZero();
    KSRPCapabilities caps;
    EXPECT_EQ(reader.getCapabilitiesUSBAuto(caps), KSRPRes::SUCCESS);
    EXPECT_EQ(CapsText(caps), CapsText(EmulatorDefaultCaps()));
    // With both requests served on endpoint zero, nothing may go out on the pipes.
    EXPECT_TRUE(scanner.commands.empty());

    ASSERT_EQ(scanner.ep0Requests.size(), 2u);
    // Index 0 is INQUIRY and index 1 EXTENDED INQUIRY. The two requests differ only in value and
    // length.
    const uint16_t values[] = {0x0000, 0x0100};
    const uint16_t lengths[] = {70, 255};
    for (int i = 0; i < 2; ++i) {
        const Ep0Request& r = scanner.ep0Requests[i];
        // In USB terms 0xC1 is device to host (0x80), vendor type (0x40), addressed to an
        // interface (0x01).
        EXPECT_EQ(r.requestType, 0xC1);
        EXPECT_EQ(r.request, 0xA8);
        EXPECT_EQ(r.value, values[i]);
        EXPECT_EQ(r.index, 0);
        EXPECT_EQ(r.length, lengths[i]);
    }
    EXPECT_TRUE(logged("SUCCESS: INQUIRY EP0 standard"));
    EXPECT_TRUE(logged("SUCCESS: EXTENDED INQUIRY EP0 standard"));
}

TEST_F(EndpointZeroCaps, UnsupportedRequestsFallBackToThePipes) {
    const struct {
        const char* what;
        std::string inquiryAnswer;  // what endpoint zero says to INQUIRY
        bool inquiryServed;         // INQUIRY succeeded there and EXTENDED INQUIRY was refused
        const char* message;
    } cases[] = {
        {"not supported sign", "NOTSPPRT", false, "ERROR: INQUIRY EP0 standard [NOT_SUPPORTED]"},
        {"empty reply", "", false, "ERROR: INQUIRY EP0 standard [NOT_SUPPORTED]"},
        {"extended inquiry refused", "", true, "ERROR: EXTENDED INQUIRY EP0 standard [NOT_SUPPORTED]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the requests, commands and unused answers of the case before, which would
        // otherwise spoil the counts below.
        scanner = Scanner();
        LogCapture::TearDown();  // a fresh log for each case
        LogCapture::SetUp();
        if (c.inquiryServed) {
            scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, AsText(inquiry)));
            scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, "NOTSPPRT"));
        } else {
            scanner.ep0Answers.push_back(Ep0Answer(SDevicePortRes::SUCCESS, c.inquiryAnswer));
        }
        // Both replies are needed even where endpoint zero has already served INQUIRY: the
        // fall-back starts over and sends both inquiries on the pipes.
        answerOnThePipes();
        KSRPCapabilities caps;
        EXPECT_EQ(reader.getCapabilitiesUSBAuto(caps), KSRPRes::SUCCESS);
        EXPECT_EQ(CapsText(caps), CapsText(EmulatorDefaultCaps()));
        // A refused INQUIRY ends the attempt after one request; a refused EXTENDED INQUIRY is the
        // second one.
        EXPECT_EQ(scanner.ep0Requests.size(), c.inquiryServed ? 2u : 1u);
        expectPipeInquiries();
        EXPECT_TRUE(logged(c.message));
    }
}

TEST_F(EndpointZeroCaps, OtherFailuresDoNotFallBack) {
    const struct {
        const char* what;
        Ep0Answer answer;
        KSRPRes::E result;
        // Chooses the entry point. The same NOTSPPRT answer that makes getCapabilitiesUSBAuto()
        // fall back is returned as NOT_SUPPORTED by getCapabilitiesOnEndPointZero().
        bool automatic;
    } cases[] = {
        {"port failure", Ep0Answer(SDevicePortRes::IO_ERROR), KSRPRes::DEVICE_IO_ERROR, true},
        {"short reply", Ep0Answer(SDevicePortRes::SUCCESS, std::string(20, 'x')), KSRPRes::UNKNOWN_ERROR,
         true},
        {"endpoint zero only", Ep0Answer(SDevicePortRes::SUCCESS, "NOTSPPRT"), KSRPRes::NOT_SUPPORTED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scanner = Scanner();
        scanner.ep0Answers.push_back(c.answer);
        // The pipes could answer, so a wrong fall-back would succeed and show up in the result and
        // in scanner.commands.
        answerOnThePipes();
        KSRPCapabilities caps;
        // A marker: a failed read must leave the caller's record as it was, without a half-filled
        // vendor.
        caps.vendor = "untouched";
        const KSRPRes::E r =
            c.automatic ? reader.getCapabilitiesUSBAuto(caps) : reader.getCapabilitiesOnEndPointZero(caps);
        EXPECT_EQ(r, c.result);
        EXPECT_STREQ(caps.vendor.c_str(), "untouched");
        EXPECT_FALSE(caps.filled);
        EXPECT_TRUE(scanner.commands.empty());
    }
}

}  // namespace
}  // namespace capstest
