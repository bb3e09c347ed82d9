// A socket wait with an interrupt flag: a wait that has lasted its grace ends early once the flag is
// set, while a reply that comes within the grace is still received.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Cmn/NetSDK/Inner/PollWait.h"
#include "Cmn/NetSDK/SStreamSocket.h"
#include "netsdk/NetTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::NetSDK;

namespace {

using NetTest::Clock;
using NetTest::MsSince;

class InterruptFlagTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_listener.ok());
        ASSERT_EQ(SNetRes::SUCCESS,
                  m_socket.connect(SEndpoint(SIPAddress::Loopback(SNet::IPv4), m_listener.port()), 2000));
        m_peer = m_listener.accept(2000);
        ASSERT_GE(m_peer, 0);
        m_socket.setInterruptFlag(&m_flag);
    }
    void TearDown() override {
        if (m_peer >= 0) close(m_peer);
    }

    NetTest::TcpListener m_listener{AF_INET};
    SStreamSocket m_socket;
    std::atomic<bool> m_flag{false};
    int m_peer = -1;
};

TEST_F(InterruptFlagTest, ALongWaitEndsSoonAfterTheFlagIsRaised) {
    std::thread raiser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_flag = true;
    });
    char buffer[16];
    uint32_t received = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SNetRes::TIMEOUT, m_socket.receive(buffer, sizeof buffer, 5000, received));
    const long long ms = MsSince(start);
    raiser.join();
    EXPECT_GE(ms, 300);
    EXPECT_LT(ms, 300 + 2 * Inner::kInterruptSliceMs + 100);
}

TEST_F(InterruptFlagTest, AReplyWithinTheGraceArrivesThoughTheFlagIsUp) {
    // As for the ABORT that closes a cancelled job: sent after the flag went up, answered at once.
    m_flag = true;
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Inner::kInterruptGraceMs / 4));
        NetTest::WriteAll(m_peer, "ok", 2);
    });
    char buffer[16] = {};
    uint32_t received = 0;
    EXPECT_EQ(SNetRes::SUCCESS, m_socket.receive(buffer, sizeof buffer, 5000, received));
    writer.join();
    EXPECT_EQ(2u, received);

    // Nothing comes: the wait ends at the grace, not at the time-out.
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SNetRes::TIMEOUT, m_socket.receive(buffer, sizeof buffer, 5000, received));
    const long long ms = MsSince(start);
    EXPECT_GE(ms, Inner::kInterruptGraceMs - 1);
    EXPECT_LT(ms, Inner::kInterruptGraceMs + 2 * Inner::kInterruptSliceMs + 100);
}

}  // namespace
