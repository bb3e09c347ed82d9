// Readable pictures of the backend's main records, written at debug level on the logger "dump".
// They change nothing; with the logger above debug level no text is built.
#pragma once

#include <sane/sane.h>

#include <vector>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "Cmn/KSRPSDK/KSRPParameters.h"

namespace SANEBackendVREX {

void dump_SANE_Device(const SANE_Device* device);
void dump_SANE_Parameters(const SANE_Parameters* parameters);
void dump_KSRPCapabilities(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps);
// The scan password is never written.
void dump_KSRPParameters(const KestrinFramework::KSRPSDK::KSRPParameters& params);
void dump_Vector(const std::vector<KestrinFramework::TKFString<char>>& texts);

}  // namespace SANEBackendVREX
