// scanner_emulator: plays the scanner over TCP for demonstrations and tests.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/scanner_emulator/Emulator.h"

namespace {

// Written by the signal handler and polled by the main loop; volatile sig_atomic_t makes that
// exchange well defined.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, since printing or stopping the emulator is not allowed inside a signal
// handler. The main loop does the actual shutdown.
void onSignal(int) {
    g_stop = 1;
}

int usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s [--config FILE] [--listen ADDRESS:PORT] [--pages DIR] [--max-connections N]\n"
                 "  --listen      numeric address and port, default 127.0.0.1:9400 (port 0: any free port;\n"
                 "                IPv6 as [::1]:9400)\n"
                 "  --pages       write every page put in place as DIR/page-NNN.pnm on exit\n"
                 "  --max-connections  exit once this many connections have ended\n"
                 "Prints 'listening on ADDRESS:PORT' when ready; the command log goes to standard error.\n",
                 self);
    return 2;
}

bool splitListen(const std::string& text, std::string& address, uint16_t& port) {
    // The last colon separates the port, so the colons of an IPv6 address stay in the address:
    // [::1]:9400 gives ::1 and 9400.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    address = text.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    char* end = nullptr;
    unsigned long p = std::strtoul(text.c_str() + colon + 1, &end, 10);
    // Rejects trailing text such as 94x, numbers above 65535 and an empty port. The address has
    // already been overwritten by then, so a caller must not use it after false.
    if (*end != '\0' || p > 65535 || end == text.c_str() + colon + 1) return false;
    port = static_cast<uint16_t>(p);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    scanemu::EmulatorConfig config;
    std::string address = "127.0.0.1", pagesDir, error;
    uint16_t port = 9400;
    unsigned maxConnections = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails its test and ends in the usage message.
        const bool hasValue = i + 1 < argc;
        if (arg == "--config" && hasValue) {
            if (!scanemu::loadConfigFile(argv[++i], config, error)) {
                std::fprintf(stderr, "scanner_emulator: %s\n", error.c_str());
                return 1;
            }
        } else if (arg == "--listen" && hasValue) {
            if (!splitListen(argv[++i], address, port)) return usage(argv[0]);
        } else if (arg == "--pages" && hasValue) {
            pagesDir = argv[++i];
        } else if (arg == "--max-connections" && hasValue) {
            // Zero means no limit, and text that is not a number also yields zero.
            maxConnections = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return usage(argv[0]);
        }
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    scanemu::Emulator emulator(config);
    if (!emulator.start(address, port, error)) {
        std::fprintf(stderr, "scanner_emulator: %s\n", error.c_str());
        return 1;
    }
    // splitListen removed the brackets, so an IPv6 address gets them back here. The port comes
    // from the emulator because a requested port 0 is replaced by a free one.
    const bool v6 = address.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%u\n", v6 ? "[" : "", address.c_str(), v6 ? "]" : "", emulator.port());
    // Output to a pipe is buffered, so without the flush a program waiting for this line would not
    // see it.
    std::fflush(stdout);

    // Index of the first entry not yet printed; it carries over from one poll to the next and into
    // the final pass after the loop.
    size_t printed = 0;
    for (;;) {
        const auto entries = emulator.log().entries();
        for (; printed < entries.size(); ++printed)
            std::fprintf(stderr, "%s\n", scanemu::CommandLog::formatEntry(entries[printed]).c_str());
        // Tested after printing, and at least once per 20 ms sleep or so, which bounds how late a
        // signal is noticed.
        if (g_stop || (maxConnections && emulator.server().finished() >= maxConnections)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    emulator.stop();
    // Read again after stop() to print what was logged since the last poll.
    const auto entries = emulator.log().entries();
    for (; printed < entries.size(); ++printed)
        std::fprintf(stderr, "%s\n", scanemu::CommandLog::formatEntry(entries[printed]).c_str());
    // Pages are written only after the emulator has stopped; a failure here turns the exit status
    // into 1.
    if (!pagesDir.empty() && !emulator.writePages(pagesDir, error)) {
        std::fprintf(stderr, "scanner_emulator: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
