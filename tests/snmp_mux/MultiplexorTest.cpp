#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "snmp_mux/MuxTestSupport.h"

using namespace MuxTest;

namespace {

std::vector<std::string> Seq(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(prefix + "." + std::to_string(i));
    return out;
}

// Each OID answered with itself and a text naming it.
Binding Named(const SSNMPOid& oid) {
    return Binding(oid, Str("v" + T(oid)));
}

TEST(Multiplexor, PacksRequestsIntoOneGetAndOneGetNextPduAndCutsTheReplyBack) {
    SSNMPRequestMultiplexor mux;
    std::vector<SSNMPPDU> pdus;
    mux.startRequests(pdus);
    EXPECT_TRUE(pdus.empty());
    EXPECT_TRUE(mux.isFinished());

    Recorder a, b, g;
    mux.addGetNextRequest(Oids({"1.1", "1.2", "1.3"}), a);
    mux.addGetNextRequest(Oids({}), a);  // adds nothing
    mux.addGetRequest(Oids({"3.1"}), g);
    mux.addGetNextRequest(Oids({"2.1"}), b);
    mux.startRequests(pdus);
    ASSERT_EQ(pdus.size(), 2u);
    EXPECT_EQ(pdus[0].getType(), SSNMPPDU::TypeGet);
    EXPECT_EQ(PduOids(pdus[0]), (std::vector<std::string>{"3.1"}));
    EXPECT_EQ(pdus[1].getType(), SSNMPPDU::TypeGetNext);
    EXPECT_EQ(PduOids(pdus[1]), (std::vector<std::string>{"1.1", "1.2", "1.3", "2.1"}));
    EXPECT_FALSE(mux.isFinished());

    // A fifth binding is ignored.
    std::vector<Binding> answer = {Named(O("1.1.0")), Named(O("1.2.0")), Named(O("1.3.0")), Named(O("2.1.0")),
                                   Named(O("9.9"))};
    std::vector<SSNMPPDU> next;
    mux.processResponse(Reply(pdus[1].getRequestId(), answer), next);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(a.dataOids(), (std::vector<std::vector<std::string>>{{"1.1.0", "1.2.0", "1.3.0"}}));
    EXPECT_EQ(b.dataOids(), (std::vector<std::vector<std::string>>{{"2.1.0"}}));
    EXPECT_FALSE(mux.isFinished());

    // The same reply again, and a cancel of an id that is not outstanding, change nothing.
    mux.processResponse(Reply(pdus[1].getRequestId(), answer), next);
    mux.cancelRequest(pdus[1].getRequestId());
    EXPECT_EQ(a.data.size(), 1u);
    mux.cancelRequest(pdus[0].getRequestId());
    EXPECT_TRUE(mux.isFinished());
    mux.processResponse(Reply(pdus[0].getRequestId(), {Named(O("3.1"))}), next);
    EXPECT_TRUE(g.data.empty());
    EXPECT_FALSE(mux.hasFailed());
}

TEST(Multiplexor, AnErrorNamingOneBindingGoesToItsOwnerOnlyAndTheOthersAreAskedAgain) {
    SSNMPRequestMultiplexor mux;
    Recorder a, b;
    mux.addGetNextRequest(Oids({"1.1", "1.2", "1.3"}), a);
    mux.addGetNextRequest(Oids({"2.1"}), b);
    std::vector<SSNMPPDU> pdus, next;
    mux.startRequests(pdus);
    ASSERT_EQ(pdus.size(), 1u);
    mux.processResponse(Reply(pdus[0].getRequestId(), {}, SNMP_ERR_NOSUCHNAME, 3), next);
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].status, SSNMPPDU::NoSuchName);
    EXPECT_EQ(a.errors[0].oid, "1.3");
    EXPECT_TRUE(b.errors.empty());
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].getType(), SSNMPPDU::TypeGetNext);
    EXPECT_EQ(PduOids(next[0]), (std::vector<std::string>{"2.1"}));
    EXPECT_FALSE(mux.hasFailed());
}

