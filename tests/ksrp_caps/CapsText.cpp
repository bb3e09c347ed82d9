#include "CapsText.h"

#include <sstream>

namespace capstest {

using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPFIX;

namespace {

std::string Fix(const KSRPFIX& f) {
    return std::to_string(f.inches) + "." + std::to_string(f.hundredths);
}

}  // namespace

std::string CapsText(const KSRPCapabilities& c) {
    std::ostringstream out;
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

}  // namespace capstest
