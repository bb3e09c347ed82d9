// The USB identifiers the installed driver packages support, read once per process from their
// "oem.conf" files.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace SANEBackendVREX {

class SupportedModels {
public:
    // The one instance, loaded on the first call (safe against concurrent first calls).
    static SupportedModels& instance();

    bool contains(int vid, int pid) const;
    // The package's vendor name; "Unknown" for an identifier no package named.
    const std::string& getVendorName(int vid) const;

    // One file: its vendor identifier, products and vendor name; false without a vendor identifier or
    // products.
    static bool loadConfig(FILE* file, int& vid, std::vector<int>& pids, std::string& vendor);
    // The products of the text after PIDS=" (cut at its last double quote); false when it has no
    // closing quote or a value overflows.
    static bool getPids(char* text, std::vector<int>& pids);

    SupportedModels(const SupportedModels&) = delete;
    SupportedModels& operator=(const SupportedModels&) = delete;

private:
    SupportedModels();
    void load();
    void loadConfigs();
    static void sort(std::pair<const int, std::vector<int>>& entry);

    std::map<int, std::vector<int>> m_vendorModels;
    std::map<int, std::string> m_vendorNames;
};

}  // namespace SANEBackendVREX
