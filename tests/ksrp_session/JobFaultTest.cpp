// Faults of the scanner and of its data during a job: results, and ABORT and RELEASE after every
// failure once the scanner is reserved.
#include <string>
#include <thread>
#include <vector>

#include "SessionFixture.h"

namespace sessiontest {
namespace {

typedef KSRPImageBlockDataType DT;
typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

class JobFault : public SessionFixture {
protected:
    bool EndsWithAbortAndRelease() const {
        const std::vector<std::string> c = Commands();
        return c.size() >= 2 && c[c.size() - 2] == "ABORT" && c.back() == "RELEASE";
    }
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& c : Commands()) n += c == name;
        return n;
    }
};

struct OpenFault {
    const char* name;
    const char* config;
    KSRPParameters (*params)();
    KSRPRes::E result;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const OpenFault& c, std::ostream* os) {
    *os << c.name;
}

KSRPParameters Grey() {
    return SessionFixture::Params(PC::GRAY);
}
KSRPParameters GreyFromFeeder() {
    return SessionFixture::Params(PC::GRAY, PS::ADF);
}
KSRPParameters GreyDuplexLong() {
    return SessionFixture::Params(PC::GRAY, PS::DUPLEX_LONG_EDGE);
}
KSRPParameters GreyWithStartButton() {
    KSRPParameters p = SessionFixture::Params(PC::GRAY);
    p.startFromScanner = true;
    p.startFromScannerTimeout = 1;
    return p;
}

class OpenFailure : public JobFault, public ::testing::WithParamInterface<OpenFault> {};

TEST_P(OpenFailure, LeavesTheScannerReleased) {
    const OpenFault& c = GetParam();
    Start(c.config);
    EXPECT_EQ(c.result, session->open(c.params()));
    EXPECT_FALSE(session->isOpened());
    EXPECT_TRUE(EndsWithAbortAndRelease()) << emulator->log().format();
    EXPECT_EQ(0u, Count("READ"));
}

const OpenFault kOpenFaults[] = {
    {"CoverOpen", "fault OBJECT_POSITION #1 state=COVER_OPEN", Grey, KSRPRes::COVER_OPEN},
    {"EmptyFeeder", "feeder_sheets = 0", GreyFromFeeder, KSRPRes::NO_DOCUMENT},
    {"JamWhileLoading", "fault OBJECT_POSITION #1 state=DOCUMENT_JAM", GreyFromFeeder, KSRPRes::DOCUMENT_JAM},
    {"SourceNotOffered", "", GreyDuplexLong, KSRPRes::INVALID_PARAMETER},
    {"WindowRefused", "fault SET_WINDOW #1 state=INVALID_AREA", Grey, KSRPRes::INVALID_AREA},
    {"ExtendedWindowRefused", "fault EXTENDED_SET_WINDOW #1 state=LOCKED", Grey, KSRPRes::LOCKED},
    {"UnknownCompression", "fault SET_WINDOW #1 compression=9", Grey, KSRPRes::PROTOCOL_ERROR},
    // A window larger than asked for (200 x 150) is not the window's.
    {"WiderWindowGranted", "fault SET_WINDOW #1 pixels=2000", Grey, KSRPRes::PROTOCOL_ERROR},
    {"LongerWindowGranted", "fault SET_WINDOW #1 lines=154", Grey, KSRPRes::PROTOCOL_ERROR},
    {"StartWaitRunsOut", "scanner_type = 0x4D\nstart_button_polls = -1", GreyWithStartButton,
     KSRPRes::TIMEOUT},
    {"StartEventJam", "scanner_type = 0x4D\nfault CHECK_START_EVENT #1 state=DOCUMENT_JAM",
     GreyWithStartButton, KSRPRes::DOCUMENT_JAM},
};

INSTANTIATE_TEST_SUITE_P(Faults, OpenFailure, ::testing::ValuesIn(kOpenFaults),
                         [](const ::testing::TestParamInfo<OpenFault>& info) { return info.param.name; });

TEST_F(JobFault, BusyReserveGivesBusyWithNothingToRelease) {
    Start("fault RESERVE * status=SCANNER_IN_USE");
    EXPECT_EQ(KSRPRes::BUSY, session->open(Grey()));
    EXPECT_EQ(0u, Count("ABORT"));
    EXPECT_EQ(0u, Count("RELEASE"));
}

TEST_F(JobFault, StartButtonPressedAfterSomePolls) {
    Start("scanner_type = 0x4D\nstart_button_polls = 3");
    KSRPParameters p = GreyWithStartButton();
    p.startFromScannerTimeout = 0;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    EXPECT_EQ(4u, Count("CHECK START EVENT"));
    // 0 stands for the default wait of 300 s; the host had nearly all of it left.
    EXPECT_GE(hostStart.lastSecondsLeft, 298u);
    const std::vector<scanemu::LogEntry> entries = emulator->log().entries();
    for (const scanemu::LogEntry& e : entries)
        if (e.name == "CHECK START EVENT") {
            EXPECT_EQ(1, e.bytes[4]);  // 300 s
            EXPECT_EQ(44, e.bytes[5]);
            EXPECT_EQ(0, e.bytes[7]);
        }
}

