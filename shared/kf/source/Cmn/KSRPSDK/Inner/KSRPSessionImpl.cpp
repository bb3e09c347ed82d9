/*
 * Opens, configures and closes a scan session and sets up the state that image reading depends on.
 * open queries the capabilities, reserves the scanner, checks the source, waits for a start event
 * where one applies and sends the window; the reply fixes the compression, the window size and the
 * bound for decoded blocks. A failure after the reservation goes through failOpen, which releases
 * the scanner. The keep-alive shares the connection, so it is stopped before inquiries and before
 * closing. m_opened is set by open's last step and cleared by insideClose.
 */
#include "Cmn/KSRPSDK/Inner/KSRPSessionImpl.h"

#include <algorithm>
#include <cstdint>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Common/SDevice.h"
#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/KSRPSDK/Inner/KSRPSessionLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"
#include "Cmn/KSRPSDK/KSRPActualParamsCalculator.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

const unsigned int kDefaultStartWaitSeconds = 300;
const unsigned int kKeepAliveIntervalMs = 30000;
const unsigned int kKeepAlivePollMs = 250;

const Logger::SLogger& OpenFailureLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KSRPSDK");
    return logger;
}

uint8_t CompositionCode(KSRPParamImageComposition::E composition) {
    switch (composition) {
        case KSRPParamImageComposition::LINEART:
            return KSRPSetWndCommand::LINEART;
        case KSRPParamImageComposition::HALF_TONE:
            return KSRPSetWndCommand::HALF_TONE;
        case KSRPParamImageComposition::GRAY:
            return KSRPSetWndCommand::GRAY;
        default:
            return KSRPSetWndCommand::RGB;
    }
}

uint8_t SourceCode(KSRPParamSourceType::E source) {
    switch (source) {
        case KSRPParamSourceType::ADF:
            return KSRPSetWndCommand::ADF;
        case KSRPParamSourceType::DUPLEX_SHORT_EDGE:
            return KSRPSetWndCommand::DUPLEX_SHORT_EDGE;
        case KSRPParamSourceType::DUPLEX_LONG_EDGE:
            return KSRPSetWndCommand::DUPLEX_LONG_EDGE;
        case KSRPParamSourceType::AUTO:
            return KSRPSetWndCommand::AUTO;
        default:
            return KSRPSetWndCommand::FLATBED;
    }
}

// Packs the options into one byte: bit 0 quality, bits 1-2 colour management, bits 3 to 5
// background removal, descreen and fringe removal, bits 6-7 the firmware image mode. Quality 1,
// colour management 2 and image mode 3 give 0x01 + 0x04 + 0xC0 = 0xC5. The range checks keep a
// larger value from spilling into neighbouring bits; such a value is left out.
uint8_t ImageOptions(const KSRPParameters& p) {
    uint8_t options = p.quality == 1 ? 0x01 : 0x00;
    if (p.colorManagement >= 1 && p.colorManagement <= 3) options |= uint8_t(p.colorManagement << 1);
    if (p.backgroundRemoval == 1) options |= 0x08;
    if (p.descreen == 1) options |= 0x10;
    if (p.fringeRemoval == 1) options |= 0x20;
    if (p.firmwareImageMode >= 1 && p.firmwareImageMode <= 3) options |= uint8_t(p.firmwareImageMode << 6);
    return options;
}

}  // namespace

// The window sizes and decoding bounds stay 0 until open has the SET WINDOW reply. A callback
// already set on the device is only warned about, not removed.
KSRPSessionImpl::KSRPSessionImpl(Common::SDevice& device, Common::ISCallback& callback,
                                 IKSRPHostStart& hostStart, const KSRPSessionConfig& config)
    : m_protocol(device, callback),
      m_capsReader(m_protocol, config),
      m_opened(false),
      m_compression(0),
      m_inquiryCompressions(0),
      m_lineColorData(0),
      m_keepAliveThread(false),
      m_keepAliveStop(true),
      m_hostStart(hostStart),
      m_callback(callback),
      m_afterAcquirePause(0),
      m_afterSetParamPause(0),
      m_afterSetPositionPause(0),
      m_config(config),
      m_device(device),
      m_windowPixels(0),
      m_windowLines(0),
      m_decodedBound{0, 0, 0},
      m_pageLinesLeft(0),
      m_keepAliveInterval(kKeepAliveIntervalMs),
      m_keepAlivePoll(kKeepAlivePollMs) {
    if (device.getCallback() != nullptr)
        KSRP_SESSION_LOG(
            0, "KSRPSessionImpl",
            "[ERROR]: KSRPSessionImpl::KSRPSessionImpl: device callback is set, I/O operations could be "
            "interrupted which can result in device having bad state");
}

