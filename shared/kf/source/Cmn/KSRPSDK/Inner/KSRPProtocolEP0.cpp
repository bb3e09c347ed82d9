/*
 * Sends a command as a control request on endpoint zero and copes with a device that is in
 * power-save mode. doExecuteEP0 makes one request, recognizes the sleep and unsupported replies,
 * and runs the wake-up itself. executeEP0Command loops around it, sends the request again after a
 * wake-up, and then applies the same header and status checks as the bulk exchanges. One elapser
 * covers requests, wake-up and sleeps, so they all draw on a single window.
 */
#include "Cmn/Base/SThread.h"
#include "Cmn/Common/SEP0SupportDetector.h"
#include "Cmn/Common/SMpsModeDetector.h"
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

// Asked by the wake-up between its sends: the command's own window and the user's hook still rule.
class MpsCallback : public Common::ISCallback {
public:
    // Keeps references to the caller's callback and elapser, so it must not outlive the request it
    // serves.
    MpsCallback(Common::ISCallback& userCallback, SElapser& elapser, uint32_t timeout)
        : m_userCallback(userCallback),
          m_elapser(elapser),
          m_timeout(timeout),
          canceledByUser(false),
          timedOut(false) {}

    // The window is tested before the user's callback, so once time is up the user is no longer
    // asked. For example, a command that spent 29000 of its 30000 ms before the wake-up leaves
    // 1000 ms for it.
    bool execute(const Parameters&) override {
        const uint32_t elapsed = m_elapser.elapsed();
        if (elapsed >= m_timeout) {
            timedOut = true;
            return false;
        }
        if (Common::SEmptyCallback::IsEmpty(m_userCallback)) return true;
        const Parameters parameters = {0, elapsed, m_timeout};
        if (m_userCallback.execute(parameters)) return true;
        canceledByUser = true;
        return false;
    }

private:
    Common::ISCallback& m_userCallback;
    SElapser& m_elapser;
    uint32_t m_timeout;

public:
    // Record why execute refused, so that doExecuteEP0 can tell a user's cancel from a window that
    // ran out.
    bool canceledByUser;
    bool timedOut;
};

const uint8_t kWakeUpRequestType = 0xC1;
const uint8_t kWakeUpRequest = 0x99;

}  // namespace

// Returns BUSY only for a device that was just woken, as TranslateError has no such result. In
// that case reply holds the sleep sign, not an answer, and the request must be sent again.
KSRPRes::E KSRPProtocol::doExecuteEP0(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                      SElapser& elapser, uint32_t waitTimeout, KSRPResponse& reply) {
    // The length of a USB control request is 16 bits wide; the 32-byte and 255-byte replies fit.
    const uint16_t length = static_cast<uint16_t>(reply.size);
    uint32_t done = 0;
    Common::SDeviceRes::E r = m_device.requestOnEndPointZero(requestType, request, value, index, reply.data,
                                                             length, done, m_cmdTimeout, true);
    if (r != Common::SDeviceRes::SUCCESS) {
        KSRP_TRACE("doExecuteEP0", "ERROR: doExecuteEP0: error, %ts", Common::SDeviceRes::toString(r));
        return TranslateError(r);
    }
    // This and the unsupported test must come before the length test, which would report a sign of
    // another length as UNKNOWN_ERROR.
    if (Common::SMpsModeDetector::IsMpsModeSign(reply.data, done)) {
        KSRP_TRACE("doExecuteEP0", "WARNING: doExecuteEP0: MPS-MODE detected");
        Common::SMpsModeDetector detector(m_device, kWakeUpRequestType, kWakeUpRequest, 0, 0);
        MpsCallback mpsCallback(m_callback, elapser, waitTimeout);
        r = detector.wakeUP(mpsCallback);
        if (r == Common::SDeviceRes::SUCCESS) {
            KSRP_TRACE("doExecuteEP0", "SUCCESS: doExecuteEP0: Device left MPS mode");
            // BUSY tells the caller that the device has just been woken.
            return KSRPRes::BUSY;
        }
        // The flags are read before r, because a refusal by the callback needs its own result
        // rather than a translated device error.
        if (mpsCallback.canceledByUser) {
            KSRP_TRACE("doExecuteEP0", "WARNING: doExecuteEP0: wake-up is canseled by user");
            return KSRPRes::CANCEL;
        }
        if (mpsCallback.timedOut) {
            KSRP_TRACE("doExecuteEP0", "ERROR: doExecuteEP0: device sleep and cannot be wake-up");
            return KSRPRes::UNKNOWN_ERROR;
        }
        KSRP_TRACE("doExecuteEP0", "ERROR: doExecuteEP0: error during wake-up, %ts",
                   Common::SDeviceRes::toString(r));
        return TranslateError(r);
    }
    if (Common::SEP0SupportDetector::IsEP0UnsupportedSign(reply.data, done)) {
        KSRP_TRACE("doExecuteEP0", "ERROR: doExecuteEP0: device doesn't support EP0 requests");
        return KSRPRes::NOT_SUPPORTED;
    }
    // A short reply would leave bytes in the packet that this request did not deliver.
    if (done != length) {
        KSRP_TRACE("doExecuteEP0", "ERROR: doExecuteEP0: response size is not equal to processed size");
        return KSRPRes::UNKNOWN_ERROR;
    }
    return KSRPRes::SUCCESS;
}

KSRPRes::E KSRPProtocol::executeEP0Command(uint8_t requestType, uint8_t request, uint16_t value,
                                           uint16_t index, KSRPResponse& reply) {
    return executeEP0Command(requestType, request, value, index, reply, m_cmdWaitTimeout, m_cmdRetryDelay);
}

KSRPRes::E KSRPProtocol::executeEP0Command(uint8_t requestType, uint8_t request, uint16_t value,
                                           uint16_t index, KSRPResponse& reply, uint32_t waitTimeout,
                                           uint32_t retryDelay) {
    m_lastResult = KSRPRes::UNKNOWN_ERROR;
    SElapser elapser;
    // Counts for one command only; the next call may wake the device again.
    bool wakeUpAllowed = true;
    for (;;) {
        if (elapser.elapsed() >= waitTimeout) return m_lastResult;
        if (!askCallback(elapser.elapsed(), waitTimeout)) {
            m_lastResult = KSRPRes::CANCEL;
            return KSRPRes::CANCEL;
        }
        const KSRPRes::E r = doExecuteEP0(requestType, request, value, index, elapser, waitTimeout, reply);
        if (r == KSRPRes::BUSY) {
            // A device that falls asleep again within one command fails it.
            m_lastResult = KSRPRes::UNKNOWN_ERROR;
            // The first wake-up passes and the request is repeated after the delay; a second one
            // ends here. The result set above also stands if the window runs out before the
            // repeat.
            if (!wakeUpAllowed) return KSRPRes::UNKNOWN_ERROR;
            wakeUpAllowed = false;
            SThread::Sleep(retryDelay);
            continue;
        }
        if (r != KSRPRes::SUCCESS) {
            m_lastResult = r;
            return r;
        }
        // Set first because checkHeader writes only faults and cancels.
        m_lastResult = KSRPRes::SUCCESS;
        checkHeader(reply, true, "executeEP0Command");
        // A BUSY status in a proper reply is separate from the wake-up BUSY above: it repeats
        // until the window ends and does not use up the one wake-up.
        if (!settleStatus(reply.status(), retryDelay)) return m_lastResult;
    }
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
