/*
 * Passes port calls on to a wrapped port and puts a one-packet buffer in front of its reads. A
 * read is served from leftover bytes first; once these are used up, large requests go straight
 * into the caller's memory and small ones through the buffer. Without a wrapped port, transfers
 * return MISUSE and leave `done` as it was.
 */
#include "Cmn/Common/SPacketBasedDevicePort.h"

#include <cstring>

namespace KestrinFramework {
namespace Common {

SPacketBasedDevicePort::SPacketBasedDevicePort()
    : m_devicePort(nullptr), m_readPosition(0), m_readPacketSize(0) {}

SPacketBasedDevicePort::~SPacketBasedDevicePort() {}

// Leftover bytes came from the previous port and must not be served as data of the new one. The
// previous port is neither closed nor deleted here; null detaches it.
void SPacketBasedDevicePort::setDevicePort(ISDevicePort* port) {
    resetReadBufferInternal();
    m_devicePort = port;
}

// The flag is not stored here, so it has to be set after setDevicePort and again for a new port.
void SPacketBasedDevicePort::setInterruptFlag(const std::atomic<bool>* flag) {
    if (m_devicePort != nullptr) m_devicePort->setInterruptFlag(flag);
}

void SPacketBasedDevicePort::setReadPacketSize(uint32_t size) {
    resetReadBufferInternal();
    m_readPacketSize = size;
}

// The allocation stays for the next packet.
void SPacketBasedDevicePort::resetReadBufferInternal() {
    m_readBuffer.clear();
    m_readPosition = 0;
}

SDevicePortRes::E SPacketBasedDevicePort::open() {
    return m_devicePort != nullptr ? m_devicePort->open() : SDevicePortRes::MISUSE;
}

bool SPacketBasedDevicePort::isOpened() const {
    return m_devicePort != nullptr && m_devicePort->isOpened();
}

SDevicePortRes::E SPacketBasedDevicePort::write(const void* data, uint32_t size, uint32_t& done,
                                                uint32_t timeoutMs) {
    return m_devicePort != nullptr ? m_devicePort->write(data, size, done, timeoutMs)
                                   : SDevicePortRes::MISUSE;
}

uint32_t SPacketBasedDevicePort::handOut(void* data, uint32_t size) {
    // The read position stays within the buffer's size, so this subtraction cannot wrap below
    // zero.
    const uint32_t held = static_cast<uint32_t>(m_readBuffer.size()) - m_readPosition;
    const uint32_t n = size < held ? size : held;
    if (n > 0) std::memcpy(data, m_readBuffer.data() + m_readPosition, n);
    m_readPosition += n;
    return n;
}

SDevicePortRes::E SPacketBasedDevicePort::read(void* data, uint32_t size, uint32_t& done,
                                               uint32_t timeoutMs) {
    if (m_devicePort == nullptr) return SDevicePortRes::MISUSE;
    const uint32_t packet = m_readPacketSize;
    if (packet == 0) return m_devicePort->read(data, size, done, timeoutMs);
    // Leftovers end the call even when they are fewer than asked for: with 24 bytes held and 100
    // wanted, `done` becomes 24 and the wrapped port is not made to wait.
    if (m_readPosition < m_readBuffer.size()) {
        done = handOut(data, size);
        return SDevicePortRes::SUCCESS;
    }
    // Rounded down to whole packets: with packets of 1024, a request for 2500 reads at most 2048
    // bytes, and the caller asks again for the other 452. A size of 0 is passed on as it is.
    const uint32_t whole = size / packet;
    if (whole > 0 || size == 0) return m_devicePort->read(data, whole * packet, done, timeoutMs);

    m_readBuffer.resize(packet);
    m_readPosition = 0;
    uint32_t received = 0;
    const SDevicePortRes::E r = m_devicePort->read(m_readBuffer.data(), packet, received, timeoutMs);
    // A failure after some bytes arrived (a time-out) keeps them: the caller counts them and goes on.
    m_readBuffer.resize(received < packet ? received : packet);
    // For a request of 100 and a full packet of 1024, this hands out 100 bytes and keeps 924 for
    // the next reads.
    done = handOut(data, size);
    if (r != SDevicePortRes::SUCCESS && done == 0) resetReadBufferInternal();
    return r;
}

bool SPacketBasedDevicePort::resetReadBuffer() {
    const bool r = m_devicePort != nullptr && m_devicePort->resetReadBuffer();
    // Cleared even when the wrapped port's reset fails, since old bytes here would otherwise
    // precede newer data.
    resetReadBufferInternal();
    return r;
}

SDevicePortRes::E SPacketBasedDevicePort::requestOnEndpointZero(uint8_t requestType, uint8_t request,
                                                                uint16_t value, uint16_t index, void* data,
                                                                uint16_t length, uint32_t& done,
                                                                uint32_t timeoutMs) {
    if (m_devicePort == nullptr) return SDevicePortRes::MISUSE;
    return m_devicePort->requestOnEndpointZero(requestType, request, value, index, data, length, done,
                                               timeoutMs);
}

bool SPacketBasedDevicePort::close() {
    if (m_devicePort == nullptr) return false;
    // Bytes of this connection must not turn up as the first reply after the port is opened again.
    resetReadBufferInternal();
    return m_devicePort->close();
}

bool SPacketBasedDevicePort::getLocalIpAddress(TKFString<char>& address) const {
    return m_devicePort != nullptr && m_devicePort->getLocalIpAddress(address);
}

bool SPacketBasedDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const {
    return m_devicePort != nullptr && m_devicePort->getLocalIpAddress(address);
}

bool SPacketBasedDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const {
    return m_devicePort != nullptr && m_devicePort->getLocalIpAddress(address);
}

}  // namespace Common
}  // namespace KestrinFramework
