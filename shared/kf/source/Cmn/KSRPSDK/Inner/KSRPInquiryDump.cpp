/*
 * Logs the decoded fields of both inquiry replies in readable form and complains about values that
 * are out of range or do not fit together. The checks only report: neither function returns
 * anything or changes the reply, so an odd value does not stop a capability read. The small
 * helpers turn bit sets and codes into text through the name tables, whose order is therefore part
 * of their meaning. Everything goes to the KSRPLogger, and each function returns early when its
 * level is off, before any text is built.
 */
#include "Cmn/KSRPSDK/Inner/KSRPInquiryDump.h"

#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"
#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

const char kFile[] = "Cmn/KSRPSDK/Inner/KSRPProtocol";

// The names of the set bits, bit 0 first, each as the table gives it.
TKFString<char> BitNames(uint32_t set, const char* const* names, unsigned int count) {
    // Each table entry carries its own trailing blank, so none is added here. Bits beyond the
    // table are skipped without notice. Example: 0x0C with the scanner types gives "FLATBED
    // DUPLEX_PATH ".
    TKFString<char> text;
    for (unsigned int i = 0; i < count; ++i)
        if (set & (1u << i)) text += names[i];
    return text;
}

// The name of a small code, "" beyond the table.
const char* CodeName(unsigned int code, const char* const* names, unsigned int count) {
    return code < count ? names[code] : "";
}

// Pair texts of a capability set, each followed by a blank.
TKFString<char> PairTexts(uint32_t caps) {
    // Bits are passed to toString one at a time, each as a set with a single pair; the blank after
    // each text also ends the last one.
    TKFString<char> text;
    for (unsigned int i = 0; i < KSRPCapsResolution::PAIR_COUNT; ++i) {
        if ((caps & (1u << i)) == 0) continue;
        text += KSRPCapsResolution::toString(1u << i);
        text += " ";
    }
    return text;
}

const char* ThresholdText(uint8_t code) {
    return KSRPCapsResolution::toString(KSRPExtendedResolution::CodeToCaps(code));
}

// Works on a real array only; for a pointer, such as the names parameter above, the division would
// not give the number of entries.
#define COUNT(table) (sizeof(table) / sizeof((table)[0]))

// Entry n names bit n in this table and the next three, so an entry moved or inserted shifts the
// names of all later bits.
const char* const kScannerTypes[] = {"SHEET_SHUTTLE ",      "SHEET_LINE ",  "FLATBED ",
                                     "DUPLEX_PATH ",        "DUPLEX_SIDE ", "RESERVED_SCANNER_TYPE ",
                                     "START_FROM_SCANNER ", "PAGE_COUNT "};
const char* const kCompositions[] = {"LINEART ", "HALF_TONE ", "GRAY16 ",  "GRAY8 ",
                                     "RGB12 ",   "RGB24 ",     "COLOR256 "};
const char* const kCompressions[] = {"NO_COMPRESS ",   "MH ",        "MR ", "MMR ", "JBIG ",
                                     "JPEG_LOSSLESS ", "JPEG_LOSSY "};
const char* const kAdditionals[] = {"EXTENDED_INQUIRY ", "ENCRYPTION ", "AUTHENTICATION ", "TIMEOUT ",
                                    "EXTENDED_SET_WND_PARAMS"};
// In this table and the five after it the index is the value itself, not a bit, so the entries
// have no trailing blank and a lookup needs a range test first.
const char* const kColorSequences[] = {"RGB", "RBG", "GBR", "GRB", "BRG", "BGR"};
const char* const kColorStructures[] = {"PIXEL", "LINE"};
const char* const kBandStructures[] = {"RASTER", "DERASTER"};
const char* const kCcdModes[] = {"COLOR", "MONO"};
const char* const kDocStatus[] = {"", "NOT_LOADED", "LOADED"};
const char* const kRotations[] = {"NONE", "DEVICE_ROTATION", "HOST_ROTATION", "MIXED_ROTATION"};
const char* const kAccountingModes[] = {"ACCOUNTING ", "ID_ONLY ", "UP_TOKEN ", "PINCODE_PASSWORD "};

// In bu, at 1200 to the inch: Letter is 8.5 inches wide, 8.5 x 1200 = 10200, and Legal 14 inches
// long, 14 x 1200 = 16800. The 297 mm of A4 come to about 14031.5, rounded down.
const uint32_t kLetterWidth = 10200;
const uint32_t kA4Length = 14031;
const uint32_t kLegalLength = 16800;

}  // namespace

// Needs log and kFunction in the scope of its use. Values and complaints of the INQUIRY dump all
// go out at level 0, so the single level test at its start covers them.
#define DUMP(...) log.formattedLog(0, kFile, kFunction, __LINE__, __VA_ARGS__)

