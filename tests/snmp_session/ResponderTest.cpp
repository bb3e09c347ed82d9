// Sessions and the reactor against the scripted responder on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPReactor.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_session/SessionTestSupport.h"
#include "test_support/Unavailable.h"

using namespace SnmpTest;

namespace {

// A monotonic clock, so that a change of the system time during a test cannot distort the measured
// durations.
typedef std::chrono::steady_clock Clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

const char* const kSysName = "1.3.6.1.2.1.1.5.0";

// Opens session to the responder on 127.0.0.1, sending from any local address.
SSNMPRes::E OpenTo(SSNMPSession& session, const ScriptedResponder& responder,
                   const SSNMPv2cSessionSettings& settings, bool broadcast = false) {
    return session.open(settings, Endpoint("127.0.0.1", responder.port()), Address("0.0.0.0"), broadcast);
}

// Runs the reactor until it reports nothing outstanding, within a bound.
void Drain(SSNMPReactor& reactor, int limitMs = 10000) {
    const Clock::time_point start = Clock::now();
    // The result of run is the number of requests still outstanding. The limit is checked between
    // slices of 200 ms, so it can be overrun by about one slice. Reaching it is not reported here;
    // the callers notice it because their callback has no call recorded.
    while (reactor.run(200) != 0 && MsSince(start) < limitMs) {
    }
}

TEST(SNMPSessionReplies, AnswerReachesSyncAndAsyncCallers) {
    ScriptedResponder responder("127.0.0.1");
    ASSERT_TRUE(responder.ok());
    SSNMPSession session;
    ASSERT_EQ(OpenTo(session, responder, V2c("site-community")), SSNMPRes::SUCCESS);
    SSNMPPDU response;
    ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName, "1.3.6.1.2.1.1.1.0"}), response),
              SSNMPRes::SUCCESS);
    EXPECT_EQ(responder.lastCommunity(), "site-community");
    ASSERT_TRUE(response.valid());
    EXPECT_EQ(response.getType(), SSNMPPDU::TypeResponse);
    EXPECT_EQ(std::string(response.getValue(Oid(kSysName)).toString().c_str()), "scripted");
    // The response carries the address it came from, which here must be the responder's own
    // address and port.
    NetSDK::SEndpoint sender;
    ASSERT_TRUE(response.getRemoteEndpoint(sender));
    EXPECT_EQ(sender, Endpoint("127.0.0.1", responder.port()));

    // sendAsync returns without waiting for the answer. The reactor collects it and runs the
    // callback, so the session has to be added before draining.
    SSNMPReactor reactor;
    reactor.addSession(session);
    RecordingCallback callback;
    const SSNMPPDU request = Request(SSNMPPDU::TypeGetNext, {"1.3.6.1.2.1.1"});
    ASSERT_EQ(session.sendAsync(request, callback), SSNMPRes::SUCCESS);
    Drain(reactor);
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].result, SSNMPRes::SUCCESS);
    EXPECT_EQ(callback.calls[0].requestId, request.getRequestId());  // the copy keeps the id
    ASSERT_EQ(callback.calls[0].bindings.size(), 1u);
    EXPECT_EQ(std::string(callback.calls[0].bindings[0].second.toString().c_str()), "scripted");
    reactor.removeSession(session);
}

