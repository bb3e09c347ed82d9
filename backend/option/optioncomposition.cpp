/*
 * Offers the colour modes of the scanner as a SANE string list and keeps the selected one as an
 * index into it. A bit mask chooses the entries, whose texts come from a table keyed by
 * composition code. Front ends select by text, and bv turns the selected text back into its code
 * through the same table, so list and table must hold identical texts.
 */
#include "backend/option/optioncomposition.h"

#include <cstring>
#include <vector>

#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

using KestrinFramework::TKFString;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optioncomposition");
    return logger;
}
// Shared by the descriptor, the list buffers and the reads and writes of front-end values; the
// longest text has 26 characters, so each fits with its terminator.
const size_t kEntrySize = 32;
const int kUnknown = 255;
}  // namespace

OptionImageComposition::OptionImageComposition(unsigned capabilityMask, unsigned configuredMask)
    : m_entries(nullptr), m_current(0), m_names(create_map()) {
    m_descriptor.name = "mode";
    m_descriptor.title = "Color Composition";
    m_descriptor.desc = "Set the color composition mode of the scanned image";
    m_descriptor.type = SANE_TYPE_STRING;
    m_descriptor.unit = SANE_UNIT_NONE;
    m_descriptor.size = kEntrySize;
    m_descriptor.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    // m_names is already filled here, as convert needs it. The configured mask replaces the
    // capabilities rather than narrowing them.
    convert(configuredMask != 0 ? configuredMask : (capabilityMask & 0xFFFFu));
}

OptionImageComposition::~OptionImageComposition() {
    delete_string_array(m_entries);
}

std::map<int, TKFString<char>> OptionImageComposition::create_map() {
    std::map<int, TKFString<char>> names;
    names[0] = "Black and White - Line Art";
    names[1] = "Black and White - Halftone";
    names[2] = "Grayscale - 256 Levels";
    names[3] = "Color - 16 Million Colors";
    names[kUnknown] = "UNKNOWN_IMAGE_COMPOSITION";
    return names;
}

// Walks the bits from 3 down to 0, so mask 0xB gives colour, halftone, line art. Higher bits are
// ignored, and a mask with none of the four gives the single unknown entry. The selection returns
// to the first entry, and pointers to the old list become invalid.
char** OptionImageComposition::convert(unsigned mask) {
    std::vector<const char*> texts;
    for (int code = 3; code >= 0; --code)
        if (mask & (1u << code)) texts.push_back(m_names[code].c_str());
    if (texts.empty()) texts.push_back(m_names[kUnknown].c_str());

    delete_string_array(m_entries);
    m_entries = make_string_array(texts.data(), texts.size(), kEntrySize);
    m_current = 0;
    m_descriptor.constraint.string_list = m_entries;
    return const_cast<char**>(m_entries);
}

// Compares texts because the index depends on the mask: with mask 0x5, index 0 is grey, code 2.
int OptionImageComposition::bv() const {
    for (const auto& row : m_names)
        if (row.second == m_entries[m_current]) return row.first;
    return 3;
}

// The caller's buffer must hold kEntrySize bytes.
SANE_Status OptionImageComposition::get(void* value) const {
    strncpyz(static_cast<char*>(value), m_entries[m_current], kEntrySize);
    BACKEND_LOG(Log(), 0, "get", "[composition] get %s", m_entries[m_current]);
    return SANE_STATUS_GOOD;
}

SANE_Status OptionImageComposition::set(void* value, int* info) {
    const int found = find_listed(value, kEntrySize);
    if (found < 0) return SANE_STATUS_INVAL;
    // Choosing the current entry again succeeds and leaves *info as it was.
    if (static_cast<unsigned>(found) == m_current) {
        BACKEND_LOG(Log(), 0, "set", "[composition] skip %s", m_entries[found]);
        return SANE_STATUS_GOOD;
    }
    m_current = static_cast<unsigned>(found);
    BACKEND_LOG(Log(), 0, "set", "[composition] set %s", m_entries[found]);
    if (info != nullptr) *info = SANE_INFO_RELOAD_PARAMS;
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
