#include "backend/session/kfsession.h"

#include "backend/utils/backendlog.h"

using namespace KestrinFramework;
using KestrinFramework::KSRPSDK::KSRPRes;

#define KFS_LOG(level, ...) VREX_LOG("session/kfsession", level, __VA_ARGS__)

namespace SANEBackendVREX {

namespace {

// Ignore no inquiry features; read again a block that is not the last and carries no data.
KSRPSDK::KSRPSessionConfig SessionConfig() {
    return KSRPSDK::KSRPSessionConfig(false, true);
}

}  // namespace

KFSession::KFSession(const Canceler& canceler)
    : m_session(nullptr), m_cancelCallback(canceler), m_deviceCallback(canceler), m_canceler(canceler) {}

KFSession::~KFSession() {
    close();
}

bool KFSession::isOpened() {
    return m_session != nullptr && m_session->isOpened();
}

KSRPRes::E KFSession::open(const Common::ISDeviceInfo& device, const KSRPSDK::KSRPParameters& params,
                           KSRPSDK::KSRPResponseParameters& response) {
    if (m_session != nullptr) close();
    const Common::SDeviceRes::E opened = m_device.open(device);
    if (opened != Common::SDeviceRes::SUCCESS) {
        KFS_LOG(1, "[open_device] Can't open device error: %s", Common::SDeviceRes::toString(opened));
        return getKSRPRes(opened);
    }
    // A cancel ends a port wait at its next look at the flag, not after the port's time-out.
    m_device.setCallback(&m_deviceCallback);
    m_device.setInterruptFlag(m_canceler.flag());
    m_session = new KSRPSDK::KSRPSession(m_device, m_cancelCallback, m_hostStart, SessionConfig());
    const KSRPRes::E result = m_session->open(params, response);
    if (result != KSRPRes::SUCCESS) {
        KFS_LOG(4, "[open] m_session->open() return: %s", KSRPRes::toString(result));
        m_device.setErrorRetryCount(0);
        m_device.close();
        return result;
    }
    return KSRPRes::SUCCESS;
}

KSRPRes::E KFSession::queryNextPage(bool& more) {
    if (m_session == nullptr) return KSRPRes::CANCEL;
    return m_session->queryNextPage(more);
}

KSRPRes::E KFSession::getImageBlock(KSRPSDK::KSRPImageBlock& block) {
    if (m_session == nullptr) return KSRPRes::CANCEL;
    // Colour comes in the front end's order straight from the session: no second swap after it.
    return m_session->getImageBlock(KSRPSDK::KSRPOutputConversionType::RGB_TRIPLETS, block);
}

KSRPRes::E KFSession::close() {
    if (m_session == nullptr) return KSRPRes::CANCEL;
    // After a cancel the abort and release still go out; a scanner that no longer answers them is given
    // the waits' grace only, not their whole time-outs.
    const KSRPRes::E result = m_session->close();
    delete m_session;
    m_session = nullptr;
    m_device.setErrorRetryCount(0);
    m_device.close();
    return result;
}

KSRPRes::E KFSession::getCapapbilities(const Common::ISDeviceInfo& device, KSRPSDK::KSRPCapabilities& caps) {
    Common::SDevice local;
    const Common::SDeviceRes::E opened = local.open(device);
    if (opened != Common::SDeviceRes::SUCCESS) {
        KFS_LOG(4, "Can't open device error: %s", Common::SDeviceRes::toString(opened));
        return getKSRPRes(opened);
    }
    Common::SEmptyCallback never;
    KSRPSDK::KSRPContinueWaitHostStart hostStart;
    KSRPRes::E result;
    {
        KSRPSDK::KSRPSession session(local, never, hostStart, SessionConfig());
        result = session.getCapabilities(caps);
        if (result != KSRPRes::SUCCESS) {
            KFS_LOG(4, "session.getCapabilities() return: %s; try getCapabilitiesStandard()",
                    KSRPRes::toString(result));
            result = session.getCapabilitiesStandard(caps);
        }
        session.close();
    }
    local.close();
    return result;
}

KSRPRes::E KFSession::getKSRPRes(Common::SDeviceRes::E result) {
    switch (result) {
        case Common::SDeviceRes::SUCCESS:
            return KSRPRes::SUCCESS;
        case Common::SDeviceRes::UNKNOWN:
        case Common::SDeviceRes::MISUSE:
        case Common::SDeviceRes::NOT_SUPPORTED:
            return KSRPRes::UNKNOWN_ERROR;
        case Common::SDeviceRes::ACCESS_ERROR:
            return KSRPRes::DEVICE_ACCESS_ERROR;
        case Common::SDeviceRes::TIMEOUT:
            return KSRPRes::DEVICE_TIMEOUT;
        case Common::SDeviceRes::IO_ERROR:
            return KSRPRes::DEVICE_IO_ERROR;
        case Common::SDeviceRes::CANCEL:
            return KSRPRes::CANCEL;
    }
    return KSRPRes::DEVICE_IO_ERROR;
}

}  // namespace SANEBackendVREX
