// replysyncd through real processes: the launch host starts it for a
// paired-sync session and for the removal notification, the watch simulator
// plays two watches (the active one and an inactive one), and this process
// plays the coordinator and holds the salt in the keychain under the root.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "daemons/replysyncd/QCReplySyncDaemon.h"
#include "daemons/replysyncd/QCVeskaCryptographer.h"
#include "platform/kits/messages/support/YVCannedRepliesStore.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/KQKeychain.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const char* const kLabel = "com.orvane.replysyncd";
const char* const kActive = "5A1D0E2C-0000-4000-8000-00000000A11C";
const char* const kInactive = "5A1D0E2C-0000-4000-8000-00000000B22D";

class ReplySyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_REPLYSYNC_FOLDER);
        grantEntitlements({{XTYCoordinatorEntitlement, true}});  // this binary plays the coordinator
        startSimulator({{"Watches", KQArray{KQDictionary{{"Device", kActive}, {"Default", true}},
                                            KQDictionary{{"Device", kInactive}}}},
                        {"Peers", KQArray{"replysync"}}});
        startHost();
    }
    void TearDown() override {
        stopHost();
        KQIntegrationTest::TearDown();
    }
    KQDictionary watchStatus(const char* watch) {
        return peerStatus("replysync", watch);
    }
    // `unzip -l` of the archive's bytes.
    std::string listing(const KQData& zip) {
        const std::string path = root() + "/received.zip";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
        std::string out;
        if (FILE* p = ::popen(("unzip -l '" + path + "'").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
            EXPECT_EQ(::pclose(p), 0);
        }
        return out;
    }
};

TEST_F(ReplySyncIntegrationTest, ASessionSendsSaltAndQuickRepliesAndTheRemovalNotificationReachesTheWatch) {
    KQKeychainGenericPassword salt;
    salt.label = QCDeviceSaltApplicationLabel;
    salt.accessGroup = QCDeviceSaltAccessGroup;
    salt.valueData = KQData{7, 8, 9, 10};
    ASSERT_EQ(KQKeychain::addGenericPassword(salt), KQKeychainStatusSuccess);
    ASSERT_TRUE(YVCannedRepliesStore(1).setRepliesForLanguage({"Running late"}, std::nullopt));

    auto coordinator = XTYTestCoordinator::initWithServiceName(QCReplySyncServiceName);
    KQSignalCounter ended;
    coordinator->setEventHandler([&](const std::string& event) {
        if (event.rfind("begin", 0) == 0) ended.signal();
    });
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(ended.waitFor(1));
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    EXPECT_NE(jobPid(kLabel), 0);

    ASSERT_TRUE(kqPollUntil([&] {
        return watchStatus(kActive).get("salts").arrayValue().count() == 1 &&
               watchStatus(kActive).get("quipwell").arrayValue().count() == 1;
    }));
    EXPECT_EQ(watchStatus(kActive).get("salts").arrayValue()[0].dataValue(), (KQData{7, 8, 9, 10}));
    const KQDictionary archive = watchStatus(kActive).get("quipwell").arrayValue()[0].dictionaryValue();
    EXPECT_EQ(archive.get("name").stringValue(), QCQuipwellArchiveName);
    EXPECT_NE(listing(archive.get("data").dataValue()).find("CannedReplies-1.plist"), std::string::npos);
    EXPECT_TRUE(watchStatus(kInactive).get("salts").arrayValue().empty());
    // Nothing of the user's replies stays in the temporary folder.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/replysyncd.log", "Finished syncing Quipwell data during TwinSync"));
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(root() + "/tmp/com.orvane.replysyncd", error));

    // The phone's text input drops its dictionaries, posted through the
    // broker: the active watch hears of it at once (the inactive watch's copy
    // waits in the phone's link until that watch is the active one).
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    ASSERT_EQ(KQKelpra::post(QCRemoveDynamicDictionariesNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(kqPollUntil([&] { return watchStatus(kActive).get("removals").unsignedValue() == 1; }));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/replysyncd.log", "Requesting removal of dynamic dictionaries"));
}

}  // namespace
