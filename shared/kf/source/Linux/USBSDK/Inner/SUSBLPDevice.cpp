/*
 * Reaches USB printers through the device nodes of the kernel's usblp driver. FindUSBDevices walks
 * the directories and hands node paths to a functor, which opens each node and asks it by ioctl
 * which device it belongs to: one functor keeps the matching node open, the other builds a map and
 * closes them all. The descriptor kept in m_fd then serves getDeviceId, read and write, with a
 * poll before data moves. Functors return true to go on and false to stop.
 */
#include "Linux/USBSDK/Inner/SUSBLPDevice.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "Cmn/Base/SElapser.h"
#include "Cmn/Base/SSysError.h"
#include "Cmn/NetSDK/Inner/PollWait.h"
#include "Cmn/USBSDK/Inner/Cmn_Utils.h"
#include "Cmn/USBSDK/Inner/DeviceIdReply.h"
#include "Cmn/USBSDK/Inner/USBLog.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

namespace {
// Command numbers that IoctlGetData combines with type 'P' and the buffer size into usblp request
// codes.
const int kGetDeviceId = 1;
const int kGetBusAddress = 5;
const int kGetVidPid = 6;
const uint32_t kDeviceIdBufferSize = 256;
const int kOpenFlags = O_RDWR | O_EXCL;

int OpenNode(const char* path) {
    return ::open(path, kOpenFlags);
}

// Waits for the descriptor with poll, which has no FD_SETSIZE limit: >0 ready, 0 timed out, <0 error.
int WaitFor(int fd, short events, uint32_t timeoutMs, const std::atomic<bool>* interrupt) {
    if (interrupt != nullptr) return NetSDK::Inner::PollWait(fd, events, timeoutMs, interrupt);
    // poll also returns above 0 for POLLERR and POLLHUP. The returned events aren't examined, so
    // such a condition shows up in the read or write that follows.
    pollfd p = {fd, events, 0};
    // poll takes an int and waits without end when it is negative. Uncapped, 0xFFFFFFFF would turn
    // into -1; capped, it becomes 0x7FFFFFFF ms, almost 25 days.
    const int ms = timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

// The driver answers these requests with two ints, first and second in that order, hence the
// 8-byte buffer. The low 16 bits of each are kept, and the outputs stay untouched on failure.
SUSBRes::E GetTwoValues(int fd, int nr, uint16_t& first, uint16_t& second) {
    uint32_t values[2] = {0, 0};
    const SUSBRes::E r = SUSBLPDevice::IoctlGetData(fd, nr, values, sizeof values);
    if (r != SUSBRes::SUCCESS) return r;
    first = static_cast<uint16_t>(values[0] & 0xFFFF);
    second = static_cast<uint16_t>(values[1] & 0xFFFF);
    return SUSBRes::SUCCESS;
}
}  // namespace

void SUSBLPDevice::close() {
    // -1 marks a closed object, so repeated calls do nothing and a descriptor number reused
    // elsewhere in the process isn't closed by mistake.
    if (m_fd != -1) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SUSBRes::E SUSBLPDevice::open(const TKFString<char>& path) {
    const int fd = OpenNode(path.c_str());
    if (fd < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::open: device '%s' open error: %d, '%ts'", path.c_str(), e,
                   SSysError::ToString(e).c_str());
        return TranslateError(e);
    }
    // The old node is closed once the new one is open, so a failed call leaves the object as it
    // was.
    close();
    m_fd = fd;
    return SUSBRes::SUCCESS;
}

// Opens the node that belongs to the given device. A SUCCESS from the walk means just that the
// directories were searched; whether a node matched is in functor.result.
SUSBRes::E SUSBLPDevice::open(uint16_t bus, uint16_t address, uint16_t vendorId, uint16_t productId) {
    SOpenDeviceFunctor functor(bus, address, vendorId, productId);
    const SUSBRes::E walk = FindUSBDevices(functor);
    close();
    // Takes over the descriptor that the functor left open. The previous one is gone even when the
    // search failed, unlike in open(path).
    m_fd = functor.fd;
    if (walk != SUSBRes::SUCCESS) return walk;
    return functor.result;
}

// Keeps the node open if it belongs to the wanted device. Each rejected node is closed before the
// walk goes on, otherwise the descriptor would leak.
bool SUSBLPDevice::SOpenDeviceFunctor::operator()(const TKFString<char>& path) {
    const int node = OpenNode(path.c_str());
    if (node < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0,
                   "[ERROR] SUSBLPDevice::SOpenDeviceFunctor::operator() device '%s' open error: %d, '%ts'",
                   path.c_str(), e, SSysError::ToString(e).c_str());
        // Remembers a refused node in case nothing matches later. If lp0 is refused and lp1
        // matches, the result ends as SUCCESS; if lp1 is another device, the caller sees
        // ACCESS_ERROR.
        if (TranslateError(e) == SUSBRes::ACCESS_ERROR) result = SUSBRes::ACCESS_ERROR;
        return true;
    }
    uint16_t nodeBus = 0, nodeAddress = 0;
    if (GetBusAddress(node, nodeBus, nodeAddress) != SUSBRes::SUCCESS) {
        KF_USB_LOG(3, "SUSBLPDevice::SOpenDeviceFunctor::operator(): unable to get bus address");
        ::close(node);
        return true;
    }
    if (nodeBus != bus || nodeAddress != address) {
        ::close(node);
        return true;
    }
    uint16_t nodeVendor = 0, nodeProduct = 0;
    if (GetVidPid(node, nodeVendor, nodeProduct) != SUSBRes::SUCCESS) {
        KF_USB_LOG(3, "SUSBLPDevice::SOpenDeviceFunctor::operator(): unable to get vid/pid");
        ::close(node);
        return true;
    }
    // A bus and address can pass to another device after a replug, so the IDs have to agree as
    // well.
    if (nodeVendor != vendorId || nodeProduct != productId) {
        ::close(node);
        return true;
    }
    // Ownership of the descriptor moves to the functor here, and false ends the walk.
    fd = node;
    result = SUSBRes::SUCCESS;
    KF_USB_LOG(0, "SUSBLPDevice::SOpenDeviceFunctor::operator(): device \"%s\" opened", path.c_str());
    return false;
}

