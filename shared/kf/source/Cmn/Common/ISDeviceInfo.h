#pragma once

#include <cstdint>

namespace KestrinFramework {
namespace Common {

class ISDevicePort;

// A device record: which device to open, the link settings to use, and the factory of its port.
// Records are plain values; the owner sets the fields directly before opening.
class ISDeviceInfo {
public:
    static const uint32_t kDefaultConnectTimeout = 60000;
    static const uint32_t kDefaultWriteCommandTimeout = 5000;
    static const uint32_t kDefaultReadCommandTimeout = 5000;
    static const uint32_t kDefaultBetweenWriteAndReadPause = 0;
    static const uint32_t kDefaultWholeTimeout = 60000;
    static const uint32_t kDefaultErrorRetryPause = 1000;
    static const uint32_t kDefaultErrorRetryCount = 2;
    static const uint32_t kDefaultDataPortionSize = 0x10000;

    ISDeviceInfo();
    virtual ~ISDeviceInfo();

    // A new port for this record, owned by the caller until it is released; null when none fits.
    virtual ISDevicePort* createPort() const = 0;
    // Destroys a port made by createPort of a record of the same class; nothing for null.
    virtual void deletePort(ISDevicePort* port) const = 0;
    // A heap copy of the record's own class, owned by the caller.
    virtual ISDeviceInfo* clone() const;

    uint32_t connectTimeout;            // ms for a TCP connect
    uint32_t writeCommandTimeout;       // ms per port write; 0 = from the length
    uint32_t readCommandTimeout;        // ms per port read; 0 = from the length
    uint32_t betweenWriteAndReadPause;  // ms between the halves of an exchange
    uint32_t wholeTimeout;              // ms for one whole transfer
    uint32_t errorRetryPause;           // ms before each retry
    uint32_t errorRetryCount;           // retries of a timed-out port call
    uint32_t dataPortionSize;           // bytes per port call

protected:
    ISDeviceInfo(const ISDeviceInfo&) = default;
    ISDeviceInfo& operator=(const ISDeviceInfo&) = default;
};

}  // namespace Common
}  // namespace KestrinFramework
