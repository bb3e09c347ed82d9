/*
 * Finds USB devices with a printer interface through libusb and carries out the transfers of one
 * opened device. A search lists the devices, drops those ruled out by the filter or by the lack of
 * a printer interface, opens the others briefly to read their texts and device ID, and hands each
 * finished record to the caller's functor. An opened object keeps one libusb handle and tries to
 * detach the kernel driver from the printer interface until close() gives it back. Both halves
 * share GetPrinterDetails, which picks the interface, and SendControlMsg, which carries the
 * control requests.
 */
#include "Linux/USBSDK/Inner/SLibUSB10Device.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Cmn/USBSDK/Inner/Cmn_Utils.h"
#include "Cmn/USBSDK/Inner/DeviceIdReply.h"
#include "Cmn/USBSDK/Inner/USBLog.h"
#include "Cmn/USBSDK/SUSB.h"
#include "Linux/USBSDK/Inner/InterruptibleBulkTransfer.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// One lock for the whole class rather than one per device, so close() and clearHalt() of different
// objects wait for each other.
SMutex SLibUSBDevice::m_cs;

namespace {
// The USB class code for printers, compared with both the device class and the interface classes.
const uint8_t kPrinterClass = 7;
// Size of the first request only; a longer ID is fetched again into a buffer sized from its length
// bytes.
const uint32_t kDeviceIdBufferSize = 256;
const uint32_t kDeviceIdTimeoutMs = 1000;
// The last byte is never offered to libusb, so the text is always terminated.
const uint32_t kStringBufferSize = 1024;
}  // namespace

// For failures only: 0 is not a case here and would come out as UNKNOWN, so callers test for
// success first. A device that has gone and an entity that does not exist both become NOT_FOUND.
// Interrupted calls and lack of memory have no code of their own and become UNKNOWN too.
SUSBRes::E SLibUSBDevice::TranslateError(libusb_error error) {
    switch (error) {
        case LIBUSB_ERROR_IO:
            return SUSBRes::IO_ERROR;
        case LIBUSB_ERROR_INVALID_PARAM:
            return SUSBRes::MISUSE;
        case LIBUSB_ERROR_ACCESS:
            return SUSBRes::ACCESS_ERROR;
        case LIBUSB_ERROR_NO_DEVICE:
            return SUSBRes::NOT_FOUND;
        case LIBUSB_ERROR_NOT_FOUND:
            return SUSBRes::NOT_FOUND;
        case LIBUSB_ERROR_BUSY:
            return SUSBRes::BUSY;
        case LIBUSB_ERROR_TIMEOUT:
            return SUSBRes::TIMEOUT;
        case LIBUSB_ERROR_OVERFLOW:
            return SUSBRes::IO_OVERFLOW;
        case LIBUSB_ERROR_PIPE:
            return SUSBRes::PIPE;
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return SUSBRes::NOT_SUPPORTED;
        default:
            return SUSBRes::UNKNOWN;
    }
}

// Unlike TranslateError this accepts 0. The texts are literals, so the pointer stays valid and
// must not be freed.
const char* SLibUSBDevice::ToString(libusb_error error) {
    switch (static_cast<int>(error)) {
        case 0:
            return "Success";
        case LIBUSB_ERROR_IO:
            return "Input/output error";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "Invalid parameter";
        case LIBUSB_ERROR_ACCESS:
            return "Access denied (insufficient permissions)";
        case LIBUSB_ERROR_NO_DEVICE:
            return "No such device (it may have been disconnected)";
        case LIBUSB_ERROR_NOT_FOUND:
            return "Entity not found";
        case LIBUSB_ERROR_BUSY:
            return "Resource busy";
        case LIBUSB_ERROR_TIMEOUT:
            return "Operation timed out";
        case LIBUSB_ERROR_OVERFLOW:
            return "Overflow";
        case LIBUSB_ERROR_PIPE:
            return "Pipe error";
        case LIBUSB_ERROR_INTERRUPTED:
            return "System call interrupted (perhaps due to signal)";
        case LIBUSB_ERROR_NO_MEM:
            return "Insufficient memory";
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return "Operation not supported or unimplemented on this platform";
        case LIBUSB_ERROR_OTHER:
            return "Other error";
        default:
            return "Unknown error";
    }
}

