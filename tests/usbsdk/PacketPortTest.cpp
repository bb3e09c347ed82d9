/*
 * Checks the buffering of a port that reads from an inner port in whole packets and hands the
 * bytes out in smaller pieces. A fake inner port plays a fixed list of results, one for each read
 * that reaches it, and records the sizes asked for.
 */
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Common/SPacketBasedDevicePort.h"
#include "common_device/FakeDevicePort.h"

using namespace KestrinFramework::Common;

namespace {

class PacketPort : public SPacketBasedDevicePort {
public:
    // Closes without deleting, so a port of this class can live on the stack.
    bool releasePort() override { return close(); }
};

std::vector<uint32_t> ReadSizes(const fake::Link& link) {
    std::vector<uint32_t> sizes;
    for (const fake::Call& c : link.callsOf(fake::Kind::READ)) sizes.push_back(c.size);
    return sizes;
}

TEST(PacketPortTest, BytesThatArrivedBeforeATimeOutAreKept) {
    fake::Link link;
    for (int i = 0; i < 2000; ++i) link.incoming.push_back(static_cast<char>(i));
    link.steps = {fake::Step(SDevicePortRes::TIMEOUT, 600), fake::Step(SDevicePortRes::TIMEOUT, 0),
                  fake::Step(SDevicePortRes::IO_ERROR, 0), fake::Step(SDevicePortRes::SUCCESS, 7)};
    fake::FakeDeviceInfo info(link);
    ISDevicePort* inner = info.createPort();
    PacketPort port;
    char data[1024] = {};
    uint32_t done = 9;
    // Without an inner port the read is refused and the count stays at 9.
    EXPECT_EQ(port.read(data, 10, done, 100), SDevicePortRes::MISUSE);
    EXPECT_EQ(done, 9u);
    port.setDevicePort(inner);
    port.setReadPacketSize(1024);

    // The time-out is reported with the bytes that came; the rest of them stay for the next read.
    EXPECT_EQ(port.read(data, 500, done, 100), SDevicePortRes::TIMEOUT);
    EXPECT_EQ(done, 500u);
    EXPECT_EQ(std::string(data, 500), link.incoming.substr(0, 500));
    // The 100 bytes left of 600 come from the buffer, without another inner read.
    EXPECT_EQ(port.read(data, 500, done, 100), SDevicePortRes::SUCCESS);
    EXPECT_EQ(std::string(data, done), link.incoming.substr(500, 100));
    EXPECT_EQ(port.read(data, 500, done, 100), SDevicePortRes::TIMEOUT);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(port.read(data, 500, done, 100), SDevicePortRes::IO_ERROR);
    EXPECT_EQ(done, 0u);
    // Four reads on the port caused three on the inner one, each for a full packet.
    EXPECT_EQ(ReadSizes(link), (std::vector<uint32_t>{1024, 1024, 1024}));

    port.setReadPacketSize(0);  // straight through
    EXPECT_EQ(port.read(data, 10, done, 100), SDevicePortRes::SUCCESS);
    EXPECT_EQ(ReadSizes(link).back(), 10u);
    EXPECT_EQ(done, 7u);
    port.close();
    inner->releasePort();
}

}  // namespace
