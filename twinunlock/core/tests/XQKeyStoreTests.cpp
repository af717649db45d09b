#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychainTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQKeyStore.h"

namespace {

class XQKeyStoreTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQKeychainTesting::useMemoryStore();
    }
    std::shared_ptr<XQKeyStore> store = XQKeyStore::init();
};

TEST_F(XQKeyStoreTests, KeysEncryptAndDecryptAndAreReplacedByANewGeneration) {
    auto first = store->newKeyWithLabel("pairing", false);
    ASSERT_TRUE(first);
    EXPECT_TRUE(store->hasKeyWithLabel("pairing", true));
    EXPECT_TRUE(store->hasKeyWithLabel("pairing", false));
    EXPECT_EQ(store->getEncryptionKeyWithLabel("pairing"), first);
    EXPECT_EQ(KQCrypto::rsaBlockSize(*first, false), 256u);

    KQData blob(64, 0x5a);
    auto sealed = store->encryptBlob(blob, "pairing");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 256u);
    EXPECT_EQ(store->decryptBlob(*sealed, "pairing"), blob);
    EXPECT_FALSE(store->encryptBlob(KQData(257, 1), "pairing"));  // over the block size
    EXPECT_FALSE(store->decryptBlob(*sealed, "other"));           // no private key

    // Generating again replaces both halves: the old ciphertext no longer opens.
    auto second = store->newKeyWithLabel("pairing", true);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_NE(store->decryptBlob(*sealed, "pairing"), blob);

    // A private key allowed while locked still works locked; the public half kept the default.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    EXPECT_TRUE(store->hasKeyWithLabel("pairing", false));
    EXPECT_FALSE(store->hasKeyWithLabel("pairing", true));
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);

    store->deleteKeyWithLabel("pairing");
    EXPECT_FALSE(store->hasKeyWithLabel("pairing", true));
    EXPECT_FALSE(store->hasKeyWithLabel("pairing", false));

    store->storeEncryptionKey(*first, "peer", false);
    store->storeEncryptionKey(*first, "peer", false);  // replaced, not duplicated
    EXPECT_EQ(store->getEncryptionKeyWithLabel("peer"), first);
    EXPECT_TRUE(store->encryptBlob(blob, "peer"));
    EXPECT_FALSE(store->decryptBlob(*sealed, "peer"));
}

TEST_F(XQKeyStoreTests, PasscodeBlobsReplaceAndAreUnreadableWhileLocked) {
    auto attributes = XQKeyStore::attributesForPasscodeBlobWithLabel("passcode");
    EXPECT_EQ(attributes.label, "passcode");
    EXPECT_EQ(attributes.accessGroup, "com.orvane.twin-unlock");
    EXPECT_EQ(attributes.account, "TwinUnlock");
    EXPECT_TRUE(attributes.valueData.empty());

    EXPECT_TRUE(store->storePasscodeBlob(KQData(64, 1), "passcode"));
    EXPECT_TRUE(store->storePasscodeBlob(KQData(64, 2), "passcode"));
    EXPECT_EQ(store->getPasscodeBlobWithLabel("passcode"), KQData(64, 2));
    KQKeychainGenericPassword found;
    ASSERT_EQ(KQKeychain::copyGenericPassword(attributes, &found), KQKeychainStatusSuccess);
    EXPECT_EQ(found.accessibility, KQKeychainAccessibility::WhenUnlockedThisDeviceOnly);
    store->deletePasscodeBlobWithLabel("passcode");
    EXPECT_FALSE(store->getPasscodeBlobWithLabel("passcode"));  // one item, now gone

    EXPECT_TRUE(store->storePasscodeBlob(KQData(64, 3), "passcode"));
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    EXPECT_FALSE(store->getPasscodeBlobWithLabel("passcode"));
    EXPECT_FALSE(store->storePasscodeBlob(KQData(64, 4), "passcode"));
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    EXPECT_EQ(store->getPasscodeBlobWithLabel("passcode"), KQData(64, 3));
}

}  // namespace
