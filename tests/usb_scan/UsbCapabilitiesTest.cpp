// Capabilities over a USB link: on the control endpoint, the fall-back to the bulk pipes, and the
// wake-up of a scanner in power save, each against the emulator's model.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "UsbScanFixture.h"
#include "ksrp_caps/CapsText.h"

namespace usbscan {
namespace {

typedef std::vector<std::string> Names;
typedef Common::USB::SUSBDeviceInfo Rec;

class UsbCapabilities : public UsbScanFixture {};

struct PathCase {
    const char* name;
    const char* config;
    Rec::PortType type;
    Names control;  // the commands asked on the control endpoint
    Names bulk;     // and over the bulk pipes
};

class CapabilityPath : public UsbScanFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CapabilityPath, TheModelsCapabilitiesArriveByTheExpectedPath) {
    const PathCase& c = GetParam();
    Open(AddScanner(c.config), c.type);
    KSRPCapabilities caps;
    ASSERT_EQ(KSRPRes::SUCCESS, session->getCapabilitiesUSBAuto(caps));
    EXPECT_EQ(capstest::CapsText(capstest::EmulatorDefaultCaps()), capstest::CapsText(caps));
    EXPECT_EQ(c.control, scanner->controlCommands());
    EXPECT_EQ(c.bulk, scanner->bulkCommands());
}

const Names kBoth = {"INQUIRY", "EXTENDED INQUIRY"};

INSTANTIATE_TEST_SUITE_P(
    Paths, CapabilityPath,
    ::testing::Values(PathCase{"ControlEndpoint", "", Rec::PipesAndEPZ, kBoth, {}},
                      // The device answers "NOTSPPRT": the session asks again over the pipes.
                      PathCase{"NotSupportedSign", "usb_ep0 = no", Rec::PipesAndEPZ, {"INQUIRY"}, kBoth},
                      // A reply of no bytes means the same.
                      PathCase{"EmptyReply", "fault INQUIRY #1 sign=", Rec::PipesAndEPZ, {"INQUIRY"}, kBoth},
                      // A port without the control endpoint never asks there.
                      PathCase{"PortWithoutControl", "", Rec::OnlyPipes, {}, kBoth},
                      // The printer interface need not be number 0.
                      PathCase{"SecondInterface", "usb_interface = 1", Rec::OnlyPipes, {}, kBoth},
                      // A sleeping scanner is woken once, then answers.
                      PathCase{"WokenFromPowerSave",
                               "usb_asleep = yes",
                               Rec::PipesAndEPZ,
                               {"INQUIRY", "WAKE UP", "INQUIRY", "EXTENDED INQUIRY"},
                               {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(UsbCapabilities, TheWakeUpRequestIsTheOneOfThePowerSaveExchange) {
    Start("usb_asleep = yes");
    KSRPCapabilities caps;
    ASSERT_EQ(KSRPRes::SUCCESS, session->getCapabilitiesOnEndPointZero(caps));
    EXPECT_FALSE(scanner->device().asleep());
    std::vector<std::string> setups;
    for (const scanemu::LogEntry& e : scanner->log().entries())
        if (e.kind == scanemu::LogEntry::Kind::Command && e.bytes.size() == 8)
            setups.push_back(
                scanemu::CommandLog::formatEntry(e).substr(scanemu::CommandLog::formatEntry(e).find('#')));
    // Request type, request, value, index and length as the device saw them.
    EXPECT_EQ(setups,
              (Names{"#2 INQUIRY c1 a8 00 00 00 00 46 00", "#2 WAKE UP c1 99 00 00 00 00 08 00",
                     "#2 INQUIRY c1 a8 00 00 00 00 46 00", "#2 EXTENDED INQUIRY c1 a8 00 01 00 00 ff 00"}));
}

struct WakeCase {
    const char* name;
    const char* faults;
    unsigned windowMs;  // the command's window; each timed-out wake-up send takes 1 s
    bool succeeds;
    bool awake;        // after the command
    unsigned wakeUps;  // wake-up requests the device saw
};

class WakeUp : public UsbScanFixture, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeUp, TheWakeUpEndsAsTheDevicesAnswersSay) {
    const WakeCase& c = GetParam();
    Start(std::string("usb_asleep = yes\n") + c.faults);
    session->protocol().setCmdWaitTimeout(c.windowMs);
    const auto start = std::chrono::steady_clock::now();
    KSRPCapabilities caps;
    const KSRPRes::E r = session->getCapabilitiesOnEndPointZero(caps);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(c.succeeds, r == KSRPRes::SUCCESS) << KSRPRes::toString(r);
    EXPECT_EQ(c.awake, !scanner->device().asleep());
    const Names control = scanner->controlCommands();
    EXPECT_EQ(c.wakeUps, unsigned(std::count(control.begin(), control.end(), "WAKE UP")));
    EXPECT_LT(ms, 10000);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WakeUp,
    ::testing::Values(
        // The device retries a timed-out request once (errorRetryCount 1): the first send and its
        // retry time out, the second send wakes the scanner.
        WakeCase{"AnsweredOnTheSecondSend", "fault WAKE_UP #1-2 silent", 5000, true, true, 3},
        // Three sends, each retried once, time out: the wake-up gives up.
        WakeCase{"ThreeSendsTimeOut", "fault WAKE_UP * silent", 5000, false, false, 6},
        // The command's window passes after the first send.
        WakeCase{"WindowPassesDuringTheWakeUp", "fault WAKE_UP * silent", 1500, false, false, 2},
        WakeCase{"WrongAnswer", "fault WAKE_UP #1 sign=SLEEPING", 1500, false, false, 1},
        WakeCase{"ShortAnswer", "fault WAKE_UP #1 short=7", 1500, false, false, 1},
        WakeCase{"Stalled", "fault WAKE_UP #1 stall", 1500, false, false, 1},
        // Asleep again after the wake-up: the second wake-up within one command fails it.
        WakeCase{"PowerSaveTwiceInOneCommand", "fault INQUIRY #2 sign=MPS-MODE", 1500, false, true, 2}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return std::string(info.param.name); });

// The parameter: the printer interface's number.
class DeviceIds : public UsbScanFixture, public ::testing::WithParamInterface<int> {};

TEST_P(DeviceIds, TheFinderReadsTheModelsDeviceIds) {
    UsbFixture::EmulatedScanner& s = AddScanner("usb_interface = " + std::to_string(GetParam()));
    const scanemu::ScannerModel model;
    startUsb();
    std::vector<USBSDK::SUSBDeviceInfo> found;
    ASSERT_EQ(USBSDK::SUSBRes::SUCCESS, USBSDK::SUSBDeviceFinder::FindAllDevices(found));
    ASSERT_EQ(1u, found.size());
    EXPECT_STREQ(model.usbDeviceId.c_str(), found[0].deviceId().c_str());
    EXPECT_STREQ(model.usbExtendedId.c_str(), found[0].extendedDeviceId().c_str());
    // GET_DEVICE_ID names the printer interface in the high byte of its index.
    bool asked = false;
    for (const UsbFixture::ControlRequest& r : s.printer().controlRequests()) {
        if (r.requestType == 0xA1 && r.request == 0) {
            EXPECT_EQ(GetParam() << 8, r.index);
            asked = true;
        }
    }
    EXPECT_TRUE(asked);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, DeviceIds, ::testing::Values(0, 1));

}  // namespace
}  // namespace usbscan
