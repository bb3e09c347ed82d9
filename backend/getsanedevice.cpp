/*
 * Turns a backend device record into the SANE_Device that a front end sees in the listing, and
 * frees such records. The name is made first, so a device without one is turned away before
 * anything is allocated. The texts are then copied to the heap, which leaves the result
 * independent of the source record.
 */
#include "backend/getsanedevice.h"

#include <libintl.h>

#include <cstdio>
#include <cstring>

#include "backend/debugdumps.h"
#include "backend/sanename.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

#define GSD_LOG(level, ...) VREX_LOG("getsanedevice", level, __VA_ARGS__)

namespace SANEBackendVREX {

namespace {

const char kTextDomain[] = "sane-vrex";

char* CopyText(const char* text) {
    // The size counts the final NUL; text must not be null, as strlen reads it.
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    strncpyz(copy, text, size);
    return copy;
}

}  // namespace

SANE_Device* getSaneDevice(const TRDCommon::DeviceInfo& device) {
    char name[kSaneNameSize];
    if (make_sane_name(device, name, sizeof name) != SANE_STATUS_GOOD) {
        GSD_LOG(4, "[getSaneDevice] no SANE name opens the device <%s> at <%s> serial <%s>",
                device.model.c_str(), device.address.c_str(), device.serial.c_str());
        return nullptr;
    }
    // A device with an empty address is shown as "USB": model M becomes "M on USB" before
    // translation.
    const char* address = device.address.c_str();
    char model[256];
    // A translation must keep the two text conversions; snprintf bounds what it writes.
    std::snprintf(model, sizeof model - 1, dgettext(kTextDomain, "%s on %s"), device.model.c_str(),
                  *address != 0 ? address : "USB");
    char type[256];
    strncpyz(type, dgettext(kTextDomain, "Scanner"), sizeof type - 1);

    SANE_Device* record = new SANE_Device;
    record->name = CopyText(name);
    record->vendor = CopyText(device.vendor.c_str());
    record->model = CopyText(model);
    record->type = CopyText(type);
    GSD_LOG(1, "[getSaneDevice] create SANE_Device: ");
    dump_SANE_Device(record);
    return record;
}

// Accepts null. The texts need delete[] because CopyText allocates arrays.
void freeSaneDevice(const SANE_Device* device) {
    if (device == nullptr) return;
    delete[] device->name;
    delete[] device->vendor;
    delete[] device->model;
    delete[] device->type;
    delete device;
}

}  // namespace SANEBackendVREX