namespace {
// libusb's calls return a plain int; these two helpers keep the cast to its error enum in one
// place.
inline const char* Text(int code) {
    return SLibUSBDevice::ToString(static_cast<libusb_error>(code));
}
inline SUSBRes::E Translate(int code) {
    return SLibUSBDevice::TranslateError(static_cast<libusb_error>(code));
}
}  // namespace

// ---- Enumeration ------------------------------------------------------------------------------------

SUSBRes::E SLibUSBDevice::FindUSBDevices(SUSBDeviceFinder::SFunctor& functor,
                                         SUSBDeviceFinder::SFilter& filter) {
    // The map from bus and address to usblp node is read once and serves the whole search. The
    // walker keeps using it, so it has to live until the inner call returns.
    LPMap lpMap;
    SUSBLPDevice::GetDeviceMap(lpMap);
    SFindAllDevicesFunctor walker(functor, lpMap);
    return FindUSBDevices(walker, filter);
}

SUSBRes::E SLibUSBDevice::FindUSBDevices(SFunctor& functor, SUSBDeviceFinder::SFilter& filter) {
    // libusb crashes on a default context that was never made.
    const SUSBRes::E state = SUSB::ContextState();
    if (state != SUSBRes::SUCCESS) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::FindUSBDevices libusb is not initialized: '%ts'",
                   SUSBRes::ToString(state));
        return state;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(nullptr, &list);
    // A negative count is a libusb error code and no list was made, so there is nothing to free on
    // this path.
    if (count < 0) {
        const int code = static_cast<int>(count);
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::FindUSBDevices get device list error: %d, '%ts'", code,
                   Text(code));
        return Translate(code);
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = list[i];
        libusb_device_descriptor descriptor;
        const int r = libusb_get_device_descriptor(device, &descriptor);
        if (r != 0) {
            KF_USB_LOG(0, "[ERROR] SLibUSBDevice::FindUSBDevices get device descriptor error: %d, '%ts'", r,
                       Text(r));
            // One device that cannot be read does not end the search.
            continue;
        }
        KF_USB_LOG(0, "SLibUSBDevice::FindUSBDevices: vid: 0x%X, pid: 0x%X", descriptor.idVendor,
                   descriptor.idProduct);
        // The cheap test on the numbers comes first, before descriptors are walked or the device
        // is opened.
        if (!filter.checkVidAndPid(descriptor.idVendor, descriptor.idProduct)) continue;
        // With all outputs null this only asks whether a printer interface exists.
        if (!GetPrinterDetails(device, nullptr, nullptr, nullptr, nullptr, nullptr)) continue;
        const bool goOn = functor(SLibUSBDeviceHandle(device), descriptor, filter);
        // Leaves the loop rather than the function, so that the list is still freed below.
        if (!goOn) break;
    }
    // The 1 also drops the list's reference to each device; a record that outlives the search
    // relies on the reference in its SLibUSBDeviceHandle.
    libusb_free_device_list(list, 1);
    return SUSBRes::SUCCESS;
}

