/*
 * Maps socket results to port results for STCPDevicePort: its open uses the first mapping, its
 * write and read the second. The second intercepts one value and hands the rest to the first, so a
 * case added there reaches transfers as well.
 */
#include "Cmn/Common/Net/SNetDevicePortUtils.h"

namespace KestrinFramework {
namespace Common {
namespace Net {

SDevicePortRes::E SNetDevicePortUtils::TranslateError(NetSDK::SNetRes::E result) {
    switch (result) {
        case NetSDK::SNetRes::SUCCESS:
            return SDevicePortRes::SUCCESS;
        case NetSDK::SNetRes::MISUSE:
            return SDevicePortRes::MISUSE;
        case NetSDK::SNetRes::NOT_SUPPORTED:
            return SDevicePortRes::NOT_SUPPORTED;
        case NetSDK::SNetRes::ADDRESS_ERROR:
        case NetSDK::SNetRes::CONNECTION_ERROR:
            return SDevicePortRes::ACCESS_ERROR;
        case NetSDK::SNetRes::TIMEOUT:
            return SDevicePortRes::TIMEOUT;
        // A socket result without a case of its own is reported as UNKNOWN.
        default:
            return SDevicePortRes::UNKNOWN;
    }
}

SDevicePortRes::E SNetDevicePortUtils::TranslateIOError(NetSDK::SNetRes::E result) {
    if (result == NetSDK::SNetRes::CONNECTION_ERROR) return SDevicePortRes::CORRUPTED;
    return TranslateError(result);
}

}  // namespace Net
}  // namespace Common
}  // namespace KestrinFramework
