// Sessions against the real snmpd in network namespaces.
#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "Cmn/SNMPSDK2/SSNMPReactor.h"
#include "logger/LogFileFixture.h"
#include "snmp_agent/AgentNetwork.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_session/SessionTestSupport.h"
#include "test_support/Unavailable.h"

using namespace SnmpTest;

namespace {

// Outside the narrow community's view, which makes it the refused object in AccessErrors.
const char* const kSysDescr = "1.3.6.1.2.1.1.1.0";
// Its value tells who answered: "agent0" comes from snmpd's configuration, "scripted" from a
// ScriptedResponder.
const char* const kSysName = "1.3.6.1.2.1.1.5.0";
// Given to the agent in SetUp and read back whole in ValueTypesOfARealAgent.
const char* const kDeviceId = "MFG:Vrex Test;MDL:Agent Zero;CMD:KSRP;MODE:SCN,FAX;";

// Gives each test its own network with one running snmpd and a log at trace level. The trace level
// matters to the checks that a secret or a warning is absent: at a higher level its absence would
// prove little.
class AgentSessions : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        const std::string why = m_network.create(1);
        // A starts-with test: a reason that begins with "unshare" means this machine does not let
        // the process make namespaces, and is kept apart from other set-up errors, which fail the
        // assertion below.
        if (why.rfind("unshare", 0) == 0) VREX_UNAVAILABLE(why);
        ASSERT_EQ(why, "");
        ASSERT_EQ(m_network.startSnmpd(0, StandardAgentConfig("agent0", kDeviceId)), "");
    }
    const AgentLink& link() const { return m_network.link(0); }
    // Sees only what has been logged up to the call, so a check for absence belongs after the
    // actions it covers.
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }

    // Belongs to the fixture and so outlives the sessions, which are local to the test bodies: the
    // agent still runs while they close.
    AgentNetwork m_network;
};

SSNMPv1SessionSettings V1(const char* community) {
    SSNMPv1SessionSettings settings;
    settings.community = community;
    settings.timeout = 300;
    settings.retries = 1;
    return settings;
}

// Leaves the privacy passphrase and the engine id unset; UserBasedSecurityAgainstTheAgent fills
// them in itself.
SSNMPv3USMSessionSettings V3(const char* user, SSNMPv3USM::SecurityLevel level, const char* passphrase) {
    SSNMPv3USMSessionSettings settings;
    settings.timeout = 500;
    settings.retries = 1;
    settings.credentials.securityName = user;
    settings.credentials.securityLevel = level;
    settings.credentials.authPassphrase = passphrase;
    return settings;
}

std::string Text(const SSNMPValue& value) {
    return value.toDisplayString().c_str();
}

// Opens by version: 1, 2 (v2c) or 3 (v3 authNoPriv).
SSNMPRes::E OpenVersion(SSNMPSession& session, int version, const NetSDK::SEndpoint& remote,
                        const NetSDK::SEndpoint& local) {
    // The final false is the argument that only the broadcast test passes as true. Any version
    // other than 1 or 2 falls through to v3.
    if (version == 1) return session.open(V1(AgentCredentials::kCommunity), remote, local, false);
    if (version == 2) return session.open(V2c(AgentCredentials::kCommunity, 300, 1), remote, local, false);
    return session.open(
        V3(AgentCredentials::kAuthUser, SSNMPv3USM::AuthNoPriv, AgentCredentials::kAuthPassphrase), remote,
        local, false);
}

