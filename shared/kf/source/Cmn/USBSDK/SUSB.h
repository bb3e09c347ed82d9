#pragma once

#include <cstdint>

#include "Cmn/USBSDK/SUSBRes.h"

namespace KestrinFramework {
namespace USBSDK {

// Process-wide start and stop of libusb's default context, run through SCountedInitializer<SUSB>.
class SUSB {
public:
    // False when libusb_init fails; the failure is also remembered (see ContextState).
    static bool DoInitialize();
    static void DoDeinitialize();
    static uint32_t& DoGetCounter();

    // SUCCESS while the default context exists; the translated libusb_init failure after a failed
    // start; MISUSE when USB was never started or has been stopped. Callers of the default context
    // check it first: libusb crashes on a context that was never made.
    static SUSBRes::E ContextState();
};

}  // namespace USBSDK
}  // namespace KestrinFramework
