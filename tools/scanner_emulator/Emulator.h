// The scanner emulator for tests: a ScannerDevice behind a TCP listener, with its command log.
//
//   scanemu::EmulatorConfig config;          // or loadConfigFile("scanner.conf", config, error)
//   config.model.feederSheets = 2;
//   scanemu::Emulator emulator(config);
//   emulator.start("127.0.0.1", 0, error);   // 0: a free port, see port()
//   ... connect a host to 127.0.0.1:emulator.port() ...
//   emulator.log().commandNames();           // {"INQUIRY", "RESERVE", ...}
//   emulator.sentPages()[0].pnm();           // what the scanner meant to send
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scanner_emulator/CommandLog.h"
#include "tools/scanner_emulator/EmulatorConfig.h"
#include "tools/scanner_emulator/ScannerDevice.h"
#include "tools/scanner_emulator/SentPage.h"
#include "tools/scanner_emulator/TcpServer.h"

namespace scanemu {

class Emulator {
public:
    explicit Emulator(EmulatorConfig config = {});
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    bool start(const std::string& address, uint16_t port, std::string& error);
    void stop();
    uint16_t port() const { return server_.port(); }
    const std::string& address() const { return address_; }

    CommandLog& log() { return log_; }
    ScannerDevice& device() { return device_; }
    TcpServer& server() { return server_; }

    std::vector<SentPage> sentPages() const { return device_.sentPages(); }
    // Writes page-001.pnm, page-002.pnm, ... into the directory; false with a message on error.
    bool writePages(const std::string& directory, std::string& error) const;
    void loadFeeder(unsigned sheets) { device_.loadFeeder(sheets); }
    void pressStartButton() { device_.pressStartButton(); }
    void addFault(const FaultRule& rule) { device_.addFault(rule); }
    bool addFault(const std::string& text, std::string& error);

private:
    CommandLog log_;
    ScannerDevice device_;
    TcpServer server_;
    std::string address_;
};

}  // namespace scanemu
