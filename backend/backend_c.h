// The backend's side of the SANE calls: argument checks, the process-wide start-up state and the
// handles, each of which is one Driver.
#pragma once

#include <sane/sane.h>

#include <list>
#include <vector>

#include "backend/kfutils/deviceinfo.h"
#include "backend/utils/maincp.h"

// The front end's authorisation callback, kept from sane_init; nothing reads it.
extern "C" SANE_Auth_Callback authorization_callback;

namespace SANEBackendVREX {

SANE_Status backend_init(SANE_Int* version_code, SANE_Auth_Callback authorize);
// Closes every handle still open (its job ends with ABORT and RELEASE), then gives back the start-up
// reference. Nothing of the backend runs after it returns.
void backend_exit();
// Lists the supported scanners on USB and, when the model configuration switches it on, on the
// network. The array stays valid until a later listing that finds other devices, or sane_exit.
SANE_Status backend_get_devices(const SANE_Device*** device_list, SANE_Bool local_only);
// The listing's filter over the found records, in their order: supported USB identifiers (whose
// vendor becomes the supporting package's), the scanner test under the type mask and, when vendors
// is not empty, the vendor test.
std::list<TRDCommon::DeviceInfo> select_devices(std::list<TRDCommon::DeviceInfo>& found,
                                                const std::vector<ScannerType>& types, int mask,
                                                const VectorString& vendors);
SANE_Status backend_open(SANE_String_Const name, SANE_Handle* handle);
void backend_close(SANE_Handle handle);
const SANE_Option_Descriptor* backend_get_option_descriptor(SANE_Handle handle, SANE_Int n);
SANE_Status backend_control_option(SANE_Handle handle, SANE_Int n, SANE_Action action, void* value,
                                   SANE_Int* info);
SANE_Status backend_get_parameters(SANE_Handle handle, SANE_Parameters* params);
SANE_Status backend_start(SANE_Handle handle);
SANE_Status backend_read(SANE_Handle handle, SANE_Byte* buf, SANE_Int max_length, SANE_Int* length);
// Safe from a signal handler: raises the handle's cancel request and nothing more when a call is busy.
void backend_cancel(SANE_Handle handle);
SANE_Status backend_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
SANE_Status backend_get_select_fd(SANE_Handle handle, SANE_Int* fd);

}  // namespace SANEBackendVREX
