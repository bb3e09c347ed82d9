// SANE device names: "usb;%04x;%04x;%s" (vendor, product, serial number), "usb;%04x;%04x" and
// "net;%s" (IPv6 addresses without a scope as 32 hexadecimal digits). The parser is DeviceInfo's.
#pragma once

#include <sane/sane.h>

#include <cstddef>

#include "backend/kfutils/deviceinfo.h"

namespace SANEBackendVREX {

// The buffer the listing formats a name into.
const size_t kSaneNameSize = 256;

// Writes the record's name into out (size bytes, NUL included). A name that does not fit, or an
// address or serial number the parser would refuse, gives SANE_STATUS_INVAL and an empty out.
SANE_Status make_sane_name(const TRDCommon::DeviceInfo& device, char* out, size_t size);

}  // namespace SANEBackendVREX
