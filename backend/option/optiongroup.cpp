#include "backend/option/optiongroup.h"

namespace SANEBackendVREX {

OptionGroup::OptionGroup(const char* title) {
    // Empty texts rather than null ones: some front ends compare every option's name and desc.
    m_descriptor.name = "";
    m_descriptor.title = title;
    m_descriptor.desc = "";
    m_descriptor.type = SANE_TYPE_GROUP;
    m_descriptor.unit = SANE_UNIT_NONE;
    m_descriptor.size = 0;
    m_descriptor.cap = 0;
    m_descriptor.constraint_type = SANE_CONSTRAINT_NONE;
}

}  // namespace SANEBackendVREX
