// Whole jobs through the Device against the emulator: capabilities at open, every page compared with
// what the emulator sent, exactly the page's byte count in every read size, feeder and duplex jobs
// to NO_DOCS, and the smallest window at every mode and resolution.
#include <algorithm>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "emulator/ReferenceDecoders.h"

namespace devicetest {
namespace {

using SANEBackendVREX::ssData;
using SANEBackendVREX::ssEnd;
using SANEBackendVREX::ssError;

class DeviceJob : public DeviceFixture {};

TEST_F(DeviceJob, CapabilitiesAreReadAtOpenForEveryModel) {
    // feederBits is compared with bit 3 of sourceTypes alone, so the other sources a model offers
    // do not matter here. In compositions that same bit is colour, which is why the colour-only
    // model expects 0x8.
    struct Model {
        const char* name;
        const char* config;
        uint16_t compositions;
        uint16_t feederBits;  // 0 when the model has no feeder
        bool loaded;
        bool extended;
        KSRPFIX width;
    } models[] = {
        {"default", "", 0xF, 0x8, true, true, KSRPFIX(8, 50)},
        {"flatbed only, colour only, A4 wide", "scanner_type = 0x04\ncompositions = 0x20\nmax_width = 9921\n",
         0x8, 0, false, true, KSRPFIX(8, 27)},
        {"feeder with an empty tray, no extended inquiry", "feeder_sheets = 0\nadditionals = 0\n", 0xF, 0x8,
         false, false, KSRPFIX(8, 50)},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        Start(m.config);
        EXPECT_TRUE(caps.filled);
        EXPECT_EQ(m.compositions, caps.imageCompositions);
        EXPECT_EQ(m.feederBits, caps.sourceTypes & 0x8);
        EXPECT_EQ(m.loaded, caps.documentLoaded);
        EXPECT_EQ(m.extended, caps.extendedInquiry);
        EXPECT_TRUE(m.width == caps.flatbedWidth);
        EXPECT_NE(0u, caps.resolutions);
        // The inquiry ran on its own connection, which is closed again: no job was started.
        const std::vector<std::string> c = Commands();
        EXPECT_EQ(c.end(), std::find(c.begin(), c.end(), "RESERVE"));
        TearDown();
    }
}

TEST_F(DeviceJob, AnUnparsableNameIsRefusedWithoutTouchingADevice) {
    SANEBackendVREX::Device d("net;fe80");
    KSRPCapabilities c;
    EXPECT_EQ(SANE_STATUS_INVAL, d.open(c));
    // The name is refused before a framework record exists, so there is none to hand out.
    EXPECT_EQ(nullptr, d.frameworkRecord());
}

TEST_F(DeviceJob, NetworkDevicesUseTheirLinkSettings) {
    Start();
    const KestrinFramework::Common::ISDeviceInfo* r = device->frameworkRecord();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2u, r->errorRetryCount);
    EXPECT_EQ(5000u, r->readCommandTimeout);
    EXPECT_EQ(65536u, r->dataPortionSize);
    // The built-in port is checked as a constant, since the fixture puts the emulator's port in
    // its place for the connection itself.
    EXPECT_EQ(9400, SANEBackendVREX::Device::kScanPort);
}

// pages counts page sides, not sheets: the duplex case loads one sheet and expects two. jpeg
// selects the comparison, since lossy pages cannot be matched byte for byte.
struct JobCase {
    const char* name;
    const char* config;
    PC::E composition;
    PS::E source;
    unsigned pages;
    bool jpeg;
};

const JobCase kJobs[] = {
    {"flatbed line art JBIG", "", PC::LINEART, PS::FLATBED, 1, false},
    {"flatbed grey raw", "compressions = 0x01", PC::GRAY, PS::FLATBED, 1, false},
    {"flatbed colour raw in planes", "compressions = 0x01\ncolor_structure = 1", PC::RGB, PS::FLATBED, 1,
     false},
    {"feeder grey JPEG to NO_DOCS", "feeder_sheets = 2", PC::GRAY, PS::ADF, 2, true},
    {"duplex colour JPEG", "feeder_sheets = 1\nscanner_type = 0x1D", PC::RGB, PS::DUPLEX_LONG_EDGE, 2, true},
    {"feeder colour raw, odd block size", "feeder_sheets = 2\ncompressions = 0x01\nblock_lines = 37", PC::RGB,
     PS::ADF, 2, false},
};

TEST_F(DeviceJob, WholeJobsInEveryReadSize) {
    for (const JobCase& c : kJobs) {
        // The default window is 200 x 150 pixels, 30000 bytes in grey and 90000 in colour. Reads
        // thus run from single bytes, through 1000, which does not divide evenly into colour rows
        // of 600 bytes, to a buffer larger than any of these pages.
        for (size_t size : {size_t(1), size_t(1000), size_t(32768), size_t(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(size));
            Start(std::string(c.config) + "\nrecord_blocks = yes\n");
            Window w;
            w.composition = c.composition;
            w.source = c.source;
            ASSERT_EQ(SANE_STATUS_GOOD, StartJob(w));
            for (unsigned n = 0; n < c.pages; ++n) {
                SCOPED_TRACE("page " + std::to_string(n + 1));
                ASSERT_EQ(ssData, device->startPage());
                EXPECT_EQ(n + 1, device->pageNumber());
                std::vector<uint8_t> page;
                ASSERT_EQ(ssEnd, ReadPage(size, page));
                EXPECT_EQ(SANE_STATUS_EOF, device->saneStatus());
                ASSERT_EQ(pageBytes, page.size());
                const std::vector<scanemu::SentPage> sent = emulator->sentPages();
                // Exactly the pages asked for so far: the Device has not fetched the next one
                // ahead of startPage.
                ASSERT_EQ(n + 1, sent.size());
                // JPEG pages are compared with a reference decoding of the same data, allowing
                // each sample to differ by 3 in colour and 1 in grey. The other formats must match
                // exactly.
                if (c.jpeg)
                    EXPECT_LE(emutest::MaxDifference(emutest::ReferenceJpegPage(sent[n]), page),
                              c.composition == PC::RGB ? 3 : 1);
                else
                    EXPECT_TRUE(SentRows(n) == page);
                // Further reads keep saying the page has ended.
                size_t len = 5;
                uint8_t byte = 0;
                EXPECT_EQ(ssEnd, device->read(&byte, 1, len));
            }
            // After the last page startPage gives ssEnd with NO_DOCS, for the flatbed with its
            // single page just as for an emptied feeder.
            EXPECT_EQ(ssEnd, device->startPage());
            EXPECT_EQ(SANE_STATUS_NO_DOCS, device->saneStatus());
            device->cancel();
            EXPECT_TRUE(EndsWithAbortAndRelease());
            TearDown();
        }
    }
}

TEST_F(DeviceJob, AJobWithAPageCountEndsAtNoDocs) {
    // A scanner that counts pages refuses the page after the count, which the front end sees as NO_DOCS.
    Start("scanner_type = 0x8D\nfeeder_sheets = 5\ncompressions = 0x01");
    Window w;
    w.source = PS::ADF;
    // Two of the five loaded sheets, so the end of the job cannot come from an empty feeder.
    w.pageCount = 2;
    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(w));
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(ssData, device->startPage());
        std::vector<uint8_t> page;
        ASSERT_EQ(ssEnd, ReadPage(65536, page));
        EXPECT_TRUE(SentRows(n) == page);
    }
    EXPECT_EQ(ssEnd, device->startPage());
    EXPECT_EQ(SANE_STATUS_NO_DOCS, device->saneStatus());
    EXPECT_EQ(SANE_STATUS_NO_DOCS, device->getSaneStatus(KSRPRes::ALREADY_SCAN_ALL_SPECIFIED_PAGES));
}

