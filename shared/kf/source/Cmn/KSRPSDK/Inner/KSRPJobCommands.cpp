/*
 * Runs the commands of a scan job against the device and reduces the status, message code and
 * state word of a reply to one KSRPRes. Reserving, positioning and READ run as passes of
 * commandLoop: a pass returns true to stop or false to be tried again, and leaves its verdict in
 * m_lastResult before finishLoop closes the command. The timeout command has a loop of its own,
 * and the others are issued once from here. READ fetches the header of a block; the bytes come
 * separately, into a buffer that the caller has sized.
 */
#include <algorithm>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SThread.h"
#include "Cmn/Common/SConstByteRange.h"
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

// Longest announced warm-up that reserve accepts. The reply counts in units of 10 ms, so 4500 is
// the highest value that passes.
const uint32_t kMaxWarmUpMs = 45000;
// How often a warm-up wait looks at the cancel hook.
const uint32_t kWarmUpSliceMs = 100;
const uint32_t kMaxBlockSize = 0x40000000;
// A block header of fewer bytes than this must announce no lines and no width.
const uint32_t kSmallBlockSize = 17;

// A state word with no counted bit is taken as malformed: the callers here end with PROTOCOL_ERROR
// instead of trying again.
bool HasCountedBits(uint16_t state) {
    return (state & S::COUNTED) != 0;
}

}  // namespace

// A GOOD reply, or one without a state word, counts as reserved. Otherwise the state word decides:
// ready succeeds, a condition that needs a person or a quota ends the loop, and the rest leads to
// another pass.
KSRPRes::E KSRPProtocol::reserve() {
    KSRPShortCommand cmd(KSRPCommandCode::RESERVE);
    KSRPShortResponse reply;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        const KSRPRes::E r = executeCommand(cmd, reply);
        if (r != KSRPRes::SUCCESS) {
            KSRP_TRACE("reserve", "ERROR: RESERVE [%ts]", KSRPRes::toString(m_lastResult));
            return true;
        }
        // Default for the paths below that set nothing more exact, such as a warm-up time that is
        // too long or a state with none of the tested bits.
        m_lastResult = KSRPRes::UNKNOWN_ERROR;
        const uint8_t msg = reply.msgCode();
        if (reply.status() == KSRPStatusCode::GOOD) {
            if (msg != KSRPMsgCode::NO_CODE)
                KSRP_TRACE("reserve",
                           "WARNING: RESERVE status code is GOOD but Message Code is not No Message (%#x)",
                           static_cast<unsigned int>(msg));
            // The assignment ends the loop and sets the flag at once. m_lastResult still holds
            // UNKNOWN_ERROR here, so it is the flag that tells finishLoop of the success.
            return succeeded = true;
        }
        if (msg != KSRPMsgCode::STATE) return succeeded = true;
        const uint16_t state = reply.stateWord();
        if (!HasCountedBits(state)) {
            m_lastResult = KSRPRes::PROTOCOL_ERROR;
            KSRP_TRACE("reserve", "ERROR: RESERVE wrong Scanner State Code (0x%X) [%ts]",
                       static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
            return true;
        }
        // Equality, not a bit test: the announced time is used only when warming up is the sole
        // state. Combined with other bits it just leads to another pass below, unless READY is set
        // too.
        if (state == S::WARMING_UP) {
            // A value of 1200 in bytes 6-7 announces 12000 ms, so the wait below is 6000 ms in 60
            // slices.
            const uint32_t warmUpMs = ReadU16BE(reply.data + 6) * 10u;
            if (warmUpMs > kMaxWarmUpMs) {
                KSRP_TRACE("reserve", "ERROR: RESERVE wrong Warm-Up time (%d > 45 sec) [%ts]", warmUpMs,
                           KSRPRes::toString(m_lastResult));
                return true;
            }
            // Half the announced time, then the scanner is asked again; a cancel ends the wait early
            // (the next try sees it).
            const uint32_t wait = warmUpMs / 2;
            // The last slice is cut to what is left: a wait of 250 ms sleeps 100, 100 and 50.
            for (uint32_t slept = 0; slept < wait && askCallback(slept, wait); slept += kWarmUpSliceMs)
                SThread::Sleep(std::min(kWarmUpSliceMs, wait - slept));
            return false;
        }
        // Tested before the error bits, so a scanner that reports READY together with one of them
        // is still reserved.
        if (state & S::READY) return succeeded = true;
        if (state & S::WARMING_UP) return false;
        // Each of these conditions ends the loop. BUSY is left out of the list on purpose of the
        // retry: it must lead to another pass.
        const uint16_t bit = FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED,
                                                   S::INVALID_AREA, S::EXCEEDED_ACCOUNT_QUOTA});
        if (bit != 0) {
            m_lastResult = ResultOfStateBit(bit);
            KSRP_TRACE("reserve", "ERROR: RESERVE [%ts]", KSRPRes::toString(m_lastResult));
            return true;
        }
        if (state & S::BUSY) m_lastResult = KSRPRes::BUSY;
        return false;
    });
    finishLoop(end, succeeded, "RESERVE", "reserve", true);
    return m_lastResult;
}

