// What the TCP port and the socket layer write to the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/NetSDK/SStreamSocket.h"
#include "logger/LogFileFixture.h"
#include "netsdk/NetTestSupport.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// Fixture for both tests: it points the logger at a configuration written for level TRACE, so
// success lines and byte dumps reach the file as well as errors. The tests then compare whole
// lists of lines, so a missing, extra or reordered line fails them.
class TcpPortLogTest : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    // The "file|function|message" part of each line of the named logger.
    std::vector<std::string> Lines(const std::string& logger) const {
        // A line such as "T|KF_CMN_NET|a/b|12|write|msg" is cut at its bars and comes back as
        // "a/b|write|msg". The line number is left out, so moving code within a source file does
        // not break the expected texts.
        std::vector<std::string> found;
        for (const std::string& line : logLines()) {
            const size_t first = line.find('|');
            // The compared text includes the closing bar, so a logger whose name merely begins
            // with the wanted one does not match. In a line without a bar, first is npos and first
            // + 1 wraps to 0; the compare then fails, because the wanted text ends in a bar.
            if (line.compare(first + 1, logger.size() + 1, logger + "|") != 0) continue;
            const size_t fileAt = first + logger.size() + 2;
            const size_t lineAt = line.find('|', fileAt);
            const size_t functionAt = line.find('|', lineAt + 1);
            found.push_back(line.substr(fileAt, lineAt - fileAt) + "|" + line.substr(functionAt + 1));
        }
        return found;
    }
};

// Drives one port through misuse, open, read, timeout and release, then checks the lines of both
// loggers in call order. A new log call on any of these paths needs a new entry in the lists
// below.
TEST_F(TcpPortLogTest, DumpsAndOutcomes) {
    NetTest::TcpListener listener(AF_INET);
    Net::STCPDeviceInfo info;
    info.ipAddress = "127.0.0.1";
    info.port = static_cast<uint16_t>(listener.port());
    ISDevicePort* port = info.createPort();
    uint32_t done = 0;
    char buffer[8];
    // The write dump comes before the check of the port; the read dump only after a receive.
    EXPECT_EQ(SDevicePortRes::MISUSE, port->write("\x01\x02\x03", 3, done, 10));
    // Unlike the write, this read leaves a single line, since nothing was received that could be
    // dumped.
    EXPECT_EQ(SDevicePortRes::MISUSE, port->read(buffer, sizeof(buffer), done, 10));
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->open());
    // Opening an open port succeeds and makes no second connection: the socket logger below shows
    // one connect line for the two calls.
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->open());
    const int peer = listener.accept(2000);
    ASSERT_TRUE(NetTest::WriteAll(peer, "\xAB\xCD", 2));
    // Two bytes arrive for a buffer of eight, and the read still succeeds; the dump covers the two
    // received bytes, not the buffer's size.
    ASSERT_EQ(SDevicePortRes::SUCCESS, port->read(buffer, sizeof(buffer), done, 2000));
    // The peer has sent nothing more, so a wait of 0 ends at once. This adds an error line without
    // a dump here and the canReceive timeout line in the socket logger.
    EXPECT_EQ(SDevicePortRes::TIMEOUT, port->read(buffer, sizeof(buffer), done, 0));
    EXPECT_EQ(SDevicePortRes::NOT_SUPPORTED, port->requestOnEndpointZero(0, 0, 0, 0, buffer, 1, done, 10));
    // The port must not be used after this call. The log is read afterwards, so that the closing
    // line is part of it.
    EXPECT_TRUE(port->releasePort());
    close(peer);

    const std::string file = "Cmn/Common/Net/STCPDevicePort|";
    const std::string write = file + "write|", read = file + "read|", open = file + "open|";
    // The dump texts come from ToDumpString itself, so the list fixes the words around a dump and
    // the bytes it covers, but not the dump's own format.
    const std::vector<std::string> expected = {
        write +
            "STCPDevicePort::write buffer: " + Logger::SLogger::ToDumpString("\x01\x02\x03", 3, 200).c_str(),
        write + "ERROR: STCPDevicePort::write (port isn't opened)",
        read + "ERROR: STCPDevicePort::read (port isn't opened)",
        open + "SUCCESS: STCPDevicePort::open",
        open + "SUCCESS: STCPDevicePort::open (already open)",
        read + "STCPDevicePort::read buffer: " + Logger::SLogger::ToDumpString("\xAB\xCD", 2, 200).c_str(),
        read + "SUCCESS: STCPDevicePort::read",
        read + "ERROR: STCPDevicePort::read",
        file + "requestOnEndpointZero|NOT SUPPORTED: STCPDevicePort::requestOnEndpointZero",
        file + "close|SUCCESS: STCPDevicePort::close (already close)",
    };
    std::vector<std::string> lines = Lines("KF_CMN_NET");
    // releasePort closes, then the destructor finds the port closed.
    EXPECT_EQ(expected, lines);
    // The socket logger gets nothing for the successful read, even at TRACE.
    EXPECT_EQ(
        (std::vector<std::string>{"Cmn/NetSDK/SStreamSocket|connect|NET SStreamSocket::connect: connected",
                                  "Cmn/NetSDK/SSocket|canReceive|[ERROR] NET SSocket::canReceive: timeout"}),
        Lines("KF_NET_SDK"));
}

TEST_F(TcpPortLogTest, SocketErrorMessagesCarryTheErrorNumber) {
    NetSDK::SStreamSocket socket;
    const int port = NetTest::UnusedPort(AF_INET);
    EXPECT_EQ(NetSDK::SNetRes::CONNECTION_ERROR,
              socket.connect(NetSDK::SEndpoint(NetSDK::SIPAddress(0x7F000001u), static_cast<uint16_t>(port)),
                             1000));
    const std::vector<std::string> lines = Lines("KF_NET_SDK");
    // Stops the test when the count is wrong, because lines[0] is read below.
    ASSERT_EQ(1u, lines.size());
    // Built from the symbol, since the number behind ECONNREFUSED depends on the platform.
    const std::string refused = std::to_string(ECONNREFUSED);
    EXPECT_EQ(
        "Cmn/NetSDK/SStreamSocket|connect|[ERROR] NET SStreamSocket::connect: connect error: " + refused,
        lines[0]);
}

}  // namespace
