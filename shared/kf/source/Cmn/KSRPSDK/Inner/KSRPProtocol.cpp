/*
 * Runs the host side of command exchanges: send a packet, check the reply's header, and turn
 * device results, status codes and state bits into one KSRPRes value. executeCommand repeats this
 * while the device reports BUSY, asking the user's callback before each send;
 * executeCommandWithoutCycle does it once. The steps share m_lastResult: the transport result is
 * stored first, checkHeader overwrites it only on a fault or cancel, and the status rules come
 * last. The StopOn functions judge a reply's state word and leave the waiting to their caller.
 */
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"

#include "Cmn/Base/SThread.h"
#include "Cmn/Common/SConstByteRange.h"
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPStateBits.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// A namespace-level const is local to its file by default; the extern declaration in KSRPLog.h is
// what lets KSRP_LOG use this one from other files.
const char* const kKSRPProtocolFile = "Cmn/KSRPSDK/Inner/KSRPProtocol";

const Logger::SLogger& KSRPLogger() {
    // Built on the first call, whichever file logs first; C++11 makes that construction
    // thread-safe.
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_KSRP_SDK");
    return logger;
}

// Never yields BUSY or CANCEL, so callers can give those two a meaning of their own; doExecuteEP0
// uses BUSY for a device just woken.
KSRPRes::E TranslateError(Common::SDeviceRes::E result) {
    switch (result) {
        case Common::SDeviceRes::SUCCESS:
            return KSRPRes::SUCCESS;
        case Common::SDeviceRes::MISUSE:
            return KSRPRes::INVALID_PARAMETER;
        case Common::SDeviceRes::NOT_SUPPORTED:
            return KSRPRes::NOT_SUPPORTED;
        case Common::SDeviceRes::ACCESS_ERROR:
            return KSRPRes::DEVICE_ACCESS_ERROR;
        case Common::SDeviceRes::TIMEOUT:
            return KSRPRes::DEVICE_TIMEOUT;
        case Common::SDeviceRes::IO_ERROR:
            return KSRPRes::DEVICE_IO_ERROR;
        default:
            return KSRPRes::UNKNOWN_ERROR;
    }
}

// Expects one bit, not a whole state word: the cases compare for equality, so a value without a
// case, such as WARMING_UP, ends as UNKNOWN_ERROR.
KSRPRes::E ResultOfStateBit(uint16_t bit) {
    switch (bit) {
        case KSRPScannerState::READY:
            return KSRPRes::SUCCESS;
        case KSRPScannerState::NO_DOCUMENT:
            return KSRPRes::NO_DOCUMENT;
        case KSRPScannerState::DOCUMENT_JAM:
            return KSRPRes::DOCUMENT_JAM;
        case KSRPScannerState::COVER_OPEN:
            return KSRPRes::COVER_OPEN;
        case KSRPScannerState::LOCKED:
            return KSRPRes::LOCKED;
        case KSRPScannerState::INVALID_AREA:
            return KSRPRes::INVALID_AREA;
        case KSRPScannerState::BUSY:
            return KSRPRes::BUSY;
        case KSRPScannerState::SECURITY_ERROR:
            return KSRPRes::SECURITY_ERROR;
        case KSRPScannerState::BANKNOTE:
            return KSRPRes::BANKNOTE;
        case KSRPScannerState::EXCEEDED_ACCOUNT_QUOTA:
            return KSRPRes::EXCEEDED_ACCOUNT_QUOTA;
        default:
            return KSRPRes::UNKNOWN_ERROR;
    }
}

namespace {

typedef KSRPScannerState S;

// True means stop, with the reason in result. False means the caller may go on or try again:
// result is then BUSY if the device is warming up or busy, and otherwise keeps the value it came
// in with.
bool StopOrWait(uint16_t state, uint16_t stopBit, KSRPRes::E& result) {
    if (stopBit != 0) {
        result = ResultOfStateBit(stopBit);
        return true;
    }
    if (state & (S::WARMING_UP | S::BUSY)) result = KSRPRes::BUSY;
    return false;
}

}  // namespace

// With BUSY and BANKNOTE both set, the banknote is passed over for now: result becomes BUSY and
// the return is false. With BUSY and NO_DOCUMENT, it stops at once with NO_DOCUMENT.
bool StopOnPageState(uint16_t state, KSRPRes::E& result) {
    uint16_t bit =
        FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED, S::INVALID_AREA});
    // Warming up or busy is waited out before banknotes and quotas count.
    if (bit == 0 && !(state & (S::WARMING_UP | S::BUSY)))
        bit = FirstStateBit(state, {S::BANKNOTE, S::EXCEEDED_ACCOUNT_QUOTA});
    return StopOrWait(state, bit, result);
}

