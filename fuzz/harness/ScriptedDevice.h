// A device record whose port plays the scanner from a script of frames (SessionScript): everything the
// host writes is accepted, and every read or control request takes the next frame. Nothing waits: a
// silent scanner is a frame that times out at once, and the end of the script is a lost link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Cmn/Common/ISDeviceInfo.h"
#include "Cmn/Common/ISDevicePort.h"

namespace vrexfuzz {

using KestrinFramework::TKFString;
using KestrinFramework::Common::ISDeviceInfo;
using KestrinFramework::Common::ISDevicePort;
using KestrinFramework::Common::SDevicePortRes;
using KestrinFramework::Common::SStaticBuffer;

// The frames after the header, shared by the ports a record makes.
struct FrameReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;

    // The next frame into `out` (at most `capacity` bytes; the rest of the frame is dropped).
    SDevicePortRes::E next(void* out, uint32_t capacity, uint32_t& done);
};

class ScriptedDeviceInfo : public ISDeviceInfo {
public:
    ScriptedDeviceInfo(FrameReader& frames, bool endpointZero);

    ISDevicePort* createPort() const override;
    void deletePort(ISDevicePort* port) const override;

private:
    FrameReader& m_frames;
    bool m_endpointZero;
};

}  // namespace vrexfuzz
