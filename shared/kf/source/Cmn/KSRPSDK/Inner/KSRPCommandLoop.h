#pragma once

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SThread.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

template <class Pass>
KSRPProtocol::LoopEnd KSRPProtocol::commandLoop(uint32_t waitTimeout, uint32_t retryDelay, Pass pass) {
    // A window that passes before any try must not report a stale success.
    m_lastResult = KSRPRes::UNKNOWN_ERROR;
    SElapser elapser;
    for (;;) {
        if (elapser.elapsed() >= waitTimeout) return LOOP_WINDOW_ENDED;
        if (!askCallback(elapser.elapsed(), waitTimeout)) {
            m_lastResult = KSRPRes::CANCEL;
            return LOOP_CANCELED;
        }
        if (pass()) return LOOP_DONE;
        SThread::Sleep(retryDelay);
    }
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
