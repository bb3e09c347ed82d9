#pragma once

#include <cstdint>
#include <initializer_list>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/Common/SDeviceRes.h"
#include "Cmn/KSRPSDK/Inner/KSRPInquiryPackets.h"
#include "Cmn/KSRPSDK/Inner/KSRPJobPackets.h"
#include "Cmn/KSRPSDK/Inner/KSRPPacket.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowPackets.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// Device results as scan-protocol results. The device's CANCEL is not a user's cancel here.
KSRPRes::E TranslateError(Common::SDeviceRes::E result);

// The host side of the scan protocol over one device, with the user's cancel hook asked before
// every try. One per session; it takes no lock, and one thread at a time uses it.
class KSRPProtocol {
public:
    KSRPProtocol(Common::SDevice& device, Common::ISCallback& callback);
    KSRPProtocol(const KSRPProtocol&) = delete;
    KSRPProtocol& operator=(const KSRPProtocol&) = delete;

    // The result of the last operation that set it.
    KSRPRes::E getResult() const { return m_lastResult; }

    void setCmdTimeout(uint32_t ms) { m_cmdTimeout = ms; }
    uint32_t getCmdTimeout() const { return m_cmdTimeout; }
    void setCmdWaitTimeout(uint32_t ms) { m_cmdWaitTimeout = ms; }
    uint32_t getCmdWaitTimeout() const { return m_cmdWaitTimeout; }
    void setCmdRetryDelay(uint32_t ms) { m_cmdRetryDelay = ms; }
    uint32_t getCmdRetryDelay() const { return m_cmdRetryDelay; }
    void setReadCmdWaitTimeout(uint32_t ms) { m_readCmdWaitTimeout = ms; }
    uint32_t getReadCmdWaitTimeout() const { return m_readCmdWaitTimeout; }
    void setReadCmdRetryDelay(uint32_t ms) { m_readCmdRetryDelay = ms; }
    uint32_t getReadCmdRetryDelay() const { return m_readCmdRetryDelay; }

    // Sends and checks the header until the status is not BUSY or the window passes.
    KSRPRes::E executeCommand(const KSRPCommand& cmd, KSRPResponse& reply, uint32_t waitTimeout,
                              uint32_t retryDelay);
    KSRPRes::E executeCommand(const KSRPCommand& cmd, KSRPResponse& reply);
    // One exchange and the header check; no callback, no retry.
    KSRPRes::E executeCommandWithoutCycle(const KSRPCommand& cmd, KSRPResponse& reply);
    // A control request on endpoint zero, waking a device in power-save mode once.
    KSRPRes::E executeEP0Command(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                 KSRPResponse& reply, uint32_t waitTimeout, uint32_t retryDelay);
    KSRPRes::E executeEP0Command(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                 KSRPResponse& reply);
    // Asks the cancel hook once.
    KSRPRes::E callUserCallback();
    // False for the known status codes.
    bool isWrongStatus(unsigned int status) const;

    // Job commands.
    KSRPRes::E reserve();
    KSRPRes::E release();
    KSRPRes::E abort();
    KSRPRes::E objectPos();
    KSRPRes::E read(KSRPReadResponse& reply);
    KSRPRes::E readImage(KSRPReadImgResponse& image);
    KSRPRes::E checkStartEvent(const KSRPCheckStartEventCommand& cmd, unsigned short& startEventCode);
    KSRPRes::E setTimeoutProtocol();
    KSRPRes::E exchangePublicKey(const KSRPExchangePublicKeyCommand& cmd,
                                 KSRPExchangePublicKeyResponse& reply);
    KSRPRes::E userAuthentication(const KSRPUserAuthenticationCommand& cmd,
                                  KSRPAuthenticationResult::E& result);

    // Window commands.
    KSRPRes::E setParameters(const KSRPSetWndCommand& cmd, KSRPSetWndResponse& reply);
    KSRPRes::E extendedSetParameters(const KSRPExtendedSetWndCommand& cmd);

    // Inquiries, over the bulk pipes or as control requests on endpoint zero.
    enum InquiryType : int { STANDARD = 0, EP0 = 1 };
    KSRPRes::E inquiry(InquiryType type, KSRPInquiryResponse& reply);
    KSRPRes::E extendedInquiry(InquiryType type, KSRPExtendedInquiryResponse& reply);

private:
    enum LoopEnd { LOOP_DONE, LOOP_CANCELED, LOOP_WINDOW_ENDED };

    KSRPRes::E doExecute(const KSRPCommand& cmd, KSRPResponse& reply);
    KSRPRes::E doExecuteEP0(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                            SElapser& elapser, uint32_t waitTimeout, KSRPResponse& reply);
    // The header checks in their order; `retrying` puts the CANCEL-bit test before the length test.
    void checkHeader(const KSRPResponse& reply, bool retrying, const char* function);
    bool askCallback(uint64_t elapsed, uint64_t timeout);
    // The status rules after the header check of the retrying exchanges; true when a BUSY status has
    // been slept on and the command is to be sent again.
    bool settleStatus(uint8_t status, uint32_t retryDelay);
    // Runs passes (true: the command has its answer, false: try again) until one has the answer, the
    // callback refuses (lastResult CANCEL) or the window passes. Defined in KSRPCommandLoop.h.
    template <class Pass>
    LoopEnd commandLoop(uint32_t waitTimeout, uint32_t retryDelay, Pass pass);
    // The closing lines of a command loop: the cancel warning, the success (which sets the result) or
    // the error of a window that passed.
    void finishLoop(LoopEnd end, bool succeeded, const char* name, const char* function,
                    bool windowEndMessage);
    // One pass of EXCHANGE PUBLIC KEY or USER AUTHENTICATION, which differ in their order of state bits.
    bool authenticationPass(const KSRPCommand& cmd, KSRPResponse& reply, const char* name,
                            const char* function, std::initializer_list<uint16_t> order, bool& succeeded);
    // The failure of executeCommand inside a command: logged as the command says, left as the result.
    void logExecuteFailure(KSRPRes::E result, const char* name, const char* function, bool cancelWarning);
    // One retrying exchange or endpoint-zero request of an inquiry, then its message-code check.
    KSRPRes::E sendInquiry(InquiryType type, const KSRPCommand& cmd, uint16_t ep0Value, KSRPResponse& reply,
                           const char* name, const char* function);

    uint32_t m_cmdTimeout;
    uint32_t m_cmdWaitTimeout;
    uint32_t m_cmdRetryDelay;
    uint32_t m_readCmdWaitTimeout;
    uint32_t m_readCmdRetryDelay;
    Common::SDevice& m_device;
    Common::ISCallback& m_callback;
    KSRPRes::E m_lastResult;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
