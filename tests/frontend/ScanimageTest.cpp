// scanimage through SANE's dll loader: the scan table (modes, sources, up-scaling, trimming, feeder
// centring, turned back pages) compared with what the emulator sent, the option listing, SIGINT in
// every phase, and the emulator's faults as scanimage's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/FrontEnd.h"
#include "scan_reference/ScanReference.h"
#include "test_support/Unavailable.h"
#include "tools/scanner_emulator/Emulator.h"

namespace frontend {
namespace {

const char* const kDevice = "vrex:net;127.0.0.1";
const char* const kLossless = "compressions = 0x11\n";
// No per-mode resolution sets: the INQUIRY's pairs, with 600 dpi across and 300 dpi down.
const char* const kLosslessAcrossOnly =
    "compressions = 0x11\nresolutions = 0x1073\nfb_color_resolutions = 0\nadf_color_resolutions = 0\n"
    "fb_gray_resolutions = 0\nadf_gray_resolutions = 0\nfb_bw_resolutions = 0\nadf_bw_resolutions = 0\n";

class ScanimageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!namespaceFailure().empty()) VREX_UNAVAILABLE("no private namespaces: " << namespaceFailure());
    }
    void TearDown() override {
        if (emulator_) emulator_->stop();
    }

    void startEmulator(const std::string& configText) {
        std::string error;
        config_ = scanemu::EmulatorConfig();
        ASSERT_TRUE(scanemu::parseConfigText(configText, config_, error)) << error;
        emulator_.reset(new scanemu::Emulator(config_));
        ASSERT_TRUE(emulator_->start("127.0.0.1", 9400, error)) << error;
    }

    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& c : emulator_->log().commandNames()) n += c == name;
        return n;
    }

    std::vector<scanref::Raster> parsePages(const std::vector<std::string>& files) {
        std::vector<scanref::Raster> pages;
        for (const std::string& f : files) {
            size_t offset = 0;
            scanref::Raster r;
            std::string error;
            EXPECT_TRUE(scanref::parsePnm(f, offset, r, error)) << error;
            pages.push_back(r);
        }
        return pages;
    }

    // Each page against the emulator's page for the area tl (mm) to br (mm) at dpi.
    void expectAsSent(const std::vector<scanref::Raster>& pages, int tlx, int tly, int brx, int bry,
                      unsigned dpi, bool longEdge) {
        scanemu::SetWindowRequest window;
        ASSERT_TRUE(scanref::lastWindow(emulator_->log(), window));
        // The backend only up-scales by whole factors of what the device scanned.
        ASSERT_TRUE(window.xDpi <= dpi && dpi % window.xDpi == 0 && window.yDpi <= dpi &&
                    dpi % window.yDpi == 0)
            << dpi << " dpi from a device window of " << window.xDpi << " x " << window.yDpi;
        const bool feeder = window.source != 0x40;
        const scanref::Request request = scanref::requestFromMillimetres(
            tlx, tly, brx, bry, scanref::readBack(config_.model.maxWidth),
            scanref::readBack(feeder ? config_.model.maxAdfLength : config_.model.maxFlatbedLength));
        const std::vector<scanemu::SentPage> sent = emulator_->sentPages();
        ASSERT_EQ(sent.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            const bool turned = longEdge && sent[i].backSide;
            const scanref::Raster expected = scanref::expectedFrame(
                scanref::rasterOf(sent[i]), window, request, dpi, turned, config_.model.blockLines);
            EXPECT_EQ(scanref::compareRasters(expected, pages[i]), "")
                << "page " << i + 1 << " from a device page of " << sent[i].layout.width << " x "
                << sent[i].layout.lines << " at " << window.xDpi << " x " << window.yDpi << " dpi";
        }
    }

    scanemu::EmulatorConfig config_;
    std::unique_ptr<scanemu::Emulator> emulator_;
    FrontEnd frontEnd_;
};

struct ScanCase {
    const char* name;
    const char* config;
    const char* source;
    const char* mode;
    int dpi;
    int l, t, x, y;          // scanimage's -l -t -x -y (mm)
    int tlx, tly, brx, bry;  // the area the backend then scans (mm)
    bool batch;
    unsigned pages;
    bool longEdge;
};

