// Opening the TCP port, its records, its result tables, and the device object moving data over it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
using KestrinFramework::Common::Net::SNetDevicePortUtils;
using KestrinFramework::Common::Net::STCPDeviceInfo;
using KestrinFramework::Common::Net::STCPDevicePort;
using KestrinFramework::NetSDK::SNetRes;

namespace {

typedef std::chrono::steady_clock Clock;

// Fractions of a millisecond are cut off, so 299.9 ms gives 299. Lower bounds in the tests need
// some slack for this.
long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

STCPDeviceInfo Record(const char* address, int port, uint32_t connectTimeout = 2000) {
    STCPDeviceInfo info;
    info.ipAddress = address;
    info.port = static_cast<uint16_t>(port);
    info.connectTimeout = connectTimeout;
    return info;
}

// Makes a port, tries to open it once and gives it back. The open state is stored before
// releasePort, after which the pointer must not be used.
SDevicePortRes::E OpenOnce(const STCPDeviceInfo& info, bool& openAfter) {
    ISDevicePort* port = info.createPort();
    const SDevicePortRes::E result = port->open();
    openAfter = port->isOpened();
    EXPECT_TRUE(port->releasePort());
    return result;
}

TEST(TcpPortOpen, Failures) {
    // Starts as true, so the first EXPECT_FALSE can pass only if OpenOnce has stored the port's
    // state.
    bool open = true;
    EXPECT_EQ(SDevicePortRes::MISUSE, OpenOnce(Record("", 9400), open));
    EXPECT_FALSE(open);
    // Nothing listens on this port, so the connection fails at once and is reported as
    // ACCESS_ERROR, not as a time-out.
    EXPECT_EQ(SDevicePortRes::ACCESS_ERROR,
              OpenOnce(Record("127.0.0.1", NetTest::UnusedPort(AF_INET)), open));
    EXPECT_FALSE(open);

    // A listener with a full accept queue never answers the connection request.
    NetTest::FullTcpListener full(AF_INET);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(SDevicePortRes::TIMEOUT, OpenOnce(Record("127.0.0.1", full.port(), 300), open));
    EXPECT_GE(MsSince(start), 290);
    // The upper bound equals the default connect time-out of Record, so a port that ignored the
    // 300 ms given here would fail.
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_FALSE(open);
}

// Copies a record through its base class and checks that the copy keeps the fields and makes TCP
// ports. Nothing is connected, as the port is released without being opened.
TEST(TcpPortRecord, CloneAndPortsKeepTheirClass) {
    STCPDeviceInfo info = Record("192.0.2.5", 9400, 1234);
    info.modelName = "model";
    std::unique_ptr<ISDeviceInfo> copy(info.clone());
    const STCPDeviceInfo* typed = dynamic_cast<const STCPDeviceInfo*>(copy.get());
    ASSERT_NE(nullptr, typed);
    EXPECT_STREQ("192.0.2.5", typed->ipAddress.c_str());
    EXPECT_STREQ("model", typed->modelName.c_str());
    EXPECT_EQ(9400, typed->port);
    EXPECT_EQ(1234u, typed->connectTimeout);
    ISDevicePort* port = copy->createPort();
    ASSERT_NE(nullptr, dynamic_cast<STCPDevicePort*>(port));
    EXPECT_FALSE(port->isOpened());
    EXPECT_TRUE(port->releasePort());
    // A null port must be accepted.
    copy->deletePort(nullptr);
}

// The two translations differ in one row: CONNECTION_ERROR means no access while opening, but a
// CORRUPTED link during a transfer. The values 7 and -1 give UNKNOWN in both.
TEST(TcpPortResults, OpeningAndTransferTables) {
    const struct {
        int net;
        SDevicePortRes::E opening, transfer;
    } cases[] = {
        {SNetRes::SUCCESS, SDevicePortRes::SUCCESS, SDevicePortRes::SUCCESS},
        {SNetRes::UNKNOWN, SDevicePortRes::UNKNOWN, SDevicePortRes::UNKNOWN},
        {SNetRes::MISUSE, SDevicePortRes::MISUSE, SDevicePortRes::MISUSE},
        {SNetRes::NOT_SUPPORTED, SDevicePortRes::NOT_SUPPORTED, SDevicePortRes::NOT_SUPPORTED},
        {SNetRes::ADDRESS_ERROR, SDevicePortRes::ACCESS_ERROR, SDevicePortRes::ACCESS_ERROR},
        {SNetRes::CONNECTION_ERROR, SDevicePortRes::ACCESS_ERROR, SDevicePortRes::CORRUPTED},
        {SNetRes::TIMEOUT, SDevicePortRes::TIMEOUT, SDevicePortRes::TIMEOUT},
        {7, SDevicePortRes::UNKNOWN, SDevicePortRes::UNKNOWN},
        {-1, SDevicePortRes::UNKNOWN, SDevicePortRes::UNKNOWN},
    };
    for (const auto& c : cases) {
        const SNetRes::E net = static_cast<SNetRes::E>(c.net);
        EXPECT_EQ(c.opening, SNetDevicePortUtils::TranslateError(net)) << c.net;
        EXPECT_EQ(c.transfer, SNetDevicePortUtils::TranslateIOError(net)) << c.net;
    }
}

// A device on loopback: answers each 4-byte command with a reply whose length the command names, sent
// in small pieces, and streams `bulk` bytes after a "BULK" command.
class EchoDevice {
public:
    // The thread starts in the body, when the listener and the stop flag are ready for serve() to
    // use.
    explicit EchoDevice(int family) : m_listener(family), m_stop(false) {
        m_thread = std::thread([this] { serve(); });
    }
    // The flag is looked at only between commands, so join() may wait up to 5 seconds for a
    // pending accept or read. A client declared after this object is destroyed first, and its
    // closed connection ends the read early.
    ~EchoDevice() {
        m_stop = true;
        m_thread.join();
    }
    int port() const { return m_listener.port(); }
    bool ok() const { return m_listener.ok(); }
    // The shifted part makes blocks of 256 bytes differ from their neighbours: Pattern(0) is 0 and
    // Pattern(256) is 1. A block received twice or out of place therefore shows.
    static unsigned char Pattern(size_t i) { return static_cast<unsigned char>((i * 31) ^ (i >> 8)); }

private:
    void serve() {
        // One connection is served for the life of the object.
        const int fd = m_listener.accept(5000);
        if (fd < 0) return;
        unsigned char command[4];
        while (!m_stop && NetTest::ReadExactly(fd, command, 4, 5000)) {
            if (std::memcmp(command, "BULK", 4) == 0) {
                // The size must stay the same as the buffer that the bulk test reads into.
                std::vector<unsigned char> data(3u << 20);
                for (size_t i = 0; i < data.size(); ++i) data[i] = Pattern(i);
                NetTest::WriteAll(fd, data.data(), data.size());
                continue;
            }
            if (std::memcmp(command, "RSET", 4) == 0) {
                NetTest::CloseWithReset(fd);
                // The socket is already closed by the reset, so the close at the end must not run
                // again.
                return;
            }
            // The last byte of the command is the reply length, so a reply has at most 255 bytes.
            const size_t length = command[3];
            for (size_t i = 0; i < length; ++i) {
                const unsigned char byte = Pattern(i);
                NetTest::WriteAll(fd, &byte, 1);
                // The pauses split the reply in time: for 40 bytes there are six, after bytes 0,
                // 7, 14, 21, 28 and 35. The client is likely to need several reads to get it
                // whole.
                if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        close(fd);
    }

    NetTest::TcpListener m_listener;
    std::atomic<bool> m_stop;
    std::thread m_thread;
};

class TcpDeviceTest : public ::testing::TestWithParam<int> {
protected:
    // The default action of SIGPIPE ends the process, so a send that raises it on a lost link
    // cannot go unnoticed.
    void SetUp() override { signal(SIGPIPE, SIG_DFL); }
};

// Runs one device through a command with a reply, a bulk stream, an unsupported request and a lost
// link, in that order. The reset must come last, because the device is of no use after it until
// closed.
TEST_P(TcpDeviceTest, CommandsRepliesAndBulkData) {
    EchoDevice peer(GetParam());
    if (!peer.ok()) VREX_UNAVAILABLE("no loopback listener for this family");
    SDevice device;
    ASSERT_EQ(SDeviceRes::SUCCESS,
              device.open(Record(GetParam() == AF_INET6 ? "::1" : "127.0.0.1", peer.port())));
    ASSERT_TRUE(device.isOpened());
    TKFString<char> local;
    ASSERT_TRUE(device.getLocalIpAddress(local));
    EXPECT_STREQ(GetParam() == AF_INET6 ? "::1" : "127.0.0.1", local.c_str());

    // The command goes out in two ranges; the reply comes in pieces and is read whole.
    const unsigned char head[] = {0x1B, 0xA8}, tail[] = {0x00, 40};
    const SConstByteRange ranges[] = {{head, 2}, {tail, 2}};
    unsigned char reply[40] = {};
    uint32_t done = 0;
    ASSERT_EQ(SDeviceRes::SUCCESS, device.executeGather(ranges, reply, 2, sizeof(reply), done, true));
    EXPECT_EQ(40u, done);
    for (size_t i = 0; i < sizeof(reply); ++i) ASSERT_EQ(EchoDevice::Pattern(i), reply[i]) << i;

    const SConstByteRange bulk[] = {{"BULK", 4}};
    ASSERT_EQ(SDeviceRes::SUCCESS, device.writeGather(bulk, 1, done, true));
    std::vector<unsigned char> data(3u << 20);
    // The 3 MiB arrive over many port reads, which the device joins until the buffer is full.
    ASSERT_EQ(SDeviceRes::SUCCESS, device.read(data.data(), static_cast<uint32_t>(data.size()), done, true));
    EXPECT_EQ(data.size(), done);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(EchoDevice::Pattern(i), data[i]) << i;

    // TCP has no endpoint zero. The refusal does no harm to the link, as the next write still
    // succeeds.
    EXPECT_EQ(SDeviceRes::NOT_SUPPORTED,
              device.requestOnEndPointZero(0xA1, 0, 0, 0, reply, sizeof(reply), done, 100, false));

    // A reset during a transfer loses the link: the device fails until it is closed.
    const SConstByteRange reset[] = {{"RSET", 4}};
    // This write succeeds because the peer resets the connection after it has received the
    // command; the read is the first call to meet the loss.
    ASSERT_EQ(SDeviceRes::SUCCESS, device.writeGather(reset, 1, done, true));
    EXPECT_EQ(SDeviceRes::IO_ERROR, device.read(reply, 4, done, true));
    EXPECT_EQ(SDeviceRes::IO_ERROR, device.writeGather(ranges, 2, done, true));
    EXPECT_TRUE(device.close());
    EXPECT_FALSE(device.isOpened());
}

// The peer sends 2 of the 8 bytes asked and closes. The port reports the end as a successful read
// of 0 bytes, which the device turns into UNKNOWN, with done still telling that 2 bytes came.
TEST_P(TcpDeviceTest, ADeviceThatHangsUpEndsAReadAsUnknown) {
    NetTest::TcpListener listener(GetParam());
    if (!listener.ok()) VREX_UNAVAILABLE("no loopback listener for this family");
    SDevice device;
    ASSERT_EQ(SDeviceRes::SUCCESS,
              device.open(Record(GetParam() == AF_INET6 ? "[::1]" : "127.0.0.1", listener.port())));
    const int peer = listener.accept(2000);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(NetTest::WriteAll(peer, "ab", 2));
    close(peer);
    unsigned char data[8];
    uint32_t done = 0;
    EXPECT_EQ(SDeviceRes::UNKNOWN, device.read(data, sizeof(data), done, false));
    EXPECT_EQ(2u, done);
}

INSTANTIATE_TEST_SUITE_P(Loopback, TcpDeviceTest, ::testing::Values(AF_INET, AF_INET6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return NetTest::FamilyName(info.param);
                         });

}  // namespace
