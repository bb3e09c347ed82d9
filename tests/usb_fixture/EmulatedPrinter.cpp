/*
 * Plays a USB printer inside a umockdev testbed: it registers fake devices and answers a client's
 * usbfs ioctls from memory. The constructor builds the device records and attaches one ioctl
 * handler; after that, control arrives through handleIoctl, which routes submitted URBs to submit,
 * control or serveInLocked. A URB waits in a pending list until data, a stall, a discard or an
 * unplug ends it, then sits in m_reapable until the client that submitted it reaps it. The test's
 * calls and the ioctl handler share the queues, flags and records under one recursive mutex, and
 * methods ending in Locked expect it to be held.
 */
#include "usb_fixture/EmulatedPrinter.h"

#include <errno.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "usb_fixture/ShimControl.h"

namespace UsbFixture {

// Puts a two-byte, big-endian length before the text, and that length counts its own two bytes. A
// text of 300 characters gives 302, sent as 01 2E. The text can have at most 65533 characters for
// the length to fit.
Bytes DeviceIdReply(const std::string& text) {
    const size_t length = text.size() + 2;
    Bytes reply;
    reply.push_back(static_cast<uint8_t>(length >> 8));
    reply.push_back(static_cast<uint8_t>(length & 0xFF));
    reply.insert(reply.end(), text.begin(), text.end());
    return reply;
}

namespace {

// Descriptors announces these indexes and builtInControl answers them, so both sides must use the
// same numbers. Index 0 is not free: it means "no string" in a descriptor and asks for the
// language list in a request.
const uint8_t kStringManufacturer = 1, kStringProduct = 2, kStringSerial = 3;

// USB descriptors are little-endian, unlike the length in DeviceIdReply: 0x0100 becomes 00 01.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Builds the device descriptor followed by its one configuration, as the sysfs "descriptors" file
// holds them. The length bytes are written by hand, so a field added here needs its length, and
// the total below, changed with it.
Bytes Descriptors(const PrinterSetup& s) {
    // Class 7 is the printer class; 0 at device level tells the host to look at the interface's
    // class instead.
    Bytes d = {18, 1, 0x00, 0x02, static_cast<uint8_t>(s.printerClassAtDeviceLevel ? 7 : 0), 0, 0, 64};
    Put16(d, s.vendorId);
    Put16(d, s.productId);
    Put16(d, 0x0100);
    // An empty string gets index 0, so the host does not ask for it.
    d.push_back(s.manufacturer.empty() ? 0 : kStringManufacturer);
    d.push_back(s.product.empty() ? 0 : kStringProduct);
    d.push_back(s.serial.empty() ? 0 : kStringSerial);
    d.push_back(1);
    const uint8_t endpoints = static_cast<uint8_t>((s.bulkIn ? 1 : 0) + (s.bulkOut ? 1 : 0));
    // Configuration, interface and endpoint descriptors together: with both endpoints 9 + 9 + 14 =
    // 32 bytes. A host walks the descriptors by this total, so it must match what is appended
    // below.
    const uint16_t total = static_cast<uint16_t>(9 + 9 + 7 * endpoints);
    d.insert(d.end(), {9, 2});
    Put16(d, total);
    d.insert(d.end(), {1, 1, 0, 0xC0, 1});
    d.insert(d.end(), {9, 4, s.interfaceNumber, 0, endpoints, s.interfaceClass, 1, 2, 0});
    // Endpoint 0x81 is IN because its top bit is set, 0x02 is OUT; submit tells the directions
    // apart by the same bit. Type 2 is bulk, and the packet size 00 02 is 512.
    if (s.bulkIn) d.insert(d.end(), {7, 5, 0x81, 2, 0x00, 0x02, 0});
    if (s.bulkOut) d.insert(d.end(), {7, 5, 0x02, 2, 0x00, 0x02, 0});
    return d;
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    // Two digits and the terminating zero.
    char piece[3];
    for (uint8_t b : bytes) {
        std::snprintf(piece, sizeof piece, "%02X", b);
        out += piece;
    }
    return out;
}

// Both numbers are passed whatever the format uses; printf ignores surplus arguments. The result
// is cut at 63 characters, so this suits short names and event texts, not whole paths of unknown
// length.
std::string Format(const char* format, unsigned a, unsigned b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Widens each byte to a 16-bit unit, which is right for ASCII: "AB" becomes 06 03 41 00 42 00. The
// length is a single byte, so 126 characters are the most that fit.
Bytes StringDescriptor(const std::string& text) {
    Bytes d = {static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) Put16(d, static_cast<uint8_t>(c));
    return d;
}

// Follows the pointer at `offset` in the client's data and gives a local copy of `length` bytes
// there. The caller owns the returned reference and must unref it; null means failure, already
// printed here.
UMockdevIoctlData* Resolve(UMockdevIoctlData* data, size_t offset, size_t length) {
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (resolved == nullptr) {
        std::fprintf(stderr, "umockdev resolve: %s\n", error != nullptr ? error->message : "?");
        g_clear_error(&error);
    }
    return resolved;
}

// Ends the client's ioctl with a result and errno, and sends changed data back to it. The client
// is blocked until then, so each path through handleIoctl has to come here once.
void Complete(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

}  // namespace

// The order matters: the device must be in the testbed before its pty, node link or ioctl handler
// can be set up. With usblp set, the printer starts with the kernel driver bound. A failed testbed
// step throws.
EmulatedPrinter::EmulatedPrinter(UMockdevTestbed* testbed, const PrinterSetup& setup)
    : m_testbed(testbed), m_setup(setup), m_driverBound(setup.usblp) {
    gchar* root = umockdev_testbed_get_root_dir(testbed);
    m_rootDir = root;
    g_free(root);
    const std::string name = Format("1-%u", setup.address);
    const std::string sysPath = "/devices/pci0000:00/0000:00:14.0/usb1/" + name;
    // One umockdev record: P is the sysfs path, N the node below /dev, E the udev properties, A
    // and H the attributes as text and as hex. substr(5) drops "/dev/", and the empty line at the
    // end closes the record.
    std::string text = "P: " + sysPath + "\nN: " + devicePath().substr(5) +
                       "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=" + devicePath() +
                       "\nE: BUSNUM=001\nE: DEVNUM=" + Format("%03u", setup.address) +
                       "\nA: busnum=1\nA: devnum=" + Format("%u", setup.address) +
                       "\nA: speed=480\nA: bConfigurationValue=1\nA: dev=" + Format("189:%u", setup.address) +
                       "\nH: descriptors=" + Hex(Descriptors(setup)) + "\n\n";
    // The usblp node is a second device below the printer's interface. Address 5, interface 0 and
    // node /dev/usb/lp0 give a path ending in 1-5/1-5:1.0/usbmisc/lp0.
    if (setup.usblp) {
        text += "P: " + sysPath + "/" + name + ":1." + Format("%u", setup.interfaceNumber) + "/usbmisc/" +
                setup.usblpNode.substr(setup.usblpNode.rfind('/') + 1) + "\nN: " + setup.usblpNode.substr(5) +
                "\nE: SUBSYSTEM=usbmisc\nE: DEVNAME=" + setup.usblpNode +
                "\nA: dev=180:" + Format("%u", setup.address) + "\n\n";
    }
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, text.c_str(), &error)) {
        // The message is copied first, because clearing the error frees it.
        const std::string message = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("umockdev add: " + message);
    }
    if (setup.usblp) {
        m_usblpMaster = umockdev_testbed_get_dev_fd(testbed, setup.usblpNode.c_str());
        if (m_usblpMaster < 0) throw std::runtime_error("no usblp pty for " + setup.usblpNode);
        // Raw mode keeps the pty from echoing, translating line ends or acting on control
        // characters, any of which would alter binary printer data.
        termios raw;
        tcgetattr(m_usblpMaster, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_usblpMaster, TCSANOW, &raw);
        // The node's link target is kept so that setNodePresent can make the link again after
        // removing it. Reading one byte less than the zeroed array leaves the text terminated.
        char target[256] = {};
        if (readlink((m_rootDir + setup.usblpNode).c_str(), target, sizeof target - 1) > 0)
            m_nodeTarget = target;
        // Reported address and device ID reply fall back to the printer's real ones when the setup
        // leaves them at 0 or empty, so a test can make usblp and usbfs disagree.
        ShimAddPrinter(setup.usblpNode.c_str(), 1,
                       setup.usblpReportedAddress != 0 ? setup.usblpReportedAddress : setup.address,
                       setup.vendorId, setup.productId,
                       setup.usblpDeviceIdReply.empty() ? setup.deviceIdReply : setup.usblpDeviceIdReply,
                       setup.usblpAnswersBusAddress);
    }
    if (setup.unopenable) ShimDenyOpen(devicePath().c_str(), EACCES);