const ScanCase kScans[] = {
    {"FlatbedColour", kLossless, "Flatbed", "Color - 16 Million Colors", 100, 10, 10, 80, 50, 10, 10, 90, 60,
     false, 1, false},
    {"FlatbedGrey", kLossless, "Flatbed", "Grayscale - 256 Levels", 300, 5, 20, 50, 30, 5, 20, 55, 50, false,
     1, false},
    {"FlatbedLineArtUpScaled", kLossless, "Flatbed", "Black and White - Line Art", 1200, 7, 3, 20, 10, 7, 3,
     27, 13, false, 1, false},
    {"FlatbedLineArtUpScaledAcrossOnly", kLosslessAcrossOnly, "Flatbed", "Black and White - Line Art", 600, 0,
     10, 200, 25, 0, 10, 200, 35, false, 1, false},
    {"FlatbedHalftone", kLossless, "Flatbed", "Black and White - Halftone", 150, 0, 0, 60, 40, 0, 0, 60, 40,
     false, 1, false},
    {"FlatbedNarrowStrip", kLossless, "Flatbed", "Grayscale - 256 Levels", 300, 190, 280, 1, 2, 190, 280, 191,
     282, false, 1, false},
    {"FeederToItsEnd", "compressions = 0x11\nfeeder_sheets = 3\n", "ADF Simplex", "Grayscale - 256 Levels",
     100, 10, 0, 100, 60, 10, 0, 110, 60, true, 3, false},
    {"FeederCentredPaperWidth", "compressions = 0x11\nfeeder_sheets = 1\n", "ADF Simplex",
     "Grayscale - 256 Levels", 75, 0, 0, 210, 100, 3, 0, 213, 100, true, 1, false},
    {"ShortEdgeDuplex", "compressions = 0x11\nfeeder_sheets = 2\n", "ADF Duplex - Short-Edge Binding",
     "Color - 16 Million Colors", 75, 0, 0, 80, 50, 0, 0, 80, 50, true, 4, false},
    {"LongEdgeDuplexTrimmedAndTurned", "compressions = 0x11\nfeeder_sheets = 2\n",
     "ADF Duplex - Long-Edge Binding", "Grayscale - 256 Levels", 150, 40, 10, 2, 30, 40, 10, 42, 40, true, 4,
     true},
    {"LongEdgeDuplexLineArtTurned", "compressions = 0x11\nfeeder_sheets = 1\n",
     "ADF Duplex - Long-Edge Binding", "Black and White - Line Art", 300, 13, 0, 50, 20, 13, 0, 63, 20, true,
     2, true},
};

