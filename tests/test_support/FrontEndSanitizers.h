// The sanitizer environment of a front end (the distribution's scanimage, our C clients) that loads
// this build's backend through SANE's dll loader. The front end itself is not instrumented: the
// runtime is preloaded first, and at the process's exit LeakSanitizer checks everything it holds.
//
// The dll loader unloads the backend at sane_exit. Frames of an unloaded library can neither be
// symbolized nor suppressed by name, and Net-SNMP, unloaded with it, leaves what it keeps after
// snmp_shutdown unreachable. So the backend is preloaded after the runtime: a preloaded library stays
// mapped through dlclose, and so does Net-SNMP, which it links, whose globals still hold that memory.
// A run that must see the backend really unmapped preloads only Net-SNMP: a leak of the backend still
// fails it, only with frames that LeakSanitizer cannot name.
//
// The test target gets VREX_SANITIZER_RUNTIME, VREX_LEAK_CHECK, VREX_BACKEND_LIBRARY,
// VREX_NETSNMP_LIBRARY and VREX_LSAN_SUPPRESSIONS from vrex_front_end_test (tests/CMakeLists.txt).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vrex_test {

enum class Backend {
    Resident,  // preloaded: the leak stacks name the backend's functions
    Unloaded,  // unmapped at sane_exit, as in a user's front end
};

// LD_PRELOAD for the front end. `preload` is what it needs besides (umockdev's libraries); empty when
// nothing. The sanitizer runtime comes first, unless `preload` already starts with it.
inline std::string FrontEndPreload(Backend backend, const std::string& preload = "") {
    std::string runtime = VREX_SANITIZER_RUNTIME;
    std::string list;
    if (!runtime.empty() && preload.compare(0, runtime.size(), runtime) != 0) list = runtime;
    auto add = [&list](const std::string& library) {
        if (library.empty()) return;
        if (!list.empty()) list += ':';
        list += library;
    };
    add(preload);
    if (VREX_LEAK_CHECK) add(backend == Backend::Resident ? VREX_BACKEND_LIBRARY : VREX_NETSNMP_LIBRARY);
    return list;
}

// "NAME=value" entries for the front end's environment, LD_PRELOAD included; none without a sanitizer.
inline std::vector<std::string> FrontEndSanitizerEnvironment(Backend backend,
                                                             const std::string& preload = "") {
    std::vector<std::string> env;
    const std::string libraries = FrontEndPreload(backend, preload);
    if (!libraries.empty()) env.push_back("LD_PRELOAD=" + libraries);
    if (!VREX_LEAK_CHECK) return env;
    env.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=1");
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + VREX_LSAN_SUPPRESSIONS +
                  ":print_suppressions=0");
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1");
    return env;
}

// The first sanitizer report in a front end's standard error, from its line on; empty when there is
// none. A run that is meant to fail fails anyway, so its exit status cannot show a leak.
inline std::string SanitizerReport(const std::string& err) {
    size_t first = std::string::npos;
    for (const char* mark :
         {"ERROR: LeakSanitizer", "ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer"})
        first = std::min(first, err.find(mark));
    if (first == std::string::npos) return "";
    const size_t line = err.rfind('\n', first);
    return err.substr(line == std::string::npos ? 0 : line + 1, 4000);
}

}  // namespace vrex_test
