/*
 * Holds one edge of the scan area and keeps it in order with the opposite edge. A front end
 * request enters through set, which limits it to the range, then to its side of the partner, and
 * stores it through set_inside. Only a value that really changed goes on to the page format, to
 * select "Custom". Code that calls set_inside or set_force_inside directly skips those limits and
 * has to bring a fitting value itself.
 */
#include "backend/option/optionside.h"

#include <algorithm>

#include "backend/option/optionpageformat.h"
#include "backend/utils/backendlog.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optionside");
    return logger;
}
}  // namespace

OptionSide::OptionSide() : m_value(0), m_page_format(nullptr), m_opposite(nullptr), m_leading(false) {
    m_range.min = 0;
    m_range.max = 0;
    m_range.quant = 0;
    m_descriptor.type = SANE_TYPE_INT;
    m_descriptor.unit = SANE_UNIT_MM;
    m_descriptor.size = sizeof(SANE_Word);
    m_descriptor.constraint_type = SANE_CONSTRAINT_RANGE;
    // The descriptor points into this object, so a later set_range_max shows there without further
    // work. Until then the range is 0 to 0 and set can only give 0.
    m_descriptor.constraint.range = &m_range;
}

void OptionSide::set_identity(const char* name, const char* title, const char* desc, OptionSide* opposite,
                              bool leading) {
    m_descriptor.name = name;
    m_descriptor.title = title;
    m_descriptor.desc = desc;
    m_opposite = opposite;
    m_leading = leading;
}

SANE_Status OptionSide::get(void* value) const {
    BACKEND_LOG(Log(), 0, "get", "[side] get %d", m_value);
    *static_cast<SANE_Word*>(value) = m_value;
    return SANE_STATUS_GOOD;
}

int OptionSide::clamped(int value) const {
    return std::max(m_range.min, std::min(value, m_range.max));
}

SANE_Status OptionSide::set(void* value, int* info) {
    const SANE_Word wanted = *static_cast<const SANE_Word*>(value);
    BACKEND_LOG(Log(), 0, "set", "[side] set out-side value %d", wanted);

    // The range first, then the opposite edge: the area is never empty on the front end's account
    // unless the source itself has no room (a range of a single value).
    int allowed = clamped(wanted);
    if (m_opposite != nullptr) {
        // With a right edge at 210 and a range up to 216, a left edge of 215 becomes 209. The
        // range bound is applied last and wins: an opposite edge at 0 gives a left edge of 0, not
        // -1.
        if (m_leading)
            allowed = std::max(m_range.min, std::min(allowed, m_opposite->bv() - 1));
        else
            allowed = std::min(m_range.max, std::max(allowed, m_opposite->bv() + 1));
    }
    int flags = 0;
    if (allowed != wanted) {
        error_out_of_range(m_descriptor.title, wanted);
        *static_cast<SANE_Word*>(value) = allowed;
        flags |= SANE_INFO_INEXACT;
    }

    // set_inside stands first so that an unchanged value never reaches flush_to_custom and the
    // chosen format survives.
    if (set_inside(allowed, info) && m_page_format != nullptr)
        flags |= m_page_format->flush_to_custom() ? SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS
                                                  : SANE_INFO_RELOAD_PARAMS;
    else
        flags |= SANE_INFO_RELOAD_PARAMS;
    if (info != nullptr) *info |= flags;
    return SANE_STATUS_GOOD;
}

// Looks at neither the opposite edge nor the page format, so several edges can be moved in turn,
// even past each other for a moment, without selecting "Custom".
bool OptionSide::set_inside(int value, int* info) {
    BACKEND_LOG(Log(), 0, "set_inside", "[side] set in-side value %d", value);
    if (value == m_value) {
        BACKEND_LOG(Log(), 0, "set_inside", "[side] skip %d", value);
        return false;
    }
    set_force_inside(value, info);
    return true;
}

void OptionSide::set_force_inside(int value, int*) {
    m_value = value;
    BACKEND_LOG(Log(), 0, "set_force_inside", "[side] success set - %lu", static_cast<unsigned long>(value));
}

}  // namespace SANEBackendVREX
