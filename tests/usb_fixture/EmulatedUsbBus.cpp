/*
 * Sets up a umockdev testbed and owns the printers added to it, resetting the preloaded shim at
 * both ends of its life. Check Available() first, since ShimReset() throws without the shim.
 */
#include "usb_fixture/EmulatedUsbBus.h"

#include <umockdev.h>

#include <cstdlib>
#include <cstring>

#include "usb_fixture/ShimControl.h"

namespace UsbFixture {

EmulatedUsbBus::EmulatedUsbBus() : m_testbed(umockdev_testbed_new()) {
    ShimReset();
}

EmulatedUsbBus::~EmulatedUsbBus() {
    // The printers were given the raw testbed pointer, so they go before its reference is dropped.
    m_printers.clear();
    g_object_unref(m_testbed);
    ShimReset();
}

bool EmulatedUsbBus::Available() {
    // umockdev_in_mock_environment() says false even under umockdev-wrapper.
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr && ShimLoaded();
}

EmulatedPrinter& EmulatedUsbBus::add(const PrinterSetup& setup) {
    m_printers.emplace_back(new EmulatedPrinter(m_testbed, setup));
    return *m_printers.back();
}

}  // namespace UsbFixture
