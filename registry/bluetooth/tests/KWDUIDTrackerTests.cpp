#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/bluetooth/KWDUIDTracker.h"

namespace {

class KWDUIDTrackerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setAnswer("UniqueDeviceID", "00004C21-PHONE-ONE");
    }
};

TEST_F(KWDUIDTrackerTest, AStoredDigestOfThisPhoneAnswersUnchangedAndAnotherPhonesChanged) {
    EXPECT_TRUE(KWDUIDTracker().DUIDChanged());
    KWDUIDTracker().writeDUID();
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());

    // The file holds the digest, never the identifier.
    auto file = readFile(VXDataFilePaths::pathToVeskaRegistryDUIDFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find("PHONE-ONE"), std::string::npos);
    auto digest = KQCrypto::sha256(std::string_view("00004C21-PHONE-ONE"));
    EXPECT_NE(file->find(std::string(digest.begin(), digest.end())), std::string::npos);

    KQDeviceTesting::setAnswer("UniqueDeviceID", "00004C21-PHONE-TWO");
    KWDUIDTracker restored;
    EXPECT_TRUE(restored.DUIDChanged());
    restored.writeDUID();
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());
}

TEST_F(KWDUIDTrackerTest, ACorruptFileLogsBothFailuresAndAnswersChanged) {
    writeFile(VXDataFilePaths::pathToVeskaRegistryDUIDFile(), "not an archive");
    EXPECT_TRUE(KWDUIDTracker().DUIDChanged());
    const std::string path = VXDataFilePaths::pathToVeskaRegistryDUIDFile();
    EXPECT_TRUE(log().contains("Failure loading DUID file " + path + ": Unarchiver threw exception "));
    EXPECT_TRUE(log().containsLine("Failure loading DUID file " + path + ": Unarchiver returned nil."));
}

TEST_F(KWDUIDTrackerTest, ATestValueReplacesOnlyTheLoadedRecord) {
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskaregistry", "testDeviceDUID", "another phone");
    KWDUIDTracker tracker;
    EXPECT_TRUE(tracker.DUIDChanged());
    tracker.writeDUID();
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskaregistry", "testDeviceDUID", KQValue());
    // What was written is the real identifier's digest.
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());

    KQPreferences::sharedInstance()->setValueForKey("com.orvane.veskaregistry", "testDeviceDUID",
                                                    "00004C21-PHONE-ONE");
    EXPECT_FALSE(KWDUIDTracker().DUIDChanged());
}

}  // namespace
