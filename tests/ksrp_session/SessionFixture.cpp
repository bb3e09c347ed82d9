/*
 * Sets up a scanner session against an emulator on the loopback address and gathers both ends of
 * the traffic for comparison. Start parses the configuration text, starts the emulator, opens the
 * device on the port it got and only then builds the session on that device; TearDown takes them
 * down in the opposite order. ReadWholePage joins the blocks a session delivers into one page,
 * while SentPageRows renders the page the emulator sent, so a test can compare the two.
 */
#include "SessionFixture.h"

#include <algorithm>

namespace sessiontest {

std::unique_ptr<Inner::KSRPSessionImpl> MakeSession(Common::SDevice& device, Common::ISCallback& cancel,
                                                    IKSRPHostStart& hostStart) {
    std::unique_ptr<Inner::KSRPSessionImpl> session(
        new Inner::KSRPSessionImpl(device, cancel, hostStart, KSRPSessionConfig(false, true)));
    Inner::KSRPProtocol& protocol = session->protocol();
    // The waits are cut to 1500 and the retry delays to 10, against the defaults of 30000, 60000
    // and 100 that SessionFront checks, so a command that keeps failing ends the test soon.
    protocol.setCmdWaitTimeout(1500);
    protocol.setCmdRetryDelay(10);
    protocol.setReadCmdWaitTimeout(1500);
    protocol.setReadCmdRetryDelay(10);
    session->setKeepAliveTiming(100, 5);
    return session;
}

void SessionFixture::Start(const std::string& configText) {
    scanemu::EmulatorConfig config;
    std::string error;
    ASSERT_TRUE(scanemu::parseConfigText(configText, config, error)) << error;
    emulator.reset(new scanemu::Emulator(config));
    // Port 0 lets the system choose a free port, so the device below has to ask the emulator which
    // one it got.
    ASSERT_TRUE(emulator->start("127.0.0.1", 0, error)) << error;

    info.ipAddress = "127.0.0.1";
    info.port = emulator->port();
    info.connectTimeout = 2000;
    info.readCommandTimeout = 300;
    info.writeCommandTimeout = 1000;
    info.errorRetryCount = 1;
    info.errorRetryPause = 20;
    info.wholeTimeout = 5000;
    ASSERT_EQ(Common::SDeviceRes::SUCCESS, device.open(info));

    session = MakeSession(device, cancel, hostStart);
}

void SessionFixture::TearDown() {
    // The session goes first because it works on the device, and the emulator last so that its log
    // also holds what a closing session still sent. Tests that run several cases call this before
    // their next Start, at first with no emulator at all.
    session.reset();
    device.close();
    if (emulator) {
        for (const std::string& v : emulator->log().violations()) ADD_FAILURE() << "violation: " << v;
        emulator->stop();
    }
}

KSRPParameters SessionFixture::Params(KSRPParamImageComposition::E composition,
                                      KSRPParamSourceType::E source) {
    KSRPParameters p;
    p.xResolution = KSRPParamResolution::E(100);
    p.yResolution = KSRPParamResolution::E(100);
    p.imageComposition = composition;
    p.documentSource = source;
    // 2.00 by 1.50 inches at 100 dpi gives pages of 200 by 150 pixels, the sizes the whole-job
    // tests expect.
    p.width = KSRPFIX(2, 0);
    p.length = KSRPFIX(1, 50);
    return p;
}

KSRPRes::E ReadWholePage(Inner::KSRPSessionImpl& session, KSRPOutputConversionType::E type, Page& page) {
    // A page used for an earlier read starts empty again, otherwise rows and lines would add up
    // across pages.
    page = Page();
    for (int i = 0; i < 64; ++i) {  // a bound against a runaway only
        KSRPImageBlock block;
        const KSRPRes::E r = session.getImageBlock(type, block);
        if (r != KSRPRes::SUCCESS) return r;
        ++page.blocks;
        // A block without data still counts in blocks and may be the last one, but it leaves type,
        // width and rows as they were.
        if (block.getDataType() != KSRPImageBlockDataType::NULL_DATA) {
            page.type = block.getDataType();
            page.width = block.getWidth();
            page.lines += block.getHeight();
            const size_t bytes = size_t(block.getWidthInBytes()) * block.getHeight();
            page.rows.insert(page.rows.end(), block.getData(), block.getData() + bytes);
        }
        if (block.isLastBlock()) return KSRPRes::SUCCESS;
    }
    return KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E SessionFixture::ReadPage(Page& page, KSRPOutputConversionType::E type) {
    // A page of this window has at most three blocks of 64 lines.
    return ReadWholePage(*session, type, page);
}

std::vector<uint8_t> SentPageRows(const std::vector<scanemu::SentPage>& pages, size_t index) {
    if (index >= pages.size()) return {};
    return scanemu::renderRows(pages[index].layout, 0, pages[index].layout.lines);
}

std::vector<uint8_t> SessionFixture::SentRows(size_t index) const {
    return SentPageRows(emulator->sentPages(), index);
}

std::vector<std::string> SessionFixture::CommandsFromReserve() const {
    const std::vector<std::string> all = Commands();
    // Without a RESERVE in the log, find gives the end and the result is empty.
    auto at = std::find(all.begin(), all.end(), "RESERVE");
    return std::vector<std::string>(at, all.end());
}

}  // namespace sessiontest
