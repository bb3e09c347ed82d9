#pragma once

#include <cstdint>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISDeviceCallback.h"
#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDevicePort.h"
#include "Cmn/Common/ISDeviceReadProgress.h"
#include "Cmn/Common/SConstByteRange.h"
#include "Cmn/Common/SDeviceRes.h"

namespace KestrinFramework {
namespace Common {
namespace Inner {

// What SDevice does; see SDevice.h for the contract of each operation.
class SDeviceImpl {
public:
    // Rate behind the automatic per-call time-out.
    static const uint32_t m_bytes_per_second = 50;

    SDeviceImpl();
    ~SDeviceImpl();

    SDeviceRes::E open(const ISDeviceInfo& info);
    bool close();
    bool isOpened() const;

    SDeviceRes::E writeGather(const SConstByteRange* ranges, uint32_t count, uint32_t& done, bool retry);
    SDeviceRes::E read(void* data, uint32_t size, uint32_t& done, bool retry, bool once);
    SDeviceRes::E executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                uint32_t readSize, uint32_t& done, bool retry,
                                ISDeviceReadProgress* progress);
    SDeviceRes::E requestOnEndPointZero(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                        void* data, uint16_t length, uint32_t& done, uint32_t timeoutMs,
                                        bool retry);
    bool resetReadBuffer();
    template <typename Address>
    bool getLocalIpAddress(Address& address) const {
        return isOpened() && m_port != nullptr && m_port->getLocalIpAddress(address);
    }

    ISDeviceCallback* setCallback(ISDeviceCallback* callback);
    ISDeviceCallback* getCallback() const { return m_callback; }
    void setInterruptFlag(const std::atomic<bool>* flag) {
        m_interrupt = flag;
        if (m_port != nullptr) m_port->setInterruptFlag(flag);
    }

    // The link settings, in record order.
    enum Setting {
        WRITE_COMMAND_TIMEOUT,
        READ_COMMAND_TIMEOUT,
        BETWEEN_WRITE_AND_READ_PAUSE,
        WHOLE_TIMEOUT,
        ERROR_RETRY_PAUSE,
        ERROR_RETRY_COUNT,
        DATA_PORTION_SIZE,
    };
    bool setSetting(Setting setting, uint32_t value);
    uint32_t getSetting(Setting setting) const;

    static SDeviceRes::E TranslateError(SDevicePortRes::E result);
    // The sum of the range sizes, in 32-bit unsigned arithmetic.
    static uint32_t GetTotalSize(const SConstByteRange* ranges, uint32_t count);
    // The per-call time-out for n bytes: the setting, or n / m_bytes_per_second + 5000 when it is 0.
    static uint32_t CallTimeout(uint32_t setting, uint32_t n);

private:
    struct Transfer;
    struct WriteTransfer;
    struct ReadTransfer;
    struct EndpointZeroTransfer;

    // Tries the transfer's port call until it is done, fails, is cancelled or runs out of time.
    SDeviceRes::E runTries(Transfer& transfer, bool retry, const SElapser& clock, uint32_t base,
                           uint32_t total);
    SDeviceRes::E writeChunked(const SConstByteRange* ranges, uint32_t count, uint32_t& done, bool retry,
                               const SElapser& clock, uint32_t base, uint32_t total);
    SDeviceRes::E readChunked(void* data, uint32_t size, uint32_t& done, bool retry, bool once,
                              const SElapser& clock, uint32_t base, uint32_t total,
                              ISDeviceReadProgress* progress);
    // The state checks every transfer starts with; SUCCESS when it may go on.
    SDeviceRes::E checkUsable() const;
    bool closeInternal(bool markClosing);
    void resetSettings();
    // False when the callback cancels.
    bool askCallback(SDevicePortRes::E lastResult, uint32_t done, uint32_t total, uint32_t elapsed,
                     uint32_t wholeTimeout) const;
    uint32_t& settingField(Setting setting);

    ISDevicePort* m_port;
    uint8_t m_closing;
    uint32_t m_writeCommandTimeout;
    uint32_t m_readCommandTimeout;
    uint32_t m_betweenWriteAndReadPause;
    uint32_t m_wholeTimeout;
    uint32_t m_errorRetryPause;
    uint32_t m_errorRetryCount;
    uint32_t m_dataPortionSize;
    ISDeviceCallback* m_callback;
    const std::atomic<bool>* m_interrupt = nullptr;
};

}  // namespace Inner
}  // namespace Common
}  // namespace KestrinFramework
