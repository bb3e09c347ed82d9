/*
 * Runs the capability reader against an emulated scanner over TCP and checks the record it fills,
 * the commands the scanner received and the messages logged. A test starts the emulator from a
 * short config text, in which a fault line can spoil a numbered command, and then asks the reader
 * for the capabilities. Reading takes an INQUIRY and, unless the scanner lacks it or it is
 * ignored, an EXTENDED INQUIRY. Records are compared as text, against the emulator's default
 * record with edits or against a marked record that a failed reading must not touch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "CapsText.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"
#include "EmulatorCapsFixture.h"

namespace capstest {
namespace {

using namespace KestrinFramework::KSRPSDK;
using KestrinFramework::KSRPSDK::Inner::KSRPProtocol;
using ::testing::ElementsAre;

typedef KSRPCapsResolution R;
typedef std::vector<std::string> Names;

// What is left of it when the scanner answers no EXTENDED INQUIRY.
void WithoutExtendedInquiry(KSRPCapabilities& c) {
    // encryptionMode and scannerOrientation are left as they are, so the expected record still
    // holds their default values 1 and SIDEWAYS.
    c.extendedInquiry = c.timeoutProtocol = c.extendedSetWindow = false;
    c.flatbedColorResolutions = c.adfColorResolutions = 0;
    c.flatbedGrayResolutions = c.adfGrayResolutions = 0;
    c.flatbedBwResolutions = c.adfBwResolutions = 0;
    c.defaultUiResolution = 0;
}

// One emulated scanner. config lists only what differs from the emulator's defaults, and expect
// makes the matching edits to the default record, so a field named in neither must keep its
// default.
struct Model {
    const char* name;
    const char* config;
    std::function<void(KSRPCapabilities&)> expect;
    Names commands;
    bool ignoreAdditionals;
};

const Names kBoth = {"INQUIRY", "EXTENDED INQUIRY"};
const Names kInquiryOnly = {"INQUIRY"};

class CapabilitiesOverTcp : public EmulatorCapsFixture {};

TEST_F(CapabilitiesOverTcp, ScannerModels) {
    // In scanner_type, 0x01 gives the feeder bit 0x08 in sourceTypes and 0x04 gives a flatbed bit
    // chosen by the alignment: 0x01 by default, 0x02 for 1 and 0x04 for 2.
    const Model models[] = {
        {"default model", "", [](KSRPCapabilities&) {}, kBoth, false},
        {"flatbed only, centre, without extended inquiry",
         "scanner_type = 0x04\nflatbed_alignment = 1\nadditionals = 0\nmax_adf_length = 0\n",
         [](KSRPCapabilities& c) {
             WithoutExtendedInquiry(c);
             c.sourceTypes = 0x02;
             c.adfLength = KSRPFIX();
             c.documentLoaded = false;
         },
         kInquiryOnly, false},
        {"feeder simplex without flatbed length",
         "scanner_type = 0x01\nmax_flatbed_length = 0\nmax_adf_length = 0\nmax_length = 18000\n",
         [](KSRPCapabilities& c) {
             c.sourceTypes = 0x08;
             c.flatbedLength = KSRPFIX();
             // Lengths in the config are in 1/1200 inch: 18000 / 1200 = 15 inches. The feeder
             // takes max_length because its own length is zero, while the absent flatbed stays at
             // zero.
             c.adfLength = KSRPFIX(15, 0);
         },
         kBoth, false},
        {"flatbed without length takes the window length", "scanner_type = 0x05\nmax_flatbed_length = 0\n",
         [](KSRPCapabilities& c) {
             c.sourceTypes = 0x09;
             // The fallback is the default model's window length, 14 inches.
             c.flatbedLength = KSRPFIX(14, 0);
         },
         kBoth, false},
        {"flatbed with an unknown alignment has no flatbed bit",
         "scanner_type = 0x05\nflatbed_alignment = 3\nmax_flatbed_length = 0\n",
         [](KSRPCapabilities& c) {
             c.sourceTypes = 0x08;
             // The flatbed is reported in scanner_type, but without a flatbed bit it does not get
             // the fallback length of the row above.
             c.flatbedLength = KSRPFIX();
         },
         kBoth, false},
        {"duplex both ways, start button, page count, another page",
         "scanner_type = 0xDD\nflatbed_alignment = 2\nsupport_another_page = 1\n",
         [](KSRPCapabilities& c) {
             // 0xDD is 0x01, 0x04, 0x08, 0x10, 0x40 and 0x80. The first four give feeder 0x08,
             // flatbed 0x04 for alignment 2, and the duplex bits 0x10 and 0x20, together 0x3C.
             c.sourceTypes = 0x3C;
             c.startFromScanner = c.pageCount = c.supportAnotherPage = true;
         },
         kBoth, false},
        {"duplex side without duplex path", "scanner_type = 0x11\n",
         [](KSRPCapabilities& c) { c.sourceTypes = 0x28; }, kBoth, false},
        {"both duplex bits with an unknown alignment, empty feeder",
         "scanner_type = 0x18\nflatbed_alignment = 7\nfeeder_sheets = 0\n",
         [](KSRPCapabilities& c) {
             // The feeder bit 0x08 is expected although scanner_type lacks 0x01, so the duplex
             // bits alone are enough for it. The odd alignment has no effect because no flatbed is
             // reported.
             c.sourceTypes = 0x38;
             c.documentLoaded = false;
         },
         kBoth, false},
        {"line art only, every resolution bit", "compositions = 0x01\nresolutions = 0xFFFFF\n",
         [](KSRPCapabilities& c) {
             c.imageCompositions = 0x01;
             // Twenty INQUIRY bits become eighteen pairs, since bits 2 and 3 have no pair, as the
             // next row shows with 0x0C. Positions therefore differ between the two masks and the
             // value cannot be copied over.
             c.resolutions = 0x3FFFF;
         },
         kBoth, false},
        {"compositions without a counterpart, resolution bits without a pair",
         "compositions = 0x54\nresolutions = 0x0C\n",
         [](KSRPCapabilities& c) {
             c.imageCompositions = 0;
             c.resolutions = 0;
         },
         kBoth, false},
        {"non-square INQUIRY bits map as the table says", "resolutions = 0x56640\n",
         [](KSRPCapabilities& c) {
             // Bits 6, 9, 10, 13, 14, 16, 18.
             c.resolutions = R::_300x600 | R::_1200x600 | R::_600x1200 | R::_600x2400 | R::_1200x2400 |
                             R::_2400x4800 | R::_4800x9600;
         },
         kBoth, false},
        {"upright scanner turns its sides",
         "scanner_type = 0x05\nrotation_support = 2\ncurrent_orientation = 1\n",
         [](KSRPCapabilities& c) {
             // With the same scanner_type 0x05, a sideways scanner gives 0x09 above. Upright adds
             // 0x04, and width and length change places for both sources. The next row shows that
             // this needs rotation support as well.
             c.sourceTypes = 0x0D;
             c.orientationMode = 2;
             c.scannerOrientation = KSRPDocOrientation::UPRIGHT;
             c.flatbedWidth = KSRPFIX(11, 69);
             c.flatbedLength = KSRPFIX(8, 50);
             c.adfWidth = KSRPFIX(14, 0);
             c.adfLength = KSRPFIX(8, 50);
         },
         kBoth, false},
        {"upright without rotation support keeps its sides", "current_orientation = 1\n",
         [](KSRPCapabilities& c) { c.scannerOrientation = KSRPDocOrientation::UPRIGHT; }, kBoth, false},
        {"extended inquiry fields",
         "brightness = 150\ncontrast = 30\nsharpness = 7\nfringe_removal = 2\nbackground_removal = 40\n"
         "extended_brightness = 1\nencryption_mode = 1\naccounting_modes = 0xFF\nrotation_support = 3\n"
         "fb_color_resolutions = 0x03FF\nadf_color_resolutions = 0x0020\nfb_gray_resolutions = 0x0001\n"
         "adf_gray_resolutions = 0x0200\nfb_bw_resolutions = 0x0010\nadf_bw_resolutions = 0x0040\n"
         "color_threshold = 7\ngray_threshold = 6\nbw_threshold = 11\ndefault_ui_resolution = 10\n"
         "drqm_support = 1\nsupport_another_page = 2\n",
         [](KSRPCapabilities& c) {
             c.brightness = 150;
             c.contrast = 30;
             c.blurSharpness = 7;
             c.fringeRemoval = true;
             c.backgroundRemoval = 40;
             c.extendedBrightness = true;
             // The value is translated, not copied: 1 becomes 2 here, and the unknown 2 becomes 0
             // in the next row.
             c.encryptionMode = 2;
             // Only the low four bits are kept from 0xFF.
             c.accountingModes = 0x0F;
             c.orientationMode = 3;
             c.flatbedColorResolutions = kDefaultPairs | R::_2400x2400 | R::_4800x4800;
             // Bit 5 of the per-source masks has no pair, so 0x0020 leaves nothing. For the same
             // reason the ten bits of 0x03FF above give nine pairs.
             c.adfColorResolutions = 0;
             c.flatbedGrayResolutions = R::_75x75;
             c.adfGrayResolutions = R::_4800x4800;
             c.flatbedBwResolutions = R::_300x300;
             c.adfBwResolutions = R::_600x600;
             // Thresholds count from one: 7 means bit 6 of the per-source mask, 600x600. The grey
             // value 6 falls on bit 5, which has no pair, and 11 lies past the ten bits, so
             // neither is expected to change its field.
             c.colorMixedRotationThreshold = R::_600x600;
             // Counts from one as well: 10 is bit 9, 4800x4800.
             c.defaultUiResolution = R::_4800x4800;
             c.drqmModeSupport = true;
         },
         kBoth, false},
        {"unknown encryption mode", "encryption_mode = 2\n",
         [](KSRPCapabilities& c) { c.encryptionMode = 0; }, kBoth, false},
        {"encryption and authentication stay off while the crypto layer is disabled", "additionals = 0x07\n",
         [](KSRPCapabilities& c) { c.timeoutProtocol = c.extendedSetWindow = false; }, kBoth, false},
        {"ignored additionals send no extended inquiry", "additionals = 0x1F\n", WithoutExtendedInquiry,
         kInquiryOnly, true},
        {"identification split at the first blank", "vendor = ACME\nproduct = Scan  Pro 9\n",
         [](KSRPCapabilities& c) {
             c.vendor = "ACME";
             // Only the first blank separates vendor from product, so the double blank inside the
             // name survives.
             c.product = "Scan  Pro 9";
         },
         kBoth, false},
        {"reply without message code is taken as it is", "fault INQUIRY #1 msg=NO_CODE\n",
         [](KSRPCapabilities&) {}, kBoth, false},
    };
    // The checks in the loop are EXPECTs, so stop() is reached after a mismatch too and the next
    // model starts its own emulator.
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        start(m.config, m.ignoreAdditionals);
        KSRPCapabilities expected = EmulatorDefaultCaps();
        m.expect(expected);
        KSRPCapabilities caps;
        EXPECT_EQ(reader->getCapabilitiesStandard(caps), KSRPRes::SUCCESS);
        EXPECT_EQ(CapsText(caps), CapsText(expected));
        EXPECT_EQ(commands(), m.commands);
        EXPECT_TRUE(emulator->log().violations().empty());
        stop();
    }
}

TEST_F(CapabilitiesOverTcp, KeepsCompressionsAndColourStructure) {
    start("compressions = 0x13\ncolor_structure = 1\n");
    KSRPCapabilities caps;
    ASSERT_EQ(reader->getCapabilities(KSRPProtocol::STANDARD, caps), KSRPRes::SUCCESS);
    // Both values are read from the reader itself, not from the capabilities record.
    EXPECT_EQ(reader->inquiryCompressions(), 0x13);
    EXPECT_EQ(reader->colorStructure(), 1u);

    // A failed reading leaves what the last good one kept.
    std::string error;
    // The reading above used up INQUIRY #1, so the fault hits the next one.
    ASSERT_TRUE(emulator->addFault("INQUIRY #2 msg=PARAMS", error)) << error;
    EXPECT_EQ(reader->getCapabilities(KSRPProtocol::STANDARD, caps), KSRPRes::PROTOCOL_ERROR);
    EXPECT_EQ(reader->inquiryCompressions(), 0x13);
    EXPECT_EQ(reader->colorStructure(), 1u);
}

// A record that a failed reading must leave alone.
KSRPCapabilities Sentinel() {
    KSRPCapabilities c;
    // Values that differ from the emulator's defaults, so even a partly written record would show
    // in the text comparison.
    c.vendor = "untouched";
    c.resolutions = 0x5;
    return c;
}

TEST_F(CapabilitiesOverTcp, FailuresLeaveTheRecordAlone) {
    // In the rows that fail at EXTENDED INQUIRY, the INQUIRY before it succeeded. The record must
    // still be untouched, so nothing may be stored until both replies are good. A scanner in use
    // ends the reading at once, unlike the BUSY status, which is tried again in a later test.
    const struct {
        const char* name;
        const char* config;
        KSRPRes::E result;
        Names commands;
        const char* message;
    } cases[] = {
        {"INQUIRY with an unknown message code", "fault INQUIRY #1 msg=PARAMS\n", KSRPRes::PROTOCOL_ERROR,
         kInquiryOnly, "ERROR: INQUIRY means of NO_CODE code is not understandable [PROTOCOL_ERROR]"},
        {"INQUIRY not supported", "fault INQUIRY #1 status=NOT_SUPPORT\n", KSRPRes::NOT_SUPPORTED_BY_DEVICE,
         kInquiryOnly, "ERROR: INQUIRY standard [NOT_SUPPORTED_BY_DEVICE]"},
        {"INQUIRY with a wrong length", "fault INQUIRY #1 length=66\n", KSRPRes::UNKNOWN_ERROR, kInquiryOnly,
         "ERROR: INQUIRY standard [UNKNOWN_ERROR]"},
        {"INQUIRY cancelled by the scanner", "fault INQUIRY #1 status=CANCEL\n", KSRPRes::CANCEL,
         kInquiryOnly, "WARNING: INQUIRY operation canceled by device"},
        {"EXTENDED INQUIRY in use", "fault EXTENDED_INQUIRY #1 status=SCANNER_IN_USE\n", KSRPRes::BUSY, kBoth,
         "ERROR: EXTENDED INQUIRY standard [BUSY]"},
        {"EXTENDED INQUIRY with an unknown message code", "fault EXTENDED_INQUIRY #1 msg=STATE\n",
         KSRPRes::PROTOCOL_ERROR, kBoth,
         "ERROR: EXTENDED INQUIRY means of NO_CODE code is not understandable [PROTOCOL_ERROR]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.config);
        KSRPCapabilities caps = Sentinel();
        EXPECT_EQ(reader->getCapabilitiesStandard(caps), c.result);
        EXPECT_EQ(protocol->getResult(), c.result);
        EXPECT_EQ(CapsText(caps), CapsText(Sentinel()));
        EXPECT_EQ(commands(), c.commands);
        EXPECT_TRUE(logged(c.message)) << ::testing::PrintToString(texts());
        // Two commands mean that the second one was sent and is the one that failed, which selects
        // the session message to look for.
        const bool extendedFailed = c.commands.size() == 2;
        EXPECT_TRUE(logged(extendedFailed
                               ? "[ERROR]: KSRPSessionImpl::getCapabilities: extended inquiry call failed"
                               : "[ERROR]: KSRPSessionImpl::getCapabilities: inquiry call failed"));
        stop();
        // Several rows expect the same session message, so one left over from an earlier row could
        // satisfy a later check.
        restartLog();
    }
}

TEST_F(CapabilitiesOverTcp, BusyScannerIsAskedAgain) {
    start("fault INQUIRY #1-2 status=BUSY\n");
    KSRPCapabilities caps;
    EXPECT_EQ(reader->getCapabilitiesStandard(caps), KSRPRes::SUCCESS);
    // Two BUSY answers and the good third one make three INQUIRYs. EXTENDED INQUIRY follows only
    // after the good one.
    EXPECT_THAT(commands(), ElementsAre("INQUIRY", "INQUIRY", "INQUIRY", "EXTENDED INQUIRY"));
    EXPECT_TRUE(caps.filled);
}

TEST_F(CapabilitiesOverTcp, EndpointZeroFallsBackToTheConnection) {
    start("");
    KSRPCapabilities caps = Sentinel();
    // A TCP link has no endpoint zero.
    EXPECT_EQ(reader->getCapabilitiesOnEndPointZero(caps), KSRPRes::NOT_SUPPORTED);
    // Checked before the automatic call below, which fills the same record.
    EXPECT_EQ(CapsText(caps), CapsText(Sentinel()));
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(logged("ERROR: INQUIRY EP0 standard [NOT_SUPPORTED]"));

    // The automatic way recovers from the refused endpoint and reads over the normal connection,
    // sending the usual two commands.
    EXPECT_EQ(reader->getCapabilitiesUSBAuto(caps), KSRPRes::SUCCESS);
    EXPECT_EQ(CapsText(caps), CapsText(EmulatorDefaultCaps()));
    EXPECT_EQ(commands(), kBoth);
}

TEST_F(CapabilitiesOverTcp, NothingIsSentForAnUnknownTypeOrARefusedCallback) {
    start("");
    Inner::KSRPInquiryResponse inquiry;
    Inner::KSRPExtendedInquiryResponse extended;
    // The type is rejected before anything is sent. The empty command list at the end covers these
    // two calls and the refused one.
    EXPECT_EQ(protocol->inquiry(static_cast<KSRPProtocol::InquiryType>(2), inquiry),
              KSRPRes::INVALID_PARAMETER);
    EXPECT_EQ(protocol->extendedInquiry(static_cast<KSRPProtocol::InquiryType>(7), extended),
              KSRPRes::INVALID_PARAMETER);
    EXPECT_EQ(protocol->getResult(), KSRPRes::INVALID_PARAMETER);
    EXPECT_TRUE(logged("ERROR: INQUIRY [INVALID_PARAMETER]"));
    EXPECT_TRUE(logged("ERROR: EXTENDED INQUIRY [INVALID_PARAMETER]"));

    // A refusing callback ends in the same CANCEL result and warning as a scanner that cancels,
    // but here no command goes out.
    callback.allowed = 0;
    KSRPCapabilities caps = Sentinel();
    EXPECT_EQ(reader->getCapabilitiesStandard(caps), KSRPRes::CANCEL);
    EXPECT_EQ(CapsText(caps), CapsText(Sentinel()));
    EXPECT_TRUE(logged("WARNING: INQUIRY operation canceled by device"));
    EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace capstest
