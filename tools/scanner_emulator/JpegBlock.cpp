/*
 * Compresses a range of page lines to a JPEG held in memory. encodeJpeg checks the layout, renders
 * the rows and copies the result out, while compress makes the libjpeg calls. Errors leave libjpeg
 * by longjmp and come back as false with a message.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

#include "tools/scanner_emulator/BlockEncoder.h"

namespace scanemu {

namespace {

struct ErrorTrap {
    // Must stay the first member: onError casts libjpeg's pointer to it back to the whole
    // ErrorTrap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    // libjpeg requires that error_exit does not return, so the text is saved before the jump.
    info->err->format_message(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// Kept free of C++ objects with destructors: libjpeg reports errors by longjmp.
bool compress(const ScannerModel& model, const PageLayout& layout, uint32_t count, const uint8_t* rows,
              unsigned char** buffer, unsigned long* size, char* message) {
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onError;
    // Has to be set before the first call that can report an error, jpeg_create_compress included.
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", trap.message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    const bool colour = layout.kind == PixelKind::Colour;
    info.image_width = layout.width;
    info.image_height = count;
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    // Needs in_color_space, and resets quality and sampling, so those are set after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, model.jpegQuality, TRUE);
    if (colour) {
        // 2 by 2 for the first component against 1 by 1 for the others gives 4:2:0; equal factors
        // keep full colour resolution.
        const int factor = model.jpegSubsample420 ? 2 : 1;
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = factor;
        for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_interval = model.jpegRestartInterval;
    jpeg_start_compress(&info, TRUE);
    const size_t bpr = layout.rowBytes();
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the row. Each write advances
        // next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rows + size_t(info.next_scanline) * bpr);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool encodeJpeg(const ScannerModel& model, const PageLayout& layout, uint32_t firstLine, uint32_t count,
                std::vector<uint8_t>& out, std::string& error) {
    // JPEG stores width and height in 16 bits, hence the upper limit.
    if (layout.kind == PixelKind::LineArt || layout.width == 0 || count == 0 || layout.width > 65535 ||
        count > 65535) {
        error = "JPEG blocks need grey or colour with a size of 1 to 65535";
        return false;
    }
    std::vector<uint8_t> rows = renderRows(layout, firstLine, count);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = "";
    const bool ok = compress(model, layout, count, rows.data(), &buffer, &size, message);
    // size is the number of bytes written. out keeps its old content on failure.
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!ok) error = std::string("libjpeg: ") + message;
    return ok;
}

}  // namespace scanemu