void CheckAndDumpInquiryResponse(const KSRPInquiryResponse& reply) {
    static const char kFunction[] = "CheckAndDumpInquiryResponse";
    const Logger::SLogger& log = KSRPLogger();
    if (!log.isEnabledFor(0)) return;

    DUMP("INQUIRY: DUMP CAPABILITIES");
    const TKFString<char> vendor = reply.vendor();
    if (vendor.isEmpty())
        DUMP("ERROR: INQUIRY wrong Vendor ID (not specified)");
    else
        DUMP("    Vendor ID = %s", vendor.c_str());
    const TKFString<char> product = reply.product();
    if (product.isEmpty())
        DUMP("ERROR: INQUIRY wrong Product ID (not specified)");
    else
        DUMP("    Product ID = %s", product.c_str());

    const uint32_t resolutions = reply.resolutionBits();
    if (resolutions == 0) DUMP("ERROR: INQUIRY wrong Supported Resolutions (0x%X)", resolutions);
    DUMP("    Supported resolutions = [ %ts]", KSRPResolutionMxN::toStringEx(resolutions).c_str());
    // All six bits must be set; one missing is enough for the warning. Example: 0x1131 lacks bit
    // 1, so the masked value differs from 0x1133.
    if ((resolutions & 0x1133) != 0x1133)
        DUMP(
            "WARNING: INQUIRY suspicious Supported Resolutions (75, 100, 150, 200, 300 or 600 is not "
            "supported)");

    const uint8_t type = reply.scannerType();
    if (type == 0) DUMP("ERROR: INQUIRY wrong Scanner Type (0x%X)", static_cast<unsigned int>(type));
    DUMP("    Scanner Type = [ %ts]", BitNames(type, kScannerTypes, COUNT(kScannerTypes)).c_str());
    // Bits 3 and 4 are the duplex types, bits 0 and 1 the sheet feeders. Example: 0x0C, a flatbed
    // with DUPLEX_PATH, has 0x08 of the first pair and nothing of the second, so it is reported;
    // SourceTypes still gives it feeder bits.
    if ((type & 0x18) != 0 && (type & 0x03) == 0)
        DUMP("WARNING: INQUIRY suspicious Scanner Type (Duplex but not ADF)");

    const uint8_t compositions = reply.imageCompositions();
    // The mask keeps the seven named bits, so a byte of 0x80 counts as empty.
    if ((compositions & 0x7F) == 0)
        DUMP("ERROR: INQUIRY wrong Image Composition (0x%X)", static_cast<unsigned int>(compositions));
    DUMP("    Image Composition = [ %ts]",
         BitNames(compositions, kCompositions, COUNT(kCompositions)).c_str());
    if ((compositions & KSRPInquiryBits::GRAY8) == 0 || (compositions & KSRPInquiryBits::RGB24) == 0)
        DUMP("ERROR: INQUIRY wrong Image Composition (Gray8 or Rgb24 is not supported)");
    const bool lineart = (compositions & KSRPInquiryBits::LINEART) != 0;
    const bool halftone = (compositions & KSRPInquiryBits::HALF_TONE) != 0;
    // Line art and halftone are expected together; having both or neither passes without a
    // warning.
    if (lineart && !halftone)
        DUMP("WARNING: INQUIRY suspicious Image Composition (Halftone is not supported)");
    if (halftone && !lineart)
        DUMP("WARNING: INQUIRY suspicious Image Composition (Lineart is not supported)");

    const uint8_t sequence = reply.colorSequence();
    // Guards the table index; a code of 6 or more is reported by number.
    if (sequence < COUNT(kColorSequences)) {
        DUMP("    Color Sequence = %ts", kColorSequences[sequence]);
        if (sequence != 0) DUMP("WARNING: INQUIRY suspicious Color Sequence (not R-G-B)");
    } else {
        DUMP("ERROR: INQUIRY wrong Color Sequence (0x%X)", static_cast<unsigned int>(sequence));
    }
    const uint8_t structure = reply.colorStructure();
    if (structure < COUNT(kColorStructures))
        DUMP("    Color Structure = %ts", kColorStructures[structure]);
    else
        DUMP("ERROR: INQUIRY wrong Color Structure (0x%X)", static_cast<unsigned int>(structure));

    const uint8_t compressions = reply.compressions();
    if ((compressions & 0x7F) == 0) {
        DUMP("ERROR: INQUIRY wrong Compression Type (0x%X)", static_cast<unsigned int>(compressions));
    } else {
        DUMP("    Supported compressions = [ %ts]",
             BitNames(compressions, kCompressions, COUNT(kCompressions)).c_str());
        if ((compressions & KSRPInquiryBits::NO_COMPRESS) == 0)
            DUMP("WARNING: INQUIRY Uncompressed is not supported");
    }

    const uint8_t band = reply.bandStructure();
    if (band < COUNT(kBandStructures))
        DUMP("    Band Structure = %ts", kBandStructures[band]);
    else
        DUMP("ERROR: INQUIRY wrong Band Structure (0x%X)", static_cast<unsigned int>(band));
    const uint8_t ccd = reply.ccdMode();
    if (ccd < COUNT(kCcdModes))
        DUMP("    CCD mode = %ts", kCcdModes[ccd]);
    else
        DUMP("ERROR: INQUIRY wrong CCD Mode (0x%X)", static_cast<unsigned int>(ccd));

    // An exact match: a flatbed with any further bit, even PAGE_COUNT, is not flatbed-only and
    // goes through the feeder checks further down.
    const bool flatbedOnly = type == KSRPInquiryBits::FLATBED;
    if (flatbedOnly && reply.documentStatus() == KSRPInquiryBits::NOT_LOADED)
        DUMP("WARNING: INQUIRY suspicious Document Status (Not Loaded for Flatbed scanner)");
    else
        DUMP("    Doc status = %ts", CodeName(reply.documentStatus(), kDocStatus, COUNT(kDocStatus)));

    const uint32_t width = reply.maxWidth();
    DUMP("    Max width = %u", width);
    if (width < kLetterWidth)
        DUMP("ERROR: INQUIRY wrong Max Window Width (Letter does not fit: %d bu)", width);

    const uint32_t length = reply.maxLength();
    DUMP("    Max length = %u", length);
    if (flatbedOnly) {
        if (length < kA4Length)
            DUMP("ERROR: INQUIRY wrong Max Window Length (A4 does not fit: %d bu)", length);
    } else {
        if (length < kLegalLength)
            DUMP("WARNING: INQUIRY suspicious Max Window Length (Legal does not fit ADF: %d bu)", length);
        const uint32_t adf = reply.maxAdfLength();
        DUMP("    Max ADF length = %u", adf);
        // Zero passes here; GetDeviceLength replaces it with the maximum length when the scanner
        // has a feeder.
        if (adf > length)
            DUMP("ERROR: INQUIRY wrong Max ADF Length (greater then Max Window Length: %d > %d)", adf,
                 length);
        const uint32_t flatbed = reply.maxFlatbedLength();
        DUMP("    Max Flatbed length = %u", flatbed);
        if (flatbed > length)
            DUMP("ERROR: INQUIRY wrong Max Flatbed Length (greater then Max Window Length: %d > %d)", flatbed,
                 length);
        if (flatbed < kA4Length)
            DUMP("ERROR: INQUIRY wrong Max Flatbed Length (A4 does not fit: %d bu)", flatbed);
    }

    DUMP("    Firmware version %u.%u", static_cast<unsigned int>(reply.firmwareMajor()),
         static_cast<unsigned int>(reply.firmwareMinor()));
    DUMP("    Job Timeout = %u", static_cast<unsigned int>(reply.jobTimeout()));
    DUMP("    Waiting Timeout = %u", static_cast<unsigned int>(reply.waitingTimeout()));
    DUMP("    Additionals     = [ %ts]",
         BitNames(reply.additionals(), kAdditionals, COUNT(kAdditionals)).c_str());
}