    m_handler = umockdev_ioctl_base_new();
    // The handler gets a plain pointer to this object, so the object must stay at its address
    // until the destructor detaches the handler.
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(HandleIoctlThunk), this);
    if (!umockdev_testbed_attach_ioctl(testbed, devicePath().c_str(), m_handler, &error)) {
        const std::string message = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("umockdev attach: " + message);
    }
}

// Detaches first, so that no new request is directed here while the lists are emptied. URBs never
// reaped still hold their references, and these are dropped now.
EmulatedPrinter::~EmulatedPrinter() {
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(m_testbed, devicePath().c_str(), &error);
    g_clear_error(&error);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (std::deque<Urb>* list : {&m_pendingIn, &m_pendingControl, &m_reapable}) {
        for (Urb& u : *list) {
            if (u.buffer != nullptr) g_object_unref(u.buffer);
            g_object_unref(u.urb);
        }
        list->clear();
    }
    g_object_unref(m_handler);
}

// The address is padded to three digits, so 7 gives /dev/bus/usb/001/007. The testbed record, the
// denied open and the ioctl handler all use this path and must agree on it.
std::string EmulatedPrinter::devicePath() const {
    return Format("/dev/bus/usb/001/%03u", m_setup.address);
}

// The handler is asked before the built-in replies and returns false to leave a request to them.
// It runs with the lock held; the mutex is recursive, so it may call this object's methods, such
// as queueIn, from the same thread.
void EmulatedPrinter::setControlHandler(ControlHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_controlHandler = handler;
}