KSRPSessionImpl::~KSRPSessionImpl() {
    if (m_opened) close();
    // A keep-alive left by a failed close must not outlive the session.
    waitTimeoutProtocolThread();
}

void KSRPSessionImpl::setKeepAliveTiming(unsigned int intervalMs, unsigned int pollMs) {
    m_keepAliveInterval = intervalMs;
    m_keepAlivePoll = pollMs == 0 ? 1 : pollMs;
}

// The compressions and the colour layout are copied even after a failed inquiry.
// calculateCompression and getImageBlock use them later, so a new inquiry also changes how later
// blocks are read.
KSRPRes::E KSRPSessionImpl::getCapabilities(KSRPProtocol::InquiryType type, KSRPCapabilities& caps) {
    // The keep-alive shares the connection: it must not send while the inquiries do.
    waitTimeoutProtocolThread();
    const KSRPRes::E r = m_capsReader.getCapabilities(type, caps);
    m_inquiryCompressions = m_capsReader.inquiryCompressions();
    m_lineColorData = m_capsReader.colorStructure();
    return r;
}

// Only NOT_SUPPORTED leads to the second attempt; any other failure on endpoint zero is returned
// as it is.
KSRPRes::E KSRPSessionImpl::getCapabilitiesUSBAuto(KSRPCapabilities& caps) {
    const KSRPRes::E r = getCapabilities(KSRPProtocol::EP0, caps);
    return r == KSRPRes::NOT_SUPPORTED ? getCapabilities(KSRPProtocol::STANDARD, caps) : r;
}

KSRPRes::E KSRPSessionImpl::getCapabilitiesStandard(KSRPCapabilities& caps) {
    return getCapabilities(KSRPProtocol::STANDARD, caps);
}

KSRPRes::E KSRPSessionImpl::getCapabilitiesOnEndPointZero(KSRPCapabilities& caps) {
    return getCapabilities(KSRPProtocol::EP0, caps);
}

// sourceTypes is a bit mask. Any of its three lowest bits is enough for the flatbed, while the
// feeder and both duplex kinds need a bit of their own. AUTO passes without a look at the mask.
bool KSRPSessionImpl::isDocSourceTypeCorrect(const KSRPCapabilities& caps, const KSRPParameters& params) {
    switch (params.documentSource) {
        case KSRPParamSourceType::FLATBED:
            return (caps.sourceTypes & 0x07) != 0;
        case KSRPParamSourceType::ADF:
            return (caps.sourceTypes & 0x08) != 0;
        case KSRPParamSourceType::DUPLEX_SHORT_EDGE:
            return (caps.sourceTypes & 0x10) != 0;
        case KSRPParamSourceType::DUPLEX_LONG_EDGE:
            return (caps.sourceTypes & 0x20) != 0;
        case KSRPParamSourceType::AUTO:
            return true;
        default:
            return false;
    }
}

// Picks the compression to ask for; sendSetWindow later replaces it with the one the scanner
// grants. Bit 4 of the inquiry mask (0x10) allows code 4 for one-bit images, and bit 6 (0x40)
// allows code 6 for gray and colour. Without the bit, raw data is requested with code 0.
uint32_t KSRPSessionImpl::calculateCompression() const {
    switch (m_params.imageComposition) {
        case KSRPParamImageComposition::LINEART:
        case KSRPParamImageComposition::HALF_TONE:
            return (m_inquiryCompressions & 0x10) ? 4 : 0;
        case KSRPParamImageComposition::GRAY:
        case KSRPParamImageComposition::RGB:
            return (m_inquiryCompressions & 0x40) ? 6 : 0;
        default:
            return 0;
    }
}

