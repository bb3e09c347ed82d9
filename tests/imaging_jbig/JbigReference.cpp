/*
 * Encodes by running the pbmtojbg command on temporary files and decodes in-process through the
 * jbigkit library. Encode turns a page into PBM text for EncodeFile, whose checks are non-fatal,
 * so after a failure it still cleans up and returns whatever it could read, possibly nothing.
 */
#include "imaging_jbig/JbigReference.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jbig.h>
}

namespace jbigtest {

namespace {

// mkstemp creates the file under a unique name, and the rename then adds the suffix.
std::string TempPath(const char* suffix) {
    char name[] = "/tmp/vrex_jbig_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::string path = std::string(name) + suffix;
    std::rename(name, path.c_str());
    return path;
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first so that it runs even after a short write; it can also report data that
    // failed to flush.
    return std::fclose(f) == 0 && ok;
}

Bytes ReadAll(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

}  // namespace

Bytes Encode(const testpages::Bitmap& page, const std::string& options) {
    return EncodeFile(testpages::ToPbm(page), options);
}

Bytes EncodeFile(const std::string& text, const std::string& options) {
    std::string pbm = TempPath(".pnm"), jbg = TempPath(".jbg");
    EXPECT_TRUE(WriteAll(pbm, text.data(), text.size()));
    // The shell splits the options, so a quoted one such as -C 'fuzz' stays one argument.
    std::string cmd = std::string(PBMTOJBG) + " " + options + " " + pbm + " " + jbg;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Bytes bie = ReadAll(jbg);
    std::remove(pbm.c_str());
    std::remove(jbg.c_str());
    EXPECT_GT(bie.size(), 20u) << cmd;
    return bie;
}

Raster DecodeReference(const Bytes& bie, bool* ok) {
    // jbg_newlen edits the header in place, hence the copy.
    Bytes copy = bie;
    jbg_newlen(copy.data(), copy.size());
    jbg_dec_state s;
    jbg_dec_init(&s);
    size_t used = 0;
    int rc = jbg_dec_in(&s, copy.data(), copy.size(), &used);
    Raster r;
    if (rc == JBG_EOK) {
        r.width = unsigned(jbg_dec_getwidth(&s));
        r.height = unsigned(jbg_dec_getheight(&s));
        unsigned char* img = jbg_dec_getimage(&s, 0);
        // The decoder state owns the image, so it is copied before jbg_dec_free.
        r.bits.assign(img, img + jbg_dec_getsize(&s));
    }
    jbg_dec_free(&s);
    if (ok) *ok = rc == JBG_EOK;
    return r;
}

}  // namespace jbigtest
