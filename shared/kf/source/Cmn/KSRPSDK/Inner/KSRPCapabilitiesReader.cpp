/*
 * Runs the one or two inquiry exchanges a capability read needs and hands their decoded replies to
 * KSRPCapabilitiesBuilder. The public variants differ only in the transport they pass to
 * getCapabilities, which uses it for both exchanges. The caller's record and the two cached
 * INQUIRY fields change together, and only after everything succeeded.
 */
#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesReader.h"

#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesBuilder.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

KSRPCapabilitiesReader::KSRPCapabilitiesReader(KSRPProtocol& protocol, const KSRPSessionConfig& config)
    : m_protocol(protocol),
      m_ignoreAdditionals(config.ignoreAdditionals),
      m_inquiryCompressions(0),
      m_colorStructure(0) {}

KSRPRes::E KSRPCapabilitiesReader::getCapabilities(KSRPProtocol::InquiryType type, KSRPCapabilities& caps) {
    static const char kFunction[] = "getCapabilities";
    KSRPInquiryResponse inquiry;
    const KSRPRes::E result = m_protocol.inquiry(type, inquiry);
    if (result != KSRPRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: KSRPSessionImpl::getCapabilities: inquiry call failed");
        return m_protocol.getResult();
    }

    // Fill a copy, so that a failed EXTENDED INQUIRY leaves the caller's record untouched.
    KSRPCapabilities filled(caps);
    // This must come before the extended exchange, since it sets the flag that decides whether to
    // send it; if it is not sent, Build works from the default-constructed reply.
    KSRPCapabilitiesBuilder::ApplyAdditionals(inquiry, m_ignoreAdditionals, filled);
    KSRPExtendedInquiryResponse extended;
    if (filled.extendedInquiry && m_protocol.extendedInquiry(type, extended) != KSRPRes::SUCCESS) {
        KSRP_TRACE(kFunction, "[ERROR]: KSRPSessionImpl::getCapabilities: extended inquiry call failed");
        return m_protocol.getResult();
    }
    KSRPCapabilitiesBuilder::Build(inquiry, extended, filled);
    caps = filled;

    m_inquiryCompressions = inquiry.compressions();
    m_colorStructure = inquiry.colorStructure();
    return result;
}

KSRPRes::E KSRPCapabilitiesReader::getCapabilitiesUSBAuto(KSRPCapabilities& caps) {
    const KSRPRes::E result = getCapabilities(KSRPProtocol::EP0, caps);
    // Only NOT_SUPPORTED leads to the second transport; a cancel or any other failure goes back to
    // the caller at once.
    if (result != KSRPRes::NOT_SUPPORTED) return result;
    return getCapabilities(KSRPProtocol::STANDARD, caps);
}

KSRPRes::E KSRPCapabilitiesReader::getCapabilitiesStandard(KSRPCapabilities& caps) {
    return getCapabilities(KSRPProtocol::STANDARD, caps);
}

KSRPRes::E KSRPCapabilitiesReader::getCapabilitiesOnEndPointZero(KSRPCapabilities& caps) {
    return getCapabilities(KSRPProtocol::EP0, caps);
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
