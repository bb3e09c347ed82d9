// One edge of the scan area ("tl-x", "tl-y", "br-x", "br-y") in whole millimetres.
#pragma once

#include <utility>

#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionPageFormat;

class OptionSide : public Option {
public:
    OptionSide();

    SANE_Status get(void* value) const override;
    // Keeps the value inside the range and on its side of the opposite edge (a top-left edge stays
    // below its bottom-right partner); a value so adjusted is written back with SANE_INFO_INEXACT.
    // A change selects the "Custom" page format.
    SANE_Status set(void* value, int* info) override;

    int bv() const { return m_value; }
    void setPageFormat(OptionPageFormat* pageFormat) { m_page_format = pageFormat; }

    // Names the edge and links it to the opposite one; `leading` for the top-left edge of the pair.
    void set_identity(const char* name, const char* title, const char* desc, OptionSide* opposite,
                      bool leading);

    // Stores a new value without the front end's checks; false when it is the current one.
    bool set_inside(int value, int* info);
    void set_force_inside(int value, int* info);

    void set_range_max(int maximum) { m_range.max = maximum; }
    std::pair<int, int> getRange() const { return std::make_pair(m_range.min, m_range.max); }
    // The value brought into the range.
    int clamped(int value) const;

private:
    SANE_Int m_value;
    SANE_Range m_range;
    OptionPageFormat* m_page_format;
    OptionSide* m_opposite;
    bool m_leading;
};

}  // namespace SANEBackendVREX
