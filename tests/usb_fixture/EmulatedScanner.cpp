/*
 * Bridges an emulated printer's USB endpoints to the scanner emulator's device. Bulk OUT bytes
 * reach received() inside the ioctl handling and are appended to m_out; serve(), on m_thread,
 * frames them into packets, has the device handle each one and passes the reply plan to send(),
 * which queues it as IN chunks. Control requests skip that thread: control() answers them
 * directly. m_lock guards m_out and m_stopping, and m_changed signals a change of either.
 */
#include "usb_fixture/EmulatedScanner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "tools/scanner_emulator/FaultRule.h"
#include "tools/scanner_emulator/PacketFramer.h"

namespace UsbFixture {

namespace {

// Zero bytes of an announced block longer than its data go out in pieces of this size.
constexpr size_t kZeroPiece = 64 * 1024;

}  // namespace

PrinterSetup ScannerSetup(const scanemu::ScannerModel& model, uint8_t address) {
    PrinterSetup s;
    s.vendorId = model.usbVendorId;
    s.productId = model.usbProductId;
    s.address = address;
    s.serial = model.usbSerial;
    s.product = model.usbProduct;
    s.manufacturer = model.usbManufacturer;
    s.interfaceNumber = model.usbInterface;
    s.deviceIdReply = DeviceIdReply(model.usbDeviceId);
    s.extendedIdReply.assign(model.usbExtendedId.begin(), model.usbExtendedId.end());
    return s;
}

// The thread starts last, once both connections and the handlers exist, because serve() uses them
// at once.
EmulatedScanner::EmulatedScanner(EmulatedUsbBus& bus, const scanemu::EmulatorConfig& config, uint8_t address)
    : m_device(config, m_log),
      m_printer(bus.add(ScannerSetup(config.model, address))),
      m_bulkConnection(m_device.openConnection("usb bulk")),
      m_controlConnection(m_device.openConnection("usb control")) {
    m_printer.setBulkOutHandler([this](const Bytes& out) { received(out); });
    m_printer.setControlHandler([this](const ControlRequest& request, Bytes& reply, int& status) {
        return control(request, reply, status);
    });
    m_thread = std::thread(&EmulatedScanner::serve, this);
}

// m_stopping is set under the lock so that a thread about to wait cannot miss it. The printer
// belongs to the bus and the handlers capture this, so they are removed before the object goes;
// the bus must therefore outlive the scanner.
EmulatedScanner::~EmulatedScanner() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_printer.setBulkOutHandler(nullptr);
    m_printer.setControlHandler(nullptr);
}

// Text that does not parse leaves the device's fault rules as they were; the parser has `error` to
// fill.
bool EmulatedScanner::addFault(const std::string& text, std::string& error) {
    scanemu::FaultRule rule;
    if (!scanemu::parseFaultRule(text, rule, error)) return false;
    m_device.addFault(rule);
    return true;
}

std::vector<std::string> EmulatedScanner::commandsOf(int connection) const {
    std::vector<std::string> names;
    for (const scanemu::LogEntry& e : m_log.entries())
        if (e.kind == scanemu::LogEntry::Kind::Command && e.connection == connection) names.push_back(e.name);
    return names;
}

// Runs inside the device's ioctl handling: it only hands the bytes over.
void EmulatedScanner::received(const Bytes& out) {
    // A new command clears a stall left by the last reply, as the host's clear-halt would.
    m_printer.setInStalled(false);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_out.insert(m_out.end(), out.begin(), out.end());
    }
    m_changed.notify_all();
}

// Blocks until `size` bytes are there, however many bulk transfers they came in: a request for 8
// is met by transfers of 3 and 5. Stopping wins over queued bytes, so false can leave some in
// m_out.
bool EmulatedScanner::takeOut(uint8_t* buffer, size_t size) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_stopping || m_out.size() >= size; });
    if (m_stopping) return false;
    std::copy_n(m_out.begin(), size, buffer);
    m_out.erase(m_out.begin(), m_out.begin() + long(size));
    return true;
}

