// The Turner against netpbm's pamflip -r180, and its page file: written and read through one
// descriptor, without a name on disk, and gone after every way a page can end.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

#include "StreamTestSupport.h"
#include "backend/cutter.h"
#include "backend/trimmer.h"
#include "backend/turner.h"

using SANEBackendVREX::ssData;
using SANEBackendVREX::ssEnd;
using SANEBackendVREX::ssError;
using SANEBackendVREX::StreamStatus;
using SANEBackendVREX::Trimmer;
using SANEBackendVREX::Turner;
using streamtest::Bytes;
using streamtest::ScriptedSource;

namespace {

// Has to match the path the Turner creates its page file under. With a wrong prefix the checks for
// no open file would all still pass, and only those expecting one file would fail.
const char kPrefix[] = "/tmp/streamimage_turner_";

// The page files this process holds open, as /proc names their targets.
std::vector<std::string> OpenPageFiles() {
    // An unreadable /proc/self/fd gives the same empty list as having no page file open, so a
    // check for emptiness proves something only beside one that finds a file.
    std::vector<std::string> found;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // readlink writes no terminating zero. The cleared array and the byte held back from the
        // size keep the target a valid C string.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        // The entries "." and ".." are no links, so readlink answers -1 and they drop out here.
        // The size less one leaves the prefix's own terminator out of the comparison.
        if (n > 0 && std::strncmp(target, kPrefix, sizeof kPrefix - 1) == 0) found.push_back(target);
    }
    closedir(dir);
    return found;
}

// A netpbm failure is recorded as a test failure and gives empty bytes. The rows keep whatever
// padding pamflip wrote, so comparing 1-bit pages against a masked result counts on those bits
// being 0.
Bytes Turned(const bench::PnmRaster& page) {
    return streamtest::Netpbm({"pamflip", "-r180"}, page).data;
}

// Wraps bare bytes so netpbm can take them. Nothing checks that the data fits the stated size, so
// callers must pass exactly height rows.
bench::PnmRaster Raster(uint64_t width, uint64_t height, unsigned bits, Bytes data) {
    bench::PnmRaster r;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    r.data = std::move(data);
    return r;
}

// Odd widths at every depth, pages shorter and longer than a block, buffers of every size.
TEST(Turner, EvenPagesAreTurnedOddPagesPassUnchanged) {
    // The heights fall around the 256-line block: 257 and 513 leave a single line over, 300 leaves
    // 44. A 1-bit row of 13 pixels has 3 padding bits, so turning it takes a bit shift as well as
    // a reversal.
    struct Geometry {
        unsigned bits;
        unsigned long width, height;
    };
    const Geometry geometries[] = {{1, 1, 3}, {1, 13, 300},  {1, 77, 513},
                                   {8, 1, 1}, {8, 101, 257}, {24, 33, 600}};
    for (const Geometry& g : geometries) {
        const bench::PnmRaster front = streamtest::RandomRaster(g.width, g.height, g.bits, 1);
        const bench::PnmRaster back = streamtest::RandomRaster(g.width, g.height, g.bits, 2);
        const Bytes expected = Turned(back);
        const uint64_t bpl = front.rowBytes();
        // One byte, one less than a line, a little over three lines, and more than the whole page.
        // For 24 bits and 33 pixels a line is 99 bytes, giving 98 and 298; a line of 1 byte falls
        // back to 1 instead of 0.
        for (size_t caller :
             {size_t{1}, size_t(bpl + 1 > 2 ? bpl - 1 : 1), size_t(bpl * 3 + 1), size_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(g.bits) + " bits " + std::to_string(g.width) + "x" +
                         std::to_string(g.height) + ", reads of " + std::to_string(caller));
            ScriptedSource src(g.width, g.height, g.bits, {{front.data}, {back.data}});
            // The script is cycled by a read count that goes up before it is used and is not reset
            // between pages, so the first read takes the middle entry, more than a block, then
            // come 1 byte and 7 bytes.
            src.setReadSizes({7, bpl * 300, 1});
            Turner turner(&src);
            ASSERT_EQ(turner.startPage(), ssData);
            const streamtest::Drained d1 = streamtest::ReadAll(turner, caller);
            EXPECT_EQ(d1.last, ssEnd);
            // Compared without masking, since a page that is not turned must keep even its padding
            // bits.
            EXPECT_TRUE(d1.data == front.data);
            ASSERT_EQ(turner.startPage(), ssData);
            // Forgets what the front page asked for, so the block bound below judges the turned
            // page alone.
            src.resetMaxAsked();
            const streamtest::Drained d2 = streamtest::ReadAll(turner, caller);
            EXPECT_EQ(d2.last, ssEnd);
            ASSERT_EQ(d2.data.size(), back.data.size());
            EXPECT_TRUE(streamtest::ClearPadding(d2.data, g.width, g.bits) == expected);
            // A block at most 256 lines; the caller's buffer bounds it too.
            EXPECT_LE(src.maxAsked(), bpl * 256);
            // A read after the end must answer the end again. The 5 shows whether len is really
            // set to 0 and not just left alone.
            size_t len = 5;
            unsigned char b[4];
            EXPECT_EQ(turner.read(b, sizeof b, len), ssEnd);
            EXPECT_EQ(len, 0u);
        }
    }
}

