// The keep-alive thread: TIMEOUT PROTOCOL at a fixed interval while the host sits between pages.
#include "Cmn/Base/SElapser.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionLog.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Two conditions must hold: the job asked for it and the scanner reported it. The test is made
// inside the thread, so startKeepAlive starts a thread either way.
bool KSRPSessionImpl::isTimeoutProtocolSupported() const {
    return m_params.timeoutProtocol && m_caps.timeoutProtocol;
}

// The flag is written by the session's side and read by the keep-alive thread, hence the lock.
// True means only that no stop was asked for: after a failed TIMEOUT PROTOCOL it stays true
// although the loop has ended.
bool KSRPSessionImpl::isTimeoutProtocolWorking() {
    std::lock_guard<SMutex> lock(m_keepAliveMutex);
    return !m_keepAliveStop;
}

KSRPRes::E KSRPSessionImpl::startKeepAlive() {
    if (m_protocol.callUserCallback() != KSRPRes::SUCCESS) return KSRPRes::CANCEL;
    KSRP_SESSION_LOG(0, "getImageBlock", "Timeout Routine start");
    std::lock_guard<SMutex> lock(m_keepAliveMutex);
    // Cleared before the start, or the thread would see the stop left from the previous page and
    // leave at once. The lock is held to the end of this method, so the new thread's first look at
    // the flag waits until then.
    m_keepAliveStop = false;
    m_keepAliveThread.start(&KSRPSessionImpl::timeoutProtocolThreadProc, this);
    KSRP_SESSION_LOG(0, "getImageBlock", "Timeout Routine start: %ts",
                     m_keepAliveThread.running() ? "TRUE" : "FALSE");
    return KSRPRes::SUCCESS;
}

void KSRPSessionImpl::timeoutProtocolThreadProc(void* session) {
    KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc", "KSRPSessionImpl::timeoutProtocolThreadProc: begin");
    if (session == nullptr) {
        KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc",
                         "[ERROR]KSRPSessionImpl::timeoutProtocolThreadProc: session is null");
        return;
    }
    // A stop or a failed TIMEOUT PROTOCOL ends the thread with its own line.
    if (static_cast<KSRPSessionImpl*>(session)->keepAliveLoop())
        KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc", "KSRPSessionImpl::timeoutProtocolThreadProc: end");
}

bool KSRPSessionImpl::keepAliveLoop() {
    if (!isTimeoutProtocolSupported()) return true;
    KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc", "TimeoutProtocolSupported");
    while (isTimeoutProtocolWorking()) {
        KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc",
                         "TimeoutProtocolWorking, while iteration, waiting for stop");
        SElapser timer;
        // Sleeping in short slices lets a stop take effect after about one poll instead of a whole
        // interval: with 30000 ms and 250 ms the flag is read about 120 times per round.
        while (!timer.isIntervalPassed(m_keepAliveInterval)) {
            if (!isTimeoutProtocolWorking()) {
                KSRP_SESSION_LOG(
                    0, "timeoutProtocolThreadProc",
                    "KSRPSessionImpl::timeoutProtocolThreadProc: isTimeoutProtocolWorking() - false, exit");
                return false;
            }
            SThread::Sleep(m_keepAlivePoll);
        }
        // Sent without m_keepAliveMutex. A stop raised meanwhile is noticed only once the command
        // has returned, so the join can last as long as the command.
        const KSRPRes::E r = m_protocol.setTimeoutProtocol();
        if (r != KSRPRes::SUCCESS) {
            KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc",
                             "[ERROR] KSRPSessionImpl::timeoutProtocolThreadProc: %ts", KSRPRes::toString(r));
            return false;
        }
        KSRP_SESSION_LOG(0, "timeoutProtocolThreadProc", "setTimeoutProtocol succeeded, continue while loop");
    }
    return true;
}

void KSRPSessionImpl::waitTimeoutProtocolThread() {
    KSRP_SESSION_LOG(0, "waitTimeoutProtocolThread", "waitTimeoutProtocolThread: begin");
    // A thread that was started is joined even when it has ended on its own (a failed TIMEOUT
    // PROTOCOL), so that the next page can start a new one.
    if (m_keepAliveThread.running()) {
        KSRP_SESSION_LOG(0, "waitTimeoutProtocolThread",
                         "waitTimeoutProtocolThread: stop timeout protocol thread");
        {
            // The inner scope releases the mutex before the join. Joining with it held would
            // deadlock, because the thread needs the same mutex to read the flag.
            std::lock_guard<SMutex> lock(m_keepAliveMutex);
            m_keepAliveStop = true;
        }
        KSRP_SESSION_LOG(0, "waitTimeoutProtocolThread",
                         "waitTimeoutProtocolThread: wait for timeout protocol thread");
        m_keepAliveThread.join();
    }
    KSRP_SESSION_LOG(0, "waitTimeoutProtocolThread", "waitTimeoutProtocolThread: end");
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
