/*
 * Turns a device record into its SANE name: a record with an address gets the net form, one
 * without gets the usb form. Each text field is checked before it is formatted, and a name that
 * fails a check or is cut short leaves an empty string.
 */
#include "backend/sanename.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace SANEBackendVREX {

namespace {

// What the parser stops at or cannot tell apart from another form.
bool FitsNameField(const char* text, bool blanksAllowed) {
    const size_t length = std::strlen(text);
    if (length > TRDCommon::kMaxNameField) return false;
    for (size_t i = 0; i < length; ++i)
        if (!blanksAllowed && std::isspace(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

}  // namespace

SANE_Status make_sane_name(const TRDCommon::DeviceInfo& device, char* out, size_t size) {
    if (out == nullptr || size == 0) return SANE_STATUS_INVAL;
    out[0] = 0;
    int written = -1;
    const char* address = device.address.c_str();
    if (*address == 0) {
        const char* serial = device.serial.c_str();
        if (!FitsNameField(serial, true)) return SANE_STATUS_INVAL;
        // Keeps 16 bits so that %04x gives exactly four digits: 0x12345 prints as 2345.
        const unsigned vid = static_cast<unsigned>(device.vid) & 0xFFFFu;
        const unsigned pid = static_cast<unsigned>(device.pid) & 0xFFFFu;
        written = *serial != 0 ? std::snprintf(out, size, "usb;%04x;%04x;%s", vid, pid, serial)
                               : std::snprintf(out, size, "usb;%04x;%04x", vid, pid);
    } else {
        if (!FitsNameField(address, false)) return SANE_STATUS_INVAL;
        unsigned char bytes[16];
        if (std::strchr(address, ':') != nullptr && inet_pton(AF_INET6, address, bytes) == 1) {
            // 32 digits and the NUL; each pass overwrites the NUL of the one before, so ::1
            // becomes 31 zeros and a 1.
            char hex[33];
            for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
            written = std::snprintf(out, size, "net;%s", hex);
        } else {
            // A scoped IPv6 address keeps its text: the 32-digit form has no room for the scope.
            written = std::snprintf(out, size, "net;%s", address);
        }
    }
    // snprintf returns the length it needed, so a result equal to size already means a lost last
    // character.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        out[0] = 0;
        return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