class ScanTable : public ScanimageTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTable, PagesAreWhatTheEmulatorSent) {
    const ScanCase& c = GetParam();
    startEmulator(c.config);
    const ScanRun run = frontEnd_.scanimage(
        {"-d", kDevice, "--format=pnm", "--doc-source", c.source, "--mode", c.mode, "--resolution",
         std::to_string(c.dpi), "--page-format", "Custom", "-l", std::to_string(c.l), "-t",
         std::to_string(c.t), "-x", std::to_string(c.x), "-y", std::to_string(c.y)},
        c.batch);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Only the feeder centring moves an edge the front end set, and it says so (SANE_INFO_INEXACT).
    EXPECT_EQ(run.err.find("rounded value") != std::string::npos, c.brx != c.l + c.x) << run.err;
    std::vector<scanref::Raster> pages = c.batch ? parsePages(run.batchFiles) : parsePages({run.out});
    ASSERT_EQ(pages.size(), c.pages) << run.err;
    expectAsSent(pages, c.tlx, c.tly, c.brx, c.bry, static_cast<unsigned>(c.dpi), c.longEdge);
    // The scanner is released after the job, and no page file is left behind.
    EXPECT_EQ(count("RELEASE"), 1u);
    EXPECT_NE(std::system("ls /tmp/streamimage_turner_* >/dev/null 2>&1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Scans, ScanTable, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& i) {
                             return std::string(i.param.name);
                         });

// Every resolution the backend offers for a source and mode, scanned over a few millimetres, is what
// the emulator sent: the default model, one whose flatbed and feeder sets differ for every mode (so
// that the device's resolution and the enlargement depend on the source), and one that names only the
// INQUIRY's pairs, some of them with a different resolution across than down. The list is the same
// for every source and mode; a listed value that no pair of the source's set for the mode reaches by
// whole factors is refused at the start, before anything is reserved.
struct SweepModel {
    const char* name;
    const char* config;
    const char* refused[2][4];  // flatbed, feeder; by mode: the values refused, blank separated
};

const SweepModel kSweepModels[] = {
    {"DefaultModel", kLossless, {{"", "", "", ""}, {"", "", "", ""}}},
    // Flatbed: colour 75 100 150 300, grey 600 1200, black and white 1200 2400; feeder: colour 300 600,
    // grey 75 200, black and white 75 300.
    {"SourcesDiffer",
     "compressions = 0x11\nfb_color_resolutions = 0x0017\nadf_color_resolutions = 0x0050\n"
     "fb_gray_resolutions = 0x00C0\nadf_gray_resolutions = 0x0009\nfb_bw_resolutions = 0x0180\n"
     "adf_bw_resolutions = 0x0011\n",
     {{"", "75 100 150 200 300", "75 100 150 200 300 600", "75 100 150 200 300 600"},
      {"75 100 150 200", "100", "100 200", "100 200"}}},
    // 75, 100, 150, 200, 300, 600 x 300, 1200 x 600 and 600 x 2400.
    {"InquiryPairsOnly",
     "compressions = 0x11\nresolutions = 0x32B3\nfb_color_resolutions = 0\nadf_color_resolutions = 0\n"
     "fb_gray_resolutions = 0\nadf_gray_resolutions = 0\nfb_bw_resolutions = 0\nadf_bw_resolutions = 0\n",
     {{"", "", "", ""}, {"", "", "", ""}}},
};

struct SweepSource {
    const char* name;
    const char* option;
    unsigned pages;  // from one sheet
    bool longEdge;
};

const SweepSource kSweepSources[] = {
    {"Flatbed", "Flatbed", 1, false},
    {"Simplex", "ADF Simplex", 1, false},
    {"ShortEdge", "ADF Duplex - Short-Edge Binding", 2, false},
    {"LongEdge", "ADF Duplex - Long-Edge Binding", 2, true},
};

struct SweepMode {
    const char* name;
    const char* option;
    unsigned index;
};

const SweepMode kSweepModes[] = {{"Colour", "Color - 16 Million Colors", 0},
                                 {"Grey", "Grayscale - 256 Levels", 1},
                                 {"Halftone", "Black and White - Halftone", 2},
                                 {"LineArt", "Black and White - Line Art", 3}};

// The values of "--resolution 75|100|...dpi [300]" in scanimage -A's listing; empty when absent.
std::vector<int> listedResolutions(const std::string& listing) {
    std::vector<int> values;
    const std::string key = "--resolution ";
    const size_t at = listing.find(key);
    if (at == std::string::npos) return values;
    const size_t begin = at + key.size();
    const std::string list = listing.substr(begin, listing.find_first_of(" \n", begin) - begin);
    size_t i = 0;
    while (i < list.size() && std::isdigit(static_cast<unsigned char>(list[i]))) {
        size_t end = i;
        while (end < list.size() && std::isdigit(static_cast<unsigned char>(list[end]))) ++end;
        values.push_back(std::stoi(list.substr(i, end - i)));
        if (end >= list.size() || list[end] != '|') break;
        i = end + 1;
    }
    return values;
}

void PrintTo(const SweepModel& m, std::ostream* os) {
    *os << m.name;
}
void PrintTo(const SweepSource& s, std::ostream* os) {
    *os << s.option;
}
void PrintTo(const SweepMode& m, std::ostream* os) {
    *os << m.option;
}

using SweepCase = std::tuple<SweepModel, SweepSource, SweepMode>;

class ResolutionSweep : public ScanimageTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(ResolutionSweep, EveryOfferedResolutionIsWhatTheEmulatorSent) {
    const SweepModel& model = std::get<0>(GetParam());
    const SweepSource& source = std::get<1>(GetParam());
    const char* mode = std::get<2>(GetParam()).option;
    const bool feeder = std::string(source.option) != "Flatbed";
    // One sheet per scan: a feeder job ends at NO_DOCS after it.
    const std::string config = std::string(model.config) + "feeder_sheets = 1\n";