// An SNMPv1 agent answers noSuchName for every object it lacks, one at a time: the other requests
// are asked again each time, however often, and get their data in the end.
TEST(Multiplexor, ErrorsWithAnOwnerNeverExhaustTheOtherRequests) {
    MiniMib mib;
    mib.set("1.3.6.1.2.1.43.5.1.1.1.1", SSNMPValue::FromInt32(1));
    const std::vector<std::string> missing = Seq("9.9", 6);
    Recorder printer;
    // Names the first missing OID of each request it gets.
    const auto agent = [&](const SSNMPPDU& request) {
        const std::vector<std::string> asked = PduOids(request);
        for (size_t k = 0; k < asked.size(); ++k)
            if (asked[k].rfind("9.9", 0) == 0)
                return Reply(request.getRequestId(), {}, SNMP_ERR_NOSUCHNAME, long(k + 1));
        return mib.reply(request);
    };
    // The handler drops each named OID and asks for the rest, as the get-next handler does.
    struct Requeue : Recorder {
        void onError(SSNMPRequestMultiplexor& m, SSNMPPDU::ErrorStatus s, const SSNMPOid& oid) override {
            Recorder::onError(m, s, oid);
            for (auto it = left.begin(); it != left.end(); ++it)
                if (*it == oid) {
                    left.erase(it);
                    m.addGetNextRequest(left, *this);
                    return;
                }
        }
        std::vector<SSNMPOid> left;
    } requeue;
    requeue.left = Oids(missing);
    SSNMPRequestMultiplexor mux;
    mux.addGetNextRequest(Oids({"1.3.6.1.2.1.43"}), printer);
    mux.addGetNextRequest(requeue.left, requeue);
    const std::vector<SSNMPPDU> sent = Drive(mux, agent);
    EXPECT_EQ(sent.size(), 7u);
    EXPECT_EQ(requeue.errors.size(), 6u);
    ASSERT_EQ(printer.data.size(), 1u);
    EXPECT_EQ(T(printer.data[0][0].first), "1.3.6.1.2.1.43.5.1.1.1.1");
    EXPECT_TRUE(printer.errors.empty());
    EXPECT_FALSE(mux.hasFailed());
}

// genErr with no index, or an index past the PDU: nothing changes between tries, so each request
// goes out at most three times and then its owner hears the error.
TEST(Multiplexor, AnAgentRefusingEveryPduEndsTheExchangeAfterThreeSendsOfEachRequest) {
    for (const long index : {0L, 99L}) {
        SCOPED_TRACE(index);
        SSNMPRequestMultiplexor mux;
        Recorder a, b;
        TableRecorder table;
        mux.addGetNextRequest(Oids({"1.1", "1.2"}), a);
        mux.addGetRequest(Oids({"3.1"}), b);
        mux.addTableRequest(Oids({"1.3.6.1.2.1.2.2.1.6"}), table, 5, SSNMPOid(), SSNMPOid());
        std::map<std::string, int> sends;
        const std::vector<SSNMPPDU> sent = Drive(mux, [&](const SSNMPPDU& request) {
            for (const std::string& oid : PduOids(request)) ++sends[oid];
            return Reply(request.getRequestId(), {}, SNMP_ERR_GENERR, index);
        });
        EXPECT_EQ(sent.size(), 6u);  // three GET and three GETNEXT PDUs
        for (const auto& entry : sends) EXPECT_EQ(entry.second, 3) << entry.first;
        ASSERT_EQ(a.errors.size(), 1u);
        EXPECT_EQ(a.errors[0].status, SSNMPPDU::GenErr);
        EXPECT_EQ(a.errors[0].oid, "1.1");
        EXPECT_EQ(b.errors.size(), 1u);
        ASSERT_EQ(table.finishes.size(), 1u);
        EXPECT_EQ(table.finishes[0].first, SSNMPPDU::GenErr);
        EXPECT_TRUE(mux.isFinished());
        EXPECT_TRUE(mux.hasFailed());
    }
}

// A reply with fewer bindings than asked: the requests it leaves without bindings hear an error,
// the host is marked failed, and what another exchange queued still goes out.
TEST(Multiplexor, AShortReplyFailsTheRequestsLeftWithoutBindings) {
    SSNMPRequestMultiplexor mux;
    TableRecorder table;
    Recorder a, b;
    mux.addTableRequest(Oids({"1.3.6.1.2.1.2.2.1.6"}), table, 0, SSNMPOid(), SSNMPOid());
    mux.addGetNextRequest(Oids({"1.1", "1.2"}), a);
    mux.addGetNextRequest(Oids({"2.1"}), b);
    std::vector<SSNMPPDU> pdus, next;
    mux.startRequests(pdus);
    ASSERT_EQ(pdus.size(), 1u);
    ASSERT_EQ(PduOids(pdus[0]).size(), 4u);
    mux.processResponse(
        Reply(pdus[0].getRequestId(), {{O("1.3.6.1.2.1.2.2.1.6.1"), Str("mac")}, Named(O("1.1.0"))}), next);
    EXPECT_EQ(table.rows.size(), 1u);
    EXPECT_TRUE(a.data.empty());
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].status, SSNMPPDU::UnknownError);
    EXPECT_EQ(a.errors[0].oid, "1.1");
    ASSERT_EQ(b.errors.size(), 1u);
    EXPECT_EQ(b.errors[0].oid, "2.1");
    EXPECT_TRUE(mux.hasFailed());
    // The walk's next row is still asked.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(PduOids(next[0]), (std::vector<std::string>{"1.3.6.1.2.1.2.2.1.6.1"}));
}