// The handler runs inside the submit, after the bytes are in m_receivedOut and before the URB can
// be reaped, so a reply it queues is there when the client sees its write complete.
void EmulatedPrinter::setBulkOutHandler(std::function<void(const Bytes&)> handler) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_outHandler = handler;
}

// Serves an IN URB that is already waiting, otherwise the chunk stays for a later one. An empty
// chunk completes one URB with zero bytes.
void EmulatedPrinter::queueIn(const Bytes& chunk) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_inQueue.push_back(chunk);
    serveInLocked();
}

// Stalling fails the waiting IN URBs with EPIPE and leaves queued chunks in place. CLEAR_HALT from
// the client is just recorded, so the stall lasts until this is called with false.
void EmulatedPrinter::setInStalled(bool stalled) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_inStalled = stalled;
    if (!stalled) return;
    while (!m_pendingIn.empty()) {
        Urb u = m_pendingIn.front();
        m_pendingIn.pop_front();
        u.status = -EPIPE;
        m_reapable.push_back(u);
    }
}

// There is nothing to fail here: OUT URBs complete during submit, so none are ever waiting.
void EmulatedPrinter::setOutStalled(bool stalled) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_outStalled = stalled;
}

void EmulatedPrinter::unplug() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    goneLocked();
}

// As the kernel does on a disconnect: the URBs in flight end with ESHUTDOWN and may still be reaped;
// every other request fails with ENODEV.
void EmulatedPrinter::goneLocked() {
    // Set under the caller's lock; from now on handleIoctl refuses everything but reaping. The
    // references held by the URBs move with them to m_reapable.
    m_unplugged = true;
    for (std::deque<Urb>* pending : {&m_pendingIn, &m_pendingControl}) {
        for (Urb& u : *pending) {
            u.status = -ESHUTDOWN;
            u.actualLength = 0;
            m_reapable.push_back(u);
        }
        pending->clear();
    }
}

