/*
 * Ties the command log, device and TCP server into one object, forwarding calls to them, parsing
 * fault text and saving sent pages as files.
 */
#include "tools/scanner_emulator/Emulator.h"

#include <cstdio>
#include <fstream>

namespace scanemu {

// The members must stay declared in the order log_, device_, server_, since each later one is
// built from the one before.
Emulator::Emulator(EmulatorConfig config) : device_(std::move(config), log_), server_(device_) {}

Emulator::~Emulator() {
    stop();
}

bool Emulator::start(const std::string& address, uint16_t port, std::string& error) {
    address_ = address;
    return server_.start(address, port, error);
}

void Emulator::stop() {
    server_.stop();
}

bool Emulator::addFault(const std::string& text, std::string& error) {
    FaultRule rule;
    if (!parseFaultRule(text, rule, error)) return false;
    device_.addFault(rule);
    return true;
}

bool Emulator::writePages(const std::string& directory, std::string& error) const {
    const auto pages = sentPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        char name[32];
        // Numbers start at 1 and are padded to at least three digits: index 0 gives /page-001.pnm.
        std::snprintf(name, sizeof name, "/page-%03zu.pnm", i + 1);
        const std::string path = directory + name;
        std::ofstream out(path, std::ios::binary);
        const std::string pnm = pages[i].pnm();
        // A failed open is caught here too, as writing to an unopened stream fails. Pages written
        // earlier stay on disk.
        if (!out.write(pnm.data(), std::streamsize(pnm.size()))) {
            error = "cannot write '" + path + "'";
            return false;
        }
    }
    return true;
}

}  // namespace scanemu
