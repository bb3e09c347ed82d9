/*
 * Sends the two commands that set up the scan window and judges the scanner's answers, with
 * commandLoop repeating the exchange while the scanner's state calls for another try. In both
 * methods the loop body returns true to end and false to try again, and `succeeded` tells a good
 * ending from a bad one. Once a reply has arrived, m_lastResult starts as PROTOCOL_ERROR, which an
 * accepted reply or a state rule then overrides. For SET WINDOW the granted pixel counts are also
 * compared with counts worked out from the command itself.
 */
#include "Cmn/Base/KFStringRoutines.h"
#include "Cmn/KSRPSDK/Inner/KSRPCodes.h"
#include "Cmn/KSRPSDK/Inner/KSRPCommandLoop.h"
#include "Cmn/KSRPSDK/Inner/KSRPLog.h"
#include "Cmn/KSRPSDK/Inner/KSRPProtocol.h"
#include "Cmn/KSRPSDK/Inner/KSRPStateBits.h"
#include "Cmn/KSRPSDK/Inner/KSRPWindowCodes.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

namespace {

typedef KSRPScannerState S;

const int kTrace = 0;
const int kInfo = 2;
const int kWarning = 3;
const int kError = 4;

// One side of the window in whole inches and hundredths, as the scanner rounds it.
struct WindowSide {
    uint32_t inches;
    uint32_t hundredths;
    // Worked out from the rounded inches and hundredths, not from the size asked for.
    uint32_t expectedPixels;
};

// Sizes are in 1/1200 inch. For 9921 at 300 dpi (code 5): 8 inches with 321 left, which rounds to
// 27 hundredths; 27 hundredths are 324 units, so 9924 units give 2481 pixels. The unrounded size
// would give 2480, which is why the detour through hundredths matters.
WindowSide SideOf(uint32_t size, uint8_t resolutionCode) {
    WindowSide side;
    // Keeps the low byte of the inch count: 307200, which is 256 inches, gives 0.
    side.inches = (size / 1200u) % 256u;
    side.hundredths = ((size % 1200u) * 100u + 600u) / 1200u;
    const uint32_t dpi = KSRPWindowResolution::DpiOf(resolutionCode);
    // Adding 600 before dividing by 1200 rounds to the nearest pixel.
    side.expectedPixels = ((side.inches * 1200u + (side.hundredths * 1200u) / 100u) * dpi + 600u) / 1200u;
    return side;
}

enum SizeVerdict { SIZE_OK, SIZE_ROUGH, SIZE_WRONG };

// Widened to 64 bits: a wild count must not wrap into looking close.
SizeVerdict CompareSize(uint32_t received, uint32_t expected) {
    // The difference is measured against the smaller count: up to 1% is OK, up to 2% is rough,
    // more is wrong. With 2550 expected, 2525 is OK (2500 against 2525), 2500 is still rough (5000
    // against 5000) and 2499 is wrong (5100 against 4998).
    const uint64_t lo = received < expected ? received : expected;
    const uint64_t d =
        (received > expected ? uint64_t(received) - expected : uint64_t(expected) - received) * 100u;
    if (d > 2 * lo) return SIZE_WRONG;
    if (d > lo) return SIZE_ROUGH;
    return SIZE_OK;
}

// For the log only; a code without a case, 2 among them, is shown as RGB.
const char* CompositionName(uint8_t code) {
    switch (code) {
        case 0:
            return "LINEART";
        case 1:
            return "HALF_TONE";
        case 3:
            return "GRAY";
        default:
            return "RGB";
    }
}

// For the log only; a code without a case is shown as FLATBED.
const char* SourceName(uint8_t code) {
    switch (code) {
        case 0x11:
            return "DUPLEX_LONG_EDGE";
        case 0x10:
            return "DUPLEX_SHORT_EDGE";
        case 0x20:
            return "ADF";
        case 0x80:
            return "AUTO";
        default:
            return "FLATBED";
    }
}

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

void LogSetWindowCommand(const KSRPSetWndCommand& cmd) {
    // Tested up front so that the sizes and texts below are not worked out when trace is off.
    if (!KSRPLogger().isEnabledFor(kTrace)) return;
    const uint8_t* b = cmd.data;
    const WindowSide width = SideOf(cmd.windowWidth(), b[13]);
    const WindowSide height = SideOf(cmd.windowHeight(), b[14]);
    char xOffset[16], yOffset[16], widthText[16], heightText[16];
    KFStringRoutines::Sprintf(xOffset, "%d.%02d", b[15], b[16]);
    KFStringRoutines::Sprintf(yOffset, "%d.%02d", b[17], b[18]);
    KFStringRoutines::Sprintf(widthText, "%d.%02d", width.inches, width.hundredths);
    KFStringRoutines::Sprintf(heightText, "%d.%02d", height.inches, height.hundredths);
    static const char* const kCms[] = {"DISABLED", "PERCEPTUAL", "SATURATION", "_RELATIVE"};
    static const char* const kFirmwareModes[] = {"DISABLED", "PHOTO", "TEXT", "MIXED"};
    // Bit 0 is quality, bits 1-2 the CMS, bits 3-5 three switches and bits 6-7 the firmware mode.
    // 0x4B reads as QUALITY, PERCEPTUAL, background removal ON, descreen and fringe removal OFF,
    // PHOTO. Two-bit values cannot run past the four-entry tables.
    const uint8_t options = b[21];
    KSRP_LOG(kTrace, "setParameters",
             "SET WINDOW PARAMETERS: SET  \n   window offset in inches:[%ts, %ts]\n"
             "   window size in inches:  [%ts, %ts]\n   window size in pixels:  [%u, %u]\n"
             "   resolution X:           %ts\n   resolution Y:           %ts\n"
             "   image composition:      %ts\n   source type:            %ts\n"
             "   quality:                %ts\n   CMS:                    %ts\n"
             "   background removal:     %ts\n   descreen:               %ts\n"
             "   fringe removal:         %ts\n   fw image mode:          %ts\n"
             "   brightness:             %ts\n   compression:            %ts",
             xOffset, yOffset, widthText, heightText, width.expectedPixels, height.expectedPixels,
             KSRPWindowResolution::NameOf(b[13]), KSRPWindowResolution::NameOf(b[14]), CompositionName(b[19]),
             SourceName(b[23]), (options & 0x01) ? "QUALITY" : "SPEED", kCms[(options >> 1) & 3],
             OnOff(options & 0x08), OnOff(options & 0x10), OnOff(options & 0x20),
             kFirmwareModes[options >> 6], KSRPBrightness::toString(b[22]), KSRPCompression::toString(b[20]));
}

// Values past the known range are shown as UNSUPPORTED. For compression that covers 7 and up,
// where KSRPCompression::toString would say UNDEFINED above 7.
void LogSetWindowReply(const KSRPSetWndResponse& reply) {
    const uint8_t mirror = reply.imageMirror();
    const uint8_t source = reply.documentSource();
    const uint8_t compression = reply.compression();
    KSRP_LOG(
        kTrace, "setParameters",
        "SET WINDOW PARAMETERS: RECEIVED  \n   mirror:                 %ts\n"
        "   document source:        %ts\n   compression:            %ts\n   sensor vendor ID:       %i",
        mirror == 0   ? "NO_MIRROR"
        : mirror == 1 ? "REQUIRED"
                      : "UNSUPPORTED",
        source == 0   ? "FLATBED"
        : source == 1 ? "ADF"
                      : "UNSUPPORTED",
        compression >= KSRPCompression::UNSUPPORTED ? "UNSUPPORTED" : KSRPCompression::toString(compression),
        static_cast<int>(reply.sensorVendorId()));
}

}  // namespace

