// The add-on device file "/opt/vrex-common/shared/addonconfig.xml".
#pragma once

#include <list>

namespace SANEBackendVREX {

class AdditionalConfigParser {
public:
    struct tag_info {
        int vid;
        int pid;
        char model[256];
        char nick[256];
        char mask[16];
        int x;
        int y;
    };

    static const char kAddonFile[];

    // A new list of the file's devices, one per element under the "addonconfig" root (absent
    // attributes read as empty or 0), which the caller deletes; null when the file cannot be loaded.
    static std::list<tag_info>* getAdditionalConfigList();
    // The same of the device file at path.
    static std::list<tag_info>* getAdditionalConfigList(const char* path);
    static void print(const std::list<tag_info>& list);
};

}  // namespace SANEBackendVREX
