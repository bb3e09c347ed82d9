/*
 * Lets the front end choose between flatbed and feeder and keeps the scan limits of both, so that
 * the selected source decides which limits apply. The capabilities are read once, at construction,
 * to work out the limits and the list of sources. Each change of selection runs update, which
 * first derives the source code from the entry's text, then switches the preview option and
 * finally has the page-format option rebuild its list. That order matters, because both dependants
 * follow from the new source code.
 */
#include "backend/option/optiondocsource.h"

#include <cstring>

#include "backend/option/lengthunits.h"
#include "backend/option/optionpageformat.h"
#include "backend/option/optionpreview.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::KSRPSDK::KSRPDocOrientation;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optiondocsource");
    return logger;
}

// The short-edge text has 31 characters and fills this size exactly with its terminator; a longer
// entry needs a larger value here.
const size_t kEntrySize = 32;
// Flatbed, simplex and the two duplex bindings; the list gets one more slot for its null end.
const int kMaxEntries = 4;
const char kFlatbed[] = "Flatbed";
const char kAdfSimplex[] = "ADF Simplex";
const char kDuplexShort[] = "ADF Duplex - Short-Edge Binding";
const char kDuplexLong[] = "ADF Duplex - Long-Edge Binding";
const char kUnknown[] = "UNKNOWN_DOCUMENT_SOURCE";
}  // namespace

// Neither pointer to another option is owned. The preview may be null, and the page format stays
// null until setPageFormat links it.
OptionDocSource::OptionDocSource(const KSRPCapabilities* caps, OptionPreview* preview)
    : m_orientation_swap(caps->orientationMode != 0 &&
                         caps->scannerOrientation == KSRPDocOrientation::UPRIGHT),
      m_source_code(0),
      m_entries(nullptr),
      m_current(0),
      m_codes(create_vector()),
      m_preview(preview),
      m_page_format(nullptr) {
    const unsigned adfWidth = caps->adfWidth.toBu();
    const unsigned fbWidth = caps->flatbedWidth.toBu();
    const unsigned adfLength = caps->adfLength.toBu();
    const unsigned fbLength = caps->flatbedLength.toBu();
    // With the swap, width and length trade places for both sources: a feeder of 10200 by 14031
    // pxu counts as 14031 wide and 10200 long, or 297 by 216 mm.
    m_max_width_adf_pxu = m_orientation_swap ? adfLength : adfWidth;
    m_max_width_fb_pxu = m_orientation_swap ? fbLength : fbWidth;
    m_max_length_adf_pxu = m_orientation_swap ? adfWidth : adfLength;
    m_max_length_fb_pxu = m_orientation_swap ? fbWidth : fbLength;
    m_max_width_adf_mm = pxu_to_mm(static_cast<int>(m_max_width_adf_pxu));
    m_max_width_fb_mm = pxu_to_mm(static_cast<int>(m_max_width_fb_pxu));
    m_max_length_adf_mm = pxu_to_mm(static_cast<int>(m_max_length_adf_pxu));
    m_max_length_fb_mm = pxu_to_mm(static_cast<int>(m_max_length_fb_pxu));

    m_descriptor.name = "doc-source";
    m_descriptor.title = "Document Source";
    m_descriptor.desc = "Select source of the document to be scanned";
    m_descriptor.type = SANE_TYPE_STRING;
    m_descriptor.unit = SANE_UNIT_NONE;
    m_descriptor.size = kEntrySize;
    m_descriptor.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    // Must come before update, which reads the current entry of the list built here.
    convert(caps->sourceTypes, caps->documentLoaded);

    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxWidthADF_pxu=%d", m_max_width_adf_pxu);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxWidthFB_pxu=%d", m_max_width_fb_pxu);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxLenghtADF_pxu=%d", m_max_length_adf_pxu);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxLenghtFB_pxu=%d", m_max_length_fb_pxu);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxWidthADF_mm=%d", m_max_width_adf_mm);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxLenghtADF_mm=%d", m_max_length_adf_mm);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxWidthFB_mm=%d", m_max_width_fb_mm);
    BACKEND_LOG(Log(), 0, "OptionDocSource", "maxLenghtFB_mm=%d", m_max_length_fb_mm);
    // The page format is not linked yet, so this first call sets only the source code and the
    // preview.
    update();
}

