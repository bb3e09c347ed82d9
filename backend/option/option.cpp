/*
 * Supplies what the SANE options have in common: a zeroed descriptor, the dispatch of front-end
 * actions to virtual methods, and the handling of string lists. A request enters through control,
 * which checks the value pointer and calls get, set or autoset; a derived option overrides those
 * it supports. String options build their list with make_string_array, publish it in the
 * descriptor, look up incoming text with find_listed and free the list with delete_string_array.
 */
#include "backend/option/option.h"

#include <cstring>
#include <string>

#include "backend/utils/backendlog.h"

using KestrinFramework::Logger::SLogger;

namespace SANEBackendVREX {

namespace {
const SLogger& Log() {
    static const SLogger logger = SLogger::GetInstance("option/option");
    return logger;
}
}  // namespace

Option::Option() {
    // Leaves the constraint pointer null, which find_listed takes as an empty list until a derived
    // option publishes one.
    std::memset(&m_descriptor, 0, sizeof m_descriptor);
    m_descriptor.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
}

Option::~Option() {}

SANE_Status Option::get(void*) const {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status Option::set(void*, int*) {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status Option::autoset(int*) {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status Option::control(SANE_Action action, void* value, int* info) {
    switch (action) {
        case SANE_ACTION_GET_VALUE:
            if (value == nullptr) {
                BACKEND_LOG(Log(), 4, "control", "[control] (get) - null argument passed");
                return SANE_STATUS_INVAL;
            }
            return get(value);
        case SANE_ACTION_SET_VALUE:
            if (value == nullptr) {
                BACKEND_LOG(Log(), 4, "control", "[control] (set) - null argument passed");
                return SANE_STATUS_INVAL;
            }
            return set(value, info);
        // autoset receives no value, so a null one is accepted for this action.
        case SANE_ACTION_SET_AUTO:
            return autoset(info);
        default:
            return SANE_STATUS_UNSUPPORTED;
    }
}

void Option::error_out_of_range(const char* title, int value) {
    BACKEND_LOG(Log(), 4, "error_out_of_range", "%s  set - value %d out of range", title, value);
}

void Option::error_out_of_range(const char* title, const char* value) {
    BACKEND_LOG(Log(), 4, "error_out_of_range", "%s set - value %s out of range", title, value);
}

int Option::find_listed(const void* value, size_t size) const {
    const SANE_String_Const* entries = m_descriptor.constraint.string_list;
    const char* text = static_cast<const char*>(value);
    // A buffer without a terminator counts as text of `size` bytes. The match is exact, case
    // included: neither "a4" nor "A4 " finds "A4".
    const size_t length = strnlen(text, size);
    for (int i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
        if (std::strlen(entries[i]) == length && std::memcmp(entries[i], text, length) == 0) return i;
    }
    // The buffer may lack a terminator, so the log gets a terminated copy.
    const std::string shown(text, length);
    error_out_of_range(m_descriptor.title, shown.c_str());
    return -1;
}

const char** Option::make_string_array(const char* const* texts, size_t count, size_t minSize) {
    const char** list = new const char*[count + 1];
    for (size_t i = 0; i < count; ++i) {
        const size_t length = std::strlen(texts[i]);
        // With a minSize of 64, "A4" gets 64 bytes and a text of 70 characters gets 71. The zero
        // fill supplies the terminator and the padding.
        const size_t bytes = length + 1 > minSize ? length + 1 : minSize;
        char* copy = new char[bytes];
        std::memset(copy, 0, bytes);
        std::memcpy(copy, texts[i], length);
        list[i] = copy;
    }
    list[count] = nullptr;
    return list;
}

// Accepts null, so options can call it before their first list exists. The walk stops at the null
// entry, which the list must therefore have.
void delete_string_array(const char** list) {
    if (list == nullptr) return;
    for (const char** p = list; *p != nullptr; ++p) delete[] * p;
    delete[] list;
}

}  // namespace SANEBackendVREX
