// The pass agent through real processes: the launch host starts it for a
// system-wide or distributed notification, the watch simulator's pass peer
// plays the watch and holds its synced domains, and this process serves the
// registry (the simulator's default watch).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/device/KQLockState.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const char* const kLabel = "com.orvane.QAFCompanionAgent";
const char* const kLog = "/var/log/QAFCompanionAgent.log";
// The simulator's default watch.
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

class PassAgentIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        installDaemonFolder(KQ_TEST_PASS_AGENT_FOLDER);
        startSimulator({{"Peers", KQArray{"passes"}}});
        startHost();
        VXTestRegistryDevice device;
        device.pairingID = *KQUUID::initWithUUIDString(kWatch);
        device.properties = {{VXDevicePropertySystemVersion, "9.0"}, {VXDevicePropertySystemBuildVersion, "16R200"}};
        registry_ = VXTestRegistry::initListeningWithDevice(device);
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        ASSERT_TRUE(KQLaunchHostClient::installDistributedNotificationTransport());
    }
    void TearDown() override {
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }

    KQDictionary syncedDomain(const char* domain) {
        auto status = simulator({{"op", "status"}});
        if (!status) return {};
        return status->get("syncedDomains").dictionaryValue().get(kWatch).dictionaryValue().get(domain).dictionaryValue();
    }

    KQArray received() {
        auto status = simulator({{"op", "status"}});
        if (!status) return {};
        return status->get("peers").dictionaryValue().get("passes").dictionaryValue().get(kWatch).dictionaryValue().get(
            "received").arrayValue();
    }
    // The general service's adds the watch received, oldest first.
    std::vector<KQDictionary> adds() {
        std::vector<KQDictionary> out;
        for (const auto& message : received()) {
            KQDictionary entry = message.dictionaryValue();
            if (entry.get("service").stringValue() == "general" && entry.get("type").integerValue() == 1)
                out.push_back(entry);
        }
        return out;
    }
    size_t logCount(const std::string& text) {
        const std::string log = readRootFile(kLog);
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    static std::string seedPass(const std::string& serial) {
        auto pass = QKPass::init();
        pass->passTypeIdentifier = "pass.com.example.ticket";
        pass->serialNumber = serial;
        pass->uniqueID = QKGeneratePassUniqueID(pass->passTypeIdentifier, pass->serialNumber);
        pass->localizedDescription = "Ticket " + serial;
        EXPECT_TRUE(QKPassWriteBundle(*pass, QKCardsDirectoryPath()));
        return pass->uniqueID;
    }

    std::shared_ptr<VXTestRegistry> registry_;
};

TEST_F(PassAgentIntegrationTest, NotificationsStartTheAgentWhichMirrorsDispatchesAndEndsOnALocaleChange) {
    // A preference notification starts the agent, and the watch's copy of the domain then holds the keys.
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "EnvironmentName", "Staging"));
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "Unmirrored", true));
    EXPECT_EQ(jobPid(kLabel), 0);
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    KQDictionary mirrored;
    ASSERT_TRUE(kqPollUntil([&] { return !(mirrored = syncedDomain(QKQuarrowDomain)).empty(); }));
    EXPECT_EQ(mirrored, (KQDictionary{{"EnvironmentName", "Staging"}}));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    std::error_code error;
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(),
              "QAFCompanionAgent");

    // A message of a type the agent has no action for is logged and dropped.
    auto sent = simulator({{"op", "peer"},
                           {"name", "passes"},
                           {"request", KQDictionary{{"op", "send"}, {"service", "general"}, {"type", int64_t(5)},
                                                    {"bytes", KQData{}}}}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Error: QLX service incoming unhandled protobuf"));
    // The watch's relevant-passes request reaches the relevant-pass handler.
    sent = simulator({{"op", "peer"},
                      {"name", "passes"},
                      {"request", KQDictionary{{"op", "send"}, {"service", "relevancy"}, {"type", int64_t(3)},
                                               {"bytes", KQData{}}}}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Stand-in call: QAFRelevantPasses fetchRelevantPassesAndNotifyWatch"));

    // A distributed notification of the pass library reaches it as a launch event, named by the poster.
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidAddPassNotification, "anyone",
                                                                          {});
    EXPECT_TRUE(waitForRootFileContaining(
        kLog, std::string("distributed notification name ") + QKPassLibraryDidAddPassNotification + ", object " +
                  KQDistributedNotificationCenter::processName()));

    // A locale change ends it with status 0; the next event starts it again.
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"));
    ASSERT_EQ(KQKelpra::post(QKGlobalPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) != 0; }));
    EXPECT_NE(jobPid(kLabel), pid);
}

