#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/KSRPFIX.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"

namespace KestrinFramework {
namespace KSRPSDK {

// What a caller asks a scan job for. Copies are deep.
struct KSRPParameters {
    KSRPParameters();
    ~KSRPParameters();

    KSRPParamResolution::E xResolution;
    KSRPParamResolution::E yResolution;
    KSRPParamImageComposition::E imageComposition;
    KSRPParamSourceType::E documentSource;
    KSRPFIX xOffset;
    KSRPFIX yOffset;
    // 0 means the whole width (length) available from the offset.
    KSRPFIX width;
    KSRPFIX length;
    uint32_t quality;            // 0 SPEED, 1 QUALITY
    uint32_t colorManagement;    // 0 DISABLED, 1 PERCEPTUAL, 2 SATURATION, 3 "_RELATIVE"
    uint32_t backgroundRemoval;  // 0 OFF, 1 ON
    uint32_t descreen;           // 0 OFF, 1 ON
    uint32_t fringeRemoval;      // 0 OFF, 1 ON
    uint8_t brightness;          // 0 to 200, 100 normal
    bool startFromScanner;
    bool anotherPageStart;
    bool autoStartFirstPage;
    uint16_t startFromScannerTimeout;  // seconds; 0 means 300
    bool timeoutProtocol;
    uint8_t pageCount;  // 0 means no count
    TKFString<char> userId;
    TKFString<char> password;
    bool useObjectPosition;
    uint32_t scanRawMode;  // its low byte goes into EXTENDED SET WINDOW byte 7
    KSRPAccountingMode::E accountingMode;
    KSRPPermission::E permission;
    uint32_t firmwareImageMode;  // 0 DISABLED, 1 PHOTO, 2 TEXT, 3 MIXED
    KSRPDocOrientation::E orientation;
    bool drqmMode;
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
