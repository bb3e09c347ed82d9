/*
 * Turns a bit mask of resolution pairs into the sorted SANE word list that the front end chooses
 * from, and holds the current choice. The constructor picks the mask, and convert builds the list
 * and derives a starting value from it. After that, set moves the value only to list entries,
 * through in_list for an exact match and nearest for the rest. The object owns the list while the
 * descriptor merely points to it, so that pointer has to follow each new list.
 */
#include "backend/option/optionresolution.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "backend/utils/backendlog.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optionresolution");
    return logger;
}

// The larger resolution of each pair bit.
const SANE_Word kPairDpi[] = {75,   100,  150,  200,  300,  600,  600,  600,  1200,
                              2400, 1200, 1200, 2400, 2400, 4800, 4800, 9600, 9600};
// The table index is the bit number, so bits above 17 in a mask are ignored.
const unsigned kPairCount = sizeof kPairDpi / sizeof kPairDpi[0];
const SANE_Word kPreferred = 300;
}  // namespace

OptionResolution::OptionResolution(unsigned capabilityMask, unsigned configuredMask)
    : m_value(kPreferred), m_list(nullptr) {
    m_descriptor.name = "resolution";
    m_descriptor.title = "Resolution";
    m_descriptor.desc = "Set the resolution of the scanned image";
    m_descriptor.type = SANE_TYPE_INT;
    m_descriptor.unit = SANE_UNIT_DPI;
    m_descriptor.size = sizeof(SANE_Word);
    m_descriptor.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    // m_list must already be null here, because convert deletes whatever list it finds.
    m_list = convert(configuredMask != 0 ? configuredMask : capabilityMask);
    m_descriptor.constraint.word_list = m_list;
}

OptionResolution::~OptionResolution() {
    delete[] m_list;
}

// Bits 4 and 5 give 300 and 600; with the two fixed values and the repeat dropped, the list is {3,
// 300, 600, 1200}. A mask of 0 still yields {2, 600, 1200}, and the value becomes 600.
SANE_Word* OptionResolution::convert(unsigned mask) {
    std::vector<SANE_Word> values;
    for (unsigned bit = 0; bit < kPairCount; ++bit)
        if (mask & (1u << bit)) values.push_back(kPairDpi[bit]);
    // Both are reached from any set by up-scaling (see the resolution choice).
    values.push_back(600);
    values.push_back(1200);
    // unique drops only neighbouring repeats, so the sort comes first; nearest needs the ascending
    // order as well.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());

    SANE_Word* list = new SANE_Word[values.size() + 1];
    list[0] = static_cast<SANE_Word>(values.size());
    std::copy(values.begin(), values.end(), list + 1);

    delete[] m_list;
    m_list = list;
    // 300, else 200, else the list value nearest 300: the current value is always a list value.
    if (in_list(kPreferred))
        m_value = kPreferred;
    else if (in_list(200))
        m_value = 200;
    else
        m_value = nearest(kPreferred);
    return list;
}

bool OptionResolution::in_list(SANE_Word value) const {
    for (SANE_Word i = 1; i <= m_list[0]; ++i)
        if (m_list[i] == value) return true;
    return false;
}

// 900 lies 300 away from both 600 and 1200 and becomes 1200. Entry 1 exists in every list, since
// convert adds two values of its own.
SANE_Word OptionResolution::nearest(SANE_Word value) const {
    SANE_Word best = m_list[1];
    for (SANE_Word i = 1; i <= m_list[0]; ++i) {
        // Widened before subtracting, because an extreme request could overflow an int.
        const long long distance = std::llabs(static_cast<long long>(m_list[i]) - value);
        const long long bestDistance = std::llabs(static_cast<long long>(best) - value);
        if (distance <= bestDistance) best = m_list[i];  // a tie goes to the higher resolution
    }
    return best;
}

SANE_Status OptionResolution::get(void* value) const {
    BACKEND_LOG(Log(), 0, "get", "[resolution] get %d", m_value);
    *static_cast<SANE_Word*>(value) = m_value;
    return SANE_STATUS_GOOD;
}

SANE_Status OptionResolution::set(void* value, int* info) {
    const SANE_Word wanted = *static_cast<const SANE_Word*>(value);
    if (wanted == m_value) {
        BACKEND_LOG(Log(), 0, "set", "[resolution] skip %d", wanted);
        return SANE_STATUS_GOOD;
    }
    int flags = 0;
    SANE_Word chosen = wanted;
    if (!in_list(wanted)) {
        error_out_of_range(m_descriptor.title, wanted);
        chosen = nearest(wanted);
        *static_cast<SANE_Word*>(value) = chosen;
        flags |= SANE_INFO_INEXACT;
    }
    // With 300 current and listed, a request for 310 ends at 300 again: inexact, but nothing to
    // reload.
    if (chosen != m_value) {
        m_value = chosen;
        BACKEND_LOG(Log(), 0, "set", "[resolution] set %d", chosen);
        flags |= SANE_INFO_RELOAD_PARAMS;
    }
    if (info != nullptr) *info = flags;
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
