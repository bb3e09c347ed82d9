/*
 * Starts and stops the real framework through SInitInitializer and checks the process-wide state
 * this leaves: five start counters, the SIGPIPE action, the Net-SNMP switches, the USB context and
 * the log. The tests share that state, so the fixture demands counters of zero before each test
 * and stops the framework until SInit's counter is back at zero after it. SIGPIPE is put back to
 * its default before a start, so that finding it ignored afterwards is the work of that start.
 */
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/SInit.h"
#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/NetSDK/SSocketSystem.h"
#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/SSNMP.h"
#include "Cmn/USBSDK/SUSB.h"
#include "LogEvents.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;

namespace {

// SInit's counter, then those of the crypto layer, the sockets, SNMP and USB.
std::vector<uint32_t> Counters() {
    return {SInit::DoGetCounter(), CrALSDK::SCrAL::DoGetCounter(), NetSDK::SSocketSystem::DoGetCounter(),
            SNMPSDK2::SSNMP::DoGetCounter(), USBSDK::SUSB::DoGetCounter()};
}

// With a null new action, sigaction only reports the current one and changes nothing.
bool SigpipeIgnored() {
    struct sigaction current = {};
    sigaction(SIGPIPE, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void RestoreDefaultSigpipe() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

// Configuration files, alarm signal, persistent state, quick printing.
void ExpectNetSnmpSwitchesSet() {
    for (int which : {6, 11, 32, 35, 36, 13})
        EXPECT_TRUE(netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, which)) << "switch " << which;
}

// Clears the same six switches that ExpectNetSnmpSwitchesSet reads; the two lists must stay alike,
// or a switch left over from an earlier start could pass as newly set.
void ClearNetSnmpSwitches() {
    for (int which : {6, 11, 32, 35, 36, 13}) netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, which, 0);
}

void ExpectAllUp() {
    EXPECT_TRUE(SigpipeIgnored());
    EXPECT_TRUE(SNMPSDK2::Inner::g_netsnmp_initialized);
    ExpectNetSnmpSwitchesSet();
    EXPECT_EQ(USBSDK::SUSB::ContextState(), USBSDK::SUSBRes::SUCCESS);
}

const char kBanner[] = "INFO|KF_CMN|DoInitialize|-------KestrinFramework v1.30.128-------";

class FrameworkStart : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        ASSERT_EQ(Counters(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
        RestoreDefaultSigpipe();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    // Each Deinitialize takes back one Initialize, so the loop also clears up after a test that an
    // assertion cut short between the two.
    void TearDown() override {
        while (SInit::DoGetCounter() != 0) SInitInitializer::Deinitialize();
        RestoreDefaultSigpipe();
        LogFileFixture::TearDown();
    }

    std::vector<std::string> frameworkLines() { return LinesOf(logLines(), "KF_CMN"); }
};

TEST_F(FrameworkStart, StartsEveryFacilityOnceWithTheBannerAndASilentStderr) {
    bool started = false;
    const std::string written = CaptureStderrOf([&] { started = SInitInitializer::Initialize(); });
    EXPECT_TRUE(started);
    EXPECT_EQ(written, "");
    EXPECT_EQ(frameworkLines(), std::vector<std::string>{kBanner});
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    ExpectAllUp();

    // A second start of the framework starts nothing and logs nothing.
    const size_t linesBefore = logLines().size();
    EXPECT_TRUE(SInitInitializer::Initialize());
    EXPECT_EQ(logLines().size(), linesBefore);
    // Only the framework's own counter goes from 1 to 2; the facilities count its one real start,
    // not its callers.
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{2, 1, 1, 1, 1}));

    // Takes back one of two starts: the counter falls from 2 to 1, so everything must still be up.
    SInitInitializer::Deinitialize();
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    ExpectAllUp();
}

TEST_F(FrameworkStart, StopsEverythingAndStartsAgain) {
    ASSERT_TRUE(SInitInitializer::Initialize());
    SInitInitializer::Deinitialize();
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(SNMPSDK2::Inner::g_netsnmp_initialized);
    EXPECT_EQ(USBSDK::SUSB::ContextState(), USBSDK::SUSBRes::MISUSE);

    // Everything the first start set is set again by the second.
    RestoreDefaultSigpipe();
    ClearNetSnmpSwitches();
    bool started = false;
    const std::string written = CaptureStderrOf([&] { started = SInitInitializer::Initialize(); });
    EXPECT_TRUE(started);
    EXPECT_EQ(written, "");
    // The log file is still the one from the first start, hence two banners; the stop in between
    // adds no KF_CMN line.
    EXPECT_EQ(frameworkLines(), (std::vector<std::string>{kBanner, kBanner}));
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    ExpectAllUp();
}

}  // namespace
