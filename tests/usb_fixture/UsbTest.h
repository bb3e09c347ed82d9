// Base of the tests on emulated USB devices: add the devices, then startUsb() brings libusb up.
#pragma once

#include <gtest/gtest.h>

#include "Cmn/Base/SCountedInitializer.h"
#include "Cmn/USBSDK/SUSB.h"
#include "usb_fixture/EmulatedUsbBus.h"

namespace UsbFixture {

class UsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown() still runs, with bus empty.
        ASSERT_TRUE(EmulatedUsbBus::Available()) << "run under the umockdev launcher";
        bus.reset(new EmulatedUsbBus);
    }
    void TearDown() override {
        // Deinitialize() is called only after a startUsb() that succeeded, and before the bus
        // goes, so that libusb is shut down while its emulated devices still exist.
        if (m_started) KestrinFramework::SCountedInitializer<KestrinFramework::USBSDK::SUSB>::Deinitialize();
        bus.reset();
    }
    void startUsb() {
        ASSERT_TRUE(KestrinFramework::SCountedInitializer<KestrinFramework::USBSDK::SUSB>::Initialize());
        ASSERT_EQ(KestrinFramework::USBSDK::SUSB::ContextState(), KestrinFramework::USBSDK::SUSBRes::SUCCESS);
        // Set only after both assertions, each of which returns from startUsb() on failure.
        m_started = true;
    }
    EmulatedPrinter& add(const PrinterSetup& setup) { return bus->add(setup); }

    std::unique_ptr<EmulatedUsbBus> bus;

private:
    bool m_started = false;
};

}  // namespace UsbFixture
