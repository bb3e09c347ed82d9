#pragma once

#include <libusb.h>

#include <atomic>
#include <cstdint>

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// One bulk transfer as libusb_bulk_transfer makes it, with the same results, but a transfer that has
// waited NetSDK::Inner::kInterruptGraceMs is cancelled within kInterruptSliceMs once *interrupt is
// set, and then ends as LIBUSB_ERROR_TIMEOUT with the bytes that came before it in `transferred`.
// A shorter wait goes on, so that the answer to a closing command sent after the flag still arrives.
int InterruptibleBulkTransfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                              int& transferred, uint32_t timeoutMs, const std::atomic<bool>& interrupt);

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
