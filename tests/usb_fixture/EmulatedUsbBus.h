// A umockdev testbed with emulated printers on bus 1. Create it and all its devices before libusb
// starts: libusb reads the device list once, at libusb_init.
#pragma once

#include <memory>
#include <vector>

#include "usb_fixture/EmulatedPrinter.h"

namespace UsbFixture {

class EmulatedUsbBus {
public:
    EmulatedUsbBus();
    ~EmulatedUsbBus();
    EmulatedUsbBus(const EmulatedUsbBus&) = delete;
    EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

    // True when the process runs with umockdev and the usblp shim preloaded.
    static bool Available();

    EmulatedPrinter& add(const PrinterSetup& setup);
    UMockdevTestbed* testbed() const { return m_testbed; }

private:
    UMockdevTestbed* m_testbed;
    std::vector<std::unique_ptr<EmulatedPrinter>> m_printers;
};

}  // namespace UsbFixture
