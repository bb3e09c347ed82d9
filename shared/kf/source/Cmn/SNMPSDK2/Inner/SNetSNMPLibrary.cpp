#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace KestrinFramework {
namespace SNMPSDK2 {
namespace Inner {

// Built ahead of the ordinary static initialisers: those of the object identifiers lock it while the
// library is loaded. Destroyed after them for the same reason.
__attribute__((init_priority(101))) SMutex g_netsnmp_mutex;
bool g_netsnmp_initialized = false;

namespace {

const char kApplicationName[] = "";

void SetLibraryBoolean(int which) {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, which, 1);
}

}  // namespace

bool InitializeNetSNMP() {
    if (g_netsnmp_initialized) return true;

    SetLibraryBoolean(NETSNMP_DS_LIB_DONT_READ_CONFIGS);
    SetLibraryBoolean(NETSNMP_DS_LIB_ALARM_DONT_USE_SIG);
    SetLibraryBoolean(NETSNMP_DS_LIB_DONT_PERSIST_STATE);
    SetLibraryBoolean(NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD);
    SetLibraryBoolean(NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE);
    // The front end's stderr is not ours: init_snmp would parse the installed MIB files and report
    // every module it misses there, and with no log handler enabled the library writes each message
    // to stderr. The client reads numeric OIDs only, so no MIB directory is searched, and a
    // discarding handler takes every message.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
    netsnmp_log_handler* discard = netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);

    init_snmp(kApplicationName);

    snmp_disable_syslog();
    snmp_disable_filelog();
    snmp_disable_stderrlog();
    snmp_disable_calllog();
    snmp_disable_log();
    // snmp_disable_log disables every handler, the discarding one included, which sends later
    // messages (about a malformed reply, say) to stderr again.
    if (discard != nullptr) netsnmp_enable_this_loghandler(discard);

    SetLibraryBoolean(NETSNMP_DS_LIB_QUICK_PRINT);

    struct usmUser* user = usm_create_user();
    if (user != nullptr) usm_add_user(user);

    g_netsnmp_initialized = true;
    return true;
}

void DeinitializeNetSNMP() {
    if (!g_netsnmp_initialized) return;
    snmp_close_sessions();
    // Also removes every log handler.
    snmp_shutdown(kApplicationName);
    g_netsnmp_initialized = false;
}

}  // namespace Inner
}  // namespace SNMPSDK2
}  // namespace KestrinFramework
