// Whole jobs against the emulator over 127.0.0.1: every page decoded and compared with the page the
// emulator sent (exactly for raw and JBIG, against libjpeg's decoding of the same blocks for JPEG).
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "emulator/ReferenceDecoders.h"

namespace sessiontest {
namespace {

typedef KSRPImageBlockDataType DT;
typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

// One job of the table. For colour, blockType must agree with output; for grey and line art the
// output order changes nothing, as in FeederLineArtJbig, which asks for BGR and gets BW_BITS. The
// jpeg flag selects a comparison within a tolerance over an exact one.
struct JobCase {
    const char* name;
    const char* config;
    PC::E composition;
    PS::E source;
    KSRPOutputConversionType::E output;
    unsigned pages;  // pages the job gives before the source is empty
    DT::E blockType;
    bool jpeg;
};
// The name CTest shows for the case: stable from build to build.
void PrintTo(const JobCase& c, std::ostream* os) {
    *os << c.name;
}

// Serves both the table's TEST_P and the single TEST_F tests below; the latter have no parameter
// and must not call GetParam.
class WholeJob : public SessionFixture, public ::testing::WithParamInterface<JobCase> {};

// The emulator's canonical RGB rows in the order the session was asked to deliver.
std::vector<uint8_t> InOutputOrder(std::vector<uint8_t> rgb, KSRPOutputConversionType::E output) {
    // Only BGR needs a change, other outputs get the rows back as they came. The i + 2 bound keeps
    // the swap within the vector if the last triplet is incomplete.
    if (output == KSRPOutputConversionType::BGR_TRIPLETS)
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    return rgb;
}

TEST_P(WholeJob, EveryPageArrivesWhole) {
    const JobCase& c = GetParam();
    // The line breaks keep the added setting on a line of its own, whether the case's
    // configuration is empty or not.
    Start(std::string(c.config) + "\nrecord_blocks = yes\n");
    KSRPResponseParameters response;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(c.composition, c.source), response));
    EXPECT_EQ(100u, response.xResolution);
    EXPECT_TRUE(session->isOpened());

    for (unsigned n = 0; n < c.pages; ++n) {
        SCOPED_TRACE("page " + std::to_string(n));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page, c.output));
        const std::vector<scanemu::SentPage> sent = emulator->sentPages();
        // After n + 1 reads the emulator must have sent exactly n + 1 pages, which makes sent[n]
        // the page just read. The ASSERT also guards the indexing that follows.
        ASSERT_EQ(n + 1, sent.size());
        EXPECT_EQ(c.blockType, page.type);
        EXPECT_EQ(200u, page.width);
        EXPECT_EQ(150u, page.lines);
        // Blocks without data are counted too, so a block lost or read twice shows up here even
        // when the rows happen to match.
        EXPECT_EQ(sent[n].blocksSent, page.blocks);
        if (c.jpeg) {
            std::vector<uint8_t> reference = emutest::ReferenceJpegPage(sent[n]);
            // Grey has one byte per pixel, so swapping its bytes in threes would scramble the
            // reference.
            if (c.composition == PC::RGB) reference = InOutputOrder(reference, c.output);
            // JPEG decoders may round differently, so a byte may be off by up to 3 in colour and
            // by 1 in grey.
            EXPECT_LE(emutest::MaxDifference(reference, page.rows), c.composition == PC::RGB ? 3 : 1);
        } else {
            const std::vector<uint8_t> expected = SentRows(n);
            EXPECT_TRUE(c.composition != PC::RGB ? expected == page.rows
                                                 : InOutputOrder(expected, c.output) == page.rows);
        }
        bool more = false;
        ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
        // True after each page but the last: with three pages the answers are true, true, false.
        EXPECT_EQ(n + 1 < c.pages, more);
    }
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    EXPECT_FALSE(session->isOpened());
    const std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ("ABORT", commands[commands.size() - 2]);
    EXPECT_EQ("RELEASE", commands.back());
}

// The page count has to fit the configuration: one sheet per page from the feeder, two pages from
// the single duplex sheet and one page on the flatbed.
const JobCase kJobs[] = {
    {"FlatbedGreyRaw", "compressions = 0x01", PC::GRAY, PS::FLATBED, KSRPOutputConversionType::RGB_TRIPLETS,
     1, DT::GRAY_BYTES, false},
    {"FeederLineArtJbig", "feeder_sheets = 3", PC::LINEART, PS::ADF, KSRPOutputConversionType::BGR_TRIPLETS,
     3, DT::BW_BITS, false},
    {"FeederLineArtRaw", "compressions = 0x01\nfeeder_sheets = 2", PC::LINEART, PS::ADF,
     KSRPOutputConversionType::RGB_TRIPLETS, 2, DT::BW_BITS, false},
    {"DuplexGreyJpeg", "feeder_sheets = 1\nscanner_type = 0x1D", PC::GRAY, PS::DUPLEX_LONG_EDGE,
     KSRPOutputConversionType::RGB_TRIPLETS, 2, DT::GRAY_BYTES, true},
    {"FlatbedColourJpeg", "", PC::RGB, PS::FLATBED, KSRPOutputConversionType::RGB_TRIPLETS, 1,
     DT::RGB_TRIPLETS, true},
    {"ColourJpegInBgr", "jpeg_subsample_420 = no\nfeeder_sheets = 1", PC::RGB, PS::ADF,
     KSRPOutputConversionType::BGR_TRIPLETS, 1, DT::BGR_TRIPLETS, true},
    {"ColourRawTripletsInBgr", "compressions = 0x01", PC::RGB, PS::FLATBED,
     KSRPOutputConversionType::BGR_TRIPLETS, 1, DT::BGR_TRIPLETS, false},
    {"ColourRawPlanes", "compressions = 0x01\ncolor_structure = 1", PC::RGB, PS::FLATBED,
     KSRPOutputConversionType::RGB_TRIPLETS, 1, DT::RGB_TRIPLETS, false},
    {"ColourRawPlanesInBgr", "compressions = 0x01\ncolor_structure = 1\nfeeder_sheets = 1", PC::RGB, PS::ADF,
     KSRPOutputConversionType::BGR_TRIPLETS, 1, DT::BGR_TRIPLETS, false},
};

