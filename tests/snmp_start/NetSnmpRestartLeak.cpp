// Read by LeakSanitizer at start-up. init_snmp allocates its table of textual conventions again on
// every start without freeing the last one; the leak is the library's, one table per restart.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:netsnmp_init_mib_internals\n";
}