// Nine sessions in turn: three ways to reach the same agent (IPv4, IPv6, and link-local with its
// zone), each with three protocol versions.
TEST_F(AgentSessions, GetGetNextAndGetBulkForEveryVersionAndFamily) {
    const std::vector<std::string> remotes = {link().agentIPv4, link().agentIPv6,
                                              link().agentLinkLocalWithZone()};
    for (const std::string& remote : remotes) {
        for (int version = 1; version <= 3; ++version) {
            SCOPED_TRACE(remote + " version " + std::to_string(version));
            SSNMPSession session;
            // The remote port is given as 0 although the agent listens on 161, so the test also
            // relies on the session to fill in the SNMP port.
            ASSERT_EQ(OpenVersion(session, version, Endpoint(remote.c_str(), 0), NetSDK::SEndpoint()),
                      SSNMPRes::SUCCESS);
            SSNMPPDU response;
            // On failure the agent's log is printed as well, which shows whether the request
            // reached it.
            ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName, kSysDescr}), response),
                      SSNMPRes::SUCCESS)
                << m_network.snmpdLog(0);
            EXPECT_EQ(Text(response.getValue(Oid(kSysName))), "agent0");
            EXPECT_FALSE(Text(response.getValue(Oid(kSysDescr))).empty());

            // The OID is the object without its instance, so the next one in order is its instance
            // .0.
            ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGetNext, {"1.3.6.1.2.1.1.4"}), response),
                      SSNMPRes::SUCCESS);
            ASSERT_EQ(response.getVarBindList().size(), 1u);
            EXPECT_EQ(response.getVarBindList().begin()->first, Oid("1.3.6.1.2.1.1.4.0"));
            EXPECT_EQ(Text(response.getVarBindList().begin()->second), "nobody");

            SSNMPPDU bulk = Request(SSNMPPDU::TypeGetBulk, {"1.3.6.1.2.1.1.5", "1.3.6.1.2.1.43.5.1.1.17"});
            // The first OID is a non-repeater and yields one binding; the second is stepped
            // through three times. That makes 1 + 3 x 1 = 4 bindings, with the serial number as
            // the first repetition.
            bulk.setNonRepeaters(1);
            bulk.setMaxRepetitions(3);
            const SSNMPRes::E bulkResult = session.sendSync(bulk, response);
            // The session must refuse the PDU itself. The loop moves on because there is no bulk
            // response to look at.
            if (version == 1) {
                EXPECT_EQ(bulkResult, SSNMPRes::BAD_PDU);  // no GetBulk in SNMPv1
                continue;
            }
            ASSERT_EQ(bulkResult, SSNMPRes::SUCCESS);
            const auto bindings = response.getVarBindList().toVector();
            ASSERT_EQ(bindings.size(), 4u);
            EXPECT_EQ(bindings[0].first, Oid(kSysName));
            EXPECT_EQ(bindings[1].first, Oid("1.3.6.1.2.1.43.5.1.1.17.1"));
            EXPECT_EQ(Text(bindings[1].second), "SN-agent0");
        }
    }
    // The community never reaches a line above trace level; here every line is trace.
    for (const std::string& line : logLines())
        if (line.find(AgentCredentials::kCommunity) != std::string::npos) ADD_FAILURE() << line;
}

TEST_F(AgentSessions, ValueTypesOfARealAgent) {
    SSNMPSession session;
    ASSERT_EQ(OpenVersion(session, 2, Endpoint(link().agentIPv4.c_str(), 0), NetSDK::SEndpoint()),
              SSNMPRes::SUCCESS);
    SSNMPPDU response;
    // The answers come back in request order, and the checks below go by position. The fourth OID
    // does not exist: SNMPv2c marks that in its own binding and still answers the rest, so the
    // request as a whole succeeds.
    ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet,
                                       {"1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.25.3.2.1.5.1",
                                        "1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.2.2.1.6.1"}),
                               response),
              SSNMPRes::SUCCESS);
    const auto b = response.getVarBindList().toVector();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].second.getType(), SSNMPValue::TypeOid);
    // 1.3.6.1.4.1.8072 is Net-SNMP's own branch, which shows that the answer is from the real
    // agent.
    EXPECT_TRUE(b[0].second.toOid().startsWith(Oid("1.3.6.1.4.1.8072")));
    EXPECT_EQ(b[1].second.getType(), SSNMPValue::TypeTimeTicks);
    EXPECT_EQ(b[2].second.getType(), SSNMPValue::TypeInt32);
    EXPECT_EQ(b[2].second.toInt32(), 2);
    EXPECT_EQ(b[3].second.getType(), SSNMPValue::TypeNoSuchObject);
    EXPECT_EQ(b[4].second.getType(), SSNMPValue::TypeOctetString);  // lo has an empty MAC address

    // The printer objects the discovery code reads.
    ASSERT_EQ(
        session.sendSync(Request(SSNMPPDU::TypeGetNext, {"1.3.6.1.2.1.25.3.5.1.1", "1.3.6.1.2.1.43.5.1.1.1",
                                                         "1.3.6.1.4.1.2699.1.2.1.2.1.1.3"}),
                         response),
        SSNMPRes::SUCCESS);
    // Each column was asked for without an instance, so GetNext must land on row 1 of each: the
    // same OID with .1 added. The values are the fixed ones of StandardAgentConfig, 3 for idle and
    // 1 for the printer check.
    const auto p = response.getVarBindList().toVector();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].first, Oid("1.3.6.1.2.1.25.3.5.1.1.1"));
    EXPECT_EQ(p[0].second.toInt32(), 3);
    EXPECT_EQ(p[1].first, Oid("1.3.6.1.2.1.43.5.1.1.1.1"));
    EXPECT_EQ(p[1].second.toInt32(), 1);
    EXPECT_EQ(p[2].first, Oid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1"));
    EXPECT_EQ(Text(p[2].second), kDeviceId);
}