// Success does not prove that the reply carried sizes: a STATE or NO_CODE answer can be accepted
// before any pixel count is looked at. Callers must allow for that when they read the reply.
KSRPRes::E KSRPProtocol::setParameters(const KSRPSetWndCommand& cmd, KSRPSetWndResponse& reply) {
    LogSetWindowCommand(cmd);
    // Computed once before the loop, since the command stays the same across the tries. Byte 13
    // holds the horizontal resolution code and byte 14 the vertical one.
    const uint32_t expectedWidth = SideOf(cmd.windowWidth(), cmd.data[13]).expectedPixels;
    const uint32_t expectedHeight = SideOf(cmd.windowHeight(), cmd.data[14]).expectedPixels;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        // No reply to judge: the loop ends with `succeeded` false and m_lastResult as it stands
        // after the call.
        if (executeCommand(cmd, reply) != KSRPRes::SUCCESS) return true;
        // Set on each try, so the bare `return true` exits below report a protocol error without
        // naming it.
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
        const uint8_t msg = reply.msgCode();
        if (msg == KSRPMsgCode::STATE) {
            const uint16_t state = reply.stateWord();
            // A state word with none of the COUNTED bits cannot be interpreted, so it ends the
            // command instead of causing another try.
            if ((state & S::COUNTED) == 0) {
                KSRP_LOG(kError, "setParameters",
                         "ERROR: SET WINDOW PARAMETERS wrong Scanner State Code (0x%X) [%ts]",
                         static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
                return true;
            }
            // GOOD status or the READY bit is enough; this comes before the state rules, so other
            // bits set beside READY do not stop the command. The assignment also yields true,
            // which ends the loop.
            if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
            return StopOnWindowState(state, m_lastResult);
        }
        if (msg == KSRPMsgCode::NO_CODE) return succeeded = true;
        if (msg != KSRPMsgCode::PARAMS && msg != KSRPMsgCode::PARAMS_PREVIEW) {
            KSRP_LOG(kError, "setParameters", "ERROR: SET WINDOW PARAMETERS wrong Message Code (%ts)",
                     KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)));
            return true;
        }
        // Logged only; the reply can still be accepted.
        if (reply.documentSource() >= 2)
            KSRP_LOG(kWarning, "setParameters",
                     "ERROR: SET WINDOW PARAMETERS wrong Document Source (UNSUPPORTED)");
        const uint32_t pixels = reply.horizontalPixels();
        // Counts of 0 and 1 are refused before the comparison, whatever size was expected.
        if (pixels < 2) {
            KSRP_LOG(kError, "setParameters", "ERROR: SET WINDOW PARAMETERS Wrong Horizontal Pixel Size (%d)",
                     pixels);
            return true;
        }
        // Only SIZE_WRONG refuses the reply. A rough match is logged and the checks go on, so the
        // granted width may differ from the expected one by up to 2%.
        switch (CompareSize(pixels, expectedWidth)) {
            case SIZE_WRONG:
                KSRP_LOG(kError, "setParameters",
                         "ERROR: SET WINDOW PARAMETERS wrong Horizontal Pixel Size (%d != %d)", pixels,
                         expectedWidth);
                return true;
            case SIZE_ROUGH:
                KSRP_LOG(kWarning, "setParameters",
                         "WARNING: SET WINDOW PARAMETERS rough Horizontal Pixel Size (%d ~ %d)", pixels,
                         expectedWidth);
                break;
            case SIZE_OK:
                break;
        }
        const uint32_t lines = reply.verticalPixels();
        if (lines < 2) {
            KSRP_LOG(kError, "setParameters", "ERROR: SET WINDOW PARAMETERS wrong Vertical Pixel Size (%d)",
                     lines);
            return true;
        }
        // Same tolerance as for the width, but against the count derived from the vertical
        // resolution.
        switch (CompareSize(lines, expectedHeight)) {
            case SIZE_WRONG:
                KSRP_LOG(kError, "setParameters",
                         "ERROR: SET WINDOW PARAMETERS wrong Vertical Size (%d != %d)", lines,
                         expectedHeight);
                return true;
            case SIZE_ROUGH:
                KSRP_LOG(kWarning, "setParameters",
                         "WARNING: SET WINDOW PARAMETERS rough Vertical Pixel Size (%d ~ %d)", lines,
                         expectedHeight);
                break;
            case SIZE_OK:
                break;
        }
        if (reply.imageMirror() >= 2)
            KSRP_LOG(kWarning, "setParameters",
                     "ERROR: SET WINDOW PARAMETERS wrong Image Mirror value (UNSUPPORTED)");
        // Neither branch ends the command: the compression is logged and the reply accepted, so
        // the caller has to look at the value itself.
        const uint8_t compression = reply.compression();
        if (compression >= KSRPCompression::UNSUPPORTED)
            KSRP_LOG(kError, "setParameters",
                     "ERROR: SET WINDOW PARAMETERS wrong Compression Type (UNSUPPORTED)");
        else if (compression != KSRPCompression::NO_COMPRESS && compression != KSRPCompression::JBIG &&
                 compression != KSRPCompression::JPEG_LOSSY)
            KSRP_LOG(kWarning, "setParameters",
                     "WARNING: SET WINDOW PARAMETERS suspicious Compression Type: '%ts' (not Uncompressed "
                     "nor JBIG "
                     "nor Lossy JPEG)",
                     KSRPCompression::toString(compression));
        return succeeded = true;
    });
    // Cancel is tested first and leaves m_lastResult as the loop left it.
    if (end == LOOP_CANCELED) {
        KSRP_LOG(kInfo, "setParameters", "WARNING: SET WINDOW PARAMETERS canceled by callback [CANCEL]");
    } else if (succeeded) {
        KSRP_LOG(kInfo, "setParameters", "SUCCESS: SET WINDOW PARAMETERS");
        // Needed because the accepted reply still has PROTOCOL_ERROR from the start of its try.
        m_lastResult = KSRPRes::SUCCESS;
    }
    if (m_lastResult == KSRPRes::SUCCESS)
        LogSetWindowReply(reply);
    else
        KSRP_LOG(kInfo, "setParameters", "ERROR: SET WINDOW PARAMETERS [%ts]",
                 KSRPRes::toString(m_lastResult));
    return m_lastResult;
}

