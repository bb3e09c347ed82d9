/*
 * Plays a device from memory: ports made for one test share a Link, which holds the script of
 * answers, the record of calls and both data streams. A transfer first records itself, then takes
 * the front step through next(), which may sleep, and finally moves as many bytes as the step
 * allows. Opening and closing use up no step, as their results come from fields of the Link. Ports
 * keep a reference to the Link, so it must outlive them.
 */
#include "FakeDevicePort.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace fake {

Link::Link() : start(std::chrono::steady_clock::now()) {
    // A stream whose bytes differ from their neighbours, so a misplaced byte shows.
    for (int i = 0; i < 300000; ++i) incoming.push_back(static_cast<char>((i * 7 + i / 251) & 0xff));
}

void Link::script(int n, const Step& step) {
    for (int i = 0; i < n; ++i) steps.push_back(step);
}

std::vector<Call> Link::callsOf(Kind kind) const {
    std::vector<Call> out;
    for (const Call& call : calls)
        if (call.kind == kind) out.push_back(call);
    return out;
}

double Link::nowMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

ISDevicePort* FakeDeviceInfo::createPort() const {
    return new FakeDevicePort(*m_link, *this, ++m_link->portsMade);
}

void FakeDeviceInfo::deletePort(ISDevicePort* port) const {
    delete port;
}

FakeDevicePort::FakeDevicePort(Link& link, const FakeDeviceInfo& info, int number)
    : m_link(link), m_info(info), m_number(number), m_opened(false) {
    ++m_link.portsAlive;
}

FakeDevicePort::~FakeDevicePort() {
    --m_link.portsAlive;
}

void FakeDevicePort::record(Kind kind, uint32_t size, uint32_t timeoutMs) {
    m_link.calls.push_back(Call{kind, m_number, size, timeoutMs, m_link.nowMs(), 0, 0, 0, 0});
}

Step FakeDevicePort::next() {
    // An empty script answers SUCCESS with a negative count and no reply, so reads and writes move
    // the full size while an endpoint zero request gets 0 bytes.
    if (m_link.steps.empty()) return Step{SDevicePortRes::SUCCESS};
    Step step = m_link.steps.front();
    m_link.steps.pop_front();
    if (step.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
    return step;
}

// The count is capped at the size asked: for a size of 10, a count of -1 gives 10, 4 gives 4 and
// 50 gives 10. The step's result plays no part, so a TIMEOUT step moves data too unless its count
// is 0.
uint32_t FakeDevicePort::countOf(const Step& step, uint32_t size) const {
    return step.count < 0 ? size : std::min<uint32_t>(size, static_cast<uint32_t>(step.count));
}

bool FakeDevicePort::releasePort() {
    record(Kind::RELEASE, 0, 0);
    const bool closed = close();
    // The result goes into a local before the delete, because this port and its m_info are gone
    // afterwards. In the record, RELEASE comes before the CLOSE that it causes.
    const bool result = m_link.releaseResult && closed;
    m_info.deletePort(this);
    return result;
}

SDevicePortRes::E FakeDevicePort::open() {
    record(Kind::OPEN, 0, 0);
    m_opened = m_link.openResult == SDevicePortRes::SUCCESS;
    return m_link.openResult;
}

SDevicePortRes::E FakeDevicePort::write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    record(Kind::WRITE, size, timeoutMs);
    const Step step = next();
    done = countOf(step, size);
    m_link.written.append(static_cast<const char*>(data), done);
    return step.result;
}

SDevicePortRes::E FakeDevicePort::read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    record(Kind::READ, size, timeoutMs);
    const Step step = next();
    done = countOf(step, size);
    std::memcpy(data, m_link.incoming.data() + m_link.readPosition, done);
    m_link.readPosition += done;
    return step.result;
}

bool FakeDevicePort::resetReadBuffer() {
    record(Kind::RESET, 0, 0);
    return true;
}

SDevicePortRes::E FakeDevicePort::requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                                        uint16_t index, void* data, uint16_t length,
                                                        uint32_t& done, uint32_t timeoutMs) {
    record(Kind::EP0, length, timeoutMs);
    // The reference stays valid while the fields are filled, as nothing is pushed to calls in
    // between.
    Call& call = m_link.calls.back();
    call.requestType = requestType;
    call.request = request;
    call.value = value;
    call.index = index;
    const Step step = next();
    done = std::min<uint32_t>(length, static_cast<uint32_t>(step.reply.size()));
    std::memcpy(data, step.reply.data(), done);
    return step.result;
}

bool FakeDevicePort::close() {
    record(Kind::CLOSE, 0, 0);
    m_opened = false;
    return m_link.closeResult;
}

bool FakeDevicePort::getLocalIpAddress(TKFString<char>& address) const {
    address = "127.0.0.1";
    return true;
}

bool FakeDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const {
    const unsigned char loopback[4] = {127, 0, 0, 1};
    std::memcpy(address.data(), loopback, sizeof loopback);
    return true;
}

bool FakeDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>&) const {
    return false;
}

}  // namespace fake