// Adds one node to the map. It returns true on every path, so a node that can't be opened or
// queried is left out without ending the listing.
bool SUSBLPDevice::SListDevicesFunctor::operator()(const TKFString<char>& path) {
    const int node = OpenNode(path.c_str());
    if (node < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0,
                   "[ERROR] SUSBLPDevice::SListDevicesFunctor::operator() device '%s' open error: %d, '%ts'",
                   path.c_str(), e, SSysError::ToString(e).c_str());
        return true;
    }
    SId id;
    if (GetBusAddress(node, id.bus, id.address) != SUSBRes::SUCCESS) {
        KF_USB_LOG(3, "SUSBLPDevice::SListDevicesFunctor::operator(): unable to get bus address");
        ::close(node);
        return true;
    }
    // insert keeps an existing entry, so the first path found wins. As "/dev/" is walked before
    // "/dev/usb/", a device reachable as both /dev/usblp0 and /dev/usb/lp0 stays listed under
    // /dev/usblp0.
    if (map->insert(Map::value_type(id, path)).second) {
        KF_USB_LOG(0, "SUSBLPDevice::SListDevicesFunctor::operator(): device (%d, %d) added to map", id.bus,
                   id.address);
    } else {
        KF_USB_LOG(
            0,
            "[WARNING] SUSBLPDevice::SListDevicesFunctor::operator() device (%d, %d) already exists in map",
            id.bus, id.address);
    }
    ::close(node);
    return true;
}

