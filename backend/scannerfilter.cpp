/*
 * Tests a found device by its ID string, its model and its vendor name. The two scanner tests
 * exclude each other: the legacy one searches the configured models only when the ID has no SCN
 * mark. The mask names the connection types being listed; it picks the log prefix and, for legacy
 * models, the entries that count.
 */
#include "backend/scannerfilter.h"

#include <cstring>

#include "Cmn/Base/KFStringRoutines.h"
#include "backend/utils/backendlog.h"

#define FILTER_LOG(level, ...) VREX_LOG("scannerfilter", level, __VA_ARGS__)

namespace SANEBackendVREX {

namespace {

const char* Prefix(int mask) {
    // A mask with both bits set logs as USB.
    return (mask & S_TYPE_USB) != 0 ? "USB:" : "NET";
}

bool HasScn(const TRDCommon::DeviceInfo& device) {
    return strcasestr(device.device_id.c_str(), "SCN") != nullptr;
}

}  // namespace

// The model list plays no part here, and the mask affects only the log text.
bool is_scanner(const TRDCommon::DeviceInfo& device, const std::vector<ScannerType>&, int mask) {
    if (HasScn(device)) {
        FILTER_LOG(1, "%s scanner <%s> has SCN", Prefix(mask), device.model.c_str());
        return true;
    }
    FILTER_LOG(1, "%s it is not scanner <%s>", Prefix(mask), device.model.c_str());
    return false;
}

bool is_legacy_scanner(const TRDCommon::DeviceInfo& device, const std::vector<ScannerType>& types, int mask) {
    if (!HasScn(device)) {
        for (size_t i = 0; i < types.size(); ++i) {
            // One shared bit is enough: an entry of type 3 counts for USB and network listings
            // alike.
            if ((types[i].type & mask) == 0) continue;
            // Model names must match exactly, case included, unlike vendor names.
            if (std::strcmp(types[i].modelstring.c_str(), device.model.c_str()) != 0) continue;
            FILTER_LOG(1, "%s it is scanner <%s> find with scanner_type_list[%d] = <%s>", Prefix(mask),
                       device.model.c_str(), static_cast<int>(i), types[i].modelstring.c_str());
            return true;
        }
    }
    FILTER_LOG(1, "%s it is not legacy scanner <%s>", Prefix(mask), device.model.c_str());
    return false;
}

bool is_vendor(const TRDCommon::DeviceInfo& device, const VectorString& vendors) {
    // An empty vendor list matches no device.
    for (const auto& name : vendors) {
        if (KestrinFramework::KFStringRoutines::CompareCaseInsensitive(device.vendor.c_str(), name.c_str()) !=
            0)
            continue;
        FILTER_LOG(1, "%s %s vendor name is suitable for %s", device.vendor.c_str(), device.model.c_str(),
                   name.c_str());
        return true;
    }
    return false;
}

}  // namespace SANEBackendVREX
