// The exported SANE entry points. Each logs its line and forwards to its twin in SANEBackendVREX. This
// is the C boundary: no exception leaves it.
#include <sane/sane.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "backend/backend_c.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/initlogger.h"

using KestrinFramework::Logger::SLogger;
using namespace SANEBackendVREX;

namespace {

const char* const kLogConfigPath = "/opt/norv/trd-common/bin/scanner/share/libsane-vrex.cfg";

// The logger is fetched at the first log call rather than at load time, which lets sane_vrex_init
// configure logging beforehand. If fetching throws, the static stays unbuilt and the next call
// tries again.
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("SANE_calls");
    return logger;
}

// What an exception that reached the boundary becomes: out of memory, or an I/O error for the rest.
SANE_Status StatusOfException(const char* function) {
    // Must run inside a catch block: the bare throw raises the exception being handled once more,
    // so that the handlers below can sort it by type. With no exception in flight it would end the
    // process through std::terminate.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stand first; behind the
        // general one, running out of memory would be reported as an I/O error.
        BACKEND_LOG(Log(), 4, function, "[ERROR] out of memory");
        return SANE_STATUS_NO_MEM;
    } catch (const std::exception& e) {
        BACKEND_LOG(Log(), 4, function, "[ERROR] exception: %s", e.what());
    } catch (...) {
        BACKEND_LOG(Log(), 4, function, "[ERROR] unknown exception");
    }
    return SANE_STATUS_IO_ERROR;
}

// The same for calls without a status: logged and swallowed.
void SwallowException(const char* function) {
    // The status is dropped because the calling entry point has none to return. The outer try is
    // for the logging itself: if that throws, the second exception ends here as well.
    try {
        StatusOfException(function);
    } catch (...) {
    }
}

}  // namespace