TEST_F(AgentSessions, AccessErrors) {
    // A wrong community gets no answer at all.
    SSNMPSession wrong;
    ASSERT_EQ(wrong.open(V2c("not-the-community", 200, 1), Endpoint(link().agentIPv4.c_str(), 0),
                         NetSDK::SEndpoint(), false),
              SSNMPRes::SUCCESS);
    SSNMPPDU response;
    // TIMEOUT is the only sign a client gets here, since an agent drops a v2c request with an
    // unknown community without replying.
    EXPECT_EQ(wrong.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), SSNMPRes::TIMEOUT);

    // A narrow view: SNMPv2c reads the exception, SNMPv1 the error status.
    SSNMPSession narrow2;
    ASSERT_EQ(narrow2.open(V2c(AgentCredentials::kNarrowCommunity), Endpoint(link().agentIPv4.c_str(), 0),
                           NetSDK::SEndpoint(), false),
              SSNMPRes::SUCCESS);
    ASSERT_EQ(narrow2.sendSync(Request(SSNMPPDU::TypeGet, {kSysName, kSysDescr}), response),
              SSNMPRes::SUCCESS);
    EXPECT_EQ(Text(response.getValue(Oid(kSysName))), "agent0");
    EXPECT_EQ(response.getValue(Oid(kSysDescr)).getType(), SSNMPValue::TypeNoSuchObject);
    SSNMPSession narrow1;
    ASSERT_EQ(narrow1.open(V1(AgentCredentials::kNarrowCommunity), Endpoint(link().agentIPv4.c_str(), 0),
                           NetSDK::SEndpoint(), false),
              SSNMPRes::SUCCESS);
    // SUCCESS says only that a response came. In SNMPv1 one refused object spoils the whole
    // request, and the response reports it through its error status.
    ASSERT_EQ(narrow1.sendSync(Request(SSNMPPDU::TypeGet, {kSysName, kSysDescr}), response),
              SSNMPRes::SUCCESS);
    EXPECT_EQ(response.getErrorStatus(), SSNMPPDU::NoSuchName);
    // Error indexes count from 1, so 2 is kSysDescr, the second OID asked for.
    EXPECT_EQ(response.getErrorIndex(), 2u);
    SSNMPPDU fixed;
    // The repaired request must leave out the refused binding; otherwise the agent would answer
    // NoSuchName again. It goes into a PDU of its own because response is overwritten by the next
    // send.
    ASSERT_TRUE(response.fix(SSNMPPDU::TypeGet, fixed));
    ASSERT_EQ(narrow1.sendSync(fixed, response), SSNMPRes::SUCCESS);
    EXPECT_EQ(response.getErrorStatus(), SSNMPPDU::NoError);
    EXPECT_EQ(Text(response.getValue(Oid(kSysName))), "agent0");
}

