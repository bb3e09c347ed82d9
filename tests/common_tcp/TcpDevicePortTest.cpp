// The TCP device port and the device object over it, against peers on 127.0.0.1 and [::1].
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Common/Net/SNetDevicePortUtils.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/Net/STCPDevicePort.h"
#include "Cmn/Common/SDevice.h"
#include "netsdk/NetTestSupport.h"
#include "test_support/Unavailable.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;
using KestrinFramework::Common::Net::STCPDeviceInfo;
using KestrinFramework::Common::Net::STCPDevicePort;

namespace {

typedef std::chrono::steady_clock Clock;

// Lets a unique_ptr hold a port that is given up through releasePort instead of a plain delete,
// also when a failed ASSERT leaves the test early.
struct PortDeleter {
    void operator()(ISDevicePort* port) const { port->releasePort(); }
};
typedef std::unique_ptr<ISDevicePort, PortDeleter> PortHolder;

// Runs each test once per address family, with a fresh listener on loopback and a record that
// points at it. The tests play the device themselves through the accepted socket.
class TcpPortTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A lost link must show as a result, never as a signal.
        signal(SIGPIPE, SIG_DFL);
        listener.reset(new NetTest::TcpListener(GetParam()));
        if (!listener->ok()) VREX_UNAVAILABLE("no loopback listener for this family");
        info.ipAddress = GetParam() == AF_INET6 ? "::1" : "127.0.0.1";
        info.port = static_cast<uint16_t>(listener->port());
        info.connectTimeout = 2000;
    }
    // Opening before accepting works on one thread, because the system completes the connection in
    // the listener's queue. The checks are EXPECT, as ASSERT cannot be used in a function that
    // returns a value. The caller has to close the peer socket.
    PortHolder OpenPort(int& peer) {
        PortHolder port(info.createPort());
        EXPECT_EQ(SDevicePortRes::SUCCESS, port->open());
        peer = listener->accept(2000);
        EXPECT_GE(peer, 0);
        return port;
    }

    std::unique_ptr<NetTest::TcpListener> listener;
    STCPDeviceInfo info;
};

TEST_P(TcpPortTest, TransfersAndLocalAddress) {
    int peer = -1;
    PortHolder port = OpenPort(peer);
    ASSERT_TRUE(port->isOpened());
    // Opening again keeps the connection.
    EXPECT_EQ(SDevicePortRes::SUCCESS, port->open());
    // A second connection would be waiting in the queue; -1 after 50 ms shows that there is none.
    EXPECT_EQ(-1, listener->accept(50));

    uint32_t done = 0;
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->write("\x1b\xa8scan", 6, done, 1000));
    EXPECT_EQ(6u, done);
    char got[8] = {};
    ASSERT_TRUE(NetTest::ReadExactly(peer, got, 6, 2000));
    EXPECT_EQ(0, std::memcmp(got, "\x1b\xa8scan", 6));
    ASSERT_TRUE(NetTest::WriteAll(peer, "reply", 5));
    char reply[16] = {};
    // The read returns with the 5 bytes that have come and does not wait for 16. The buffer starts
    // zeroed, which ends the string for the comparison below.
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->read(reply, sizeof(reply), done, 2000));
    EXPECT_EQ(5u, done);
    EXPECT_STREQ("reply", reply);
    EXPECT_EQ(SDevicePortRes::TIMEOUT, port->read(reply, sizeof(reply), done, 20));
    EXPECT_TRUE(port->resetReadBuffer());

    TKFString<char> text;
    ASSERT_TRUE(port->getLocalIpAddress(text));
    // Over loopback both ends have the same address, so the local one must equal the address
    // connected to.
    EXPECT_STREQ(info.ipAddress.c_str(), text.c_str());
    SStaticBuffer<unsigned char, 4, 0> v4;
    SStaticBuffer<unsigned char, 16, 0> v6;
    if (GetParam() == AF_INET) {
        ASSERT_TRUE(port->getLocalIpAddress(v4));
        EXPECT_EQ(0, std::memcmp(v4.data(), "\x7f\0\0\x01", 4));
        EXPECT_FALSE(port->getLocalIpAddress(v6));
    } else {
        ASSERT_TRUE(port->getLocalIpAddress(v6));
        EXPECT_EQ(1, v6[15]);
        EXPECT_FALSE(port->getLocalIpAddress(v4));
    }

    // A marker value: the unsupported request must leave done as it was, while the write on a
    // closed port further down must set it to 0.
    done = 1234;
    unsigned char setup[8];
    EXPECT_EQ(SDevicePortRes::NOT_SUPPORTED, port->requestOnEndpointZero(0xA1, 0, 0, 0, setup, 8, done, 100));
    EXPECT_EQ(1234u, done);

    // The device closing its end is an empty, successful read.
    close(peer);
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->read(reply, sizeof(reply), done, 2000));
    EXPECT_EQ(0u, done);

    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->isOpened());
    // Closing a second time is allowed and still reports success.
    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->getLocalIpAddress(text));
    EXPECT_FALSE(port->getLocalIpAddress(v4));
    done = 9;
    EXPECT_EQ(SDevicePortRes::MISUSE, port->write("x", 1, done, 100));
    EXPECT_EQ(0u, done);
    EXPECT_EQ(SDevicePortRes::MISUSE, port->read(reply, 1, done, 100));
}