// Unlike reserve, this checks the state word before the status, so even a GOOD reply fails when no
// counted bit is set.
KSRPRes::E KSRPProtocol::objectPos() {
    KSRPShortCommand cmd(KSRPCommandCode::OBJECT_POSITION);
    KSRPShortResponse reply;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        const KSRPRes::E r = executeCommand(cmd, reply);
        if (r != KSRPRes::SUCCESS) {
            logExecuteFailure(r, "OBJECT POSITION", "objectPos", true);
            return true;
        }
        const uint16_t state = reply.stateWord();
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
        if (!HasCountedBits(state)) {
            KSRP_TRACE("objectPos", "ERROR: OBJECT POSITION wrong Scanner State Code (0x%X) [%ts]",
                       static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
            KSRP_TRACE("objectPos", "ERROR: OBJECT POSITION [%ts]", KSRPRes::toString(m_lastResult));
            return true;
        }
        if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
        // False asks for another pass; true ends the loop with the error that is logged next.
        if (!StopOnPageState(state, m_lastResult)) return false;
        KSRP_TRACE("objectPos", "ERROR: OBJECT POSITION [%ts]", KSRPRes::toString(m_lastResult));
        return true;
    });
    finishLoop(end, succeeded, "OBJECT POSITION", "objectPos", true);
    return m_lastResult;
}

// Accepts a block header, a state word or no code. A ready scanner without a block also gives
// SUCCESS, so the caller must look at the message code of the reply before it uses the block
// sizes.
KSRPRes::E KSRPProtocol::read(KSRPReadResponse& reply) {
    KSRPShortCommand cmd(KSRPCommandCode::READ);
    const LoopEnd end = commandLoop(m_readCmdWaitTimeout, m_readCmdRetryDelay, [&]() {
        // READ has its own timeout and retry delay, and both go to the single command as well as
        // to the loop around it.
        const KSRPRes::E r = executeCommand(cmd, reply, m_readCmdWaitTimeout, m_readCmdRetryDelay);
        if (r != KSRPRes::SUCCESS) {
            logExecuteFailure(r, "READ", "read", true);
            return true;
        }
        m_lastResult = KSRPRes::UNKNOWN_ERROR;
        const uint8_t msg = reply.msgCode();
        if (msg == KSRPMsgCode::LINK_BLOCK || msg == KSRPMsgCode::END_BLOCK) {
            const uint32_t size = reply.blockSize();
            const uint16_t vertical = reply.verticalSize();
            const uint16_t horizontal = reply.horizontalSize();
            // A size of 16 with 100 lines is refused, while 16 with no lines and no width passes,
            // as does 17 with any geometry. A refusal keeps the UNKNOWN_ERROR set above.
            if (size > kMaxBlockSize || (size < kSmallBlockSize && (vertical != 0 || horizontal != 0))) {
                KSRP_TRACE("read", "ERROR: READ wrong Data Block Size (%d)", size);
                return true;
            }
            KSRP_TRACE("read", "SUCCESS: READ");
            KSRP_TRACE("read",
                       "READ: Image parameters:\n    image size: %d (%#x)\n    vert size:  %d (%#x)\n"
                       "    horz size:  %d (%#x)",
                       size, size, static_cast<unsigned int>(vertical), static_cast<unsigned int>(vertical),
                       static_cast<unsigned int>(horizontal), static_cast<unsigned int>(horizontal));
            m_lastResult = KSRPRes::SUCCESS;
            return true;
        }
        // READY is the default so that a NO_CODE reply whose status is not CHECK_CONDITION falls
        // through to the success below.
        uint16_t state = S::READY;
        if (msg == KSRPMsgCode::STATE) {
            state = reply.readStateWord();
            if (!HasCountedBits(state)) {
                m_lastResult = KSRPRes::PROTOCOL_ERROR;
                KSRP_TRACE("read", "ERROR: READ wrong Scanner State Code (0x%X) [%ts]",
                           static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
                return true;
            }
        } else if (msg != KSRPMsgCode::NO_CODE) {
            m_lastResult = KSRPRes::PROTOCOL_ERROR;
            KSRP_TRACE("read", "ERROR: READ wrong Message Code (%ts)",
                       KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)));
            return true;
        } else if (reply.status() == KSRPStatusCode::CHECK_CONDITION) {
            m_lastResult = KSRPRes::PROTOCOL_ERROR;
            KSRP_TRACE("read", "ERROR: Protocol error: status is CHECK_CONDITION, msg is NO_CODE");
            return true;
        }
        if (state & S::READY) {
            KSRP_TRACE("read", "SUCCESS: READ");
            m_lastResult = KSRPRes::SUCCESS;
            return true;
        }
        if (!StopOnPageState(state, m_lastResult)) return false;
        KSRP_TRACE("read", "ERROR: READ [%ts]", KSRPRes::toString(m_lastResult));
        return true;
    });
    // READ logs its success inside the pass, with the block header.
    finishLoop(end, false, "READ", "read", true);
    return m_lastResult;
}

