// Sessions opened from what a configuration storage holds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Cmn/Base/SLogger.h"
#include "logger/LogFileFixture.h"
#include "snmp_agent/ScriptedResponder.h"
#include "snmp_session/SessionTestSupport.h"

using namespace SnmpTest;

namespace {

// A storage in memory that a test steers through its public fields. The version decides which
// loadSettings overload is used, and loadResult and saveResult are handed back as they are. What
// the session code passed in is kept in defaultsSeen and saved.
class FakeStorage : public SSNMPConfigStorage {
public:
    int getVersion() override { return version; }
    SSNMPRes::E loadSettings(SSNMPv1SessionSettings& s) override { return load(s, community); }
    SSNMPRes::E loadSettings(SSNMPv2cSessionSettings& s) override { return load(s, community); }
    SSNMPRes::E loadSettings(SSNMPv3USMSessionSettings& s) override {
        // Notes whether the settings arrived with their defaults, 1000 ms, 5 retries and no user
        // name, before the stored name is filled in. This happens even when loadResult is a
        // failure.
        defaultsSeen = s.timeout == 1000 && s.retries == 5 && s.credentials.securityName.isEmpty();
        s.credentials.securityName = "stored-user";
        return loadResult;
    }
    SSNMPRes::E saveSettings(const SSNMPv1SessionSettings& s) override {
        // Recorded before the result is returned, so a save that is made to fail is still seen as
        // attempted.
        saved.push_back(s.community.c_str());
        return saveResult;
    }

    int version = 0;
    std::string community = "stored-community";
    SSNMPRes::E loadResult = SSNMPRes::SUCCESS;
    SSNMPRes::E saveResult = SSNMPRes::SUCCESS;
    bool defaultsSeen = false;
    std::vector<std::string> saved;

private:
    // SNMPv1 and SNMPv2c settings share the fields used here, so one template serves both
    // overloads.
    template <typename Settings>
    SSNMPRes::E load(Settings& s, const std::string& text) {
        defaultsSeen = s.timeout == 1000 && s.retries == 5 && s.community.isEmpty();
        s.community = text.c_str();
        s.timeout = 3000;  // replaced by the caller's
        s.retries = 9;
        return loadResult;
    }
};

class SessionCreate : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        // At TRACE level the INFO lines are written too, and the tests count one of them as well
        // as the errors.
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
        ASSERT_TRUE(m_responder.ok());
        // The shared pointer owns the fake. The plain pointer refers to the same object and lets a
        // test change it after it has been handed over; it is valid only while m_storage holds the
        // object.
        m_storage.reset(m_fake = new FakeStorage);
    }
    NetSDK::SEndpoint remote() const { return Endpoint("127.0.0.1", m_responder.port()); }
    SSNMPRes::E create(SSNMPSession& session, bool save,
                       const NetSDK::SEndpoint& local = NetSDK::SEndpoint()) {
        // 100 ms and 2 retries are the caller's values, chosen to differ from both the defaults
        // and the stored values.
        return SSNMPSession::Create(session, remote(), m_storage, false, local, 100, 2, save);
    }
    // Lines of the SNMP logger holding the text, at that level ("" for any).
    int count(const std::string& text, const std::string& level = "ERROR") const {
        // rfind with position 0 tests only the start of the line, so "ERROR" matches lines
        // beginning with "ERROR|". An empty level drops the bar too and accepts any start, and an
        // empty text is found in any line.
        int n = 0;
        for (const std::string& line : logLines())
            if (line.rfind(level + (level.empty() ? "" : "|"), 0) == 0 &&
                line.find("KF_SNMP_SDK2") != std::string::npos && line.find(text) != std::string::npos)
                ++n;
        return n;
    }

    ScriptedResponder m_responder{"127.0.0.1"};
    FakeStorage* m_fake = nullptr;
    SSharedPtr<SSNMPConfigStorage> m_storage;
};

