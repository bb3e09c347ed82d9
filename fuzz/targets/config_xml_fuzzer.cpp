// The backend's XML configuration files as a package or an administrator may leave them: a model
// configuration ("vrexconfig"), the page-format list ("nameconfig") and the add-on device file
// ("addonconfig"), each read from the same bytes, and the texts of a found model's options.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <set>
#include <vector>

#include "backend/utils/addoncp.h"
#include "backend/utils/maincp.h"
#include "backend/utils/pagesizecp.h"
#include "fuzz/harness/MemoryFile.h"
#include "fuzz/harness/QuietLogging.h"

using namespace SANEBackendVREX;

namespace {

vrexfuzz::MemoryFile* g_file = nullptr;

// The model strings the saved corpus uses.
const char* const kModels[] = {"MX 1", "SC-2200", ""};

void ReadModelOptions(const char* path, const char* modelstring) {
    ConfigParser::hwoption_set_t options;
    std::memset(&options, 0, sizeof options);
    if (!ConfigParser::get_model(path, modelstring, &options) || !options.found) return;
    ConfigParser::getResolutions(options.resolution);
    ConfigParser::getComposition(options.colorcompose);
    std::set<KestrinFramework::TKFString<char>> codes;
    ConfigParser::getPageFormatsSet(options.pageformat, codes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrexfuzz::LogEverythingNowhere();
    g_file = new vrexfuzz::MemoryFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_file->write(data, size)) return 0;
    const char* path = g_file->path();

    std::vector<ScannerType> types;
    ConfigParser::get_info(path, &types);
    for (const char* model : kModels) ReadModelOptions(path, model);
    // A model string of the file's own, as the device list passes it.
    for (const ScannerType& type : types) ReadModelOptions(path, type.modelstring.c_str());

    std::vector<TPageFormat> formats;
    if (PageFromats::getPageFormatList(path, formats)) PageFromats::print(&formats);

    std::list<AdditionalConfigParser::tag_info>* devices =
        AdditionalConfigParser::getAdditionalConfigList(path);
    if (devices != nullptr) {
        AdditionalConfigParser::print(*devices);
        delete devices;
    }
    return 0;
}
