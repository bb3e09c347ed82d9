// Network discovery settings: defaults, accessors and the session settings made from them.
#include <gtest/gtest.h>

#include <string>

#include "Cmn/Base/SLogger.h"
#include "Cmn/DiscoverySDK/SNetDiscovery.h"
#include "Cmn/SNMPSDK2/SSNMPDefaults.h"
#include "logger/LogFileFixture.h"

using namespace KestrinFramework;
using namespace KestrinFramework::DiscoverySDK;
using SNMPSDK2::SSNMPv3USM;

namespace {

// Checks what an SNetDiscovery holds and which SNMP session settings it produces. One object is
// carried through the accessor test, so later expectations there rely on earlier calls.
// fillSettings is then driven by tables, first for the community-based versions and then for
// SNMPv3, where numeric credentials become USM enum values. The SNMPv3 test also reads a log file
// shared by its rows, to match messages and to see that no passphrase text was written.
class CancelRecorder : public Common::ISCallback {
public:
    bool execute(const Parameters&) override { return true; }
};

TEST(NetDiscoverySettings, DefaultsAndAccessors) {
    SNetDiscovery discovery;
    EXPECT_EQ(discovery.getCommunity(), SNMPSDK2::kDefaultCommunity);
    EXPECT_EQ(discovery.getProtocol(), SNetDiscovery::ProtocolBoth);
    EXPECT_EQ(discovery.getLocalPort(), 0);
    EXPECT_EQ(discovery.getRemotePort(), 0);
    EXPECT_EQ(discovery.getSNMPVersion(), SNetDiscovery::SNMPv1);

    // The cast gives the null a C string type. It reads back as empty text, just as "" does below.
    discovery.setCommunity(static_cast<const char*>(nullptr));
    EXPECT_TRUE(discovery.getCommunity().isEmpty());
    discovery.setCommunity("site");
    EXPECT_EQ(discovery.getCommunity(), "site");
    discovery.setCommunity("");
    EXPECT_TRUE(discovery.getCommunity().isEmpty());

    EXPECT_TRUE(SNetDiscovery(static_cast<const char*>(nullptr)).getCommunity().isEmpty());
    EXPECT_EQ(SNetDiscovery(3, "ravelo2", SNetDiscovery::ProtocolIPv6).getProtocol(),
              SNetDiscovery::ProtocolIPv6);

    CancelRecorder first, second;
    EXPECT_EQ(discovery.setCancelCallback(&first, 250), nullptr);
    // Registering a callback hands back the one it replaces, or null when there was none.
    EXPECT_EQ(discovery.setCancelCallback(&second, 100), &first);

    SSNMPv3Credentials credentials;
    credentials.userName = "user";
    EXPECT_EQ(SNetDiscovery(credentials).getSNMPVersion(), SNetDiscovery::SNMPv3);
    // Constructing from credentials switches the version to SNMPv3, but setting them afterwards
    // only stores them: this object stays at its SNMPv1 default.
    discovery.setSNMPv3Credentials(credentials);
    EXPECT_EQ(discovery.getSNMPVersion(), SNetDiscovery::SNMPv1);
    EXPECT_EQ(discovery.getSNMPv3Credentials().userName, "user");
}

// The request timeout is split over the first try and two retries, so a try gets a third of it in
// whole numbers: 500 / 3 = 166. The result is kept at 1 or more, since 2 / 3 and 0 / 3 would both
// give 0.
TEST(NetDiscoverySettings, TriesShareTheRequestTimeout) {
    struct Case {
        unsigned int requestTimeout;
        unsigned int tryTimeout;
    } cases[] = {{500, 166}, {3, 1}, {2, 1}, {0, 1}, {3000, 1000}};
    SNetDiscovery discovery("site");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestTimeout);
        SNMPSDK2::SSNMPv1SessionSettings v1;
        ASSERT_TRUE(discovery.fillSettings(v1, c.requestTimeout));
        EXPECT_EQ(v1.timeout, c.tryTimeout);
        EXPECT_EQ(v1.retries, 2u);
        EXPECT_EQ(v1.community, "site");
        SNMPSDK2::SSNMPv2cSessionSettings v2c;
        ASSERT_TRUE(discovery.fillSettings(v2c, c.requestTimeout));
        EXPECT_EQ(v2c.timeout, c.tryTimeout);
        EXPECT_EQ(v2c.community, "site");
    }
}

