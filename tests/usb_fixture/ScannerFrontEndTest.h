// Base of the tests that run a SANE front end against emulated USB scanners: a private directory
// whose dll.conf says "vrex" (the front end's SANE_CONFIG_DIR), and the scanners on the bus.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tools/scanner_emulator/EmulatorConfig.h"
#include "usb_fixture/EmulatedScanner.h"
#include "usb_fixture/UsbTest.h"

namespace UsbFixture {

class ScannerFrontEndTest : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        char pattern[] = "/tmp/vrex-usb-frontend-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::ofstream(m_dir + "/dll.conf") << "vrex\n";
    }
    void TearDown() override {
        scanners.clear();
        UsbTest::TearDown();
        std::system(("rm -rf " + m_dir).c_str());
    }
    EmulatedScanner& addScanner(const std::string& configText, uint8_t address) {
        scanemu::EmulatorConfig config;
        std::string error;
        EXPECT_TRUE(scanemu::parseConfigText(configText, config, error)) << error;
        configs.push_back(config);
        scanners.emplace_back(new EmulatedScanner(*bus, config, address));
        return *scanners.back();
    }

    std::vector<scanemu::EmulatorConfig> configs;
    std::vector<std::unique_ptr<EmulatedScanner>> scanners;
    std::string m_dir;  // the front end's SANE_CONFIG_DIR, and room for its output
};

}  // namespace UsbFixture