TEST_F(JobFault, HostStartsTheScanThenKeepsWaiting) {
    Start("scanner_type = 0x4D\nstart_button_polls = 2");
    hostStart.answers = {0, 2};
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(GreyWithStartButton()));
    std::vector<int> startNow;
    for (const scanemu::LogEntry& e : emulator->log().entries())
        if (e.name == "CHECK START EVENT") startNow.push_back(e.bytes[7]);
    // The emulator starts at once on the host's start byte.
    EXPECT_EQ(std::vector<int>({1}), startNow);
}

TEST_F(JobFault, HostCancelsTheStartWait) {
    Start("scanner_type = 0x4D\nstart_button_polls = -1");
    hostStart.answers = {2, 2, 1};
    EXPECT_EQ(KSRPRes::CANCEL, session->open(GreyWithStartButton()));
    EXPECT_FALSE(session->isOpened());
    // ABORT and RELEASE inside the wait, and once more on the way out of open.
    EXPECT_EQ(std::vector<std::string>({"RESERVE", "CHECK START EVENT", "CHECK START EVENT", "ABORT",
                                        "RELEASE", "ABORT", "RELEASE"}),
              CommandsFromReserve());
}

TEST_F(JobFault, JamInTheMiddleOfAPage) {
    Start("fault READ #2 state=DOCUMENT_JAM");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Grey()));
    Page page;
    EXPECT_EQ(KSRPRes::DOCUMENT_JAM, ReadPage(page));
    EXPECT_EQ(1u, page.blocks);
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    EXPECT_TRUE(EndsWithAbortAndRelease());
}

TEST_F(JobFault, NullBlocksAreSkippedWithoutASecondReadImage) {
    // The second block is announced with no lines and no width: no data, and not the page's last. 16
    // bytes is the largest such block; from 17 on a block holds image data.
    for (const char* fault :
         {"fault READ #2 size=10 vsize=0 hsize=0", "fault READ #2 size=16 vsize=0 hsize=0"}) {
        SCOPED_TRACE(fault);
        TearDown();
        Start(fault);
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::LINEART)));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        // The caller never sees the empty block.
        EXPECT_EQ(2u, page.blocks);
        EXPECT_EQ(150u - 64u, page.lines);
        const std::vector<std::string> commands = CommandsFromReserve();
        ASSERT_GE(commands.size(), 6u);
        EXPECT_EQ(
            std::vector<std::string>({"READ", "READ IMAGE", "READ", "READ IMAGE", "READ", "READ IMAGE"}),
            std::vector<std::string>(commands.end() - 6, commands.end()));
    }
}

TEST_F(JobFault, AShortLastBlockOfACompressedPageEndsThePage) {
    Start("fault READ #3 size=10 vsize=0 hsize=0");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY)));
    KSRPImageBlock block;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(KSRPRes::SUCCESS, session->getImageBlock(block));
    EXPECT_FALSE(block.isLastBlock());
    ASSERT_EQ(KSRPRes::SUCCESS, session->getImageBlock(block));
    EXPECT_EQ(DT::NULL_DATA, block.getDataType());
    EXPECT_TRUE(block.isLastBlock());
}

TEST_F(JobFault, BrokenBlocks) {
    const struct {
        const char* fault;
        PC::E composition;
        KSRPRes::E result;
        size_t readImages;  // READ IMAGE commands sent for the broken block
    } cases[] = {
        {"fault READ #1 truncate=100", PC::LINEART, KSRPRes::UNKNOWN_ERROR, 1},
        // Far beyond what a 200 x 150 window can give: nothing is allocated or asked for.
        {"fault READ #1 size=100000000", PC::GRAY, KSRPRes::PROTOCOL_ERROR, 0},
        {"fault READ #1 size=100000000\ncompressions = 0x01", PC::RGB, KSRPRes::PROTOCOL_ERROR, 0},
        // Raw data shorter than the lines it announces.
        {"fault READ #1 size=1000\ncompressions = 0x01", PC::GRAY, KSRPRes::INVALID_PARAMETER, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TearDown();
        Start(c.fault);
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(c.composition)));
        KSRPImageBlock block;
        EXPECT_EQ(c.result, session->getImageBlock(block));
        EXPECT_FALSE(block.isInited());
        EXPECT_EQ(c.readImages, Count("READ IMAGE"));
        // The job goes on or ends cleanly: the next READ finds the scanner in step.
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
        EXPECT_TRUE(EndsWithAbortAndRelease());
    }
}

