// Every field of a capabilities record as text, one "name=value" line each, so that a comparison of
// two records shows the fields that differ.
#pragma once

#include <string>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"

namespace capstest {

std::string CapsText(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps);

}  // namespace capstest
