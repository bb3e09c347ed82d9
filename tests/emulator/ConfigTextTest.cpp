#include <gtest/gtest.h>

#include <string>

#include "tools/scanner_emulator/EmulatorConfig.h"

namespace emutest {
namespace {

TEST(EmulatorConfigText, SetsModelAndFaults) {
    scanemu::EmulatorConfig config;
    std::string error;
    ASSERT_TRUE(
        scanemu::parseConfigText("# a duplex feeder scanner\n"
                                 "vendor = ACME\n"
                                 "  product = Scan 7  \n"
                                 "scanner_type = 0x1B\n"
                                 "feeder_sheets = 5\n"
                                 "jpeg_subsample_420 = yes\n"
                                 "inquiry_byte.69 = 0xEE\n"
                                 "fault READ #3- state=DOCUMENT_JAM+COVER_OPEN delay_ms=20\n"
                                 "fault CHECK_START_EVENT * status=NOT_SUPPORT\n",
                                 config, error))
        << error;
    EXPECT_EQ(config.model.vendor, "ACME");
    EXPECT_EQ(config.model.product, "Scan 7");
    EXPECT_EQ(config.model.scannerType, 0x1B);
    EXPECT_EQ(config.model.feederSheets, 5u);
    EXPECT_TRUE(config.model.jpegSubsample420);
    EXPECT_EQ(config.model.inquiryBytes.at(69), 0xEE);
    ASSERT_EQ(config.faults.size(), 2u);
    const auto& read = config.faults[0];
    EXPECT_FALSE(read.matches(0x28, 2));
    EXPECT_TRUE(read.matches(0x28, 3));
    EXPECT_TRUE(read.matches(0x28, 1000));
    EXPECT_EQ(*read.state, 0x0060);
    EXPECT_EQ(read.delayMs, 20u);
    EXPECT_TRUE(config.faults[1].matches(0x20, 1));
    EXPECT_EQ(*config.faults[1].status, 255);
}

TEST(EmulatorConfigText, ErrorsNameTheLineAndChangeNothing) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"vendor = X\ncolour = 3\n", "line 2: unknown key 'colour'"},
        {"scanner_type = 256\n", "line 1: bad value '256' for scanner_type"},
        {"feeder_sheets = -1\n", "line 1: bad value '-1' for feeder_sheets"},
        {"just words\n", "line 1: expected 'key = value' or 'fault ...'"},
        {"fault PRINT #1 status=GOOD\n", "line 1: unknown command 'PRINT'"},
        {"fault READ #0 status=GOOD\n", "line 1: bad occurrence '#0'"},
        {"fault READ #1\n", "line 1: fault needs a command"},
        {"fault READ #1 status=SLEEPY\n", "line 1: bad fault action 'status=SLEEPY'"},
        {"fault READ #1 state=0x10000\n", "line 1: bad fault action 'state=0x10000'"},
        {"inquiry_byte.300 = 1\n", "line 1: bad raw byte setting"},
    };
    for (const auto& c : cases) {
        scanemu::EmulatorConfig config;
        std::string error;
        EXPECT_FALSE(scanemu::parseConfigText(c.text, config, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(config.model.vendor, scanemu::ScannerModel{}.vendor);
        EXPECT_TRUE(config.faults.empty());
    }
}

}  // namespace
}  // namespace emutest