KSRPRes::E KSRPSessionImpl::authenticateUser(const TKFString<char>&, const TKFString<char>&,
                                             KSRPAccountingMode::E, KSRPPermission::E) {
    // Without the crypto layer there is nothing to authenticate with.
    if (!CrALSDK::SCrAL::IsEnabled() || !m_caps.authentication) return KSRPRes::SUCCESS;
    return KSRPRes::NOT_SUPPORTED;
}

// Meant for failures after reserve has succeeded. The results of abort and release are dropped, so
// the caller sees what went wrong first.
KSRPRes::E KSRPSessionImpl::failOpen(KSRPRes::E result) {
    m_protocol.abort();
    m_protocol.release();
    KSRP_LOG_TO(OpenFailureLogger(), 3, "open", "KSRPSession: Session is not opened due to error '%ts'",
                KSRPRes::toString(result));
    return result;
}

// The order matters: the capabilities come first because the source check, the start wait and the
// window depend on them, and the scanner is reserved before it is configured. A failure up to the
// reservation returns directly, without failOpen.
KSRPRes::E KSRPSessionImpl::open(const KSRPParameters& params, KSRPResponseParameters& response) {
    if (m_opened) return KSRPRes::INVALID_PARAMETER;
    // The session's own m_params may be passed in; copying them onto themselves is skipped.
    if (&params != &m_params) m_params = params;
    if (getCapabilitiesUSBAuto(m_caps) != KSRPRes::SUCCESS) return m_protocol.getResult();
    if (m_protocol.reserve() != KSRPRes::SUCCESS) return m_protocol.getResult();
    SThread::Sleep(m_afterAcquirePause);

    if (!isDocSourceTypeCorrect(m_caps, m_params)) {
        KSRP_SESSION_LOG(4, "open", "Doc Source Type is not supported by the scanner");
        return failOpen(KSRPRes::INVALID_PARAMETER);
    }
    KSRPRes::E r =
        authenticateUser(m_params.userId, m_params.password, m_params.accountingMode, m_params.permission);
    if (r != KSRPRes::SUCCESS) return failOpen(r);
    r = checkStartFromScanner();
    if (r != KSRPRes::SUCCESS) return failOpen(r);

    KSRPActualParamsCalculator calculator;
    if (!calculator.init(m_caps, m_params)) {
        KSRP_SESSION_LOG(4, "open", "Cannot scan with desired parameters");
        return failOpen(KSRPRes::INVALID_PARAMETER);
    }
    if (m_caps.extendedSetWindow) {
        r = sendExtendedSetWindow(calculator.docOrientation);
        if (r != KSRPRes::SUCCESS) return failOpen(r);
    }
    r = sendSetWindow(calculator, response);
    if (r != KSRPRes::SUCCESS) return failOpen(r);
    SThread::Sleep(m_afterSetParamPause);

    if (m_params.useObjectPosition) {
        r = m_protocol.objectPos();
        if (r != KSRPRes::SUCCESS) return failOpen(r);
        SThread::Sleep(m_afterSetPositionPause);
    }
    response.rotateImageOnHost = calculator.rotateImageOnHost;
    // Set only now: until here close answers INVALID_PARAMETER, and failures are cleaned up by
    // failOpen.
    m_opened = true;
    return KSRPRes::SUCCESS;
}

// The timeout protocol and DRQM are switched on only if both requested and announced by the
// scanner. A DRQM request that cannot be met is logged, and open goes on without it.
KSRPRes::E KSRPSessionImpl::sendExtendedSetWindow(KSRPDocOrientation::E orientation) {
    KSRPExtendedSetWndCommand cmd;
    cmd.setTimeoutProtocol(m_params.timeoutProtocol && m_caps.timeoutProtocol);
    cmd.setOrientation(orientation == KSRPDocOrientation::UPRIGHT ? 1 : 0);
    cmd.setScanRawMode(uint8_t(m_params.scanRawMode & 0xFF));
    if (m_params.drqmMode && !m_caps.drqmModeSupport)
        KSRP_SESSION_LOG(3, "open", "DRQM mode is not supported");
    cmd.setDrqmMode(m_params.drqmMode && m_caps.drqmModeSupport);
    return m_protocol.extendedSetParameters(cmd);
}

