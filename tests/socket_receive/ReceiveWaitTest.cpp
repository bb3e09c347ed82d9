// When a receive waits: only when nothing is there yet, and then as long as the time-out allows.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Cmn/NetSDK/SStreamSocket.h"
#include "netsdk/NetTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

using NetTest::Clock;
using NetTest::MsSince;

// Connects m_socket to a loopback listener and keeps the accepted end in m_peer, so a test decides
// when bytes arrive by writing to m_peer or leaving it alone.
class ReceiveWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_listener.ok());
        ASSERT_EQ(SNetRes::SUCCESS,
                  m_socket.connect(SEndpoint(SIPAddress::Loopback(SNet::IPv4), m_listener.port()), 2000));
        m_peer = m_listener.accept(2000);
        ASSERT_GE(m_peer, 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when m_peer may still be -1.
        if (m_peer >= 0) close(m_peer);
    }

    NetTest::TcpListener m_listener{AF_INET};
    SStreamSocket m_socket;
    int m_peer = -1;
};

TEST_F(ReceiveWaitTest, DataSentDuringTheWaitIsReceived) {
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        NetTest::WriteAll(m_peer, "late", 4);
    });
    // Zero-filled, so the four bytes received are followed by a terminator and can be compared as
    // a string.
    char buffer[16] = {};
    uint32_t received = 0;
    const SNetRes::E result = m_socket.receive(buffer, sizeof(buffer), 3000, received);
    // Joined before the ASSERT below, which returns on failure: destroying a thread that is still
    // joinable ends the process.
    writer.join();
    ASSERT_EQ(SNetRes::SUCCESS, result);
    EXPECT_EQ(4u, received);
    EXPECT_STREQ("late", buffer);
}

TEST_F(ReceiveWaitTest, NothingSentTimesOutAfterTheWholeTimeOut) {
    // An empty buffer waits as well: a receive into it would succeed at once with nothing there.
    const uint32_t capacities[] = {16, 0};
    for (uint32_t capacity : capacities) {
        SCOPED_TRACE(capacity);
        char buffer[16];
        // Starts at 99 so that the check for 0 shows receive writes the count on a time-out too.
        uint32_t received = 99;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(SNetRes::TIMEOUT, m_socket.receive(buffer, capacity, 150, received));
        // Ten milliseconds under the 150 asked for: a slightly early wake-up passes, a return
        // without waiting fails.
        EXPECT_GE(MsSince(start), 140);
        EXPECT_EQ(0u, received);
    }
    // The connection is still usable afterwards.
    ASSERT_TRUE(NetTest::WriteAll(m_peer, "x", 1));
    char buffer[4] = {};
    uint32_t received = 0;
    EXPECT_EQ(SNetRes::SUCCESS, m_socket.receive(buffer, sizeof(buffer), 2000, received));
    EXPECT_EQ(1u, received);
}

TEST(ReceiveWithoutSocketTest, ClosedSocketIsAMisuseAtOnce) {
    SStreamSocket socket;
    char buffer[8];
    uint32_t received = 99;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SNetRes::MISUSE, socket.receive(buffer, sizeof(buffer), 2000, received));
    // Half the 2000 ms time-out, so a receive that waited before reporting MISUSE would fail here.
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_EQ(0u, received);
}

}  // namespace
