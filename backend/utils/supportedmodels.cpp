/*
 * Builds a table of vendor identifiers with their product identifiers and names, then answers
 * lookups from it. The first call of instance runs the constructor, which loads every oem.conf
 * through ForEachOemConf and then sorts each product list. loadConfig parses one file, with
 * getPids splitting its product lines, and loadConfigs stores the result in the two maps under the
 * same key. After construction the maps are only read, and contains relies on the sorting done by
 * load.
 */
#include "backend/utils/supportedmodels.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "backend/utils/backendlog.h"
#include "backend/utils/oemconf.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {

const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("utils/supportedmodels");
    return logger;
}

// "VID=" and a hexadecimal number that fits 32 bits ("0x" allowed, as "%x" reads it).
bool ParseVidLine(const std::string& line, int& vid) {
    if (line.compare(0, 4, "VID=") != 0) return false;
    const char* start = line.c_str() + 4;
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    // strtoul would accept a sign and turn "-1" into a huge value, so signs are refused here,
    // after the blanks it would also skip.
    if (*start == '-' || *start == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(start, &end, 16);
    // Where unsigned long has 64 bits, ERANGE alone would let values above 32 bits through.
    if (end == start || errno == ERANGE || value > 0xFFFFFFFFUL) return false;
    vid = static_cast<int>(static_cast<unsigned int>(value));
    return true;
}

}  // namespace

SupportedModels& SupportedModels::instance() {
    static SupportedModels s_instance;
    return s_instance;
}

SupportedModels::SupportedModels() {
    load();
}

void SupportedModels::load() {
    static const char kFunction[] = "load";
    BACKEND_LOG(Log(), 0, kFunction, "%s", "void SANEBackendVREX::SupportedModels::load()");
    loadConfigs();
    // Sorting waits until all files are in, since a later file can replace a list.
    for (auto& entry : m_vendorModels) {
        sort(entry);
        BACKEND_LOG(Log(), 1, kFunction, "Sorted vector of %d pids", static_cast<int>(entry.second.size()));
    }
    BACKEND_LOG(Log(), 1, kFunction, "m_vendorModels.size()=%d", static_cast<int>(m_vendorModels.size()));
}

void SupportedModels::loadConfigs() {
    static const char kFunction[] = "loadConfigs";
    BACKEND_LOG(Log(), 0, kFunction, "%s", "void SANEBackendVREX::SupportedModels::loadConfigs()");
    ForEachOemConf(Log(), kFunction, [this](FILE* file) {
        int vid = 0;
        std::vector<int> pids;
        std::string vendor;
        if (!loadConfig(file, vid, pids, vendor)) return false;
        // Assignment replaces: when two packages give the same identifier, the one listed later
        // supplies both products and name, and the lists are not merged.
        m_vendorModels[vid] = pids;
        m_vendorNames[vid] = vendor;
        return true;
    });
}

// Lines may come in any order. A repeated VENDOR or VID line replaces the earlier one, while the
// products of several PIDS lines add up. vid is set only on success, but pids and vendor may be
// changed even when the result is false.
bool SupportedModels::loadConfig(FILE* file, int& vid, std::vector<int>& pids, std::string& vendor) {
    static const char kFunction[] = "loadConfig";
    int fileVid = 0;
    OemLineReader reader(file, Log(), kFunction);
    for (std::string line; reader.next(line);) {
        std::string word;
        int number = 0;
        if (ParseVendorLine(line, word)) {
            BACKEND_LOG(Log(), 1, kFunction, "VENDOR='%s'", word.c_str());
            vendor = word;
        } else if (ParseVidLine(line, number)) {
            fileVid = number;
            BACKEND_LOG(Log(), 1, kFunction, "VID=%x", static_cast<unsigned>(fileVid));
        } else if (line.compare(0, 6, "PIDS=\"") == 0) {
            // Skips the six characters of PIDS=" and passes the line's own buffer, which getPids
            // cuts at the closing quote.
            if (!getPids(&line[6], pids))
                BACKEND_LOG(Log(), 4, kFunction, "Can not parse '%s'", line.c_str());
        }
    }
    if (fileVid == 0 || pids.empty()) return false;
    vid = fileVid;
    return true;
}

bool SupportedModels::getPids(char* text, std::vector<int>& pids) {
    static const char kFunction[] = "getPids";
    char* quote = std::strrchr(text, '"');
    if (quote == nullptr) {
        BACKEND_LOG(Log(), 4, kFunction, "No closing '\"' character!");
        return false;
    }
    *quote = '\0';
    // A failing line adds none of its values.
    const size_t before = pids.size();
    for (const char* at = text;;) {
        while (std::isspace(static_cast<unsigned char>(*at))) ++at;
        char* end = nullptr;
        errno = 0;
        // Reads one hexadecimal number and moves on from where it ended: "10 2a" gives 16 and 42,
        // then the end of the text reads as 0 and stops the loop. A zero or a token without
        // hexadecimal digits stops it too, and what follows is not read.
        const long value = std::strtol(at, &end, 16);
        if (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end)))
            BACKEND_LOG(Log(), 1, kFunction, "Problematic token: '%s'", at);
        if (value == 0) break;
        if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
            pids.resize(before);
            return false;
        }
        pids.push_back(static_cast<int>(value));
        at = end;
    }
    if (Log().isEnabledFor(1)) {
        std::string loaded;
        for (int pid : pids) {
            char number[16];
            // At most 12 of the 16 bytes are used: "0x", eight digits, a blank and the null.
            std::snprintf(number, sizeof number, "0x%x ", static_cast<unsigned>(pid));
            loaded += number;
        }
        BACKEND_LOG(Log(), 1, kFunction, "PID's loaded: %s", loaded.c_str());
    }
    return true;
}

void SupportedModels::sort(std::pair<const int, std::vector<int>>& entry) {
    std::sort(entry.second.begin(), entry.second.end());
}

bool SupportedModels::contains(int vid, int pid) const {
    static const char kFunction[] = "contains";
    BACKEND_LOG(Log(), 1, kFunction, "%s(vid = %x, pid = %x)", kFunction, static_cast<unsigned>(vid),
                static_cast<unsigned>(pid));
    const auto found = m_vendorModels.find(vid);
    if (found == m_vendorModels.end()) {
        BACKEND_LOG(Log(), 1, kFunction, "No models for vendor %x", static_cast<unsigned>(vid));
        return false;
    }
    // Needs the ascending order made by load; with unsorted products the search could miss one
    // that is there.
    return std::binary_search(found->second.begin(), found->second.end(), pid);
}

const std::string& SupportedModels::getVendorName(int vid) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kUnknown = "Unknown";
    const auto found = m_vendorNames.find(vid);
    return found == m_vendorNames.end() ? kUnknown : found->second;
}

}  // namespace SANEBackendVREX
