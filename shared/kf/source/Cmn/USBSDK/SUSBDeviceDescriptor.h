#pragma once

#include <cstdint>

#include "Cmn/Base/TKFString.h"

namespace KestrinFramework {
namespace USBSDK {

// What the finder reports from a device descriptor; the texts are its string descriptors.
struct SUSBDeviceDescriptor {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    TKFString<char> serialNumber;
    TKFString<char> product;       // the model name
    TKFString<char> manufacturer;  // the vendor name
    uint8_t numConfigurations = 0;
};

}  // namespace USBSDK
}  // namespace KestrinFramework