// Asks for the ID with a fixed buffer first and, if the announced length calls for it, once more
// with a buffer sized from that length. The second reply is complete in itself and isn't appended
// to the first.
SUSBRes::E SUSBLPDevice::getDeviceId(TKFString<char>& id) {
    std::vector<unsigned char> first(kDeviceIdBufferSize, 0);
    SUSBRes::E r = IoctlGetData(m_fd, kGetDeviceId, first.data(), kDeviceIdBufferSize);
    if (r != SUSBRes::SUCCESS) return r;
    const uint32_t length = DeviceIdReply::Length(first.data());
    if (!DeviceIdReply::NeedsSecondRequest(length)) {
        r = DeviceIdReply::Take(first.data(), kDeviceIdBufferSize, length, id);
    } else {
        // The ioctl's size field has _IOC_SIZEBITS bits.
        const uint32_t size = DeviceIdReply::SecondRequestSize(length, _IOC_SIZEMASK);
        std::vector<unsigned char> second(size, 0);
        r = IoctlGetData(m_fd, kGetDeviceId, second.data(), size);
        if (r != SUSBRes::SUCCESS) return r;
        const uint32_t again = DeviceIdReply::Length(second.data());
        // The second buffer was sized for the first length, so a longer answer is refused: 300
        // announced and then 310 gives UNKNOWN, while 300 and then 280 goes on with 280.
        if (again > length) {
            KF_USB_LOG(0, "[ERROR] SUSBLPDevice::getDeviceId bad response to device id request");
            return SUSBRes::UNKNOWN;
        }
        r = DeviceIdReply::Take(second.data(), size, again, id);
    }
    // Covers a failed Take from either branch; ioctl failures have already returned with their own
    // log line.
    if (r != SUSBRes::SUCCESS)
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::getDeviceId bad response to device id request");
    return r;
}

SUSBRes::E SUSBLPDevice::read(void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred,
                              const std::atomic<bool>* interrupt) {
    // The node is opened without O_NONBLOCK, so ::read could block past the timeout if nothing had
    // arrived yet.
    const int w = WaitFor(m_fd, POLLIN, timeoutMs, interrupt);
    if (w < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::read: select error: %d, '%ts'", e,
                   SSysError::ToString(e).c_str());
        return TranslateError(e);
    }
    if (w == 0) {
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::read timed out");
        return SUSBRes::TIMEOUT;
    }
    const ssize_t n = ::read(m_fd, data, length);
    if (n < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::read error: %d, '%ts'", e, SSysError::ToString(e).c_str());
        return TranslateError(e);
    }
    // One ::read is made, so fewer bytes than requested is still SUCCESS, and so is 0. A caller
    // that needs a full buffer has to call again.
    transferred = static_cast<uint32_t>(n);
    return SUSBRes::SUCCESS;
}

// Loops until the node has taken all the data, with timeoutMs as one budget for the whole call. On
// an error or timeout, transferred tells how many bytes had been accepted, so a caller can resume
// from there.
SUSBRes::E SUSBLPDevice::write(const void* data, uint32_t length, uint32_t timeoutMs, uint32_t& transferred,
                               const std::atomic<bool>* interrupt) {
    transferred = 0;
    SElapser clock;
    uint32_t left = timeoutMs;
    const char* bytes = static_cast<const char*>(data);
    for (;;) {
        const int w = WaitFor(m_fd, POLLOUT, left, interrupt);
        if (w < 0) {
            const int e = SSysError::GetLastErrorCode();
            KF_USB_LOG(0, "[ERROR] SUSBLPDevice::write: select error: %d, '%ts'", e,
                       SSysError::ToString(e).c_str());
            return TranslateError(e);
        }
        if (w == 0) {
            KF_USB_LOG(0, "[ERROR] SUSBLPDevice::write timed out");
            return SUSBRes::TIMEOUT;
        }
        const ssize_t n = ::write(m_fd, bytes + transferred, length - transferred);
        if (n < 0) {
            const int e = SSysError::GetLastErrorCode();
            KF_USB_LOG(0, "[ERROR] SUSBLPDevice::write error: %d, '%ts'", e, SSysError::ToString(e).c_str());
            return TranslateError(e);
        }
        transferred += static_cast<uint32_t>(n);
        if (transferred >= length) return SUSBRes::SUCCESS;
        const uint32_t elapsed = clock.elapsed();
        // With a timeout of 1000, 400 elapsed leaves 600. At 1200 the test yields 0, where a plain
        // unsigned subtraction would wrap to a huge wait. With 0 left the next poll returns at
        // once, so a node that is still ready can go on taking data.
        left = elapsed < timeoutMs ? timeoutMs - elapsed : 0;
        // A node that takes nothing while no time is left would otherwise be asked forever.
        if (n == 0 && left == 0) {
            KF_USB_LOG(0, "[ERROR] SUSBLPDevice::write timed out");
            return SUSBRes::TIMEOUT;
        }
    }
}