// Lets the client take what is still queued before the disconnect. With nothing left it happens at
// once; otherwise the reap that empties both m_inQueue and m_reapable triggers it.
void EmulatedPrinter::unplugWhenInTaken() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_unplugWhenTaken = true;
    if (m_inQueue.empty() && m_reapable.empty()) goneLocked();
}

bool EmulatedPrinter::unplugged() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_unplugged;
}

Bytes EmulatedPrinter::receivedOut() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_receivedOut;
}

std::vector<ControlRequest> EmulatedPrinter::controlRequests() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_controlRequests;
}

std::vector<std::string> EmulatedPrinter::events() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_events;
}

// Clears the records alone; queued input, URBs, stalls and the driver's state stay as they are.
void EmulatedPrinter::clearRecords() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_receivedOut.clear();
    m_controlRequests.clear();
    m_events.clear();
}

// The node is looked up below the testbed's root, not in the machine's real /dev.
bool EmulatedPrinter::usblpNodePresent() const {
    return m_setup.usblp && access((m_rootDir + m_setup.usblpNode).c_str(), F_OK) == 0;
}

// Callers hold the lock, since events() copies the same list.
void EmulatedPrinter::record(const std::string& event) {
    m_events.push_back(event);
}

// The kernel removes a printer's node when its driver lets go of the interface.
void EmulatedPrinter::setNodePresent(bool present) {
    // Without a saved link target a removed node could not be restored, so it is left alone.
    if (!m_setup.usblp || m_nodeTarget.empty()) return;
    const std::string node = m_rootDir + m_setup.usblpNode;
    if (present) {
        // An existing link is fine: the client may send CONNECT without a DISCONNECT before it.
        if (symlink(m_nodeTarget.c_str(), node.c_str()) != 0 && errno != EEXIST) std::perror("symlink");
    } else {
        unlink(node.c_str());
    }
}

// TRUE tells umockdev that the request was dealt with here.
int EmulatedPrinter::HandleIoctlThunk(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    return static_cast<EmulatedPrinter*>(self)->handleIoctl(client) ? TRUE : FALSE;
}

