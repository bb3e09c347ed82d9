// logger_bench: what a log call costs through the facade and through bare log4cplus with glibc's
// vsnprintf, disabled and enabled, side by side. Exits 1 when a disabled facade call costs more than
// twice its bare counterpart.
#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Cmn/Base/SLogger.h"
#include "Cmn/Base/TKFString.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;
using KestrinFramework::Logger::SLoggerData;

namespace {

// Measures what one log call costs through SLogger and through log4cplus used directly, in
// nanoseconds. The logging is configured first and the registry filled with names; then each
// scenario runs the same call on both sides and becomes one Row of the printed table. Three
// scenarios log below the enabled level and one at it. Only the disabled ones decide the exit
// code.
const char kName[] = "KF_CMN_DEVICE";
// With the arguments used below and i = 5 the text reads "SUCCESS: READ 5 bytes, 7 left, flags
// ff".
const char kFormat[] = "SUCCESS: %s %d bytes, %u left, flags %x";
// Results of the level tests are added to this volatile, which keeps the compiler from removing
// the loops that compute them.
volatile unsigned g_sink;

// Best of five runs, in nanoseconds per call.
template <class Fn>
double NanosPerCall(long calls, Fn fn) {
    // Starts above any real time so that the first run replaces it. The smallest run is kept
    // because interruptions by other work can only make a run longer.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) fn(static_cast<int>(i));
        const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
        // A run of 30 ms over 2,000,000 calls comes to 15 ns per call, with the loop itself
        // included on both sides.
        best = std::min(best, spent.count() / calls);
    }
    return best;
}

// What a caller of bare log4cplus writes for the same message.
void BareLog(const log4cplus::Logger& logger, log4cplus::LogLevel level, const char* file,
             const char* function, int line, const char* format, ...) {
    // The test comes before any formatting, so a disabled call pays only for passing its arguments
    // and for this check.
    if (!logger.isEnabledFor(level)) return;
    // vsnprintf cuts longer text to 1023 characters and always ends it with a zero.
    char message[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    // The level has been tested already, and forcedLog does not test it again.
    logger.forcedLog(level, message, file, line, function);
}

struct Row {
    const char* what;
    double facade;
    double bare;
};

// Here the ratio is facade over bare, so 30 ns against 20 ns prints 1.50x and larger is worse for
// the facade. The column widths match the heading printed in main.
void Print(const Row& row) {
    std::printf("%-46s %9.1f %9.1f %7.2fx\n", row.what, row.facade, row.bare, row.facade / row.bare);
}

}  // namespace

int main() {
    // INFO and above reach an appender that drops them: trace calls are disabled, info calls run the
    // whole path up to the appender.
    SLoggerData data;
    data.setProperty(TKFString<char>("log4cplus.rootLogger"), TKFString<char>("INFO, N"));
    data.setProperty(TKFString<char>("log4cplus.appender.N"), TKFString<char>("log4cplus::NullAppender"));
    // Has to run before the measurements, since the level set here decides which of the calls
    // below are disabled.
    SLogger::Configure(data);

    // A registry as large as the system's own, so lookups are not trivially short.
    const char* names[] = {"KF_CMN",      "KF_CMN_NET",   "KF_CMN_USB",       "KF_NET_SDK", "KF_USB_SDK",
                           "KF_KSRP_SDK", "KF_SNMP_SDK2", "KF_DISCOVERY_SDK", "SANE_calls", "driver"};
    for (const char* name : names) SLogger::GetInstance(name);

    // Both handles are fetched once, outside the loops, so the rows called held measure no lookup.
    const SLogger handle = SLogger::GetInstance(kName);
    const log4cplus::Logger bare = log4cplus::Logger::getInstance(kName);
    const long disabledCalls = 2000000;
    const long enabledCalls = 200000;

    std::printf("%-46s %9s %9s %8s\n", "ns per call", "facade", "bare", "ratio");
    // Level 0 of the facade is set against TRACE_LOG_LEVEL here, and level 2 against
    // INFO_LOG_LEVEL in the enabled case.
    const Row disabledHeld = {
        "disabled, held handle: isEnabledFor",
        NanosPerCall(disabledCalls, [&](int) { g_sink = g_sink + handle.isEnabledFor(0); }),
        NanosPerCall(disabledCalls,
                     [&](int) { g_sink = g_sink + bare.isEnabledFor(log4cplus::TRACE_LOG_LEVEL); }),
    };
    // Both sides get the same format and the same changing argument, so the cost of passing them
    // weighs on each alike.
    const Row disabledLog = {
        "disabled, held handle: log call",
        NanosPerCall(
            disabledCalls,
            [&](int i) { handle.formattedLog(0, __FILE__, "main", __LINE__, kFormat, "READ", i, 7u, 255u); }),
        NanosPerCall(disabledCalls,
                     [&](int i) {
                         BareLog(bare, log4cplus::TRACE_LOG_LEVEL, __FILE__, "main", __LINE__, kFormat,
                                 "READ", i, 7u, 255u);
                     }),
    };
    // The lookup by name sits inside the measured call on both sides, unlike in the two rows
    // before.
    const Row disabledLookup = {
        "disabled, looked up per call: isEnabledFor",
        NanosPerCall(disabledCalls,
                     [&](int) { g_sink = g_sink + SLogger::GetInstance(kName).isEnabledFor(0); }),
        NanosPerCall(disabledCalls,
                     [&](int) {
                         g_sink = g_sink + log4cplus::Logger::getInstance(kName).isEnabledFor(
                                               log4cplus::TRACE_LOG_LEVEL);
                     }),
    };
    // The facade side asks for the level before it logs, while the bare side has that test inside
    // BareLog, so both do a lookup, a test, the formatting and the hand-over to the appender.
    const Row enabled = {
        "enabled, looked up per call: test, format, log",
        NanosPerCall(enabledCalls,
                     [&](int i) {
                         SLogger logger = SLogger::GetInstance(kName);
                         if (logger.isEnabledFor(2))
                             logger.formattedLog(2, __FILE__, "main", __LINE__, kFormat, "READ", i, 7u, 255u);
                     }),
        NanosPerCall(enabledCalls,
                     [&](int i) {
                         BareLog(log4cplus::Logger::getInstance(kName), log4cplus::INFO_LOG_LEVEL, __FILE__,
                                 "main", __LINE__, kFormat, "READ", i, 7u, 255u);
                     }),
    };
    const Row rows[] = {disabledHeld, disabledLog, disabledLookup, enabled};
    for (const Row& row : rows) Print(row);

    // One row over the limit is enough to miss the goal: 30 ns against 16 passes because 30 is
    // within 32, but 33 would not. The enabled row is printed without counting.
    bool met = true;
    for (const Row& row : {disabledHeld, disabledLog, disabledLookup})
        met = met && row.facade <= 2 * row.bare;
    std::printf("goal (disabled calls within 2x of bare log4cplus): %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
