/*
 * Runs the driver against an in-process emulator on the loopback address and checks the scanned
 * pages against an independent prediction. startEmulator has to come before openDriver, because
 * the driver takes its port from the running emulator. Options are then set by name, scanPages
 * collects frames and bytes, and expectPagesAsSent compares them with what the emulator logged and
 * sent. That comparison also reads the current options and the kept config_, so neither may change
 * between the scan and the check.
 */
#include "driver/DriverHarness.h"

#include <cstring>

namespace drivertest {

// The driver goes first, so anything it sends while being destroyed still finds a running
// emulator. The null check covers a test that ended before an emulator was created.
void DriverHarness::TearDown() {
    driver_.reset();
    if (emulator_) emulator_->stop();
}

void DriverHarness::startEmulator(const std::string& configText) {
    std::string error;
    // Starts from the defaults, so a second call inherits nothing from the first.
    config_ = scanemu::EmulatorConfig();
    ASSERT_TRUE(scanemu::parseConfigText(configText, config_, error)) << error;
    emulator_.reset(new scanemu::Emulator(config_));
    // Port 0 lets the system pick a free port, so no fixed port can collide; openDriver asks for
    // the chosen one.
    ASSERT_TRUE(emulator_->start("127.0.0.1", 0, error)) << error;
}

void DriverHarness::openDriver() {
    driver_.reset(new SANEBackendVREX::Driver("net;127.0.0.1"));
    driver_->setNetworkPort(emulator_->port());
    ASSERT_EQ(driver_->open(), SANE_STATUS_GOOD);
}

// Walks the indexes until the driver returns a null descriptor, which ends the list. Unnamed
// options are skipped, and an unknown name gives -1.
int DriverHarness::optionIndex(const char* name) const {
    for (int i = 0;; ++i) {
        const SANE_Option_Descriptor* d = driver_->get_option_descriptor(i);
        if (!d) return -1;
        if (d->name && std::strcmp(d->name, name) == 0) return i;
    }
}

SANE_Status DriverHarness::setString(const char* name, const std::string& value, int* info) {
    const int n = optionIndex(name);
    if (n < 0) return SANE_STATUS_UNSUPPORTED;
    // One byte more than the option's size, all zero: with size 8, at most 8 characters are copied
    // into 9 bytes. A longer value is cut and the terminator survives.
    std::vector<char> buffer(driver_->get_option_descriptor(n)->size + 1, '\0');
    std::strncpy(buffer.data(), value.c_str(), buffer.size() - 1);
    int flags = 0;
    SANE_Status status = driver_->control_option(n, SANE_ACTION_SET_VALUE, buffer.data(), &flags);
    if (info) *info = flags;
    return status;
}

SANE_Status DriverHarness::setInt(const char* name, int value, int* info) {
    const int n = optionIndex(name);
    if (n < 0) return SANE_STATUS_UNSUPPORTED;
    SANE_Word word = value;
    int flags = 0;
    SANE_Status status = driver_->control_option(n, SANE_ACTION_SET_VALUE, &word, &flags);
    if (info) *info = flags;
    return status;
}

// A missing option or a failed read is recorded as a non-fatal failure, since ASSERT cannot be
// used in a function that returns a value. A missing option gives -1.
int DriverHarness::getInt(const char* name) const {
    const int n = optionIndex(name);
    SANE_Word word = -1;
    EXPECT_GE(n, 0) << name;
    if (n >= 0) {
        EXPECT_EQ(driver_->control_option(n, SANE_ACTION_GET_VALUE, &word, nullptr), SANE_STATUS_GOOD);
    }
    return word;
}

std::vector<ScannedPage> DriverHarness::scanPages(size_t readSize, unsigned maxPages,
                                                  SANE_Status& endStatus) {
    std::vector<ScannedPage> pages;
    std::vector<SANE_Byte> buffer(readSize);
    // Stays GOOD when maxPages is reached: no further start is made then, and the job is left for
    // the caller to cancel.
    endStatus = SANE_STATUS_GOOD;
    while (pages.size() < maxPages) {
        SANE_Status status = driver_->start();
        if (status != SANE_STATUS_GOOD) {
            endStatus = status;
            break;
        }
        ScannedPage page;
        EXPECT_EQ(driver_->get_parameters(&page.frame), SANE_STATUS_GOOD);
        for (;;) {
            SANE_Int n = -1;
            status = driver_->read(buffer.data(), static_cast<SANE_Int>(readSize), n);
            if (status != SANE_STATUS_GOOD) break;
            page.bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        }
        // Stored before the status is judged, so a page broken off by an error is also returned,
        // with the bytes read so far.
        pages.push_back(page);
        if (status != SANE_STATUS_EOF) {
            endStatus = status;
            break;
        }
        // The frame holds for the whole page: what get_parameters said is what the reads delivered.
        EXPECT_EQ(page.bytes.size(), size_t(page.frame.bytes_per_line) * size_t(page.frame.lines))
            << "page " << pages.size();
    }
    return pages;
}

scanref::Raster rasterOfFrame(const SANE_Parameters& frame, const std::string& bytes) {
    scanref::Raster r;
    r.kind = frame.format == SANE_FRAME_RGB ? scanemu::PixelKind::Colour
             : frame.depth == 1             ? scanemu::PixelKind::LineArt
                                            : scanemu::PixelKind::Grey;
    r.width = static_cast<uint32_t>(frame.pixels_per_line);
    r.height = static_cast<uint32_t>(frame.lines);
    r.data.assign(bytes.begin(), bytes.end());
    return r;
}

void DriverHarness::expectPagesAsSent(const std::vector<ScannedPage>& pages, unsigned dpi, bool longEdge,
                                      size_t logFrom) {
    scanemu::SetWindowRequest window;
    ASSERT_TRUE(scanref::lastWindow(emulator_->log(), window, logFrom));
    // Source 0x40 is measured against the flatbed length, any other value against the feeder's.
    const bool feeder = window.source != 0x40;
    const uint32_t maxWidth = scanref::readBack(config_.model.maxWidth);
    const uint32_t maxLength =
        scanref::readBack(feeder ? config_.model.maxAdfLength : config_.model.maxFlatbedLength);
    const scanref::Request request = scanref::requestFromMillimetres(
        getInt("tl-x"), getInt("tl-y"), getInt("br-x"), getInt("br-y"), maxWidth, maxLength);
    // The device window holds the request and lies inside the source.
    EXPECT_LE(window.xOffsetBu, request.xOffset);
    EXPECT_LE(request.xOffset + request.width, window.xOffsetBu + window.widthBu);
    EXPECT_LE(window.yOffsetBu, request.yOffset);
    EXPECT_LE(request.yOffset + request.length, window.yOffsetBu + window.heightBu);
    EXPECT_LE(window.xOffsetBu + window.widthBu, maxWidth);

    const std::vector<scanemu::SentPage> sent = emulator_->sentPages();
    ASSERT_GE(sent.size(), pages.size());
    // Pages are matched from the end of the sent list, which skips those of earlier jobs: with 3
    // sent and 1 received, the comparison starts at index 2.
    const size_t first = sent.size() - pages.size();
    for (size_t i = 0; i < pages.size(); ++i) {
        const scanemu::SentPage& s = sent[first + i];
        const bool turned = longEdge && s.backSide;
        const scanref::Raster expected =
            scanref::expectedFrame(scanref::rasterOf(s), window, request, dpi, turned);
        EXPECT_EQ(scanref::compareRasters(expected, rasterOfFrame(pages[i].frame, pages[i].bytes)), "")
            << "page " << i + 1 << (turned ? " (turned)" : "");
    }
}

size_t DriverHarness::countCommands(const std::string& name) const {
    size_t n = 0;
    // Compares whole names over the entire log, so READ does not count READ_IMAGE and the total
    // spans every job of the test.
    for (const std::string& c : emulator_->log().commandNames()) n += c == name;
    return n;
}

}  // namespace drivertest
