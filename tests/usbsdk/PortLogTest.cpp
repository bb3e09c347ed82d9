// The USB port's messages on a port that is not open: their texts, and that they are logged under the
// port's own logger and source name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/USB/SUSBDevicePort.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using namespace KestrinFramework::Common;

namespace {

class PortLog : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }

    // The messages of every line; a line from elsewhere is kept whole, so that it fails the match.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& line : logLines()) {
            const bool ours = line.find("|KF_CMN_USB|Cmn/Common/USB/SUSBDevicePort|") != std::string::npos;
            out.push_back(ours ? line.substr(line.rfind('|') + 1) : line);
        }
        return out;
    }
};

TEST_F(PortLog, ClosedPortRefusesTransfersWithItsMessages) {
    {
        USB::SUSBDeviceInfo record;
        USB::SUSBDevicePort port(record, USB::SUSBDeviceInfo::OnlyEPZ, USBSDK::SUSBDeviceInfo());
        unsigned char data[8] = {1, 2, 3};
        uint32_t done = 0;
        EXPECT_EQ(port.requestOnEndpointZero(0xC1, 0x99, 0x12, 0x3456, data, 8, done, 0),
                  SDevicePortRes::MISUSE);
        EXPECT_EQ(port.write(data, 3, done, 0), SDevicePortRes::MISUSE);
        EXPECT_EQ(port.read(data, 8, done, 0), SDevicePortRes::MISUSE);
        TKFString<char> address;
        EXPECT_FALSE(port.getLocalIpAddress(address));
        EXPECT_TRUE(port.close());
    }
    USB::SUSBDevicePort odd(USB::SUSBDeviceInfo(), static_cast<USB::SUSBDeviceInfo::PortType>(7),
                            USBSDK::SUSBDeviceInfo());

    const std::vector<std::string> expected = {
        "SUSBDevicePort::SUSBDevicePort - initialized port (OnlyEPZ)",
        "SUSBDevicePort::requestOnEndpointZero send <c1 99 0012 3456> ...",
        "ERROR: SUSBDevicePort::requestOnEndpointZero",
        "SUSBDevicePort::write buffer: 3 bytes: 01 02 03...",
        "ERROR: SUSBDevicePort::write",
        "ERROR: SUSBDevicePort::read 8",
        "NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress",
        "SUCCESS: SUSBDevicePort::close (already close)",
        // the destructor's close
        "SUCCESS: SUSBDevicePort::close (already close)",
        "SUSBDevicePort::SUSBDevicePort - initialized port (UNKNOWN!)",
    };
    EXPECT_EQ(messages(), expected);
}

}  // namespace
