/*
 * Tests the small files the connectivity code keeps on disk, and the scripted cellular policy
 * lookup. The first test follows a transfer identifier to its complication identifier and back, a
 * user-info record through its file, and a content index through a second object on the same
 * folder. The second drives the telephony client through its test face.
 */
#include "platform/kits/connectivity/JVContentFiles.h"

#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVSessionTransfers.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/KQTelephonyClient.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class JVContentFilesTest : public KQTestEnvironment {};

}  // namespace

TEST_F(JVContentFilesTest, RecordsReadBackAndIdentifiersMapBothWays) {
    const std::string transfer = "5b5e7c36-8c1b-4a1e-9e55-0c6b1e0f5a11";
    auto complication = JVComplicationIdentifierFromTransferIdentifier(transfer);
    ASSERT_TRUE(complication);
    // Only the last group differs from the upper-cased input: each of its bytes is complemented,
    // so 0C becomes F3, 6B becomes 94 and 11 becomes EE.
    EXPECT_EQ(*complication, "5B5E7C36-8C1B-4A1E-9E55-F394E1F0A5EE");
    // Complementing again restores the value, but in upper case, not in the lower case the test
    // started with.
    EXPECT_EQ(JVTransferIdentifierFromComplicationIdentifier(*complication), "5B5E7C36-8C1B-4A1E-9E55-0C6B1E0F5A11");
    // Text that is no UUID gives no identifier, which keeps path pieces such as .. out of names
    // built from one.
    EXPECT_FALSE(JVTransferIdentifierFromComplicationIdentifier("../x"));

    // A user-info file is the travelling record; one without a transfer identifier is none.
    auto info = JVSessionUserInfoTransfer::init();
    info->transferIdentifier = transfer;
    const KQData dictionary = *KQPlist::dataFromValue(KQValue(KQDictionary{{"k", 1}}), KQPlistFormat::Binary);
    EXPECT_TRUE(info->updateUserInfoDataError(dictionary, nullptr));
    KQErrorRef error;
    // The single byte x is refused, and the reason is handed back through the error pointer.
    EXPECT_FALSE(info->updateUserInfoDataError(KQData{'x'}, &error));
    EXPECT_TRUE(error);
    info->userInfoData = dictionary;
    const std::string path = KQRoot::resolve("/var/owner/ui.wire");
    writeFile(path, info->protobufData());
    auto back = JVSessionUserInfoTransfer::initWithProtoBufFileURL(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->transferIdentifier, transfer);
    EXPECT_EQ(back->userInfoData, dictionary);
    // A record with no field set is a readable file but has no transfer identifier, so it gives
    // none, as the missing file does.
    writeFile(path, JVDProtoUserInfoTransfer::init()->data());
    EXPECT_FALSE(JVSessionUserInfoTransfer::initWithProtoBufFileURL(path));
    EXPECT_FALSE(JVSessionUserInfoTransfer::initWithProtoBufFileURL(KQRoot::resolve("/var/owner/missing")));

    // An index lives in its folder's file, so a second object on the folder reads the same.
    const std::string folder = KQRoot::resolve("/var/owner/index");
    auto index = JVContentIndex::initWithContainingFolder(folder);
    EXPECT_TRUE(index->addContentIdentifier("A"));
    EXPECT_TRUE(index->addContentIdentifier("B"));
    EXPECT_TRUE(index->removeContentIdentifier("A"));
    // Removing an identifier that was not in the index still counts as success.
    EXPECT_TRUE(index->removeContentIdentifier("never"));
    EXPECT_EQ(JVContentIndex::initWithContainingFolder(folder)->contentIdentifiers(), std::set<std::string>{"B"});
    EXPECT_EQ(*KQFileManager::defaultManager()->protectionClassOfItemAtPath(folder + "/" + JVContentIndexFileName),
              KQFileProtectionName(KQFileProtection::CompleteUntilFirstUserAuthentication));
}

TEST_F(JVContentFilesTest, CellularDataPoliciesAreScriptedPerApp) {
    auto client = KQTelephonyClient::initWithQueueClientName(KQQueue::main(), "com.orvane.jvd");
    ASSERT_TRUE(client);
    // Nothing has been set for this app yet, so the lookup gives none rather than a default
    // policy.
    EXPECT_FALSE(client->cellularDataPolicyForBundleID("com.a"));
    KQTelephonyTesting::setCellularDataUsage("com.a", std::string(KQTelephonyDataUsageAlwaysAllow));
    EXPECT_EQ(client->cellularDataPolicyForBundleID("com.a")->get(KQTelephonyDataUsageKey).stringValue(), "AlwaysAllow");
    KQTelephonyTesting::setCellularDataUsage("com.a", std::nullopt);
    EXPECT_FALSE(client->cellularDataPolicyForBundleID("com.a"));
    // With the service down no client is made at all, so callers have to check the result of the
    // initialiser.
    KQTelephonyTesting::setServiceAvailable(false);
    EXPECT_FALSE(KQTelephonyClient::initWithQueueClientName(KQQueue::main(), "com.orvane.jvd"));
}