// Turns one libusb device into a record for the caller's functor. The checks run in the order
// path, serial number, model, vendor, and the device ID is read last, so a device refused early
// costs the fewest requests. A return of false, which ends the search, comes only from the
// caller's functor.
bool SLibUSBDevice::SFindAllDevicesFunctor::operator()(const SLibUSBDeviceHandle& device,
                                                       const libusb_device_descriptor& descriptor,
                                                       SUSBDeviceFinder::SFilter& filter) {
    libusb_device_handle* handle = nullptr;
    const int r = libusb_open(device.get(), &handle);
    if (r != 0) {
        KF_USB_LOG(0,
                   "[ERROR] SLibUSBDevice::SFindAllDevicesFunctor::operator() device open error: %d, '%ts'",
                   r, Text(r));
        // Not a reason to skip the device: it is still reported with its numbers and its usblp
        // path, but with empty texts and no device ID from here.
        handle = nullptr;
    }
    TKFString<char> nativePath;
    // The result is ignored on purpose, as a device without a usblp node just keeps an empty path.
    GetDeviceUSBLPPath(device.get(), *m_lpMap, nativePath);

    SSharedPtr<SUSBDeviceInfoImpl> impl(new SUSBDeviceInfoImpl);
    SUSBDeviceDescriptor& d = impl->descriptor;
    // Needs no open handle, so it is settled before the strings are read from the device.
    bool keep = filter.checkNativeDevicePath(nativePath);
    if (keep && handle != nullptr) {
        // A failed read leaves the text empty, which a filter with a set criterion then refuses.
        GetStringDescriptor(handle, descriptor.iSerialNumber, d.serialNumber);
        keep = filter.checkSerialNumber(d.serialNumber);
        if (keep) {
            GetStringDescriptor(handle, descriptor.iProduct, d.product);
            keep = filter.checkModelName(d.product);
        }
        if (keep) {
            GetStringDescriptor(handle, descriptor.iManufacturer, d.manufacturer);
            keep = filter.checkVendorName(d.manufacturer);
        }
        if (keep) {
            uint8_t configIndex = 0, interfaceNumber = 0, altSetting = 0;
            // The interface is looked up again because the search only asked whether one exists.
            // The request over libusb comes first; only when it fails is the usblp node tried, and
            // if that fails as well the device is still reported.
            if (GetPrinterDetails(device.get(), &configIndex, &interfaceNumber, &altSetting, nullptr,
                                  nullptr) &&
                GetDeviceId(handle, configIndex, interfaceNumber, altSetting, impl->deviceId) !=
                    SUSBRes::SUCCESS) {
                KF_USB_LOG(
                    0,
                    "[WARNING] SLibUSBDevice::SFindAllDevicesFunctor::operator(): trying to get device id "
                    "via usblp");
                GetDeviceId(device.get(), *m_lpMap, impl->deviceId);
            }
        }
    }
    if (!keep) {
        if (handle != nullptr) libusb_close(handle);
        // True, since a refused device must not end the search for the others.
        return true;
    }
    d.vendorId = descriptor.idVendor;
    d.productId = descriptor.idProduct;
    d.numConfigurations = descriptor.bNumConfigurations;
    impl->valid = true;
    impl->device = device;
    impl->nativeDevicePath = nativePath;
    // Closed before the functor runs, so the caller's code does not meet a device still held open
    // by this search.
    if (handle != nullptr) libusb_close(handle);

    SUSBDeviceInfo info(impl);
    // Has to come before the functor call: the extended ID belongs to each copy of a record, so
    // one set afterwards would not reach a copy the functor has kept.
    FillExtendedDeviceID(info);
    return (*m_functor)(info);
}

// ---- Printer interface ------------------------------------------------------------------------------

bool SLibUSBDevice::GetPrinterDetails(libusb_device* device, uint8_t* configIndex, uint8_t* interfaceNumber,
                                      uint8_t* altSetting, uint8_t* inEndpoint, uint8_t* outEndpoint) {
    // Takes the first configuration with a usable interface. Each output may be null when the
    // caller does not need it. The outputs are written only if something is found, so on false the
    // caller's values stand.
    libusb_device_descriptor descriptor;
    const int r = libusb_get_device_descriptor(device, &descriptor);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetPrinterDetails get device descriptor error: %d, '%ts'", r,
                   Text(r));
        return false;
    }
    // A device that declares itself a printer as a whole need not repeat the class in its
    // interfaces, so there any interface will do.
    const bool anyInterface = descriptor.bDeviceClass == kPrinterClass;
    for (uint8_t i = 0; i < descriptor.bNumConfigurations; ++i) {
        if (GetPrinterDetails(device, i, anyInterface, interfaceNumber, altSetting, inEndpoint,
                              outEndpoint)) {
            // This is the position in the descriptor list, counted from 0, not the configuration
            // value that setActiveConfiguration hands to libusb.
            if (configIndex != nullptr) *configIndex = i;
            return true;
        }
    }
    return false;
}

