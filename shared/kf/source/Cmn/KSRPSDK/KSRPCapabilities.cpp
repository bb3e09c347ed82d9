/*
 * Gives a capability record its starting values, those of a scanner about which nothing is known
 * yet.
 */
#include "Cmn/KSRPSDK/KSRPCapabilities.h"

namespace KestrinFramework {
namespace KSRPSDK {

// With these values the resolution sets are empty, so KSRPActualParamsCalculator refuses any
// resolution request, and orientation mode 0 makes documents SIDEWAYS. The sizes and the vendor
// and product texts are left to their own default constructors.
KSRPCapabilities::KSRPCapabilities()
    : resolutions(0),
      flatbedColorResolutions(0),
      adfColorResolutions(0),
      flatbedGrayResolutions(0),
      adfGrayResolutions(0),
      flatbedBwResolutions(0),
      adfBwResolutions(0),
      imageCompositions(0),
      sourceTypes(0),
      documentLoaded(false),
      filled(false),
      extendedInquiry(false),
      encryption(false),
      authentication(false),
      timeoutProtocol(false),
      extendedSetWindow(false),
      startFromScanner(false),
      supportAnotherPage(false),
      pageCount(false),
      brightness(100),
      contrast(100),
      blurSharpness(4),
      fringeRemoval(false),
      backgroundRemoval(0),
      orientationMode(0),
      colorMixedRotationThreshold(0),
      grayMixedRotationThreshold(0),
      bwMixedRotationThreshold(0),
      scannerOrientation(KSRPDocOrientation::SIDEWAYS),
      extendedBrightness(false),
      encryptionMode(0),
      accountingModes(0),
      defaultUiResolution(0),
      drqmModeSupport(false) {}

KSRPCapabilities::~KSRPCapabilities() {}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
