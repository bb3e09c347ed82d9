// SANE device records of the listing, built from backend device records.
#pragma once

#include <sane/sane.h>

#include "backend/kfutils/deviceinfo.h"

namespace SANEBackendVREX {

// A new record whose record and four texts are separate heap allocations; free it with
// freeSaneDevice. Null when the device has no name that opens it again (logged).
SANE_Device* getSaneDevice(const TRDCommon::DeviceInfo& device);
void freeSaneDevice(const SANE_Device* device);

}  // namespace SANEBackendVREX
