// Whole jobs over the real libusb: every page decoded and compared with the page the emulator sent
// (exactly for raw and JBIG, against libjpeg's decoding of the same blocks for JPEG).
#include <string>
#include <vector>

#include "UsbScanFixture.h"
#include "emulator/ReferenceDecoders.h"

namespace usbscan {
namespace {

typedef KSRPImageBlockDataType DT;
typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

struct JobCase {
    const char* name;
    const char* config;
    PC::E composition;
    PS::E source;
    // Sheets times printed sides: one duplex sheet counts as two pages, two feeder sheets scanned
    // on one side also as two.
    unsigned pages;
    DT::E blockType;
    bool jpeg;
};

class UsbWholeJob : public UsbScanFixture, public ::testing::WithParamInterface<JobCase> {};

TEST_P(UsbWholeJob, EveryPageArrivesWhole) {
    const JobCase& c = GetParam();
    // The newline in front keeps this setting apart from the case's last one, such as
    // feeder_sheets = 2, which ends without a newline.
    Start(std::string(c.config) + "\nrecord_blocks = yes\n");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(sessiontest::SessionFixture::Params(c.composition, c.source)));
    for (unsigned n = 0; n < c.pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        const std::vector<scanemu::SentPage> sent = scanner->sentPages();
        // One page more must have been sent after each read: 1 for n = 0, 2 for n = 1. The
        // assertion also keeps sent[n] below within the vector.
        ASSERT_EQ(n + 1, sent.size());
        EXPECT_EQ(c.blockType, page.type);
        EXPECT_EQ(200u, page.width);
        EXPECT_EQ(150u, page.lines);
        EXPECT_EQ(sent[n].blocksSent, page.blocks);
        // JPEG decoders may round differently, so a sample may be off by up to 3 in colour and 1
        // in grey; the other cases must match exactly.
        if (c.jpeg)
            EXPECT_LE(emutest::MaxDifference(emutest::ReferenceJpegPage(sent[n]), page.rows),
                      c.composition == PC::RGB ? 3 : 1);
        else
            EXPECT_TRUE(SentRows(n) == page.rows);
        bool more = false;
        ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
        // With two pages the answer must be true after page 0 and false after page 1.
        EXPECT_EQ(n + 1 < c.pages, more);
    }
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    // Everything went over the bulk pipes of this one device.
    const std::vector<std::string> bulk = scanner->bulkCommands();
    // back() on an empty vector is undefined, so an empty list ends the test here.
    ASSERT_FALSE(bulk.empty());
    EXPECT_EQ("RELEASE", bulk.back());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, UsbWholeJob,
    ::testing::Values(
        JobCase{"FlatbedRawGrey", "compressions = 0x01", PC::GRAY, PS::FLATBED, 1, DT::GRAY_BYTES, false},
        JobCase{"FlatbedJbigLineArt", "", PC::LINEART, PS::FLATBED, 1, DT::BW_BITS, false},
        JobCase{"FeederJpegColour", "feeder_sheets = 2", PC::RGB, PS::ADF, 2, DT::RGB_TRIPLETS, true},
        JobCase{"DuplexRawColour", "compressions = 0x01\nfeeder_sheets = 1\nscanner_type = 0x1D", PC::RGB,
                PS::DUPLEX_LONG_EDGE, 2, DT::RGB_TRIPLETS, false},
        JobCase{"DuplexJpegGreyOnInterfaceOne", "usb_interface = 1\nfeeder_sheets = 1\nscanner_type = 0x1D",
                PC::GRAY, PS::DUPLEX_LONG_EDGE, 2, DT::GRAY_BYTES, true}),
    [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace usbscan
