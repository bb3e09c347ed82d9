// The framework side of one scan job: the open device and the scan protocol's job session over it,
// and the one-shot capability inquiry of a handle's opening.
#pragma once

#include "Cmn/Common/ISCallback.h"
#include "Cmn/Common/ISDeviceCallback.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/KSRPSDK/KSRPSession.h"
#include "backend/session/canceler.h"

namespace SANEBackendVREX {

class IKFSession {
public:
    virtual ~IKFSession() {}
    virtual bool isOpened() = 0;
    virtual KestrinFramework::KSRPSDK::KSRPRes::E open(
        const KestrinFramework::Common::ISDeviceInfo& device,
        const KestrinFramework::KSRPSDK::KSRPParameters& params,
        KestrinFramework::KSRPSDK::KSRPResponseParameters& response) = 0;
    virtual KestrinFramework::KSRPSDK::KSRPRes::E queryNextPage(bool& more) = 0;
    // Colour blocks come with their pixels in R, G, B order.
    virtual KestrinFramework::KSRPSDK::KSRPRes::E getImageBlock(
        KestrinFramework::KSRPSDK::KSRPImageBlock& block) = 0;
    virtual KestrinFramework::KSRPSDK::KSRPRes::E close() = 0;
};

class KFSession : public IKFSession {
public:
    // The scan protocol asks it before every try of a command; false means cancel.
    class IsScannerCancelCallback : public KestrinFramework::Common::ISCallback {
    public:
        explicit IsScannerCancelCallback(const Canceler& canceler) : m_canceler(canceler) {}
        bool execute(const Parameters&) override { return !m_canceler.isCancel(); }

    private:
        const Canceler& m_canceler;
    };

    explicit KFSession(const Canceler& canceler);
    ~KFSession() override;
    KFSession(const KFSession&) = delete;
    KFSession& operator=(const KFSession&) = delete;

    bool isOpened() override;
    KestrinFramework::KSRPSDK::KSRPRes::E open(
        const KestrinFramework::Common::ISDeviceInfo& device,
        const KestrinFramework::KSRPSDK::KSRPParameters& params,
        KestrinFramework::KSRPSDK::KSRPResponseParameters& response) override;
    KestrinFramework::KSRPSDK::KSRPRes::E queryNextPage(bool& more) override;
    KestrinFramework::KSRPSDK::KSRPRes::E getImageBlock(
        KestrinFramework::KSRPSDK::KSRPImageBlock& block) override;
    KestrinFramework::KSRPSDK::KSRPRes::E close() override;

    // Opens the device for this one inquiry and closes it again.
    static KestrinFramework::KSRPSDK::KSRPRes::E getCapapbilities(
        const KestrinFramework::Common::ISDeviceInfo& device,
        KestrinFramework::KSRPSDK::KSRPCapabilities& caps);
    static KestrinFramework::KSRPSDK::KSRPRes::E getKSRPRes(KestrinFramework::Common::SDeviceRes::E result);

private:
    // The device layer asks it before every port call: a transfer whose wait a cancel cut short (it
    // ended as a time-out) ends with CANCEL; a new transfer, such as a closing ABORT, still goes out.
    class DeviceCancelCallback : public KestrinFramework::Common::ISDeviceCallback {
    public:
        explicit DeviceCancelCallback(const Canceler& canceler) : m_canceler(canceler) {}
        bool operator()(KestrinFramework::Common::SDevicePortRes::E lastResult, uint32_t, uint32_t, uint32_t,
                        uint32_t) override {
            return lastResult != KestrinFramework::Common::SDevicePortRes::TIMEOUT || !m_canceler.isCancel();
        }

    private:
        const Canceler& m_canceler;
    };

    KestrinFramework::KSRPSDK::KSRPSession* m_session;
    KestrinFramework::Common::SDevice m_device;
    IsScannerCancelCallback m_cancelCallback;
    KestrinFramework::KSRPSDK::KSRPContinueWaitHostStart m_hostStart;
    DeviceCancelCallback m_deviceCallback;
    const Canceler& m_canceler;
};

}  // namespace SANEBackendVREX