bool SLibUSBDevice::GetPrinterDetails(libusb_device* device, uint8_t configIndex, bool anyInterface,
                                      uint8_t* interfaceNumber, uint8_t* altSetting, uint8_t* inEndpoint,
                                      uint8_t* outEndpoint) {
    libusb_config_descriptor* config = nullptr;
    const int r = libusb_get_config_descriptor(device, configIndex, &config);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetPrinterDetails get config descriptor error: %d, '%ts'", r,
                   Text(r));
        return false;
    }
    const libusb_interface_descriptor* taken = nullptr;
    for (int i = 0; i < config->bNumInterfaces && taken == nullptr; ++i) {
        const libusb_interface& iface = config->interface[i];
        // Skipped because altsetting[0] is read below without a further check.
        if (iface.num_altsetting <= 0) continue;
        if (anyInterface) {
            taken = &iface.altsetting[0];
            break;
        }
        // The first alternate setting of the printer class wins. With settings of class 255, 7 and
        // 7, the second is taken and the third never looked at.
        for (int a = 0; a < iface.num_altsetting; ++a) {
            if (iface.altsetting[a].bInterfaceClass == kPrinterClass) {
                taken = &iface.altsetting[a];
                break;
            }
        }
    }
    // taken points into config, so everything wanted from it must be copied out before the
    // descriptor is freed.
    if (taken != nullptr) {
        if (interfaceNumber != nullptr) *interfaceNumber = taken->bInterfaceNumber;
        if (altSetting != nullptr) *altSetting = taken->bAlternateSetting;
        GetDefaultBulkEndpoints(*taken, inEndpoint, outEndpoint);
    }
    libusb_free_config_descriptor(config);
    return taken != nullptr;
}

void SLibUSBDevice::GetDefaultBulkEndpoints(const libusb_interface_descriptor& alt, uint8_t* inEndpoint,
                                            uint8_t* outEndpoint) {
    // Zero stands for "no such endpoint". It cannot be mistaken for a bulk pipe, as endpoint 0 is
    // the control pipe.
    if (inEndpoint != nullptr) *inEndpoint = 0;
    if (outEndpoint != nullptr) *outEndpoint = 0;
    bool haveIn = false, haveOut = false;
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = alt.endpoint[e];
        // The low two bits hold the transfer type; the higher bits have other uses and must be
        // masked off.
        if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        // Bit 7 of the address is the direction, set for device to host. The first bulk endpoint
        // of each direction is kept: addresses 0x81, 0x02 and 0x82 give 0x81 for in and 0x02 for
        // out.
        if ((ep.bEndpointAddress & 0x80) != 0) {
            if (!haveIn && inEndpoint != nullptr) *inEndpoint = ep.bEndpointAddress;
            haveIn = true;
        } else {
            if (!haveOut && outEndpoint != nullptr) *outEndpoint = ep.bEndpointAddress;
            haveOut = true;
        }
    }
}

// ---- Strings, control messages, device ID -----------------------------------------------------------

