// The root of the SANE option family: each option object owns its descriptor and its value.
#pragma once

#include <sane/sane.h>

#include <cstddef>

namespace SANEBackendVREX {

class Option {
public:
    Option();
    virtual ~Option();
    Option(const Option&) = delete;
    Option& operator=(const Option&) = delete;

    // Each returns SANE_STATUS_UNSUPPORTED here and changes nothing.
    virtual SANE_Status get(void* value) const;
    virtual SANE_Status set(void* value, int* info);
    virtual SANE_Status autoset(int* info);

    // The embedded descriptor; its address stays valid for the option's lifetime.
    const SANE_Option_Descriptor* get_descriptor() const { return &m_descriptor; }

    // Dispatches a SANE action to get, set or autoset; a null value for get or set is refused.
    SANE_Status control(SANE_Action action, void* value, int* info);

    static void error_out_of_range(const char* title, int value);
    static void error_out_of_range(const char* title, const char* value);

protected:
    // The index of the string-list entry that equals the text a front end passed in a buffer of `size`
    // bytes (read no further than that); -1, with the out-of-range message logged, when none does.
    int find_listed(const void* value, size_t size) const;
    // A null-terminated list of the texts, each copied into its own buffer of at least `minSize`
    // bytes; free it with delete_string_array.
    static const char** make_string_array(const char* const* texts, size_t count, size_t minSize);

    SANE_Option_Descriptor m_descriptor;
};

// Frees every text of a null-terminated list with array delete, then the list.
void delete_string_array(const char** list);

}  // namespace SANEBackendVREX
