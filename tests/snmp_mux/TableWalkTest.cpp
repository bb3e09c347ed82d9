/*
 * Drives SSNMPSimpleTableWalk step by step without a network and checks the rows, the errors and
 * the OIDs it wants next. startRequest fills the ask list, and processResponse takes the answer to
 * that list, reports to the callback and rewrites the list for the next step; an empty list means
 * the walk is over. Some tests go through Walk, where a MiniMib plays the agent until the list is
 * empty. Others hand-write the bindings, to show the walk a missing or extra binding, an answer
 * that goes backwards or a table without end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPTableWalk.h"
#include "snmp_mux/MuxTestSupport.h"

using namespace MuxTest;

namespace {

// Rows as "index:col=value,col=value" with the columns' last sub-identifiers.
class WalkRecorder : public SSNMPTableWalk::SCallback {
public:
    // The row arrives as a map from column OID to value and holds only the columns that have this
    // row, so a hole shows as a missing "col=" part. For example index 30.2 with value c in the
    // column ending in 6 becomes "30.2:6=c". Returning true tells the walk to stop.
    bool onRow(const SSNMPOid& rowIndex, const std::map<SSNMPOid, SSNMPValue>& row) override {
        std::string text = T(rowIndex) + ":";
        bool first = true;
        for (const auto& entry : row) {
            text += (first ? "" : ",") + std::to_string(entry.first[entry.first.length() - 1]) + "=" +
                    entry.second.toString().c_str();
            first = false;
        }
        rows.push_back(text);
        // The row is stored before this test, so stopAfter 1 still records one row. Zero means the
        // recorder lets the walk go on.
        return stopAfter != 0 && rows.size() >= stopAfter;
    }
    // Counted rather than flagged, so that a second call for the same walk would fail the tests.
    void onFinish() override { ++finishes; }
    void onError(const SSNMPOid& oid) override { errors.push_back(T(oid)); }

    std::vector<std::string> rows;
    int finishes = 0;
    std::vector<std::string> errors;
    size_t stopAfter = 0;
};

// What one walk produced, copied out of the recorder so that the checks can run after the walk and
// its callback are gone.
struct Walked {
    std::vector<std::string> rows;
    int finishes;
    std::vector<std::string> errors;
    int steps;                                    // GETNEXT exchanges
    std::vector<std::vector<std::string>> asked;  // the OIDs of each exchange
};

// Walks `mib` to the end, as a multiplexor would with an agent.
Walked Walk(const MiniMib& mib, const std::vector<std::string>& columns, unsigned int maxRows = 0,
            const std::string& start = "", const std::string& end = "", size_t stopAfter = 0) {
    SSNMPSimpleTableWalk walk;
    WalkRecorder recorder;
    recorder.stopAfter = stopAfter;
    std::vector<SSNMPOid> ask;
    // The start and end are row indexes relative to a column, such as "4", not full OIDs. An empty
    // string is passed on as an empty OID, which sets no bound on that side.
    walk.startRequest(Oids(columns), ask, maxRows, start.empty() ? SSNMPOid() : O(start),
                      end.empty() ? SSNMPOid() : O(end));
    Walked out{{}, 0, {}, 0, {}};
    // The step bound only keeps a walk that does not empty its list from hanging the test.
    while (!ask.empty() && out.steps < 100000) {
        // Taken before processResponse, which overwrites the list with the OIDs of the next step.
        out.asked.push_back(Texts(ask));
        const SSNMPVarBindList answer = mib.answer(ask);
        ++out.steps;
        walk.processResponse(answer.begin(), answer.end(), recorder, ask);
    }
    out.rows = recorder.rows;
    out.finishes = recorder.finishes;
    out.errors = recorder.errors;
    return out;
}

const char* const kPhys = "1.3.6.1.2.1.2.2.1.6";
const char* const kType = "1.3.6.1.2.1.2.2.1.3";

// One MIB, the arguments of the walk over it, and the expected outcome. The steps include the last
// exchange, which may bring no row and only show that the columns have ended.
struct WalkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> objects;
    std::vector<std::string> columns;
    unsigned int maxRows;
    std::string start, end;
    size_t stopAfter;
    std::vector<std::string> rows;
    int steps;
};

TEST(TableWalk, WalksTablesToTheirEnd) {
    const std::string p = kPhys, t = kType;
    // How steps come about, with holes in both columns: the first answer gives t.1 and p.1, row 1.
    // The second gives t.2 and p.3; row 2 is the smaller, so only t2 is reported and p.1 is asked
    // again. The third ends the first column and gives p.3, row 3. The fourth finds the end. A row
    // limit needs no such last exchange: 5 rows take 5 steps. With end index 4, row 5 is still
    // reported and then ends the walk. Start index 2 gives row 3 first, because GETNEXT returns
    // what follows the OID asked.
    const std::vector<WalkCase> cases = {
        {"empty table, next column follows",
         {{t + ".1", "x"}, {"1.3.6.1.2.1.2.2.1.7.1", "up"}},
         {kPhys},
         0,
         "",
         "",
         0,
         {},
         1},
        {"one row, then the end of the MIB", {{p + ".1", "a"}}, {kPhys}, 0, "", "", 0, {"1:6=a"}, 2},
        {"rows with gaps in their indexes",
         {{p + ".1", "a"}, {p + ".7", "b"}, {p + ".30.2", "c"}, {"1.3.6.1.2.1.2.2.1.7.1", "up"}},
         {kPhys},
         0,
         "",
         "",
         0,
         {"1:6=a", "7:6=b", "30.2:6=c"},
         4},
        {"two columns with holes in both",
         {{t + ".1", "t1"}, {t + ".2", "t2"}, {p + ".1", "a"}, {p + ".3", "c"}},
         {kType, kPhys},
         0,
         "",
         "",
         0,
         {"1:3=t1,6=a", "2:3=t2", "3:6=c"},
         4},
        {"a column ends before the other",
         {{t + ".1", "t1"}, {p + ".1", "a"}, {p + ".2", "b"}, {p + ".3", "c"}},
         {kType, kPhys},
         0,
         "",
         "",
         0,
         {"1:3=t1,6=a", "2:6=b", "3:6=c"},
         4},
        {"row limit 5 of 8",
         {{p + ".1", "1"},
          {p + ".2", "2"},
          {p + ".3", "3"},
          {p + ".4", "4"},
          {p + ".5", "5"},
          {p + ".6", "6"},
          {p + ".7", "7"},
          {p + ".8", "8"}},
         {kPhys},
         5,
         "",
         "",
         0,
         {"1:6=1", "2:6=2", "3:6=3", "4:6=4", "5:6=5"},
         5},
        {"end index 4 on rows 1, 2, 5",
         {{p + ".1", "1"}, {p + ".2", "2"}, {p + ".5", "5"}, {p + ".6", "6"}},
         {kPhys},
         0,
         "",
         "4",
         0,
         {"1:6=1", "2:6=2", "5:6=5"},
         3},
        {"start index 2",
         {{p + ".1", "1"}, {p + ".2", "2"}, {p + ".3", "3"}},
         {kPhys},
         0,
         "2",
         "",
         0,
         {"3:6=3"},
         2},
        {"the owner stops at the first row",
         {{p + ".1", "1"}, {p + ".2", "2"}},
         {kPhys},
         0,
         "",
         "",
         1,
         {"1:6=1"},
         1},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        MiniMib mib;
        for (const auto& object : c.objects) mib.set(object.first, Str(object.second));
        const Walked walked = Walk(mib, c.columns, c.maxRows, c.start, c.end, c.stopAfter);
        EXPECT_EQ(walked.rows, c.rows);
        EXPECT_EQ(walked.steps, c.steps);
        // The end of the table, the row limit, the end index and the owner's stop all finish the
        // same way, with a single onFinish and no error.
        EXPECT_EQ(walked.finishes, 1);
        EXPECT_TRUE(walked.errors.empty());
    }
}

// Rows are delivered in index order across columns. The first column has only row 3 and the second
// has rows 2 and 3, so t.3 comes back in the first answer but must wait until row 2 has been
// reported.
TEST(TableWalk, AsksTheColumnThenFollowsEachRowAndLetsLaggingColumnsCatchUp) {
    MiniMib mib;
    mib.set(std::string(kType) + ".3", Str("t3"));
    mib.set(std::string(kPhys) + ".2", Str("a"));
    mib.set(std::string(kPhys) + ".3", Str("b"));
    const Walked walked = Walk(mib, {kType, kPhys}, 0, "", "");
    // The first two exchanges bring rows 2 and 3; the third asks past row 3 and finds both columns
    // at their end.
    ASSERT_GE(walked.asked.size(), 3u);
    EXPECT_EQ(walked.asked[0], (std::vector<std::string>{kType, kPhys}));
    // Row 2 came from the second column only: the first asks its OID again.
    EXPECT_EQ(walked.asked[1], (std::vector<std::string>{kType, std::string(kPhys) + ".2"}));
    EXPECT_EQ(walked.rows, (std::vector<std::string>{"2:6=a", "3:3=t3,6=b"}));
}

TEST(TableWalk, ExceptionsEndTheirColumnAndExtraBindingsAreIgnored) {
    SSNMPSimpleTableWalk walk;
    WalkRecorder recorder;
    std::vector<SSNMPOid> ask;
    walk.startRequest(Oids({kType, kPhys}), ask, 0, SSNMPOid(), SSNMPOid());
    const std::string p = kPhys;
    // Two OIDs were asked and three bindings come back. The first column ends on its exception
    // value, and p.2 must not become a second row although it lies in a walked column.
    SSNMPVarBindList answer = List(
        {{O(kType), SSNMPValue::CreateEndOfMIBView()}, {O(p + ".1"), Str("a")}, {O(p + ".2"), Str("extra")}});
    walk.processResponse(answer.begin(), answer.end(), recorder, ask);
    EXPECT_EQ(recorder.rows, (std::vector<std::string>{"1:6=a"}));
    EXPECT_EQ(Texts(ask), (std::vector<std::string>{p + ".1"}));

    // Fewer bindings than columns: the columns without one are dropped.
    walk.startRequest(Oids({kType, kPhys}), ask, 0, SSNMPOid(), SSNMPOid());
    answer = List({{O(std::string(kType) + ".4"), Str("t")}});
    walk.processResponse(answer.begin(), answer.end(), recorder, ask);
    // The recorder still holds the row of the first walk, so only the last one belongs to this
    // walk.
    EXPECT_EQ(recorder.rows.back(), "4:3=t");
    EXPECT_EQ(Texts(ask), (std::vector<std::string>{std::string(kType) + ".4"}));
    // Losing a column does not finish a walk while another column is still being asked.
    EXPECT_EQ(recorder.finishes, 0);
}

// An agent that does not move forward would have the walk ask the same rows for ever.
TEST(TableWalk, AnAnswerThatDoesNotFollowTheOidAskedStopsTheWalkWithAnError) {
    const std::string p = kPhys;
    struct Case {
        const char* name;
        std::string answered;  // to the second step, which asks p.5
    };
    // None of the three OIDs sorts after p.5: one is equal, one is an earlier row, and the column
    // is a prefix of p.5 and so comes before it.
    for (const Case& c : std::vector<Case>{
             {"the same OID", p + ".5"}, {"an earlier OID", p + ".2"}, {"the column itself", p}}) {
        SCOPED_TRACE(c.name);
        SSNMPSimpleTableWalk walk;
        WalkRecorder recorder;
        std::vector<SSNMPOid> ask;
        walk.startRequest(Oids({kPhys}), ask, 0, SSNMPOid(), SSNMPOid());
        SSNMPVarBindList answer = List({{O(p + ".5"), Str("a")}});
        walk.processResponse(answer.begin(), answer.end(), recorder, ask);
        // The second answer is a step backwards only if p.5 is what was asked, so the test stops
        // here otherwise.
        ASSERT_EQ(Texts(ask), (std::vector<std::string>{p + ".5"}));
        answer = List({{O(c.answered), Str("b")}});
        walk.processResponse(answer.begin(), answer.end(), recorder, ask);
        EXPECT_TRUE(ask.empty());
        EXPECT_EQ(recorder.rows.size(), 1u);
        // The error names the OID asked, not the one answered. It takes the place of onFinish, and
        // the bad answer adds no row.
        EXPECT_EQ(recorder.errors, (std::vector<std::string>{p + ".5"}));
        EXPECT_EQ(recorder.finishes, 0);
    }
}

TEST(TableWalk, ATableWithoutEndStopsAtTheRowBound) {
    // Each answer is the next row, for ever.
    SSNMPSimpleTableWalk walk;
    WalkRecorder recorder;
    std::vector<SSNMPOid> ask;
    walk.startRequest(Oids({kPhys}), ask, 0, SSNMPOid(), SSNMPOid());
    unsigned int steps = 0;
    // Twice the expected number of steps, so that a walk without its bound fails the check below
    // instead of running for ever.
    while (!ask.empty() && steps < 2 * SSNMPSimpleTableWalk::kMaxRowsWithoutLimit) {
        // Joins the column and the row number: step 0 answers with row 1, step 1 with row 2. Each
        // answer follows the OID asked, so the check for answers that do not move forward cannot
        // be what ends this walk.
        SSNMPOid next = O(kPhys) + O(std::to_string(steps + 1));
        const SSNMPVarBindList answer = List({{next, SSNMPValue::FromInt32(1)}});
        walk.processResponse(answer.begin(), answer.end(), recorder, ask);
        ++steps;
    }
    // The caller gave 0, no row limit, yet the walk keeps a bound of its own.
    EXPECT_EQ(steps, SSNMPSimpleTableWalk::kMaxRowsWithoutLimit);
    EXPECT_EQ(recorder.rows.size(), SSNMPSimpleTableWalk::kMaxRowsWithoutLimit);
    // Reaching that bound is an error, whereas reaching a limit set by the caller is a normal
    // finish. The owner can thus tell a table that was cut off from a complete one.
    EXPECT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.finishes, 0);
}

}  // namespace