TEST_F(AgentSessions, UserBasedSecurityAgainstTheAgent) {
    // Each row states the outcome at three stages: what open returns, what the request returns,
    // and the error status inside the PDU. They are separate because an agent's refusal can arrive
    // as a valid response, as in the row that ends in AuthorizationError.
    const struct {
        const char* name;
        const char* user;
        SSNMPv3USM::SecurityLevel level;
        const char* passphrase;
        const char* engineId;
        SSNMPRes::E opened;
        SSNMPRes::E answered;
        SSNMPPDU::ErrorStatus status;
    } cases[] = {
        {"auth", AgentCredentials::kAuthUser, SSNMPv3USM::AuthNoPriv, AgentCredentials::kAuthPassphrase, "",
         SSNMPRes::SUCCESS, SSNMPRes::SUCCESS, SSNMPPDU::NoError},
        {"auth with the engine id given", AgentCredentials::kAuthUser, SSNMPv3USM::AuthNoPriv,
         AgentCredentials::kAuthPassphrase, AgentCredentials::kEngineIdText, SSNMPRes::SUCCESS,
         SSNMPRes::SUCCESS, SSNMPPDU::NoError},
        {"no auth", AgentCredentials::kNoAuthUser, SSNMPv3USM::NoAuthNoPriv, "", "", SSNMPRes::SUCCESS,
         SSNMPRes::SUCCESS, SSNMPPDU::NoError},
        {"unknown user", "nosuchuser", SSNMPv3USM::NoAuthNoPriv, "", "", SSNMPRes::SUCCESS,
         SSNMPRes::SECURITY_ERROR, SSNMPPDU::NoError},
        {"wrong key", AgentCredentials::kAuthUser, SSNMPv3USM::AuthNoPriv, "not-the-phrase", "",
         SSNMPRes::SUCCESS, SSNMPRes::SECURITY_ERROR, SSNMPPDU::NoError},
        // The user exists, its access needs authentication: the agent answers with an error status.
        {"auth user without auth", AgentCredentials::kAuthUser, SSNMPv3USM::NoAuthNoPriv, "", "",
         SSNMPRes::SUCCESS, SSNMPRes::SUCCESS, SSNMPPDU::AuthorizationError},
        // Privacy needs cryptography the client does not offer.
        {"privacy", AgentCredentials::kPrivUser, SSNMPv3USM::AuthPriv, AgentCredentials::kAuthPassphrase, "",
         SSNMPRes::SECURITY_ERROR, SSNMPRes::SECURITY_ERROR, SSNMPPDU::NoError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SSNMPv3USMSessionSettings settings = V3(c.user, c.level, c.passphrase);
        // Set in each case, also at levels without privacy, which must open and behave the same
        // with it present.
        settings.credentials.privPassphrase = AgentCredentials::kPrivPassphrase;
        settings.securityEngineId = c.engineId;
        SSNMPSession session;
        ASSERT_EQ(session.open(settings, Endpoint(link().agentIPv4.c_str(), 0), NetSDK::SEndpoint(), false),
                  c.opened);
        // For the privacy case the refusal at open is the whole check: there is no open session to
        // send through.
        if (c.opened != SSNMPRes::SUCCESS) continue;
        // The same request goes out twice, first through the reactor and then blocking, and both
        // ways must report the same result.
        SSNMPReactor reactor;
        reactor.addSession(session);
        RecordingCallback callback;
        ASSERT_EQ(session.sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callback), SSNMPRes::SUCCESS);
        // Runs until the reactor returns 0; the limit of 50 rounds turns a request that never
        // finishes into a failed assertion instead of a hang.
        for (int i = 0; i < 50 && reactor.run(200) != 0; ++i) {
        }
        ASSERT_EQ(callback.calls.size(), 1u);
        EXPECT_EQ(callback.calls[0].result, c.answered);
        if (c.answered == SSNMPRes::SUCCESS && c.status == SSNMPPDU::NoError) {
            ASSERT_EQ(callback.calls[0].bindings.size(), 1u);
            EXPECT_EQ(Text(callback.calls[0].bindings[0].second), "agent0");
        }
        // Fresh for each case, so after a security error its status must still be the NoError of
        // the table and cannot come from an earlier case.
        SSNMPPDU response;
        EXPECT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), c.answered);
        EXPECT_EQ(response.getErrorStatus(), c.status);
        // Undoes addSession while both objects still exist; they are destroyed at the end of this
        // round.
        reactor.removeSession(session);
    }
    EXPECT_FALSE(logged(AgentCredentials::kAuthPassphrase));
    // With their sessions gone the library keeps no user, and so no key, of theirs.
    for (usmUser* user = usm_get_userList(); user != nullptr; user = user->next) {
        if (user->name != nullptr && user->name[0] != 0) ADD_FAILURE() << "user left: " << user->name;
    }
}