// Unlike the page check, an exceeded quota stops here even while the device is warming up or busy,
// and BANKNOTE is not looked at.
bool StopOnWindowState(uint16_t state, KSRPRes::E& result) {
    const uint16_t bit = FirstStateBit(state, {S::NO_DOCUMENT, S::DOCUMENT_JAM, S::COVER_OPEN, S::LOCKED,
                                               S::INVALID_AREA, S::EXCEEDED_ACCOUNT_QUOTA});
    return StopOrWait(state, bit, result);
}

// Times are in milliseconds. The device and callback are held by reference and must outlive this
// object.
KSRPProtocol::KSRPProtocol(Common::SDevice& device, Common::ISCallback& callback)
    : m_cmdTimeout(5000),
      m_cmdWaitTimeout(30000),
      m_cmdRetryDelay(100),
      m_readCmdWaitTimeout(60000),
      m_readCmdRetryDelay(100),
      m_device(device),
      m_callback(callback),
      m_lastResult(KSRPRes::SUCCESS) {}

bool KSRPProtocol::isWrongStatus(unsigned int status) const {
    switch (status) {
        case KSRPStatusCode::GOOD:
        case KSRPStatusCode::CHECK_CONDITION:
        case KSRPStatusCode::CANCEL:
        case KSRPStatusCode::BUSY:
        case KSRPStatusCode::SCANNER_IN_USE:
        case KSRPStatusCode::NOT_SUPPORT:
            return false;
    }
    return true;
}

bool KSRPProtocol::askCallback(uint64_t elapsed, uint64_t timeout) {
    // True means go on, so a session without a real callback is never canceled from here.
    if (Common::SEmptyCallback::IsEmpty(m_callback)) return true;
    const Common::ISCallback::Parameters parameters = {0, elapsed, timeout};
    return m_callback.execute(parameters);
}

KSRPRes::E KSRPProtocol::callUserCallback() {
    if (askCallback(0, 0)) {
        // Permission to go on also replaces the result of an earlier failure, so read getResult()
        // before this call if it matters.
        m_lastResult = KSRPRes::SUCCESS;
        return KSRPRes::SUCCESS;
    }
    m_lastResult = KSRPRes::CANCEL;
    KSRP_TRACE("callUserCallback", "[WARNING] Operation canceled by callback [CANCEL]");
    return KSRPRes::CANCEL;
}

// Leaves m_lastResult alone; the caller must store the returned value before checkHeader runs.
KSRPRes::E KSRPProtocol::doExecute(const KSRPCommand& cmd, KSRPResponse& reply) {
    const SConstByteRange range = {cmd.data, cmd.size};
    uint32_t done = 0;
    return TranslateError(m_device.executeGather(&range, reply.data, 1, reply.size, done, true));
}

// Writes m_lastResult only when something is wrong, so it must already hold the exchange's result.
// The tests do not return early: a later one overrides an earlier one.
void KSRPProtocol::checkHeader(const KSRPResponse& reply, bool retrying, const char* function) {
    const uint8_t status = reply.status();
    const bool cancelBit = (status & KSRPStatusCode::CANCEL) != 0;
    if (reply.startCode() != 0xA8) {
        KSRP_TRACE(function, "ERROR: wrong Start of Packet Code (%02xH)!",
                   static_cast<unsigned int>(reply.startCode()));
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
    }
    if (isWrongStatus(status)) {
        KSRP_TRACE(function, "ERROR: wrong Status Code (%ts)!", KSRPStatusCode::toString(status));
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
    }
    // Placed before the length test, so in a retrying exchange a wrong length turns a cancel into
    // UNKNOWN_ERROR. In a single exchange the test at the end lets the cancel win.
    if (retrying && cancelBit) m_lastResult = KSRPRes::CANCEL;
    uint32_t length = 0;
    if (reply.lengthField != nullptr) {
        switch (reply.lengthFieldWidth) {
            case 1:
                length = reply.lengthField[0];
                break;
            case 2:
                length = ReadU16BE(reply.lengthField);
                break;
            case 4:
                length = ReadU32BE(reply.lengthField);
                break;
            default:
                break;
        }
    }
    // The field counts the bytes after the header: 32 - 3 = 29 in the short form, 255 - 6 = 249 in
    // the long one.
    if (length != reply.size - reply.headerSize) {
        KSRP_TRACE(function, "ERROR: wrong Packet Length (%d)!", length);
        m_lastResult = KSRPRes::UNKNOWN_ERROR;
    }
    if (!retrying && cancelBit) m_lastResult = KSRPRes::CANCEL;
}