bool SLibUSBDevice::GetStringDescriptor(libusb_device_handle* handle, uint8_t index, TKFString<char>& out) {
    std::vector<unsigned char> buffer(kStringBufferSize, 0);
    // libusb refuses index 0, which is how a descriptor says that it has no such string. That ends
    // in false with out unchanged, just as a failed request does.
    const int r = libusb_get_string_descriptor_ascii(handle, index, buffer.data(), kStringBufferSize - 1);
    if (r < 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetStringDescriptor error: %d, '%ts'", r, Text(r));
        return false;
    }
    out = reinterpret_cast<const char*>(buffer.data());
    return true;
}

SUSBRes::E SLibUSBDevice::SendControlMsg(libusb_device_handle* handle, uint16_t requestType, uint16_t request,
                                         uint16_t value, uint16_t index, void* data, uint32_t length,
                                         uint32_t timeoutMs, int& transferred) {
    int r = libusb_claim_interface(handle, 0);
    // A kernel driver that keeps interface 0 (the printer driver, whose node then carries the pipes)
    // makes the claim busy; the kernel still passes the requests it does not keep for that driver, the
    // vendor requests among them, so the transfer is sent unclaimed and the kernel decides.
    const bool claimed = r == 0;
    if (!claimed) {
        KF_USB_LOG(0,
                   "[ERROR] SLibUSBDevice::SendControlMsg get device id error from libusb_claim_interface: "
                   "%d, '%ts'",
                   r, Text(r));
        // Only a busy interface is worth a try without the claim; any other error, such as a
        // device that has gone, ends the call here.
        if (r != LIBUSB_ERROR_BUSY) return Translate(r);
    }
    SUSBRes::E result = SUSBRes::SUCCESS;
    // libusb takes a 16-bit length, so length must not exceed 0xFFFF: 0x10000 would be cut to 0.
    // On failure transferred holds the negative error code, so callers use it only after SUCCESS.
    transferred = libusb_control_transfer(
        handle, static_cast<uint8_t>(requestType), static_cast<uint8_t>(request), value, index,
        static_cast<unsigned char*>(data), static_cast<uint16_t>(length), timeoutMs);
    if (transferred < 0) {
        KF_USB_LOG(0,
                   "[ERROR] SLibUSBDevice::SendControlMsg get device id error from libusb_control_transfer: "
                   "%d, '%ts'",
                   transferred, Text(transferred));
        result = Translate(transferred);
    }
    // An interface that was not claimed here must not be released here.
    if (!claimed) return result;
    r = libusb_release_interface(handle, 0);
    // A failed release is only logged; the result of the transfer itself stands.
    if (r != 0) {
        KF_USB_LOG(0,
                   "[ERROR] SLibUSBDevice::SendControlMsg get device id error from libusb_release_interface: "
                   "%d, '%ts'",
                   r, Text(r));
    }
    return result;
}

SUSBRes::E SLibUSBDevice::GetDeviceId(libusb_device_handle* handle, uint8_t configIndex,
                                      uint8_t interfaceNumber, uint8_t altSetting, void* buffer,
                                      uint32_t length, uint32_t& received) {
    received = 0;
    int transferred = 0;
    // 0xA1 marks a class request to an interface with data coming back, and request 0 of the
    // printer class asks for the device ID. The interface goes into the high byte of the index and
    // the alternate setting into the low one: interface 1 with setting 2 gives 0x0102.
    const SUSBRes::E r = SendControlMsg(handle, 0xA1, 0, configIndex,
                                        static_cast<uint16_t>((interfaceNumber << 8) | altSetting), buffer,
                                        length, kDeviceIdTimeoutMs, transferred);
    if (r != SUSBRes::SUCCESS) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetDeviceId error from SendControlMsg: '%ts'",
                   SUSBRes::ToString(r));
        return r;
    }
    // An ID starts with two length bytes, so a shorter answer has no length to read.
    if (transferred < 2) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetDeviceId bad response to device id request");
        return SUSBRes::UNKNOWN;
    }
    received = static_cast<uint32_t>(transferred);
    return SUSBRes::SUCCESS;
}