TEST_F(AgentSessions, SessionsBindTheChosenLocalAddress) {
    // Covers both address families and link-local, each with a port chosen by the system and with
    // the discovery port. The discovery port is bound on the link's own addresses and, for IPv4
    // and IPv6, on the wildcard too.
    const struct {
        std::string remote;
        std::string local;
        unsigned short port;
    } cases[] = {
        {link().agentIPv4, link().clientIPv4, 0},
        {link().agentIPv4, "0.0.0.0", SSNMPSession::kDiscoveryLocalPort},
        {link().agentIPv4, link().clientIPv4, SSNMPSession::kDiscoveryLocalPort},
        {link().agentIPv6, link().clientIPv6, 0},
        {link().agentIPv6, "::", SSNMPSession::kDiscoveryLocalPort},
        {link().agentIPv6, link().clientIPv6, SSNMPSession::kDiscoveryLocalPort},
        {link().agentLinkLocalWithZone(), link().clientLinkLocalWithZone(), 0},
        {link().agentLinkLocalWithZone(), link().clientLinkLocalWithZone(),
         SSNMPSession::kDiscoveryLocalPort},
    };
    // All at once: sessions of both families and of several addresses share the discovery port.
    std::vector<std::unique_ptr<SSNMPSession>> sessions;
    // The sessions stay open from one round to the next, so each new bind has to get along with
    // the earlier ones. One session is added per case, which is why the index i below fits both
    // lists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remote + " from " + c.local + " port " + std::to_string(c.port));
        sessions.emplace_back(new SSNMPSession);
        SSNMPSession& session = *sessions.back();
        const NetSDK::SEndpoint local = Endpoint(c.local.c_str(), c.port);
        ASSERT_EQ(OpenVersion(session, 2, Endpoint(c.remote.c_str(), 0), local), SSNMPRes::SUCCESS);
        const NetSDK::SEndpoint bound = session.getLocalEndpoint();
        EXPECT_EQ(bound.address(), local.address());
        // A link-local address is ambiguous without its zone, so the zone must survive the bind as
        // well as the address.
        EXPECT_EQ(bound.address().scopeId(), local.address().scopeId());
        if (c.port != 0) {
            EXPECT_EQ(bound.port(), c.port);
        } else {
            EXPECT_NE(bound.port(), 0);
        }
    }
    // A reply to an address goes to the socket bound to it rather than to the wildcard one, so the
    // sessions from the wildcard are asked once those of the link's own addresses are gone.
    for (int wildcard = 0; wildcard < 2; ++wildcard) {
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (Address(cases[i].local.c_str()).isUnspecified() != (wildcard == 1)) continue;
            SCOPED_TRACE(i);
            SSNMPPDU response;
            ASSERT_EQ(sessions[i]->sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response),
                      SSNMPRes::SUCCESS);
            EXPECT_EQ(Text(response.getValue(Oid(kSysName))), "agent0");
            if (wildcard == 0) sessions[i]->close();
        }
    }
    // The IPv6 sockets take IPv6 only: an IPv4 session on the wildcard port still opens.
    EXPECT_FALSE(logged("port 22161 is in use"));
}

