/*
 * Turns a capabilities record into text with one "name=value" line per field, and builds the
 * record expected from the emulator's default model. Tests compare two such texts instead of two
 * records, so a mismatch shows the field by name. The set of default resolution pairs is shared by
 * the default record and by tests that extend it.
 */
#include "CapsText.h"

#include <sstream>

#include "Cmn/KSRPSDK/KSRPCapsResolution.h"

namespace capstest {

using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPFIX;
using namespace KestrinFramework::KSRPSDK;
typedef KSRPCapsResolution R;

namespace {

// Joins the two numbers as they are, without padding: 8 and 50 give "8.50", 14 and 0 give "14.0".
std::string Fix(const KSRPFIX& f) {
    return std::to_string(f.inches) + "." + std::to_string(f.hundredths);
}

}  // namespace

// A field that is not written here is not compared by the tests that use this text, so a new
// capability needs a line as well.
std::string CapsText(const KSRPCapabilities& c) {
    std::ostringstream out;
    // Masks are written in hex to match the constants in the tests. The setting stays on the
    // stream until it is changed, hence the switch to decimal before the sizes and the further
    // switches below.
    out << std::hex;
    out << "resolutions=0x" << c.resolutions << "\n"
        << "flatbedColorResolutions=0x" << c.flatbedColorResolutions << "\n"
        << "adfColorResolutions=0x" << c.adfColorResolutions << "\n"
        << "flatbedGrayResolutions=0x" << c.flatbedGrayResolutions << "\n"
        << "adfGrayResolutions=0x" << c.adfGrayResolutions << "\n"
        << "flatbedBwResolutions=0x" << c.flatbedBwResolutions << "\n"
        << "adfBwResolutions=0x" << c.adfBwResolutions << "\n"
        << "imageCompositions=0x" << c.imageCompositions << "\n"
        << "sourceTypes=0x" << c.sourceTypes << "\n";
    out << std::dec;
    // The int() casts make small integer fields print as numbers, since a stream writes a
    // char-sized value as a character. The brackets around vendor and product make stray blanks or
    // an empty text visible.
    out << "flatbedWidth=" << Fix(c.flatbedWidth) << "\n"
        << "adfWidth=" << Fix(c.adfWidth) << "\n"
        << "flatbedLength=" << Fix(c.flatbedLength) << "\n"
        << "adfLength=" << Fix(c.adfLength) << "\n"
        << "documentLoaded=" << c.documentLoaded << "\n"
        << "filled=" << c.filled << "\n"
        << "extendedInquiry=" << c.extendedInquiry << "\n"
        << "encryption=" << c.encryption << "\n"
        << "authentication=" << c.authentication << "\n"
        << "timeoutProtocol=" << c.timeoutProtocol << "\n"
        << "extendedSetWindow=" << c.extendedSetWindow << "\n"
        << "startFromScanner=" << c.startFromScanner << "\n"
        << "supportAnotherPage=" << c.supportAnotherPage << "\n"
        << "pageCount=" << c.pageCount << "\n"
        << "brightness=" << int(c.brightness) << "\n"
        << "contrast=" << int(c.contrast) << "\n"
        << "blurSharpness=" << int(c.blurSharpness) << "\n"
        << "fringeRemoval=" << c.fringeRemoval << "\n"
        << "backgroundRemoval=" << int(c.backgroundRemoval) << "\n"
        << "orientationMode=" << c.orientationMode << "\n"
        << std::hex << "colorMixedRotationThreshold=0x" << c.colorMixedRotationThreshold << "\n"
        << "grayMixedRotationThreshold=0x" << c.grayMixedRotationThreshold << "\n"
        << "bwMixedRotationThreshold=0x" << c.bwMixedRotationThreshold << "\n"
        << std::dec << "scannerOrientation=" << c.scannerOrientation << "\n"
        << "extendedBrightness=" << c.extendedBrightness << "\n"
        << "encryptionMode=" << c.encryptionMode << "\n"
        << "accountingModes=" << c.accountingModes << "\n"
        << "vendor=[" << c.vendor.c_str() << "]\n"
        << "product=[" << c.product.c_str() << "]\n"
        << std::hex << "defaultUiResolution=0x" << c.defaultUiResolution << "\n"
        << std::dec << "drqmModeSupport=" << c.drqmModeSupport << "\n";
    return out.str();
}

// A const at namespace scope is private to its source file unless it was declared extern first, so
// sharing it depends on the header included above.
const uint32_t kDefaultPairs =
    R::_75x75 | R::_100x100 | R::_150x150 | R::_200x200 | R::_300x300 | R::_600x600 | R::_1200x1200;

// Must stay in step with the emulator's built-in defaults. The row with an empty config checks
// that directly, and the other models start from this record, so one wrong value here shows up in
// many of them.
KSRPCapabilities EmulatorDefaultCaps() {
    KSRPCapabilities c;
    c.resolutions = kDefaultPairs;
    c.flatbedColorResolutions = c.adfColorResolutions = kDefaultPairs;
    c.flatbedGrayResolutions = c.adfGrayResolutions = kDefaultPairs;
    c.flatbedBwResolutions = c.adfBwResolutions = kDefaultPairs;
    c.imageCompositions = 0x0F;
    // Flatbed 0x01, feeder 0x08 and one duplex bit 0x10.
    c.sourceTypes = 0x19;
    c.flatbedWidth = c.adfWidth = KSRPFIX(8, 50);
    c.flatbedLength = KSRPFIX(11, 69);
    c.adfLength = KSRPFIX(14, 0);
    c.documentLoaded = true;
    // Marks a completed reading, so a record that the reader never filled does not match this one.
    c.filled = true;
    c.extendedInquiry = c.timeoutProtocol = c.extendedSetWindow = true;
    c.encryptionMode = 1;
    c.scannerOrientation = KSRPDocOrientation::SIDEWAYS;
    c.vendor = "VREXEMU";
    c.product = "Emulated Scanner";
    c.defaultUiResolution = R::_300x300;
    return c;
}

}  // namespace capstest
