/*
 * Starts each record with the stock link settings, which its owner may overwrite before opening.
 */
#include "Cmn/Common/ISDeviceInfo.h"

namespace KestrinFramework {
namespace Common {

ISDeviceInfo::ISDeviceInfo()
    : connectTimeout(kDefaultConnectTimeout),
      writeCommandTimeout(kDefaultWriteCommandTimeout),
      readCommandTimeout(kDefaultReadCommandTimeout),
      betweenWriteAndReadPause(kDefaultBetweenWriteAndReadPause),
      wholeTimeout(kDefaultWholeTimeout),
      errorRetryPause(kDefaultErrorRetryPause),
      errorRetryCount(kDefaultErrorRetryCount),
      dataPortionSize(kDefaultDataPortionSize) {}

ISDeviceInfo::~ISDeviceInfo() {}

// Without an override a record cannot be copied, so the caller must be ready for null.
ISDeviceInfo* ISDeviceInfo::clone() const {
    return nullptr;
}

}  // namespace Common
}  // namespace KestrinFramework
