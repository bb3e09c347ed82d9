// The scanner emulator behind an emulated USB printer-class device: the bulk endpoints carry the
// scan protocol, the control endpoint answers the device IDs, the control inquiries and the
// wake-up from power save. Transport faults of the fault script act on the USB link.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/scanner_emulator/Emulator.h"
#include "usb_fixture/EmulatedUsbBus.h"

namespace UsbFixture {

// The printer set-up of a model's USB face, on bus 1 at `address`.
PrinterSetup ScannerSetup(const scanemu::ScannerModel& model, uint8_t address);

class EmulatedScanner {
public:
    // Adds the device to the bus; like every device, before libusb starts.
    EmulatedScanner(EmulatedUsbBus& bus, const scanemu::EmulatorConfig& config, uint8_t address = 2);
    ~EmulatedScanner();
    EmulatedScanner(const EmulatedScanner&) = delete;
    EmulatedScanner& operator=(const EmulatedScanner&) = delete;

    EmulatedPrinter& printer() { return m_printer; }
    scanemu::ScannerDevice& device() { return m_device; }
    scanemu::CommandLog& log() { return m_log; }
    std::vector<scanemu::SentPage> sentPages() const { return m_device.sentPages(); }
    bool addFault(const std::string& text, std::string& error);
    void loadFeeder(unsigned sheets) { m_device.loadFeeder(sheets); }
    // The command names that came over the bulk endpoints, and those over the control endpoint.
    std::vector<std::string> bulkCommands() const { return commandsOf(m_bulkConnection); }
    std::vector<std::string> controlCommands() const { return commandsOf(m_controlConnection); }

private:
    void received(const Bytes& out);
    bool takeOut(uint8_t* buffer, size_t size);
    void serve();
    void send(const scanemu::ReplyPlan& plan);
    bool pause(unsigned ms);
    bool control(const ControlRequest& request, Bytes& reply, int& status);
    std::vector<std::string> commandsOf(int connection) const;

    scanemu::CommandLog m_log;
    scanemu::ScannerDevice m_device;
    EmulatedPrinter& m_printer;
    int m_bulkConnection;
    int m_controlConnection;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<uint8_t> m_out;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace UsbFixture