struct SplitCase {
    std::vector<int> sizes;                       // OIDs per request
    int maxBindings;                              // the agent's limit
    std::vector<std::vector<std::string>> first;  // the two halves of the first split
};

// tooBig is answered by halving, again and again where needed; every request receives its bindings
// once, whole and in the order of its OIDs, whichever reply comes first.
TEST(Multiplexor, TooBigRepliesAreHalvedUntilTheyFitAndEachRequestGetsItsBindingsInOrder) {
    const std::vector<SplitCase> cases = {
        {{2, 3}, 3, {{"1.1", "1.2"}, {"2.1", "2.2", "2.3"}}},
        {{5}, 3, {{"1.1", "1.2"}, {"1.3", "1.4", "1.5"}}},
        {{1, 4}, 3, {{"1.1", "2.1"}, {"2.2", "2.3", "2.4"}}},
        {{5}, 1, {{"1.1", "1.2"}, {"1.3", "1.4", "1.5"}}},
        {{3, 1, 4}, 2, {{"1.1", "1.2", "1.3", "2.1"}, {"3.1", "3.2", "3.3", "3.4"}}},
    };
    for (const bool lastFirst : {false, true}) {
        for (const SplitCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "limit " << c.maxBindings << ", requests " << c.sizes.size()
                                              << (lastFirst ? ", later replies first" : ""));
            SSNMPRequestMultiplexor mux;
            std::vector<Recorder> owners(c.sizes.size());
            for (size_t r = 0; r < c.sizes.size(); ++r)
                mux.addGetNextRequest(Oids(Seq(std::to_string(r + 1), c.sizes[r])), owners[r]);
            std::vector<SSNMPPDU> pending, next, sent;
            mux.startRequests(pending);
            while (!pending.empty() && sent.size() < 100) {
                const SSNMPPDU request = lastFirst ? pending.back() : pending.front();
                pending.erase(lastFirst ? pending.end() - 1 : pending.begin());
                sent.push_back(request);
                const SSNMPPDU reply = static_cast<int>(PduOids(request).size()) > c.maxBindings
                                           ? Reply(request.getRequestId(), {}, SNMP_ERR_TOOBIG, 0)
                                           : Echo(request, Named);
                mux.processResponse(reply, next);
                pending.insert(pending.end(), next.begin(), next.end());
            }
            ASSERT_GE(sent.size(), 3u);
            EXPECT_EQ(PduOids(sent[1]), c.first[lastFirst ? 1 : 0]);
            for (size_t r = 0; r < owners.size(); ++r) {
                EXPECT_TRUE(owners[r].errors.empty());
                EXPECT_EQ(owners[r].dataOids(),
                          (std::vector<std::vector<std::string>>{Seq(std::to_string(r + 1), c.sizes[r])}));
            }
            EXPECT_TRUE(mux.isFinished());
        }
    }
}

TEST(Multiplexor, TooBigForASingleOidIsTheOwnersError) {
    SSNMPRequestMultiplexor mux;
    Recorder a;
    mux.addGetRequest(Oids({"1.1"}), a);
    std::vector<SSNMPPDU> pdus, next;
    mux.startRequests(pdus);
    mux.processResponse(Reply(pdus[0].getRequestId(), {}, SNMP_ERR_TOOBIG, 0), next);
    EXPECT_TRUE(next.empty());
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_EQ(a.errors[0].status, SSNMPPDU::TooBig);
    EXPECT_EQ(a.errors[0].oid, "1.1");
    EXPECT_TRUE(mux.isFinished());
}

// One request of four OIDs, refused with tooBig: the PDUs of its two halves.
void SplitFourOids(SSNMPRequestMultiplexor& mux, Recorder& owner, std::vector<SSNMPPDU>& halves) {
    mux.addGetNextRequest(Oids(Seq("1", 4)), owner);
    std::vector<SSNMPPDU> pdus;
    mux.startRequests(pdus);
    ASSERT_EQ(pdus.size(), 1u);
    mux.processResponse(Reply(pdus[0].getRequestId(), {}, SNMP_ERR_TOOBIG, 0), halves);
    ASSERT_EQ(halves.size(), 2u);
}

