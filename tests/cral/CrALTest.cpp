/*
 * Pins down how the CrAL classes behave while the layer reports itself disabled: sessions refuse
 * to open and keys yield no data. Two failures are kept apart: a closed session or key answers
 * MISUSE, while a key that holds its instances gets as far as NOT_SUPPORTED. The initialization
 * counter is static and therefore shared by the whole process, so its test starts from zero and
 * returns it to zero. Keys share their session and material through counted pointers, and the last
 * test follows those counts through reset, close and destruction.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Cmn/CrALSDK/SCrAL.h"
#include "Cmn/CrALSDK/SCrALKey.h"
#include "Cmn/CrALSDK/SCrALSession.h"

using namespace KestrinFramework;
using namespace KestrinFramework::CrALSDK;

namespace {

TEST(CrAL, IsDisabledAndStartsThroughItsCounter) {
    EXPECT_FALSE(SCrAL::IsEnabled());
    // An initialization left over from elsewhere in the process would shift every count below, so
    // the test stops here if there is one.
    ASSERT_EQ(SCrAL::DoGetCounter(), 0u);

    EXPECT_TRUE(SCrALInitializer::Initialize());
    // A repeated Initialize succeeds and counts again; each one needs its own Deinitialize.
    EXPECT_TRUE(SCrALInitializer::Initialize());
    EXPECT_EQ(SCrAL::DoGetCounter(), 2u);
    SCrALInitializer::Deinitialize();
    EXPECT_EQ(SCrAL::DoGetCounter(), 1u);
    SCrALInitializer::Deinitialize();
    EXPECT_EQ(SCrAL::DoGetCounter(), 0u);
    // One Deinitialize too many leaves the counter at 0 instead of taking it below.
    SCrALInitializer::Deinitialize();
    EXPECT_EQ(SCrAL::DoGetCounter(), 0u);
    EXPECT_FALSE(SCrAL::IsEnabled());
}

TEST(CrAL, ResultNames) {
    const struct {
        int value;
        const char* name;
    } cases[] = {{0, "SUCCESS"},       {1, "UNKNOWN"},           {2, "MISUSE"},
                 {3, "NOT_SUPPORTED"}, {4, "INVALID_PARAMETER"}, {5, "UNDEFINED"}};
    // The values are cast from plain numbers, so renumbering the enum fails here just as renaming
    // a text does.
    for (const auto& c : cases) {
        EXPECT_STREQ(SCrALRes::toString(static_cast<SCrALRes::E>(c.value)), c.name) << c.value;
    }
}

TEST(CrALSession, CannotBeOpenedAndProducesNoKeys) {
    SCrALSession session;
    EXPECT_FALSE(session.isOpened());
    EXPECT_EQ(session.open(), SCrALRes::NOT_SUPPORTED);
    EXPECT_FALSE(session.isOpened());
    // The refused attempt leaves nothing behind, and a second one gets the same answer.
    EXPECT_EQ(session.open(), SCrALRes::NOT_SUPPORTED);

    const unsigned char wrapped[16] = {1, 2, 3};
    SCrALKey own, peer, derived;
    // With the session still closed, these calls report MISUSE, not the NOT_SUPPORTED that open
    // gave, and leave the keys passed for output closed.
    EXPECT_EQ(session.generateECDHKeyPair(own), SCrALRes::MISUSE);
    EXPECT_EQ(session.unwrapECDHKey(wrapped, sizeof wrapped, peer), SCrALRes::MISUSE);
    EXPECT_EQ(session.unwrapAESKey(wrapped, sizeof wrapped, SCrALMappingTable::KEY_SIZE_128, peer),
              SCrALRes::MISUSE);
    EXPECT_EQ(session.deriveKey(own, peer, SCrALMappingTable::KEY_SIZE_256, derived), SCrALRes::MISUSE);
    EXPECT_FALSE(own.isOpened());
    EXPECT_FALSE(peer.isOpened());
    EXPECT_FALSE(derived.isOpened());

    // Closing a session that never opened is allowed.
    session.close();
    EXPECT_FALSE(session.isOpened());
}

// Runs the three output operations and checks that none of them writes its output.
void ExpectKeyOperations(SCrALKey& key, SCrALRes::E expected) {
    unsigned char out[8];
    // The 0xAA fill and the size 77 are marks: an operation that wrote to either would change
    // them, and the checks at the end would show it.
    std::memset(out, 0xAA, sizeof out);
    unsigned int outSize = 77;
    const unsigned char in[4] = {9, 9, 9, 9};

    EXPECT_EQ(key.wrap(out, outSize), expected);
    EXPECT_EQ(key.symmetricEncrypt(in, sizeof in, out, outSize), expected);
    EXPECT_EQ(key.symmetricDecrypt(in, sizeof in, out, outSize), expected);
    EXPECT_EQ(outSize, 77u);
    for (unsigned char b : out) EXPECT_EQ(b, 0xAA);
}

TEST(CrALKey, ClosedKeyIsMisusedAndWritesNothing) {
    SCrALKey key;
    EXPECT_FALSE(key.isOpened());
    ExpectKeyOperations(key, SCrALRes::MISUSE);
    // The size queries have no result code, and for a closed key they answer 1, not 0; a size
    // above zero therefore does not prove that the key is open.
    EXPECT_EQ(key.getWrappedKeySize(), 1u);
    EXPECT_EQ(key.getEncryptedDataSize(100), 1u);
    EXPECT_EQ(key.getDecryptedDataSize(100), 1u);
}

TEST(CrALKey, ResetSharesInstancesAndCloseReleasesThem) {
    // The test keeps one reference to each instance, so a count of 2 means that the key holds one
    // too and 1 that it has let go.
    SSharedPtr<Inner::SCrALSessionInstance> session(new Inner::SCrALSessionInstance);
    SSharedPtr<Inner::SCrALKeyInstance> material(new Inner::SCrALKeyInstance);
    {
        SCrALKey key;
        key.reset(session, material);
        EXPECT_TRUE(key.isOpened());
        EXPECT_EQ(session.getUseCount(), 2u);
        EXPECT_EQ(material.getUseCount(), 2u);
        ExpectKeyOperations(key, SCrALRes::NOT_SUPPORTED);

        key.close();
        EXPECT_FALSE(key.isOpened());
        EXPECT_EQ(session.getUseCount(), 1u);
        EXPECT_EQ(material.getUseCount(), 1u);

        // Without key material the key stays closed and keeps no session either.
        key.reset(session, material);
        // The key is open when this reset comes. Both counts drop from 2 to 1: the old pair is
        // released, and the session passed in is not taken.
        key.reset(session, SSharedPtr<Inner::SCrALKeyInstance>());
        EXPECT_FALSE(key.isOpened());
        EXPECT_EQ(session.getUseCount(), 1u);
        EXPECT_EQ(material.getUseCount(), 1u);

        // Left open on purpose, so that the end of the scope tests the destructor and not close.
        key.reset(session, material);
    }
    // The destructor gave both back.
    EXPECT_EQ(session.getUseCount(), 1u);
    EXPECT_EQ(material.getUseCount(), 1u);
}

}  // namespace