KSRPRes::E KSRPProtocol::executeCommand(const KSRPCommand& cmd, KSRPResponse& reply) {
    return executeCommand(cmd, reply, m_cmdWaitTimeout, m_cmdRetryDelay);
}

KSRPRes::E KSRPProtocol::executeCommand(const KSRPCommand& cmd, KSRPResponse& reply, uint32_t waitTimeout,
                                        uint32_t retryDelay) {
    // This is what a window of 0 returns, since nothing is sent then.
    m_lastResult = KSRPRes::UNKNOWN_ERROR;
    SElapser elapser;
    for (;;) {
        // After a BUSY reply the window ends with BUSY, as settleStatus left it. The test runs
        // only between sends, so a slow exchange or the sleep can overrun it. With 30000 and a
        // delay of 100, there are at most about 300 sends.
        if (elapser.elapsed() >= waitTimeout) return m_lastResult;
        if (!askCallback(elapser.elapsed(), waitTimeout)) {
            m_lastResult = KSRPRes::CANCEL;
            return KSRPRes::CANCEL;
        }
        const KSRPRes::E r = doExecute(cmd, reply);
        m_lastResult = r;
        // A transport failure is not retried; only a BUSY status from the device is.
        if (r != KSRPRes::SUCCESS) return r;
        checkHeader(reply, true, "executeCommand");
        if (!settleStatus(reply.status(), retryDelay)) return m_lastResult;
    }
}

// Runs after checkHeader and overrides its verdict for the three statuses named here; for the
// others that verdict stands.
bool KSRPProtocol::settleStatus(uint8_t status, uint32_t retryDelay) {
    switch (status) {
        case KSRPStatusCode::BUSY:
            m_lastResult = KSRPRes::BUSY;
            SThread::Sleep(retryDelay);
            return true;
        case KSRPStatusCode::SCANNER_IN_USE:
            // Reported as BUSY too, but not waited out: false ends the loop at once.
            m_lastResult = KSRPRes::BUSY;
            return false;
        case KSRPStatusCode::NOT_SUPPORT:
            m_lastResult = KSRPRes::NOT_SUPPORTED_BY_DEVICE;
            return false;
        default:
            return false;
    }
}

KSRPRes::E KSRPProtocol::executeCommandWithoutCycle(const KSRPCommand& cmd, KSRPResponse& reply) {
    const KSRPRes::E r = doExecute(cmd, reply);
    m_lastResult = r;
    if (r != KSRPRes::SUCCESS) return r;
    checkHeader(reply, false, "executeCommandWithoutCycle");
    if (reply.status() == KSRPStatusCode::SCANNER_IN_USE) m_lastResult = KSRPRes::BUSY;
    return m_lastResult;
}

// A cancel outranks success and keeps the result already set. A loop that is done without success
// logs nothing here and also keeps its result.
void KSRPProtocol::finishLoop(LoopEnd end, bool succeeded, const char* name, const char* function,
                              bool windowEndMessage) {
    if (end == LOOP_CANCELED) {
        KSRP_TRACE(function, "WARNING: %ts canceled by callback [CANCEL]", name);
    } else if (succeeded) {
        KSRP_TRACE(function, "SUCCESS: %ts", name);
        m_lastResult = KSRPRes::SUCCESS;
    } else if (end == LOOP_WINDOW_ENDED && windowEndMessage) {
        KSRP_TRACE(function, "ERROR: %ts [%ts]", name, KSRPRes::toString(m_lastResult));
    }
}

// Only logs; the result stays as executeCommand left it. With cancelWarning false, a CANCEL is
// logged as an error like the rest.
void KSRPProtocol::logExecuteFailure(KSRPRes::E result, const char* name, const char* function,
                                     bool cancelWarning) {
    if (cancelWarning && result == KSRPRes::CANCEL)
        KSRP_TRACE(function, "WARNING: %ts operation canceled by device", name);
    else
        KSRP_TRACE(function, "ERROR: %ts [%ts]", name, KSRPRes::toString(result));
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
