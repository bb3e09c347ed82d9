// queryNextPage: without OBJECT POSITION, with the start wait before further pages, and a cancel by
// the application during that wait.
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace sessiontest {
namespace {

typedef KSRPParamImageComposition PC;
typedef KSRPParamSourceType PS;

class NextPage : public SessionFixture {
protected:
    // The commands after the last READ IMAGE.
    std::vector<std::string> AfterThePage() const {
        const std::vector<std::string> all = Commands();
        size_t last = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == "READ IMAGE") last = i + 1;
        return std::vector<std::string>(all.begin() + last, all.end());
    }
    static KSRPParameters WithAnotherPageStart(PS::E source) {
        KSRPParameters p = Params(PC::GRAY, source);
        p.anotherPageStart = true;
        p.startFromScannerTimeout = 2;
        return p;
    }
};

TEST_F(NextPage, WithoutObjectPositionThereIsNoFurtherPage) {
    Start();
    KSRPParameters p = Params(PC::GRAY);
    p.useObjectPosition = false;
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(p));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    bool more = true;
    EXPECT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
    EXPECT_FALSE(more);
    EXPECT_TRUE(AfterThePage().empty());
}

TEST_F(NextPage, AnEmptyFeederWaitsForTheStartButtonAndTriesAgain) {
    // The second OBJECT POSITION (the first after a page) finds the feeder empty for a moment.
    Start("compressions = 0x01\nsupport_another_page = 1\nfault OBJECT_POSITION #2 state=NO_DOCUMENT");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(WithAnotherPageStart(PS::ADF)));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    bool more = false;
    EXPECT_EQ(KSRPRes::SUCCESS, session->queryNextPage(more));
    EXPECT_TRUE(more);
    EXPECT_EQ(std::vector<std::string>({"OBJECT POSITION", "CHECK START EVENT", "OBJECT POSITION"}),
              AfterThePage());
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    EXPECT_EQ(SentRows(1), page.rows);
}

TEST_F(NextPage, TheFlatbedWaitsFirstAndReportsWhatPositioningGives) {
    Start("support_another_page = 1");
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(WithAnotherPageStart(PS::FLATBED)));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    bool more = false;
    // One page per window on the flatbed: the wait succeeds, positioning finds no page.
    EXPECT_EQ(KSRPRes::NO_DOCUMENT, session->queryNextPage(more));
    EXPECT_TRUE(more);
    EXPECT_EQ(std::vector<std::string>({"CHECK START EVENT", "OBJECT POSITION"}), AfterThePage());
}

TEST_F(NextPage, ACancelDuringTheWaitClosesTheJob) {
    Start("support_another_page = 1\nstart_button_polls = -1");
    // The first page is started by the host.
    hostStart.answers = {0};
    ASSERT_EQ(KSRPRes::SUCCESS, session->open(WithAnotherPageStart(PS::FLATBED)));
    Page page;
    ASSERT_EQ(KSRPRes::SUCCESS, ReadPage(page));
    hostStart.answers = {2, 1};
    bool more = true;
    EXPECT_EQ(KSRPRes::CANCEL, session->queryNextPage(more));
    EXPECT_FALSE(session->isOpened());
    EXPECT_EQ(std::vector<std::string>({"CHECK START EVENT", "ABORT", "RELEASE"}), AfterThePage());
    EXPECT_EQ(KSRPRes::INVALID_PARAMETER, session->close());
}

}  // namespace
}  // namespace sessiontest