void EmulatedScanner::serve() {
    scanemu::PacketFramer framer([this](uint8_t* b, size_t n) { return takeOut(b, n); });
    for (;;) {
        std::vector<uint8_t> packet;
        std::vector<std::string> violations;
        // next() fails when takeOut() reports the stop, or with a violation. Either way the loop
        // ends and later commands get no reply.
        if (!framer.next(packet, violations)) {
            if (!violations.empty()) m_device.recordViolation(m_bulkConnection, violations.front());
            break;
        }
        if (m_printer.unplugged()) {
            m_device.recordViolation(m_bulkConnection, "command sent to a device that is gone");
            continue;
        }
        send(m_device.handle(m_bulkConnection, packet, std::move(violations)));
    }
}

// Waits on m_changed instead of sleeping, so the destructor can cut a long delay short; the result
// is then false. New OUT bytes wake it too, but the predicate sends it back to waiting.
bool EmulatedScanner::pause(unsigned ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void EmulatedScanner::send(const scanemu::ReplyPlan& plan) {
    if (plan.silent) return;
    if (plan.delayMs && !pause(plan.delayMs)) return;
    if (plan.stall) {
        m_printer.setInStalled(true);
        return;
    }
    // The total can exceed plan.bytes, the rest being sent as zeros. With 16 data bytes, a total
    // of 100 and shortBytes 50, the host gets 16 data bytes and 34 zeros; an unplugAfter of 20
    // cuts that to 20 bytes.
    uint64_t limit = plan.totalSize();
    if (plan.shortBytes) limit = std::min(limit, *plan.shortBytes);
    const std::optional<uint64_t> gone = plan.unplugAfter ? plan.unplugAfter : plan.closeAfter;
    if (gone) limit = std::min(limit, *gone);

    // The bytes to send, cut where a short packet ends a transfer.
    std::vector<Bytes> chunks;
    Bytes current;
    auto cut = [&] {
        if (!current.empty()) chunks.push_back(std::move(current));
        current.clear();
    };
    for (uint64_t i = 0; i < limit; ++i) {
        current.push_back(i < plan.bytes.size() ? plan.bytes[size_t(i)] : 0);
        // Each cut ends the host's IN transfer. A shortPacket of 3 in an 8-byte reply gives chunks
        // of 3 and 5, split gives 8 chunks of one byte, and 70000 plain bytes go out as 65536 and
        // 4464.
        if (plan.split || (plan.shortPacket && i + 1 == *plan.shortPacket) || current.size() == kZeroPiece)
            cut();
    }
    cut();
    for (const Bytes& chunk : chunks) m_printer.queueIn(chunk);
    // Must follow the queueing: with nothing queued the device unplugs at once, before the host
    // could read the reply.
    if (gone) m_printer.unplugWhenInTaken();
}

bool EmulatedScanner::control(const ControlRequest& request, Bytes& reply, int& status) {
    // Standard requests and the device IDs are the printer's own.
    if (request.requestType != 0xC1 || request.request == 0xE0) return false;
    bool known = false;
    const scanemu::ReplyPlan plan =
        m_device.controlRequest(m_controlConnection, request.requestType, request.request, request.value,
                                request.index, request.length, known);
    status = 0;
    // A request the device does not know stalls, as a planned stall does.
    if (!known || plan.stall) {
        status = -EPIPE;
    } else if (plan.silent) {
        status = EmulatedPrinter::kNoReply;
    } else {
        uint64_t size = plan.bytes.size();
        if (plan.shortBytes) size = std::min<uint64_t>(size, *plan.shortBytes);
        reply.assign(plan.bytes.begin(), plan.bytes.begin() + long(size));
    }
    if (plan.unplugAfter || plan.closeAfter) m_printer.unplug();
    return true;
}

}  // namespace UsbFixture
