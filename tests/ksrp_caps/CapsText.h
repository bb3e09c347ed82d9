// Every field of a capabilities record as text, one "name=value" line each, so that a comparison of
// two records shows the fields that differ.
#pragma once

#include <cstdint>
#include <string>

#include "Cmn/KSRPSDK/KSRPCapabilities.h"

namespace capstest {

std::string CapsText(const KestrinFramework::KSRPSDK::KSRPCapabilities& caps);

// 75, 100, 150, 200, 300, 600 and 1200 dpi: the emulator's resolutions and per-source sets.
extern const uint32_t kDefaultPairs;

// What the emulator's default model (feeder, flatbed at the right edge, duplex path; extended
// inquiry, timeout protocol and extended set window) reports.
KestrinFramework::KSRPSDK::KSRPCapabilities EmulatorDefaultCaps();

}  // namespace capstest
