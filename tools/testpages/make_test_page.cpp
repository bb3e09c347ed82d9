// make_test_page KIND WIDTH HEIGHT SEED > OUT.pbm: writes a synthetic page as a raw PBM.
// KIND is text, dither or periodic; an A4 page at 600 dpi is 4960 x 7016.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/testpages/TestPages.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_test_page text|dither|periodic WIDTH HEIGHT SEED > OUT.pbm\n");
        return 2;
    }
    std::string kind = argv[1];
    unsigned w = unsigned(std::strtoul(argv[2], nullptr, 10)),
             h = unsigned(std::strtoul(argv[3], nullptr, 10));
    uint32_t seed = uint32_t(std::strtoul(argv[4], nullptr, 10));
    if (w == 0 || h == 0) return 2;
    testpages::Bitmap page = kind == "text"       ? testpages::TextPage(w, h, seed)
                             : kind == "dither"   ? testpages::DitheredPage(w, h, seed)
                             : kind == "periodic" ? testpages::PeriodicPage(w, h, 24, seed)
                                                  : testpages::Bitmap(0, 0);
    if (page.width == 0) return 2;
    std::string pbm = testpages::ToPbm(page);
    return std::fwrite(pbm.data(), 1, pbm.size(), stdout) == pbm.size() ? 0 : 1;
}