// The Turner gets the Cutter's lines: it must turn them by the length they have, at every scale.
class CutterSource : public SANEBackendVREX::StreamImageProcItem {
public:
    // The stated width and the line length are separate arguments so a test can make them
    // disagree. The Cutter is held by reference and must outlive this source.
    CutterSource(SANEBackendVREX::Cutter& cutter, Bytes device, unsigned long deviceBpl,
                 unsigned long statedWidth, unsigned long bpl, unsigned bits, unsigned long lines)
        : cutter_(cutter),
          device_(std::move(device)),
          deviceBpl_(deviceBpl),
          width_(statedWidth),
          bpl_(bpl),
          bits_(bits),
          lines_(lines) {}
    unsigned long width() const override { return width_; }
    unsigned long height() const override { return lines_; }
    unsigned long bytesPerLine() const override { return bpl_; }
    unsigned long bitsPerPixel() const override { return bits_; }
    unsigned long pageNumber() const override { return page_; }
    StreamStatus startPage() override {
        // The count starts at 1, so the first startPage already reports page 2, an even page, and
        // the Turner turns it with no front page before it.
        ++page_;
        cutter_.free();
        cutter_.setRealBytesPerLine(deviceBpl_);
        used_ = 0;
        return ssData;
    }
    StreamStatus read(unsigned char* buf, size_t max, size_t& len) override {
        len = 0;
        // Ready output goes first, new device lines are fed only when there is none, and finish is
        // asked once all lines are used; if it answers true, the loop goes round again to collect
        // the rest. The buffer therefore comes back short only at the end of the page.
        while (len < max) {
            if (cutter_.hasData()) {
                len += cutter_.getData(buf + len, max - len);
            } else if (used_ < device_.size() / deviceBpl_) {
                // apply may take fewer lines than offered, so only the count it returns is moved
                // past, and the rest is offered again later.
                used_ +=
                    cutter_.apply(device_.data() + used_ * deviceBpl_, device_.size() / deviceBpl_ - used_);
            } else if (!cutter_.finish()) {
                break;
            }
        }
        return len ? ssData : ssEnd;
    }

private:
    SANEBackendVREX::Cutter& cutter_;
    Bytes device_;
    unsigned long deviceBpl_, width_, bpl_;
    unsigned bits_;
    unsigned long lines_, used_ = 0, page_ = 1;  // the second page of a job
};

