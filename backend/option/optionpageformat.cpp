/*
 * Ties the paper formats to the four edges of the scan area. The full format list is loaded once;
 * for each document source the formats that fit it are copied into an offer, whose order the
 * string list and the indexes m_current, m_default and m_custom follow. Choosing a format moves
 * the edges, and flush_to_custom switches to the custom entry without moving them. When the source
 * changes, the offer is rebuilt, the selection is found again by name, and the edges get new
 * ranges before any new values.
 */
#include "backend/option/optionpageformat.h"

#include <algorithm>
#include <cstring>

#include "backend/option/lengthunits.h"
#include "backend/option/optiondocsource.h"
#include "backend/option/optionside.h"
#include "backend/utils/backendlog.h"
#include "backend/utils/common.h"

using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::KSRPCapabilities;
using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optionpageformat");
    return logger;
}

const size_t kMinEntrySize = 64;

TPageFormat Format(int x, int y, int pxuX, int pxuY, const char* code, const char* name) {
    TPageFormat format;
    format.x = x;
    format.y = y;
    format.pxu_x = pxuX;
    format.pxu_y = pxuY;
    format.code = code;
    format.name = name;
    return format;
}
}  // namespace

// The zero size of "Custom" stands for the whole source and is filled in by offer_fitting.
std::vector<TPageFormat> OptionPageFormat::builtin_list() {
    return {Format(210, 297, 9921, 14031, "a4", "A4"), Format(0, 0, 0, 0, "custom", "Custom")};
}

// The edges and the source are borrowed: they must outlive their use here, and the destructor does
// not free them. The edges are already moved during construction.
OptionPageFormat::OptionPageFormat(OptionSide* left, OptionSide* right, OptionSide* top, OptionSide* bottom,
                                   const KSRPCapabilities*, const OptionDocSource* source,
                                   const std::set<TKFString<char>>&)
    : m_left(left),
      m_right(right),
      m_top(top),
      m_bottom(bottom),
      m_entries(nullptr),
      m_retired_entries(nullptr),
      m_current(0),
      m_default(0),
      m_custom(0),
      m_source(source) {
    // When no list can be loaded, A4 and Custom take its place.
    if (!PageFromats::getPageFormatList(m_full)) m_full = builtin_list();
    PageFromats::print(&m_full);

    // Codes are compared with this lower-case key exactly, so a code with capitals in the list is
    // not found as the default.
    m_default_key = strtolower(get_page_format_for_default_locale());
    BACKEND_LOG(Log(), 1, "OptionPageFormat", "[page_format] default_value: %s", m_default_key.c_str());

    m_descriptor.name = "page-format";
    m_descriptor.title = "Page Format";
    m_descriptor.desc = "Set the paper format of the scanned page";
    m_descriptor.type = SANE_TYPE_STRING;
    m_descriptor.unit = SANE_UNIT_NONE;
    // One size for the option's whole life, so that a buffer sized from an earlier descriptor still
    // holds every value the option may take after a change of source.
    size_t longest = 0;
    // The built-in names count too, since they can replace the loaded list later. The extra byte
    // is for the terminator: a longest name of 70 characters gives 71, one of 20 gives the minimum
    // of 64.
    for (const TPageFormat& format : m_full) longest = std::max(longest, format.name.length());
    for (const TPageFormat& format : builtin_list()) longest = std::max(longest, format.name.length());
    m_descriptor.size = static_cast<SANE_Int>(std::max(kMinEntrySize, longest + 1));
    m_descriptor.constraint_type = SANE_CONSTRAINT_STRING_LIST;

    // Each edge is paired with the one opposite; true marks the two top-left edges, false the two
    // bottom-right ones.
    m_left->set_identity("tl-x", "Left", "Set left position of the scan area", m_right, true);
    m_top->set_identity("tl-y", "Top", "Set top position of the scan area", m_bottom, true);
    m_right->set_identity("br-x", "Right", "Set right position of the scan area", m_left, false);
    m_bottom->set_identity("br-y", "Bottom", "Set bottom position of the scan area", m_top, false);

    // Needs the full list and the default key from above.
    update_pageformat_list();
}

OptionPageFormat::~OptionPageFormat() {
    delete_string_array(m_entries);
    delete_string_array(m_retired_entries);
}

const char* OptionPageFormat::current_entry() const {
    return m_entries[m_current];
}

