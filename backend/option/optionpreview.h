// "preview": a preview scan uses 75 dpi over the whole area of the current source.
#pragma once

#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionPreview : public Option {
public:
    OptionPreview();

    SANE_Status get(void* value) const override;
    // A change says SANE_INFO_RELOAD_PARAMS: the frame parameters follow the preview.
    SANE_Status set(void* value, int* info) override;

    bool bv() const { return m_value; }
    // Switches the preview off and makes it read-only (no SANE_CAP_SOFT_SELECT).
    void disable();
    void enable();

private:
    bool m_value;
};

}  // namespace SANEBackendVREX