TEST_F(PassAgentIntegrationTest, LaunchedLockedItServesPreferencesAndInitialisesAtTheFirstUnlock) {
    auto setBrokerState = [](const char* name, uint64_t state) {
        int token = KQKelpra::registerCheck(name);
        ASSERT_EQ(KQKelpra::setState(token, state), KQKelpraStatus::OK);
        KQKelpra::cancel(token);
    };
    setBrokerState(KQLockStatusNotification, 1);
    setBrokerState(KQFirstUnlockNotification, 1);
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "ConfigURL", "https://config.test"));
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: deferring work until device unlocked"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Quarrow preferences changed; synchronizing to watch"));
    EXPECT_EQ(readRootFile(kLog).find("Performing initialization after first unlock"), std::string::npos);

    setBrokerState(KQLockStatusNotification, 0);
    setBrokerState(KQFirstUnlockNotification, 0);
    ASSERT_EQ(KQKelpra::post(KQLockStatusNotification), KQKelpraStatus::OK);
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Performing initialization after first unlock"));
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    KQDictionary mirrored;
    ASSERT_TRUE(kqPollUntil([&] { return !(mirrored = syncedDomain(QKQuarrowDomain)).empty(); }));
    EXPECT_EQ(mirrored, (KQDictionary{{"ConfigURL", "https://config.test"}}));
}

TEST_F(PassAgentIntegrationTest, AFullSessionSendsEveryPassAndEndsOnTheWatchsNewestHashAnswer) {
    for (const char* serial : {"1", "2", "3"}) seedPass(serial);
    // The agent starts, rebuilds the watch's copy and sends it once on its own; the watch answers that.
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: Heard back from trovik that it received the newest hash"));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "incremental sync is complete"));
    const size_t before = adds().size();
    EXPECT_EQ(before, 3u);

    grantEntitlements({{XTYCoordinatorEntitlement, true}});
    auto coordinator = XTYTestCoordinator::initWithServiceName("com.orvane.twinsync.ledgra");
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(kqPollUntil([&] {
        auto events = coordinator->events();
        return !events.empty() && events.back().rfind("begin", 0) == 0;
    }));
    EXPECT_EQ(coordinator->events(), (std::vector<std::string>{"sending complete", "begin YES"}));
    auto sent = adds();
    ASSERT_EQ(sent.size(), before + 3);
    for (size_t i = before; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].get("hasLibraryHash").boolValue(), i + 1 == sent.size()) << i;
    EXPECT_EQ(logCount("Notice: Heard back from trovik that it received the newest hash"), 2u);

    // A fourth pass and the library's notice bring exactly one more add.
    const size_t synced = logCount("Notice: Notifying paired sync coordinator that incremental sync did complete sending");
    const std::string fourth = seedPass("4");
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidAddPassNotification, "passlibrary",
                                                                          {{"uniqueID", fourth}});
    ASSERT_TRUE(kqPollUntil([&] {
        return logCount("Notice: Notifying paired sync coordinator that incremental sync did complete sending") > synced;
    }));
    ASSERT_TRUE(kqPollUntil([&] { return adds().size() == before + 4; }));
    auto last = QAFProtoAddPassRequest::initWithData(adds().back().get("bytes").dataValue());
    ASSERT_TRUE(last && last->hasLibraryHash());
    EXPECT_EQ(adds().size(), before + 4);
}

}  // namespace