// Every hostile reply ends in its documented result: never a crash, a hang or a leak.
TEST(SNMPSessionReplies, HostileRepliesEndInTheirResult) {
    // The first two replies are well-formed responses, so the send succeeds and the agent's error
    // is found in the PDU. The others do not count as an answer, and the request waits until its
    // tries are used up. For those the status column is not checked, since there is no PDU to read
    // it from.
    const struct {
        Reply reply;
        const char* name;
        SSNMPRes::E expected;
        SSNMPPDU::ErrorStatus status;
    } cases[] = {
        {Reply::TooBig, "tooBig", SSNMPRes::SUCCESS, SSNMPPDU::TooBig},
        {Reply::GenErr, "genErr", SSNMPRes::SUCCESS, SSNMPPDU::GenErr},
        // From another address than the peer: the next request would hand the community to it.
        {Reply::FromOtherAddress, "other address", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::Malformed, "malformed", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::Truncated, "truncated", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::HugeLength, "huge length", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::WrongRequestId, "other request id", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::NotAResponse, "not a response", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
        {Reply::Silence, "silence", SSNMPRes::TIMEOUT, SSNMPPDU::NoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second address is the one that FromOtherAddress replies from. A new responder for
        // each case makes received() start at zero.
        ScriptedResponder responder("127.0.0.1", "127.0.0.2");
        ASSERT_TRUE(responder.ok());
        responder.setReply(c.reply);
        SSNMPSession session;
        // 100 ms per try and one retry: a request without a usable reply ends after about 200 ms,
        // far below the 3000 ms allowed for a busy machine.
        ASSERT_EQ(OpenTo(session, responder, V2c("public", 100, 1)), SSNMPRes::SUCCESS);
        SSNMPPDU response;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), c.expected);
        EXPECT_LT(MsSince(start), 3000);
        if (c.expected == SSNMPRes::SUCCESS) {
            EXPECT_EQ(response.getErrorStatus(), c.status);
        } else {
            // A discarded reply leaves nothing behind in the response, and it does not stop the
            // retry either, as the second datagram at the responder shows.
            EXPECT_FALSE(response.valid());
            EXPECT_EQ(responder.received(), 2);  // one try and one retry
        }
    }
}

TEST(SNMPSessionReplies, ReplyFromAnotherAddressIsDroppedButTheRealOneStillCounts) {
    // The other address answers at once, the peer itself later: only the peer's reply is taken.
    ScriptedResponder impostor("127.0.0.1", "127.0.0.3");
    ASSERT_TRUE(impostor.ok());
    impostor.setReply(Reply::FromOtherAddress);
    SSNMPSession session;
    ASSERT_EQ(OpenTo(session, impostor, V2c("public", 400, 0)), SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(session);
    RecordingCallback callback;
    ASSERT_EQ(session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callback), SSNMPRes::SUCCESS);
    Drain(reactor);
    ASSERT_EQ(callback.calls.size(), 1u);
    // A timed-out request still gets its callback, exactly once and without a PDU.
    EXPECT_EQ(callback.calls[0].result, SSNMPRes::TIMEOUT);
    EXPECT_FALSE(callback.calls[0].hadPdu);

    // The same reply arriving on a broadcast session is welcome: every responder may answer.
    SSNMPSession broadcast;
    // The last argument opens the session for broadcast, where a sender other than the peer is
    // accepted. The responder and its reply are unchanged, so this flag alone turns the timeout
    // into a success.
    ASSERT_EQ(OpenTo(broadcast, impostor, V2c("public", 400, 0), true), SSNMPRes::SUCCESS);
    // The first session may stay in the reactor: its request has ended, so Drain waits only for
    // the new one.
    reactor.addSession(broadcast);
    RecordingCallback any;
    ASSERT_EQ(broadcast.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), any), SSNMPRes::SUCCESS);
    Drain(reactor);
    ASSERT_EQ(any.calls.size(), 1u);
    EXPECT_EQ(any.calls[0].result, SSNMPRes::SUCCESS);
    reactor.removeSession(session);
    reactor.removeSession(broadcast);
}