TEST(Turner, TurnsTheFittedScaledLinesAtEveryScale) {
    // The fit works in both directions: 37 pixels at horizontal scale 1 fall short of the wanted
    // 71, while scale 2 gives 74 and scale 4 gives 148. The second number multiplies the lines, so
    // 45 become 90 or 180.
    const int scales[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 4}};
    for (unsigned bits : {8u, 24u})
        for (const auto& s : scales) {
            // 37 device pixels up-scaled, then fitted to 71 pixels: odd and not the scaled width.
            const unsigned long devicePixels = 37, wanted = 71, lines = 45;
            const unsigned long deviceBpl = devicePixels * bits / 8, bpl = wanted * bits / 8;
            const bench::PnmRaster device = streamtest::RandomRaster(devicePixels, lines, bits, 9);
            SCOPED_TRACE(std::to_string(bits) + " bits, scale " + std::to_string(s[0]) + "x" +
                         std::to_string(s[1]));
            // The page itself, as the Cutter gives it.
            SANEBackendVREX::Cutter plain(bpl, devicePixels, static_cast<int>(bits), s[0], s[1], 0xFF,
                                          bits == 24);
            // The expected page comes from a Cutter of its own with the same settings, so scaling
            // and fitting cancel out and only the turning is compared.
            CutterSource direct(plain, device.data, deviceBpl, wanted, bpl, bits, lines * s[1]);
            direct.startPage();
            const streamtest::Drained page = streamtest::ReadAll(direct, 1 << 20);
            // The bytes are later labelled as a raster of exactly this size, so a short page has
            // to stop the test here.
            ASSERT_EQ(page.data.size(), bpl * lines * s[1]);
            // The same page through the Turner, whose source states a width one pixel off.
            SANEBackendVREX::Cutter cutter(bpl, devicePixels, static_cast<int>(bits), s[0], s[1], 0xFF,
                                           bits == 24);
            // At 24 bits the stated 72 pixels would mean 216 bytes, but the lines have 213. A
            // Turner that went by the width would cut lines in the wrong places.
            CutterSource src(cutter, device.data, deviceBpl, wanted + 1, bpl, bits, lines * s[1]);
            Turner turner(&src);
            turner.startPage();
            const streamtest::Drained turned = streamtest::ReadAll(turner, 1000);
            EXPECT_TRUE(turned.data == Turned(Raster(wanted, lines * s[1], bits, page.data)));
        }
}

// The job's order: the Trimmer reads the turned page, in sizes that split its lines.
TEST(Turner, TrimmerOverTurner) {
    const bench::PnmRaster back = streamtest::RandomRaster(61, 300, 24, 8);
    const bench::PnmRaster turned = Raster(61, 300, 24, Turned(back));
    const bench::PnmRaster expected =
        streamtest::Netpbm({"pamcut", "-left", "5", "-top", "7", "-width", "50", "-height", "280"}, turned);
    for (size_t caller : {size_t{1}, size_t{149}, size_t{4096}}) {
        ScriptedSource src(61, 300, 24, {{Bytes()}, {back.data}});
        Turner turner(&src);
        Trimmer trimmer(5, 7, 50, 280, &turner);
        // The first call opens the empty front page, the second the back page, which is the one
        // turned. The calls go through the Trimmer to the Turner and its source.
        trimmer.startPage();
        trimmer.startPage();
        const streamtest::Drained d = streamtest::ReadAll(trimmer, caller);
        EXPECT_EQ(d.last, ssEnd);
        EXPECT_TRUE(d.data == expected.data) << "reads of " << caller;
    }
}

TEST(Turner, PageFileHasNoNameAndIsGoneAfterEveryEnd) {
    const bench::PnmRaster page = streamtest::RandomRaster(50, 600, 8, 4);
    std::vector<std::string> seen;
    auto watch = [&](ScriptedSource& src) {
        // The hook runs inside the source's read, so it looks at the file while the Turner is
        // still spooling. It fires only on reads that hand out data.
        src.onRead = [&] {
            const std::vector<std::string> files = OpenPageFiles();
            ASSERT_EQ(files.size(), 1u) << "one page file while spooling";
            const std::string suffix = " (deleted)";
            // Guards the substr below against a negative start. Being inside a lambda, a failed
            // ASSERT leaves only the hook, not the test.
            ASSERT_GT(files[0].size(), suffix.size());
            EXPECT_EQ(files[0].substr(files[0].size() - suffix.size()), suffix) << files[0];
            struct stat st;
            // Linux appends the suffix to the target of an unlinked file. The stat confirms that
            // nothing is left under the bare name.
            EXPECT_NE(stat(files[0].substr(0, files[0].size() - suffix.size()).c_str(), &st), 0);
            seen.push_back(files[0]);
        };
    };
    ASSERT_TRUE(OpenPageFiles().empty());
    {
        // Served to its end.
        ScriptedSource src(50, 600, 8, {{Bytes()}, {page.data}});
        Turner turner(&src);
        turner.startPage();
        turner.startPage();
        // Set after both startPage calls, so the hook sees only reads of the page that is turned.
        watch(src);
        streamtest::ReadAll(turner, 5000);
        // The Turner still exists here, so the file must have been closed by reaching the end, not
        // by the destructor.
        EXPECT_TRUE(OpenPageFiles().empty());
    }
    {
        // Abandoned after the first block: a new page, or the Turner deleted by a cancel.
        ScriptedSource src(50, 600, 8, {{Bytes()}, {page.data}, {Bytes()}, {page.data}});
        Turner turner(&src);
        turner.startPage();
        turner.startPage();
        watch(src);
        unsigned char b[500];
        size_t len = 0;
        // 500 of 30000 bytes are served, so the file has to stay open for the rest.
        ASSERT_EQ(turner.read(b, sizeof b, len), ssData);
        EXPECT_EQ(OpenPageFiles().size(), 1u);
        turner.startPage();
        EXPECT_TRUE(OpenPageFiles().empty());
        turner.startPage();
        // Page 4 is left half read on purpose: leaving the scope destroys the Turner with its file
        // open, and the check after the block expects it gone.
        ASSERT_EQ(turner.read(b, sizeof b, len), ssData);
    }
    EXPECT_TRUE(OpenPageFiles().empty());
    // Proves that the hook ran; without it, checks that never happened would count as passed.
    EXPECT_FALSE(seen.empty());
}