SUSBRes::E SLibUSBDevice::GetDeviceId(libusb_device_handle* handle, uint8_t configIndex,
                                      uint8_t interfaceNumber, uint8_t altSetting, TKFString<char>& id) {
    // Asks once with a fixed buffer, reads the length the device states, and asks again with a
    // larger buffer if DeviceIdReply finds that necessary.
    std::vector<unsigned char> first(kDeviceIdBufferSize, 0);
    uint32_t received = 0;
    SUSBRes::E r = GetDeviceId(handle, configIndex, interfaceNumber, altSetting, first.data(),
                               kDeviceIdBufferSize, received);
    if (r != SUSBRes::SUCCESS) return r;
    const uint32_t length = DeviceIdReply::Length(first.data());
    if (!DeviceIdReply::NeedsSecondRequest(length)) {
        r = DeviceIdReply::Take(first.data(), received, length, id);
    } else {
        // A control transfer carries at most 0xFFFF bytes.
        const uint32_t size = DeviceIdReply::SecondRequestSize(length, 0xFFFF);
        std::vector<unsigned char> second(size, 0);
        r = GetDeviceId(handle, configIndex, interfaceNumber, altSetting, second.data(), size, received);
        if (r != SUSBRes::SUCCESS) return r;
        const uint32_t again = DeviceIdReply::Length(second.data());
        // The second buffer was sized from the first answer's length, so a longer claim now is
        // refused. A shorter one is accepted and taken by its own length.
        if (again > length) {
            KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetDeviceId bad response to device id request");
            return SUSBRes::UNKNOWN;
        }
        r = DeviceIdReply::Take(second.data(), received, again, id);
    }
    if (r != SUSBRes::SUCCESS)
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::GetDeviceId bad response to device id request");
    return r;
}

// The way round libusb: asks the kernel's printer driver through the device's usblp node. Without
// a node in the map it fails before opening anything.
SUSBRes::E SLibUSBDevice::GetDeviceId(libusb_device* device, const LPMap& lpMap, TKFString<char>& id) {
    TKFString<char> path;
    SUSBRes::E r = GetDeviceUSBLPPath(device, lpMap, path);
    if (r != SUSBRes::SUCCESS) return r;
    SUSBLPDevice lp;
    r = lp.open(path);
    if (r == SUSBRes::SUCCESS) r = lp.getDeviceId(id);
    // Called after a failed open as well, so that both outcomes leave by the same path.
    lp.close();
    return r;
}

// The pair names a device only while it stays attached, because a replugged one gets a new
// address. It is the key of the usblp map.
bool SLibUSBDevice::GetBusAddress(libusb_device* device, uint16_t& bus, uint16_t& address) {
    bus = libusb_get_bus_number(device);
    address = libusb_get_device_address(device);
    return true;
}

SUSBRes::E SLibUSBDevice::GetDeviceUSBLPPath(libusb_device* device, const LPMap& lpMap,
                                             TKFString<char>& path) {
    SUSBLPDevice::SId key;
    GetBusAddress(device, key.bus, key.address);
    const LPMap::const_iterator found = lpMap.find(key);
    // No entry means no usblp node for this device; path is left as it was.
    if (found == lpMap.end()) return SUSBRes::UNKNOWN;
    path = found->second;
    return SUSBRes::SUCCESS;
}

// ---- One opened device ------------------------------------------------------------------------------

SUSBRes::E SLibUSBDevice::open(const SUSBDeviceInfoImpl& info) {
    libusb_device_handle* handle = nullptr;
    // The new handle goes into a local first, so a failed open leaves m_handle unchanged.
    const int r = libusb_open(info.device.get(), &handle);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::open error: %d, '%ts'", r, Text(r));
        return Translate(r);
    }
    if (m_handle != nullptr) libusb_close(m_handle);
    m_handle = handle;
    uint8_t interfaceNumber = 0;
    if (GetPrinterDetails(libusb_get_device(m_handle), nullptr, &interfaceNumber, nullptr, nullptr,
                          nullptr)) {
        // Neither a failed detach nor a missing printer interface fails the open. The device stays
        // usable for control requests, and a driver that kept the interface shows up later as a
        // busy claim.
        detachDriverFromInterface(interfaceNumber);
    } else {
        KF_USB_LOG(4, "SLibUSBDevice::open : Can not get USB Printer details");
    }
    return SUSBRes::SUCCESS;
}

