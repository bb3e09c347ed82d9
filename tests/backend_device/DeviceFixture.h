// A Device opened by the name "net;127.0.0.1" on the scanner emulator's free port, with helpers that
// start jobs the way the Driver does (geometry, Cutter, page bytes) and read whole pages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "backend/device.h"
#include "tools/scanner_emulator/Emulator.h"

namespace devicetest {

using namespace KestrinFramework::KSRPSDK;
typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

struct Window {
    PC::E composition = PC::GRAY;
    PS::E source = PS::FLATBED;
    unsigned dpi = 100;
    KSRPFIX width = KSRPFIX(2, 0);
    KSRPFIX length = KSRPFIX(1, 50);
    uint8_t pageCount = 0;
    bool startFromScanner = false;
};

class DeviceFixture : public ::testing::Test {
protected:
    // Emulator configuration text (its README), then a Device opened on it; false when opening failed.
    void Start(const std::string& configText = "");
    SANE_Status Open();
    // Starts a job; the page's bytes per line and lines are those the Device works out.
    SANE_Status StartJob(const Window& w);
    // Reads the current page in reads of `size` until its end; the stream status that ended it.
    SANEBackendVREX::StreamStatus ReadPage(size_t size, std::vector<uint8_t>& page);
    // The emulator's page number `index` in the front end's layout.
    std::vector<uint8_t> SentRows(size_t index) const;
    std::vector<std::string> Commands() const { return emulator->log().commandNames(); }
    // The last two commands the emulator received are ABORT and RELEASE.
    bool EndsWithAbortAndRelease() const;
    void TearDown() override;

    std::unique_ptr<scanemu::Emulator> emulator;
    std::unique_ptr<SANEBackendVREX::Device> device;
    KSRPCapabilities caps;
    Window window;
    uint64_t pageBytes = 0;
};

}  // namespace devicetest
