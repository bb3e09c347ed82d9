#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPCommandLoop.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "Cmn/KSRPSDK/Inner/KSRPStateBits.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {
typedef KSRPScannerState S;
}  // namespace

KSRPRes::E KSRPProtocol::exchangePublicKey(const KSRPExchangePublicKeyCommand& cmd,
                                           KSRPExchangePublicKeyResponse& reply) {
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        const KSRPRes::E r = executeCommand(cmd, reply);
        if (r != KSRPRes::SUCCESS) {
            logExecuteFailure(r, "EXCHANGE PUBLIC KEY", "exchangePublicKey", true);
            return true;
        }
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
        const uint8_t msg = reply.msgCode();
        if (msg != KSRPMsgCode::STATE) {
            if (msg == KSRPMsgCode::NO_CODE || reply.status() == KSRPStatusCode::CHECK_CONDITION)
                return succeeded = true;
            KSRP_TRACE("exchangePublicKey", "ERROR: EXCHANGE PUBLIC KEY wrong Message Code (%ts) [%ts]",
                       KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)), KSRPRes::toString(m_lastResult));
            return true;
        }
        const uint16_t state = reply.stateWord();
        if ((state & S::COUNTED) == 0) {
            KSRP_TRACE("exchangePublicKey", "ERROR: EXCHANGE PUBLIC KEY wrong Scanner State Code (0x%X) [%ts]",
                       static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
            return true;
        }
        if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
        const uint16_t bit = FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::INVALID_AREA,
                                                   S::LOCKED, S::SECURITY_ERROR, S::EXCEEDED_ACCOUNT_QUOTA});
        if (bit != 0) {
            m_lastResult = ResultOfStateBit(bit);
            KSRP_TRACE("exchangePublicKey", "ERROR: EXCHANGE PUBLIC KEY [%ts]", KSRPRes::toString(m_lastResult));
            return true;
        }
        if (state & S::BUSY) m_lastResult = KSRPRes::BUSY;
        return false;
    });
    if (end == LOOP_CANCELED) {
        KSRP_TRACE("exchangePublicKey", "WARNING: EXCHANGE PUBLIC KEY canceled by callback [CANCEL]");
    } else if (succeeded) {
        KSRP_TRACE("exchangePublicKey", "SUCCESS: EXCHANGE PUBLIC KEY");
        m_lastResult = KSRPRes::SUCCESS;
    } else if (end == LOOP_WINDOW_ENDED) {
        KSRP_TRACE("exchangePublicKey", "ERROR: EXCHANGE PUBLIC KEY [%ts]", KSRPRes::toString(m_lastResult));
    }
    return m_lastResult;
}

KSRPRes::E KSRPProtocol::userAuthentication(const KSRPUserAuthenticationCommand& cmd,
                                            KSRPAuthenticationResult::E& result) {
    result = KSRPAuthenticationResult::INVALID_ID;
    KSRPLongResponse reply;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        const KSRPRes::E r = executeCommand(cmd, reply);
        if (r != KSRPRes::SUCCESS) {
            logExecuteFailure(r, "USER AUTHENTICATION", "userAuthentication", true);
            return true;
        }
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
        const uint8_t msg = reply.msgCode();
        if (msg != KSRPMsgCode::STATE) {
            if (msg == KSRPMsgCode::NO_CODE || reply.status() == KSRPStatusCode::CHECK_CONDITION)
                return succeeded = true;
            KSRP_TRACE("userAuthentication", "ERROR: USER AUTHENTICATION wrong Message Code (%ts) [%ts]",
                       KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)), KSRPRes::toString(m_lastResult));
            return true;
        }
        const uint16_t state = reply.stateWord();
        if ((state & S::COUNTED) == 0) {
            KSRP_TRACE("userAuthentication", "ERROR: USER AUTHENTICATION wrong Scanner State Code (0x%X) [%ts]",
                       static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
            return true;
        }
        if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
        const uint16_t bit = FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED,
                                                   S::INVALID_AREA, S::SECURITY_ERROR, S::EXCEEDED_ACCOUNT_QUOTA});
        if (bit != 0) {
            m_lastResult = ResultOfStateBit(bit);
            KSRP_TRACE("userAuthentication", "ERROR: USER AUTHENTICATION [%ts]", KSRPRes::toString(m_lastResult));
            return true;
        }
        if (state & S::BUSY) m_lastResult = KSRPRes::BUSY;
        return false;
    });
    if (end == LOOP_CANCELED) {
        KSRP_TRACE("userAuthentication", "WARNING: USER AUTHENTICATION canceled by callback [CANCEL]");
    } else if (succeeded) {
        KSRP_TRACE("userAuthentication", "SUCCESS: USER AUTHENTICATION");
        m_lastResult = KSRPRes::SUCCESS;
        result = static_cast<KSRPAuthenticationResult::E>(reply.data[9]);
        KSRP_TRACE("userAuthentication", "INFO: USER AUTHENTICATION: result [%ts]",
                   KSRPAuthenticationResult::toString(result));
    } else if (end == LOOP_WINDOW_ENDED) {
        KSRP_TRACE("userAuthentication", "ERROR: USER AUTHENTICATION [%ts]", KSRPRes::toString(m_lastResult));
    }
    return m_lastResult;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
