/*
 * Makes heap objects that the caller must give back: deletePort undoes createPort, and
 * STCPDevicePort::releasePort reaches it through a copy of its own record.
 */
#include "Cmn/Common/Net/STCPDeviceInfo.h"

#include "Cmn/Common/Net/STCPDevicePort.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

ISDevicePort* STCPDeviceInfo::createPort() const {
    return new STCPDevicePort(*this);
}

void STCPDeviceInfo::deletePort(ISDevicePort* port) const {
    delete port;
}

ISDeviceInfo* STCPDeviceInfo::clone() const {
    return new STCPDeviceInfo(*this);
}

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