class NetDiscoveryV3Settings : public LogFileFixture {
protected:
    void SetUp() override {
        LogFileFixture::SetUp();
        Logger::SLogger::Configure(TKFString<char>(writeConfig("TRACE").c_str()));
    }
    // Searches the whole log so far, so a message from an earlier row would also match. The table
    // therefore expects each message in one row only.
    bool logged(const std::string& text) const { return logText().find(text) != std::string::npos; }
};

TEST_F(NetDiscoveryV3Settings, CredentialsBecomeUsmSettings) {
    // Unknown protocol numbers are logged and replaced, not refused: auth 5 becomes MD5 and priv 7
    // becomes AES. An unknown level, 3, makes fillSettings fail.
    struct Case {
        uint32_t level, auth, priv;
        bool ok;
        SSNMPv3USM::SecurityLevel usmLevel;
        SSNMPv3USM::AuthProtocol usmAuth;
        SSNMPv3USM::PrivProtocol usmPriv;
        bool authText, privText;
        const char* message;  // logged, or null
    } cases[] = {
        {0, 0, 0, true, SSNMPv3USM::NoAuthNoPriv, SSNMPv3USM::MD5, SSNMPv3USM::DES, false, false, nullptr},
        {1, 1, 0, true, SSNMPv3USM::AuthNoPriv, SSNMPv3USM::SHA1, SSNMPv3USM::DES, true, false, nullptr},
        {1, 5, 0, true, SSNMPv3USM::AuthNoPriv, SSNMPv3USM::MD5, SSNMPv3USM::DES, true, false,
         "Wrong Authentication protocol"},
        {2, 0, 1, true, SSNMPv3USM::AuthPriv, SSNMPv3USM::MD5, SSNMPv3USM::AES, true, true, nullptr},
        {2, 0, 7, true, SSNMPv3USM::AuthPriv, SSNMPv3USM::MD5, SSNMPv3USM::AES, true, true,
         "Wrong Private protocol"},
        {3, 0, 0, false, SSNMPv3USM::NoAuthNoPriv, SSNMPv3USM::MD5, SSNMPv3USM::DES, false, false,
         "Wrong state of DiscoverySDK::SSNMPv3Credentials object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << "/" << c.auth << "/" << c.priv);
        SSNMPv3Credentials credentials;
        credentials.securityLevel = c.level;
        credentials.authProtocol = c.auth;
        credentials.privProtocol = c.priv;
        credentials.userName = "user";
        credentials.authPassphrase = "auth-secret";
        credentials.privPassphrase = "priv-secret";
        SNetDiscovery discovery(credentials);
        SNMPSDK2::SSNMPv3USMSessionSettings settings;
        ASSERT_EQ(discovery.fillSettings(settings, 500), c.ok);
        if (c.message != nullptr) {
            EXPECT_TRUE(logged(c.message));
        }
        if (!c.ok) continue;
        EXPECT_EQ(settings.timeout, 166u);
        EXPECT_EQ(settings.retries, 2u);
        EXPECT_EQ(settings.credentials.securityName, "user");
        EXPECT_EQ(settings.credentials.securityLevel, c.usmLevel);
        EXPECT_EQ(settings.credentials.authProtocol, c.usmAuth);
        EXPECT_EQ(settings.credentials.privProtocol, c.usmPriv);
        // Compared as booleans because a passphrase is carried over only when the level uses it:
        // level 1 takes the auth text but not the priv text.
        EXPECT_EQ(settings.credentials.authPassphrase == "auth-secret", c.authText);
        EXPECT_EQ(settings.credentials.privPassphrase == "priv-secret", c.privText);
        EXPECT_TRUE(settings.credentials.authKey.empty());
    }
    // Both passphrases contain "secret", so one search covers them. rfind from position 0 can
    // match only at the start of a line.
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("TRACE", 0), 0u) << line;
    }
}

}  // namespace
