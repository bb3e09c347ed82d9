// The scan session behind KSRPSession: the job's state, the opening and closing of a job, the start
// wait, image reading, further pages and the keep-alive thread between pages.
#pragma once

#include <cstdint>
#include <mutex>

#include "Cmn/Base/SMutex.h"
#include "Cmn/Base/SThread.h"
#include "Cmn/Common/ISCallback.h"
#include "Cmn/CrALSDK/SCrALKey.h"
#include "Cmn/CrALSDK/SCrALSession.h"
#include "Cmn/KSRPSDK/IKSRPHostStart.h"
#include "Cmn/KSRPSDK/Inner/KSRPCapabilitiesReader.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "Cmn/KSRPSDK/KSRPActualParamsCalculator.h"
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

class KSRPColorReorder;

class KSRPSessionImpl {
public:
    KSRPSessionImpl(Common::SDevice& device, Common::ISCallback& callback, IKSRPHostStart& hostStart,
                    const KSRPSessionConfig& config);
    ~KSRPSessionImpl();
    KSRPSessionImpl(const KSRPSessionImpl&) = delete;
    KSRPSessionImpl& operator=(const KSRPSessionImpl&) = delete;

    KSRPRes::E getCapabilities(KSRPProtocol::InquiryType type, KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesUSBAuto(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesStandard(KSRPCapabilities& caps);
    KSRPRes::E getCapabilitiesOnEndPointZero(KSRPCapabilities& caps);

    KSRPRes::E open(const KSRPParameters& params, KSRPResponseParameters& response);
    KSRPRes::E open(const KSRPParameters& params) {
        KSRPResponseParameters response;
        return open(params, response);
    }
    KSRPRes::E getImageBlock(KSRPOutputConversionType::E type, KSRPImageBlock& block);
    KSRPRes::E getImageBlock(KSRPImageBlock& block) {
        return getImageBlock(KSRPOutputConversionType::BGR_TRIPLETS, block);
    }
    KSRPRes::E queryNextPage(bool& more);
    bool isOpened() const { return m_opened; }
    KSRPRes::E close();

    KSRPProtocol& protocol() { return m_protocol; }
    const KSRPProtocol& protocol() const { return m_protocol; }

    void setAfterAcquirePause(unsigned int ms) { m_afterAcquirePause = ms; }
    void setAfterSetParamPause(unsigned int ms) { m_afterSetParamPause = ms; }
    void setAfterSetPositionPause(unsigned int ms) { m_afterSetPositionPause = ms; }
    unsigned int getAfterAcquirePause() const { return m_afterAcquirePause; }
    unsigned int getAfterSetParamPause() const { return m_afterSetParamPause; }
    unsigned int getAfterSetPositionPause() const { return m_afterSetPositionPause; }

    // The keep-alive sends TIMEOUT PROTOCOL this often (30 s) and looks at its stop flag this often
    // (250 ms); tests shorten both.
    void setKeepAliveTiming(unsigned int intervalMs, unsigned int pollMs);

    // Internal steps, public for the session's own parts.
    void calculateScanArea(KSRPDocOrientation::E orientation, KSRPFIX& x, KSRPFIX& y, KSRPFIX& width,
                           KSRPFIX& length) const;
    uint32_t calculateCompression() const;
    static bool isDocSourceTypeCorrect(const KSRPCapabilities& caps, const KSRPParameters& params);
    KSRPRes::E checkStartFromScanner();
    KSRPRes::E insideClose();
    KSRPRes::E authenticateUser(const TKFString<char>& userId, const TKFString<char>& password,
                                KSRPAccountingMode::E mode, KSRPPermission::E permission);

    // zeroUnread: the bytes a failed read did not reach are set to 0. `progress` (may be null) hears of
    // the bytes as they arrive.
    KSRPRes::E readImageBlock(unsigned char* buffer, unsigned int size, bool zeroUnread,
                              Common::ISDeviceReadProgress* progress = nullptr);
    // `reorder` (may be null) is readied for the block once it is made, and converts it as it arrives.
    KSRPRes::E readImageBlock(KSRPImageBlockDataType::E dataType, KSRPImageBlockDataType::E uncompressedType,
                              unsigned int size, unsigned int width, unsigned int height, bool last,
                              KSRPImageBlock& block, KSRPColorReorder* reorder = nullptr);
    bool isTimeoutProtocolSupported() const;
    bool isTimeoutProtocolWorking();
    static void timeoutProtocolThreadProc(void* session);
    void waitTimeoutProtocolThread();

private:
    KSRPRes::E failOpen(KSRPRes::E result);
    KSRPRes::E sendExtendedSetWindow(KSRPDocOrientation::E orientation);
    KSRPRes::E sendSetWindow(const KSRPActualParamsCalculator& calculator, KSRPResponseParameters& response);
    bool startWaitApplies() const;
    void setDecodedBound(uint64_t askedPixels, uint64_t askedLines, bool granted, uint32_t grantedPixels,
                         uint32_t grantedLines);
    // READ IMAGE of a block that is not wanted; the bytes go through a small buffer.
    KSRPRes::E drainImageBlock(unsigned int size);
    // Largest block the window can give for a block type; 0 when the type has no bound.
    uint64_t blockSizeLimit(KSRPImageBlockDataType::E type) const;
    KSRPRes::E readAnnouncedBlock(KSRPOutputConversionType::E type, KSRPImageBlockDataType::E dataType,
                                  KSRPImageBlockDataType::E uncompressedType, unsigned int size,
                                  unsigned int width, unsigned int height, bool last, KSRPImageBlock& block);
    KSRPRes::E startKeepAlive();
    // False when the keep-alive was stopped or its command failed.
    bool keepAliveLoop();

    KSRPCapabilities m_caps;
    KSRPParameters m_params;
    KSRPProtocol m_protocol;
    KSRPCapabilitiesReader m_capsReader;
    bool m_opened;
    uint32_t m_compression;
    uint16_t m_inquiryCompressions;
    uint32_t m_lineColorData;
    SThread m_keepAliveThread;
    SMutex m_keepAliveMutex;
    bool m_keepAliveStop;
    CrALSDK::SCrALSession m_cryptoSession;
    CrALSDK::SCrALKey m_hostKey;
    CrALSDK::SCrALKey m_deviceKey;
    CrALSDK::SCrALKey m_sessionKey;
    IKSRPHostStart& m_hostStart;
    Common::ISCallback& m_callback;
    unsigned int m_afterAcquirePause;
    unsigned int m_afterSetParamPause;
    unsigned int m_afterSetPositionPause;
    KSRPSessionConfig m_config;

    Common::SDevice& m_device;
    // What SET WINDOW granted: the bound of the announced block sizes.
    uint32_t m_windowPixels;
    uint32_t m_windowLines;
    // The bound of a decoded block: the width the scanner granted (exactly, or within the protocol's
    // tolerance of the request when the reply told no sizes) and the page's lines not delivered yet.
    KSRPWindowBound m_decodedBound;
    uint32_t m_pageLinesLeft;
    unsigned int m_keepAliveInterval;
    unsigned int m_keepAlivePoll;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
