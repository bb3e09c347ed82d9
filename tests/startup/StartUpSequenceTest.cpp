// The start-up order and the undoing of a failed start, over stand-in facilities that record what
// happens to them in the same log file as the framework's own lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/SCountedInitializer.h"
#include "Cmn/Base/SLogger.h"
#include "Cmn/Common/Inner/SFrameworkStartUp.h"
#include "LogEvents.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using Common::Inner::CountedFacility;
using Common::Inner::SFrameworkFacilities;

namespace {

// Indexed by the N of StandIn, so a name's place here must match its place in kStandIns.
const char* const kNames[] = {"crypto", "sockets", "snmp", "usb"};

void Record(const std::string& event) {
    const Logger::SLogger logger = Logger::SLogger::GetInstance("standin");
    logger.formattedLog(2, __FILE__, "Record", __LINE__, "%ts", event.c_str());
}

// Each N makes a separate type with its own static counter and works flag, so the facilities are
// counted and made to fail one by one. DoInitialize records its line before it returns works, so a
// start that fails still shows up in the log.
template <int N>
struct StandIn {
    static uint32_t counter;
    static bool works;
    static bool DoInitialize() {
        Record(std::string("start ") + kNames[N]);
        return works;
    }
    static void DoDeinitialize() { Record(std::string("stop ") + kNames[N]); }
    // Returned by reference, so the counter itself can be changed through it.
    static uint32_t& DoGetCounter() { return counter; }
};
template <int N>
uint32_t StandIn<N>::counter = 0;
template <int N>
bool StandIn<N>::works = true;

// The order here is the start order the tests expect; stopping runs from the last entry to the
// first.
const SFrameworkFacilities kStandIns = {CountedFacility<StandIn<0>>(), CountedFacility<StandIn<1>>(),
                                        CountedFacility<StandIn<2>>(), CountedFacility<StandIn<3>>()};

// The framework's own unit, over the stand-ins.
struct StandInFramework {
    static uint32_t counter;
    static bool DoInitialize() { return Common::Inner::StartFramework(kStandIns); }
    static void DoDeinitialize() { Common::Inner::StopFramework(kStandIns); }
    static uint32_t& DoGetCounter() { return counter; }
};
uint32_t StandInFramework::counter = 0;
typedef SCountedInitializer<StandInFramework> Framework;

std::vector<uint32_t> Counters() {
    return {StandInFramework::counter, StandIn<0>::counter, StandIn<1>::counter, StandIn<2>::counter,
            StandIn<3>::counter};
}

const std::string kBanner = "INFO|KF_CMN|DoInitialize|-------KestrinFramework v1.30.128-------";

class StartUpSequence : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        restart("log.txt");
    }

    // A fresh log file and every unit down and working.
    void restart(const std::string& logName) {
        m_logName = logName;
        Logger::SLogger::Configure(
            TKFString<char>(writeConfig("TRACE", "", logName + ".cfg", logName).c_str()));
        // The statics outlive a test, so they are reset here, and directly rather than through
        // Deinitialize, which could record stop lines in the new log.
        StandInFramework::counter = 0;
        StandIn<0>::counter = StandIn<1>::counter = StandIn<2>::counter = StandIn<3>::counter = 0;
        StandIn<0>::works = StandIn<1>::works = StandIn<2>::works = StandIn<3>::works = true;
    }

    // The whole log, shortened.
    std::vector<std::string> events() {
        std::vector<std::string> result;
        for (const std::string& line : logLines(m_logName)) result.push_back(WithoutFileAndLine(line));
        return result;
    }
    // The shortened form of a line written by Record, as events() returns it.
    static std::string unit(const std::string& what) { return "INFO|standin|Record|" + what; }

    std::string m_logName;
};