extern "C" {

// Default visibility keeps the symbol exported even in a build that hides symbols by default.
// backend_init overwrites it at every start.
__attribute__((visibility("default"))) SANE_Auth_Callback authorization_callback = nullptr;

SANE_Status sane_vrex_init(SANE_Int* version_code, SANE_Auth_Callback authorize) {
    try {
        // Sixteen bytes hold any 32-bit int in decimal: at most 11 characters with the sign, plus
        // the terminator. User 1000 gives "1000".
        char uid[16];
        std::snprintf(uid, sizeof uid, "%d", static_cast<int>(getuid()));
        // The last argument 0 leaves a UID that is already in the environment as it is. The
        // variable is set before init_logger so that it is in place while the logging
        // configuration is loaded.
        setenv("UID", uid, 0);
        TRDCommon::init_logger(kLogConfigPath);
        BACKEND_LOG(Log(), 1, "sane_vrex_init", "[init]-----------  NEW SESSION ----------");
        return backend_init(version_code, authorize);
    } catch (...) {
        return StatusOfException("sane_vrex_init");
    }
}

void sane_vrex_exit(void) {
    try {
        backend_exit();
    } catch (...) {
        SwallowException("sane_vrex_exit");
    }
}

SANE_Status sane_vrex_get_devices(const SANE_Device*** device_list, SANE_Bool local_only) {
    try {
        BACKEND_LOG(Log(), 1, "sane_vrex_get_devices", "[get_devices]---------- GET DEVICES -------------");
        return backend_get_devices(device_list, local_only);
    } catch (...) {
        return StatusOfException("sane_vrex_get_devices");
    }
}

SANE_Status sane_vrex_open(SANE_String_Const name, SANE_Handle* handle) {
    try {
        // Passing a null pointer to %s is undefined, so the log gets a substitute text. The null
        // itself is still forwarded, and backend_open refuses it with SANE_STATUS_INVAL.
        BACKEND_LOG(Log(), 1, "sane_vrex_open", "[open] name = %s", name ? name : "(null)");
        return backend_open(name, handle);
    } catch (...) {
        return StatusOfException("sane_vrex_open");
    }
}

void sane_vrex_close(SANE_Handle handle) {
    try {
        BACKEND_LOG(Log(), 1, "sane_vrex_close", "[close] ---------- CLOSE DEVICE -------------");
        backend_close(handle);
    } catch (...) {
        SwallowException("sane_vrex_close");
    }
}

const SANE_Option_Descriptor* sane_vrex_get_option_descriptor(SANE_Handle handle, SANE_Int n) {
    try {
        // Descriptor, option, parameter and read calls log at level 0, since front ends make them
        // many times in a session; the rarer calls use level 1.
        BACKEND_LOG(Log(), 0, "sane_vrex_get_option_descriptor", "[get_option_description] n = %d", n);
        return backend_get_option_descriptor(handle, n);
    } catch (...) {
        SwallowException("sane_vrex_get_option_descriptor");
        // There is no status to return here, so a caught exception looks to the front end like an
        // unknown handle: no descriptor.
        return nullptr;
    }
}

SANE_Status sane_vrex_control_option(SANE_Handle handle, SANE_Int n, SANE_Action action, void* value,
                                     SANE_Int* info) {
    try {
        BACKEND_LOG(Log(), 0, "sane_vrex_control_option", "[control_option] n = %d  a = %d", n,
                    static_cast<int>(action));
        return backend_control_option(handle, n, action, value, info);
    } catch (...) {
        return StatusOfException("sane_vrex_control_option");
    }
}

SANE_Status sane_vrex_get_parameters(SANE_Handle handle, SANE_Parameters* params) {
    try {
        BACKEND_LOG(Log(), 0, "sane_vrex_get_parameters", "[get_parameters] --");
        return backend_get_parameters(handle, params);
    } catch (...) {
        return StatusOfException("sane_vrex_get_parameters");
    }
}

SANE_Status sane_vrex_start(SANE_Handle handle) {
    try {
        BACKEND_LOG(Log(), 1, "sane_vrex_start", "[start]  ---------- START DEVICE -------------");
        return backend_start(handle);
    } catch (...) {
        return StatusOfException("sane_vrex_start");
    }
}

SANE_Status sane_vrex_read(SANE_Handle handle, SANE_Byte* buf, SANE_Int max_length, SANE_Int* length) {
    try {
        // The cast makes the argument match %ld; a variadic call does not convert an int to long
        // by itself.
        BACKEND_LOG(Log(), 0, "sane_vrex_read", "[read] maxlen =  %ld", static_cast<long>(max_length));
        return backend_read(handle, buf, max_length, length);
    } catch (...) {
        return StatusOfException("sane_vrex_read");
    }
}

// Front ends call this from signal handlers: no log line here (the logger takes locks and allocates);
// the Driver logs the cancel where it ends the job, in the front end's own thread.
void sane_vrex_cancel(SANE_Handle handle) {
    // SwallowException is not used for the catch here because it writes a log line, which this
    // call has to avoid.
    try {
        backend_cancel(handle);
    } catch (...) {
    }
}

SANE_Status sane_vrex_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking) {
    try {
        BACKEND_LOG(Log(), 1, "sane_vrex_set_io_mode", "[set_io_mode] bNonBlocking = %d", non_blocking);
        return backend_set_io_mode(handle, non_blocking);
    } catch (...) {
        return StatusOfException("sane_vrex_set_io_mode");
    }
}

SANE_Status sane_vrex_get_select_fd(SANE_Handle handle, SANE_Int* fd) {
    try {
        BACKEND_LOG(Log(), 1, "sane_vrex_get_select_fd", "[get_select_fd] --");
        return backend_get_select_fd(handle, fd);
    } catch (...) {
        return StatusOfException("sane_vrex_get_select_fd");
    }
}

// The parameter is unnamed because the status has no influence on the result. The string is a
// literal, so the caller must not free it and may keep the pointer; a failing log call does not
// change what is returned.
SANE_String_Const sane_kestrin_strstatus(SANE_Status) {
    try {
        BACKEND_LOG(Log(), 1, "sane_kestrin_strstatus", "[strstatus] return zero string");
    } catch (...) {
    }
    return "";
}

}  // extern "C"