bool EmulatedPrinter::handleIoctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Reaping must still work after an unplug, or the client could not collect the URBs that
    // goneLocked ended.
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (m_unplugged && !reap) {
        Complete(client, -1, ENODEV);
        return true;
    }
    UMockdevIoctlData* data = nullptr;
    // Requests that carry a structure have it copied in, and `data` stays null for those without
    // one, such as RESET. DISCARDURB is excluded because its argument is the URB's address, used
    // as an identity and not read through.
    if (_IOC_SIZE(request) > 0 && request != USBDEVFS_DISCARDURB) {
        data = Resolve(arg, 0, _IOC_SIZE(request));
        if (data == nullptr) {
            Complete(client, -1, EFAULT);
            return true;
        }
    }
    // The first four bytes are the interface number for CLAIM and RELEASE, the endpoint for
    // CLEAR_HALT and the configuration for SETCONFIGURATION. Other requests ignore this value.
    unsigned value = 0;
    if (data != nullptr && data->data_len >= 4) std::memcpy(&value, data->data, 4);
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            const uint32_t caps = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            std::memcpy(data->data, &caps, 4);
            Complete(client, 0, 0);
            break;
        }
        case USBDEVFS_CLAIMINTERFACE:
            // The claim is refused while usblp holds the interface and the setup asks for that;
            // after a successful DISCONNECT the same claim passes.
            if (value == m_setup.interfaceNumber && m_driverBound && m_setup.claimBlockedByDriver) {
                Complete(client, -1, EBUSY);
            } else {
                record(Format("CLAIM %u", value));
                Complete(client, 0, 0);
            }
            break;
        case USBDEVFS_RELEASEINTERFACE:
            record(Format("RELEASE %u", value));
            Complete(client, 0, 0);
            break;
        case USBDEVFS_GETDRIVER: {
            usbdevfs_getdriver* d = reinterpret_cast<usbdevfs_getdriver*>(data->data);
            if (d->interface == m_setup.interfaceNumber && m_driverBound) {
                std::strcpy(d->driver, "usblp");
                Complete(client, 0, 0);
            } else {
                // ENODATA is the kernel's answer for an interface without a driver.
                Complete(client, -1, ENODATA);
            }
            break;
        }
        case USBDEVFS_IOCTL: {
            // This request wraps another one aimed at an interface's driver; detaching and
            // reattaching are the two it supports.
            const usbdevfs_ioctl* c = reinterpret_cast<const usbdevfs_ioctl*>(data->data);
            if (c->ioctl_code == USBDEVFS_DISCONNECT) {
                if (!m_driverBound) {
                    Complete(client, -1, ENODATA);
                } else if (m_setup.detachRefused) {
                    Complete(client, -1, EPERM);
                } else {
                    // Flag, node and event change together under the lock, so usblpNodePresent and
                    // GETDRIVER tell the same story afterwards.
                    m_driverBound = false;
                    setNodePresent(false);
                    record(Format("DISCONNECT %u", static_cast<unsigned>(c->ifno)));
                    Complete(client, 0, 0);
                }
            } else if (c->ioctl_code == USBDEVFS_CONNECT) {
                record(Format("CONNECT %u", static_cast<unsigned>(c->ifno)));
                if (m_setup.usblp) {
                    m_driverBound = true;
                    setNodePresent(true);
                }
                // libusb takes 0 for "no driver bound".
                Complete(client, m_setup.usblp ? 1 : 0, 0);
            } else {
                Complete(client, -1, ENOTTY);
            }
            break;
        }
        case USBDEVFS_CLEAR_HALT:
            record(Format("CLEAR_HALT 0x%02x", value));
            Complete(client, 0, 0);
            break;
        case USBDEVFS_RESET:
            record("RESET");
            Complete(client, 0, 0);
            break;
        case USBDEVFS_SETCONFIGURATION:
            record(Format("SETCONFIG %u", value));
            Complete(client, 0, 0);
            break;
        case USBDEVFS_SUBMITURB:
            // submit takes over the reference to `data`, on failure too, so it must not be
            // released again below.
            submit(data, client);
            data = nullptr;  // kept with the URB
            break;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: {
            // Each open file reaps only its own URBs, as with the kernel's per-file queues.
            std::deque<Urb>::iterator own = m_reapable.begin();
            while (own != m_reapable.end() && own->owner != client) ++own;
            if (own == m_reapable.end()) {
                // EAGAIN means nothing has finished yet; after an unplug ENODEV tells the client
                // that nothing more will come.
                Complete(client, -1, m_unplugged ? ENODEV : EAGAIN);
                break;
            }
            Urb u = *own;
            m_reapable.erase(own);
            usbdevfs_urb* urb = reinterpret_cast<usbdevfs_urb*>(u.urb->data);
            urb->status = u.status;
            urb->actual_length = u.actualLength;
            // The client gets back the address of its own URB, which is how it recognizes the
            // transfer.
            umockdev_ioctl_data_set_ptr(data, 0, u.urb);
            Complete(client, 0, 0);
            // Released after Complete, because that call still has to copy the status and the
            // buffer to the client.
            if (u.buffer != nullptr) g_object_unref(u.buffer);
            g_object_unref(u.urb);
            if (m_unplugWhenTaken && !m_unplugged && m_inQueue.empty() && m_reapable.empty()) goneLocked();
            break;
        }
        case USBDEVFS_DISCARDURB: {
            unsigned long address = 0;
            std::memcpy(&address, arg->data, sizeof address);
            // Both owner and address must match, since two clients can use the same address for
            // different URBs. A discarded URB is not gone: it ends with ENOENT and must still be
            // reaped. One that already finished is not found and gives EINVAL.
            bool found = false;
            for (std::deque<Urb>* pending : {&m_pendingIn, &m_pendingControl}) {
                for (std::deque<Urb>::iterator it = pending->begin(); !found && it != pending->end(); ++it) {
                    if (it->owner != client || it->urb->client_addr != address) continue;
                    Urb u = *it;
                    pending->erase(it);
                    u.status = -ENOENT;
                    u.actualLength = 0;
                    m_reapable.push_back(u);
                    found = true;
                }
            }
            if (found) {
                Complete(client, 0, 0);
            } else {
                Complete(client, -1, EINVAL);
            }
            break;
        }
        default:
            Complete(client, -1, ENOTTY);
            break;
    }
    if (data != nullptr) g_object_unref(data);
    return true;
}

