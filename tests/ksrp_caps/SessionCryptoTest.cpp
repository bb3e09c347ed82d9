/*
 * Checks the session layer from two sides. When it is disabled, authenticateUser() reports success
 * without sending a command, opening a session or logging, whatever the capabilities announce.
 * ResultOf(), which needs no connection, turns the scanner's answer into a result.
 */
#include <gtest/gtest.h>

#include "Cmn/KSRPSDK/Inner/KSRPSessionCrypto.h"
#include "ksrp_commands/ProtocolFixture.h"

namespace capstest {
namespace {

using namespace KestrinFramework::KSRPSDK;
using namespace ksrptest;
using KestrinFramework::TKFString;
using KestrinFramework::KSRPSDK::Inner::KSRPAuthenticationResult;
using KestrinFramework::KSRPSDK::Inner::KSRPSessionCrypto;

class SessionCrypto : public ProtocolFixture {};

TEST_F(SessionCrypto, DisabledLayerSendsNoKeyExchangeOrCredentials) {
    KSRPCapabilities caps;
    // Both features are announced, so the capabilities give no reason to skip the exchange.
    caps.encryption = caps.authentication = true;
    caps.encryptionMode = 2;
    // A command sent by mistake would get an answer and then be caught by the check on
    // scanner.commands.
    scanner.always(Answer(LongReply(0, 0)));
    const KSRPAccountingMode::E modes[] = {KSRPAccountingMode::ACCOUNTING,
                                           KSRPAccountingMode::PINCODE_PASSWORD};
    for (KSRPAccountingMode::E mode : modes) {
        KSRPSessionCrypto crypto;
        EXPECT_EQ(crypto.authenticateUser(protocol, caps, TKFString<char>("user"), TKFString<char>(""), mode,
                                          KSRPPermission::PERMISSION_1),
                  KSRPRes::SUCCESS);
        EXPECT_FALSE(crypto.session.isOpened());
        EXPECT_FALSE(crypto.symmetricKey.isOpened());
        crypto.close();
    }
    EXPECT_TRUE(scanner.commands.empty());
    for (const LogRecord& r : records()) EXPECT_NE(r.function, "authenticateUser") << r.text;
}

TEST(SessionCryptoResults, ScannerVerdicts) {
    const struct {
        int answer;
        KSRPRes::E result;
    } cases[] = {
        {0, KSRPRes::SUCCESS},
        {1, KSRPRes::INVALID_ID},
        {2, KSRPRes::INVALID_PASSWORD},
        {3, KSRPRes::NO_PERMISSION},
        {4, KSRPRes::EXCEEDED_ACCOUNT_QUOTA},
        {255, KSRPRes::AUTHENTICATION_ERROR},
        {7, KSRPRes::SECURITY_ERROR},
    };
    // The cast lets plain numbers in: 7 ends as SECURITY_ERROR, apart from 255, which is
    // AUTHENTICATION_ERROR.
    for (const auto& c : cases)
        EXPECT_EQ(KSRPSessionCrypto::ResultOf(static_cast<KSRPAuthenticationResult::E>(c.answer)), c.result)
            << c.answer;
}

}  // namespace
}  // namespace capstest
