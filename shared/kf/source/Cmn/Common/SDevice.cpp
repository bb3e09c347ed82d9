/*
 * Forwards the public calls to the one SDeviceImpl it owns and keeps no device state itself. The
 * data calls pass their arguments on unchanged, adding only a flag or a null where two public
 * variants share one implementation method. The settings all go through a single setter and a
 * single getter of the implementation, picked by an enum value, and some settings can be reached
 * under two public names.
 */
#include "Cmn/Common/SDevice.h"

#include "Cmn/Common/Inner/SDeviceImpl.h"

namespace KestrinFramework {
namespace Common {

using Inner::SDeviceImpl;

// The implementation lives from here to the destructor, so the other methods use the pointer
// without a null test.
SDevice::SDevice() : m_impl(new SDeviceImpl()) {}

SDevice::~SDevice() {
    // The port is closed while the implementation is still whole; a destructor has no way to
    // report the result, so it is dropped.
    m_impl->close();
    delete m_impl;
}

SDeviceRes::E SDevice::open(const ISDeviceInfo& info) {
    return m_impl->open(info);
}

bool SDevice::close() {
    return m_impl->close();
}

bool SDevice::isOpened() const {
    return m_impl->isOpened();
}

SDeviceRes::E SDevice::writeGather(const SConstByteRange* ranges, uint32_t count, uint32_t& done,
                                   bool retry) {
    return m_impl->writeGather(ranges, count, done, retry);
}

SDeviceRes::E SDevice::read(void* data, uint32_t size, uint32_t& done, bool retry) {
    // The last argument is the once flag: false keeps reading until the full size has arrived.
    return m_impl->read(data, size, done, retry, false);
}

SDeviceRes::E SDevice::readOnce(void* data, uint32_t size, uint32_t& done, bool retry) {
    // With the once flag set, a successful result may come with fewer bytes than asked, so the
    // caller must use the returned count.
    return m_impl->read(data, size, done, retry, true);
}

SDeviceRes::E SDevice::executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                     uint32_t readSize, uint32_t& done, bool retry) {
    // Mind the argument order: count belongs to the ranges and readSize to readData. The null
    // means that no one is told of the read's progress.
    return m_impl->executeGather(ranges, readData, count, readSize, done, retry, nullptr);
}

SDeviceRes::E SDevice::executeGather(const SConstByteRange* ranges, void* readData, uint32_t count,
                                     uint32_t readSize, uint32_t& done, bool retry,
                                     ISDeviceReadProgress* progress) {
    return m_impl->executeGather(ranges, readData, count, readSize, done, retry, progress);
}

SDeviceRes::E SDevice::requestOnEndPointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                             uint16_t index, void* data, uint16_t length, uint32_t& done,
                                             uint32_t timeoutMs, bool retry) {
    // The time-out is an argument here, unlike in the other transfers. On a TCP port the request
    // ends in NOT_SUPPORTED.
    return m_impl->requestOnEndPointZero(requestType, request, value, index, data, length, done, timeoutMs,
                                         retry);
}

bool SDevice::resetReadBuffer() {
    return m_impl->resetReadBuffer();
}

bool SDevice::getLocalIpAddress(TKFString<char>& address) const {
    // All three overloads reach one template in the implementation, which gives false unless the
    // device is open and has a port.
    return m_impl->getLocalIpAddress(address);
}

bool SDevice::getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>& address) const {
    return m_impl->getLocalIpAddress(address);
}

bool SDevice::getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>& address) const {
    return m_impl->getLocalIpAddress(address);
}

ISDeviceCallback* SDevice::setCallback(ISDeviceCallback* callback) {
    // Only the pointer is kept, so the callback must outlive its use here; the returned previous
    // one lets a caller put it back afterwards.
    return m_impl->setCallback(callback);
}

void SDevice::setInterruptFlag(const std::atomic<bool>* flag) {
    // The flag is remembered and also handed to the current port if there is one, so it can be set
    // before or after open. It must stay alive until it is replaced.
    m_impl->setInterruptFlag(flag);
}

ISDeviceCallback* SDevice::getCallback() const {
    return m_impl->getCallback();
}

namespace {

// Turns the implementation's plain return value into the out parameter and the constant true of
// the public getters.
bool Get(const SDeviceImpl& impl, SDeviceImpl::Setting setting, uint32_t& value) {
    value = impl.getSetting(setting);
    return true;
}

}  // namespace

bool SDevice::setWriteCommandTimeout(uint32_t ms) {
    return m_impl->setSetting(SDeviceImpl::WRITE_COMMAND_TIMEOUT, ms);
}
bool SDevice::getWriteCommandTimeout(uint32_t& ms) const {
    return Get(*m_impl, SDeviceImpl::WRITE_COMMAND_TIMEOUT, ms);
}
bool SDevice::setReadCommandTimeout(uint32_t ms) {
    return m_impl->setSetting(SDeviceImpl::READ_COMMAND_TIMEOUT, ms);
}
bool SDevice::getReadCommandTimeout(uint32_t& ms) const {
    return Get(*m_impl, SDeviceImpl::READ_COMMAND_TIMEOUT, ms);
}
bool SDevice::setBetweenWriteAndReadPause(uint32_t ms) {
    return m_impl->setSetting(SDeviceImpl::BETWEEN_WRITE_AND_READ_PAUSE, ms);
}
bool SDevice::setBetweenWriteAndReadTimeout(uint32_t ms) {
    // Another name for the pause, not a separate time-out: a value set under either name is read
    // back under both.
    return setBetweenWriteAndReadPause(ms);
}
bool SDevice::getBetweenWriteAndReadPause(uint32_t& ms) const {
    return Get(*m_impl, SDeviceImpl::BETWEEN_WRITE_AND_READ_PAUSE, ms);
}
bool SDevice::getBetweenWriteAndReadTimeout(uint32_t& ms) const {
    return getBetweenWriteAndReadPause(ms);
}
bool SDevice::setWholeTimeout(uint32_t ms) {
    return m_impl->setSetting(SDeviceImpl::WHOLE_TIMEOUT, ms);
}
bool SDevice::getWholeTimeout(uint32_t& ms) const {
    return Get(*m_impl, SDeviceImpl::WHOLE_TIMEOUT, ms);
}
bool SDevice::setErrorRetryPause(uint32_t ms) {
    return m_impl->setSetting(SDeviceImpl::ERROR_RETRY_PAUSE, ms);
}
bool SDevice::setErrorRetryTimeout(uint32_t ms) {
    return setErrorRetryPause(ms);
}
bool SDevice::getErrorRetryTimeout(uint32_t& ms) const {
    // Reads the pause stored by setErrorRetryPause or setErrorRetryTimeout, which share one
    // setting.
    return Get(*m_impl, SDeviceImpl::ERROR_RETRY_PAUSE, ms);
}
bool SDevice::setErrorRetryCount(uint32_t count) {
    return m_impl->setSetting(SDeviceImpl::ERROR_RETRY_COUNT, count);
}
bool SDevice::getErrorRetryCount(uint32_t& count) const {
    return Get(*m_impl, SDeviceImpl::ERROR_RETRY_COUNT, count);
}
bool SDevice::setDataPortionSize(uint32_t bytes) {
    return m_impl->setSetting(SDeviceImpl::DATA_PORTION_SIZE, bytes);
}
bool SDevice::getDataPortionSize(uint32_t& bytes) const {
    return Get(*m_impl, SDeviceImpl::DATA_PORTION_SIZE, bytes);
}

}  // namespace Common
}  // namespace KestrinFramework