INSTANTIATE_TEST_SUITE_P(Jobs, WholeJob, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return info.param.name; });

TEST_F(WholeJob, FeederRunsDryWithNoDocument) {
    Start("feeder_sheets = 3");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY, PS::ADF)));
    unsigned pages = 0;
    // The limit of 10 stops the test if queryNextPage should go on promising pages; three sheets
    // need three rounds.
    for (bool more = true; more && pages < 10;) {
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        ++pages;
        // An empty feeder is a normal end of the job here: the call succeeds and only sets more to
        // false.
        ASSERT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
    }
    EXPECT_EQ(3u, pages);
    EXPECT_EQ(KSRPRes::SUCCESS, session->close());
}

TEST_F(WholeJob, NoConversionHandsOverTheCompressedBlocks) {
    Start("record_blocks = yes");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::LINEART)));
    KSRPImageBlock block;
    // With NO_CONVERSION the block keeps the compressed bytes and names two types: what it holds
    // now and what decoding it would give.
    ASSERT_EQ(KSRPRes::SUCCESS, session->getImageBlock(KSRPOutputConversionType::NO_CONVERSION, block));
    EXPECT_EQ(DT::JBIG_DATA, block.getDataType());
    EXPECT_EQ(DT::BW_BITS, block.getUncompressedDataType());
    const std::vector<scanemu::SentPage> pages = emulator->sentPages();
    ASSERT_FALSE(pages.empty());
    ASSERT_FALSE(pages[0].blocks.empty());
    // Only the first block is compared, byte for byte, with the copy that record_blocks made the
    // emulator keep.
    const std::vector<uint8_t> sent = pages[0].blocks[0];
    EXPECT_EQ(sent, std::vector<uint8_t>(block.getData(), block.getData() + block.getDataSize()));
}

TEST_F(WholeJob, CallsOnAClosedSessionAreRefusedWithoutACommand) {
    Start();
    KSRPImageBlock block;
    bool more = true;
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->close());
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER,
              session->getImageBlock(KSRPOutputConversionType::RGB_TRIPLETS, block));
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->queryNextPage(more));
    // Nothing has been opened yet, so the refusals must come from the session itself, before a
    // command goes out.
    EXPECT_TRUE(Commands().empty());

    ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::GRAY)));
    // The count taken before the second open shows that the refused call sent nothing into the job
    // already running.
    const size_t sent = Commands().size();
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->open(Params(PC::GRAY)));
    EXPECT_EQ(sent, Commands().size());
}

// Colour is reordered while a block arrives; reads in small portions that split pixels and rows
// must still give the page as sent.
TEST_F(WholeJob, ColourArrivingInOddPortionsIsReorderedExactly) {
    const struct {
        const char* config;
        KSRPOutputConversionType::E output;
    } cases[] = {
        {"compressions = 0x01", KSRPOutputConversionType::BGR_TRIPLETS},
        {"compressions = 0x01\ncolor_structure = 1", KSRPOutputConversionType::BGR_TRIPLETS},
        {"compressions = 0x01\ncolor_structure = 1", KSRPOutputConversionType::RGB_TRIPLETS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) +
                     (c.output == KSRPOutputConversionType::BGR_TRIPLETS ? " BGR" : " RGB"));
        TearDown();
        Start(c.config);
        // A row of triplets is 200 * 3 = 600 bytes, and 1000 is a multiple of neither 600 nor 3,
        // so portions end inside rows and inside pixels.
        ASSERT_TRUE(device.setDataPortionSize(1000));
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::RGB)));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page, c.output));
        EXPECT_EQ(150u, page.lines);
        EXPECT_TRUE(InOutputOrder(SentRows(0), c.output) == page.rows);
        EXPECT_EQ(KSRPRes::SUCCESS, session->close());
    }
}

TEST_F(WholeJob, ASessionRunsJobsOneAfterAnother) {
    Start("feeder_sheets = 2");
    // The same session object is opened again after each close. A job takes one sheet without
    // asking for a next page, and as the emulator numbers its pages across jobs, job 1 is compared
    // with page 1.
    for (int job = 0; job < 2; ++job) {
        ASSERT_EQ(KSRPRes::SUCCESS, session->open(Params(PC::LINEART, PS::ADF)));
        Page page;
        ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
        EXPECT_EQ(SentRows(job), page.rows);
        ASSERT_EQ(KSRPRes::SUCCESS, session->close());
    }
}

}  // namespace
}  // namespace sessiontest