TEST(SNMPReactor, ReturnsAtOnceWithNothingOutstanding) {
    SSNMPReactor empty;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(empty.run(1000), 0);
    ScriptedResponder responder("127.0.0.1");
    SSNMPSession a, b;
    ASSERT_EQ(OpenTo(a, responder, V2c("public")), SSNMPRes::SUCCESS);
    ASSERT_EQ(OpenTo(b, responder, V2c("public")), SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(a);
    // Adding a session twice keeps one entry: a, a and b count as 2.
    reactor.addSession(a);
    reactor.addSession(b);
    EXPECT_EQ(reactor.getNumSessions(), 2u);
    EXPECT_EQ(reactor.run(1000), 0);
    // The time covers both runs, each with a budget of 1000 ms, and the set-up between them.
    // Staying below 500 ms proves that neither run waited.
    EXPECT_LT(MsSince(start), 500);
    SSNMPSession closed;
    // The result tells whether the session was in the reactor: false for one that was not added,
    // true for the first removal of b and false for the second.
    EXPECT_FALSE(reactor.removeSession(closed));
    EXPECT_TRUE(reactor.removeSession(b));
    EXPECT_FALSE(reactor.removeSession(b));
    EXPECT_EQ(SSNMPReactor::GetMaxNumSessions(), 1024u);
    reactor.removeSession(a);
}

TEST(SNMPReactor, LateReplyIsDeliveredWhenItArrives) {
    ScriptedResponder responder("127.0.0.1");
    responder.setDelayMs(30);
    SSNMPSession session;
    ASSERT_EQ(OpenTo(session, responder, V2c("public", 1000, 0)), SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(session);
    RecordingCallback callback;
    ASSERT_EQ(session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callback), SSNMPRes::SUCCESS);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(reactor.run(1000), 0);  // answered, then nothing outstanding
    const long took = MsSince(start);
    // The clock starts after the request has been sent, so slightly less than the delay of 30 ms
    // may be measured.
    EXPECT_GE(took, 25);
    // Well below both the 1000 ms budget and the 1000 ms timeout, so it was the reply that ended
    // the run.
    EXPECT_LT(took, 700);
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].result, SSNMPRes::SUCCESS);
    reactor.removeSession(session);
}

TEST(SNMPReactor, TimeOutComesAfterTheRetriesAndSurvivesAShortBudget) {
    ScriptedResponder responder("127.0.0.1");
    responder.setReply(Reply::Silence);
    SSNMPSession session;
    ASSERT_EQ(OpenTo(session, responder, V2c("public", 150, 2)), SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(session);
    RecordingCallback callback;
    ASSERT_EQ(session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callback), SSNMPRes::SUCCESS);
    const Clock::time_point start = Clock::now();
    // The budget of 100 ms ends before the first try does at 150 ms. The request must outlive this
    // call, with its remaining tries, for the next run to carry on.
    EXPECT_EQ(reactor.run(100), 1);  // budget used up, request still pending
    EXPECT_TRUE(callback.calls.empty());
    Drain(reactor);
    const long took = MsSince(start);
    ASSERT_EQ(callback.calls.size(), 1u);
    EXPECT_EQ(callback.calls[0].result, SSNMPRes::TIMEOUT);
    // The full wait is 450 ms; the margin is there because the clock starts after the first send.
    EXPECT_GE(took, 400);  // three tries of 150 ms
    EXPECT_LT(took, 3000);
    // The first send and two retries.
    EXPECT_EQ(responder.received(), 3);
    reactor.removeSession(session);
}

// A callback may send again on its own session; the reactor picks the new request up.
class ChainCallback : public SSNMPCallback {
public:
    // The result is stored before the size is tested: after the first and second results a new
    // request goes out, after the third none. With the send made by the test that gives three
    // requests. Without the limit the chain would not end and Drain would run to its bound.
    bool operator()(SSNMPRes::E result, SSNMPSession& session, unsigned int, const SSNMPPDU&) override {
        results.push_back(result);
        if (results.size() < 3) session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), *this);
        return true;
    }
    std::vector<SSNMPRes::E> results;
};

TEST(SNMPReactor, CallbackMaySendOnItsOwnSession) {
    ScriptedResponder responder("127.0.0.1");
    SSNMPSession session;
    ASSERT_EQ(OpenTo(session, responder, V2c("public")), SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(session);
    ChainCallback chain;
    ASSERT_EQ(session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), chain), SSNMPRes::SUCCESS);
    // This works only if run counts a request sent from inside a callback as outstanding;
    // otherwise it would return 0 after the first answer and the chain would be cut short.
    Drain(reactor);
    EXPECT_EQ(chain.results,
              (std::vector<SSNMPRes::E>{SSNMPRes::SUCCESS, SSNMPRes::SUCCESS, SSNMPRes::SUCCESS}));
    reactor.removeSession(session);
}

