/*
 * Maps the header bytes to the settings of a job, and writes frames in the form that
 * FrameReader::next takes apart. Header values are reduced by remainders, shifts and masks, so no
 * header is rejected. The append functions only add to the end of the script, so their call order
 * is the order of replay.
 */
#include "fuzz/harness/SessionScript.h"

#include <algorithm>

namespace vrexfuzz {

using namespace KestrinFramework::KSRPSDK;

KSRPParameters SessionScript::parameters() const {
    static const KSRPParamResolution::E kResolutions[] = {
        KSRPParamResolution::_75, KSRPParamResolution::_100, KSRPParamResolution::_150,
        KSRPParamResolution::_200, KSRPParamResolution::_300};
    KSRPParameters p;
    p.imageComposition = KSRPParamImageComposition::E(header[0] % 4);
    p.documentSource = KSRPParamSourceType::E(header[1] % 5);
    // The low nibble picks the resolution for both axes: 3 gives 200, and 7 wraps round to 100
    // dpi.
    p.xResolution = p.yResolution = kResolutions[(header[3] & 0x0F) % 5];
    // The high nibble asks a different vertical resolution.
    if (header[3] & 0x80) p.yResolution = kResolutions[(header[3] >> 4 & 0x07) % 5];
    // Steps of a twentieth of an inch, split into whole inches and hundredths: 255 gives 12 and
    // 75.
    p.width = KSRPFIX(header[4] / 20, (header[4] % 20) * 5);
    p.length = KSRPFIX(header[5] / 20, (header[5] % 20) * 5);
    p.useObjectPosition = header[2] & kObjectPosition;
    p.timeoutProtocol = header[2] & kTimeoutProtocol;
    p.startFromScanner = header[2] & kStartFromScanner;
    p.anotherPageStart = header[2] & kAnotherPageStart;
    p.startFromScannerTimeout = 1;
    // Only the high nibble, because the low two bits already choose the page count.
    p.brightness = uint8_t(header[6] & 0xF0);
    p.quality = header[7] >> 7;
    return p;
}

KSRPOutputConversionType::E SessionScript::outputType() const {
    // Takes precedence over the BGR flag when both are set.
    if (header[2] & kNoConversion) return KSRPOutputConversionType::NO_CONVERSION;
    return header[2] & kBgrOutput ? KSRPOutputConversionType::BGR_TRIPLETS
                                  : KSRPOutputConversionType::RGB_TRIPLETS;
}

void SessionScript::AppendFrame(std::vector<uint8_t>& script, const uint8_t* data, size_t size) {
    // A longer reply goes as several frames, as a port hands it over in several calls.
    do {
        // One below the time-out mark, so that no real length is read as a time-out: 70000 bytes
        // become frames of 65534 and 4466. Empty data still writes one frame, of length 0.
        const size_t n = std::min<size_t>(size, kTimedOut - 1);
        script.push_back(uint8_t(n >> 8));
        script.push_back(uint8_t(n));
        script.insert(script.end(), data, data + n);
        data += n;
        size -= n;
    } while (size != 0);
}

void SessionScript::AppendTimeOut(std::vector<uint8_t>& script) {
    script.push_back(uint8_t(kTimedOut >> 8));
    script.push_back(uint8_t(kTimedOut & 0xFF));
}

}  // namespace vrexfuzz