// Two sockets on one endpoint would split its replies between them: the second session of the same
// fixed endpoint sends from another port, and both are answered.
TEST_F(AgentSessions, OneFixedEndpointServesOneSession) {
    const NetSDK::SEndpoint fixed = Endpoint(link().clientIPv4.c_str(), SSNMPSession::kDiscoveryLocalPort);
    SSNMPSession first, second;
    ASSERT_EQ(OpenVersion(first, 2, Endpoint(link().agentIPv4.c_str(), 0), fixed), SSNMPRes::SUCCESS);
    // The second open must succeed despite the taken port. It keeps the requested address and
    // gives up only the port, and the log says so.
    ASSERT_EQ(OpenVersion(second, 2, Endpoint(link().agentIPv4.c_str(), 0), fixed), SSNMPRes::SUCCESS);
    EXPECT_EQ(first.getLocalEndpoint(), fixed);
    EXPECT_EQ(second.getLocalEndpoint().address(), fixed.address());
    EXPECT_NE(second.getLocalEndpoint().port(), SSNMPSession::kDiscoveryLocalPort);
    EXPECT_TRUE(logged("local port 22161 is in use"));
    SSNMPReactor reactor;
    reactor.addSession(first);
    reactor.addSession(second);
    // Created at full size and never resized, because the sessions hold on to these callbacks
    // until the replies arrive.
    std::vector<RecordingCallback> callbacks(20);
    // Even indexes go through the first session and odd ones through the second, ten each, so a
    // reply that went to the wrong socket would leave a callback without its success.
    for (size_t i = 0; i < callbacks.size(); ++i)
        ASSERT_EQ((i % 2 ? second : first).sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callbacks[i]),
                  SSNMPRes::SUCCESS);
    for (int i = 0; i < 50 && reactor.run(200) != 0; ++i) {
    }
    for (const RecordingCallback& callback : callbacks) {
        ASSERT_EQ(callback.calls.size(), 1u);
        EXPECT_EQ(callback.calls[0].result, SSNMPRes::SUCCESS);
    }
    reactor.removeSession(first);
    reactor.removeSession(second);
    // Closed, the endpoint is free for the next session.
    first.close();
    SSNMPSession third;
    ASSERT_EQ(OpenVersion(third, 2, Endpoint(link().agentIPv4.c_str(), 0), fixed), SSNMPRes::SUCCESS);
    EXPECT_EQ(third.getLocalEndpoint(), fixed);
}

// Binds port 22161 as user `uid` in a child; reports through the pipe whether the bind worked and,
// later, whether anything arrived.
pid_t OtherUserOnThePort(int uid, int report[2], int proceed[2]) {
    // The child inherits the test's network namespace, so both compete for the same port. The
    // parent gets the pid back at once and follows the child through the pipes.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The group has to go first: once the user id is given up, the process may no longer change
    // its group. The child leaves through _exit throughout, so none of the test program's exit
    // handlers run in it.
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(2);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Linux lets sockets share a port through SO_REUSEPORT only when they have the same effective
    // user, and that is the rule the test relies on. Both options are set so that the child tries
    // its best to share.
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(SSNMPSession::kDiscoveryLocalPort);
    const char bound = bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 ? 1 : 0;
    if (write(report[1], &bound, 1) != 1) _exit(3);
    char go;
    // Waits here with the socket still open, so that a misdirected reply would have somewhere to
    // land while the test sends its request.
    if (read(proceed[0], &go, 1) != 1) _exit(3);
    char buffer[2048];
    // MSG_DONTWAIT makes an empty queue an immediate answer of 0 instead of a wait. Without a
    // bound socket recv is not called at all.
    const char stolen = bound && recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0 ? 1 : 0;
    if (write(report[1], &stolen, 1) != 1) _exit(3);
    _exit(0);
}

// Ours is answered while the other user waits; told to go on, the other user has received nothing.
void ExpectAnsweredAndNotStolen(SSNMPSession& ours, pid_t other, int report[2], int proceed[2]) {
    // The order carries the proof: our request is answered first, and only then is the child told
    // to look in its queue.
    SSNMPPDU response;
    EXPECT_EQ(ours.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), SSNMPRes::SUCCESS);
    ASSERT_EQ(write(proceed[1], "g", 1), 1);
    // Starts at the value that fails, so only a byte from the child can make the check pass.
    char stolen = 1;
    ASSERT_EQ(read(report[0], &stolen, 1), 1);
    EXPECT_EQ(stolen, 0);
    // Once the child is reaped, its socket is closed too and no longer holds the port.
    waitpid(other, nullptr, 0);
}

