/*
 * Feeds configuration text to parseConfigText and checks three things: the model fields and fault
 * rules it fills, the message and unchanged config after a bad line, and the reply bytes that
 * inquiry settings end up in. No emulator or connection is started; the reply builders are called
 * directly on the parsed model. The table-driven tests build a new config for each row, so no
 * setting carries over from one row to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scanner_emulator/EmulatorConfig.h"
#include "tools/scanner_emulator/ScannerModel.h"

namespace emutest {
namespace {

TEST(EmulatorConfigText, SetsModelAndFaults) {
    scanemu::EmulatorConfig config;
    std::string error;
    // The text mixes a comment line, padded lines, decimal and hex numbers and a yes/no word, so
    // trimming and value parsing are exercised along with the keys. The check is fatal because the
    // later ones dereference what the parser stored.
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
    // "#3-" is a range without an upper end: occurrence 2 is still too early, 3 is the first hit,
    // and 1000 shows that the rule does not run out. 0x28 is the command code of READ.
    EXPECT_FALSE(read.matches(0x28, 2));
    EXPECT_TRUE(read.matches(0x28, 3));
    EXPECT_TRUE(read.matches(0x28, 1000));
    // The two state names joined by '+' are combined into one 16-bit value, here 0x0060.
    EXPECT_EQ(*read.state, 0x0060);
    EXPECT_EQ(read.delayMs, 20u);
    // '*' has no first occurrence to wait for, so the rule already applies to the very first
    // command.
    EXPECT_TRUE(config.faults[1].matches(0x20, 1));
    EXPECT_EQ(*config.faults[1].status, 255);
}

TEST(EmulatorConfigText, ErrorsNameTheLineAndChangeNothing) {
    // Several numbers sit just past a limit: 256 for a one-byte key, 0x10000 for a 16-bit state,
    // and byte 255, which is one past the last index of a 255-byte reply.
    const struct {
        std::string text;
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
        {"fault READ #1 byte.255=1\n", "line 1: bad fault action 'byte.255=1'"},
        {"usb_interface = 256\n", "line 1: bad value '256' for usb_interface"},
        {"usb_asleep = maybe\n", "line 1: bad value 'maybe' for usb_asleep"},
        {"fault READ_IMAGE #1 short_packet=-1\n", "line 1: bad fault action 'short_packet=-1'"},
        {"fault WAKE_UP #1 sign=" + std::string(256, 'x') + "\n", "line 1: bad fault action 'sign="},
    };
    for (const auto& c : cases) {
        scanemu::EmulatorConfig config;
        std::string error;
        EXPECT_FALSE(scanemu::parseConfigText(c.text, config, error)) << c.text;
        // rfind with position 0 can match only at the start, so this is a prefix test. The last
        // row needs that: its expected message ends at "sign=" and leaves out the 256 letters.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        // In the first row "vendor = X" is valid and the error comes one line later. Comparing
        // with a default model proves that good lines before the bad one are not applied either.
        EXPECT_EQ(config.model.vendor, scanemu::ScannerModel{}.vendor);
        EXPECT_TRUE(config.faults.empty());
    }
}

// Every inquiry key lands in its reply bytes (big-endian where wider than a byte).
TEST(EmulatorConfigText, InquiryKeysFillTheirReplyBytes) {
    // The offset counts from the start of the whole reply, header included. A key whose value is
    // split has one row per place: 0xABCDE puts its low 16 bits, BC DE, at 36 and the remaining 0A
    // at 55.
    const struct {
        const char* line;
        bool extended;
        unsigned offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"resolutions = 0xABCDE", false, 36, {0xBC, 0xDE}},
        {"resolutions = 0xABCDE", false, 55, {0x0A}},
        {"scanner_type = 0x5A", false, 38, {0x5A}},
        {"compositions = 0x41", false, 39, {0x41}},
        {"max_width = 0x01020304", false, 40, {1, 2, 3, 4}},
        {"max_length = 0x05060708", false, 44, {5, 6, 7, 8}},
        {"color_sequence = 5", false, 48, {5}},
        {"color_structure = 1", false, 49, {1}},
        {"compressions = 0x7F", false, 50, {0x7F}},
        {"band_structure = 1", false, 51, {1}},
        {"ccd_mode = 1", false, 52, {1}},
        {"feeder_sheets = 0", false, 53, {1}},
        {"flatbed_alignment = 2", false, 54, {2}},
        {"max_adf_length = 0x0A0B0C0D", false, 56, {10, 11, 12, 13}},
        {"max_flatbed_length = 0x11121314", false, 60, {0x11, 0x12, 0x13, 0x14}},
        {"firmware_major = 3", false, 64, {3}},
        {"firmware_minor = 9", false, 65, {9}},
        {"job_timeout = 7", false, 66, {7}},
        {"waiting_timeout = 8", false, 67, {8}},
        {"additionals = 0x1F", false, 68, {0x1F}},
        {"inquiry_byte.69 = 0xEE", false, 69, {0xEE}},
        {"brightness = 150", true, 9, {150}},
        {"contrast = 20", true, 10, {20}},
        {"sharpness = 8", true, 11, {8}},
        {"fringe_removal = 1", true, 12, {1}},
        {"background_removal = 50", true, 13, {50}},
        {"rotation_support = 3", true, 14, {3}},
        {"current_orientation = 1", true, 15, {1}},
        {"extended_brightness = 1", true, 16, {1}},
        {"encryption_mode = 1", true, 17, {1}},
        {"accounting_modes = 0x0F", true, 18, {0x0F}},
        {"fb_color_resolutions = 0x1234", true, 27, {0x12, 0x34}},
        {"adf_color_resolutions = 0x2345", true, 29, {0x23, 0x45}},
        {"color_threshold = 7", true, 31, {7}},
        {"support_another_page = 1", true, 32, {1}},
        {"fb_gray_resolutions = 0x3456", true, 33, {0x34, 0x56}},
        {"adf_gray_resolutions = 0x4567", true, 35, {0x45, 0x67}},
        {"gray_threshold = 8", true, 37, {8}},
        {"fb_bw_resolutions = 0x5678", true, 38, {0x56, 0x78}},
        {"adf_bw_resolutions = 0x6789", true, 40, {0x67, 0x89}},
        {"bw_threshold = 9", true, 42, {9}},
        {"default_ui_resolution = 10", true, 43, {10}},
        {"drqm_support = 1", true, 44, {1}},
        {"extended_inquiry_byte.200 = 0x5A", true, 200, {0x5A}},
    };
    for (const auto& c : cases) {
        scanemu::EmulatorConfig config;
        std::string error;
        ASSERT_TRUE(scanemu::parseConfigText(c.line, config, error)) << c.line << ": " << error;
        const scanemu::ScannerModel& m = config.model;
        // Byte 53 is derived instead of copied: documentLoaded turns the sheet count into a
        // status, so feeder_sheets = 0 gives 1 there.
        const std::vector<uint8_t> reply =
            c.extended ? scanemu::buildExtendedInquiryReply(m)
                       : scanemu::buildInquiryReply(m, m.documentLoaded(m.feederSheets));
        // The size must be right before the slice below is taken, or its iterators could run past
        // the end of the reply.
        ASSERT_EQ(reply.size(), c.extended ? 255u : 70u);
        EXPECT_EQ(std::vector<uint8_t>(reply.begin() + c.offset, reply.begin() + c.offset + c.bytes.size()),
                  c.bytes)
            << c.line;
    }
}

}  // namespace
}  // namespace emutest
