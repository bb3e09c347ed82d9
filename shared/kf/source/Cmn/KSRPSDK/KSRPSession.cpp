/*
 * Passes the calls of a scan job on to a KSRPSessionImpl that the session owns. If that object
 * could not be allocated, the session still exists: job calls answer UNKNOWN_ERROR, isOpened() is
 * false, setters do nothing and getters return fixed values. Command timings are kept by the
 * implementation's protocol object, the three pauses by the implementation itself.
 */
#include "Cmn/KSRPSDK/KSRPSession.h"

#include <new>

#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"

namespace KestrinFramework {
namespace KSRPSDK {

namespace {
// In milliseconds, and returned only when there is no implementation. Changing these values does
// not change the timing of a working session.
const unsigned int kDefaultCmdTimeout = 5000;
const unsigned int kDefaultCmdWaitTimeout = 30000;
const unsigned int kDefaultCmdRetryDelay = 100;
const unsigned int kDefaultReadCmdWaitTimeout = 60000;
const unsigned int kDefaultReadCmdRetryDelay = 100;
}  // namespace

// The nothrow form turns a failed allocation into a null m_impl, which the other methods test for.
KSRPSession::KSRPSession(Common::SDevice& device, Common::ISCallback& callback, IKSRPHostStart& hostStart,
                         const KSRPSessionConfig& config)
    : m_impl(new (std::nothrow) Inner::KSRPSessionImpl(device, callback, hostStart, config)) {}

KSRPSession::~KSRPSession() {
    // Closes the job while the implementation still exists. The result is dropped, so a caller who
    // needs it must call close() first.
    close();
    delete m_impl;
}

KSRPRes::E KSRPSession::getCapabilities(KSRPCapabilities& caps) {
    // Uses the implementation's getCapabilitiesUSBAuto; the two methods below go to their own
    // counterparts instead.
    return m_impl ? m_impl->getCapabilitiesUSBAuto(caps) : KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPSession::getCapabilitiesStandard(KSRPCapabilities& caps) {
    return m_impl ? m_impl->getCapabilitiesStandard(caps) : KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPSession::getCapabilitiesOnEndPointZero(KSRPCapabilities& caps) {
    return m_impl ? m_impl->getCapabilitiesOnEndPointZero(caps) : KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPSession::open(const KSRPParameters& params, KSRPResponseParameters& response) {
    return m_impl ? m_impl->open(params, response) : KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPSession::open(const KSRPParameters& params) {
    // The response is discarded; a caller who needs its values must use the other overload.
    KSRPResponseParameters response;
    return open(params, response);
}

KSRPRes::E KSRPSession::getImageBlock(KSRPImageBlock& block) {
    return getImageBlock(KSRPOutputConversionType::BGR_TRIPLETS, block);
}

KSRPRes::E KSRPSession::getImageBlock(KSRPOutputConversionType::E type, KSRPImageBlock& block) {
    return m_impl ? m_impl->getImageBlock(type, block) : KSRPRes::UNKNOWN_ERROR;
}

KSRPRes::E KSRPSession::queryNextPage(bool& more) {
    return m_impl ? m_impl->queryNextPage(more) : KSRPRes::UNKNOWN_ERROR;
}

bool KSRPSession::isOpened() const {
    // The null test comes first, so a session without an implementation simply reads as not open.
    return m_impl && m_impl->isOpened();
}

KSRPRes::E KSRPSession::close() {
    return m_impl ? m_impl->close() : KSRPRes::UNKNOWN_ERROR;
}

// The arguments are ignored and the scanner is not contacted. The user id and password of a scan
// job are fields of KSRPParameters.
KSRPRes::E KSRPSession::authenticateUser(const TKFString<char>&, const TKFString<char>&,
                                         KSRPAccountingMode::E, KSRPPermission::E) {
    return KSRPRes::NOT_SUPPORTED;
}

void KSRPSession::setCmdTimeout(unsigned int ms) {
    // Without an implementation the value is lost: after setting 8000, getCmdTimeout() still
    // returns 5000.
    if (m_impl) m_impl->protocol().setCmdTimeout(ms);
}
void KSRPSession::setCmdWaitTimeout(unsigned int ms) {
    if (m_impl) m_impl->protocol().setCmdWaitTimeout(ms);
}
void KSRPSession::setCmdRetryDelay(unsigned int ms) {
    if (m_impl) m_impl->protocol().setCmdRetryDelay(ms);
}
void KSRPSession::setReadCmdWaitTimeout(unsigned int ms) {
    if (m_impl) m_impl->protocol().setReadCmdWaitTimeout(ms);
}
void KSRPSession::setReadCmdRetryDelay(unsigned int ms) {
    if (m_impl) m_impl->protocol().setReadCmdRetryDelay(ms);
}
unsigned int KSRPSession::getCmdTimeout() const {
    return m_impl ? m_impl->protocol().getCmdTimeout() : kDefaultCmdTimeout;
}
unsigned int KSRPSession::getCmdWaitTimeout() const {
    return m_impl ? m_impl->protocol().getCmdWaitTimeout() : kDefaultCmdWaitTimeout;
}
unsigned int KSRPSession::getCmdRetryDelay() const {
    return m_impl ? m_impl->protocol().getCmdRetryDelay() : kDefaultCmdRetryDelay;
}
unsigned int KSRPSession::getReadCmdWaitTimeout() const {
    return m_impl ? m_impl->protocol().getReadCmdWaitTimeout() : kDefaultReadCmdWaitTimeout;
}
unsigned int KSRPSession::getReadCmdRetryDelay() const {
    return m_impl ? m_impl->protocol().getReadCmdRetryDelay() : kDefaultReadCmdRetryDelay;
}

void KSRPSession::setAfterAcquirePause(unsigned int ms) {
    // Unlike the command timings, the pauses are held by the implementation, not by its protocol
    // object.
    if (m_impl) m_impl->setAfterAcquirePause(ms);
}
void KSRPSession::setAfterSetParamPause(unsigned int ms) {
    if (m_impl) m_impl->setAfterSetParamPause(ms);
}
void KSRPSession::setAfterSetPositionPause(unsigned int ms) {
    if (m_impl) m_impl->setAfterSetPositionPause(ms);
}
unsigned int KSRPSession::getAfterAcquirePause() const {
    // 0 is also what the pauses return to after a close whose ABORT succeeds.
    return m_impl ? m_impl->getAfterAcquirePause() : 0;
}
unsigned int KSRPSession::getAfterSetParamPause() const {
    return m_impl ? m_impl->getAfterSetParamPause() : 0;
}
unsigned int KSRPSession::getAfterSetPositionPause() const {
    return m_impl ? m_impl->getAfterSetPositionPause() : 0;
}

}  // namespace KSRPSDK
}  // namespace KestrinFramework
