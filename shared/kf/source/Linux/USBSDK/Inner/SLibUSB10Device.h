/*
 * Declares the libusb half of USB access: static helpers that work on a libusb device or handle
 * passed in by the caller, and an object that holds at most one opened handle. A device walk
 * passes devices to an SFunctor, and SFindAllDevicesFunctor bridges that callback to the finder's
 * own one, with the map of usblp nodes at hand. For transfers the order is open, claimInterface,
 * bulkTransfer, releaseInterface, close. SUSBInterfaceImpl follows it when the usblp node can't be
 * opened.
 */
#pragma once

#include <libusb.h>

#include <atomic>
#include <cstdint>
#include <map>

#include "Cmn/Base/SMutex.h"
#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/USBSDK/Inner/SLibUSBDeviceHandle.h"
#include "Cmn/USBSDK/Inner/SUSBDeviceInfoImpl.h"
#include "Cmn/USBSDK/SUSBDeviceFinder.h"
#include "Linux/USBSDK/Inner/SUSBLPDevice.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

// Access to devices through libusb-1.0: the enumeration for the finder, and one opened device.
class SLibUSBDevice : public SNoncopyable {
public:
    // Keys are the bus and address of a device, values the path of its node, such as
    // "/dev/usb/lp0". SUSBLPDevice::GetDeviceMap collects the same pairs from the nodes
    // themselves.
    typedef std::map<SUSBLPDevice::SId, TKFString<char>> LPMap;

    // The per-device callback of the device walk; false ends the walk.
    class SFunctor {
    public:
        virtual ~SFunctor() {}
        virtual bool operator()(const SLibUSBDeviceHandle& device, const libusb_device_descriptor& descriptor,
                                SUSBDeviceFinder::SFilter& filter) = 0;
    };

    // Reads strings and device IDs and hands each device to the finder's callback.
    class SFindAllDevicesFunctor : public SFunctor, private SNoncopyable {
    public:
        // Keeps pointers to both arguments, not copies, so the finder's callback and the map have
        // to outlive the walk. A temporary map passed here would dangle once the constructing
        // statement ends.
        SFindAllDevicesFunctor(SUSBDeviceFinder::SFunctor& functor, const LPMap& lpMap)
            : m_functor(&functor), m_lpMap(&lpMap) {}
        bool operator()(const SLibUSBDeviceHandle& device, const libusb_device_descriptor& descriptor,
                        SUSBDeviceFinder::SFilter& filter) override;

    private:
        SUSBDeviceFinder::SFunctor* m_functor;
        const LPMap* m_lpMap;
    };

    static SUSBRes::E FindUSBDevices(SUSBDeviceFinder::SFunctor& functor, SUSBDeviceFinder::SFilter& filter);
    static SUSBRes::E FindUSBDevices(SFunctor& functor, SUSBDeviceFinder::SFilter& filter);

    // The printer interface over all configurations, or within one; any output may be null.
    static bool GetPrinterDetails(libusb_device* device, uint8_t* configIndex, uint8_t* interfaceNumber,
                                  uint8_t* altSetting, uint8_t* inEndpoint, uint8_t* outEndpoint);
    static bool GetPrinterDetails(libusb_device* device, uint8_t configIndex, bool anyInterface,
                                  uint8_t* interfaceNumber, uint8_t* altSetting, uint8_t* inEndpoint,
                                  uint8_t* outEndpoint);
    static void GetDefaultBulkEndpoints(const libusb_interface_descriptor& alt, uint8_t* inEndpoint,
                                        uint8_t* outEndpoint);
    // In USB descriptors a string index of 0 means that the device has no such string; string 0
    // itself holds the language table.
    static bool GetStringDescriptor(libusb_device_handle* handle, uint8_t index, TKFString<char>& out);
    // One control transfer inside a claim of interface 0.
    static SUSBRes::E SendControlMsg(libusb_device_handle* handle, uint16_t requestType, uint16_t request,
                                     uint16_t value, uint16_t index, void* data, uint32_t length,
                                     uint32_t timeoutMs, int& transferred);
    static SUSBRes::E GetDeviceId(libusb_device_handle* handle, uint8_t configIndex, uint8_t interfaceNumber,
                                  uint8_t altSetting, void* buffer, uint32_t length, uint32_t& received);
    static SUSBRes::E GetDeviceId(libusb_device_handle* handle, uint8_t configIndex, uint8_t interfaceNumber,
                                  uint8_t altSetting, TKFString<char>& id);
    static SUSBRes::E GetDeviceId(libusb_device* device, const LPMap& lpMap, TKFString<char>& id);
    static bool GetBusAddress(libusb_device* device, uint16_t& bus, uint16_t& address);
    static SUSBRes::E GetDeviceUSBLPPath(libusb_device* device, const LPMap& lpMap, TKFString<char>& path);
    static SUSBRes::E TranslateError(libusb_error error);
    static const char* ToString(libusb_error error);

    SLibUSBDevice() : m_handle(nullptr), m_detachedInterface(-1) {}
    ~SLibUSBDevice() { close(); }

    bool isOpened() const { return m_handle != nullptr; }
    SUSBRes::E open(const SUSBDeviceInfoImpl& info);
    void close();
    void detachDriverFromInterface(uint8_t interfaceNumber);
    void reattachDriverToInterface(uint8_t interfaceNumber);
    SUSBRes::E claimInterface(uint8_t interfaceNumber);
    void releaseInterface(uint8_t interfaceNumber);
    // A set *interrupt ends a wait that has lasted a while (see InterruptibleBulkTransfer).
    SUSBRes::E bulkTransfer(uint8_t endpoint, void* data, uint32_t length, uint32_t timeoutMs,
                            uint32_t& transferred, const std::atomic<bool>* interrupt = nullptr);
    // The length is 16 bits wide like wLength in the USB setup packet, so one transfer carries at
    // most 65535 data bytes. Bit 7 of requestType gives the direction: set (0x80) means device to
    // host.
    SUSBRes::E controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               void* data, uint16_t length, uint32_t timeoutMs, uint16_t& transferred);
    // An endpoint address includes its direction bit: 0x81 and 0x01 are different endpoints, each
    // with its own halt state.
    SUSBRes::E clearHalt(uint8_t endpoint);
    SUSBRes::E reset();
    SUSBRes::E setActiveConfiguration(uint8_t configuration);
    bool getBusAddress(uint16_t& bus, uint16_t& address);
    // SUSBInterfaceImpl::open reads a 0 in either endpoint as not found. That can't clash with a
    // real result, since endpoint 0 is the control endpoint in USB.
    void getDefaults(uint8_t& interfaceNumber, uint8_t& inEndpoint, uint8_t& outEndpoint);

private:
    // Orders every halt clearing and close of the process.
    static SMutex m_cs;

    // Null while no device is open, which is all that isOpened tests. The destructor runs close()
    // in that state too.
    libusb_device_handle* m_handle;
    // Wider than the uint8_t interface numbers, so that -1 fits beside 0 to 255 and equals none of
    // them.
    int16_t m_detachedInterface;
};

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
