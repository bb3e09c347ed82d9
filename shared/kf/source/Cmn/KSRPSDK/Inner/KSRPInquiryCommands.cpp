/*
 * Sends the two inquiry commands over either transport and turns the outcome into one result. Both
 * public methods build their command and go through sendInquiry, which runs the exchange and then
 * judges the reply by its message code. A reply is dumped to the log only when it succeeded and
 * carries INFO, and the dump does not influence the result.
 */
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPInquiryDump.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

// The control request that carries an inquiry on endpoint zero; the value tells which one.
const uint8_t kEP0RequestType = 0xC1;
const uint8_t kEP0Request = 0xA8;
const uint16_t kEP0InquiryValue = 0x0000;
const uint16_t kEP0ExtendedInquiryValue = 0x0100;

}  // namespace

KSRPRes::E KSRPProtocol::sendInquiry(InquiryType type, const KSRPCommand& cmd, uint16_t ep0Value,
                                     KSRPResponse& reply, const char* name, const char* function) {
    // Replaces the result of an earlier command, so that it cannot pass for the outcome of this
    // one.
    m_lastResult = KSRPRes::UNKNOWN_ERROR;
    KSRPRes::E r;
    // Begins with a blank for EP0 because name and via are printed back to back, as in "INQUIRY
    // EP0".
    const char* via;
    switch (type) {
        case STANDARD:
            r = executeCommand(cmd, reply);
            via = "";
            break;
        case EP0:
            r = executeEP0Command(kEP0RequestType, kEP0Request, ep0Value, 0, reply);
            via = " EP0";
            break;
        // An unknown type is refused before anything is sent.
        default:
            KSRP_TRACE(function, "ERROR: %ts [INVALID_PARAMETER]", name);
            m_lastResult = KSRPRes::INVALID_PARAMETER;
            return m_lastResult;
    }
    if (r == KSRPRes::CANCEL) {
        KSRP_TRACE(function, "WARNING: %ts%ts operation canceled by device", name, via);
        return r;
    }
    if (r != KSRPRes::SUCCESS) {
        KSRP_TRACE(function, "ERROR: %ts%ts standard [%ts]", name, via, KSRPRes::toString(r));
        return r;
    }
    KSRP_TRACE(function, "SUCCESS: %ts%ts standard", name, via);

    // A completed exchange is not enough: INFO sets success and an unexpected code turns it into
    // PROTOCOL_ERROR. NO_CODE changes nothing, so m_lastResult is returned as it stands, and the
    // callers' own test for INFO keeps such a reply out of the dump.
    switch (reply.msgCode()) {
        case KSRPMsgCode::INFO:
            m_lastResult = KSRPRes::SUCCESS;
            break;
        case KSRPMsgCode::NO_CODE:
            break;
        default:
            m_lastResult = KSRPRes::PROTOCOL_ERROR;
            KSRP_TRACE(function, "ERROR: %ts means of NO_CODE code is not understandable [%ts]", name,
                       KSRPRes::toString(m_lastResult));
            break;
    }
    return m_lastResult;
}

KSRPRes::E KSRPProtocol::inquiry(InquiryType type, KSRPInquiryResponse& reply) {
    const KSRPShortCommand cmd(KSRPCommandCode::INQUIRY);
    const KSRPRes::E r = sendInquiry(type, cmd, kEP0InquiryValue, reply, "INQUIRY", "inquiry");
    if (r == KSRPRes::SUCCESS && reply.msgCode() == KSRPMsgCode::INFO) CheckAndDumpInquiryResponse(reply);
    return r;
}

KSRPRes::E KSRPProtocol::extendedInquiry(InquiryType type, KSRPExtendedInquiryResponse& reply) {
    const KSRPLongCommand cmd(KSRPCommandCode::EXTENDED_INQUIRY);
    const KSRPRes::E r =
        sendInquiry(type, cmd, kEP0ExtendedInquiryValue, reply, "EXTENDED INQUIRY", "extendedInquiry");
    if (r == KSRPRes::SUCCESS && reply.msgCode() == KSRPMsgCode::INFO)
        CheckAndDumpExtendedInquiryResponse(reply);
    return r;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
