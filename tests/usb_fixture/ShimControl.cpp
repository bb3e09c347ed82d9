/*
 * Forwards the fixture's calls to C functions exported by the preloaded shim, looking each one up
 * by name with dlsym at every call. ShimLoaded() probes quietly for one symbol, while the other
 * calls throw std::runtime_error when theirs is missing.
 */
#include "usb_fixture/ShimControl.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace UsbFixture {

namespace {
// Fn must match the shim's C signature exactly: dlsym returns an untyped pointer, so the compiler
// cannot catch a mismatch. That is why bool arguments are passed on as int.
template <typename Fn>
Fn Find(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("usblp shim not preloaded: ") + name);
    return reinterpret_cast<Fn>(symbol);
}
}  // namespace

bool ShimLoaded() {
    return dlsym(RTLD_DEFAULT, "usblp_shim_add_printer") != nullptr;
}

void ShimAddPrinter(const char* path, unsigned bus, unsigned address, unsigned vendorId, unsigned productId,
                    const std::vector<uint8_t>& deviceIdReply, bool answersBusAddress) {
    typedef void (*Fn)(const char*, unsigned, unsigned, unsigned, unsigned, const unsigned char*, size_t,
                       int);
    Find<Fn>("usblp_shim_add_printer")(path, bus, address, vendorId, productId, deviceIdReply.data(),
                                       deviceIdReply.size(), answersBusAddress ? 1 : 0);
}

void ShimDenyOpen(const char* path, int error) {
    Find<void (*)(const char*, int)>("usblp_shim_deny_open")(path, error);
}

void ShimLimitWrites(const char* path, size_t limit) {
    Find<void (*)(const char*, size_t)>("usblp_shim_limit_writes")(path, limit);
}

void ShimStallWrites(const char* path, bool stalled) {
    Find<void (*)(const char*, int)>("usblp_shim_stall_writes")(path, stalled ? 1 : 0);
}

void ShimReset() {
    Find<void (*)()>("usblp_shim_reset")();
}

}  // namespace UsbFixture