TEST_F(DeviceJob, ThePageIsReadToItsLastBlockBeforeTheNextPage) {
    // The scanner sends one line more than the page: that block is read and dropped, so the next
    // OBJECT POSITION finds the link quiet and the keep-alive of the page's end can start.
    Start("feeder_sheets = 2\ncompressions = 0x01\nblock_lines = 75\nfault SET_WINDOW * lines_add=1");
    Window w;
    w.source = PS::ADF;
    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(w));
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(ssData, device->startPage());
        std::vector<uint8_t> page;
        ASSERT_EQ(ssEnd, ReadPage(4096, page));
        ASSERT_EQ(pageBytes, page.size());
        std::vector<uint8_t> sent = SentRows(n);
        // The extra line is 200 bytes, 2 inches of grey at 100 dpi. It must show in what was sent
        // but not in the page, so it is cut off before the comparison.
        ASSERT_EQ(pageBytes + 200, sent.size());
        sent.resize(pageBytes);
        EXPECT_TRUE(sent == page);
        EXPECT_TRUE(emulator->sentPages()[n].complete);
    }
    const std::vector<std::string> c = Commands();
    // Each page is sent as 151 lines in blocks of 75, which makes 75 + 75 + 1. Stopping once the
    // page was full would leave the third block unread and give 4 here.
    EXPECT_EQ(6, std::count(c.begin(), c.end(), "READ IMAGE")) << "two pages of three blocks each";
}

