/*
 * Opens a USB device and moves bytes over its bulk pipes and control endpoint zero, turning USB
 * results into port results. Opening picks the device, builds the device, control and interface
 * objects, then opens the channels the port type asks for; a failure there destroys the objects
 * again. Transfers first check that the port and the channel they need are open. The interrupt
 * flag is kept apart from these objects, so it carries over to the next opening.
 */
#include "Cmn/Common/USB/SUSBDevicePort.h"

#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"

namespace KestrinFramework {
namespace Common {
namespace USB {

namespace {
const uint32_t kDefaultTimeoutMs = 5000;

const Logger::SLogger& PortLogger() {
    static const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_CMN_USB");
    return logger;
}

// A time-out of 0 selects the default rather than an endless or immediate one: 0 becomes 5000 ms,
// 250 stays 250.
uint32_t TimeoutOrDefault(uint32_t timeoutMs) {
    return timeoutMs != 0 ? timeoutMs : kDefaultTimeoutMs;
}
}  // namespace

// Under the port's own source name; the arguments (hex dumps among them) are built only when trace
// output is on, since every transfer logs.
#define KF_PORT_LOG(...)                                                                                    \
    do {                                                                                                    \
        if (PortLogger().isEnabledFor(0))                                                                   \
            PortLogger().formattedLog(0, "Cmn/Common/USB/SUSBDevicePort", __func__, __LINE__, __VA_ARGS__); \
    } while (0)

using USBSDK::SUSBRes;

// Several USB results share one port result: NOT_FOUND and BUSY both become ACCESS_ERROR, PIPE and
// IO_OVERFLOW both IO_ERROR. A value outside the list falls through to UNKNOWN.
SDevicePortRes::E SUSBDevicePort::TranslateError(SUSBRes::E result) {
    switch (result) {
        case SUSBRes::SUCCESS:
            return SDevicePortRes::SUCCESS;
        case SUSBRes::UNKNOWN:
            return SDevicePortRes::UNKNOWN;
        case SUSBRes::MISUSE:
            return SDevicePortRes::MISUSE;
        case SUSBRes::NOT_SUPPORTED:
            return SDevicePortRes::NOT_SUPPORTED;
        case SUSBRes::ACCESS_ERROR:
            return SDevicePortRes::ACCESS_ERROR;
        case SUSBRes::TIMEOUT:
            return SDevicePortRes::TIMEOUT;
        case SUSBRes::NOT_FOUND:
            return SDevicePortRes::ACCESS_ERROR;
        case SUSBRes::IO_ERROR:
            return SDevicePortRes::IO_ERROR;
        case SUSBRes::BUSY:
            return SDevicePortRes::ACCESS_ERROR;
        case SUSBRes::PIPE:
            return SDevicePortRes::IO_ERROR;
        case SUSBRes::IO_OVERFLOW:
            return SDevicePortRes::IO_ERROR;
    }
    return SDevicePortRes::UNKNOWN;
}

// For transfers on an opened device, where NOT_FOUND and PIPE become CORRUPTED. Opening uses
// TranslateError instead, so there the same NOT_FOUND gives ACCESS_ERROR.
SDevicePortRes::E SUSBDevicePort::TranslateIOError(SUSBRes::E result) {
    switch (result) {
        case SUSBRes::NOT_FOUND:
        case SUSBRes::PIPE:
            return SDevicePortRes::CORRUPTED;
        default:
            return TranslateError(result);
    }
}

SUSBDevicePort::SUSBDevicePort(const SUSBDeviceInfo& info, SUSBDeviceInfo::PortType type,
                               const USBSDK::SUSBDeviceInfo& device)
    : m_deviceInfo(info), m_portType(type), m_requestedDevice(device) {
    KF_PORT_LOG("SUSBDevicePort::SUSBDevicePort - initialized port (%ts)", SUSBDeviceInfo::ToString(type));
}

SUSBDevicePort::~SUSBDevicePort() {
    // In a destructor this call runs this class's close, even when the object is part of a derived
    // one.
    close();
}

// The object is deleted here, so it must have been created with new on its own, not as a member of
// another port. The close result is saved first, and the record is a local copy so that it
// outlives the port while deletePort runs.
bool SUSBDevicePort::releasePort() {
    const bool closed = close();
    const SUSBDeviceInfo record(m_deviceInfo);
    record.deletePort(this);
    return closed;
}

SDevicePortRes::E SUSBDevicePort::open() {
    if (isOpened()) {
        KF_PORT_LOG("SUCCESS: SUSBDevicePort::open (already open)");
        return SDevicePortRes::SUCCESS;
    }
    // A valid finder's record names the exact device and needs no search. Otherwise the filter has
    // to leave exactly one device.
    if (m_requestedDevice.valid()) {
        m_openedDevice = m_requestedDevice;
    } else {
        KF_PORT_LOG("SUSBDevicePort::open (searching for device)");
        std::vector<USBSDK::SUSBDeviceInfo> found;
        const SUSBRes::E r = USBSDK::SUSBDeviceFinder::FindDevicesWithANDFilter(
            m_deviceInfo.vendorId, m_deviceInfo.productId, m_deviceInfo.serialNumber, m_deviceInfo.modelName,
            m_deviceInfo.vendorName, m_deviceInfo.nativeDevicePath, found);
        if (r != SUSBRes::SUCCESS) {
            KF_PORT_LOG("ERROR: SUSBDevicePort::open (cannot enumerate devices)");
            return TranslateError(r);
        }
        if (found.empty()) {
            KF_PORT_LOG("ERROR: SUSBDevicePort::open (no device found)");
            return SDevicePortRes::ACCESS_ERROR;
        }
        // Two devices that match the same fields cannot be told apart, so opening fails rather
        // than taking the first.
        if (found.size() > 1) {
            KF_PORT_LOG("ERROR: SUSBDevicePort::open (too many devices found)");
            return SDevicePortRes::ACCESS_ERROR;
        }
        m_openedDevice = found[0];
    }
    if (!m_openedDevice.operable()) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::open (device not operable)");
        return SDevicePortRes::ACCESS_ERROR;
    }
    // The control and interface objects are built on the device object, so it comes first here and
    // goes last in destroyObjects.
    m_device.reset(new USBSDK::SUSBDevice(m_openedDevice));
    m_control.reset(new USBSDK::SUSBDeviceControl(*m_device));
    m_interface.reset(new USBSDK::SUSBInterface(*m_device));
    // The interface is new at each opening, so a flag set earlier has to be handed over again.
    m_interface->setInterruptFlag(m_interrupt);
    const SDevicePortRes::E result = openChannels();
    if (result != SDevicePortRes::SUCCESS) {
        // openChannels returns at the first failure without undoing earlier steps; this closes
        // whatever it had opened, such as the device when the pipes fail.
        destroyObjects();
        return result;
    }
    KF_PORT_LOG("SUCCESS: SUSBDevicePort::open");
    return SDevicePortRes::SUCCESS;
}

SDevicePortRes::E SUSBDevicePort::openChannels() {
    SUSBRes::E r = m_device->open();
    if (r != SUSBRes::SUCCESS) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::open (didn't open device)");
        return TranslateError(r);
    }
    const bool control = m_portType == SUSBDeviceInfo::OnlyEPZ || m_portType == SUSBDeviceInfo::PipesAndEPZ;
    const bool pipes = m_portType == SUSBDeviceInfo::OnlyPipes || m_portType == SUSBDeviceInfo::PipesAndEPZ;
    // PipesAndEPZ sets both flags, OnlyEPZ just the first. A value outside the enumeration sets
    // neither and is refused here, since the port would otherwise open without a channel.
    if (!control && !pipes) return SDevicePortRes::UNKNOWN;
    if (control && (r = m_control->open()) != SUSBRes::SUCCESS) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::open (didn't open EP0 port)");
        return TranslateError(r);
    }
    if (pipes && (r = m_interface->open()) != SUSBRes::SUCCESS) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::open (didn't open pipes port)");
        return TranslateError(r);
    }
    return SDevicePortRes::SUCCESS;
}

// Destroying the objects closes what they opened, the interface and control before the device.
void SUSBDevicePort::destroyObjects() {
    m_interface.reset();
    m_control.reset();
    m_device.reset();
}

SDevicePortRes::E SUSBDevicePort::write(const void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    KF_PORT_LOG("SUSBDevicePort::write buffer: %ts...",
                Logger::SLogger::ToDumpString(data, size, 200).c_str());
    SDevicePortRes::E r;
    // isOpened() comes first because destroyObjects leaves no interface to ask once the port is
    // closed.
    if (!isOpened() || !m_interface->isOpened()) {
        // A closed port gives MISUSE; an open one without pipes, such as an OnlyEPZ port, gives
        // NOT_SUPPORTED. In both cases `done` keeps the caller's value.
        r = isOpened() ? SDevicePortRes::NOT_SUPPORTED : SDevicePortRes::MISUSE;
    } else {
        r = TranslateIOError(m_interface->bulkWrite(data, size, TimeoutOrDefault(timeoutMs), done));
    }
    if (r == SDevicePortRes::SUCCESS) {
        KF_PORT_LOG("SUCCESS: SUSBDevicePort::write");
    } else {
        KF_PORT_LOG("ERROR: SUSBDevicePort::write");
    }
    return r;
}

SDevicePortRes::E SUSBDevicePort::read(void* data, uint32_t size, uint32_t& done, uint32_t timeoutMs) {
    if (!isOpened() || !m_interface->isOpened()) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::read %d", size);
        return isOpened() ? SDevicePortRes::NOT_SUPPORTED : SDevicePortRes::MISUSE;
    }
    const SDevicePortRes::E r =
        TranslateIOError(m_interface->bulkRead(data, size, TimeoutOrDefault(timeoutMs), done));
    if (r != SDevicePortRes::SUCCESS) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::read %d", size);
    } else {
        // Dumps by `done`, not `size`: beyond the received bytes the caller's buffer holds nothing
        // from this read.
        KF_PORT_LOG("SUSBDevicePort::read buffer: %ts...",
                    Logger::SLogger::ToDumpString(data, done, 200).c_str());
    }
    return r;
}

