// "mode": line art, halftone, grey or colour, the best mode first.
#pragma once

#include <map>

#include "Cmn/Base/TKFString.h"
#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionImageComposition : public Option {
public:
    // The entries come from the configured mask when it is not 0, else from the capabilities'
    // composition bits (bit 0 line art, 1 halftone, 2 grey, 3 colour).
    OptionImageComposition(unsigned capabilityMask, unsigned configuredMask);
    ~OptionImageComposition() override;

    SANE_Status get(void* value) const override;
    SANE_Status set(void* value, int* info) override;

    // The scan protocol's composition code of the current entry; 255 for the unknown entry.
    int bv() const;

    char** convert(unsigned mask);
    static std::map<int, KestrinFramework::TKFString<char>> create_map();

private:
    const char** m_entries;
    unsigned m_current;
    std::map<int, KestrinFramework::TKFString<char>> m_names;
};

}  // namespace SANEBackendVREX
