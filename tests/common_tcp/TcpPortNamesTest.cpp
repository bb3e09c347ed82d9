// Opening the TCP port by name and to unreachable addresses, in private mount and network namespaces
// with a name service of the test's own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "netsdk/PrivateNamesTest.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

// Contents for the private name service: the hosts text gives "scanner" the loopback address,
// which lets the test reach its own listener by name.
struct NameFiles {
    static constexpr const char* kHosts = "127.0.0.1 scanner\n";
    static constexpr const char* kServices = "";
};

class TcpPortNamesTest : public NetTest::PrivateNamesTest<NameFiles> {
protected:
    // Makes one attempt with a fresh port. The open state is read before releasePort, after which
    // the port may not be touched; opened is overwritten by each call, so a check of it concerns
    // the latest attempt.
    static SDevicePortRes::E Open(const char* address, int port, bool& opened) {
        Net::STCPDeviceInfo info;
        info.ipAddress = address;
        info.port = static_cast<uint16_t>(port);
        info.connectTimeout = 1000;
        ISDevicePort* devicePort = info.createPort();
        const SDevicePortRes::E result = devicePort->open();
        opened = devicePort->isOpened();
        devicePort->releasePort();
        return result;
    }
};

TEST_F(TcpPortNamesTest, NamesAndUnreachableAddresses) {
    NetTest::TcpListener listener(AF_INET);
    ASSERT_TRUE(listener.ok());
    bool opened = false;
    EXPECT_EQ(SDevicePortRes::SUCCESS, Open("scanner", listener.port(), opened));
    EXPECT_TRUE(opened);
    // Accepting the connection shows that the name led to this listener.
    const int peer = listener.accept(1000);
    EXPECT_GE(peer, 0);
    close(peer);

    // An unknown name gives the same result as an unreachable address, so a caller cannot tell the
    // two apart by the code.
    EXPECT_EQ(SDevicePortRes::ACCESS_ERROR, Open("no-such-scanner", listener.port(), opened));
    EXPECT_FALSE(opened);
    // The namespace has no route beyond loopback.
    EXPECT_EQ(SDevicePortRes::ACCESS_ERROR, Open("10.9.9.9", 9400, opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(SDevicePortRes::ACCESS_ERROR, Open("2001:db8::9", 9400, opened));
    EXPECT_FALSE(opened);
}

}  // namespace