SUSBRes::E SUSBLPDevice::IoctlGetData(int fd, int nr, void* data, unsigned long size) {
    // The size is part of the request code and tells the driver how much it may copy, so it must
    // not exceed the real buffer behind data.
    if (::ioctl(fd, _IOC(_IOC_READ, 'P', nr, size), data) < 0) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::IoctlGetData ioctl error: %d, '%ts'", e,
                   SSysError::ToString(e).c_str());
        return TranslateError(e);
    }
    return SUSBRes::SUCCESS;
}

SUSBRes::E SUSBLPDevice::GetBusAddress(int fd, uint16_t& bus, uint16_t& address) {
    return GetTwoValues(fd, kGetBusAddress, bus, address);
}

SUSBRes::E SUSBLPDevice::GetVidPid(int fd, uint16_t& vendorId, uint16_t& productId) {
    return GetTwoValues(fd, kGetVidPid, vendorId, productId);
}

// Returns true if the functor stopped the walk, false if the entries ran out. Entries come in
// directory order, which isn't sorted by number.
bool SUSBLPDevice::WalkDirectory(DIR* dir, const char* dirPrefix, const char* namePrefix, SFunctor& functor) {
    const size_t prefixLength = std::strlen(namePrefix);
    while (const dirent* entry = ::readdir(dir)) {
        // File systems that don't report a type give DT_UNKNOWN, which passes this test; the
        // functor's own open then decides.
        if (entry->d_type == DT_DIR) continue;
        if (std::strncmp(entry->d_name, namePrefix, prefixLength) != 0) continue;
        TKFString<char> path(dirPrefix);
        path += entry->d_name;
        KF_USB_LOG(0, "SUSBLPDevice::WalkDirectory: processing \"%s\"", path.c_str());
        if (!functor(path)) return true;
    }
    return false;
}

// Searches "/dev/" for usblp* and then "/dev/usb/" for lp*, skipping the second once the functor
// has stopped. An unreadable "/dev/" is an error, but "/dev/usb/" may be absent on a system with
// no printer nodes there.
SUSBRes::E SUSBLPDevice::FindUSBDevices(SFunctor& functor) {
    DIR* dev = ::opendir("/dev/");
    if (dev == nullptr) {
        const int e = SSysError::GetLastErrorCode();
        KF_USB_LOG(0, "[ERROR] SUSBLPDevice::FindUSBDevices open \"/dev\" dir error: %d, '%ts'", e,
                   SSysError::ToString(e).c_str());
        return TranslateError(e);
    }
    if (WalkDirectory(dev, "/dev/", "usblp", functor)) {
        ::closedir(dev);
        return SUSBRes::SUCCESS;
    }
    DIR* usb = ::opendir("/dev/usb/");
    // Read before closedir, which could overwrite errno. The value has a meaning just when usb is
    // null.
    const int e = SSysError::GetLastErrorCode();
    ::closedir(dev);
    if (usb == nullptr) {
        KF_USB_LOG(0, "SUSBLPDevice::FindUSBDevices open \"/dev/usb/\" dir error, not critical: %d, '%ts'", e,
                   SSysError::ToString(e).c_str());
        return SUSBRes::SUCCESS;
    }
    // The result is dropped because no directory is left to skip.
    WalkDirectory(usb, "/dev/usb/", "lp", functor);
    ::closedir(usb);
    return SUSBRes::SUCCESS;
}

// Old entries are removed first, and a failure leaves the map empty. SUCCESS with an empty map
// means that no node could be listed.
SUSBRes::E SUSBLPDevice::GetDeviceMap(Map& map) {
    map.clear();
    SListDevicesFunctor functor(map);
    const SUSBRes::E r = FindUSBDevices(functor);
    if (r != SUSBRes::SUCCESS) {
        map.clear();
        return r;
    }
    return SUSBRes::SUCCESS;
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