// One error on either half reaches the halved request once; the other half's data is dropped.
TEST(Multiplexor, AnErrorOnOneHalfFailsTheHalvedRequestOnce) {
    for (const bool errorFirst : {false, true}) {
        SCOPED_TRACE(errorFirst);
        SSNMPRequestMultiplexor mux;
        Recorder a;
        std::vector<SSNMPPDU> halves, next;
        ASSERT_NO_FATAL_FAILURE(SplitFourOids(mux, a, halves));
        const SSNMPPDU failing = Reply(halves[1].getRequestId(), {}, SNMP_ERR_NOSUCHNAME, 1);
        const SSNMPPDU good = Echo(halves[0], Named);
        mux.processResponse(errorFirst ? failing : good, next);
        mux.processResponse(errorFirst ? good : failing, next);
        EXPECT_TRUE(a.data.empty());
        ASSERT_EQ(a.errors.size(), 1u);
        EXPECT_EQ(a.errors[0].oid, "1.3");
        EXPECT_TRUE(mux.isFinished());
    }
}

// A half whose reply never comes: the halved request hears nothing, whichever way the PDU is
// forgotten, and the pair does not keep itself alive (the sanitizer build checks for leaks).
TEST(Multiplexor, AForgottenHalfLeavesTheHalvedRequestWithoutACall) {
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        SSNMPRequestMultiplexor mux;
        Recorder a;
        std::vector<SSNMPPDU> halves, next;
        ASSERT_NO_FATAL_FAILURE(SplitFourOids(mux, a, halves));
        if (way == 0) {
            mux.cancelRequest(halves[1].getRequestId());
            mux.processResponse(Echo(halves[0], Named), next);
            EXPECT_TRUE(mux.isFinished());
        } else if (way == 1) {
            mux.processResponse(Echo(halves[0], Named), next);
            mux.startRequests(next);
            EXPECT_TRUE(next.empty());
        }  // way 2: the multiplexor goes with both halves outstanding
        EXPECT_TRUE(a.data.empty());
        EXPECT_TRUE(a.errors.empty());
    }
}

// A walk over the multiplexor: one GETNEXT per row, rows to the table's end.
TEST(Multiplexor, TableRequestsWalkRowByRowAndEndWithTheirOwner) {
    MiniMib mib;
    for (int i = 1; i <= 4; ++i)
        mib.set("1.3.6.1.2.1.2.2.1.6." + std::to_string(i), Str("m" + std::to_string(i)));
    mib.set("1.3.6.1.2.1.2.2.1.7.1", SSNMPValue::FromInt32(1));
    SSNMPRequestMultiplexor mux;
    TableRecorder table;
    Recorder other;
    mux.addTableRequest(Oids({"1.3.6.1.2.1.2.2.1.6"}), table, 0, SSNMPOid(), SSNMPOid());
    mux.addGetNextRequest(Oids({"1.3.6.1.2.1.2.2.1.7"}), other);
    const std::vector<SSNMPPDU> sent = Drive(mux, [&](const SSNMPPDU& r) { return mib.reply(r); });
    EXPECT_EQ(sent.size(), 5u);
    EXPECT_EQ(PduOids(sent[0]).size(), 2u);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[3].first, "4");
    ASSERT_EQ(table.finishes.size(), 1u);
    EXPECT_EQ(table.finishes[0].first, SSNMPPDU::NoError);
    EXPECT_EQ(other.data.size(), 1u);
    EXPECT_FALSE(mux.hasFailed());

    // An agent answering with the OIDs asked breaks the walk: the owner hears an error at once.
    SSNMPRequestMultiplexor stuck;
    TableRecorder broken;
    stuck.addTableRequest(Oids({"1.3.6.1.2.1.2.2.1.6"}), broken, 0, O("1"), SSNMPOid());
    const std::vector<SSNMPPDU> echoed = Drive(stuck, [](const SSNMPPDU& r) { return Echo(r, Named); });
    EXPECT_EQ(echoed.size(), 1u);
    ASSERT_EQ(broken.finishes.size(), 1u);
    EXPECT_EQ(broken.finishes[0].first, SSNMPPDU::UnknownError);
    EXPECT_TRUE(stuck.hasFailed());
}

}  // namespace
