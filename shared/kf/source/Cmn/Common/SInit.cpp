/*
 * Keeps one table of four counted facilities and hands it to both the start and the stop routine,
 * so the two work from the same order; the counter lives here and is handed out by reference.
 */
#include "Cmn/Common/SInit.h"

#include "Cmn/Common/Inner/SFrameworkStartUp.h"
#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/NetSDK/SSocketSystem.h"
#include "Cmn/SNMPSDK2/SSNMP.h"
#include "Cmn/USBSDK/SUSB.h"

namespace KestrinFramework {

namespace {

uint32_t s_counter = 0;

// Built on first use, so it does not depend on the order in which statics of other source files
// are initialised.
const Common::Inner::SFrameworkFacilities& Facilities() {
    static const Common::Inner::SFrameworkFacilities facilities = {
        Common::Inner::CountedFacility<CrALSDK::SCrAL>(),
        Common::Inner::CountedFacility<NetSDK::SSocketSystem>(),
        Common::Inner::CountedFacility<SNMPSDK2::SSNMP>(), Common::Inner::CountedFacility<USBSDK::SUSB>()};
    return facilities;
}

}  // namespace

bool SInit::DoInitialize() {
    return Common::Inner::StartFramework(Facilities());
}

void SInit::DoDeinitialize() {
    Common::Inner::StopFramework(Facilities());
}

uint32_t& SInit::DoGetCounter() {
    return s_counter;
}

}  // namespace KestrinFramework