// Follows the pattern of setParameters, but its reply carries no window values: only NO_CODE and
// STATE are known answers, and any other message code is a protocol error.
KSRPRes::E KSRPProtocol::extendedSetParameters(const KSRPExtendedSetWndCommand& cmd) {
    KSRP_TRACE("extendedSetParameters",
               "SET EXTENDED WINDOW PARAMETERS: SET \n        support timeout protocol: %ts\n"
               "        doc orientation:          %ts\n        scan raw mode:            %ts\n",
               (cmd.data[4] & 1) ? "YES" : "NO", cmd.data[6] == 1 ? "UPRIGHT" : "SIDEWAYS",
               cmd.data[7] == 1 ? "RAW_DATA" : "OFF");
    KSRPLongResponse reply;
    bool succeeded = false;
    const LoopEnd end = commandLoop(m_cmdWaitTimeout, m_cmdRetryDelay, [&]() {
        // Unlike setParameters, a failed exchange is logged here through logExecuteFailure before
        // the loop ends.
        const KSRPRes::E r = executeCommand(cmd, reply);
        if (r != KSRPRes::SUCCESS) {
            logExecuteFailure(r, "SET EXTENDED WINDOW PARAMETERS", "extendedSetParameters", true);
            return true;
        }
        m_lastResult = KSRPRes::PROTOCOL_ERROR;
        const uint8_t msg = reply.msgCode();
        if (msg == KSRPMsgCode::NO_CODE) return succeeded = true;
        if (msg != KSRPMsgCode::STATE) {
            KSRP_TRACE("extendedSetParameters",
                       "ERROR: SET EXTENDED WINDOW PARAMETERS wrong Message Code (%ts)",
                       KSRPMsgCode::toString(static_cast<KSRPMsgCode::E>(msg)));
            return true;
        }
        const uint16_t state = reply.stateWord();
        if ((state & S::COUNTED) == 0) {
            KSRP_TRACE("extendedSetParameters",
                       "ERROR: SET EXTENDED WINDOW PARAMETERS wrong Scanner State Code (0x%X) [%ts]",
                       static_cast<unsigned int>(state), KSRPRes::toString(m_lastResult));
            return true;
        }
        if (reply.status() == KSRPStatusCode::GOOD || (state & S::READY)) return succeeded = true;
        // False means another try; m_lastResult then holds BUSY for a warming-up or busy scanner.
        return StopOnWindowState(state, m_lastResult);
    });
    // After an accepted reply m_lastResult is still PROTOCOL_ERROR here; the outcome is carried by
    // `succeeded`, so this call must come before the return.
    finishLoop(end, succeeded, "SET EXTENDED WINDOW PARAMETERS", "extendedSetParameters", false);
    return m_lastResult;
}

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