void SLibUSBDevice::close() {
    if (m_handle == nullptr) return;
    std::lock_guard<SMutex> lock(m_cs);
    // Tested against 0 and not for being non-zero, since interface 0 is a valid number and -1
    // means that nothing was detached.
    if (m_detachedInterface >= 0) {
        KF_USB_LOG(2,
                   "SLibUSBDevice::close : We need to reattach driver that was previously detached from "
                   "interface %d",
                   m_detachedInterface);
        // Must precede libusb_close, as the call needs the open handle. The interface must also
        // have been released by then, because libusb answers busy while it is claimed.
        reattachDriverToInterface(static_cast<uint8_t>(m_detachedInterface));
    }
    libusb_close(m_handle);
    m_handle = nullptr;
}

void SLibUSBDevice::detachDriverFromInterface(uint8_t interfaceNumber) {
    const int r = libusb_detach_kernel_driver(m_handle, interfaceNumber);
    if (r == 0) {
        KF_USB_LOG(0, "SLibUSBDevice::detachDriverFromInterface() success");
        // Remembered only after success, so close() does not try to give back a driver that was
        // never taken away, for example when none was bound.
        m_detachedInterface = interfaceNumber;
    } else {
        KF_USB_LOG(0, "SLibUSBDevice::detachDriverFromInterface() libusb_detach_kernel_driver: %d, '%ts'", r,
                   Text(r));
    }
}

void SLibUSBDevice::reattachDriverToInterface(uint8_t interfaceNumber) {
    const int r = libusb_attach_kernel_driver(m_handle, interfaceNumber);
    if (r == 0) {
        KF_USB_LOG(0, "SLibUSBDevice::reattachDriverToInterface() success");
        m_detachedInterface = -1;
    } else {
        KF_USB_LOG(0,
                   "[ERROR] SLibUSBDevice::reattachDriverToInterface libusb_attach_kernel_driver: %d, '%ts'",
                   r, Text(r));
    }
}

SUSBRes::E SLibUSBDevice::claimInterface(uint8_t interfaceNumber) {
    // Needed before bulk transfers on the interface. It is refused as busy while a kernel driver
    // or another program holds the interface.
    const int r = libusb_claim_interface(m_handle, interfaceNumber);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::claimInterface error: %d, '%ts'", r, Text(r));
        return Translate(r);
    }
    KF_USB_LOG(0, "SLibUSBDevice::claimInterface: interface %d claimed", interfaceNumber);
    return SUSBRes::SUCCESS;
}

void SLibUSBDevice::releaseInterface(uint8_t interfaceNumber) {
    const int r = libusb_release_interface(m_handle, interfaceNumber);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::releaseInterface error: %d, '%ts'", r, Text(r));
    } else {
        KF_USB_LOG(0, "SLibUSBDevice::releaseInterface: interface %d released", interfaceNumber);
    }
}