TEST_F(DeviceJob, TheSmallestWindowAtEveryModeAndResolution) {
    // Sides of 0.10 and 0.11 inch: at 75 dpi a line-art page of 8 x 8 pixels is 8 bytes, a raw block
    // smaller than the 17 bytes of the smallest block, which the scanner pads.
    for (const char* compressions : {"0x01", "0x51"}) {
        for (PC::E mode : {PC::LINEART, PC::GRAY, PC::RGB}) {
            for (unsigned dpi : {75u, 100u, 150u, 200u, 300u, 600u}) {
                // Both sides come to 8 pixels at 75 dpi, where 8.25 rounds down, but to 10 and 11
                // at 100 dpi, so even and odd widths are covered.
                for (uint8_t hundredths : {uint8_t(10), uint8_t(11)}) {
                    SCOPED_TRACE(std::string("compressions ") + compressions + ", mode " +
                                 std::to_string(int(mode)) + ", " + std::to_string(dpi) + " dpi, 0." +
                                 std::to_string(hundredths) + " in");
                    Start(std::string("compressions = ") + compressions + "\nrecord_blocks = yes");
                    Window w;
                    w.composition = mode;
                    w.dpi = dpi;
                    w.width = KSRPFIX(0, hundredths);
                    w.length = KSRPFIX(0, hundredths);
                    ASSERT_EQ(SANE_STATUS_GOOD, StartJob(w));
                    ASSERT_EQ(ssData, device->startPage());
                    std::vector<uint8_t> page;
                    ASSERT_EQ(ssEnd, ReadPage(1000, page)) << "status " << device->saneStatus();
                    ASSERT_EQ(pageBytes, page.size());
                    const std::vector<uint8_t> sent = SentRows(0);
                    // Only grey and colour are lossy under 0x51; line art is compared exactly with
                    // either setting.
                    if (mode != PC::LINEART && std::string(compressions) == "0x51")
                        EXPECT_LE(emutest::MaxDifference(emutest::ReferenceJpegPage(emulator->sentPages()[0]),
                                                         page),
                                  mode == PC::RGB ? 3 : 1);
                    else
                        EXPECT_TRUE(std::equal(page.begin(), page.end(), sent.begin(), sent.end()));
                    // Each of the 72 combinations runs on a fresh emulator, so page 0 is the one
                    // just read.
                    TearDown();
                }
            }
        }
    }
}

}  // namespace
}  // namespace devicetest