// Takes over the reference to urbData: it goes into a list with the URB, or is released when the
// buffer cannot be read.
void EmulatedPrinter::submit(UMockdevIoctlData* urbData, UMockdevIoctlClient* client) {
    const usbdevfs_urb* urb = reinterpret_cast<const usbdevfs_urb*>(urbData->data);
    Urb u = {urbData, nullptr, 0, 0, client};
    if (urb->buffer_length > 0) {
        // The URB holds a pointer to its data, so the buffer is resolved through that member;
        // replies are later written into this copy.
        u.buffer = Resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(urb->buffer_length));
        if (u.buffer == nullptr) {
            g_object_unref(urbData);
            Complete(client, -1, EFAULT);
            return;
        }
    }
    // Control requests are answered at once, except with kNoReply: that URB waits until it is
    // discarded or the printer is unplugged, which lets a test provoke a timeout.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        control(u);
        if (u.status == kNoReply)
            m_pendingControl.push_back(u);
        else
            m_reapable.push_back(u);
    } else if ((urb->endpoint & 0x80) == 0) {
        if (m_outStalled) {
            u.status = -EPIPE;
        } else {
            const Bytes out(u.buffer != nullptr ? u.buffer->data : nullptr,
                            u.buffer != nullptr ? u.buffer->data + urb->buffer_length : nullptr);
            m_receivedOut.insert(m_receivedOut.end(), out.begin(), out.end());
            // An OUT transfer is accepted in full or, when stalled, not at all.
            u.actualLength = urb->buffer_length;
            if (m_outHandler) m_outHandler(out);
        }
        m_reapable.push_back(u);
    } else {
        // Recorded before the stall check, so the events show how much the client asked for even
        // if it got nothing.
        record(Format("IN %u", static_cast<unsigned>(urb->buffer_length)));
        if (m_inStalled) {
            u.status = -EPIPE;
            m_reapable.push_back(u);
        } else {
            m_pendingIn.push_back(u);
            serveInLocked();
        }
    }
    // The submit itself succeeds even for a stalled endpoint; the client learns of the failure
    // from the status when it reaps.
    Complete(client, 0, 0);
}