SDevicePortRes::E SUSBDevicePort::requestOnEndpointZero(uint8_t requestType, uint8_t request, uint16_t value,
                                                        uint16_t index, void* data, uint16_t length,
                                                        uint32_t& done, uint32_t timeoutMs) {
    KF_PORT_LOG("SUSBDevicePort::requestOnEndpointZero send <%02x %02x %04x %04x> ...", requestType, request,
                value, index);
    // The counterpart of the pipe check: an OnlyPipes port is open but has no opened control
    // channel, so it gives NOT_SUPPORTED.
    if (!isOpened() || !m_control->isOpened()) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::requestOnEndpointZero");
        return isOpened() ? SDevicePortRes::NOT_SUPPORTED : SDevicePortRes::MISUSE;
    }
    uint16_t transferred = 0;
    const SDevicePortRes::E r = TranslateIOError(m_control->controlTransfer(
        requestType, request, value, index, data, length, TimeoutOrDefault(timeoutMs), transferred));
    // The control transfer counts in 16 bits, so the count goes through a local and is widened
    // here. It is set after a failed transfer too.
    done = transferred;
    if (r != SDevicePortRes::SUCCESS) {
        KF_PORT_LOG("ERROR: SUSBDevicePort::requestOnEndpointZero");
    } else {
        KF_PORT_LOG("SUSBDevicePort::requestOnEndpointZero recieved: %ts...",
                    Logger::SLogger::ToDumpString(data, done, 200).c_str());
        KF_PORT_LOG("SUCCESS: SUSBDevicePort::requestOnEndpointZero");
    }
    return r;
}

void SUSBDevicePort::setInterruptFlag(const std::atomic<bool>* flag) {
    // The pointer is kept, not the flag's value, so the flag must live as long as the port may use
    // it. Storing it lets it be set before open.
    m_interrupt = flag;
    if (m_interface) m_interface->setInterruptFlag(flag);
}

// Closing twice is allowed and returns true both times, which lets releasePort close the port
// before its destructor does so again.
bool SUSBDevicePort::close() {
    if (isOpened()) {
        destroyObjects();
    } else {
        KF_PORT_LOG("SUCCESS: SUSBDevicePort::close (already close)");
    }
    return true;
}

// This and the two overloads below leave the address untouched and return false, as a USB
// connection has no local IP address to report.
bool SUSBDevicePort::getLocalIpAddress(TKFString<char>&) const {
    KF_PORT_LOG("NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

bool SUSBDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 4, 0>&) const {
    KF_PORT_LOG("NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

bool SUSBDevicePort::getLocalIpAddress(SStaticBuffer<unsigned char, 16, 0>&) const {
    KF_PORT_LOG("NOT SUPPORTED: SUSBDevicePort::getLocalIpAddress");
    return false;
}

}  // namespace USB
}  // namespace Common
}  // namespace KestrinFramework
