// Capability reading over TCP against the scanner emulator on 127.0.0.1, with the log captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesReader.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "ksrp_commands/ProtocolFixture.h"
#include "tools/scanner_emulator/Emulator.h"

namespace capstest {

class EmulatorCapsFixture : public ksrptest::LogCapture {
protected:
    void TearDown() override;

    // Ends the connection and the emulator, so that the next start() begins afresh.
    void stop();
    // An empty log for the next case.
    void restartLog();

    // Starts the emulator with the model and faults of the configuration text and connects to it.
    void start(const std::string& config, bool ignoreAdditionals = false);
    // The commands the emulator received, by name.
    std::vector<std::string> commands() { return emulator->log().commandNames(); }

    std::unique_ptr<scanemu::Emulator> emulator;
    KestrinFramework::Common::Net::STCPDeviceInfo info;
    KestrinFramework::Common::SDevice device;
    ksrptest::RecordingCallback callback;
    std::unique_ptr<KestrinFramework::KSRPSDK::Inner::KSRPProtocol> protocol;
    std::unique_ptr<KestrinFramework::KSRPSDK::Inner::KSRPCapabilitiesReader> reader;
};

}  // namespace capstest
