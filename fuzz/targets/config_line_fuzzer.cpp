// The backend's line files: a driver package's "oem.conf" (its VENDOR=, VID= and PIDS=" lines, read
// both for the vendor list and for the supported models) and CUPS's snmp.conf with its Community line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Cmn/Base/TKFString.h"
#include "backend/utils/common.h"
#include "backend/utils/maincp.h"
#include "backend/utils/supportedmodels.h"
#include "fuzz/harness/MemoryFile.h"
#include "fuzz/harness/QuietLogging.h"

using namespace SANEBackendVREX;

namespace {

vrexfuzz::MemoryFile* g_file = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    g_file = new vrexfuzz::MemoryFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_file->write(data, size)) return 0;
    const char* path = g_file->path();

    if (FILE* file = std::fopen(path, "r")) {
        std::vector<KestrinFramework::TKFString<char>> vendors;
        loadConfig(file, &vendors);
        std::fclose(file);
    }
    if (FILE* file = std::fopen(path, "r")) {
        int vid = 0;
        std::vector<int> pids;
        std::string vendor;
        SupportedModels::loadConfig(file, vid, pids, vendor);
        std::fclose(file);
    }

    // The community buffer as get_snmp_community's callers size it, guarded on both sides.
    char community[33 + 2] = {};
    community[0] = community[34] = '\x5a';
    get_snmp_community_from(path, community + 1);
    if (community[0] != '\x5a' || community[34] != '\x5a') __builtin_trap();
    return 0;
}
