/*
 * Gives a scan request its defaults, so a caller need only set what differs.
 */
#include "Cmn/KSRPSDK/KSRPParameters.h"

namespace KestrinFramework {
namespace KSRPSDK {

// The offsets, width and length are missing from the list because KSRPFIX starts at 0, which for
// width and length asks for the whole area from the offset. Processing options start off, while
// quality starts at 1, QUALITY.
KSRPParameters::KSRPParameters()
    : xResolution(KSRPParamResolution::_75),
      yResolution(KSRPParamResolution::_75),
      imageComposition(KSRPParamImageComposition::RGB),
      documentSource(KSRPParamSourceType::FLATBED),
      quality(1),
      colorManagement(0),
      backgroundRemoval(0),
      descreen(0),
      fringeRemoval(0),
      brightness(100),
      startFromScanner(false),
      anotherPageStart(false),
      autoStartFirstPage(false),
      startFromScannerTimeout(0),
      timeoutProtocol(false),
      pageCount(0),
      useObjectPosition(true),
      scanRawMode(0),
      accountingMode(KSRPAccountingMode::ACCOUNTING),
      permission(KSRPPermission::PERMISSION_0),
      firmwareImageMode(0),
      orientation(KSRPDocOrientation::DEVICE_DEFINED),
      drqmMode(false) {}

KSRPParameters::~KSRPParameters() {}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