// 2000 sessions whose descriptors all lie above 1024, the size of a select set: two full reactors.
TEST(SNMPReactor, ThousandsOfSessionsWithHighDescriptors) {
    // The test needs 1030 filler files and 2000 session sockets at the same time, besides what the
    // process has open already, which fits into 4096 descriptors.
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t wanted = 4096;
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        // A process may raise its soft limit up to the hard limit without privileges. If the hard
        // limit is below 4096, the test cannot have its descriptors and gives up on the next line.
        raised.rlim_cur = limit.rlim_max < wanted ? limit.rlim_max : wanted;
        if (raised.rlim_cur < wanted) VREX_UNAVAILABLE("descriptor limit " << limit.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    // What a front end with a thousand open files looks like.
    std::vector<int> filler;
    while (filler.size() < 1030) filler.push_back(open("/dev/null", O_RDONLY));

    // The system hands out the lowest free descriptor. With the 1030 fillers held open, the
    // sockets from here on get numbers of 1030 and above.
    ScriptedResponder responder("127.0.0.1");
    ASSERT_TRUE(responder.ok());
    const unsigned int count = 2000;
    std::vector<std::unique_ptr<SSNMPSession>> sessions;
    // Sized once, before the first send: the sessions are given references to these elements, and
    // a vector that grew later would move them.
    std::vector<RecordingCallback> callbacks(count);
    SSNMPReactor first, second;
    for (unsigned int i = 0; i < count; ++i) {
        sessions.emplace_back(new SSNMPSession);
        // The generous timeout and the three retries matter because 2000 requests go out in one
        // burst, and UDP may drop datagrams when a socket buffer is full.
        ASSERT_EQ(OpenTo(*sessions.back(), responder, V2c("public", 2000, 3)), SSNMPRes::SUCCESS) << i;
        (i < 1024 ? first : second).addSession(*sessions.back());
    }
    // A full reactor takes no more.
    second.addSession(*sessions[0]);
    first.addSession(*sessions[1500]);
    // The first reactor holds sessions 0 to 1023 and ignores session 1500. The second holds the
    // other 976 and has also accepted session 0, which makes 977.
    EXPECT_EQ(first.getNumSessions(), 1024u);
    EXPECT_EQ(second.getNumSessions(), count - 1024 + 1);
    // Session 0 was in both reactors. It is taken out again so that only the first one handles its
    // reply.
    second.removeSession(*sessions[0]);

    // All requests are sent before either reactor runs, so both start with their full number
    // outstanding.
    for (unsigned int i = 0; i < count; ++i)
        ASSERT_EQ(sessions[i]->sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callbacks[i]),
                  SSNMPRes::SUCCESS);
    const Clock::time_point start = Clock::now();
    // The starting value only lets the loop begin; after that it is the sum of what both reactors
    // have outstanding. Short turns of 50 ms keep the replies and retries of one reactor from
    // waiting long for the other.
    int busy = 2;
    while (busy != 0 && MsSince(start) < 30000) busy = first.run(50) + second.run(50);
    // Exactly one call is required, so a request that was called back twice does not count as
    // answered.
    unsigned int answered = 0;
    for (const RecordingCallback& callback : callbacks)
        if (callback.calls.size() == 1 && callback.calls[0].result == SSNMPRes::SUCCESS) ++answered;
    EXPECT_EQ(answered, count);
    // Each session is in one of the two reactors; removing it from the other merely returns false.
    for (unsigned int i = 0; i < count; ++i) {
        first.removeSession(*sessions[i]);
        second.removeSession(*sessions[i]);
    }
    // Gives the descriptors back, so that later tests in the same process do not start with a
    // thousand fewer.
    for (int fd : filler) close(fd);
}

}  // namespace