KSRPRes::E KSRPSessionImpl::sendSetWindow(const KSRPActualParamsCalculator& calculator,
                                          KSRPResponseParameters& response) {
    KSRPFIX x, y, width, length;
    calculateScanArea(calculator.docOrientation, x, y, width, length);
    m_compression = calculateCompression();

    const unsigned int xdpi = calculator.actualXResolution;
    const unsigned int ydpi = calculator.actualYResolution;
    KSRPSetWndCommand cmd;
    // These sizes are in 1/1200 inch, which is why the pixel counts below are divided by 1200.
    cmd.setWindowSize(width.toBu(), length.toBu());
    cmd.setResolutionCodes(KSRPWindowResolution::CodeOf(xdpi), KSRPWindowResolution::CodeOf(ydpi));
    cmd.setOffset(x, y);
    cmd.setImageComposition(CompositionCode(m_params.imageComposition));
    cmd.setCompression(uint8_t(m_compression));
    cmd.setImageOptions(ImageOptions(m_params));
    const unsigned int level = m_params.brightness;
    // Both forms round to the nearest step: level 100 gives (100 + 10) / 20 + 16 = 21 with
    // extended brightness and (100 + 25) / 50 = 2 without.
    cmd.setBrightness(uint8_t(m_caps.extendedBrightness ? (level + 10) / 20 + 16 : (level + 25) / 50));
    cmd.setDocumentSource(SourceCode(m_params.documentSource));
    cmd.setPageCount(m_caps.pageCount ? m_params.pageCount : 0);

    KSRPSetWndResponse reply;
    const KSRPRes::E r = m_protocol.setParameters(cmd, reply);
    if (r != KSRPRes::SUCCESS) return r;

    if (reply.compression() > KSRPCompression::JPEG_LOSSY && (m_inquiryCompressions & 0x01) != 0) {
        // Taking the blocks for raw data would report a garbage image as a good one.
        KSRP_SESSION_LOG(4, "open", "KSRPSession::open: unknown compression (%u) in the SET WINDOW reply",
                         unsigned(reply.compression()));
        return KSRPRes::PROTOCOL_ERROR;
    }
    // A compression the protocol does not know is kept as 7: every block of the job is then refused.
    m_compression = std::min<uint32_t>(reply.compression(), KSRPCompression::UNSUPPORTED);
    // The blocks of the page hold no more than the window: what the scanner granted, or what was asked
    // for when the reply carries no sizes.
    const uint64_t askedPixels = (uint64_t(cmd.windowWidth()) * xdpi + 1199) / 1200;
    // Adding 1199 rounds up, so a partly covered line counts in full: a height of 14001 at 300 dpi
    // is 3500.25 lines and becomes 3501.
    const uint64_t askedLines = (uint64_t(cmd.windowHeight()) * ydpi + 1199) / 1200;
    const bool sizes =
        reply.msgCode() == KSRPMsgCode::PARAMS || reply.msgCode() == KSRPMsgCode::PARAMS_PREVIEW;
    // The larger of the asked and the granted count is kept, so a smaller grant does not tighten
    // the block size limit. setDecodedBound, in contrast, goes by the granted sizes alone when
    // there are any.
    m_windowPixels = uint32_t(std::max<uint64_t>(askedPixels, sizes ? reply.horizontalPixels() : 0));
    m_windowLines = uint32_t(std::max<uint64_t>(askedLines, sizes ? reply.verticalPixels() : 0));
    setDecodedBound(askedPixels, askedLines, sizes, reply.horizontalPixels(), reply.verticalPixels());

    response.sensorVendorId = reply.sensorVendorId();
    response.xResolution = xdpi;
    response.yResolution = ydpi;
    response.documentSource = m_params.documentSource;
    // With AUTO the reply tells which source was taken; a code other than 0 or 1 leaves AUTO in
    // the response.
    if (m_params.documentSource == KSRPParamSourceType::AUTO) {
        if (reply.documentSource() == 0)
            response.documentSource = KSRPParamSourceType::FLATBED;
        else if (reply.documentSource() == 1)
            response.documentSource = KSRPParamSourceType::ADF;
    }
    return KSRPRes::SUCCESS;
}