// A reset, unlike the orderly close in the test above, is an error for the read, and the write
// that follows fails in the same way with nothing moved.
TEST_P(TcpPortTest, ALostLinkIsCorrupted) {
    int peer = -1;
    PortHolder port = OpenPort(peer);
    NetTest::CloseWithReset(peer);
    char buffer[16];
    uint32_t done = 0;
    EXPECT_EQ(SDevicePortRes::CORRUPTED, port->read(buffer, sizeof(buffer), done, 2000));
    EXPECT_EQ(SDevicePortRes::CORRUPTED, port->write("more", 4, done, 1000));
    EXPECT_EQ(0u, done);
}

// Fills the socket buffers while the peer reads nothing. Writes first succeed in full or in part,
// then one finds no room for 100 ms and times out, which ends the loop.
TEST_P(TcpPortTest, WritesTakeWhatFitsAndTimeOutWhenTheDeviceStopsReading) {
    int peer = -1;
    PortHolder port = OpenPort(peer);
    std::vector<unsigned char> data(16u << 20);
    // The period of 251 does not divide a power of two, so a lost or repeated block shows: bytes 0
    // and 256 are 0 and 5.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
    SDevicePortRes::E result = SDevicePortRes::SUCCESS;
    size_t total = 0;
    bool partial = false;
    const Clock::time_point start = Clock::now();
    while (result == SDevicePortRes::SUCCESS && total < data.size()) {
        uint32_t done = 0;
        // Far more than the socket buffers hold: a send that waited for all of it would never return.
        const uint32_t size = static_cast<uint32_t>(data.size() - total);
        result = port->write(&data[total], size, done, 100);
        partial = partial || (result == SDevicePortRes::SUCCESS && done < size);
        // Bytes are added even for the write that times out, since total must match what the peer
        // can receive.
        total += done;
    }
    EXPECT_EQ(SDevicePortRes::TIMEOUT, result) << "the peer reads nothing";
    EXPECT_TRUE(partial);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 5000);
    // Reading exactly total bytes and comparing them checks that done told the truth on each
    // write, with no byte skipped or sent twice where one write ended and the next began.
    std::vector<unsigned char> got(total);
    ASSERT_TRUE(NetTest::ReadExactly(peer, got.data(), total, 5000));
    EXPECT_EQ(0, std::memcmp(got.data(), data.data(), total));
    close(peer);
}

INSTANTIATE_TEST_SUITE_P(Loopback, TcpPortTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return NetTest::FamilyName(info.param);
                         });

}  // namespace
