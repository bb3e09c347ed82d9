/*
 * Gives one bulk channel to a device that is already open, by one of two routes: the usblp node of
 * the kernel driver, tried first, or an interface claimed through libusb. After open,
 * lp.isOpened() alone tells the routes apart, and reads, writes and close branch on it. The
 * interfaceOpened flag on the shared device is set and cleared along with opened, so a second
 * object on the same device gets MISUSE until the first one closes.
 */
#include "Linux/USBSDK/Inner/SUSBInterfaceImpl.h"

#include "Cmn/USBSDK/Inner/USBLog.h"

namespace KestrinFramework {
namespace USBSDK {
namespace Inner {

SUSBInterfaceImpl::~SUSBInterfaceImpl() {
    close();
    lp.close();
}

SUSBRes::E SUSBInterfaceImpl::open() {
    if (!device || !device->isOpened() || opened || device->interfaceOpened) return SUSBRes::MISUSE;
    uint16_t bus = 0, address = 0;
    const SUSBRes::E located = device->getBusAddress(bus, address);
    if (located != SUSBRes::SUCCESS) return located;
    const SUSBDeviceDescriptor& descriptor = device->info->descriptor;
    const SUSBRes::E viaNode = lp.open(bus, address, descriptor.vendorId, descriptor.productId);
    if (viaNode == SUSBRes::SUCCESS) {
        opened = true;
        device->interfaceOpened = true;
        return SUSBRes::SUCCESS;
    }
    KF_USB_LOG(0, "SUSBInterfaceImpl::open: unable to open usblp device, trying libusb");
    device->device.getDefaults(interfaceNumber, inEndpoint, outEndpoint);
    // Without both endpoints the libusb route is impossible, so the caller gets the node's error,
    // for example ACCESS_ERROR when a node refused to open.
    if (inEndpoint == 0 || outEndpoint == 0) {
        KF_USB_LOG(0, "[ERROR] SUSBInterfaceImpl::open error: bulk endpoints not found");
        return viaNode;
    }
    KF_USB_LOG(0, "SUSBInterfaceImpl::open: claiming interface %d, in_ep = 0x%X, out_ep = 0x%X",
               interfaceNumber, inEndpoint, outEndpoint);
    const SUSBRes::E claimed = device->device.claimInterface(interfaceNumber);
    device->device.clearHalt(inEndpoint);
    device->device.clearHalt(outEndpoint);
    if (claimed != SUSBRes::SUCCESS) return claimed;
    opened = true;
    device->interfaceOpened = true;
    return SUSBRes::SUCCESS;
}

void SUSBInterfaceImpl::close() {
    if (!opened) return;
    if (!lp.isOpened()) {
        // The halts are cleared while the claim is still held; the release has to come last.
        device->device.clearHalt(inEndpoint);
        device->device.clearHalt(outEndpoint);
        device->device.releaseInterface(interfaceNumber);
    } else {
        lp.close();
    }
    opened = false;
    device->interfaceOpened = false;
}

SUSBRes::E SUSBInterfaceImpl::bulkRead(void* data, uint32_t length, uint32_t timeoutMs,
                                       uint32_t& transferred) {
    // Zeroed here because lp.read leaves the count alone when it fails.
    transferred = 0;
    if (!opened) return SUSBRes::MISUSE;
    if (length == 0) return SUSBRes::SUCCESS;
    if (lp.isOpened()) return lp.read(data, length, timeoutMs, transferred, interrupt);
    return device->device.bulkTransfer(inEndpoint, data, length, timeoutMs, transferred, interrupt);
}

SUSBRes::E SUSBInterfaceImpl::bulkWrite(const void* data, uint32_t length, uint32_t timeoutMs,
                                        uint32_t& transferred) {
    transferred = 0;
    if (!opened) return SUSBRes::MISUSE;
    // An empty write succeeds without reaching the device, so it sends no zero-length packet.
    if (length == 0) return SUSBRes::SUCCESS;
    if (lp.isOpened()) return lp.write(data, length, timeoutMs, transferred, interrupt);
    // One libusb call serves both directions and takes a non-const buffer; the OUT endpoint makes
    // it a read from that buffer.
    return device->device.bulkTransfer(outEndpoint, const_cast<void*>(data), length, timeoutMs, transferred,
                                       interrupt);
}

}  // namespace Inner
}  // namespace USBSDK
}  // namespace KestrinFramework
