/*
 * Decodes JBIG and JPEG data with jbigkit and libjpeg into a plain Decoded, so that tests can
 * compare pixels with what the emulator sent. Failure is reported through ok, and libjpeg's fatal
 * errors are turned into a false return by a long jump. The page helper joins decoded blocks, and
 * the comparison gives one number to hold against a tolerance.
 */
#include "emulator/ReferenceDecoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jbig.h>
}
#include <jpeglib.h>

namespace emutest {

Decoded decodeJbig(const std::vector<uint8_t>& bie) {
    Decoded d;
    jbg_dec_state s;
    jbg_dec_init(&s);
    size_t used = 0;
    int rc = jbg_dec_in(&s, const_cast<unsigned char*>(bie.data()), bie.size(), &used);
    // Data that ends too early returns another code than JBG_EOK, so an incomplete image leaves ok
    // false.
    if (rc == JBG_EOK) {
        d.ok = true;
        d.width = uint32_t(jbg_dec_getwidth(&s));
        d.height = uint32_t(jbg_dec_getheight(&s));
        d.components = 1;
        const unsigned char* img = jbg_dec_getimage(&s, 0);
        // The image belongs to the decoder state, so it is copied before jbg_dec_free releases it.
        d.pixels.assign(img, img + jbg_dec_getsize(&s));
    }
    jbg_dec_free(&s);
    return d;
}

namespace {

// mgr must stay the first member: onError casts libjpeg's pointer to it back to the whole Trap.
struct Trap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default handler ends the process.
void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

bool decompress(const std::vector<uint8_t>& stream, Decoded& d) {
    jpeg_decompress_struct info;
    Trap trap;
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    // Errors raised in the calls below come back here. The pixel vector belongs to the caller, so
    // the jump skips no destructor in this function; d may be partly filled.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), stream.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    d.width = info.output_width;
    d.height = info.output_height;
    d.components = info.output_components;
    d.pixels.resize(size_t(d.width) * d.height * d.components);
    while (info.output_scanline < info.output_height) {
        // With 100 pixels of 3 components, scanline 2 starts at byte 600.
        JSAMPROW row = &d.pixels[size_t(info.output_scanline) * d.width * d.components];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

Decoded decodeJpeg(const std::vector<uint8_t>& stream) {
    Decoded d;
    d.ok = decompress(stream, d);
    return d;
}

std::vector<uint8_t> ReferenceJpegPage(const scanemu::SentPage& page) {
    std::vector<uint8_t> rows;
    for (const std::vector<uint8_t>& block : page.blocks) {
        const Decoded d = decodeJpeg(block);
        EXPECT_TRUE(d.ok);
        rows.insert(rows.end(), d.pixels.begin(), d.pixels.end());
    }
    return rows;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Bytes differ by 255 at most, so 256 cannot be mistaken for a real difference.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace emutest
