/*
 * Builds the SET WINDOW command and the command sequences that the emulator tests share. A test
 * calls startEmulator first, because connectClient needs the port the emulator was given. openJob
 * then reserves the scanner, sets the window and positions a page, after which readPage can fetch
 * that page block by block.
 */
#include "emulator/EmulatorFixture.h"

#include "tools/scanner_emulator/ByteOrder.h"

namespace emutest {

std::vector<uint8_t> setWindowCommand(const WindowRequest& w) {
    std::vector<uint8_t> c = command(0x24, 25);
    c[4] = 0x30;
    scanemu::putU32(&c[5], w.widthBu);
    scanemu::putU32(&c[9], w.heightBu);
    c[13] = w.xCode;
    c[14] = w.yCode;
    c[19] = w.composition;
    c[20] = w.compression;
    c[21] = 0x01;
    c[22] = 2;
    c[23] = w.source;
    c[24] = w.pageCount;
    return c;
}

void EmulatorTest::startEmulator(const scanemu::EmulatorConfig& config) {
    emulator_ = std::make_unique<scanemu::Emulator>(config);
    std::string error;
    ASSERT_TRUE(emulator_->start("127.0.0.1", 0, error)) << error;
    ASSERT_NE(emulator_->port(), 0);
}

std::unique_ptr<RawClient> EmulatorTest::connectClient() {
    auto client = std::make_unique<RawClient>();
    EXPECT_TRUE(client->connect("127.0.0.1", emulator_->port()));
    return client;
}

std::vector<uint8_t> EmulatorTest::openJob(RawClient& client, const WindowRequest& w) {
    EXPECT_EQ(client.exchange(command(0x16), 32).at(1), 0) << "RESERVE";
    std::vector<uint8_t> params = client.exchange(setWindowCommand(w), 32);
    std::vector<uint8_t> position = client.exchange(command(0x31), 32);
    EXPECT_EQ(position.size(), 32u);
    return params;
}

// Returns what was read so far with ok still false when a READ is refused, a reply is short or
// maxBlocks runs out. Only a block whose header has 0x81 in byte 3 sets ok, and it is stored
// before the return.
PageRead EmulatorTest::readPage(RawClient& client, unsigned maxBlocks) {
    PageRead page;
    for (unsigned i = 0; i < maxBlocks; ++i) {
        std::vector<uint8_t> header = client.exchange(command(0x28), 32);
        if (header.size() != 32 || header[1] != 0) return page;
        page.headers.push_back(header);
        // Bytes 4 to 7 of the READ reply announce how many bytes the next READ IMAGE delivers.
        std::vector<uint8_t> data = client.exchange(command(0x29), be32(header, 4));
        if (data.size() != be32(header, 4)) return page;
        page.blocks.push_back(data);
        if (header[3] == 0x81) {
            page.ok = true;
            return page;
        }
    }
    return page;
}

}  // namespace emutest
