// "doc-source": flatbed, feeder simplex and the two duplex bindings the device offers, with the
// largest scan area of the selected source.
#pragma once

#include <utility>
#include <vector>

#include "Cmn/Base/TKFString.h"
#include "Cmn/KSRPSDK/KSRPCapabilities.h"
#include "backend/option/option.h"

namespace SANEBackendVREX {

class OptionPreview;
class OptionPageFormat;

class OptionDocSource : public Option {
public:
    OptionDocSource(const KestrinFramework::KSRPSDK::KSRPCapabilities* caps, OptionPreview* preview);
    ~OptionDocSource() override;

    SANE_Status get(void* value) const override;
    SANE_Status set(void* value, int* info) override;

    // Links the page-format option, which rebuilds its offer after every change of source.
    void setPageFormat(OptionPageFormat* pageFormat) { m_page_format = pageFormat; }

    // Re-derives the source code and tells the preview and page-format options.
    void update();

    // 0 flatbed, 1 feeder simplex, 2 feeder duplex (both bindings).
    int source_code() const { return m_source_code; }
    const char* current_entry() const { return m_entries[m_current]; }
    bool is_adf() const { return m_source_code == 1 || m_source_code == 2; }
    bool is_longEgde() const;

    // Of the selected source: the feeder's when is_adf(), else the flatbed's.
    unsigned maxWidth_mm() const { return is_adf() ? m_max_width_adf_mm : m_max_width_fb_mm; }
    unsigned maxLength_mm() const { return is_adf() ? m_max_length_adf_mm : m_max_length_fb_mm; }
    unsigned maxWidth_pxu() const { return is_adf() ? m_max_width_adf_pxu : m_max_width_fb_pxu; }
    unsigned maxLength_pxu() const { return is_adf() ? m_max_length_adf_pxu : m_max_length_fb_pxu; }

    void convert(unsigned sourceTypes, bool documentLoaded);
    void add_to_string_array(const char* text, int index);
    static std::vector<std::pair<int, KestrinFramework::TKFString<char>>> create_vector();

private:
    bool m_orientation_swap;
    int m_source_code;
    const char** m_entries;
    unsigned m_current;
    std::vector<std::pair<int, KestrinFramework::TKFString<char>>> m_codes;
    OptionPreview* m_preview;
    OptionPageFormat* m_page_format;
    unsigned m_max_width_adf_pxu;
    unsigned m_max_width_fb_pxu;
    unsigned m_max_length_adf_pxu;
    unsigned m_max_length_fb_pxu;
    unsigned m_max_width_adf_mm;
    unsigned m_max_width_fb_mm;
    unsigned m_max_length_adf_mm;
    unsigned m_max_length_fb_mm;
};

}  // namespace SANEBackendVREX