TEST_F(AgentSessions, AnotherUserCanNeitherShareNorBlockTheDiscoveryPort) {
    // The child has to change its user id, which takes root.
    if (getuid() != 0) VREX_UNAVAILABLE("needs root to act as another user");
    int report[2], proceed[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(proceed), 0);
    const NetSDK::SEndpoint fixed(NetSDK::SIPAddress(), SSNMPSession::kDiscoveryLocalPort);

    {
        // Ours first: the other user's bind fails, whatever options it sets.
        SSNMPSession ours;
        ASSERT_EQ(OpenVersion(ours, 2, Endpoint(link().agentIPv4.c_str(), 0), fixed), SSNMPRes::SUCCESS);
        const pid_t other = OtherUserOnThePort(65534, report, proceed);
        char bound = 1;
        // Blocks until the child has tried its bind, so the result belongs to the time when our
        // session already holds the port.
        ASSERT_EQ(read(report[0], &bound, 1), 1);
        EXPECT_EQ(bound, 0);
        // The helper's ASSERTs return only from the helper; this wrapper makes a fatal failure in
        // there end the test as well.
        ASSERT_NO_FATAL_FAILURE(ExpectAnsweredAndNotStolen(ours, other, report, proceed));
    }
    {
        // Theirs first: ours sends from a port the system chooses, with a warning, and is answered.
        const pid_t other = OtherUserOnThePort(65534, report, proceed);
        char bound = 0;
        // Must come before our session opens: the byte proves that the other user already has the
        // port.
        ASSERT_EQ(read(report[0], &bound, 1), 1);
        ASSERT_EQ(bound, 1);
        SSNMPSession ours;
        ASSERT_EQ(OpenVersion(ours, 2, Endpoint(link().agentIPv4.c_str(), 0), fixed), SSNMPRes::SUCCESS);
        EXPECT_NE(ours.getLocalEndpoint().port(), SSNMPSession::kDiscoveryLocalPort);
        EXPECT_NE(ours.getLocalEndpoint().port(), 0);
        bool warned = false;
        // Looks for the level and the text in the same line, because the text alone could have
        // been logged at another level.
        for (const std::string& line : logLines())
            if (line.rfind("WARN|", 0) == 0 && line.find("local port 22161 is in use") != std::string::npos)
                warned = true;
        EXPECT_TRUE(warned);
        ASSERT_NO_FATAL_FAILURE(ExpectAnsweredAndNotStolen(ours, other, report, proceed));
    }
    for (int fd : {report[0], report[1], proceed[0], proceed[1]}) close(fd);
}

// A blocking v3 request in one thread while another drives a reactor: the library is entered under
// its lock from both, and neither waits for the other's replies.
TEST_F(AgentSessions, SyncRequestsAndAReactorInTwoThreads) {
    std::atomic<int> syncAnswers{0};
    // The session is created, used and destroyed inside this thread. If it cannot be opened,
    // syncAnswers stays 0 and the check for 20 fails at the end.
    std::thread blocking([&] {
        SSNMPSession session;
        if (OpenVersion(session, 3, Endpoint(link().agentIPv6.c_str(), 0), NetSDK::SEndpoint()) !=
            SSNMPRes::SUCCESS)
            return;
        for (int i = 0; i < 20; ++i) {
            SSNMPPDU response;
            const SSNMPRes::E result = session.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response);
            if (result == SSNMPRes::SUCCESS)
                ++syncAnswers;
            else
                ADD_FAILURE() << "request " << i << ": " << SSNMPRes::ToString(result);
        }
    });
    std::vector<std::unique_ptr<SSNMPSession>> sessions;
    // Sized up front, so the callbacks handed to sendAsync keep their addresses.
    std::vector<RecordingCallback> callbacks(40);
    SSNMPReactor reactor;
    // Twenty v2c and twenty v3 sessions, each with one request sent before the reactor first runs,
    // while the other thread sends v3 requests of its own.
    for (int i = 0; i < 40; ++i) {
        sessions.emplace_back(new SSNMPSession);
        ASSERT_EQ(OpenVersion(*sessions.back(), i % 2 == 0 ? 2 : 3, Endpoint(link().agentIPv4.c_str(), 0),
                              NetSDK::SEndpoint()),
                  SSNMPRes::SUCCESS);
        reactor.addSession(*sessions.back());
        ASSERT_EQ(sessions.back()->sendAsync(Request(SSNMPPDU::TypeGet, {kSysName}), callbacks[i]),
                  SSNMPRes::SUCCESS);
    }
    for (int i = 0; i < 100 && reactor.run(200) != 0; ++i) {
    }
    // After the join syncAnswers is final. Both counts must be complete, so neither thread may
    // have cost the other a reply.
    blocking.join();
    int answered = 0;
    for (const RecordingCallback& callback : callbacks)
        if (callback.calls.size() == 1 && callback.calls[0].result == SSNMPRes::SUCCESS) ++answered;
    EXPECT_EQ(answered, 40);
    EXPECT_EQ(syncAnswers, 20);
    for (auto& session : sessions) reactor.removeSession(*session);
}

}  // namespace

