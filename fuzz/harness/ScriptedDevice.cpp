/*
 * Turns a byte script into the behaviour of a device port. ScriptedDeviceInfo makes the ports, and
 * each one passes its reads and its endpoint-zero requests to the same FrameReader, whose position
 * moves on with every call. The order of calls therefore decides which frame answers which
 * request, and a new port continues where the last one stopped. The reader and the device record
 * must outlive the ports, which hold references to both.
 */
#include "fuzz/harness/ScriptedDevice.h"

#include <algorithm>
#include <cstring>

#include "fuzz/harness/SessionScript.h"

namespace vrexfuzz {

SDevicePortRes::E FrameReader::next(void* out, uint32_t capacity, uint32_t& done) {
    done = 0;
    // A single leftover byte cannot hold a length. Moving to the end makes later calls report the
    // lost link too.
    if (size - position < 2) {
        position = size;
        return SDevicePortRes::CORRUPTED;
    }
    // Big-endian: bytes 01 02 give 258.
    const uint32_t length = uint32_t(data[position]) << 8 | data[position + 1];
    position += 2;
    // Only the two length bytes are consumed here; the next call starts right after them.
    if (length == SessionScript::kTimedOut) return SDevicePortRes::TIMEOUT;
    // A frame cut off by the end of the script is shortened: a length of 10 with 4 bytes left
    // delivers 4.
    const size_t available = std::min<size_t>(length, size - position);
    done = uint32_t(std::min<size_t>(available, capacity));
    if (done != 0) std::memcpy(out, data + position, done);
    // Advances by the frame, not by what was copied: with a capacity of 3, an 8-byte frame
    // delivers 3 bytes and skips all 8.
    position += available;
    return SDevicePortRes::SUCCESS;
}

namespace {

class ScriptedPort : public ISDevicePort {
public:
    ScriptedPort(const ScriptedDeviceInfo& info, FrameReader& frames, bool endpointZero)
        : m_info(info), m_frames(frames), m_endpointZero(endpointZero) {}

    bool releasePort() override {
        close();
        // Deletes this object, so no member may be used afterwards.
        m_info.deletePort(this);
        return true;
    }
    SDevicePortRes::E open() override {
        m_opened = true;
        return SDevicePortRes::SUCCESS;
    }
    bool isOpened() const override { return m_opened; }
    SDevicePortRes::E write(const void*, uint32_t size, uint32_t& done, uint32_t) override {
        done = size;
        return SDevicePortRes::SUCCESS;
    }
    SDevicePortRes::E read(void* data, uint32_t size, uint32_t& done, uint32_t) override {
        return m_frames.next(data, size, done);
    }
    bool resetReadBuffer() override { return true; }
    SDevicePortRes::E requestOnEndpointZero(uint8_t, uint8_t, uint16_t, uint16_t, void* data, uint16_t length,
                                            uint32_t& done, uint32_t) override {
        done = 0;
        // Refused before the reader is asked, so no frame is used up.
        if (!m_endpointZero) return SDevicePortRes::NOT_SUPPORTED;
        return m_frames.next(data, length, done);
    }
    bool close() override {
        m_opened = false;
        return true;
    }
    bool getLocalIpAddress(TKFString<char>& address) const override {
        address = "127.0.0.1";
        return true;
    }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const override {
        const unsigned char loopback[4] = {127, 0, 0, 1};
        std::memcpy(address.data(), loopback, sizeof loopback);
        return true;
    }
    bool getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>&) const override { return false; }

private:
    const ScriptedDeviceInfo& m_info;
    FrameReader& m_frames;
    bool m_endpointZero;
    bool m_opened = false;
};

}  // namespace

ScriptedDeviceInfo::ScriptedDeviceInfo(FrameReader& frames, bool endpointZero)
    : m_frames(frames), m_endpointZero(endpointZero) {
    // Nothing waits: no retries, no pauses.
    connectTimeout = 10;
    writeCommandTimeout = 10;
    readCommandTimeout = 10;
    betweenWriteAndReadPause = 0;
    wholeTimeout = 50;
    errorRetryPause = 0;
    errorRetryCount = 0;
}

ISDevicePort* ScriptedDeviceInfo::createPort() const {
    return new ScriptedPort(*this, m_frames, m_endpointZero);
}

void ScriptedDeviceInfo::deletePort(ISDevicePort* port) const {
    delete port;
}

}  // namespace vrexfuzz
