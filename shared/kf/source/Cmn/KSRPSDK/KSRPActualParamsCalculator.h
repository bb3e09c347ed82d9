#pragma once

#include <cstdint>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"

namespace KestrinFramework {
namespace KSRPSDK {

// Works out what a job will actually ask the scanner for: the resolutions (the nearest offered pair
// when the requested one is not offered for the source and composition), the document orientation
// and whether the host turns the image. Read the four results after init.
class KSRPActualParamsCalculator {
public:
    KSRPActualParamsCalculator();
    ~KSRPActualParamsCalculator();

    // False when the request cannot be served.
    bool init(const KSRPCapabilities& caps, const KSRPParameters& params);

    void calculateDocOrientation(const KSRPCapabilities& caps, const KSRPParameters& params);
    bool calculateActualResolutions(const KSRPCapabilities& caps, const KSRPParameters& params);
    // Uses the document orientation and the actual resolutions worked out before.
    bool calculateRotationImageOnHost(const KSRPCapabilities& caps, const KSRPParameters& params);

    // The requested source; for AUTO the source it stands for now.
    KSRPParamSourceType::E getDocSourceType(const KSRPCapabilities& caps, const KSRPParameters& params) const;
    // The resolution set offered for the source and composition.
    uint32_t getResolutions(const KSRPCapabilities& caps, const KSRPParameters& params) const;
    uint32_t getFBResolutions(const KSRPCapabilities& caps, const KSRPParameters& params) const;
    uint32_t getADFResolutions(const KSRPCapabilities& caps, const KSRPParameters& params) const;
    // The pair bit above which mixed rotation turns on the host; 0 for none.
    uint32_t getMixedThreshold(const KSRPCapabilities& caps, const KSRPParameters& params) const;

    uint32_t actualXResolution;
    uint32_t actualYResolution;
    bool rotateImageOnHost;
    KSRPDocOrientation::E docOrientation;
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