// Granted sizes fix the width exactly and cap the lines. Without them, 2550 asked pixels allow
// widths from 2500 to 2601, and 3300 asked lines allow 3366 at most. clamp stops a large 64-bit
// value from wrapping to a small one. m_pageLinesLeft starts at the new line count, ready for the
// first page.
void KSRPSessionImpl::setDecodedBound(uint64_t askedPixels, uint64_t askedLines, bool granted,
                                      uint32_t grantedPixels, uint32_t grantedLines) {
    const auto clamp = [](uint64_t v) { return uint32_t(std::min<uint64_t>(v, UINT32_MAX)); };
    if (granted) {
        m_decodedBound = {grantedPixels, grantedPixels, grantedLines};
    } else {
        // Without sizes in the reply the scanner rounds the request its own way: within the 2 % that
        // SET WINDOW allows between a granted and an expected count.
        m_decodedBound = {clamp((askedPixels * 100 + 101) / 102), clamp(askedPixels + askedPixels / 50),
                          clamp(askedLines + askedLines / 50)};
    }
    m_pageLinesLeft = m_decodedBound.maxLines;
}

// A wish for either kind of wait counts only if the scanner announces the matching ability.
bool KSRPSessionImpl::startWaitApplies() const {
    return (m_params.startFromScanner && m_caps.startFromScanner) ||
           (m_params.anotherPageStart && m_caps.supportAnotherPage);
}

// Polls until a start event, an error, a cancel or the end of the time window, and succeeds at
// once when no wait applies. Each round asks the user's callback, then the host, and sends CHECK
// START EVENT last; only STATUS_BUSY leads to another round. A timeout of 0 stands for 300
// seconds.
KSRPRes::E KSRPSessionImpl::checkStartFromScanner() {
    if (!startWaitApplies()) return KSRPRes::SUCCESS;
    const unsigned int seconds =
        m_params.startFromScannerTimeout ? m_params.startFromScannerTimeout : kDefaultStartWaitSeconds;
    const uint64_t window = uint64_t(seconds) * 1000;
    KSRPCheckStartEventCommand cmd;
    cmd.setWaitSeconds(uint16_t(seconds));
    cmd.setStartMode(m_params.autoStartFirstPage ? 1 : 0);
    cmd.setStartNow(false);
    const bool askCallback = !Common::SEmptyCallback::IsEmpty(m_callback);
    SElapser timer;
    for (;;) {
        const uint64_t elapsed = timer.elapsed();
        if (elapsed >= window) return KSRPRes::TIMEOUT;
        if (askCallback) {
            const Common::ISCallback::Parameters p = {0, elapsed, window};
            if (!m_callback.execute(p)) return KSRPRes::CANCEL;
        }
        // Whole seconds, rounded down: 1500 ms into a wait of 300 s, the host is told 298.
        const unsigned int left = unsigned((window - elapsed) / 1000);
        // cmd lives across the rounds, so a start ordered by answer 0 stays set until answer 2
        // withdraws it. An unlisted answer leaves it unchanged.
        switch (m_hostStart.execute(left)) {
            case 1: {
                KSRP_SESSION_LOG(0, "checkStartFromScanner",
                                 "WARNING: CHECK START EVENT canceled by application");
                // close would refuse here during open, because m_opened is still false. An error
                // from closing takes precedence over CANCEL.
                const KSRPRes::E closed = insideClose();
                return closed != KSRPRes::SUCCESS ? closed : KSRPRes::CANCEL;
            }
            case 2:
                KSRP_SESSION_LOG(0, "checkStartFromScanner",
                                 "WARNING: CHECK START EVENT continue wait by application");
                cmd.setStartNow(false);
                break;
            case 0:
                KSRP_SESSION_LOG(0, "checkStartFromScanner",
                                 "WARNING: CHECK START EVENT started scan by application");
                cmd.setStartNow(true);
                break;
            default:
                break;
        }
        unsigned short code = 0;
        const KSRPRes::E r = m_protocol.checkStartEvent(cmd, code);
        if (r != KSRPRes::STATUS_BUSY) return r;
        SThread::Sleep(m_protocol.getCmdRetryDelay());
    }
}

KSRPRes::E KSRPSessionImpl::close() {
    if (!m_opened) return KSRPRes::INVALID_PARAMETER;
    return insideClose();
}

