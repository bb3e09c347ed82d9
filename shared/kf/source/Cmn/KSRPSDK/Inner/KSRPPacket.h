#pragma once

#include <cstdint>
#include <cstring>

#include "Cmn/Common/ISDeviceReadProgress.h"
#include "Cmn/KSRPSDK/Inner/KSRPByteOrder.h"

namespace KestrinFramework {
namespace KSRPSDK {
namespace Inner {

// A command packet: its bytes live inside the derived object, right after these fields, so a command
// is a plain object on the stack. Copies point at their own bytes.
class KSRPCommand {
public:
    uint8_t* data;
    uint32_t size;

protected:
    KSRPCommand(uint8_t* bytes, uint32_t count) : data(bytes), size(count) {}
    KSRPCommand(const KSRPCommand&) = delete;
    KSRPCommand& operator=(const KSRPCommand&) = delete;
};

// 1B A8, the command code and the length byte, then zeros.
template <uint32_t N>
class KSRPCommandPacket : public KSRPCommand {
public:
    KSRPCommandPacket(uint8_t code, uint8_t lengthByte) : KSRPCommand(m_bytes, N) {
        std::memset(m_bytes, 0, N);
        m_bytes[0] = 0x1B;
        m_bytes[1] = 0xA8;
        m_bytes[2] = code;
        m_bytes[3] = lengthByte;
    }
    KSRPCommandPacket(const KSRPCommandPacket& other) : KSRPCommand(m_bytes, N) {
        std::memcpy(m_bytes, other.m_bytes, N);
    }
    KSRPCommandPacket& operator=(const KSRPCommandPacket& other) {
        std::memcpy(m_bytes, other.m_bytes, N);
        return *this;
    }

private:
    uint8_t m_bytes[N];
};

// The 4-byte commands.
class KSRPShortCommand : public KSRPCommandPacket<4> {
public:
    explicit KSRPShortCommand(uint8_t code) : KSRPCommandPacket<4>(code, 0x00) {}
};

// The 255-byte commands.
class KSRPLongCommand : public KSRPCommandPacket<255> {
public:
    explicit KSRPLongCommand(uint8_t code) : KSRPCommandPacket<255>(code, 0xFB) {}
};

// A reply of a size fixed per command: start code, status, a length field of `lengthFieldWidth` bytes
// at byte 2 counting the bytes after the header, then the message code. Its bytes live inside the
// derived object.
class KSRPResponse {
public:
    uint8_t* data;
    uint32_t size;
    uint32_t headerSize;
    uint8_t* lengthField;
    uint32_t lengthFieldWidth;

    uint8_t startCode() const { return data[0]; }
    uint8_t status() const { return data[1]; }
    // The byte right after the header.
    uint8_t msgCode() const { return data[headerSize]; }
    // The state word sits right after the message code in every form but the READ reply's.
    uint16_t stateWord() const { return ReadU16BE(data + headerSize + 1); }

protected:
    KSRPResponse(uint8_t* bytes, uint32_t count, uint32_t header, uint32_t width)
        : data(bytes), size(count), headerSize(header), lengthField(bytes + 2), lengthFieldWidth(width) {}
    KSRPResponse(const KSRPResponse&) = delete;
    KSRPResponse& operator=(const KSRPResponse&) = delete;
};

template <uint32_t N, uint32_t Header, uint32_t Width>
class KSRPResponsePacket : public KSRPResponse {
public:
    KSRPResponsePacket() : KSRPResponse(m_bytes, N, Header, Width) { std::memset(m_bytes, 0, N); }
    KSRPResponsePacket(const KSRPResponsePacket& other) : KSRPResponse(m_bytes, N, Header, Width) {
        std::memcpy(m_bytes, other.m_bytes, N);
    }
    KSRPResponsePacket& operator=(const KSRPResponsePacket& other) {
        std::memcpy(m_bytes, other.m_bytes, N);
        return *this;
    }

private:
    uint8_t m_bytes[N];
};

// The 32-byte form (header 3, one-byte length 29) and the 255-byte form (header 6, u32 length 249).
typedef KSRPResponsePacket<32, 3, 1> KSRPShortResponse;
typedef KSRPResponsePacket<255, 6, 4> KSRPLongResponse;

// READ IMAGE: the raw block goes straight into the caller's buffer of `size` bytes; `received` says
// how many arrived, also when the read failed. `progress`, when set, hears of the bytes as they come.
struct KSRPReadImgResponse {
    KSRPReadImgResponse(void* buffer, uint32_t count, Common::ISDeviceReadProgress* observer = nullptr)
        : data(buffer), size(count), received(0), progress(observer) {}
    void* data;
    uint32_t size;
    uint32_t received;
    Common::ISDeviceReadProgress* progress;
};

}  // namespace Inner
}  // namespace KSRPSDK
}  // namespace KestrinFramework
