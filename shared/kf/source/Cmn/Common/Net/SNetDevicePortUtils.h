#pragma once

#include "Cmn/Common/SDevicePortRes.h"
#include "Cmn/NetSDK/SNetRes.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

// Socket results as port results. They differ in a connection error: while opening the device was
// not reachable (ACCESS_ERROR); during a transfer the link is lost (CORRUPTED).
class SNetDevicePortUtils {
public:
    static SDevicePortRes::E TranslateError(NetSDK::SNetRes::E result);
    static SDevicePortRes::E TranslateIOError(NetSDK::SNetRes::E result);
};

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