// Makes one transfer straight into the caller's buffer, with no retry here. The received count is
// stored before the result is examined, so the caller has it after a failure too.
KSRPRes::E KSRPProtocol::readImage(KSRPReadImgResponse& image) {
    KSRPShortCommand cmd(KSRPCommandCode::READ_IMAGE);
    const SConstByteRange range = {cmd.data, cmd.size};
    uint32_t done = 0;
    const Common::SDeviceRes::E r =
        m_device.executeGather(&range, image.data, 1, image.size, done, true, image.progress);
    image.received = done;
    if (r == Common::SDeviceRes::SUCCESS) {
        KSRP_TRACE("readImage", "SUCCESS: READ IMAGE");
        m_lastResult = KSRPRes::SUCCESS;
        return m_lastResult;
    }
    m_lastResult = TranslateError(r);
    KSRP_TRACE("readImage", "ERROR: READ IMAGE [%ts]", KSRPRes::toString(m_lastResult));
    return m_lastResult;
}

// The contents of the reply are not examined here: the result is the one
// executeCommandWithoutCycle leaves in m_lastResult.
KSRPRes::E KSRPProtocol::release() {
    KSRPShortCommand cmd(KSRPCommandCode::RELEASE);
    KSRPShortResponse reply;
    if (executeCommandWithoutCycle(cmd, reply) != KSRPRes::SUCCESS)
        KSRP_TRACE("release", "ERROR: RELEASE [%ts]", KSRPRes::toString(m_lastResult));
    else
        KSRP_TRACE("release", "SUCCESS: RELEASE");
    return m_lastResult;
}

// Follows the same pattern as release, including the unexamined reply.
KSRPRes::E KSRPProtocol::abort() {
    KSRPShortCommand cmd(KSRPCommandCode::ABORT);
    KSRPShortResponse reply;
    if (executeCommandWithoutCycle(cmd, reply) != KSRPRes::SUCCESS)
        KSRP_TRACE("abort", "ERROR: ABORT [%ts]", KSRPRes::toString(m_lastResult));
    else
        KSRP_TRACE("abort", "SUCCESS: ABORT");
    return m_lastResult;
}

