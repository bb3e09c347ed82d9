/*
 * Maps system error numbers to SUSBRes codes and fetches the extended device ID in a short session
 * of its own. That session opens the device, opens a control on it, makes one transfer and closes
 * both in reverse order. The info object is changed only when the transfer succeeds.
 */
#include "Cmn/USBSDK/Inner/Cmn_Utils.h"

#include <errno.h>

#include <cstring>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/SDeviceIdParser.h"
#include "Cmn/USBSDK/SUSBDevice.h"
#include "Cmn/USBSDK/SUSBDeviceControl.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// Meant for a call that has already failed: 0 is not success here but falls to UNKNOWN like other
// unlisted numbers.
SUSBRes::E TranslateError(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return SUSBRes::NOT_FOUND;
        case EIO:
            return SUSBRes::IO_ERROR;
        case EAGAIN:
        case ETIMEDOUT:
            return SUSBRes::TIMEOUT;
        case EACCES:
            return SUSBRes::ACCESS_ERROR;
        case EBUSY:
            return SUSBRes::BUSY;
        case EINVAL:
            return SUSBRes::MISUSE;
        case EPIPE:
            return SUSBRes::PIPE;
        case EOVERFLOW:
            return SUSBRes::IO_OVERFLOW;
        case ENOSYS:
            return SUSBRes::NOT_SUPPORTED;
        default:
            return SUSBRes::UNKNOWN;
    }
}

namespace {
const uint16_t kExtendedIdSize = 255;
const uint32_t kExtendedIdTimeoutMs = 250;

#define KF_EXT_LOG(level, ...) \
    Logger::SLogger::GetInstance("USB_SDK").formattedLog(level, __FILE__, __func__, __LINE__, __VA_ARGS__)
}  // namespace

SUSBRes::E FillExtendedDeviceID(SUSBDeviceInfo& info) {
    // Decided from the device ID already held in info, so an unsupported device is not opened at
    // all.
    if (!Common::SDeviceIdParser::IsExtendedDeviceIdSupported(info.deviceId())) {
        KF_EXT_LOG(3, "Extended device ID cmd is not supported by device");
        return SUSBRes::NOT_SUPPORTED;
    }
    SUSBDevice device(info);
    SUSBRes::E r = device.open();
    if (r != SUSBRes::SUCCESS) {
        KF_EXT_LOG(4, "Cannot open device: %ts", SUSBRes::ToString(r));
        return r;
    }
    SUSBDeviceControl control(device);
    r = control.open();
    if (r != SUSBRes::SUCCESS) {
        KF_EXT_LOG(4, "Cannot open device control: %ts", SUSBRes::ToString(r));
        // The device is already open at this point and has to be closed on this path too.
        device.close();
        return r;
    }
    // Zero-filled, so a short reply is terminated as well: after 10 bytes buffer[10] is still 0.
    char buffer[kExtendedIdSize + 1] = {};
    uint16_t transferred = 0;
    // In USB's request type layout 0xC1 means device to host, vendor request, interface recipient.
    r = control.controlTransfer(0xC1, 0xE0, 0x0100, 0, buffer, kExtendedIdSize, kExtendedIdTimeoutMs,
                                transferred);
    if (r != SUSBRes::SUCCESS) {
        KF_EXT_LOG(3, "Cannot get external device ID: %ts", SUSBRes::ToString(r));
    } else {
        // The spare last byte keeps a full 255-byte reply terminated.
        info.setExtendedDeviceId(TKFString<char>(buffer));
    }
    // The control goes first, because SUSBDeviceImpl::close refuses while a control is open.
    control.close();
    device.close();
    return r;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