// Pairs the oldest waiting URB with the oldest chunk until one side runs out. Chunks are split but
// never joined: 100 bytes read with 64-byte URBs arrive as 64 and 36, while chunks of 10 and 20
// bytes take two URBs.
void EmulatedPrinter::serveInLocked() {
    while (!m_pendingIn.empty() && !m_inQueue.empty()) {
        Urb u = m_pendingIn.front();
        m_pendingIn.pop_front();
        Bytes& chunk = m_inQueue.front();
        const size_t room = u.buffer != nullptr ? static_cast<size_t>(u.buffer->data_len) : 0;
        const size_t n = chunk.size() < room ? chunk.size() : room;
        if (n > 0) std::memcpy(u.buffer->data, chunk.data(), n);
        // What did not fit stays at the front for the next URB.
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<long>(n));
        if (chunk.empty()) m_inQueue.pop_front();
        u.actualLength = static_cast<int>(n);
        u.status = 0;
        m_reapable.push_back(u);
    }
}

// The buffer starts with the 8-byte setup packet, followed by room for the data. Values in the
// packet are little-endian: bytes 01 03 give 0x0301.
void EmulatedPrinter::control(Urb& u) {
    const uint8_t* setup = u.buffer->data;
    ControlRequest request;
    request.requestType = setup[0];
    request.request = setup[1];
    request.value = static_cast<uint16_t>(setup[2] | (setup[3] << 8));
    request.index = static_cast<uint16_t>(setup[4] | (setup[5] << 8));
    request.length = static_cast<uint16_t>(setup[6] | (setup[7] << 8));
    const bool in = (request.requestType & 0x80) != 0;
    if (!in) request.outData.assign(setup + 8, setup + 8 + request.length);
    // Kept before any handler runs, so requests that end in a stall or get no reply are listed
    // too.
    m_controlRequests.push_back(request);
    // String reads belong to enumeration; they would only crowd the event list.
    if (request.request != 6 || request.requestType != 0x80)
        record(Format("CONTROL %02x %02x", request.requestType, request.request));
    Bytes reply;
    int status = 0;
    // A handler that returns true has set reply and status itself, and the built-in replies are
    // skipped.
    if (!(m_controlHandler && m_controlHandler(request, reply, status)))
        builtInControl(request, reply, status);
    u.status = status;
    // On a stall or kNoReply the actual length stays 0 and the buffer is untouched.
    if (status != 0) return;
    if (!in) {
        u.actualLength = request.length;
        return;
    }
    // The host's length limits the reply: a 100-byte device ID asked for with length 2 returns its
    // two length bytes. The actual length leaves out the setup packet.
    const size_t n = reply.size() < request.length ? reply.size() : request.length;
    if (n > 0) std::memcpy(u.buffer->data + 8, reply.data(), n);
    u.actualLength = static_cast<int>(n);
}

bool EmulatedPrinter::builtInControl(const ControlRequest& request, Bytes& reply, int& status) {
    status = 0;
    // A standard request for a string descriptor: the high byte of the value is the type, 3, and
    // the low byte the index. Index 0 lists the languages, here 0x0409, US English.
    if (request.requestType == 0x80 && request.request == 6 && (request.value >> 8) == 3) {
        const uint8_t index = static_cast<uint8_t>(request.value & 0xFF);
        if (index == 0)
            reply = {4, 3, 0x09, 0x04};
        else if (index == kStringManufacturer)
            reply = StringDescriptor(m_setup.manufacturer);
        else if (index == kStringProduct)
            reply = StringDescriptor(m_setup.product);
        else if (index == kStringSerial)
            reply = StringDescriptor(m_setup.serial);
        else
            status = -EPIPE;
    } else if (request.requestType == 0xA1 && request.request == 0) {
        // The printer class request for the device ID; the setup's reply is sent as it stands,
        // length prefix included.
        reply = m_setup.deviceIdReply;
    } else if (request.requestType == 0xC1 && request.request == 0xE0 && !m_setup.extendedIdReply.empty()) {
        // Answered when the setup provides a reply; otherwise the request stalls like an unknown
        // one.
        reply = m_setup.extendedIdReply;
    } else {
        // EPIPE is how usbfs reports a stalled control request.
        status = -EPIPE;
    }
    return true;
}

}  // namespace UsbFixture
