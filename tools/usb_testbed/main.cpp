// usb_scanner_testbed [--config FILE]... -- PROGRAM [ARGUMENT...]
//
// Puts one emulated USB scanner on an emulated bus for each --config (one with the default model
// when none is given; at most two), prints each one's SANE device name, runs PROGRAM against the
// bus, as umockdev-run does, and exits with its status. The bus exists only for PROGRAM and its
// children: they see the emulated devices instead of the machine's.
#include <glib.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "usb_fixture/EmulatedScanner.h"
#include "usb_fixture/ShimControl.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: usb_scanner_testbed [--config FILE]... -- PROGRAM [ARGUMENT...]\n");
    return 2;
}

// The fixture answers the usblp nodes through a preloaded shim: without it, start again with it.
void EnsurePreloaded(char** argv) {
    if (UsbFixture::ShimLoaded()) return;
    const char* old = std::getenv("LD_PRELOAD");
    std::string preload = VREX_UMOCKDEV_PRELOAD;
    if (old != nullptr && *old != '\0') preload += std::string(":") + old;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("usb_scanner_testbed: exec");
    std::exit(1);
}

std::string DeviceName(const UsbFixture::PrinterSetup& s) {
    char name[128];
    std::snprintf(name, sizeof name, "vrex:usb;%04x;%04x;%s", s.vendorId, s.productId, s.serial.c_str());
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> configs;
    int program = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            program = i + 1;
            break;
        }
        if (a == "--config" && i + 1 < argc) {
            configs.push_back(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (program < 0 || program >= argc || configs.size() > 2) return Usage();
    EnsurePreloaded(argv);

    std::vector<scanemu::EmulatorConfig> models(configs.empty() ? 1 : configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        std::string error;
        if (!scanemu::loadConfigFile(configs[i], models[i], error)) {
            std::fprintf(stderr, "usb_scanner_testbed: %s: %s\n", configs[i].c_str(), error.c_str());
            return 2;
        }
    }
    UsbFixture::EmulatedUsbBus bus;
    std::vector<std::unique_ptr<UsbFixture::EmulatedScanner>> scanners;
    for (size_t i = 0; i < models.size(); ++i) {
        scanners.emplace_back(new UsbFixture::EmulatedScanner(bus, models[i], uint8_t(2 + i)));
        std::printf("%s\n", DeviceName(scanners.back()->printer().setup()).c_str());
    }
    std::fflush(stdout);

    gchar* root = umockdev_testbed_get_root_dir(bus.testbed());
    const pid_t child = fork();
    if (child == 0) {
        setenv("UMOCKDEV_DIR", root, 1);
        execvp(argv[program], argv + program);
        std::perror("usb_scanner_testbed: exec");
        _exit(127);
    }
    g_free(root);
    if (child < 0) {
        std::perror("usb_scanner_testbed: fork");
        return 1;
    }
    // The device side answers from umockdev's own thread; this one only waits.
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    for (const auto& s : scanners) std::fputs(s->log().format().c_str(), stderr);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
