// One scan job at a time on one scanner connection: capabilities, opening with the start wait, image
// blocks page by page, further pages, the keep-alive between pages, and closing.
#pragma once

#include "Cmn/Base/TKFString.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/KSRPSDK/IKSRPHostStart.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPImageBlock.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"
#include "Cmn/KSRPSDK/KSRPRes.h"

namespace KestrinFramework {
namespace Common {
class SDevice;
}
namespace KSRPSDK {

namespace Inner {
class KSRPSessionImpl;
}

class KSRPSession {
public:
    // The caller opens the device before the session talks to the scanner, and keeps the device,
    // the callback and the hook alive as long as the session.
    KSRPSession(Common::SDevice& device, Common::ISCallback& callback, IKSRPHostStart& hostStart,
                const KSRPSessionConfig& config);
    ~KSRPSession();
    KSRPSession(const KSRPSession&) = delete;
    KSRPSession& operator=(const KSRPSession&) = delete;

    KSRPRes::E getCapabilities(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesStandard(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesOnEndPointZero(KSRPCapabilities& caps);

    KSRPRes::E open(const KSRPParameters& params, KSRPResponseParameters& response);
    KSRPRes::E open(const KSRPParameters& params);
    // Colour in BGR order.
    KSRPRes::E getImageBlock(KSRPImageBlock& block);
    KSRPRes::E getImageBlock(KSRPOutputConversionType::E type, KSRPImageBlock& block);
    KSRPRes::E queryNextPage(bool& more);
    bool isOpened() const;
    KSRPRes::E close();

    KSRPRes::E authenticateUser(const TKFString<char>& userId, const TKFString<char>& password,
                                KSRPAccountingMode::E mode, KSRPPermission::E permission);

    void setCmdTimeout(unsigned int ms);
    void setCmdWaitTimeout(unsigned int ms);
    void setCmdRetryDelay(unsigned int ms);
    void setReadCmdWaitTimeout(unsigned int ms);
    void setReadCmdRetryDelay(unsigned int ms);
    unsigned int getCmdTimeout() const;
    unsigned int getCmdWaitTimeout() const;
    unsigned int getCmdRetryDelay() const;
    unsigned int getReadCmdWaitTimeout() const;
    unsigned int getReadCmdRetryDelay() const;

    // Pauses of the next open; a close whose ABORT succeeds sets them back to 0.
    void setAfterAcquirePause(unsigned int ms);
    void setAfterSetParamPause(unsigned int ms);
    void setAfterSetPositionPause(unsigned int ms);
    unsigned int getAfterAcquirePause() const;
    unsigned int getAfterSetParamPause() const;
    unsigned int getAfterSetPositionPause() const;

private:
    Inner::KSRPSessionImpl* m_impl;
};

}  // namespace KSRPSDK
}  // namespace KestrinFramework
