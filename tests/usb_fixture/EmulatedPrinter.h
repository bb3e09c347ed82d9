// A USB printer-class device emulated through umockdev: sysfs attributes, descriptors and an
// in-process usbdevfs ioctl handler, so that the real libusb drives it; optionally a usblp node.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace UsbFixture {

typedef std::vector<uint8_t> Bytes;

// A device ID reply: the 2-byte big-endian length that counts itself, then the text.
Bytes DeviceIdReply(const std::string& text);

struct PrinterSetup {
    uint16_t vendorId = 0x1234;
    uint16_t productId = 0x5678;
    uint8_t address = 2;  // on bus 1
    std::string serial = "SN0001";
    std::string product = "Model 1";
    std::string manufacturer = "Maker";
    // The reply to GET_DEVICE_ID, sent as it stands (cut to the length asked for).
    Bytes deviceIdReply = DeviceIdReply("MFG:Maker;MDL:Model 1;CMD:XYZ;");
    // The reply to the extended-ID vendor request (0xC1/0xE0).
    Bytes extendedIdReply;
    bool printerClassAtDeviceLevel = false;
    uint8_t interfaceClass = 7;
    uint8_t interfaceNumber = 0;  // the printer interface's bInterfaceNumber
    bool bulkIn = true;
    bool bulkOut = true;
    // The kernel printer driver is bound to interface 0 and its node exists while it is.
    bool usblp = false;
    std::string usblpNode = "/dev/usb/lp0";
    bool usblpAnswersBusAddress = true;
    Bytes usblpDeviceIdReply;          // the node's device ID reply; empty: deviceIdReply
    uint8_t usblpReportedAddress = 0;  // the address the node reports; 0: the device's own
    bool detachRefused = false;
    // A bound driver keeps libusb from claiming interface 0, as the kernel does.
    bool claimBlockedByDriver = true;
    bool unopenable = false;  // libusb_open fails with EACCES
};

// A control transfer as the device saw it.
struct ControlRequest {
    uint8_t requestType, request;
    uint16_t value, index, length;
    Bytes outData;
};

class EmulatedPrinter {
public:
    EmulatedPrinter(UMockdevTestbed* testbed, const PrinterSetup& setup);
    ~EmulatedPrinter();

    const PrinterSetup& setup() const { return m_setup; }
    std::string devicePath() const;  // /dev/bus/usb/001/NNN

    // ---- Behaviour ----------------------------------------------------------------------------
    // Answers control requests before the built-in ones; returns false to let them answer. A reply
    // status of a negative errno fails the transfer (-EPIPE: a stall); kNoReply leaves it unanswered
    // until the host gives up on it (its time-out).
    typedef std::function<bool(const ControlRequest& request, Bytes& reply, int& status)> ControlHandler;
    static constexpr int kNoReply = 1;
    void setControlHandler(ControlHandler handler);
    // Called with every bulk OUT transfer's bytes (after they are kept for receivedOut()); it may
    // queue IN data in reply.
    void setBulkOutHandler(std::function<void(const Bytes&)> handler);
    // Each chunk ends with a short packet, so one IN transfer takes at most one chunk.
    void queueIn(const Bytes& chunk);
    void setInStalled(bool stalled);
    void setOutStalled(bool stalled);
    // Every later ioctl fails with ENODEV, as for an unplugged device; URBs in flight end with
    // ESHUTDOWN and are reaped first.
    void unplug();
    // Unplugs once the host has taken every queued IN byte (at once when none is queued).
    void unplugWhenInTaken();
    bool unplugged() const;

    // ---- What happened ------------------------------------------------------------------------
    Bytes receivedOut();
    std::vector<ControlRequest> controlRequests();
    // "CLAIM 0", "RELEASE 0", "DISCONNECT 0", "CONNECT 0", "CLEAR_HALT 0x81", "RESET", "SETCONFIG 1",
    // "CONTROL c1 99" (request type and request), "IN 1024" (a bulk IN transfer asked for 1024 bytes)
    std::vector<std::string> events();
    void clearRecords();
    // The usblp node's other end, raw; -1 without a node.
    int usblpMaster() const { return m_usblpMaster; }
    bool usblpNodePresent() const;

private:
    struct Urb {
        UMockdevIoctlData* urb;
        UMockdevIoctlData* buffer;
        int status;
        int actualLength;
        UMockdevIoctlClient* owner;  // the open file that submitted it, which alone reaps it
    };

    static int HandleIoctlThunk(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool handleIoctl(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlData* urbData, UMockdevIoctlClient* client);
    void control(Urb& urb);
    void serveInLocked();
    bool builtInControl(const ControlRequest& request, Bytes& reply, int& status);
    void record(const std::string& event);
    void setNodePresent(bool present);
    void goneLocked();

    UMockdevTestbed* m_testbed;
    PrinterSetup m_setup;
    UMockdevIoctlBase* m_handler = nullptr;
    std::string m_rootDir;
    std::string m_nodeTarget;
    int m_usblpMaster = -1;

    mutable std::recursive_mutex m_lock;
    ControlHandler m_controlHandler;
    std::function<void(const Bytes&)> m_outHandler;
    std::deque<Bytes> m_inQueue;
    std::deque<Urb> m_pendingIn;
    std::deque<Urb> m_pendingControl;
    std::deque<Urb> m_reapable;
    bool m_inStalled = false;
    bool m_outStalled = false;
    bool m_unplugged = false;
    bool m_unplugWhenTaken = false;
    bool m_driverBound;
    Bytes m_receivedOut;
    std::vector<ControlRequest> m_controlRequests;
    std::vector<std::string> m_events;
};

}  // namespace UsbFixture
