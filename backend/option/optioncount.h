// Option 0: the number of options the handle offers, itself included.
#pragma once

#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionCount : public Option {
public:
    OptionCount();

    SANE_Status get(void* value) const override;

    // The Driver stores the length of its option vector once the vector is built.
    void set_count(int count) { m_count = count; }
    int bv() const { return m_count; }

private:
    int m_count;
};

}  // namespace SANEBackendVREX
