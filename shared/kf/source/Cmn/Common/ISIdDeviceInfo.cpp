/*
 * Keeps a device's two numeric identifiers, zero until set, and its model name, empty until set,
 * behind plain accessors.
 */
#include "Cmn/Common/ISIdDeviceInfo.h"

namespace KestrinFramework {
namespace Common {

ISIdDeviceInfo::ISIdDeviceInfo() : vendorId(0), productId(0) {}

ISIdDeviceInfo::~ISIdDeviceInfo() {}

const TKFString<char>& ISIdDeviceInfo::getModelName() const {
    return modelName;
}

void ISIdDeviceInfo::setModelName(const TKFString<char>& name) {
    modelName = name;
}

void ISIdDeviceInfo::setModelName(const char* name) {
    // Null is tested first, so that name[0] is read from a real text; clearing also gives back the
    // buffer.
    if (name == nullptr || name[0] == '\0')
        modelName.clear();
    else
        modelName = name;
}

uint16_t ISIdDeviceInfo::getVendorId() const {
    return vendorId;
}

void ISIdDeviceInfo::setVendorId(uint16_t id) {
    vendorId = id;
}

uint16_t ISIdDeviceInfo::getProductId() const {
    return productId;
}

void ISIdDeviceInfo::setProductId(uint16_t id) {
    productId = id;
}

}  // namespace Common
}  // namespace KestrinFramework