    startEmulator(config);
    const ScanRun listing =
        frontEnd_.scanimage({"-d", kDevice, "--doc-source", source.option, "--mode", mode, "-A"});
    ASSERT_EQ(listing.exitStatus, 0) << listing.err;
    const std::vector<int> resolutions = listedResolutions(listing.out);
    ASSERT_GE(resolutions.size(), 2u) << listing.out;

    std::istringstream refusedText(model.refused[feeder][std::get<2>(GetParam()).index]);
    const std::set<int> refused{std::istream_iterator<int>(refusedText), std::istream_iterator<int>()};
    for (int dpi : refused)
        EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), dpi), resolutions.end());

    for (int dpi : resolutions) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        emulator_->stop();
        startEmulator(config);
        const ScanRun run = frontEnd_.scanimage(
            {"-d", kDevice, "--format=pnm", "--doc-source", source.option, "--mode", mode, "--resolution",
             std::to_string(dpi), "-l", "3", "-t", "2", "-x", "4", "-y", "3"},
            feeder);
        if (refused.count(dpi) != 0) {
            EXPECT_NE(run.exitStatus, 0);
            EXPECT_NE(run.err.find("Invalid argument"), std::string::npos) << run.err;
            EXPECT_EQ(count("RESERVE"), 0u);
            EXPECT_TRUE(run.out.empty() && run.batchFiles.empty());
        } else {
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            const std::vector<scanref::Raster> pages =
                feeder ? parsePages(run.batchFiles) : parsePages({run.out});
            ASSERT_EQ(pages.size(), source.pages) << run.err;
            expectAsSent(pages, 3, 2, 7, 5, static_cast<unsigned>(dpi), source.longEdge);
            EXPECT_EQ(count("RELEASE"), 1u);
        }
        if (HasFailure()) return;  // the first resolution that fails says enough
    }
}

INSTANTIATE_TEST_SUITE_P(Sweep, ResolutionSweep,
                         ::testing::Combine(::testing::ValuesIn(kSweepModels),
                                            ::testing::ValuesIn(kSweepSources),
                                            ::testing::ValuesIn(kSweepModes)),
                         [](const ::testing::TestParamInfo<SweepCase>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name +
                                    "_" + std::get<2>(i.param).name;
                         });

