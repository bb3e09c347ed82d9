/*
 * Drives the facility array by position: the index of a facility also picks its failure message.
 * The start loop and the stop loop walk the array in opposite directions, so a later facility is
 * stopped while the earlier ones are still up. StopFramework belongs after a start that returned
 * true, since a failed start has already undone itself.
 */
#include "Cmn/Common/Inner/SFrameworkStartUp.h"

#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/SVersion.h"

namespace KestrinFramework {
namespace Common {
namespace Inner {

namespace {

struct SFailureMessage {
    Logger::LogLevel level;
    const char* text;
};

// By facility, in start order.
const SFailureMessage kFailures[] = {
    {4, "SInit::DoInitialize: unable to initialize CrAL system"},
    {0, "[ERROR] SInit::DoInitialize: unable to initialize socket system"},
    {0, "[ERROR] SInit::DoInitialize: unable to initialize SNMP2"},
    {0, "[ERROR] SInit::DoInitialize: unable to initialize usb"},
};
static_assert(sizeof kFailures / sizeof kFailures[0] == std::tuple_size<SFrameworkFacilities>::value,
              "one message per facility");

void Log(Logger::LogLevel level, int line, const char* format, const char* argument) {
    const Logger::SLogger logger = Logger::SLogger::GetInstance("KF_CMN");
    if (logger.isEnabledFor(level))
        logger.formattedLog(level, __FILE__, "DoInitialize", line, format, argument);
}

}  // namespace

bool StartFramework(const SFrameworkFacilities& facilities) {
    Log(2, __LINE__, "-------KestrinFramework v%ts-------", SVersion::GetVersionString());
    for (size_t started = 0; started < facilities.size(); ++started) {
        if (facilities[started].initialize()) continue;
        // With index 2 failing, message 2 is logged, then facilities 1 and 0 are stopped; the
        // failing one itself is not deinitialized.
        Log(kFailures[started].level, __LINE__, "%ts", kFailures[started].text);
        while (started-- > 0) facilities[started].deinitialize();
        return false;
    }
    return true;
}

void StopFramework(const SFrameworkFacilities& facilities) {
    // The test comes before the decrement, so the unsigned index visits 3, 2, 1, 0 and the loop
    // ends there.
    for (size_t i = facilities.size(); i-- > 0;) facilities[i].deinitialize();
}

}  // namespace Inner
}  // namespace Common
}  // namespace KestrinFramework
