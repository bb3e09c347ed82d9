// "page-format": the paper formats that fit on the selected source, and "Custom" for the whole area.
// Choosing a format moves the four edges; moving an edge selects "Custom".
#pragma once

#include <set>
#include <vector>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "backend/option/option.h"
#include "backend/utils/pagesizecp.h"

namespace SANEBackendVREX {

class OptionDocSource;
class OptionSide;

class OptionPageFormat : public Option {
public:
    // Names the four edges. The capabilities and the configured codes are accepted for the Driver's
    // sake; the offer does not depend on them.
    OptionPageFormat(OptionSide* left, OptionSide* right, OptionSide* top, OptionSide* bottom,
                     const KestrinFramework::KSRPSDK::KSRPCapabilities* caps, const OptionDocSource* source,
                     const std::set<KestrinFramework::TKFString<char>>& configuredCodes);
    ~OptionPageFormat() override;

    SANE_Status get(void* value) const override;
    SANE_Status set(void* value, int* info) override;

    // Rebuilds the offer for the current source; the entry list handed out before stays readable
    // until the rebuild after this one.
    void update_pageformat_list();
    void update_side_ranges();
    void update_side_values();
    // Selects "Custom"; false when it already was.
    bool flush_to_custom();

    const char* current_entry() const;
    const std::vector<TPageFormat>& offered() const { return m_offered; }
    // The whole area of the source, not the chosen one.
    int getWidth_pxu() const;
    int getLenght_pxu() const;

    // The formats that apply when the page-format list file cannot be read: A4 and Custom.
    static std::vector<TPageFormat> builtin_list();

private:
    void offer_fitting(const std::vector<TPageFormat>& formats);

    OptionSide* m_left;
    OptionSide* m_right;
    OptionSide* m_top;
    OptionSide* m_bottom;
    std::vector<TPageFormat> m_full;
    std::vector<TPageFormat> m_offered;
    const char** m_entries;
    const char** m_retired_entries;
    KestrinFramework::TKFString<char> m_default_key;
    int m_current;
    int m_default;
    int m_custom;
    const OptionDocSource* m_source;
};

}  // namespace SANEBackendVREX
