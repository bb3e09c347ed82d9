/*
 * Makes synthetic pictures, encodes them with libjpeg and decodes streams both through libjpeg and
 * through the decoder under test, so that tests can compare the samples. A fatal libjpeg error
 * jumps back into Encode or ReferenceDecode, which destroys the libjpeg object and returns an
 * empty vector or false. The marker helpers match raw byte pairs without parsing segments, so a
 * pair inside a payload counts too.
 */
#include "JpegReference.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "imaging/JFIFDecoder.h"

namespace jpegtest {

namespace {

struct ErrorJump {
    // Has to stay the first member: libjpeg holds a pointer to mgr alone, and JumpOnError casts it
    // back to the whole ErrorJump.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so control goes back to the setjmp in the caller,
// which then yields 1.
void JumpOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}
// Drops warnings as well as traces, so ReferenceDecode still returns true for a stream that
// libjpeg only warns about.
void Silent(j_common_ptr, int) {}

}  // namespace

Picture MakePicture(int width, int height, int components, uint32_t seed) {
    Picture p{width, height, components, std::vector<uint8_t>(size_t(width) * height * components)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                const uint32_t hash =
                    (uint32_t(x) * 7919u + uint32_t(y) * 104729u + uint32_t(c) * 31u + seed) * 2654435761u;
                // The top four hash bits add 0 to 15, giving 226 to 241. Each condition below
                // overwrites the value so far, so strokes cover the gradient and green covers
                // both.
                int v = 226 + int(hash >> 28);                                           // paper with noise
                if (x < width / 2) v = (x * 255 / (width / 2 + 1) + y * (c + 1)) % 256;  // gradient
                if ((x / 3 + y / 5) % 7 == 0 && y % 11 < 8) v = 0;                       // strokes
                if (components == 3 && (x + y) % 23 < 4) v = c == 1 ? 255 : 0;           // saturated green
                p.samples[(size_t(y) * width + x) * components + c] =
                    uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    return p;
}

std::vector<uint8_t> Encode(const Picture& picture, const EncodeOptions& o) {
    jpeg_compress_struct cinfo;
    ErrorJump err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // These come after jpeg_std_error, which fills in the whole manager and would overwrite them.
    err.mgr.error_exit = JumpOnError;
    err.mgr.emit_message = Silent;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    // With a null buffer libjpeg allocates the output itself; buffer and size are final only after
    // jpeg_finish_compress, and jpeg_destroy_compress does not free the memory, so both exits do.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    cinfo.input_components = picture.components;
    cinfo.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (o.sampling == Sampling::Gray) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, o.quality, o.forceBaseline ? TRUE : FALSE);
    if (o.sampling != Sampling::Gray) {
        cinfo.comp_info[0].h_samp_factor = o.sampling == Sampling::YCbCr444 ? 1 : 2;
        cinfo.comp_info[0].v_samp_factor = o.sampling == Sampling::YCbCr420 ? 2 : 1;
        for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.restart_interval = o.restartInterval;
    // A nonzero row count takes precedence: libjpeg derives the interval in MCUs from it.
    cinfo.restart_in_rows = o.restartRows;
    cinfo.optimize_coding = o.optimize ? TRUE : FALSE;
    cinfo.arith_code = o.arithmetic ? TRUE : FALSE;
    if (o.progressive) jpeg_simple_progression(&cinfo);
    static jpeg_scan_info perComponent[3];
    if (o.scanPerComponent) {
        // Each scan covers one component over coefficients 0 to 63 with no successive
        // approximation, which keeps the stream sequential. The picture needs three components for
        // this.
        for (int c = 0; c < 3; ++c) perComponent[c] = jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0};
        cinfo.scan_info = perComponent;
        cinfo.num_scans = 3;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Extra markers have to go between jpeg_start_compress and the first scanline.
    if (!o.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(o.comment.data()),
                          unsigned(o.comment.size()));
    const size_t row = size_t(picture.width) * picture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = const_cast<JSAMPLE*>(picture.samples.data() + row * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

bool ReferenceDecode(const std::vector<uint8_t>& stream, Picture& out) {
    jpeg_decompress_struct cinfo;
    ErrorJump err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JumpOnError;
    err.mgr.emit_message = Silent;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), stream.size());
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header sets the decoding parameters to defaults, so these are changed after it and
    // before jpeg_start_decompress, which fixes the output size.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.components = cinfo.output_components;
    const size_t row = size_t(out.width) * out.components;
    out.samples.assign(row * out.height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = out.samples.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

int OurDecode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out, int* width, int* height) {
    ImgLib::CJFIFDecoder decoder;
    const int size = decoder.Decode(stream.data(), int(stream.size()), nullptr);
    // Reported even when the query fails; in that case out keeps its old content.
    if (width) *width = decoder.GetWidth();
    if (height) *height = decoder.GetHeight();
    if (size <= 0) return 0;
    out.assign(size_t(size), 0);
    return decoder.Decode(stream.data(), int(stream.size()), out.data());
}

size_t FindMarker(const std::vector<uint8_t>& stream, uint8_t marker) {
    // Comparing i + 1 with the size also works for an empty stream, where size() - 1 would wrap.
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == marker) return i;
    return stream.size();
}

int CountMarkers(const std::vector<uint8_t>& stream, uint8_t first, uint8_t last) {
    int n = 0;
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] >= first && stream[i + 1] <= last) ++n;
    return n;
}

}  // namespace jpegtest
