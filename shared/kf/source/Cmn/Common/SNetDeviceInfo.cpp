/*
 * Copies and clones the record but makes no port and frees none, so a derived record that creates
 * ports needs its own deletePort, and its own clone to keep its added fields.
 */
#include "Cmn/Common/SNetDeviceInfo.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

SNetDeviceInfo::SNetDeviceInfo() : port(0), interfaceCount(0) {}

SNetDeviceInfo::SNetDeviceInfo(const SNetDeviceInfo& other) = default;

SNetDeviceInfo& SNetDeviceInfo::operator=(const SNetDeviceInfo& other) = default;

SNetDeviceInfo::~SNetDeviceInfo() {}

ISDevicePort* SNetDeviceInfo::createPort() const {
    return nullptr;
}

void SNetDeviceInfo::deletePort(ISDevicePort*) const {}

ISDeviceInfo* SNetDeviceInfo::clone() const {
    return new SNetDeviceInfo(*this);
}

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