// Appends to m_offered, so the caller clears it first. A format that matches the source exactly
// still fits: on a source of 10200 by 14031 pxu, A4 at 9921 by 14031 is offered; on one 13200 long
// it is skipped.
void OptionPageFormat::offer_fitting(const std::vector<TPageFormat>& formats) {
    for (const TPageFormat& candidate : formats) {
        const int maxWidthPxu = static_cast<int>(m_source->maxWidth_pxu());
        const int maxLengthPxu = static_cast<int>(m_source->maxLength_pxu());
        if (candidate.pxu_x > maxWidthPxu || candidate.pxu_y > maxLengthPxu) continue;
        TPageFormat format = candidate;
        // Works on a copy, so the entry in the full list keeps its zeros and can take the size of
        // the next source as well. For a source of 10200 by 14031 pxu it becomes 216 by 297 mm.
        if (format.pxu_x == 0 && format.pxu_y == 0) {
            format.pxu_x = maxWidthPxu;
            format.pxu_y = maxLengthPxu;
            format.x = static_cast<int>(m_source->maxWidth_mm());
            format.y = static_cast<int>(m_source->maxLength_mm());
        }
        BACKEND_LOG(Log(), 0, "update_pageformat_list",
                    "[page_format] Format %s - %s add:  window %lux%lu, page (%dx%d), pxu_page(%d,%d)",
                    format.code.c_str(), format.name.c_str(), static_cast<unsigned long>(maxWidthPxu),
                    static_cast<unsigned long>(maxLengthPxu), format.x, format.y, format.pxu_x, format.pxu_y);
        m_offered.push_back(format);
    }
}

void OptionPageFormat::update_pageformat_list() {
    // False on the first call, when nothing has been offered yet; this guards the indexing below.
    const bool inOffer = m_current >= 0 && static_cast<size_t>(m_current) < m_offered.size();
    // Records whether Custom still covered the whole old source. It has to be worked out before
    // the offer is cleared, because it compares the edges with the old entry's size.
    const bool keepWholeArea = inOffer && m_current == m_custom && m_top->bv() == 0 && m_left->bv() == 0 &&
                               m_right->bv() == m_offered[m_current].x &&
                               m_bottom->bv() == m_offered[m_current].y;

    m_offered.clear();
    offer_fitting(m_full);
    if (m_offered.empty()) {
        // A list that offers nothing for this source would leave the option without a value.
        BACKEND_LOG(Log(), 3, "update_pageformat_list",
                    "[page_format] no listed format fits the source, the built-in formats apply");
        // Custom at zero size passes the fit test here, so the offer has at least one entry for
        // the indexes to point at.
        offer_fitting(builtin_list());
    }

    // The first offer gives the edges their values even when it selects "Custom".
    const bool firstOffer = m_entries == nullptr;
    // The selection is remembered by name, since its index can shift when formats drop out or
    // return.
    TKFString<char> previous;
    if (m_entries != nullptr) {
        previous = m_entries[m_current];
        BACKEND_LOG(Log(), 0, "update_pageformat_list", "[page_format] current value = %s", previous.c_str());
        // Front ends may still read the list they were given until they reload the options.
        delete_string_array(m_retired_entries);
        // Only the latest replaced list is kept; the one before it has just been freed.
        m_retired_entries = m_entries;
        m_entries = nullptr;
    }

    // These pointers refer to names inside m_offered and are needed only until make_string_array
    // has copied the texts.
    std::vector<const char*> names;
    for (const TPageFormat& format : m_offered) names.push_back(format.name.c_str());
    m_entries = make_string_array(names.data(), names.size(), kMinEntrySize);
    m_descriptor.constraint.string_list = m_entries;
    // Index 0 is the fallback for each of the three searches below that finds no match.
    m_current = m_default = m_custom = 0;

    BACKEND_LOG(Log(), 1, "update_pageformat_list", "finding default value");
    // The default is looked up first, so that a previous value found in the next loop takes
    // precedence over it. Among several matches the last one wins.
    for (size_t i = 0; i < m_offered.size() && !m_default_key.isEmpty(); ++i) {
        if (m_offered[i].code != m_default_key) continue;
        BACKEND_LOG(Log(), 1, "update_pageformat_list",
                    "[page_format] find default value for key<%s>: %s(%d)", m_default_key.c_str(),
                    m_entries[i], static_cast<int>(i));
        m_current = m_default = static_cast<int>(i);
    }
    BACKEND_LOG(Log(), 1, "update_pageformat_list", "finding previous value");
    for (size_t i = 0; i < m_offered.size() && !previous.isEmpty(); ++i) {
        if (m_offered[i].name != previous) continue;
        BACKEND_LOG(Log(), 1, "update_pageformat_list",
                    "[page_format] find current value for key<%s>: %s(%d)", previous.c_str(), m_entries[i],
                    static_cast<int>(i));
        m_current = static_cast<int>(i);
    }
    // Without a format of this code m_custom stays 0, and the first entry is treated as the custom
    // one.
    for (size_t i = 0; i < m_offered.size(); ++i) {
        if (m_offered[i].code != "custom") continue;
        BACKEND_LOG(Log(), 1, "update_pageformat_list",
                    "[page_format] find Custom value for key<custom>: %s(%d)", m_entries[i],
                    static_cast<int>(i));
        m_custom = static_cast<int>(i);
    }

    // The ranges come first because the values are clamped against them. A named format then sets
    // its edges again, as does a Custom that covered the whole old source; a Custom area narrower
    // than that is only cut to fit.
    update_side_ranges();
    if (m_current != m_custom || keepWholeArea || firstOffer) update_side_values();
}

