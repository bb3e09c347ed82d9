// The input of the session fuzzer: a header that chooses the job, then the scanner's side of the
// link as frames. Each port call that receives bytes (a read of the bulk pipes or a control request)
// takes the next frame: a 16-bit big-endian length and that many bytes. A length of 0xFFFF is a call
// that times out; the end of the input is a lost link. The corpus recorder writes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Cmn/KSRPSDK/KSRPParamTypes.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"

namespace vrexfuzz {

struct SessionScript {
    static constexpr size_t kHeaderSize = 8;
    static constexpr uint16_t kTimedOut = 0xFFFF;

    // Header byte 2.
    enum Flags : uint8_t {
        kEndpointZero = 0x01,  // control requests are answered (else NOT_SUPPORTED, as over TCP)
        kObjectPosition = 0x02,
        kTimeoutProtocol = 0x04,
        kStartFromScanner = 0x08,
        kRepeatNullBlocks = 0x10,
        kBgrOutput = 0x20,
        kNoConversion = 0x40,
        kAnotherPageStart = 0x80,
    };

    uint8_t header[kHeaderSize] = {};

    // The job the header asks for: at most 300 dpi and 12.75 x 12.75 inches, so that one page stays
    // within what a fuzzing run can afford.
    KestrinFramework::KSRPSDK::KSRPParameters parameters() const;
    bool endpointZero() const { return header[2] & kEndpointZero; }
    bool repeatNullBlocks() const { return header[2] & kRepeatNullBlocks; }
    KestrinFramework::KSRPSDK::KSRPOutputConversionType::E outputType() const;
    // What the host-start hook answers: 0 start, 1 cancel, 2 keep waiting.
    unsigned int hostStartAnswer() const { return header[7] % 3; }
    // Pages the job asks for before it closes: 1 to 4.
    unsigned int pages() const { return 1 + header[6] % 4; }

    // The header as bytes, and a frame appended to a script.
    static void AppendFrame(std::vector<uint8_t>& script, const uint8_t* data, size_t size);
    static void AppendTimeOut(std::vector<uint8_t>& script);
};

}  // namespace vrexfuzz
