// Process-wide state of the Net-SNMP library, which is not safe for concurrent use: the one lock that
// serialises every call into it, and its start and stop.
#pragma once

#include "Cmn/Base/SMutex.h"
#include "Cmn/Base/SNoncopyable.h"

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// Non-recursive: no operation of the client may be called while it is held.
extern SMutex g_netsnmp_mutex;
// Started by InitializeNetSNMP and not stopped since.
extern bool g_netsnmp_initialized;

// Both with the lock held. The start runs once until the next stop and cannot fail: always true.
bool InitializeNetSNMP();
void DeinitializeNetSNMP();

// Holds the lock for one stretch of library calls and starts the library on first use, so that it
// works without the framework start-up and again after a stop.
class SNetSNMPLock : public SNoncopyable {
public:
    SNetSNMPLock() {
        g_netsnmp_mutex.lock();
        InitializeNetSNMP();
    }
    ~SNetSNMPLock() { g_netsnmp_mutex.unlock(); }
};

// Lets go of the held lock while user code runs inside a library callback, so that the code may use
// the client itself; takes it again before returning to the library.
class SNetSNMPUnlock : public SNoncopyable {
public:
    SNetSNMPUnlock() { g_netsnmp_mutex.unlock(); }
    ~SNetSNMPUnlock() { g_netsnmp_mutex.lock(); }
};

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
