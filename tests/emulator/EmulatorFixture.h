// Starts an emulator on 127.0.0.1 with a free port and connects raw clients to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/RawClient.h"
#include "tools/scanner_emulator/Emulator.h"

namespace emutest {

struct WindowRequest {
    uint32_t widthBu = 1200;         // 1.00 in
    uint32_t heightBu = 600;         // 0.50 in
    uint8_t xCode = 10, yCode = 10;  // 100 dpi
    uint8_t composition = 3;         // grey
    uint8_t compression = 0;
    uint8_t source = 0x40;  // flatbed
    uint8_t pageCount = 0;
};

std::vector<uint8_t> setWindowCommand(const WindowRequest& w);

// One page read by READ / READ IMAGE until END_BLOCK.
struct PageRead {
    bool ok = false;
    std::vector<std::vector<uint8_t>> headers;  // the READ replies
    std::vector<std::vector<uint8_t>> blocks;   // the READ IMAGE bytes
};

class EmulatorTest : public ::testing::Test {
protected:
    void startEmulator(const scanemu::EmulatorConfig& config = {});
    std::unique_ptr<RawClient> connectClient();
    // RESERVE, SET WINDOW, OBJECT POSITION; returns the SET WINDOW reply.
    std::vector<uint8_t> openJob(RawClient& client, const WindowRequest& w);
    PageRead readPage(RawClient& client, unsigned maxBlocks = 1000);
    std::string logText() { return emulator_->log().format(); }

    std::unique_ptr<scanemu::Emulator> emulator_;
};

}  // namespace emutest
