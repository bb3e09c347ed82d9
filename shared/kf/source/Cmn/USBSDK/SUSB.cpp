#include "Cmn/USBSDK/SUSB.h"

#include <libusb.h>

#include "Linux/USBSDK/Inner/SLibUSB10Device.h"

namespace KestrinFramework {
namespace USBSDK {

namespace {
SUSBRes::E s_contextState = SUSBRes::MISUSE;
}

bool SUSB::DoInitialize() {
    const int r = libusb_init(nullptr);
    s_contextState =
        r == 0 ? SUSBRes::SUCCESS : Inner::SLibUSBDevice::TranslateError(static_cast<libusb_error>(r));
    // A failed start is reported, so that the framework start-up can undo the facilities started
    // before this one; the failure stays readable through ContextState.
    return r == 0;
}

void SUSB::DoDeinitialize() {
    if (s_contextState == SUSBRes::SUCCESS) libusb_exit(nullptr);
    s_contextState = SUSBRes::MISUSE;
}

uint32_t& SUSB::DoGetCounter() {
    static uint32_t counter = 0;
    return counter;
}

SUSBRes::E SUSB::ContextState() {
    return s_contextState;
}

}  // namespace USBSDK
}  // namespace KestrinFramework