#undef DUMP
// Here the levels differ: values go out at 2 and complaints at 3, so a logger can take the
// complaints alone.
#define VALUE(...) log.formattedLog(2, kFile, kFunction, __LINE__, __VA_ARGS__)
#define COMPLAIN(...) log.formattedLog(3, kFile, kFunction, __LINE__, __VA_ARGS__)

void CheckAndDumpExtendedInquiryResponse(const KSRPExtendedInquiryResponse& reply) {
    static const char kFunction[] = "CheckAndDumpExtendedInquiryResponse";
    const Logger::SLogger& log = KSRPLogger();
    if (!log.isEnabledFor(3)) return;  // complaints are logged above the values

    VALUE("EXTENDED INQUIRY DUMP");
    const unsigned int brightness = reply.brightness();
    VALUE("    Brightness = %u", brightness);
    // This setting and the next three have only an upper limit, being unsigned. A value above it
    // is reported, yet Build copies it into the capabilities unchanged.
    if (brightness > 200) COMPLAIN("ERROR: EXTENDED INQUIRY wrong brightness: %d", brightness);
    const unsigned int contrast = reply.contrast();
    VALUE("    Contrast = %u", contrast);
    if (contrast > 200) COMPLAIN("ERROR: EXTENDED INQUIRY wrong contrast: %d", contrast);
    const unsigned int sharpness = reply.blurSharpness();
    VALUE("    Blur/Sharpness = %u", sharpness);
    if (sharpness > 8) COMPLAIN("ERROR: EXTENDED INQUIRY wrong blur/sharpness: %d", sharpness);
    const unsigned int background = reply.backgroundRemoval();
    VALUE("    Background removal = %u", background);
    if (background > 100) COMPLAIN("ERROR: EXTENDED INQUIRY wrong background removal: %d", background);
    VALUE("    Fringe Removal = %u", reply.fringeRemoval() != 0 ? 1u : 0u);

    const unsigned int rotation = reply.rotationSupport();
    const bool rotates = rotation >= 1 && rotation <= 3;
    // A code above 3 would index past the table, so it is shown as entry 0, NONE, in line with
    // Build, which stores 0 for it.
    VALUE("    Support Rotation = %ts", rotates ? kRotations[rotation] : kRotations[0]);
    const bool validThreshold = KSRPExtendedResolution::CodeToCaps(reply.colorThreshold()) != 0;
    VALUE("    Mixed Rotation Threshold = %ts", ThresholdText(reply.colorThreshold()));
    // A mixed rotation threshold belongs to rotation code 3 alone: it must be valid there and
    // absent elsewhere. Only the colour threshold is checked.
    if (rotation == 3 && !validThreshold)
        COMPLAIN("ERROR: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!");
    if (rotation != 3 && validThreshold)
        COMPLAIN("WARNING: EXTENDED INQUIRY wrong Mixed Rotation Threshold value!");
    const bool upright = reply.currentOrientation() == 1;
    VALUE("    Current Orientation = %ts", upright ? "UPRIGHT" : "SIDEWAYS");
    // Build swaps the sides only when rotation is supported, so an upright report without it
    // leaves the sides as measured.
    if (upright && !rotates) COMPLAIN("ERROR: EXTENDED INQUIRY wrong current orientation!");

    // These two sets merge colour, gray and black-and-white, so they show what is possible in at
    // least one mode; the separate sets follow further down.
    const uint32_t flatbed = KSRPExtendedResolution::SetToCaps(reply.flatbedColorResolutions()) |
                             KSRPExtendedResolution::SetToCaps(reply.flatbedGrayResolutions()) |
                             KSRPExtendedResolution::SetToCaps(reply.flatbedBwResolutions());
    const uint32_t adf = KSRPExtendedResolution::SetToCaps(reply.adfColorResolutions()) |
                         KSRPExtendedResolution::SetToCaps(reply.adfGrayResolutions()) |
                         KSRPExtendedResolution::SetToCaps(reply.adfBwResolutions());
    VALUE("    Flatbed Resolutions = %ts", PairTexts(flatbed).c_str());
    VALUE("    ADF Resolutions = %ts", PairTexts(adf).c_str());

    // The same two codes that Build stores as 1 and 2; anything else becomes 0 there and a
    // complaint here.
    switch (reply.encryptionMode()) {
        case 0:
            VALUE("    Encryption mode = %ts", "_AES_128");
            break;
        case 1:
            VALUE("    Encryption mode = %ts", "AES_256");
            break;
        default:
            VALUE("    Encryption mode = %ts", "UNKNOWN");
            COMPLAIN("ERROR: EXTENDED INQUIRY unknown encryption mode!");
            break;
    }
    // Bits above 3 have no name and are left out, just as Build masks them off with 0x0F.
    VALUE("    Accounting modes = %ts",
          BitNames(reply.accountingModes(), kAccountingModes, COUNT(kAccountingModes)).c_str());
    // Printed as the raw number; Build takes only 1 as support.
    VALUE("    Support AnotherPage  = %u", static_cast<unsigned int>(reply.supportAnotherPage()));

    VALUE("    FB Color Resolution    = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.flatbedColorResolutions())).c_str());
    VALUE("    ADF Color Resolution   = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.adfColorResolutions())).c_str());
    VALUE("    Color Mixed Rotation Th  = %ts", ThresholdText(reply.colorThreshold()));
    VALUE("    FB Gray Resolution     = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.flatbedGrayResolutions())).c_str());
    VALUE("    ADF Gray Resolution    = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.adfGrayResolutions())).c_str());
    VALUE("    Gray Mixed Rotation Th = %ts", ThresholdText(reply.grayThreshold()));
    VALUE("    FB BW Resolution       = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.flatbedBwResolutions())).c_str());
    VALUE("    ADF BW Resolution      = %ts",
          PairTexts(KSRPExtendedResolution::SetToCaps(reply.adfBwResolutions())).c_str());
    VALUE("    BW Mixed Rotation Th   = %ts", ThresholdText(reply.bwThreshold()));
    // Not a threshold, but coded like one, as a single resolution code, so the same helper serves.
    VALUE("    Default UI resolution  = %ts", ThresholdText(reply.defaultUiResolution()));
    VALUE("    DRQM mode support      = %ts", reply.drqmModeSupport() != 0 ? "Yes" : "No");
}

#undef VALUE
#undef COMPLAIN
#undef COUNT

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