TEST_F(StartUpSequence, BannerThenTheFacilitiesInOrderOnce) {
    EXPECT_TRUE(Framework::Initialize());
    const std::vector<std::string> started = {kBanner, unit("start crypto"), unit("start sockets"),
                                              unit("start snmp"), unit("start usb")};
    EXPECT_EQ(events(), started);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));

    EXPECT_TRUE(Framework::Initialize());
    // The second start only raises the framework's counter from 1 to 2, so the log keeps its five
    // lines.
    EXPECT_EQ(events(), started);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{2, 1, 1, 1, 1}));

    Framework::Deinitialize();
    // The counter falls from 2 to 1 and nothing stops; the next call takes it to 0 and stops all
    // four.
    EXPECT_EQ(events(), started);
    Framework::Deinitialize();
    std::vector<std::string> stopped = started;
    for (const char* name : {"usb", "snmp", "sockets", "crypto"})
        stopped.push_back(unit(std::string("stop ") + name));
    EXPECT_EQ(events(), stopped);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));

    // One call more than there were starts: it must neither stop anything again nor upset the
    // count, or the start below would not be a real one.
    Framework::Deinitialize();
    EXPECT_EQ(events(), stopped);

    // Down completely: the next start is a real one, banner included.
    EXPECT_TRUE(Framework::Initialize());
    // Five lines more: the banner and four starts. The log held nine before, so the new banner is
    // at index 9.
    EXPECT_EQ(events().size(), stopped.size() + 5);
    EXPECT_EQ(events()[stopped.size()], kBanner);
    Framework::Deinitialize();
}

void SetWorks(int facility, bool works) {
    bool* const flags[] = {&StandIn<0>::works, &StandIn<1>::works, &StandIn<2>::works, &StandIn<3>::works};
    *flags[facility] = works;
}

// The failing facility has a start line but no stop line, since only those that came up are
// undone. With facility 2 failing, snmp records its start, the error is logged, then sockets and
// crypto stop in that order.
TEST_F(StartUpSequence, AFailedFacilityStopsTheStartedOnesInReverse) {
    const struct {
        int failing;
        std::vector<std::string> log;
    } cases[] = {
        {0,
         {kBanner, unit("start crypto"),
          "ERROR|KF_CMN|DoInitialize|SInit::DoInitialize: unable to initialize CrAL system"}},
        {1,
         {kBanner, unit("start crypto"), unit("start sockets"),
          "TRACE|KF_CMN|DoInitialize|[ERROR] SInit::DoInitialize: unable to initialize socket system",
          unit("stop crypto")}},
        {2,
         {kBanner, unit("start crypto"), unit("start sockets"), unit("start snmp"),
          "TRACE|KF_CMN|DoInitialize|[ERROR] SInit::DoInitialize: unable to initialize SNMP2",
          unit("stop sockets"), unit("stop crypto")}},
        {3,
         {kBanner, unit("start crypto"), unit("start sockets"), unit("start snmp"), unit("start usb"),
          "TRACE|KF_CMN|DoInitialize|[ERROR] SInit::DoInitialize: unable to initialize usb",
          unit("stop snmp"), unit("stop sockets"), unit("stop crypto")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("failing facility " + std::to_string(c.failing));
        // A log file for each case keeps the lines of earlier cases out of the comparison.
        restart("case" + std::to_string(c.failing) + ".txt");
        SetWorks(c.failing, false);

        EXPECT_FALSE(Framework::Initialize());
        EXPECT_EQ(events(), c.log);
        // The first zero is the framework's own counter: a failed start does not count as one.
        EXPECT_EQ(Counters(), (std::vector<uint32_t>{0, 0, 0, 0, 0}));

        // Nothing is left half up: once the facility works, the next start is a full one.
        SetWorks(c.failing, true);
        EXPECT_TRUE(Framework::Initialize());
        EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 1, 1, 1, 1}));
        Framework::Deinitialize();
    }
}

// A facility that someone else started before stays up when a later one fails.
TEST_F(StartUpSequence, UndoingLeavesAnEarlierStartAlone) {
    // Brings the sockets' counter to 1 before the framework starts. The framework's start then
    // makes it 2 without a second start line, and the undoing brings it back to 1 without a stop
    // line.
    ASSERT_TRUE(SCountedInitializer<StandIn<1>>::Initialize());
    StandIn<2>::works = false;

    EXPECT_FALSE(Framework::Initialize());
    // The sockets line stands before the banner because it comes from the test's own start.
    EXPECT_EQ(events(),
              (std::vector<std::string>{
                  unit("start sockets"), kBanner, unit("start crypto"), unit("start snmp"),
                  "TRACE|KF_CMN|DoInitialize|[ERROR] SInit::DoInitialize: unable to initialize SNMP2",
                  unit("stop crypto")}));
    // The third entry is the sockets' counter, still holding the start made by the test.
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{0, 0, 1, 0, 0}));
    SCountedInitializer<StandIn<1>>::Deinitialize();
}

}  // namespace
