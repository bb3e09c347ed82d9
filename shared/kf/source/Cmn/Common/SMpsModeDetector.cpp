/*
 * Recognises the power-save sign in a reply and wakes a device by repeating one control request.
 * The request's fields are set at construction and reused for each send. A time-out leads to
 * another send while tries remain; any other result ends the loop at once. The device is held by
 * reference and must outlive the detector.
 */
#include "Cmn/Common/SMpsModeDetector.h"

#include <cstring>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Common/Inner/DeviceTrace.h"

#define KF_WAKE_TRACE(...) KF_DEVICE_TRACE_AS("Cmn/Common/SMpsModeDetector", __VA_ARGS__)

namespace KestrinFramework {
namespace Common {

namespace {

const unsigned int kSends = 3;
const uint32_t kSendTimeoutMs = 1000;

}  // namespace

const unsigned char SMpsModeDetector::s_MPS_MODE_SIGN[8] = {'M', 'P', 'S', '-', 'M', 'O', 'D', 'E'};
const unsigned char SMpsModeDetector::s_MPS_WAKE_SIGN[8] = {'W', 'A', 'K', 'E', '-', 'U', 'P', '!'};

SMpsModeDetector::SMpsModeDetector(SDevice& device, uint8_t requestType, uint8_t request, uint16_t value,
                                   uint16_t index)
    : m_device(device), m_requestType(requestType), m_request(request), m_value(value), m_index(index) {}

SMpsModeDetector::~SMpsModeDetector() {}

bool SMpsModeDetector::IsMpsModeSign(const void* data, unsigned long length) {
    return length == sizeof s_MPS_MODE_SIGN && data != nullptr &&
           std::memcmp(data, s_MPS_MODE_SIGN, sizeof s_MPS_MODE_SIGN) == 0;
}

unsigned long SMpsModeDetector::MpsModeSignLength() {
    return sizeof s_MPS_MODE_SIGN;
}

// With nothing answering, three sends of 1000 ms each make about 3 seconds of waiting, plus the
// time spent in the callback.
SDeviceRes::E SMpsModeDetector::wakeUP(ISCallback& callback) {
    const SElapser clock;
    unsigned int sendsLeft = kSends;
    for (;;) {
        KF_WAKE_TRACE("[INFO] SMpsModeDetector::wakeUP: sending MPS WAKE command");
        // Cleared for each try, so bytes from an earlier one cannot pass for the sign.
        unsigned char reply[sizeof s_MPS_WAKE_SIGN] = {};
        uint32_t done = 0;
        const SDeviceRes::E result = m_device.requestOnEndPointZero(
            m_requestType, m_request, m_value, m_index, reply, sizeof reply, done, kSendTimeoutMs, true);
        if (result == SDeviceRes::SUCCESS) {
            // A successful transfer is not yet a woken device: the length is checked before the
            // bytes, and a wrong answer ends the attempt without another send.
            if (done != sizeof reply) {
                KF_WAKE_TRACE("[ERROR] SMpsModeDetector::wakeUP: bad response size: %d insteadd of %d", done,
                              static_cast<int>(sizeof reply));
                return SDeviceRes::UNKNOWN;
            }
            if (std::memcmp(reply, s_MPS_WAKE_SIGN, sizeof reply) != 0) {
                KF_WAKE_TRACE("[ERROR] SMpsModeDetector::wakeUP: bad response");
                return SDeviceRes::UNKNOWN;
            }
            KF_WAKE_TRACE("[SUCCESS] SMpsModeDetector::wakeUP");
            return SDeviceRes::SUCCESS;
        }
        if (result != SDeviceRes::TIMEOUT) return result;

        if (!SEmptyCallback::IsEmpty(callback)) {
            // The clock started before the first send, so successive calls see roughly 1000, 2000
            // and 3000 ms, not the length of the latest wait.
            const uint64_t elapsed = clock.elapsed();
            const ISCallback::Parameters parameters = {0, elapsed, elapsed};
            // Asked before the tries are counted down, so a refusal after the third time-out gives
            // CANCEL, not TIMEOUT.
            if (!callback.execute(parameters)) {
                KF_WAKE_TRACE("[INFO] SMpsModeDetector::wakeUP: response timeout, user canceled");
                return SDeviceRes::CANCEL;
            }
        }
        KF_WAKE_TRACE("[INFO] SMpsModeDetector::wakeUP: response timeout, trying again");
        if (--sendsLeft == 0) {
            KF_WAKE_TRACE("[ERROR] SMpsModeDetector::wakeUP: response timeout");
            return SDeviceRes::TIMEOUT;
        }
    }
}

}  // namespace Common
}  // namespace KestrinFramework
