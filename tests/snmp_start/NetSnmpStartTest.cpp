#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/SSNMP.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework::SNMPSDK2;

namespace {

// The library booleans the start sets, by number: configuration files, alarm signal, persistent
// state (three switches) and quick printing.
const int kStartSwitches[] = {6, 11, 32, 35, 36, 13};

bool LibraryBoolean(int which) {
    return netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, which) != 0;
}

void ClearStartSwitches() {
    for (int which : kStartSwitches) netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, which, 0);
}

void ExpectStartSwitchesSet() {
    for (int which : kStartSwitches) EXPECT_TRUE(LibraryBoolean(which)) << "switch " << which;
}

bool EmptyUserRegistered() {
    char noName[] = "";
    return usm_get_user(nullptr, 0, noName) != nullptr;
}

// Tests leave the library stopped and the counter at 0, as the process found them.
class NetSnmpStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SSNMP::DoGetCounter(), 0u);
        ASSERT_FALSE(Inner::g_netsnmp_initialized);
    }
    void TearDown() override {
        while (SSNMP::DoGetCounter() != 0) SSNMPInitializer::Deinitialize();
        SSNMP::DoDeinitialize();
    }
};

TEST_F(NetSnmpStart, CountedStartRunsTheLibraryUntilTheBalancingStop) {
    EXPECT_TRUE(SSNMPInitializer::Initialize());
    EXPECT_TRUE(Inner::g_netsnmp_initialized);
    ExpectStartSwitchesSet();
    EXPECT_TRUE(EmptyUserRegistered());

    EXPECT_TRUE(SSNMPInitializer::Initialize());
    EXPECT_EQ(SSNMP::DoGetCounter(), 2u);

    SSNMPInitializer::Deinitialize();
    EXPECT_EQ(SSNMP::DoGetCounter(), 1u);
    EXPECT_TRUE(Inner::g_netsnmp_initialized);
    EXPECT_TRUE(EmptyUserRegistered());

    SSNMPInitializer::Deinitialize();
    EXPECT_EQ(SSNMP::DoGetCounter(), 0u);
    EXPECT_FALSE(Inner::g_netsnmp_initialized);
    EXPECT_FALSE(EmptyUserRegistered());

    SSNMPInitializer::Deinitialize();
    EXPECT_EQ(SSNMP::DoGetCounter(), 0u);
    EXPECT_FALSE(Inner::g_netsnmp_initialized);
}

TEST_F(NetSnmpStart, StartAfterAStopSetsEverythingAgain) {
    ASSERT_TRUE(SSNMPInitializer::Initialize());
    SSNMPInitializer::Deinitialize();
    // The library keeps its booleans across a stop; clear them so the second start must set them.
    ClearStartSwitches();

    ASSERT_TRUE(SSNMPInitializer::Initialize());
    EXPECT_TRUE(Inner::g_netsnmp_initialized);
    ExpectStartSwitchesSet();
    EXPECT_TRUE(EmptyUserRegistered());
}

TEST_F(NetSnmpStart, FirstLockedUseStartsTheLibrary) {
    ClearStartSwitches();
    {
        Inner::SNetSNMPLock lock;
        EXPECT_TRUE(Inner::g_netsnmp_initialized);
        ExpectStartSwitchesSet();
        oid parsed[MAX_OID_LEN];
        size_t length = MAX_OID_LEN;
        EXPECT_EQ(read_objid("1.3.6.1.2.1.25.3.5.1.1", parsed, &length), 1);
        EXPECT_EQ(length, 11u);
    }
    // The counter belongs to the counted start alone.
    EXPECT_EQ(SSNMP::DoGetCounter(), 0u);

    SSNMP::DoDeinitialize();
    EXPECT_FALSE(Inner::g_netsnmp_initialized);
    {
        Inner::SNetSNMPLock lock;
        EXPECT_TRUE(Inner::g_netsnmp_initialized);
    }
}

// The front end's stderr stays clean: the start reads no MIB files, and library messages after it
// go nowhere, although the start switches every log sink off.
TEST_F(NetSnmpStart, NothingReachesStderr) {
    const std::string written = CaptureStderrOf([] {
        for (int round = 0; round < 2; ++round) {
            SSNMPInitializer::Initialize();
            {
                Inner::SNetSNMPLock lock;
                snmp_log(LOG_ERR, "library message after the start\n");
                snmp_log(LOG_DEBUG, "library debug message\n");
            }
            SSNMPInitializer::Deinitialize();
        }
    });
    EXPECT_EQ(written, "");
}

}  // namespace
