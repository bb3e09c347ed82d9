// The emulator's whole set-up: the scanner model and the fault script, from C++ or a text file.
#pragma once

#include <string>
#include <vector>

#include "tools/scanner_emulator/FaultRule.h"
#include "tools/scanner_emulator/ScannerModel.h"

namespace scanemu {

struct EmulatorConfig {
    ScannerModel model;
    std::vector<FaultRule> faults;
};

// Reads "key = value" and "fault ..." lines (README); false with "line N: ..." on the first error.
bool parseConfigText(const std::string& text, EmulatorConfig& config, std::string& error);
bool loadConfigFile(const std::string& path, EmulatorConfig& config, std::string& error);

}  // namespace scanemu
