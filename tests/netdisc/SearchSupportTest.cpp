// The small rules of the search loop: where host queries go and how long a cycle waits.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Cmn/DiscoverySDK/Inner/SNetSearchSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK::Inner;

namespace {

TEST(NetSearchSupport, HostQueriesGoToTheConfiguredPortNotTheReplysSourcePort) {
    SNMPSDK2::SSNMPHost host;
    NetSDK::SIPAddress address;
    ASSERT_TRUE(NetSDK::SIPAddress::FromString("10.0.0.5", address));
    // Port 40000 is in none of the cases below, so passing the reply's source port on would fail
    // every one.
    host.m_remote_endpoint = NetSDK::SEndpoint(address, 40000);
    for (unsigned short port : {0, 161, 1161}) {
        SCOPED_TRACE(port);
        const NetSDK::SEndpoint remote = HostQueryEndpoint(host, port);
        EXPECT_EQ(remote.address(), address);
        EXPECT_EQ(remote.port(), port);  // 0: the session's default, 161
    }
}

TEST(NetSearchSupport, CyclesStopAtTheOverallLimit) {
    SElapser timer;
    EXPECT_EQ(getNextWaitTime(timer, 250, 0), 250u);  // no limit
    const unsigned int first = getNextWaitTime(timer, 250, 300);
    EXPECT_EQ(first, 250u);
    // What is left of 100 ms is less than the 250 ms step, so the wait is cut to it; the lower
    // limit allows 50 ms for the calls before.
    const unsigned int cut = getNextWaitTime(timer, 250, 100);
    EXPECT_LE(cut, 100u);
    EXPECT_GE(cut, 50u);
    // After 120 ms the limit of 100 is passed. The unsigned result must be 0: a plain subtraction
    // would wrap round to a huge wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(getNextWaitTime(timer, 250, 100), 0u);
}

}  // namespace