TEST_F(ScanimageTest, JpegColourHasTheFramesGeometry) {
    startEmulator("");
    const ScanRun run =
        frontEnd_.scanimage({"-d", kDevice, "--format=pnm", "--doc-source", "Flatbed", "--mode",
                             "Color - 16 Million Colors", "--resolution", "150", "-x", "100", "-y", "80"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<scanref::Raster> pages = parsePages({run.out});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, scanref::pixelsAt(scanref::readBack(4724), 150));
    EXPECT_EQ(pages[0].height, scanref::pixelsAt(scanref::readBack(3780), 150));
}

TEST_F(ScanimageTest, OptionListingShowsTheConstraints) {
    startEmulator(kLossless);
    const ScanRun run = frontEnd_.scanimage({"-d", kDevice, "-A"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const char* expected :
         {"--doc-source Flatbed|ADF Simplex|ADF Duplex - Short-Edge Binding|ADF Duplex - Long-Edge Binding",
          "--mode Color - 16 Million Colors|Grayscale - 256 Levels|Black and White - Halftone|Black and "
          "White - "
          "Line Art",
          "--resolution 75|100|150|200|300|600|1200dpi", "--page-format", "-l 0..216mm", "-t 0..356mm",
          "-y 0..356mm", "--preview[=(yes|no)]"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

struct FaultCase {
    const char* name;
    const char* fault;
    const char* message;
};

const FaultCase kFaults[] = {
    {"JamAtPositioning", "fault OBJECT_POSITION #1 state=DOCUMENT_JAM", "Document feeder jammed"},
    {"CoverOpen", "fault OBJECT_POSITION #1 state=COVER_OPEN", "Scanner cover is open"},
    {"JamMidPage", "fault READ #3 state=DOCUMENT_JAM", "Document feeder jammed"},
    {"ConnectionLost", "fault READ_IMAGE #2 close_after=17", "Error during device I/O"},
    {"Banknote", "fault READ #2 state=BANKNOTE", "Error during device I/O"},
};

class FaultTable : public ScanimageTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTable, MessageAndFailureThenACleanScan) {
    startEmulator(std::string("compressions = 0x11\nblock_lines = 16\n") + GetParam().fault + "\n");
    const std::vector<std::string> args = {"-d",
                                           kDevice,
                                           "--format=pnm",
                                           "--doc-source",
                                           "Flatbed",
                                           "--mode",
                                           "Grayscale - 256 Levels",
                                           "--resolution",
                                           "100",
                                           "-x",
                                           "50",
                                           "-y",
                                           "50"};
    const ScanRun failed = frontEnd_.scanimage(args);
    EXPECT_NE(failed.exitStatus, 0);
    EXPECT_NE(failed.err.find(GetParam().message), std::string::npos) << failed.err;
    const ScanRun again = frontEnd_.scanimage(args);
    EXPECT_EQ(again.exitStatus, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) {
                             return std::string(i.param.name);
                         });

struct InterruptCase {
    const char* name;
    const char* config;
    const char* source;
    const char* command;  // SIGINT once the emulator has seen this command `times` times
    size_t times;
};

const InterruptCase kInterrupts[] = {
    {"MidPage", "compressions = 0x11\nblock_lines = 16\nfault READ_IMAGE #5 silent\n", "Flatbed",
     "READ IMAGE", 5},
    {"SpoolingABackPage",
     "compressions = 0x11\nblock_lines = 16\nfeeder_sheets = 2\nfault READ_IMAGE #25 silent\n",
     "ADF Duplex - Long-Edge Binding", "READ IMAGE", 25},
    {"WaitingForTheScanner", "compressions = 0x11\nwarm_up_ms = 20000\n", "Flatbed", "RESERVE", 1},
};

class InterruptTable : public ScanimageTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTable, EndsWithinSecondsAndReleasesTheScanner) {
    const InterruptCase& c = GetParam();
    startEmulator(c.config);
    const std::vector<std::string> args = {
        "-d",           kDevice, "--format=pnm", "--doc-source", c.source, "--mode", "Grayscale - 256 Levels",
        "--resolution", "100",   "-x",           "50",           "-y",     "80"};
    const ScanRun run = frontEnd_.scanimage(args, true, [&] { return count(c.command) >= c.times; });
    EXPECT_NE(run.exitStatus, -1) << run.err;
    EXPECT_LT(run.afterInterrupt.count(), 5000) << run.err;
    // Nothing was reserved while the scanner warmed up; otherwise the job ends with ABORT and RELEASE.
    const bool reserved = std::string(c.command) != "RESERVE";
    if (reserved) {
        EXPECT_TRUE(emulator_->log().waitFor(
            [](const std::vector<scanemu::LogEntry>& entries) {
                for (const auto& e : entries)
                    if (e.name == "RELEASE") return true;
                return false;
            },
            std::chrono::milliseconds(3000)))
            << emulator_->log().format();
        EXPECT_GE(count("ABORT"), 1u);
    }
    EXPECT_NE(std::system("ls /tmp/streamimage_turner_* >/dev/null 2>&1"), 0);

    // A second scan succeeds.
    emulator_->stop();
    emulator_.reset();
    startEmulator("compressions = 0x11\n");
    const ScanRun again = frontEnd_.scanimage(
        {"-d", kDevice, "--format=pnm", "--doc-source", "Flatbed", "-x", "30", "-y", "30"});
    EXPECT_EQ(again.exitStatus, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptTable, ::testing::ValuesIn(kInterrupts),
                         [](const ::testing::TestParamInfo<InterruptCase>& i) {
                             return std::string(i.param.name);
                         });

// scanimage's own backend test (one start, then reads of one line, one byte and stepped sizes up to
// 8 KiB and down again, each checked against the frame) for every mode on every source, and for a
// narrow up-scaled line-art strip that is trimmed (and turned on long-edge back pages). Its reads
// add up to some 40 KiB, so the areas hold more than that.
class BackendSelfTest : public ScanimageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BackendSelfTest, PassesForEveryModeAndATrimmedStrip) {
    startEmulator("compressions = 0x11\nfeeder_sheets = 100\n");
    const std::vector<std::vector<std::string>> runs = {
        {"--mode", "Color - 16 Million Colors", "--resolution", "75"},
        {"--mode", "Grayscale - 256 Levels", "--resolution", "75"},
        {"--mode", "Black and White - Halftone", "--resolution", "75"},
        {"--mode", "Black and White - Line Art", "--resolution", "75"},
        {"--mode", "Black and White - Line Art", "--resolution", "1200", "-l", "7", "-t", "3", "-x", "9",
         "-y", "12"},
    };
    for (const std::vector<std::string>& options : runs) {
        std::vector<std::string> args = {"-d", kDevice, "--doc-source", GetParam()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("--test");
        const ScanRun run = frontEnd_.scanimage(args);
        EXPECT_EQ(run.exitStatus, 0) << options[1] << " " << options[3] << "\n" << run.err;
        EXPECT_EQ(run.err.find("FAIL"), std::string::npos) << options[1] << " " << options[3] << "\n"
                                                           << run.err;
    }
    EXPECT_EQ(count("RESERVE"), runs.size());
    EXPECT_EQ(count("RELEASE"), runs.size());
}

INSTANTIATE_TEST_SUITE_P(Sources, BackendSelfTest,
                         ::testing::Values("Flatbed", "ADF Simplex", "ADF Duplex - Short-Edge Binding",
                                           "ADF Duplex - Long-Edge Binding"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string name;
                             for (const char* c = i.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The SANE standard's rules through the dll loader, from a C front end (conformance.c).
TEST_F(ScanimageTest, ConformanceRules) {
    startEmulator(kLossless);
    const ScanRun run = frontEnd_.run(VREX_CONFORMANCE, {kDevice, "rules"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(count("RESERVE"), count("RELEASE"));
}

TEST_F(ScanimageTest, ConformanceCancelFromASecondThreadDuringABlockedRead) {
    startEmulator("compressions = 0x11\nblock_lines = 16\nfault READ_IMAGE #3 silent\n");
    const ScanRun run = frontEnd_.run(VREX_CONFORMANCE, {kDevice, "blocked-read"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(count("RELEASE"), 1u);
}

// A second sane_init after sane_exit in one process, with the backend kept mapped (under the
// sanitizers; unmapped and loaded again otherwise): both pages scan, and nothing is left behind.
TEST_F(ScanimageTest, ConformanceRestartScansAgain) {
    startEmulator(kLossless);
    const ScanRun run = frontEnd_.run(VREX_CONFORMANCE, {kDevice, "restart"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(count("RESERVE"), 2u);
    EXPECT_EQ(count("RELEASE"), 2u);
}

// A front end that exits without closing: sane_exit ends the job, and the library unloads cleanly
// (it is really unmapped here, also under the sanitizers).
TEST_F(ScanimageTest, ExitWithTheHandleOpenReleasesTheScanner) {
    startEmulator("compressions = 0x11\nblock_lines = 16\n");
    frontEnd_.setBackend(vrex_test::Backend::Unloaded);
    const ScanRun run = frontEnd_.run(VREX_CONFORMANCE, {kDevice, "exit-open"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(count("ABORT"), 1u);
    EXPECT_EQ(count("RELEASE"), 1u);
}

}  // namespace
}  // namespace frontend
