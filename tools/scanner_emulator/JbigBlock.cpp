// libjbig's header has no C++ linkage block of its own.
extern "C" {
#include <jbig.h>
}

#include "tools/scanner_emulator/BlockEncoder.h"

namespace scanemu {

namespace {

// Called by libjbig with successive pieces of output; file is the vector pointer given to
// jbg_enc_init.
void collect(unsigned char* start, size_t len, void* file) {
    auto* out = static_cast<std::vector<uint8_t>*>(file);
    out->insert(out->end(), start, start + len);
}

}  // namespace

bool encodeJbig(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine, uint32_t count,
                std::vector<uint8_t>& out, std::string& error) {
    if (layout.kind != PixelKind::LineArt || layout.width == 0 || count == 0) {
        error = "JBIG blocks need line art with a non-empty size";
        return false;
    }
    std::vector<uint8_t> rows = renderRows(layout, firstLine, count);
    unsigned char* planes[1] = {rows.data()};
    // collect only appends, so bytes from an earlier block must go first.
    out.clear();
    jbg_enc_state state;
    // The encoder is given pointers to the rows, which must therefore live until jbg_enc_out has
    // finished.
    jbg_enc_init(&state, layout.width, count, 1, planes, collect, &out);
    jbg_enc_layers(&state, 0);
    // The mask lets through three option bits and drops the rest. A stripe height of 0 becomes
    // 128.
    jbg_enc_options(&state, JBG_ILEAVE | JBG_SMID, model.jbigOptions & (JBG_LRLTWO | JBG_TPBON | JBG_VLENGTH),
                    model.jbigStripeLines ? model.jbigStripeLines : 128, model.jbigMaxAtShift, 0);
    // The encoding happens here, through collect, so the options must be set before it.
    jbg_enc_out(&state);
    jbg_enc_free(&state);
    return true;
}

}  // namespace scanemu