OptionDocSource::~OptionDocSource() {
    delete_string_array(m_entries);
}

// Both bindings share code 2, so the code alone cannot tell them apart. "Auto" has a code here,
// but convert does not offer it.
std::vector<std::pair<int, TKFString<char>>> OptionDocSource::create_vector() {
    return {{4, "Auto"}, {0, kFlatbed}, {1, kAdfSimplex}, {2, kDuplexShort}, {2, kDuplexLong}};
}

// Each entry is an array of its own, as delete_string_array expects. The index must lie within the
// slots convert allocated.
void OptionDocSource::add_to_string_array(const char* text, int index) {
    char* copy = new char[kEntrySize];
    strncpyz(copy, text, kEntrySize);
    m_entries[index] = copy;
}

// Any of the three low bits means a flatbed, 0x8 a feeder and 0x10 duplex. For 0x19 with a
// document loaded the list is flatbed, simplex, short edge, long edge, and simplex at index 1 is
// selected; without a document it is flatbed at index 0. The source code stays as it was until
// update runs.
void OptionDocSource::convert(unsigned sourceTypes, bool documentLoaded) {
    const bool flatbed = (sourceTypes & 0x7u) != 0;
    const bool feeder = (sourceTypes & 0x8u) != 0;
    const bool duplex = (sourceTypes & 0x10u) != 0;

    delete_string_array(m_entries);
    m_entries = new const char*[kMaxEntries + 1]();
    m_current = 0;
    int count = 0;
    // The unknown entry has no row in m_codes, so update leaves the source code alone; after
    // construction that is 0, and the flatbed limits apply.
    if (!flatbed && !feeder && !duplex) {
        add_to_string_array(kUnknown, count++);
    } else {
        if (flatbed) add_to_string_array(kFlatbed, count++);
        if (feeder) {
            if (documentLoaded) m_current = static_cast<unsigned>(count);
            add_to_string_array(kAdfSimplex, count++);
        }
        if (duplex) {
            add_to_string_array(kDuplexShort, count++);
            add_to_string_array(kDuplexLong, count++);
        }
    }
    m_entries[count] = nullptr;
    m_descriptor.constraint.string_list = m_entries;
}

bool OptionDocSource::is_longEgde() const {
    // The code rules out the other sources, and the text tells the long edge from the short.
    return m_source_code == 2 && std::strcmp(m_entries[m_current], kDuplexLong) == 0;
}

SANE_Status OptionDocSource::get(void* value) const {
    strncpyz(static_cast<char*>(value), m_entries[m_current], kEntrySize);
    BACKEND_LOG(Log(), 0, "get", "[doc_source] get %s", m_entries[m_current]);
    return SANE_STATUS_GOOD;
}

SANE_Status OptionDocSource::set(void* value, int* info) {
    const int found = find_listed(value, kEntrySize);
    if (found < 0) return SANE_STATUS_INVAL;
    if (static_cast<unsigned>(found) == m_current) {
        BACKEND_LOG(Log(), 0, "set", "[doc_source] skip %s", m_entries[found]);
        return SANE_STATUS_GOOD;
    }
    m_current = static_cast<unsigned>(found);
    BACKEND_LOG(Log(), 0, "set", "[doc_source] set %s", m_entries[found]);
    // Runs before the reply, so the options a front end reloads already reflect the new source.
    update();
    if (info != nullptr) *info = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
    return SANE_STATUS_GOOD;
}

void OptionDocSource::update() {
    // An entry without a row keeps the previous code.
    for (const auto& row : m_codes) {
        if (row.second == m_entries[m_current]) {
            m_source_code = row.first;
            break;
        }
    }
    // is_adf reads the code set just above: the preview is enabled for the flatbed and disabled
    // for the feeder.
    if (m_preview != nullptr) {
        if (is_adf())
            m_preview->disable();
        else
            m_preview->enable();
    }
    if (m_page_format != nullptr) m_page_format->update_pageformat_list();
}

}  // namespace SANEBackendVREX
