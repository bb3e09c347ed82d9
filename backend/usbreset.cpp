// The backend's own USB reset, for a job that could not be ended over the link.
#include <libusb.h>

#include <cstring>

#include "backend/device.h"
#include "backend/utils/backendlog.h"

#define DEV_LOG(level, ...) VREX_LOG("device", level, __VA_ARGS__)

namespace SANEBackendVREX {

namespace {

// The descriptor carries only the index of the serial string, so the device has to be opened to
// read the text. Index 0 means the device has none, and that, like a failed open or read, counts
// as no match.
bool SerialMatches(libusb_device* device, const libusb_device_descriptor& descriptor, const char* serial) {
    if (descriptor.iSerialNumber == 0) return false;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) return false;
    unsigned char text[256] = {};
    const int n = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber, text, sizeof text - 1);
    libusb_close(handle);
    return n >= 0 && std::strcmp(reinterpret_cast<const char*>(text), serial) == 0;
}

}  // namespace

// Resets a device only when exactly one on the bus fits; several are an error, because the wrong
// scanner could be hit. Nothing is returned, so a caller cannot tell from the call whether a reset
// took place.
void reset_usb(int vendorId, int productId, const char* serial) {
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0) {
        DEV_LOG(4, "USB Reset -> Error");
        return;
    }
    const uint16_t vid = static_cast<uint16_t>(vendorId), pid = static_cast<uint16_t>(productId);
    const bool bySerial = serial != nullptr && *serial != 0;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    libusb_device* target = nullptr;
    int matches = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        if (descriptor.idVendor != vid || descriptor.idProduct != pid) continue;
        // Checked last because it opens the device: devices with another vendor or product id are
        // never opened.
        if (bySerial && !SerialMatches(list[i], descriptor, serial)) continue;
        ++matches;
        // Borrowed from the list, which therefore has to stay allocated until the device has been
        // opened below.
        target = list[i];
    }
    if (matches == 1) {
        libusb_device_handle* handle = nullptr;
        if (libusb_open(target, &handle) == 0) {
            DEV_LOG(1, "trying to reset <%x:%x> ... ", unsigned(vid), unsigned(pid));
            if (libusb_reset_device(handle) < 0)
                DEV_LOG(4, "USB Reset -> Error");
            else
                DEV_LOG(1, "USB Reset -> Success\n");
            libusb_close(handle);
        }
    } else if (matches > 1) {
        DEV_LOG(4, "USB Reset -> Error: %d devices <%x:%x> and no serial number to tell them apart", matches,
                unsigned(vid), unsigned(pid));
    }
    // A negative count means that no list was made. The 1 also drops the list's device references,
    // and the context goes last because the list was made in it.
    if (count >= 0) libusb_free_device_list(list, 1);
    libusb_exit(context);
}

}  // namespace SANEBackendVREX
