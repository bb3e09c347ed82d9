/*
 * Runs a real Device against an in-process scanner emulator, so that tests can compare what the
 * Device delivers with what the scanner sent. Start brings up the emulator and then opens the
 * Device on its port; StartJob works out the page geometry and starts a job; ReadPage collects one
 * page, for which the test must first have called startPage. StartJob leaves the page size in
 * pageBytes, which bounds the loop in ReadPage. TearDown takes the two down in reverse order and
 * reports the protocol violations the emulator noted.
 */
#include "DeviceFixture.h"

#include "backend/cutter.h"

namespace devicetest {

void DeviceFixture::Start(const std::string& configText) {
    scanemu::EmulatorConfig config;
    std::string error;
    ASSERT_TRUE(scanemu::parseConfigText(configText, config, error)) << error;
    emulator.reset(new scanemu::Emulator(config));
    ASSERT_TRUE(emulator->start("127.0.0.1", 0, error)) << error;
    ASSERT_EQ(SANE_STATUS_GOOD, Open());
}

SANE_Status DeviceFixture::Open() {
    device.reset(new SANEBackendVREX::Device("net;127.0.0.1"));
    // The port is known once the emulator runs, and it has to be set before open, which already
    // talks to the scanner.
    device->setNetworkPort(emulator->port());
    return device->open(caps);
}

SANE_Status DeviceFixture::StartJob(const Window& w) {
    window = w;
    KSRPParameters p;
    p.xResolution = KSRPParamResolution::E(w.dpi);
    p.yResolution = KSRPParamResolution::E(w.dpi);
    p.imageComposition = w.composition;
    p.documentSource = w.source;
    p.width = w.width;
    p.length = w.length;
    p.pageCount = w.pageCount;
    p.startFromScanner = w.startFromScanner;
    // The Device's own geometry, as the Driver sizes the Cutter and the page from it.
    const auto rounded = [&](const KSRPFIX& side) {
        // Goes through 1200ths of an inch and rounds to the nearest of them at the end: 0.11 inch
        // is 132, times 75 dpi plus 600 is 10500, and the division gives 8 pixels.
        return ((uint32_t(side.hundredths) * 1200u / 100u + side.inches * 1200u) * w.dpi + 600u) / 1200u;
    };
    const unsigned long width = rounded(w.width), lines = rounded(w.length);
    const unsigned long bpl = SANEBackendVREX::PixAndByteOperations::pxu2Byte(w.composition, unsigned(width));
    pageBytes = uint64_t(bpl) * lines;
    // White: a 0 bit in SANE's one-bit modes, 0xFF in grey and colour.
    const unsigned filler = w.composition == PC::LINEART || w.composition == PC::HALF_TONE ? 0x00 : 0xFF;
    SANEBackendVREX::Cutter* cutter = new SANEBackendVREX::Cutter(
        bpl, width, int(SANEBackendVREX::PixAndByteOperations::getBitPerPix(w.composition)), 1, 1, filler,
        false);
    const SANE_Status status = device->start(p, 1, 1, cutter, static_cast<unsigned long>(pageBytes));
    if (status == SANE_STATUS_GOOD) {
        EXPECT_EQ(width, device->width());
        EXPECT_EQ(lines, device->height());
        EXPECT_EQ(bpl, device->bytesPerLine());
    }
    return status;
}

SANEBackendVREX::StreamStatus DeviceFixture::ReadPage(size_t size, std::vector<uint8_t>& page) {
    page.clear();
    std::vector<uint8_t> buf(size);
    // A page never needs more reads than bytes; the bound only stops a runaway.
    for (uint64_t i = 0; i <= pageBytes + 1; ++i) {
        // Reset for each read, so a read that reports data without setting a length fails the
        // check below.
        size_t len = 0;
        const SANEBackendVREX::StreamStatus s = device->read(buf.data(), size, len);
        if (s != SANEBackendVREX::ssData) return s;
        EXPECT_GT(len, 0u);
        page.insert(page.end(), buf.begin(), buf.begin() + len);
    }
    ADD_FAILURE() << "the page does not end";
    return SANEBackendVREX::ssError;
}

std::vector<uint8_t> DeviceFixture::SentRows(size_t index) const {
    const std::vector<scanemu::SentPage> pages = emulator->sentPages();
    // An index past the end gives no rows, so the caller's comparison fails instead of reading out
    // of range. This also covers size() - 1 on an empty list, which wraps to a huge index.
    if (index >= pages.size()) return {};
    return scanemu::renderRows(pages[index].layout, 0, pages[index].layout.lines);
}

bool DeviceFixture::EndsWithAbortAndRelease() const {
    const std::vector<std::string> c = Commands();
    // The size is tested first because c.size() - 2 would wrap on a shorter list.
    return c.size() >= 2 && c[c.size() - 2] == "ABORT" && c.back() == "RELEASE";
}

// The Device goes first, while the emulator can still serve its closing traffic. Tests that loop
// call this by hand and gtest calls it once more, so it has to work with no Device and with an
// emulator already stopped.
void DeviceFixture::TearDown() {
    device.reset();
    if (emulator) {
        for (const std::string& v : emulator->log().violations()) ADD_FAILURE() << "violation: " << v;
        emulator->stop();
    }
}

}  // namespace devicetest
