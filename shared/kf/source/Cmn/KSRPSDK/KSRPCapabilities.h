#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/KSRPFIX.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"

namespace KestrinFramework {
namespace KSRPSDK {

// What a scanner can do, filled from its inquiries. Resolution fields are sets of X-by-Y pairs
// (bit 0 75x75 up to bit 17 9600x9600); thresholds and the default UI resolution are single bits of
// such a set, 0 for none. A record whose `filled` is false is empty.
struct KSRPCapabilities {
    KSRPCapabilities();
    ~KSRPCapabilities();

    uint32_t resolutions;
    uint32_t flatbedColorResolutions;
    uint32_t adfColorResolutions;
    uint32_t flatbedGrayResolutions;
    uint32_t adfGrayResolutions;
    uint32_t flatbedBwResolutions;
    uint32_t adfBwResolutions;
    uint16_t imageCompositions;  // bit n: KSRPParamImageComposition value n
    // Bit 0 FLATBED_RIGHT, 1 FLATBED_CENTER, 2 FLATBED_LEFT, 3 ADF, 4 DUPLEX_SHORT_EDGE, 5 DUPLEX_LONG_EDGE.
    uint16_t sourceTypes;
    KSRPFIX flatbedWidth;
    KSRPFIX adfWidth;
    KSRPFIX flatbedLength;
    KSRPFIX adfLength;
    bool documentLoaded;
    bool filled;
    bool extendedInquiry;
    bool encryption;
    bool authentication;
    bool timeoutProtocol;
    bool extendedSetWindow;
    bool startFromScanner;
    bool supportAnotherPage;
    bool pageCount;
    uint8_t brightness;
    uint8_t contrast;
    uint8_t blurSharpness;
    bool fringeRemoval;
    uint8_t backgroundRemoval;
    uint32_t orientationMode;  // 0 none, 1 DEVICE_ROTATION, 2 HOST_ROTATION, 3 MIXED_ROTATION
    uint32_t colorMixedRotationThreshold;
    uint32_t grayMixedRotationThreshold;
    uint32_t bwMixedRotationThreshold;
    KSRPDocOrientation::E scannerOrientation;
    bool extendedBrightness;
    uint32_t encryptionMode;   // 0 unknown, 1 AES-128, 2 AES-256
    uint32_t accountingModes;  // bits 1 ACCOUNTING, 2 ID_ONLY, 4 UP_TOKEN, 8 PINCODE_PASSWORD
    TKFString<char> vendor;
    TKFString<char> product;
    uint32_t defaultUiResolution;
    bool drqmModeSupport;
};

// What the scanner actually granted for a job.
struct KSRPResponseParameters {
    KSRPResponseParameters()
        : sensorVendorId(0),
          rotateImageOnHost(false),
          xResolution(75),
          yResolution(75),
          documentSource(KSRPParamSourceType::AUTO) {}

    uint8_t sensorVendorId;
    bool rotateImageOnHost;
    uint32_t xResolution;
    uint32_t yResolution;
    KSRPParamSourceType::E documentSource;
};

// The two options of a session.
struct KSRPSessionConfig {
    KSRPSessionConfig(bool ignoreAdditionalsFlag = false, bool repeatNullBlocksFlag = false)
        : ignoreAdditionals(ignoreAdditionalsFlag), repeatNullBlocks(repeatNullBlocksFlag) {}

    // Capability reading treats the INQUIRY "Additionals" byte as zero.
    bool ignoreAdditionals;
    // A block that is not the page's last and carries no data is followed by the next one at once.
    bool repeatNullBlocks;
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
