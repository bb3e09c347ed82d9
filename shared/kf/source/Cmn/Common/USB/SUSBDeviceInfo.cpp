/*
 * Turns a finder's USB record into a device record and makes packet-based ports from it. While the
 * finder's record is kept, a port opens that very device; the setters here drop it, after which
 * opening searches by the fields. Assigning a public field directly leaves the finder's record in
 * place.
 */
#include "Cmn/Common/USB/SUSBDeviceInfo.h"

#include "Cmn/Common/USB/SPacketBasedUSBDevicePort.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

const char* SUSBDeviceInfo::ToString(PortType type) {
    switch (type) {
        case OnlyPipes:
            return "OnlyPipes";
        case OnlyEPZ:
            return "OnlyEPZ";
        case PipesAndEPZ:
            return "PipesAndEPZ";
    }
    return "UNKNOWN!";
}

SUSBDeviceInfo::SUSBDeviceInfo() : portType(OnlyPipes), portParameter(1) {}

SUSBDeviceInfo::SUSBDeviceInfo(const USBSDK::SUSBDeviceInfo& found)
    : nativeDevicePath(found.nativeDevicePath()),
      serialNumber(found.deviceDescriptor().serialNumber),
      vendorName(found.deviceDescriptor().manufacturer),
      portType(OnlyPipes),
      portParameter(1),
      deviceId(found.deviceId()),
      usbDeviceInfo(found) {
    // Inherited members cannot go in the initialiser list. They are assigned directly because the
    // setters would reset the finder's record just copied.
    vendorId = found.deviceDescriptor().vendorId;
    productId = found.deviceDescriptor().productId;
    modelName = found.deviceDescriptor().product;
}

SUSBDeviceInfo::~SUSBDeviceInfo() {}

// The port belongs to the caller, who ends it through releasePort or deletePort.
ISDevicePort* SUSBDeviceInfo::createPort() const {
    return new SPacketBasedUSBDevicePort(*this, portType, usbDeviceInfo);
}

// Uses no field of the record, so a temporary copy can destroy the port, as releasePort relies on.
void SUSBDeviceInfo::deletePort(ISDevicePort* port) const {
    delete port;
}

ISDeviceInfo* SUSBDeviceInfo::clone() const {
    return new SUSBDeviceInfo(*this);
}

void SUSBDeviceInfo::setModelName(const TKFString<char>& name) {
    usbDeviceInfo.reset();
    ISIdDeviceInfo::setModelName(name);
}

void SUSBDeviceInfo::setModelName(const char* name) {
    usbDeviceInfo.reset();
    ISIdDeviceInfo::setModelName(name);
}

void SUSBDeviceInfo::setVendorId(uint16_t id) {
    usbDeviceInfo.reset();
    ISIdDeviceInfo::setVendorId(id);
}

void SUSBDeviceInfo::setProductId(uint16_t id) {
    usbDeviceInfo.reset();
    ISIdDeviceInfo::setProductId(id);
}

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
