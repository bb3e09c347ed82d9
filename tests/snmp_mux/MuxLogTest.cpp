/*
 * Drives a multiplexor and then a simple table walk through replies that go wrong, and compares
 * the whole log with a fixed list. The fixture directs logging to a file and reduces each line to
 * its stable parts. Since the list is compared whole, an extra, missing or reordered message fails
 * the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/SNMPSDK2/SSNMPTableWalk.h"
#include "logger/LogFileFixture.h"
#include "snmp_mux/MuxTestSupport.h"

using namespace MuxTest;

namespace {

class MuxLog : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        // TRACE lets the DEBUG lines expected below reach the file.
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    // "LEVEL|logger|message" of each line.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& line : logLines()) {
            const size_t level = line.find('|');
            const size_t logger = line.find('|', level + 1);
            // Skips the three fields between logger and message: "WARN|K|a|b|c|text" becomes
            // "WARN|K|text". A line needs at least five bars; later ones stay in the message.
            size_t message = logger;
            for (int field = 0; field < 3; ++field) message = line.find('|', message + 1);
            out.push_back(line.substr(0, logger + 1) + line.substr(message + 1));
        }
        return out;
    }
};

class Ends : public SSNMPTableWalk::SCallback {
public:
    bool onRow(const SSNMPOid&, const std::map<SSNMPOid, SSNMPValue>&) override { return false; }
    void onFinish() override {}
};

// The texts, levels and loggers of what the multiplexor and the walk report.
TEST_F(MuxLog, EachEventIsLoggedWithItsTextLevelAndLogger) {
    SSNMPRequestMultiplexor mux;
    Recorder a, b;
    std::vector<SSNMPPDU> pdus, next;
    mux.addGetNextRequest(Oids({"1.1"}), a);
    mux.startRequests(pdus);
    // Kept apart from next, because the retry's request id is still needed after the following
    // call.
    std::vector<SSNMPPDU> retry;
    mux.processResponse(Reply(pdus[0].getRequestId(), {}, SNMP_ERR_GENERR, 0), retry);
    ASSERT_EQ(retry.size(), 1u);
    // The first id was used up by the genErr reply, so this one is reported as not found.
    mux.processResponse(Reply(pdus[0].getRequestId(), {}), next);
    mux.processResponse(Reply(retry[0].getRequestId(), {}, SNMP_ERR_TOOBIG, 0), next);
    mux.addGetNextRequest(Oids({"2.1", "2.2"}), b);
    mux.startRequests(pdus);
    // Two OIDs were asked and one binding comes back, hence the short pdu line.
    mux.processResponse(Reply(pdus[0].getRequestId(), {{O("2.1.0"), Str("x")}}), next);

    SSNMPSimpleTableWalk walk;
    Ends ends;
    std::vector<SSNMPOid> ask;
    walk.startRequest(Oids({"1.3.6.1.2.1.2.2.1.6"}), ask, 0, SSNMPOid(), SSNMPOid());
    // Two bindings for one column give the size mismatch; the first lies under column 7, not 6, so
    // no row id is found.
    const SSNMPVarBindList answer = List({{O("1.3.6.1.2.1.2.2.1.7.1"), Str("a")}, {O("9.9"), Str("b")}});
    walk.processResponse(answer.begin(), answer.end(), ends, ask);

    const std::string mux_ = "KF_SNMP_SDK2|SSNMPRequestMultiplexor::processResponse: ";
    const std::string walk_ = "KF_SNMP_SDK2|SSNMPSimpleTableWalk::processResponse: ";
    // Logged statuses are one above the wire values: genErr 5 shows as 6, tooBig 1 as 2.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "DEBUG|" + mux_ + "response error status is 6, error index is 0, general error, skipping",
                  "ERROR|" + mux_ + "response error status is 6, error index is 0, fixing",
                  "ERROR|" + mux_ + "response error status is 6, bad error index 0",
                  "ERROR|" + mux_ + "request id not found, skipping",
                  "DEBUG|" + mux_ + "response error status is 2, error index is 0, general error, skipping",
                  "WARN|KF_SNMPSDK2|SNMP Request Multiplexor: received tooBig for unsplittable packet (oids "
                  "count < 2)",
                  "ERROR|" + mux_ + "short pdu received, skipping",
                  "ERROR|" + walk_ + "m_column_oids/response varbind list size mismatch",
                  "DEBUG|" + walk_ + "no row id, done",
              }));
}

}  // namespace