// Sorts one reply in a fixed order. A state word without counted bits is refused, and a message
// code other than STATE or NO_CODE gets through only with CHECK_CONDITION. After that GOOD
// succeeds, a BUSY status returns STATUS_BUSY, and NO_CODE or READY succeeds. What remains is an
// error named by its state bit.
KSRPRes::E KSRPProtocol::checkStartEvent(const KSRPCheckStartEventCommand& cmd,
                                         unsigned short& startEventCode) {
    // Cleared first, so a failed command leaves no code from an earlier call.
    startEventCode = 0;
    KSRPLongResponse reply;
    const KSRPRes::E r = executeCommandWithoutCycle(cmd, reply);
    if (r != KSRPRes::SUCCESS) {
        // A cancel by the device is logged as a normal end, yet the caller still receives CANCEL
        // and no event code.
        if (r == KSRPRes::CANCEL)
            KSRP_TRACE("checkStartEvent", "SUCCESS: CHECK START EVENT canceled by device [CANCEL]");
        else
            KSRP_TRACE("checkStartEvent", "ERROR: CHECK START EVENT [%ts]", KSRPRes::toString(r));
        return r;
    }
    // Stored before the reply is judged, so it can be non-zero beside an error; the caller has to
    // test the result first.
    startEventCode = ReadU16BE(reply.data + 9);
    m_lastResult = KSRPRes::PROTOCOL_ERROR;
    const uint8_t status = reply.status();
    const uint8_t msg = reply.msgCode();
    const uint16_t state = reply.stateWord();
    bool succeeded = false;
    if (msg == KSRPMsgCode::STATE && !HasCountedBits(state)) {
        KSRP_TRACE("checkStartEvent", "ERROR: CHECK START EVENT wrong Scanner State Code (0x%X) [%ts]",
                   static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
        return m_lastResult;
    }
    if (msg != KSRPMsgCode::STATE && msg != KSRPMsgCode::NO_CODE) {
        if (status != KSRPStatusCode::CHECK_CONDITION) {
            KSRP_TRACE("checkStartEvent", "ERROR: CHECK START EVENT wrong Message Code (%ts) [%ts]",
                       KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)),
                       KSRPRes::toString(m_lastResult));
            return m_lastResult;
        }
        succeeded = true;
    } else if (status == KSRPStatusCode::GOOD) {
        succeeded = true;
    } else if (status == KSRPStatusCode::BUSY) {
        KSRP_TRACE("checkStartEvent", "WARNING: CHECK START EVENT wait [STATUS_BUSY]");
        m_lastResult = KSRPRes::STATUS_BUSY;
        return m_lastResult;
    } else if (msg == KSRPMsgCode::NO_CODE || (state & S::READY)) {
        succeeded = true;
    }
    if (!succeeded) {
        // Only a STATE reply without READY gets here, so the state word is meaningful. BUSY is in
        // this list, unlike in reserve, because no further pass follows. With none of these bits
        // the result stays PROTOCOL_ERROR.
        const uint16_t bit = FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED,
                                                   S::INVALID_AREA, S::EXCEEDED_ACCOUNT_QUOTA, S::BUSY});
        if (bit != 0) m_lastResult = ResultOfStateBit(bit);
        KSRP_TRACE("checkStartEvent", "ERROR: CHECK START EVENT [%ts]", KSRPRes::toString(m_lastResult));
        return m_lastResult;
    }
    KSRP_TRACE("checkStartEvent", "SUCCESS: CHECK START EVENT");
    m_lastResult = KSRPRes::SUCCESS;
    return m_lastResult;
}

// Writes the command and reads no reply, so SUCCESS means only that the whole packet was sent.
// Failed writes are repeated after m_cmdRetryDelay until the time is up or the callback cancels.
KSRPRes::E KSRPProtocol::setTimeoutProtocol() {
    KSRPLongCommand cmd(KSRPCommandCode::TIMEOUT_PROTOCOL);
    const SConstByteRange range = {cmd.data, cmd.size};
    SElapser elapser;
    for (;;) {
        // Checked before the first write: with a wait timeout of 0 nothing is sent and the result
        // is UNKNOWN_ERROR.
        if (elapser.elapsed() >= m_cmdWaitTimeout) {
            m_lastResult = KSRPRes::UNKNOWN_ERROR;
            KSRP_TRACE("setTimeoutProtocol", "ERROR: TIMEOUT PROTOCOL [%ts]",
                       KSRPRes::toString(m_lastResult));
            return m_lastResult;
        }
        if (!askCallback(elapser.elapsed(), m_cmdWaitTimeout)) {
            m_lastResult = KSRPRes::CANCEL;
            KSRP_TRACE("setTimeoutProtocol", "WARNING: TIMEOUT PROTOCOL canceled by callback [CANCEL]");
            return m_lastResult;
        }
        uint32_t done = 0;
        // A short write counts as a failure, and the next pass sends the packet again from its
        // first byte.
        if (m_device.writeGather(&range, 1, done, true) == Common::SDeviceRes::SUCCESS && done == cmd.size) {
            KSRP_TRACE("setTimeoutProtocol", "SUCCESS: TIMEOUT PROTOCOL");
            return KSRPRes::SUCCESS;
        }
        SThread::Sleep(m_cmdRetryDelay);
    }
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
