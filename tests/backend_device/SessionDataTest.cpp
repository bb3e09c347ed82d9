// Session::get_data over a scripted job: every page yields exactly its byte count, every byte handed
// out is counted, a cancel or a failure is reported once the bytes before it are out, and the page's
// remaining blocks are taken off the link before the page ends.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Cmn/Common/Net/STCPDeviceInfo.h"
#include "backend/cutter.h"
#include "backend/session/canceler.h"
#include "backend/session/session.h"

namespace {

using namespace KestrinFramework;
using KSRPSDK::KSRPRes;
using SANEBackendVREX::Canceler;
using SANEBackendVREX::Cutter;
using SANEBackendVREX::ISession;
using SANEBackendVREX::Session;

// One step of the script: a grey block, or a failure (with the cancel flag raised first, when asked).
struct Step {
    uint32_t width = 0, lines = 0;
    bool last = false;
    KSRPRes::E result = KSRPRes::SUCCESS;
    bool cancelFirst = false;
    uint8_t seed = 0;
};

std::vector<uint8_t> Lines(const Step& s) {
    std::vector<uint8_t> v(size_t(s.width) * s.lines);
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(s.seed + i);
    return v;
}

class ScriptedJob : public SANEBackendVREX::IKFSession {
public:
    ScriptedJob(std::deque<Step> steps, Canceler& canceler)
        : m_steps(std::move(steps)), m_canceler(canceler) {}
    bool isOpened() override { return true; }
    KSRPRes::E open(const Common::ISDeviceInfo&, const KSRPSDK::KSRPParameters&,
                    KSRPSDK::KSRPResponseParameters&) override {
        return KSRPRes::SUCCESS;
    }
    KSRPRes::E queryNextPage(bool& more) override {
        more = morePages;
        return KSRPRes::SUCCESS;
    }
    KSRPRes::E getImageBlock(KSRPSDK::KSRPImageBlock& block) override {
        ++fetched;
        if (m_steps.empty()) return KSRPRes::PROTOCOL_ERROR;
        const Step s = m_steps.front();
        m_steps.pop_front();
        if (s.cancelFirst) m_canceler.cancel();
        if (s.result != KSRPRes::SUCCESS) return s.result;
        block.clear();
        const std::vector<uint8_t> data = Lines(s);
        const auto type = KSRPSDK::KSRPImageBlockDataType::GRAY_BYTES;
        EXPECT_EQ(KSRPRes::SUCCESS, block.init(type, unsigned(data.size()), s.width, s.lines, s.last, type));
        std::copy(data.begin(), data.end(), block.getData());
        return KSRPRes::SUCCESS;
    }
    KSRPRes::E close() override { return KSRPRes::SUCCESS; }

    int fetched = 0;
    bool morePages = false;

private:
    std::deque<Step> m_steps;
    Canceler& m_canceler;
};

class SessionData : public ::testing::Test {
protected:
    // A grey page of `width` pixels and `lines` lines over the script; composition as given.
    void Open(std::deque<Step> steps, uint32_t width, uint32_t lines,
              KSRPSDK::KSRPParamImageComposition::E composition = KSRPSDK::KSRPParamImageComposition::GRAY) {
        job = new ScriptedJob(std::move(steps), canceler);
        session.reset(new Session(canceler, job));
        KSRPSDK::KSRPParameters params;
        params.imageComposition = composition;
        const unsigned long bpl =
            composition == KSRPSDK::KSRPParamImageComposition::RGB ? 3ul * width : width;
        total = bpl * lines;
        ASSERT_EQ(KSRPRes::SUCCESS,
                  session->open(&record, params, new Cutter(bpl, width, 8, 1, 1, 0xFF, false),
                                static_cast<unsigned long>(total)));
    }
    // Reads with the given size until the page ends or a call fails; returns the last result.
    int ReadAll(size_t size, std::vector<uint8_t>& out, int maxCalls = 100000) {
        std::vector<uint8_t> buf(size);
        for (int i = 0; i < maxCalls; ++i) {
            size_t len = 12345;
            const int r = session->get_data(buf.data(), size, len);
            if (r != KSRPRes::SUCCESS) {
                EXPECT_EQ(0u, len);
                return r;
            }
            EXPECT_GT(len, 0u) << "a successful read must move the page on";
            out.insert(out.end(), buf.begin(), buf.begin() + len);
        }
        return KSRPRes::UNKNOWN_ERROR;
    }

