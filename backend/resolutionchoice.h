// Which optical resolution a scan asks the device for, and by which whole factors the Cutter then
// up-scales its lines to the resolution the front end asked for.
#pragma once

#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParamTypes.h"

namespace SANEBackendVREX {

// Every resolution pair the device names: the OR of its seven resolution words.
unsigned allResolutions(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps);

// The device's resolution pair set for the source and composition: the specific word first, then the
// feeder's or flatbed's colour word for grey and line art, then the OR of all seven; 0 for an
// unknown composition.
unsigned getResolutions(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps, bool adf,
                        KestrinFramework::KSRPSDK::KSRPParamImageComposition::E composition);

// Always writes all four outputs. Whenever the set is known (not 0) and holds a pair that reaches the
// requested resolution by whole factors, the chosen device pair is one of the set and
// device x scale equals the request on both axes.
void calculateResolutionAndGetResultScale(const KestrinFramework::KSRPSDK::KSRPParamResolution::E& requested,
                                          const unsigned& set, unsigned& scaleX, unsigned& scaleY,
                                          KestrinFramework::KSRPSDK::KSRPParamResolution::E& deviceX,
                                          KestrinFramework::KSRPSDK::KSRPParamResolution::E& deviceY);

// False when the set is known and none of its pairs reaches the request by whole factors: the device
// would then scan another resolution than the one asked for, so a scan should be refused.
bool isResolutionDeliverable(const KestrinFramework::KSRPSDK::KSRPParamResolution::E& requested,
                             unsigned set);

}  // namespace SANEBackendVREX
