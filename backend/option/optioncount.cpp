/*
 * Reports the stored option count as a SANE integer; it reads 0 until set_count is called.
 */
#include "backend/option/optioncount.h"

namespace SANEBackendVREX {

OptionCount::OptionCount() : m_count(0) {
    m_descriptor.name = "";
    m_descriptor.title = "Number of options";
    m_descriptor.desc = "Specifies how many options the device supports";
    m_descriptor.type = SANE_TYPE_INT;
    m_descriptor.unit = SANE_UNIT_NONE;
    m_descriptor.size = sizeof(SANE_Word);
    // Replaces the inherited capabilities to drop SOFT_SELECT: front ends can read the count but
    // not set it.
    m_descriptor.cap = SANE_CAP_SOFT_DETECT;
    m_descriptor.constraint_type = SANE_CONSTRAINT_NONE;
}

SANE_Status OptionCount::get(void* value) const {
    *static_cast<SANE_Word*>(value) = m_count;
    return SANE_STATUS_GOOD;
}

}  // namespace SANEBackendVREX
