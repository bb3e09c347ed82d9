// Run by the testbed command: lists the USB devices it sees and asks each for INQUIRY over its bulk
// pipes, one line per device ("1234:5678 EMU-A VREXEMU Emulated Scanner").
#include <cstdio>
#include <string>
#include <vector>

#include "Cmn/Base/SCountedInitializer.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/USB/SUSBDeviceInfo.h"
#include "Cmn/USBSDK/SUSB.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"

using namespace KestrinFramework;

int main() {
    if (!SCountedInitializer<USBSDK::SUSB>::Initialize()) return 1;
    std::vector<USBSDK::SUSBDeviceInfo> found;
    if (USBSDK::SUSBDeviceFinder::FindAllDevices(found) != USBSDK::SUSBRes::SUCCESS) return 1;
    std::printf("devices: %zu\n", found.size());
    for (const USBSDK::SUSBDeviceInfo& f : found) {
        Common::USB::SUSBDeviceInfo record(f);
        record.readCommandTimeout = 1000;
        Common::SDevice device;
        if (device.open(record) != Common::SDeviceRes::SUCCESS) return 1;
        const uint8_t inquiry[] = {0x1B, 0xA8, 0x12, 0x00};
        const SConstByteRange range = {inquiry, sizeof inquiry};
        uint8_t reply[70] = {};
        uint32_t done = 0;
        if (device.executeGather(&range, reply, 1, sizeof reply, done, true) != Common::SDeviceRes::SUCCESS)
            return 1;
        device.close();
        std::printf("%04x:%04x %s %.32s\n", record.vendorId, record.productId, record.serialNumber.c_str(),
                    reinterpret_cast<const char*>(reply + 4));
    }
    SCountedInitializer<USBSDK::SUSB>::Deinitialize();
    return 0;
}
