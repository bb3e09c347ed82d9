// A group header ("Image Quality", "Scan Area"): a title and nothing to get or set.
#pragma once

#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionGroup : public Option {
public:
    explicit OptionGroup(const char* title);
};

}  // namespace SANEBackendVREX