void OptionPageFormat::update_side_ranges() {
    const int width = static_cast<int>(m_source->maxWidth_mm());
    const int length = static_cast<int>(m_source->maxLength_mm());
    m_left->set_range_max(width);
    m_right->set_range_max(width);
    m_top->set_range_max(length);
    m_bottom->set_range_max(length);
    // An area kept across a change of source is cut to the new source, so it never reaches beyond it.
    m_right->set_force_inside(m_right->clamped(m_right->bv()), nullptr);
    m_bottom->set_force_inside(m_bottom->clamped(m_bottom->bv()), nullptr);
    m_left->set_force_inside(std::max(0, std::min(m_left->clamped(m_left->bv()), m_right->bv() - 1)),
                             nullptr);
    m_top->set_force_inside(std::max(0, std::min(m_top->clamped(m_top->bv()), m_bottom->bv() - 1)), nullptr);
}

// Places the current format on the source: centred across the feeder, at the left edge on the
// flatbed. For A4 on a width of 216 mm the feeder gives left 3 and right 213, the flatbed 0 and
// 210.
void OptionPageFormat::update_side_values() {
    const TPageFormat& format = m_offered[m_current];
    BACKEND_LOG(Log(), 1, "update_side_values", "update_side_values page_format = %s", format.name.c_str());
    const int maxWidth = static_cast<int>(m_source->maxWidth_mm());
    const int w = format.x;
    const int h = format.y;
    // A format from the list file may give millimetres that disagree with its pxu size; the edges
    // stay inside the source all the same.
    const int left = m_left->clamped(m_source->is_adf() ? (maxWidth - w) / 2 : 0);
    const int right = m_right->clamped(left + w);
    const int top = 0;
    const int bottom = m_bottom->clamped(h);
    BACKEND_LOG(Log(), 0, "update_side_values", "[page_format] \n\tl = %d\n\tr = %d\n\tt = %d\n\tb = %d\n",
                left, right, top, bottom);
    m_right->set_inside(right, nullptr);
    m_bottom->set_inside(bottom, nullptr);
    m_left->set_inside(left, nullptr);
    m_top->set_inside(top, nullptr);
}

// Moves only the selection and leaves the edges as they are. The result tells the caller whether
// the selection changed.
bool OptionPageFormat::flush_to_custom() {
    BACKEND_LOG(Log(), 1, "flush_to_custom", "current_state=%d custom_state=%d", m_current, m_custom);
    if (m_current == m_custom) return false;
    m_current = m_custom;
    return true;
}

// The caller's buffer must hold the descriptor's size in bytes.
SANE_Status OptionPageFormat::get(void* value) const {
    strncpyz(static_cast<char*>(value), m_entries[m_current], static_cast<size_t>(m_descriptor.size));
    BACKEND_LOG(Log(), 0, "get", "[page_format] get %s", m_entries[m_current]);
    return SANE_STATUS_GOOD;
}

SANE_Status OptionPageFormat::set(void* value, int* info) {
    const int found = find_listed(value, static_cast<size_t>(m_descriptor.size));
    if (found < 0) return SANE_STATUS_INVAL;
    if (found == m_current) {
        BACKEND_LOG(Log(), 0, "set", "[page_format] skip %s", m_entries[found]);
        return SANE_STATUS_GOOD;
    }
    m_current = found;
    BACKEND_LOG(Log(), 0, "set", "[page_format] set %s", m_entries[found]);
    // Choosing a format replaces the edges the user had set. The reload flags make the front end
    // read them again.
    update_side_values();
    if (info != nullptr) *info = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;
    return SANE_STATUS_GOOD;
}

// Measures the span the ranges allow, not the selected area. It goes through whole millimetres, so
// ranges from 0 to 216 give 10205 pxu even where the source reports 10200.
int OptionPageFormat::getWidth_pxu() const {
    return mm_to_pxu(m_right->getRange().second - m_left->getRange().first);
}

int OptionPageFormat::getLenght_pxu() const {
    return mm_to_pxu(m_bottom->getRange().second - m_top->getRange().first);
}

}  // namespace SANEBackendVREX
