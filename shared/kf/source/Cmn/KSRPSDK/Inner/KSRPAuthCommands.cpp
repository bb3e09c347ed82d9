/*
 * Implements the two authentication exchanges, which differ in reply type and in the order of the
 * state bits they examine. Each runs authenticationPass repeatedly inside commandLoop, then hands
 * the outcome to finishLoop and returns m_lastResult. The flag `succeeded` travels beside
 * m_lastResult because a pass can end the loop by success or by failure.
 */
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

// Performs one attempt. True ends the loop, whether it worked or not, and false asks for another
// attempt; `succeeded` is set only on success.
bool KSRPProtocol::authenticationPass(const KSRPCommand& cmd, KSRPResponse& reply, const char* name,
                                      const char* function, std::initializer_list<uint16_t> order,
                                      bool& succeeded) {
    // A command that fails to execute ends the loop at once instead of being repeated.
    const KSRPRes::E r = executeCommand(cmd, reply);
    if (r != KSRPRes::SUCCESS) {
        logExecuteFailure(r, name, function, true);
        return true;
    }
    // Preset for the error exits below. Successful exits leave it in place too, so the callers
    // must run finishLoop with `succeeded` before they return m_lastResult.
    m_lastResult = KSRPRes::PROTOCOL_ERROR;
    const uint8_t msg = reply.msgCode();
    if (msg != KSRPMsgCode::STATE) {
        // A reply without a state message still counts as success if it carries no code or its
        // status is CHECK_CONDITION.
        if (msg == KSRPMsgCode::NO_CODE || reply.status() == KSRPStatusCode::CHECK_CONDITION)
            return succeeded = true;
        KSRP_TRACE(function, "ERROR: %ts wrong Message Code (%ts) [%ts]", name,
                   KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)), KSRPRes::toString(m_lastResult));
        return true;
    }
    const uint16_t state = reply.stateWord();
    if ((state & S::COUNTED) == 0) {
        KSRP_TRACE(function, "ERROR: %ts wrong Scanner State Code (0x%X) [%ts]", name,
                   static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
        return true;
    }
    // Tested before the error bits, so a GOOD status or a READY bit wins even when an error bit is
    // also set.
    if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
    const uint16_t bit = FirstStateBit(state, order);
    if (bit != 0) {
        m_lastResult = ResultOfStateBit(bit);
        KSRP_TRACE(function, "ERROR: %ts [%ts]", name, KSRPRes::toString(m_lastResult));
        return true;
    }
    // No listed error applies, so the attempt is repeated; BUSY replaces the preset result in case
    // the waiting ends here.
    if (state & S::BUSY) m_lastResult = KSRPRes::BUSY;
    return false;
}

KSRPRes::E KSRPProtocol::exchangePublicKey(const KSRPExchangePublicKeyCommand& cmd,
                                           KSRPExchangePublicKeyResponse& reply) {
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        return authenticationPass(cmd, reply, "EXCHANGE PUBLIC KEY", "exchangePublicKey",
                                  {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::INVALID_AREA, S::LOCKED,
                                   S::SECURITY_ERROR, S::EXCEEDED_ACCOUNT_QUOTA},
                                  succeeded);
    });
    finishLoop(end, succeeded, "EXCHANGE PUBLIC KEY", "exchangePublicKey", true);
    return m_lastResult;
}

KSRPRes::E KSRPProtocol::userAuthentication(const KSRPUserAuthenticationCommand& cmd,
                                            KSRPAuthenticationResult::E& result) {
    // Set before the first attempt, so every failure leaves the caller with a refusal and not an
    // old value.
    result = KSRPAuthenticationResult::INVALID_ID;
    KSRPLongResponse reply;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        return authenticationPass(cmd, reply, "USER AUTHENTICATION", "userAuthentication",
                                  {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED, S::INVALID_AREA,
                                   S::SECURITY_ERROR, S::EXCEEDED_ACCOUNT_QUOTA},
                                  succeeded);
    });
    finishLoop(end, succeeded, "USER AUTHENTICATION", "userAuthentication", true);
    if (succeeded) {
        // The verdict is separate from the return value: the exchange can succeed while the byte
        // at index 9 reports a rejected user.
        result = static_cast<KSRPAuthenticationResult::E>(reply.data[9]);
        KSRP_TRACE("userAuthentication", "INFO: USER AUTHENTICATION: result [%ts]",
                   KSRPAuthenticationResult::toString(result));
    }
    return m_lastResult;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