// Reads or writes according to bit 7 of the endpoint address. With an interrupt flag the wait can
// be cut short, which the caller sees as TIMEOUT; without one, libusb waits out timeoutMs, where 0
// means no limit.
SUSBRes::E SLibUSBDevice::bulkTransfer(uint8_t endpoint, void* data, uint32_t length, uint32_t timeoutMs,
                                       uint32_t& transferred, const std::atomic<bool>* interrupt) {
    int count = 0;
    unsigned char* const bytes = static_cast<unsigned char*>(data);
    const int r =
        interrupt != nullptr
            ? InterruptibleBulkTransfer(m_handle, endpoint, bytes, static_cast<int>(length), count, timeoutMs,
                                        *interrupt)
            : libusb_bulk_transfer(m_handle, endpoint, bytes, static_cast<int>(length), &count, timeoutMs);
    // A time-out can come after part of the data has moved. If 100 of 512 bytes arrived, the
    // result is TIMEOUT and transferred is 100, and a caller who ignores that loses or repeats
    // those bytes. After other errors transferred is not written.
    if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) transferred = static_cast<uint32_t>(count);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::bulkTransfer error: %d, '%ts'", r, Text(r));
        return Translate(r);
    }
    return SUSBRes::SUCCESS;
}

SUSBRes::E SLibUSBDevice::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                          uint16_t index, void* data, uint16_t length, uint32_t timeoutMs,
                                          uint16_t& transferred) {
    int count = 0;
    const SUSBRes::E r =
        SendControlMsg(m_handle, requestType, request, value, index, data, length, timeoutMs, count);
    if (r != SUSBRes::SUCCESS) {
        KF_USB_LOG(4, "[ERROR] SLibUSBDevice::controlTransfer error from SendControlMsg: '%ts'",
                   SUSBRes::ToString(r));
        return r;
    }
    // The cast loses nothing: no more than length bytes are moved, and length is itself 16 bits
    // wide.
    transferred = static_cast<uint16_t>(count);
    return SUSBRes::SUCCESS;
}

SUSBRes::E SLibUSBDevice::clearHalt(uint8_t endpoint) {
    // Keeps close() of this object from freeing the handle while the halt is being cleared.
    std::lock_guard<SMutex> lock(m_cs);
    const int r = libusb_clear_halt(m_handle, endpoint);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::clearHalt libusb_clear_halt: %d, '%ts'", r, Text(r));
        // Every failure is reported as IO_ERROR here, whatever the cause; the libusb code appears
        // only in the log.
        return SUSBRes::IO_ERROR;
    }
    KF_USB_LOG(0, "SLibUSBDevice::clearHalt: stall/halt condition cleared for endpoint 0x%x", endpoint);
    return SUSBRes::SUCCESS;
}

SUSBRes::E SLibUSBDevice::reset() {
    // If the device comes back changed, libusb answers not found. The handle is then dead, and the
    // device has to be closed and searched for again.
    const int r = libusb_reset_device(m_handle);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::reset error: %d, '%ts'", r, Text(r));
        return Translate(r);
    }
    return SUSBRes::SUCCESS;
}

SUSBRes::E SLibUSBDevice::setActiveConfiguration(uint8_t configuration) {
    // libusb expects the configuration's own value from its descriptor, not its position, and
    // refuses as busy while interfaces are claimed.
    const int r = libusb_set_configuration(m_handle, configuration);
    if (r != 0) {
        KF_USB_LOG(0, "[ERROR] SLibUSBDevice::setActiveConfiguration error: %d, '%ts'", r, Text(r));
        return Translate(r);
    }
    return SUSBRes::SUCCESS;
}

bool SLibUSBDevice::getBusAddress(uint16_t& bus, uint16_t& address) {
    // The device belongs to the open handle, so m_handle must be set.
    return GetBusAddress(libusb_get_device(m_handle), bus, address);
}

void SLibUSBDevice::getDefaults(uint8_t& interfaceNumber, uint8_t& inEndpoint, uint8_t& outEndpoint) {
    // Applies the same choice as the search, so the endpoints belong to the interface that open()
    // looked up. An endpoint of 0 means that the interface has no bulk pipe in that direction.
    if (!GetPrinterDetails(libusb_get_device(m_handle), nullptr, &interfaceNumber, nullptr, &inEndpoint,
                           &outEndpoint)) {
        interfaceNumber = 1;
        inEndpoint = 0;
        outEndpoint = 0;
    }
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
