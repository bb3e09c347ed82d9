/*
 * Sets up and takes down one chain per test, in which each object is built on the one before:
 * emulator, device connection, protocol, reader. start() reads the port from the running emulator,
 * so the emulator must start before the device opens.
 */
#include "EmulatorCapsFixture.h"

using namespace KestrinFramework;

namespace capstest {

void EmulatorCapsFixture::start(const std::string& config, bool ignoreAdditionals) {
    scanemu::EmulatorConfig parsed;
    std::string error;
    ASSERT_TRUE(scanemu::parseConfigText(config, parsed, error)) << error;
    emulator.reset(new scanemu::Emulator(parsed));
    ASSERT_TRUE(emulator->start("127.0.0.1", 0, error)) << error;

    info.ipAddress = "127.0.0.1";
    info.port = emulator->port();
    info.connectTimeout = 2000;
    info.readCommandTimeout = 2000;
    info.errorRetryCount = 0;
    ASSERT_EQ(device.open(info), Common::SDeviceRes::SUCCESS);
    protocol.reset(new KSRPSDK::Inner::KSRPProtocol(device, callback));
    protocol->setCmdWaitTimeout(1000);
    protocol->setCmdRetryDelay(10);
    reader.reset(
        new KSRPSDK::Inner::KSRPCapabilitiesReader(*protocol, KSRPSDK::KSRPSessionConfig(ignoreAdditionals)));
}

void EmulatorCapsFixture::stop() {
    // Reverse order of start(): the reader was built on the protocol and the protocol on the
    // device, so the users go first.
    reader.reset();
    protocol.reset();
    device.close();
    emulator.reset();
}

void EmulatorCapsFixture::restartLog() {
    LogCapture::TearDown();
    LogCapture::SetUp();
}

void EmulatorCapsFixture::TearDown() {
    stop();
    LogCapture::TearDown();
}

}  // namespace capstest