TEST_F(SessionCreate, StoredSettingsWithTheCallersTimeOutAndRetries) {
    m_responder.setReply(Reply::Silence);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        m_fake->version = version;
        SSNMPSession session;
        ASSERT_EQ(create(session, false), SSNMPRes::SUCCESS);
        EXPECT_TRUE(m_fake->defaultsSeen);
        // The responder serves both rounds and its count goes on, so only the difference belongs
        // to this one.
        const int before = m_responder.received();
        SSNMPPDU response;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {"1.3.6.1.2.1.1.5.0"}), response),
                  SSNMPRes::TIMEOUT);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(m_responder.received() - before, 3);  // 100 ms and 2 retries, not 3000 ms and 9
        // Three tries of 100 ms fit easily, while a single try with the stored 3000 ms would not.
        EXPECT_LT(took, std::chrono::milliseconds(2000));
        EXPECT_EQ(m_responder.lastCommunity(), "stored-community");
    }
    EXPECT_EQ(count("SSNMPSession::Create: SUCCESS!", "INFO"), 2);
    EXPECT_TRUE(m_fake->saved.empty());
}

// Version 0 stands for an empty storage: no settings are loaded, and the defaults are used for the
// open and for the save.
TEST_F(SessionCreate, NothingStoredOpensSNMPv1WithTheDefaultCommunity) {
    SSNMPSession session;
    ASSERT_EQ(create(session, true), SSNMPRes::SUCCESS);
    SSNMPPDU response;
    ASSERT_EQ(session.sendSync(Request(SSNMPPDU::TypeGet, {"1.3.6.1.2.1.1.5.0"}), response),
              SSNMPRes::SUCCESS);
    EXPECT_EQ(m_responder.lastCommunity(), kDefaultCommunity);
    EXPECT_EQ(m_fake->saved, std::vector<std::string>{kDefaultCommunity});

    // Saved also when the open fails; a failed save changes nothing but a log line.
    m_fake->saveResult = SSNMPRes::IO_ERROR;
    SSNMPSession refused;
    // The local address is IPv6 while the responder is IPv4, so the open is refused. The save has
    // already been tried by then and its failure does not replace the result, which is why two
    // errors are logged.
    EXPECT_EQ(create(refused, true, Endpoint("::", 0)), SSNMPRes::MISUSE);
    EXPECT_EQ(m_fake->saved.size(), 2u);
    EXPECT_EQ(count("SSNMPSession::Create: cannot save parameters, IO_ERROR!"), 1);
    EXPECT_EQ(count("SSNMPSession::Create: cannot open session, err = 'MISUSE'!"), 1);
    SSNMPSession unsaved;
    EXPECT_EQ(create(unsaved, false), SSNMPRes::SUCCESS);
    // Still 2: without the save flag a successful open leaves the storage alone.
    EXPECT_EQ(m_fake->saved.size(), 2u);
}

TEST_F(SessionCreate, Failures) {
    SSNMPSession session;
    EXPECT_EQ(SSNMPSession::Create(session, remote(), SSharedPtr<SSNMPConfigStorage>(), false,
                                   NetSDK::SEndpoint(), 100, 1, true),
              SSNMPRes::MISUSE);
    EXPECT_EQ(count("SSNMPSession::Create: configurator is Null!"), 1);
    // With no storage given this is the only line logged; the general "cannot open session" line
    // comes only with the failures below.
    EXPECT_EQ(count("", ""), 1);

    m_fake->version = 7;
    EXPECT_EQ(create(session, true), SSNMPRes::UNKNOWN);
    EXPECT_EQ(count("SSNMPSession::Create: unsupported SNMP version 7!"), 1);
    EXPECT_EQ(count("SSNMPSession::Create: cannot open session, err = 'UNKNOWN'!"), 1);

    m_fake->version = 3;
    // A load error is returned to the caller unchanged, here ADDRESS_ERROR.
    m_fake->loadResult = SSNMPRes::ADDRESS_ERROR;
    EXPECT_EQ(create(session, true), SSNMPRes::ADDRESS_ERROR);
    EXPECT_TRUE(m_fake->defaultsSeen);
    EXPECT_EQ(count("SSNMPSession::Create: cannot read session settings!"), 1);
    EXPECT_EQ(count("SSNMPSession::Create: cannot open session, err = 'ADDRESS_ERROR'!"), 1);
    EXPECT_FALSE(session.isOpened());
    // Saving was asked for in all three calls, but nothing is written without usable settings.
    // This differs from an open that fails later, where the save still takes place.
    EXPECT_TRUE(m_fake->saved.empty());

    // Stored SNMPv3 settings open as they are.
    m_fake->loadResult = SSNMPRes::SUCCESS;
    // The same session object is used again: the failed attempts left it closed and fit to be
    // opened.
    EXPECT_EQ(create(session, false), SSNMPRes::SUCCESS);
    EXPECT_TRUE(session.isOpened());
}

}  // namespace