// A compressed block must decode to the granted width and to no more lines than the page has left;
// a header that claims more ends the job before anything is decoded.
TEST_F(JobFault, CompressedBlocksOutsideTheWindow) {
    const struct {
        const char* config;
        PC::E composition;
        unsigned goodBlocks;  // blocks delivered before the failing one
    } cases[] = {
        // About 50 bytes that decode to 200 x 1,000,000 without the bound.
        {"jbig_stripe_lines = 1000000\nfault READ #1 jbig_height=1000000", PC::LINEART, 0},
        {"fault READ #1 jpeg_height=60000", PC::GRAY, 0},
        // 64 of the window's 150 lines have come: 86 are left.
        {"fault READ #2 jpeg_height=100", PC::GRAY, 1},
        {"fault READ #2 jbig_height=87", PC::LINEART, 1},
        {"fault READ #1 jpeg_width=201", PC::RGB, 0},
        {"fault READ #1 jbig_width=199", PC::LINEART, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TearDown();
        Start(c.config);
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(c.composition)));
        KSRPImageBlock block;
        for (unsigned i = 0; i < c.goodBlocks; ++i)
            ASSERT_EQ(KSRPRes::SUCCESS, session->getImageBlock(block));
        EXPECT_EQ(KSRPRes::PROTOCOL_ERROR, session->getImageBlock(block));
        EXPECT_FALSE(block.isInited());
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
        EXPECT_TRUE(EndsWithAbortAndRelease());
    }
}

// A reply without sizes (message NO_CODE) leaves the request as the window, within the protocol's
// 2 %: the scanner's own rounding of it is taken, a block wider than that is not.
TEST_F(JobFault, AReplyWithoutSizesBoundsBlocksByTheRequest) {
    const struct {
        const char* config;
        KSRPRes::E result;
        bool samePage;
    } cases[] = {
        {"fault SET_WINDOW #1 byte.3=0", KSRPRes::SUCCESS, true},
        // Within 2 % of the 200 pixels asked for: a granted width of 200 would refuse it.
        {"fault SET_WINDOW #1 byte.3=0\nfault READ #1 jbig_width=203", KSRPRes::SUCCESS, false},
        {"fault SET_WINDOW #1 byte.3=0\nfault READ #1 jbig_width=205", KSRPRes::PROTOCOL_ERROR, false},
        {"fault SET_WINDOW #1 byte.3=0\nfault READ #3 jbig_height=100", KSRPRes::PROTOCOL_ERROR, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        TearDown();
        Start(c.config);
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::LINEART)));
        Page page;
        EXPECT_EQ(c.result, ReadPage(page));
        if (c.samePage) {
            EXPECT_EQ(SentRows(0), page.rows);
        }
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    }
}

// A grant up to 2 % away from the request is the window: its pages arrive whole (JBIG, lossless),
// page after page.
TEST_F(JobFault, RoughGrantsAreTheWindowOfEveryPage) {
    for (const char* config : {"fault SET_WINDOW #1 pixels=203 lines=152\nfeeder_sheets = 2",
                               "fault SET_WINDOW #1 pixels=197 lines=148\nfeeder_sheets = 2"}) {
        SCOPED_TRACE(config);
        TearDown();
        Start(config);
        KSRPParameters params = Params(PC::LINEART, PS::ADF);
        params.useObjectPosition = true;
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(params));
        for (size_t index = 0; index < 2; ++index) {
            Page page;
            ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
            EXPECT_EQ(emulator->sentPages()[index].layout.lines, page.lines);
            EXPECT_EQ(emulator->sentPages()[index].layout.width, page.width);
            EXPECT_EQ(SentRows(index), page.rows);
            bool more = false;
            ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
            EXPECT_EQ(index == 0, more);
        }
    }
}

TEST_F(JobFault, UnwantedBlocksAreDrainedAndTheJobStaysInStep) {
    // Blocks in a compression the session cannot decode are read and dropped.
    Start("fault SET_WINDOW #1 compression=3\nfault READ #2 size=20000");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY)));
    KSRPImageBlock block;
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, session->getImageBlock(block));
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, session->getImageBlock(block));
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->getImageBlock(KSRPOutputConversionType::E(3), block));
    EXPECT_EQ(3u, Count("READ IMAGE"));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
}

TEST_F(JobFault, AnUnknownCompressionWithoutRawDataToFallBackOnFailsEveryBlock) {
    // The scanner offers no uncompressed data: the job opens, and each block is drained and refused.
    Start("compressions = 0x50\nfault SET_WINDOW #1 compression=9");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY)));
    KSRPImageBlock block;
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, session->getImageBlock(block));
    EXPECT_EQ(KSRPRes::UNKNOWN_ERROR, session->getImageBlock(block));
    EXPECT_FALSE(block.isInited());
    EXPECT_EQ(2u, Count("READ IMAGE"));
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    EXPECT_TRUE(EndsWithAbortAndRelease());
}

TEST_F(JobFault, CancelFromAnotherThreadEndsABlockedRead) {
    Start("fault READ_IMAGE #1 silent");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Grey()));
    std::thread canceller([this] {
        emulator->log().waitFor(
            [](const std::vector<scanemu::LogEntry>& e) {
                return !e.empty() && e.back().name == "READ IMAGE";
            },
            std::chrono::milliseconds(2000));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.cancelled = true;
    });
    const auto start = std::chrono::steady_clock::now();
    KSRPImageBlock block;
    const KSRPRes::E r = session->getImageBlock(block);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    canceller.join();
    EXPECT_EQ(KSRPRes::CANCEL, r);
    EXPECT_LT(ms, 2000);
}

}  // namespace
}  // namespace sessiontest
