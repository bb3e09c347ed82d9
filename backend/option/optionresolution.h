// "resolution": the dots-per-inch values a scan may ask for.
#pragma once

#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionResolution : public Option {
public:
    // The list comes from the configured mask when it is not 0, else from the capability mask; both are
    // resolution pair sets (bit 0 75x75 ... bit 17 9600x9600).
    OptionResolution(unsigned capabilityMask, unsigned configuredMask);
    ~OptionResolution() override;

    SANE_Status get(void* value) const override;
    // A value off the list takes the nearest list value and says SANE_INFO_INEXACT.
    SANE_Status set(void* value, int* info) override;

    int bv() const { return m_value; }

    // The word list (count first) of the mask, and the default resolution into m_value.
    SANE_Word* convert(unsigned mask);

private:
    bool in_list(SANE_Word value) const;
    SANE_Word nearest(SANE_Word value) const;

    SANE_Int m_value;
    SANE_Word* m_list;
};

}  // namespace SANEBackendVREX
