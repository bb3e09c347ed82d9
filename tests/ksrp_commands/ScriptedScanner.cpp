/*
 * Plays the device end of a link from a script held in a Scanner. A write records the command,
 * takes the next answer and makes its bytes current; the reads that follow hand them out piece by
 * piece. Endpoint-zero requests run beside this on a queue of their own and leave the current
 * reply alone. The script, the recorded traffic and the read position sit in the Scanner, not the
 * port, so they outlive a port that is released.
 */
#include "ScriptedScanner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace ksrptest {

ScannerDeviceInfo::ScannerDeviceInfo(Scanner& scanner) : m_scanner(&scanner) {
    errorRetryCount = 0;
    errorRetryPause = 0;
    wholeTimeout = 5000;
}

ISDevicePort* ScannerDeviceInfo::createPort() const {
    return new ScannerPort(*m_scanner, *this);
}

void ScannerDeviceInfo::deletePort(ISDevicePort* port) const {
    delete port;
}

bool ScannerPort::releasePort() {
    const bool closed = close();
    // Deletes this object, so the result is taken beforehand and no member may be touched after
    // this call.
    m_info.deletePort(this);
    return closed;
}

SDevicePortRes::E ScannerPort::open() {
    m_opened = true;
    return SDevicePortRes::SUCCESS;
}

bool ScannerPort::close() {
    m_opened = false;
    return true;
}

SDevicePortRes::E ScannerPort::write(const void* data, uint32_t size, uint32_t& done, uint32_t) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Kept even when the scripted result is a failure, so a retried command shows up as an extra
    // entry.
    m_scanner.commands.push_back(Bytes(bytes, bytes + size));
    Answer answer;
    if (!m_scanner.answers.empty()) {
        answer = m_scanner.answers.front();
        m_scanner.answers.pop_front();
    } else if (m_scanner.hasStanding) {
        answer = m_scanner.standing;
    }
    // Replaces whatever the last reply still held: its unread bytes don't reach the next command's
    // reads.
    m_scanner.pending = answer.bytes;
    m_scanner.pendingPosition = 0;
    m_scanner.pendingReadResult = answer.readResult;
    done = answer.writeResult == SDevicePortRes::SUCCESS ? size : 0;
    return answer.writeResult;
}

SDevicePortRes::E ScannerPort::read(void* data, uint32_t size, uint32_t& done, uint32_t) {
    done = 0;
    if (m_scanner.pendingReadResult != SDevicePortRes::SUCCESS) {
        const SDevicePortRes::E r = m_scanner.pendingReadResult;
        // The failure is given once; the next read goes on to the scripted bytes.
        m_scanner.pendingReadResult = SDevicePortRes::SUCCESS;
        return r;
    }
    const size_t left = m_scanner.pending.size() - m_scanner.pendingPosition;
    // With nothing left this gives zero bytes and SUCCESS. Of a 32-byte reply, reads of 20 deliver
    // 20, then 12, then 0.
    done = static_cast<uint32_t>(std::min<size_t>(left, size));
    if (done != 0) std::memcpy(data, m_scanner.pending.data() + m_scanner.pendingPosition, done);
    m_scanner.pendingPosition += done;
    return SDevicePortRes::SUCCESS;
}

SDevicePortRes::E ScannerPort::requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                                     uint16_t index, void* data, uint16_t length,
                                                     uint32_t& done, uint32_t timeoutMs) {
    m_scanner.ep0Requests.push_back(Ep0Request{requestType, request, value, index, length, timeoutMs});
    done = 0;
    if (m_scanner.ep0Answers.empty()) return SDevicePortRes::TIMEOUT;
    const Ep0Answer answer = m_scanner.ep0Answers.front();
    m_scanner.ep0Answers.pop_front();
    // A real sleep, not cut short by timeoutMs.
    if (answer.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    if (answer.result != SDevicePortRes::SUCCESS) return answer.result;
    done = static_cast<uint32_t>(std::min<size_t>(answer.bytes.size(), length));
    if (done != 0) std::memcpy(data, answer.bytes.data(), done);
    return SDevicePortRes::SUCCESS;
}

void PutU16(Bytes& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<uint8_t>(value);
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    PutU16(bytes, offset, static_cast<uint16_t>(value >> 16));
    PutU16(bytes, offset + 2, static_cast<uint16_t>(value));
}

Bytes ShortReply(uint8_t status, uint8_t msg, uint16_t state) {
    Bytes bytes(32, 0);
    bytes[0] = 0xA8;
    bytes[1] = status;
    // Counts the bytes that follow it, 3 to 31.
    bytes[2] = 29;
    bytes[3] = msg;
    PutU16(bytes, 4, state);
    return bytes;
}

Bytes LongReply(uint8_t status, uint8_t msg, uint16_t state) {
    Bytes bytes(255, 0);
    bytes[0] = 0xA8;
    bytes[1] = status;
    // Counts bytes 6 to 254, again those after the field itself.
    PutU32(bytes, 2, 249);
    bytes[6] = msg;
    PutU16(bytes, 7, state);
    return bytes;
}

}  // namespace ksrptest