namespace {

// Responders that share one subnet answer one broadcast request; the callback that keeps the request
// open hears each of them, then one time-out without a PDU.
TEST(AgentBroadcast, EveryResponderOnTheBridgeAnswersOneRequest) {
    // Built here and not by the fixture, which makes a single agent on its own link. A bridge puts
    // the three agents in one subnet, where one broadcast reaches them all.
    AgentNetwork network;
    const std::string why = network.create(3, AgentNetwork::Topology::Bridge);
    if (why.rfind("unshare", 0) == 0) VREX_UNAVAILABLE(why);
    ASSERT_EQ(why, "");
    std::vector<std::unique_ptr<ScriptedResponder>> responders;
    for (int i = 0; i < 3; ++i) {
        // The responder is constructed inside the agent's namespace, so its socket belongs there.
        // That is also why three of them can bind port 161 at once. The wildcard address lets them
        // receive broadcasts.
        ASSERT_TRUE(network.inAgentNamespace(
            i, [&] { responders.emplace_back(new ScriptedResponder("0.0.0.0", "", 161)); }));
        ASSERT_TRUE(responders.back()->ok());
    }
    // Agents on the bridge are reached one by one as well.
    SSNMPSession unicast;
    ASSERT_EQ(unicast.open(V2c(AgentCredentials::kCommunity), Endpoint(network.link(2).agentIPv4.c_str(), 0),
                           NetSDK::SEndpoint(), false),
              SSNMPRes::SUCCESS);
    SSNMPPDU response;
    ASSERT_EQ(unicast.sendSync(Request(SSNMPPDU::TypeGet, {kSysName}), response), SSNMPRes::SUCCESS);
    EXPECT_EQ(Text(response.getValue(Oid(kSysName))), "scripted");
    // Checked before the broadcast, which would add to the count. Exactly 1 also shows that the
    // unicast request was not repeated.
    EXPECT_EQ(responders[2]->received(), 1);

    SSNMPSession broadcast;
    // Opened with no retries: a repeated broadcast would be answered again by each responder and
    // upset the count of four calls below.
    ASSERT_EQ(
        broadcast.open(V2c(AgentCredentials::kCommunity, 400, 0),
                       Endpoint(network.link(0).agentIPv4Broadcast.c_str(), 0),
                       Endpoint(network.link(0).clientIPv4.c_str(), SSNMPSession::kDiscoveryLocalPort), true),
        SSNMPRes::SUCCESS);
    SSNMPReactor reactor;
    reactor.addSession(broadcast);
    RecordingCallback callback;
    callback.keepOpen = true;
    const SSNMPPDU request = Request(SSNMPPDU::TypeGet, {kSysName});
    ASSERT_EQ(broadcast.sendAsync(request, callback), SSNMPRes::SUCCESS);
    // The reactor keeps reporting work after the first answer because the request stays open; the
    // time-out finally ends it.
    for (int i = 0; i < 50 && reactor.run(200) != 0; ++i) {
    }
    // Three answers and the closing time-out.
    ASSERT_EQ(callback.calls.size(), 4u);
    std::vector<std::string> senders;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(callback.calls[i].result, SSNMPRes::SUCCESS);
        EXPECT_EQ(callback.calls[i].requestId, request.getRequestId());
        senders.push_back(callback.calls[i].sender.toString().c_str());
    }
    std::sort(senders.begin(), senders.end());
    EXPECT_EQ(senders, (std::vector<std::string>{network.link(0).agentIPv4 + ":161",
                                                 network.link(1).agentIPv4 + ":161",
                                                 network.link(2).agentIPv4 + ":161"}));
    EXPECT_EQ(callback.calls[3].result, SSNMPRes::TIMEOUT);
    EXPECT_FALSE(callback.calls[3].hadPdu);
    reactor.removeSession(broadcast);
}

}  // namespace
