// The listing's filter: which found devices are scanners, and of a listed vendor.
#pragma once

#include <vector>

#include "backend/kfutils/deviceinfo.h"
#include "backend/utils/maincp.h"

namespace SANEBackendVREX {

// The type bits of the model configuration's scanner types.
enum S_TYPE { S_TYPE_USB = 1, S_TYPE_NET = 2 };

// The device ID contains "SCN" anywhere, in any case.
bool is_scanner(const TRDCommon::DeviceInfo& device, const std::vector<ScannerType>& types, int mask);
// Not an "SCN" device, but its model equals a configured scanner model of a type in the mask.
bool is_legacy_scanner(const TRDCommon::DeviceInfo& device, const std::vector<ScannerType>& types, int mask);
// The vendor equals a listed name, in any case.
bool is_vendor(const TRDCommon::DeviceInfo& device, const VectorString& vendors);

}  // namespace SANEBackendVREX