    Canceler canceler;
    Common::Net::STCPDeviceInfo record;
    ScriptedJob* job = nullptr;
    std::unique_ptr<Session> session;
    uint64_t total = 0;
};

Step Block(uint32_t width, uint32_t lines, bool last, uint8_t seed) {
    Step s;
    s.width = width;
    s.lines = lines;
    s.last = last;
    s.seed = seed;
    return s;
}

Step Failure(KSRPRes::E result, bool cancelFirst = false) {
    Step s;
    s.result = result;
    s.cancelFirst = cancelFirst;
    return s;
}

TEST_F(SessionData, PagesComeOutWithExactlyTheirByteCountInAnyReadSize) {
    struct Case {
        const char* name;
        std::deque<Step> steps;
        uint32_t lines;
        size_t expectedFiller;
    } cases[] = {
        {"exact", {Block(5, 4, false, 0), Block(5, 4, false, 20), Block(5, 4, true, 40)}, 12, 0},
        {"short: filler completes the page", {Block(5, 4, false, 0), Block(5, 3, true, 20)}, 12, 25},
        {"one line more than the page", {Block(5, 7, false, 0), Block(5, 6, true, 35)}, 12, 0},
    };
    for (const Case& c : cases) {
        for (size_t size : {size_t(1), size_t(7), size_t(1000)}) {
            SCOPED_TRACE(std::string(c.name) + ", read size " + std::to_string(size));
            Open(c.steps, 5, c.lines);
            std::vector<uint8_t> page;
            EXPECT_EQ(ISession::kPageDone, ReadAll(size, page));
            ASSERT_EQ(total, page.size());
            EXPECT_EQ(total, session->deliveredBytes());
            std::vector<uint8_t> expected;
            for (const Step& s : c.steps) {
                const std::vector<uint8_t> l = Lines(s);
                expected.insert(expected.end(), l.begin(), l.end());
            }
            expected.resize(total - c.expectedFiller);
            expected.resize(total, 0xFF);
            EXPECT_EQ(expected, page);
            // Every block of the page was read, the surplus included, and no block beyond its last.
            EXPECT_EQ(int(c.steps.size()), job->fetched);
            size_t len = 99;
            EXPECT_EQ(ISession::kPageDone, session->get_data(page.data(), 10, len));
            EXPECT_EQ(0u, len);
        }
    }
}

TEST_F(SessionData, TheRestOfAPageIsDrainedBeforeTheNextPage) {
    Open({Block(4, 2, false, 0), Block(4, 2, false, 8), Block(4, 2, true, 16), Block(4, 6, true, 0)}, 4, 6);
    job->morePages = true;
    std::vector<uint8_t> buf(3);
    size_t len = 0;
    ASSERT_EQ(KSRPRes::SUCCESS, session->get_data(buf.data(), 3, len));
    EXPECT_EQ(1, job->fetched);
    ASSERT_EQ(KSRPRes::SUCCESS, session->ask_for_next_page());
    EXPECT_EQ(3, job->fetched);
    EXPECT_EQ(0u, session->deliveredBytes());
    // A page the front end never read is read off the link all the same.
    job->morePages = false;
    EXPECT_EQ(KSRPRes::NO_DOCUMENT, session->ask_for_next_page());
    EXPECT_EQ(4, job->fetched);
}

TEST_F(SessionData, ACancelIsReportedAfterTheBytesBeforeItAndEveryByteIsCounted) {
    // The cancel comes while the second block is fetched, after a call has copied the first.
    Open({Block(4, 2, false, 0), Failure(KSRPRes::CANCEL, true)}, 4, 6);
    std::vector<uint8_t> buf(100);
    size_t len = 0;
    ASSERT_EQ(KSRPRes::SUCCESS, session->get_data(buf.data(), buf.size(), len));
    EXPECT_EQ(8u, len);
    EXPECT_EQ(8u, session->deliveredBytes());
    const int fetched = job->fetched;
    for (int i = 0; i < 3; ++i) {
        len = 77;
        EXPECT_EQ(KSRPRes::CANCEL, session->get_data(buf.data(), buf.size(), len));
        EXPECT_EQ(0u, len);
    }
    EXPECT_EQ(fetched, job->fetched) << "a cancelled read asks the device for nothing more";
    EXPECT_EQ(8u, session->deliveredBytes());
}

TEST_F(SessionData, AFailureAfterSomeBytesComesOnTheNextCallAndStays) {
    Open({Block(4, 2, false, 0), Failure(KSRPRes::DEVICE_IO_ERROR)}, 4, 6);
    std::vector<uint8_t> buf(100);
    size_t len = 0;
    ASSERT_EQ(KSRPRes::SUCCESS, session->get_data(buf.data(), buf.size(), len));
    EXPECT_EQ(8u, len);
    EXPECT_EQ(KSRPRes::DEVICE_IO_ERROR, session->get_data(buf.data(), buf.size(), len));
    EXPECT_EQ(KSRPRes::DEVICE_IO_ERROR, session->get_data(buf.data(), buf.size(), len));
    EXPECT_EQ(2, job->fetched);
    EXPECT_EQ(8u, session->deliveredBytes());
}

TEST_F(SessionData, ABlockShorterThanItsLinesIsRefused) {
    // A colour job whose scanner sends grey lines: three bytes a pixel would run past the block.
    Open({Block(64, 4, true, 0)}, 64, 4, KSRPSDK::KSRPParamImageComposition::RGB);
    std::vector<uint8_t> page;
    EXPECT_EQ(KSRPRes::PROTOCOL_ERROR, ReadAll(4096, page));
    EXPECT_TRUE(page.empty());
}

}  // namespace
