/*
 * Keeps one boolean behind a SANE switch: get and set exchange it as a SANE_Word, disable turns it
 * off through set and then withdraws the select capability, and enable gives back the capability
 * but not the earlier value.
 */
#include "backend/option/optionpreview.h"

#include "backend/utils/backendlog.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/optionpreview");
    return logger;
}
}  // namespace

OptionPreview::OptionPreview() : m_value(false) {
    m_descriptor.name = "preview";
    m_descriptor.title = "Preview";
    m_descriptor.desc = "Request a preview-quality scan";
    m_descriptor.type = SANE_TYPE_BOOL;
    m_descriptor.unit = SANE_UNIT_NONE;
    m_descriptor.size = sizeof(SANE_Word);
    m_descriptor.constraint_type = SANE_CONSTRAINT_NONE;
}

SANE_Status OptionPreview::get(void* value) const {
    BACKEND_LOG(Log(), 0, "get", "[preview] get %d", m_value ? 1 : 0);
    *static_cast<SANE_Word*>(value) = m_value ? SANE_TRUE : SANE_FALSE;
    return SANE_STATUS_GOOD;
}

SANE_Status OptionPreview::set(void* value, int* info) {
    const bool wanted = *static_cast<const SANE_Word*>(value) != 0;
    BACKEND_LOG(Log(), 0, "set", "[preview] set value %d", wanted ? 1 : 0);
    // The comparison is between bools, so going from 1 to 2 is no change. The flag is or-ed in,
    // which keeps those the caller already holds.
    if (wanted != m_value && info != nullptr) *info |= SANE_INFO_RELOAD_PARAMS;
    m_value = wanted;
    return SANE_STATUS_GOOD;
}

void OptionPreview::disable() {
    // set reads through a pointer and so needs a real word; with a null info this change reports
    // no reload.
    SANE_Word off = SANE_FALSE;
    set(&off, nullptr);
    m_descriptor.cap &= ~SANE_CAP_SOFT_SELECT;
}

void OptionPreview::enable() {
    m_descriptor.cap |= SANE_CAP_SOFT_SELECT;
}

}  // namespace SANEBackendVREX