// Closes without the m_opened check, for close and for a cancelled start wait. The keep-alive must
// end first, since its commands would mix with abort and release on the same connection.
KSRPRes::E KSRPSessionImpl::insideClose() {
    waitTimeoutProtocolThread();
    const KSRPRes::E aborted = m_protocol.abort();
    // Sent even after a failed abort, so that the scanner is still asked to drop the reservation;
    // the abort's error is then the one returned.
    const KSRPRes::E released = m_protocol.release();
    m_opened = false;
    if (aborted != KSRPRes::SUCCESS) return aborted;
    m_compression = 0;
    m_lineColorData = 0;
    {
        std::lock_guard<SMutex> lock(m_keepAliveMutex);
        m_keepAliveStop = true;
    }
    m_cryptoSession.close();
    m_hostKey.close();
    m_deviceKey.close();
    m_sessionKey.close();
    m_afterAcquirePause = 0;
    m_afterSetParamPause = 0;
    m_afterSetPositionPause = 0;
    return released;
}

// Fits the requested area into what the scanner can cover. If the orientations of scanner and
// document differ, the scanner's width and length change places. Offsets and sizes past the edge
// are cut without an error, so the window can come out smaller than asked, even empty.
void KSRPSessionImpl::calculateScanArea(KSRPDocOrientation::E orientation, KSRPFIX& outX, KSRPFIX& outY,
                                        KSRPFIX& outWidth, KSRPFIX& outLength) const {
    const bool agree = (m_caps.scannerOrientation == KSRPDocOrientation::UPRIGHT) ==
                       (orientation == KSRPDocOrientation::UPRIGHT);
    // With no document loaded the flatbed's size applies, even if a feeder was requested.
    const bool flatbed = m_params.documentSource == KSRPParamSourceType::FLATBED || !m_caps.documentLoaded;
    const uint32_t ownWidth = (flatbed ? m_caps.flatbedWidth : m_caps.adfWidth).toBu();
    const uint32_t ownLength = (flatbed ? m_caps.flatbedLength : m_caps.adfLength).toBu();
    const uint32_t otherWidth = (flatbed ? m_caps.adfWidth : m_caps.flatbedWidth).toBu();
    const uint32_t otherLength = (flatbed ? m_caps.adfLength : m_caps.flatbedLength).toBu();
    const uint32_t maxX = agree ? ownWidth : ownLength;
    const uint32_t maxY = agree ? ownLength : ownWidth;
    const uint32_t other = agree ? otherWidth : otherLength;

    uint32_t x = m_params.xOffset.toBu();
    uint32_t w = m_params.width.toBu();
    if (w == 0) w = maxX;
    if (orientation == KSRPDocOrientation::UPRIGHT) {
        // Upright documents count the X offset from the other side.
        if (m_params.documentSource == KSRPParamSourceType::AUTO && maxX < x && maxX < other) {
            KSRP_SESSION_LOG(
                3, "calculateScanArea",
                "WARNING! KSRPSessionImpl::open: x offset (%u) is out of scanner width (%u) and will be "
                "offsetted and/or cropped",
                x, maxX);
            // The offset lies beyond the chosen source, so it is counted from the far edge of the
            // other, wider one. The cut to maxX below still applies.
            x = uint64_t(w) + x > other ? 0 : other - (w + x);
        } else {
            // Mirrors the offset: with maxX 10200, w 6000 and x 1000 the window starts at 10200 -
            // 7000 = 3200. If offset and width together pass the edge, it starts at 0. The 64-bit
            // sum keeps huge values from wrapping round and passing the check.
            x = uint64_t(w) + x > maxX ? 0 : maxX - (w + x);
        }
        KSRP_SESSION_LOG(
            2, "calculateScanArea",
            "WARNING! KSRPSessionImpl::open: new value of x offset converted to right-top corner is %u", x);
    }
    // The offset is cut before the width, so maxX - x cannot drop below zero. With maxX 10200, an
    // x of 9000 leaves 1200 of a width of 3000.
    x = std::min(x, maxX);
    w = std::min(w, maxX - x);
    // Y is not mirrored for upright documents; it is cut like X, and a length of 0 reaches to the
    // end.
    const uint32_t y = std::min(m_params.yOffset.toBu(), maxY);
    uint32_t l = m_params.length.toBu();
    if (l == 0) l = maxY;
    l = std::min(l, maxY - y);
    outX = KSRPFIX::FromBu(x);
    outY = KSRPFIX::FromBu(y);
    outWidth = KSRPFIX::FromBu(w);
    outLength = KSRPFIX::FromBu(l);
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
