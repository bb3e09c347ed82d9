/*
 * Runs whole scan jobs against the emulator: pages are fetched block by block, decoded and
 * compared with the test pattern that renderRows draws for the same layout. Other tests follow the
 * state around a job, such as the page queue of feeder and flatbed, warm-up, the start button, the
 * reservation held by a connection and the command log. A job goes RESERVE, SET WINDOW, OBJECT
 * POSITION and then pairs of READ and READ IMAGE, and the expected values depend on that order.
 * The last test damages single blocks through fault rules and compares them with blocks encoded
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "emulator/EmulatorFixture.h"
#include "emulator/ReferenceDecoders.h"
#include "tools/scanner_emulator/BlockEncoder.h"
#include "tools/scanner_emulator/TestPattern.h"

namespace emutest {
namespace {

using scanemu::PageLayout;
using scanemu::PixelKind;

// Composition and compression are codes for the window command; the other settings go into the
// scanner model. The tests use composition 0 for line art, 3 for grey and 5 for colour, and
// compression 0 for raw, 4 for JBIG and 6 for JPEG.
struct PageCase {
    const char* name;
    uint8_t composition;
    uint8_t compression;
    uint8_t colorSequence;
    uint8_t colorStructure;
    bool subsample420;
};

// Puts raw colour bytes back into R, G, B triplets.
std::vector<uint8_t> toTriplets(const std::vector<uint8_t>& raw, uint32_t width, const PageCase& c) {
    // Entry [s][k] is the place in an R, G, B triplet of the k-th colour sent under sequence s.
    // Sequence 5 is {2, 1, 0}: the first byte sent is blue and goes to index 2.
    static const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    std::vector<uint8_t> out(raw.size());
    const size_t rows = raw.size() / (size_t(width) * 3);
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) {
                const size_t row = y * width * 3;
                // With a non-zero structure a row holds three runs of width bytes, one per colour;
                // otherwise the three colours of a pixel lie side by side. At width 101 the second
                // colour of pixel 0 is at row + 101 in the first form and at row + 1 in the
                // second.
                const uint8_t v = c.colorStructure ? raw[row + k * width + x] : raw[row + x * 3 + k];
                out[row + x * 3 + order[c.colorSequence][k]] = v;
            }
        }
    }
    return out;
}

// GoogleTest finds this function by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct. It has to stay in the namespace of PageCase for that.
void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class PageEncodingTest : public EmulatorTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageEncodingTest, BlocksRebuildThePatternPage) {
    const PageCase& c = GetParam();
    scanemu::EmulatorConfig config;
    // 50 lines do not divide evenly by 16, so the page also ends in a short block of 2 lines.
    config.model.blockLines = 16;
    config.model.colorSequence = c.colorSequence;
    config.model.colorStructure = c.colorStructure;
    config.model.jpegSubsample420 = c.subsample420;
    startEmulator(config);
    auto client = connectClient();
    WindowRequest w;   // 1.00 x 0.50 in at 100 dpi: 100 x 50
    w.widthBu = 1212;  // 1.01 in: 101 pixels, a line-art row ends mid-byte
    w.composition = c.composition;
    w.compression = c.compression;
    std::vector<uint8_t> params = openJob(*client, w);
    // The reply states the compression that will really be used, which can differ from the one
    // requested. If it did, the decoder chosen below would be the wrong one.
    ASSERT_EQ(params[17], c.compression);
    PageRead page = readPage(*client);
    ASSERT_TRUE(page.ok) << logText();
    ASSERT_EQ(page.blocks.size(), 4u) << "16 + 16 + 16 + 2 lines";

    // The layout is built from the request and not taken from the emulator, so an error in its own
    // geometry shows up as a difference in the pixels.
    PageLayout layout;
    layout.kind = c.composition == 0   ? PixelKind::LineArt
                  : c.composition == 3 ? PixelKind::Grey
                                       : PixelKind::Colour;
    layout.width = 101;
    layout.lines = 50;
    const std::vector<uint8_t> expected = scanemu::renderRows(layout, 0, 50);
    std::vector<uint8_t> got;
    uint32_t line = 0;
    for (size_t i = 0; i < page.blocks.size(); ++i) {
        const auto& h = page.headers[i];
        const uint16_t lines = be16(h, 8);
        EXPECT_EQ(h[3], i + 1 == page.blocks.size() ? 0x81 : 0x80);
        EXPECT_EQ(lines, i == 3 ? 2 : 16);
        // Bytes 10 and 11 give the bytes per row for line art, 101 pixels rounded up to 13 bytes,
        // but the pixels per row for grey and colour.
        EXPECT_EQ(be16(h, 10), layout.kind == PixelKind::LineArt ? 13 : 101);
        const auto& b = page.blocks[i];
        if (c.compression == 4) {
            // Each block is a complete JBIG image with its own header, so it is decoded alone and
            // its height is that of the block, not of the page. The JPEG blocks below work the
            // same way.
            Decoded d = decodeJbig(b);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, 101u);
            EXPECT_EQ(d.height, lines);
            got.insert(got.end(), d.pixels.begin(), d.pixels.end());
        } else if (c.compression == 6) {
            Decoded d = decodeJpeg(b);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.width, 101u);
            EXPECT_EQ(d.height, lines);
            EXPECT_EQ(d.components, layout.kind == PixelKind::Colour ? 3 : 1);
            got.insert(got.end(), d.pixels.begin(), d.pixels.end());
        } else {
            // An exact size can be demanded here because even the smallest raw block, 2 line-art
            // rows of 13 bytes, has 26 bytes and so needs no padding.
            ASSERT_EQ(b.size(), layout.rowBytes() * lines);
            got.insert(got.end(), b.begin(), b.end());
        }
        line += lines;
    }
    // Only raw colour depends on the sequence and structure settings in these cases; the decoded
    // JPEG pixels are compared as they come.
    if (layout.kind == PixelKind::Colour && c.compression == 0) got = toTriplets(got, 101, c);
    ASSERT_EQ(got.size(), expected.size());
    if (c.compression == 6) {
        // Lossy: close on average; the ramp's wrap edges ring a little.
        uint64_t total = 0;
        for (size_t i = 0; i < got.size(); ++i) total += uint64_t(std::abs(int(got[i]) - int(expected[i])));
        // The limit is the mean difference per byte, so a few large errors at hard edges pass
        // while a shifted page or swapped colours should push it over.
        EXPECT_LT(double(total) / double(got.size()), 6.0);
    } else {
        EXPECT_EQ(got, expected);
    }

    // Checks the emulator's own record of the page as well: it must be marked complete, and its
    // PNM form must hold the expected pixels right after the header.
    const auto sent = emulator_->sentPages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].complete);
    EXPECT_EQ(sent[0].blocksSent, 4u);
    const std::string pnm = sent[0].pnm();
    const std::string header = layout.kind == PixelKind::LineArt ? "P4\n101 50\n"
                               : layout.kind == PixelKind::Grey  ? "P5\n101 50\n255\n"
                                                                 : "P6\n101 50\n255\n";
    EXPECT_EQ(pnm.substr(0, header.size()), header);
    EXPECT_EQ(std::vector<uint8_t>(pnm.begin() + header.size(), pnm.end()), expected);

    // After the last block the page is over.
    std::vector<uint8_t> more = client->exchange(command(0x28), 32);
    EXPECT_EQ(more[1], 2);
    // A refused READ carries its state at bytes 12 and 13, not at 4 and 5 as the OBJECT POSITION
    // reply does.
    EXPECT_EQ(be16(more, 12), 0x0010);
}

// The lambda makes the case name part of the test name, so each name must be unique and, as
// GoogleTest requires, free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Encodings, PageEncodingTest,
    ::testing::Values(PageCase{"RawGrey", 3, 0, 0, 0, false}, PageCase{"RawLineArt", 0, 0, 0, 0, false},
                      PageCase{"RawColourTriplets", 5, 0, 0, 0, false},
                      PageCase{"RawColourBgrSequence", 5, 0, 5, 0, false},
                      PageCase{"RawColourPlanes", 5, 0, 0, 1, false},
                      PageCase{"JbigLineArt", 0, 4, 0, 0, false}, PageCase{"JpegGrey", 3, 6, 0, 0, false},
                      PageCase{"JpegColour444", 5, 6, 0, 0, false},
                      PageCase{"JpegColour420", 5, 6, 0, 0, true}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, TinyRawBlocksArePaddedToTheSmallestBlock) {
    // An 8 x 8 line-art window is 8 bytes; a block with data in it is at least 17.
    startEmulator();
    auto client = connectClient();
    WindowRequest w;
    // 96 units at 100 dpi are 96 * 100 / 1200 = 8 pixels, so a line-art row is exactly one byte.
    w.widthBu = 96;
    w.heightBu = 96;
    w.composition = 0;
    openJob(*client, w);
    PageRead page = readPage(*client);
    ASSERT_TRUE(page.ok) << logText();
    ASSERT_EQ(page.blocks.size(), 1u);
    // Only the announced size grows to 17. The header still says 8 lines of 1 byte, which is how a
    // host can tell the data from the padding.
    EXPECT_EQ(be32(page.headers[0], 4), 17u);
    EXPECT_EQ(be16(page.headers[0], 8), 8u);
    EXPECT_EQ(be16(page.headers[0], 10), 1u);
    PageLayout layout;
    layout.kind = PixelKind::LineArt;
    layout.width = 8;
    layout.lines = 8;
    std::vector<uint8_t> expected = scanemu::renderRows(layout, 0, 8);
    // Adds nine zero bytes after the 8 bytes of pattern.
    expected.resize(17, 0);
    EXPECT_EQ(page.blocks[0], expected);
}

TEST_F(EmulatorTest, PageQueueFollowsTheSource) {
    scanemu::EmulatorConfig config;
    // Three sheets are just enough: the four duplex sides use two of them and the counted window
    // takes the third, so the duplex window set after that finds the feeder empty.
    config.model.feederSheets = 3;
    config.model.scannerType |= 0x80;  // counts pages itself
    startEmulator(config);
    auto client = connectClient();
    ASSERT_EQ(client->exchange(command(0x16), 32)[1], 0);

    WindowRequest duplex;
    duplex.source = 0x11;
    ASSERT_EQ(client->exchange(setWindowCommand(duplex), 32)[6], 1);
    // Each OBJECT POSITION moves on to the next side even though the page before it was never
    // read.
    for (int side = 0; side < 4; ++side) {
        std::vector<uint8_t> op = client->exchange(command(0x31), 32);
        EXPECT_EQ(op[1], 0) << side;
        EXPECT_EQ(be16(op, 4), 0x0001);
    }
    // A page count of 1 stops the feeder after one side although a sheet is left.
    WindowRequest counted;
    counted.source = 0x20;
    counted.pageCount = 1;
    ASSERT_EQ(client->exchange(setWindowCommand(counted), 32)[3], 0x30);
    EXPECT_EQ(client->exchange(command(0x31), 32)[1], 0);
    EXPECT_EQ(be16(client->exchange(command(0x31), 32), 4), 0x0010);
    ASSERT_EQ(client->exchange(setWindowCommand(duplex), 32)[3], 0x30);

    std::vector<uint8_t> empty = client->exchange(command(0x31), 32);
    EXPECT_EQ(empty[1], 2);
    EXPECT_EQ(empty[3], 0x20);
    EXPECT_EQ(be16(empty, 4), 0x0010);

    // The flatbed holds one page per job; the empty feeder now reads NOT_LOADED.
    WindowRequest flatbed;
    ASSERT_EQ(client->exchange(setWindowCommand(flatbed), 32)[6], 0);
    EXPECT_EQ(client->exchange(command(0x31), 32)[1], 0);
    EXPECT_EQ(be16(client->exchange(command(0x31), 32), 4), 0x0010);
    // Byte 53 of the inquiry reply follows the sheets left in the running device, not the count it
    // was configured with.
    EXPECT_EQ(client->exchange(command(0x12), 70)[53], 1);

    const auto pages = emulator_->sentPages();
    // Four duplex sides, one counted side and one flatbed page make six. The refused positions in
    // between add no page.
    ASSERT_EQ(pages.size(), 6u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pages[i].fromFeeder);
        EXPECT_EQ(pages[i].backSide, i % 2 == 1);
        // The index equals the page number only for these first four pages, because they all
        // belong to the first window.
        EXPECT_EQ(pages[i].layout.page, unsigned(i));
    }
    EXPECT_TRUE(pages[4].fromFeeder);
    EXPECT_FALSE(pages[4].backSide);
    EXPECT_FALSE(pages[5].fromFeeder);
    EXPECT_EQ(pages[5].layout.page, 0u) << "page numbers count within a window";
}

TEST_F(EmulatorTest, WarmUpAndStartButton) {
    scanemu::EmulatorConfig config;
    config.model.warmUpMs = 300;
    config.model.startButtonPolls = 2;
    config.model.startEventCode = 7;
    startEmulator(config);
    auto client = connectClient();

    std::vector<uint8_t> warming = client->exchange(command(0x16), 32);
    EXPECT_EQ(warming[1], 2);
    EXPECT_EQ(warming[3], 0x20);
    EXPECT_EQ(be16(warming, 4), 0x0080);
    EXPECT_GT(be16(warming, 6), 0);
    // The remaining time must be above 0 while the scanner warms up and at most 30, the figure
    // that 300 ms gives in steps of 10 ms.
    EXPECT_LE(be16(warming, 6), 30);
    // 350 ms is longer than the whole warm-up, so it is over no matter how much had passed before
    // the first RESERVE.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(client->exchange(command(0x16), 32)[1], 0);

    std::vector<uint8_t> check = command(0x20, 255);
    check[5] = 30;
    // startButtonPolls = 2 means two polls are answered BUSY, and the third reports the start
    // event with its code, 7, at bytes 9 and 10.
    for (int poll = 0; poll < 2; ++poll) {
        std::vector<uint8_t> busy = client->exchange(check, 255);
        EXPECT_EQ(busy[1], 8);
        EXPECT_EQ(busy[6], 0);
    }
    std::vector<uint8_t> started = client->exchange(check, 255);
    EXPECT_EQ(started[1], 0);
    EXPECT_EQ(be16(started, 9), 7);

    // The host may start at once (byte 7).
    check[7] = 1;
    EXPECT_EQ(client->exchange(check, 255)[1], 0);
}

TEST_F(EmulatorTest, SecondConnectionFindsTheScannerInUse) {
    startEmulator();
    auto first = connectClient();
    auto second = connectClient();
    ASSERT_EQ(first->exchange(command(0x16), 32)[1], 0);
    // Status 9 means that another connection holds the scanner, unlike the 8 that stands for BUSY
    // in the other tests.
    EXPECT_EQ(second->exchange(command(0x16), 32)[1], 9);
    EXPECT_EQ(second->exchange(command(0x12), 70)[1], 0) << "inquiries are still served";
    first->close();
    // close() acts on the client side only, and the emulator notices it a little later. Without
    // this wait the next RESERVE could still be answered with 9.
    ASSERT_TRUE(emulator_->log().waitFor(
        [](const std::vector<scanemu::LogEntry>& all) {
            for (const auto& e : all)
                if (e.kind == scanemu::LogEntry::Kind::Disconnected) return true;
            return false;
        },
        std::chrono::seconds(2)));
    EXPECT_EQ(second->exchange(command(0x16), 32)[1], 0) << "a closed connection gives up its reservation";
}

TEST_F(EmulatorTest, CommandLogRecordsOrderTimesAndViolations) {
    startEmulator();
    auto client = connectClient();
    client->exchange(command(0x12), 70);
    client->exchange(command(0x13, 255), 255);
    client->exchange(command(0x16), 32);
    std::vector<uint8_t> esw = command(0x25, 255);
    esw[4] = 1;
    client->exchange(esw, 255);
    client->exchange(setWindowCommand(WindowRequest{}), 32);
    client->exchange(command(0x31), 32);
    // TIMEOUT PROTOCOL has no reply; the next command is still answered in turn.
    ASSERT_TRUE(client->send(command(0x22, 255)));
    // As no byte arrives, this call uses up its full 150 ms. Together with the 100 ms sleep the
    // two TIMEOUT PROTOCOL commands are about 250 ms apart, which leaves room for the check
    // against 200 below.
    EXPECT_TRUE(client->receive(1, 150).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(client->send(command(0x22, 255)));
    client->exchange(command(0x06), 32);
    client->exchange(command(0x17), 32);
    // Commands this host never sends are answered NOT_SUPPORT and recorded.
    EXPECT_EQ(client->exchange(command(0x64, 255), 255)[1], 255);

    // The comparison is exact, so a command that was lost, logged twice or put out of order fails
    // here. Both TIMEOUT PROTOCOL entries must appear although neither got a reply.
    EXPECT_EQ(emulator_->log().commandNames(),
              (std::vector<std::string>{"INQUIRY", "EXTENDED INQUIRY", "RESERVE", "EXTENDED SET WINDOW",
                                        "SET WINDOW", "OBJECT POSITION", "TIMEOUT PROTOCOL",
                                        "TIMEOUT PROTOCOL", "ABORT", "RELEASE", "EXCHANGE PUBLIC KEY"}));
    std::vector<double> keepAlive;
    double previous = 0;
    for (const auto& e : emulator_->log().entries()) {
        // Log times may be equal but must never run backwards, otherwise the gap between the two
        // keep-alives would mean nothing.
        EXPECT_GE(e.ms, previous);
        previous = e.ms;
        if (e.name == "TIMEOUT PROTOCOL") keepAlive.push_back(e.ms);
    }
    ASSERT_EQ(keepAlive.size(), 2u);
    EXPECT_GE(keepAlive[1] - keepAlive[0], 200.0);
    const auto violations = emulator_->log().violations();
    // A single violation also proves that none of the ordinary commands before it was objected to.
    ASSERT_EQ(violations.size(), 1u) << logText();
    EXPECT_EQ(violations[0], "EXCHANGE PUBLIC KEY: this host never sends this command");
}

}  // namespace
}  // namespace emutest

namespace emutest {
namespace {

TEST_F(EmulatorTest, BlockFaultsReshapeTheDataSent) {
    scanemu::EmulatorConfig config;
    config.model.blockLines = 10;
    std::string error;
    // Each rule hits one READ and therefore one block, so the four fetches below must stay in
    // order. READ #1 announces block 0, READ #2 block 1, and so on.
    ASSERT_TRUE(
        scanemu::parseConfigText("fault READ #1 jbig_height=0xFFFFFFFF\n"
                                 "fault READ #2 truncate=10\n"
                                 "fault READ #3 size=10\n"
                                 "fault READ #4 corrupt=20:0x0F size=4000\n",
                                 config, error))
        << error;
    startEmulator(config);
    auto client = connectClient();
    WindowRequest w;  // 100 x 50 line art with JBIG: five blocks of 10 lines
    w.composition = 0;
    w.compression = 4;
    openJob(*client, w);

    scanemu::PageLayout layout;
    layout.kind = PixelKind::LineArt;
    layout.width = 100;
    layout.lines = 50;
    auto clean = [&](uint32_t block) {
        std::vector<uint8_t> bie;
        std::string why;
        EXPECT_TRUE(scanemu::encodeJbig(config.model, layout, block * 10, 10, bie, why)) << why;
        return bie;
    };
    // Asks READ IMAGE for as many bytes as READ announced, so a fault that changes the size also
    // changes how much is read here.
    auto fetch = [&](std::vector<uint8_t>& header) {
        header = client->exchange(command(0x28), 32);
        return client->exchange(command(0x29), be32(header, 4));
    };
    std::vector<uint8_t> header;

    std::vector<uint8_t> unknownLength = fetch(header);
    std::vector<uint8_t> expected = clean(0);
    // In a JBIG header bytes 8 to 11 hold the image height, most significant byte first. The fault
    // replaces just these four bytes and leaves the coded data alone.
    expected[8] = expected[9] = expected[10] = expected[11] = 0xFF;
    EXPECT_EQ(unknownLength, expected);

    std::vector<uint8_t> truncated = fetch(header);
    EXPECT_EQ(be32(header, 4), 10u);
    expected = clean(1);
    // Truncating cuts the end off, so what is left must equal the first ten bytes of the undamaged
    // block.
    EXPECT_EQ(truncated, std::vector<uint8_t>(expected.begin(), expected.begin() + 10));

    std::vector<uint8_t> small = fetch(header);
    EXPECT_EQ(small.size(), 10u);
    expected = clean(2);
    EXPECT_EQ(small, std::vector<uint8_t>(expected.begin(), expected.begin() + 10));
    // A host that repeats READ IMAGE without READ gets as many zero bytes, and a violation.
    EXPECT_EQ(client->exchange(command(0x29), 10), std::vector<uint8_t>(10, 0));

    std::vector<uint8_t> padded = fetch(header);
    expected = clean(3);
    ASSERT_EQ(padded.size(), 4000u);
    // corrupt=20:0x0F flips the low four bits of byte 20, the first one after the 20-byte JBIG
    // header.
    expected[20] ^= 0x0F;
    EXPECT_EQ(std::vector<uint8_t>(padded.begin(), padded.begin() + expected.size()), expected);
    // The size of 4000 is larger than the encoded block, so the data comes first and zero bytes
    // fill the rest.
    EXPECT_EQ(std::vector<uint8_t>(padded.begin() + expected.size(), padded.end()),
              std::vector<uint8_t>(4000 - expected.size(), 0));

    // Only the repeated READ IMAGE is the host's mistake. The blocks damaged by the fault rules
    // must not be logged as violations.
    EXPECT_EQ(emulator_->log().violations(),
              std::vector<std::string>{"READ IMAGE: READ IMAGE without a block announced by READ"});
}

}  // namespace
}  // namespace emutest