// Two sheets: pages 2 and 4 are turned, each from its own file; a failed page 2 spoils nothing later.
TEST(Turner, PageThatFailsHalfWayIsAnErrorOfThatPageOnly) {
    const bench::PnmRaster p = streamtest::RandomRaster(31, 400, 24, 5);
    ScriptedSource src(31, 400, 24, {{p.data}, {p.data, p.data.size() / 2 + 1}, {p.data}, {p.data}});
    Turner turner(&src);
    const Bytes turned = Turned(p);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_EQ(turner.startPage(), ssData);
        const streamtest::Drained d = streamtest::ReadAll(turner, 4096);
        if (page == 2) {
            EXPECT_EQ(d.last, ssError);
            // The turned page begins with the source's last line, so nothing may be handed out
            // before the whole page has arrived.
            EXPECT_TRUE(d.data.empty());
            size_t len = 9;
            unsigned char b[8];
            EXPECT_EQ(turner.read(b, sizeof b, len), ssError);
            EXPECT_EQ(len, 0u);
        } else {
            EXPECT_EQ(d.last, ssEnd);
            EXPECT_TRUE(d.data == (page % 2 ? p.data : turned));
        }
        EXPECT_TRUE(OpenPageFiles().empty());
    }
}

// A page the file system cannot hold is an error, never a short page (here the file-size limit
// stands for a full disk).
TEST(Turner, FullDiskWhileSpoolingIsAnError) {
    const bench::PnmRaster p = streamtest::RandomRaster(100, 1000, 8, 6);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error the Turner can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, to 40000 of the page's 100000 bytes. The hard limit stays, so the
    // old value can be restored without privileges.
    small.rlim_cur = 40000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedSource src(100, 1000, 8, {{Bytes()}, {p.data}});
    Turner turner(&src);
    turner.startPage();
    turner.startPage();
    unsigned char b[1000];
    size_t len = 7;
    const StreamStatus status = turner.read(b, sizeof b, len);
    // The limit and the handler apply to the whole process, so both are put back before any check
    // can fail or write output.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, ssError);
    EXPECT_EQ(len, 0u);
    // Spooling stopped at the failed write.
    EXPECT_LT(src.position(), p.data.size());
    EXPECT_TRUE(OpenPageFiles().empty());
}

TEST(Turner, LinesThatCannotBeTurned) {
    struct Case {
        unsigned bits;
        unsigned long width, bpl;
    };
    // A depth without a rotation, colour lines that are not whole pixels, lines of no bytes.
    const Case cases[] = {{16, 10, 20}, {24, 10, 31}, {8, 0, 0}};
    for (const Case& c : cases) {
        struct Odd : ScriptedSource {
            Odd(const Case& c)
                : ScriptedSource(c.width, 4, c.bits, {{Bytes()}, {Bytes(c.bpl * 4, 1)}}), bpl(c.bpl) {}
            // The base class would work out the length from width and depth, 30 bytes for 10
            // colour pixels, and the case of 31 could not arise.
            unsigned long bytesPerLine() const override { return bpl; }
            unsigned long bpl;
        } src(c);
        Turner turner(&src);
        // The results of startPage are not checked; the test only requires that the read reports
        // the error.
        turner.startPage();
        turner.startPage();
        unsigned char b[100];
        size_t len = 3;
        EXPECT_EQ(turner.read(b, sizeof b, len), ssError) << c.bits << " bits, " << c.bpl << " bytes";
        EXPECT_EQ(len, 0u);
    }
}

}  // namespace
