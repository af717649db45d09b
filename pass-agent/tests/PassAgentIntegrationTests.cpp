// The pass agent through real processes: the launch host starts it for a
// system-wide or distributed notification, the watch simulator's pass peer
// plays the watch and holds its synced domains, and this process serves the
// registry (the simulator's default watch).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/device/KQLockState.h"
#include "platform/intl/KQLocale.h"
#include "platform/core/KQURL.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassLibraryService.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQBackgroundTaskScheduler.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/kits/passes/QKImageTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXValueAdditions.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/bulletins/KQBulletinService.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const char* const kLabel = "com.orvane.QAFCompanionAgent";
// Relative to the test's root directory: readRootFile and waitForRootFileContaining take such
// paths, while KQPlist::read needs root() put in front.
const char* const kLog = "/var/log/QAFCompanionAgent.log";
// The simulator's default watch.
const char* const kWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";

// Each test gets its own host, simulator and registry but no running agent: the agent comes up at
// the first notification, message or service connection. That is why tests can assert that
// jobPid(kLabel) is 0 before their first trigger, and why they poll for effects instead of reading
// them at once.
class PassAgentIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // The agent's job and the simulated watch are put in place before the host starts, so both
        // are there when the first event launches the agent.
        installDaemonFolder(KQ_TEST_PASS_AGENT_FOLDER);
        startSimulator({{"Peers", KQArray{"passes"}}});
        startHost();
        VXTestRegistryDevice device;
        device.pairingID = *KQUUID::initWithUUIDString(kWatch);
        // The screen size is more than filler: the full-session test expects a pass logo to be
        // fitted to this width of 156.
        device.properties = {{VXDevicePropertySystemVersion, "9.0"},
                             {VXDevicePropertySystemBuildVersion, "16R200"},
                             {VXDevicePropertyScreenSize, vxValueWithGRSize(156, 170)}};
        registry_ = VXTestRegistry::initListeningWithDevice(device);
        // From here on, notifications posted by this process travel through the launch host, which
        // can start the agent for them. A fatal failure in SetUp keeps the test body from running,
        // so no test goes on without these routes.
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        ASSERT_TRUE(KQLaunchHostClient::installDistributedNotificationTransport());
    }
    void TearDown() override {
        // The host stops first, so the registry the agent asks is still served while the host
        // shuts down.
        stopHost();
        registry_.reset();
        KQIntegrationTest::TearDown();
    }

    // An empty result can mean a failed status call, a watch without synced data or a domain
    // without keys. Callers therefore poll for the content they expect instead of reading once.
    KQDictionary syncedDomain(const char* domain) {
        auto status = simulator({{"op", "status"}});
        if (!status) return {};
        return status->get("syncedDomains").dictionaryValue().get(kWatch).dictionaryValue().get(domain).dictionaryValue();
    }

    // The watch sends an empty message of `type` on `service`.
    bool sendFromWatch(const char* service, int64_t type) {
        // Two requests nested in each other: the outer one addresses the simulator's "passes"
        // peer, the inner one is what that peer carries out as the watch.
        auto sent = simulator({{"op", "peer"},
                               {"name", "passes"},
                               {"request", KQDictionary{{"op", "send"}, {"service", service}, {"type", type},
                                                        {"bytes", KQData{}}}}});
        // True means that the simulator accepted the send, not that the agent has dealt with the
        // message; callers still wait for a log line, a bulletin or an answer.
        return sent && sent->get("ok").boolValue();
    }
    // A bulletin of the journal's add calls for which `matches` holds.
    static bool journalHasAdd(const std::function<bool(const KQDictionary& bulletin)>& matches) {
        // Scans the whole journal at each call, so a bulletin added earlier in the test matches
        // too. When a test expects a second bulletin, its predicate has to tell the two apart, for
        // instance by the message text.
        for (const auto& entry : KQBulletinServiceTesting::journal())
            if (entry.get("call").stringValue() == "add" && entry.get("section").stringValue() == "com.orvane.Zizazi" &&
                matches(entry.get("bulletin").dictionaryValue()))
                return true;
        return false;
    }

    // Lists what the default watch has received so far on every service. A failed status call also
    // gives an empty list, so a count of 0 carries weight only after some later event has been
    // waited for.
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
            // Type numbers are read together with the service name: type 1 on "relevancy" is a
            // different message from type 1 on "general".
            if (entry.get("service").stringValue() == "general" && entry.get("type").integerValue() == 1)
                out.push_back(entry);
        }
        return out;
    }
    // Counts over the whole log, including the lines of agent processes that have already ended.
    // That lets a test prove that something happened once across restarts, and a test that waits
    // for one more line must take the count beforehand.
    size_t logCount(const std::string& text) {
        const std::string log = readRootFile(kLog);
        size_t count = 0;
        // Each search resumes one character after the last hit, so overlapping hits count: "aa" is
        // found twice in "aaa".
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    // Puts a ticket straight into the phone's Cards directory without telling the agent. A test
    // either seeds before the agent starts or posts the library's notification afterwards.
    static std::string seedPass(const std::string& serial, std::optional<KQData> logo = std::nullopt) {
        auto pass = QKPass::init();
        pass->passTypeIdentifier = "pass.com.example.ticket";
        pass->serialNumber = serial;
        // The ID follows from type and serial number, so seeding the same serial twice gives the
        // same pass ID.
        pass->uniqueID = QKGeneratePassUniqueID(pass->passTypeIdentifier, pass->serialNumber);
        pass->localizedDescription = "Ticket " + serial;
        auto written = QKPassWriteBundle(*pass, QKCardsDirectoryPath());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // helper returns the ID.
        EXPECT_TRUE(written);
        if (written && logo) {
            // The logo goes into the finished bundle, since the directory's path is known only
            // once the bundle has been written.
            EXPECT_TRUE(KQFileManager::defaultManager()->writeData(*logo, *written + "/logo.png"));
        }
        return pass->uniqueID;
    }

    // The client service saves `card` for the default watch (the call starts the agent).
    bool saveCard(const std::shared_ptr<QKPaymentPass>& card) {
        // The entitlement stays granted after the helper returns; tests that open their own client
        // connection after saveCard count on that.
        grantEntitlements({{QAFCompanionAgentClientEntitlement, true}});
        // The card is handed over from a directory outside the phone's library, so it reaches the
        // agent by this call alone.
        const std::string incoming = root() + "/incoming";
        std::filesystem::create_directories(incoming);
        auto bundle = QKPassWriteBundle(*card, incoming);
        if (!bundle) return false;
        auto client = QAFCompanionAgentConnection::init();
        // Three states: -1 while no reply has come, then 0 or 1. It is atomic because the reply
        // may arrive on another thread than the one polling.
        std::atomic<int> saved{-1};
        client->savePaymentPassAtURL(KQURL::fileURLWithPath(*bundle).absoluteString(), card->uniqueID,
                                     KQUUID::initWithUUIDString(kWatch), [&](bool ok) { saved = ok ? 1 : 0; });
        // False covers both a reply that never came in time and a save the agent turned down.
        return kqPollUntil([&] { return saved != -1; }) && saved == 1;
    }
    // The launch host's activities fall due `seconds` earlier, once the host holds the activity of `job` (a
    // name in the agent's job table): the agent tells the host after it writes the table, so a jump sent on
    // seeing the table alone could come first and leave the job a whole wait away.
    // The agent tells the host of a job after it writes its job table.
    bool hostHoldsActivity(const std::string& job) {
        return waitForRootFileContaining(std::string("/run/activities/") + kLabel + ".plist",
                                         std::string(QKServiceBundleIdentifier) + ".job." + job);
    }
    // How long the host waits to start the agent for a background job, as it last heard of it (none: -1).
    double hostWaitFor(const std::string& job) {
        // Read afresh at each call, because the agent may schedule the same job again with another
        // wait and a caller wants the latest one.
        const KQValue entry = KQPlist::read(root() + "/run/activities/" + kLabel + ".plist")
                                  .dictionaryValue()
                                  .get(std::string(QKServiceBundleIdentifier) + ".job." + job);
        // With -1 for a job the host does not hold, a caller's test for a wait above 0 keeps
        // polling until the entry turns up.
        return entry.isDictionary() ? entry.dictionaryValue().get("Wait").doubleValue() : -1;
    }
    // The jump must be longer than the wait that is left. A check scheduled 180 s ahead is brought
    // due with 181. Nothing is sent when the host does not hold the job in time.
    bool advanceHostActivities(const std::string& job, double seconds) {
        if (!hostHoldsActivity(job)) return false;
        auto answer = KQLaunchHostClient::request({{"op", "advance-activities"}, {"seconds", seconds}});
        return answer && answer->get("ok").boolValue();
    }
    // Ends the running agent (a locale change ends it with status 0), once the watch's answers have reached
    // it: a message the simulator still holds for an ended agent starts it again to deliver it.
    bool endAgent() {
        // Both conditions are needed: no message still unconfirmed by the agent and none queued
        // for it. Either one could bring the agent back after it ended, and a test would then take
        // that start for the one it is waiting for.
        const bool delivered = kqPollUntil([&] {
            auto status = simulator({{"op", "status"}});
            return status && status->get("unacknowledged").unsignedValue() == 0 && status->get("waiting").dictionaryValue().empty();
        });
        // Read after the waiting above, so that it names the process that is running at the moment
        // the locale change is posted.
        const pid_t pid = jobPid(kLabel);
        // The order of the chain matters. Nothing is posted without a running agent, then that
        // very process must exit, and last the host must have noticed: until jobPid is 0 the host
        // still counts the job as running.
        return delivered && pid > 0 && KQKelpra::post(KQCurrentLocaleChangedSystemNotification) == KQKelpraStatus::OK &&
               waitForExit(pid) && kqPollUntil([&] { return jobPid(kLabel) == 0; });
    }
    size_t receivedOn(const std::string& service, int64_t type) {
        size_t count = 0;
        for (const auto& message : received()) {
            const KQDictionary entry = message.dictionaryValue();
            // The comparison yields a bool that adds 0 or 1.
            count += entry.get("service").stringValue() == service && entry.get("type").integerValue() == type;
        }
        return count;
    }
    // For requests beyond an empty message, such as storing or removing a pass on the watch. Like
    // sendFromWatch, it reports acceptance, not the effect on the phone.
    bool watchControl(KQDictionary request) {
        auto answer = simulator({{"op", "peer"}, {"name", "passes"}, {"request", std::move(request)}});
        return answer && answer->get("ok").boolValue();
    }

    // Held for the length of the test because the agent asks this process about the watch. Tests
    // may change a property on it or replace it to play another pairing state.
    std::shared_ptr<VXTestRegistry> registry_;
};

// Follows one card through a client connection: saved, made the default, read back, then a
// deletion refused for a foreign pairing ID. A second connection without the entitlement is turned
// away at the end.
TEST_F(PassAgentIntegrationTest, AnEntitledClientSavesTheFirstCardWhichBecomesTheWatchsDefault) {
    grantEntitlements({{QAFCompanionAgentClientEntitlement, true}});
    auto card = QKPaymentPass::init();
    card->uniqueID = "card-1";
    card->localizedDescription = "Blue card";
    card->style = 6;
    const std::string incoming = root() + "/incoming";
    std::filesystem::create_directories(incoming);
    auto bundle = QKPassWriteBundle(*card, incoming);
    ASSERT_TRUE(bundle);
    const auto pairing = KQUUID::initWithUUIDString(kWatch);

    // The call itself starts the agent through its service.
    auto client = QAFCompanionAgentConnection::init();
    std::atomic<int> saved{-1};
    client->savePaymentPassAtURL(KQURL::fileURLWithPath(*bundle).absoluteString(), "card-1", pairing,
                                 [&](bool ok) { saved = ok ? 1 : 0; });
    ASSERT_TRUE(kqPollUntil([&] { return saved != -1; }));
    EXPECT_EQ(saved, 1);
    EXPECT_GT(jobPid(kLabel), 0);
    // The reply to the save comes before the default card has reached the watch's domain, so this
    // waits for the domain; only then does the question to the client below have a settled answer.
    ASSERT_TRUE(kqPollUntil([&] {
        return syncedDomain(QAFDefaultsDomain).get(QAFDefaultPaymentPassDefault).stringValue() == "card-1";
    }));
    std::atomic<bool> answered{false};
    std::optional<std::string> defaultCard;
    // The value is stored before the flag is raised. Once the polling thread sees the atomic flag
    // as true, it can read the value.
    client->defaultCard([&](std::optional<std::string> id) {
        defaultCard = id;
        answered = true;
    });
    ASSERT_TRUE(kqPollUntil([&] { return answered.load(); }));
    EXPECT_EQ(defaultCard, "card-1");
    // The flag is shared by several requests and has to be lowered before each one; otherwise the
    // poll would end at once on the previous answer.
    answered = false;
    std::shared_ptr<QKPaymentPass> back;
    client->paymentPassWithUniqueID("card-1", [&](std::shared_ptr<QKPaymentPass> pass) {
        back = pass;
        answered = true;
    });
    ASSERT_TRUE(kqPollUntil([&] { return answered.load(); }));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->localizedDescription, "Blue card");
    // The watch database's date once the agent's sync took the card there, the distant past before.
    EXPECT_TRUE(back->ingestedDate.has_value());
    answered = false;
    KQErrorRef error;
    // A random pairing ID cannot be expected to equal the default watch's, so the request must
    // come back with the pairing error, although the card itself exists.
    client->deletePaymentTransaction("T1", "card-1", KQUUID::random(), [&](KQErrorRef e) {
        error = e;
        answered = true;
    });
    ASSERT_TRUE(kqPollUntil([&] { return answered.load(); }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "PairingID does not match current Pairing ID");
    // The entitled connection is dropped before the entitlements change, so the refusal below
    // concerns a newly made connection.
    client.reset();

    // Without the entitlement the agent refuses and logs the process.
    grantEntitlements({});
    auto refused = QAFCompanionAgentConnection::init();
    answered = false;
    // The handler runs even though the connection is refused: a caller is not left waiting. What
    // it receives is not looked at here.
    refused->defaultCard([&](std::optional<std::string>) { answered = true; });
    ASSERT_TRUE(kqPollUntil([&] { return answered.load(); }));
    EXPECT_TRUE(kqPollUntil([&] {
        // This test process is the client, so the refusal must name its own PID.
        return logCount("Error: A process with PID " + std::to_string(getpid()) +
                        " attempted to connect to QAFCompanionAgent but lacks the \"com.orvane.QAFCompanionAgent.client\" "
                        "entitlement") > 0;
    }));

    // The saved card changed the watch's database: the agent filed its next consistency check with the
    // platform scheduler, which keeps it beyond this process.
    EXPECT_TRUE(waitForRootFileContaining("/var/db/backgroundtasks/" + std::string(QKServiceBundleIdentifier) + ".plist",
                                          "QAFRmoteAdminConnectionServiceAgent###ConsistencyCheck"));
}

TEST_F(PassAgentIntegrationTest, NotificationsStartTheAgentWhichMirrorsDispatchesAndEndsOnALocaleChange) {
    // A preference notification starts the agent, and the watch's copy of the domain then holds the keys.
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "EnvironmentName", "Staging"));
    // A key that must not travel. The comparison below is with the exact dictionary, so one key
    // too many on the watch fails the test.
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "Unmirrored", true));
    // Writing preferences starts nothing by itself; the notification posted next does.
    EXPECT_EQ(jobPid(kLabel), 0);
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    KQDictionary mirrored;
    // The assignment inside the predicate keeps the very reading that ended the poll, so the
    // comparison below does not need a second status call.
    ASSERT_TRUE(kqPollUntil([&] { return !(mirrored = syncedDomain(QKQuarrowDomain)).empty(); }));
    EXPECT_EQ(mirrored, (KQDictionary{{"EnvironmentName", "Staging"}}));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    // Resolves the PID to its executable through /proc, which shows that the host runs the agent's
    // own program under this label.
    std::error_code error;
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename(),
              "QAFCompanionAgent");

    // A message of a type the agent has no action for is logged and dropped.
    ASSERT_TRUE(sendFromWatch("general", 5));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Error: QLX service incoming unhandled protobuf"));

    // The retired remote-administration request is logged and never answered.
    auto sent = simulator({{"op", "peer"},
                      {"name", "passes"},
                      {"request", KQDictionary{{"op", "send"}, {"service", "remoteadmin"}, {"type", int64_t(1)},
                                               {"bytes", KQData{0x0a, 0x00}}}}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Error: No longer implemented!"));
    // The log line awaited above shows that the request has been handled, so the absence of an
    // answer on this service can be checked without a fixed delay.
    for (const auto& message : received())
        EXPECT_NE(message.dictionaryValue().get("service").stringValue(), "remoteadmin");
    // Once paired sync allows it, the watch's payment web service is configured against the scripted server.
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Payment web service call: configure"));

    // A distributed notification of the pass library reaches it as a launch event, named by the poster.
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidAddPassNotification, "anyone",
                                                                          {});
    // The notification was posted with "anyone" as its object, yet the log must show this
    // process's name: the delivered object comes from who posts, not from what the poster claims.
    EXPECT_TRUE(waitForRootFileContaining(
        kLog, std::string("distributed notification name ") + QKPassLibraryDidAddPassNotification + ", object " +
                  KQDistributedNotificationCenter::processName()));

    // A locale change ends it with status 0; the next event starts it again.
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    // Waits for the process seen at the start of the test, so an agent that had been restarted in
    // between would not pass unnoticed.
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"));
    ASSERT_EQ(KQKelpra::post(QKGlobalPreferencesChangedNotification), KQKelpraStatus::OK);
    // The host starts the agent some time after the post, so the new PID is awaited before it is
    // compared with the old one.
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) != 0; }));
    EXPECT_NE(jobPid(kLabel), pid);
}

// After an unpair the registry keeps the watch's record, neither paired nor active. A process without the
// client entitlement that connects to the agent's service starts nothing; started by a notification, the agent
// comes up without a watch and ends cleanly.
TEST_F(PassAgentIntegrationTest, AfterAnUnpairItStartsOnlyForEntitledCallersAndEndsCleanly) {
    // Dropped explicitly before the new one is made. A plain assignment would create the second
    // registry while the first was still being served.
    registry_.reset();
    VXTestRegistryDevice record;
    record.pairingID = *KQUUID::initWithUUIDString(kWatch);
    record.paired = false;
    record.active = false;
    registry_ = VXTestRegistry::initListeningWithDevice(record);
    // Without a paired watch the agent's start waits for a pairing store first: not the 30 s here.
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(VXPairedDeviceRegistryPreferencesDomain,
                                                                 VXPairingStorePathWaitSecondsKey, 0.5));

    // This test grants no entitlements, so the connection belongs to an ordinary process. The
    // request must fail and, as checked below, leave the agent unstarted.
    auto stranger = connect(_QAFCompanionServerConnServiceName);
    EXPECT_FALSE(request(stranger, {{"op", "anything"}}));
    stranger->cancel();
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string("it lacks the ") + QAFCompanionAgentClientEntitlement + " entitlement"));
    // Checked after the host has logged its refusal, so a start that was merely slow is not
    // mistaken for none.
    EXPECT_EQ(jobPid(kLabel), 0);

    // Registered before the post that starts the agent, so its announcement cannot be missed.
    KQSignalCounter started;
    const int token = KQKelpra::registerDispatch(QAWCompanionAgentStartedKelpraNotificationName, KQQueue::global(),
                                                 [&](int) { started.signal(); });
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    // Waits for the agent's own announcement rather than for a PID: a process exists before its
    // start is complete, and the locale change below is meant for an agent that has come up.
    ASSERT_TRUE(started.waitFor(1));
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForExit(pid));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0"));
    // The handler refers to the local counter, so the registration ends before the counter goes
    // out of scope.
    KQKelpra::cancel(token);
}

TEST_F(PassAgentIntegrationTest, LaunchedLockedItServesPreferencesAndInitialisesAtTheFirstUnlock) {
    // Sets a state value under a notification name without posting anything. Whoever reads the
    // state later finds the value; a process that is to react at once needs a separate post.
    auto setBrokerState = [](const char* name, uint64_t state) {
        int token = KQKelpra::registerCheck(name);
        ASSERT_EQ(KQKelpra::setState(token, state), KQKelpraStatus::OK);
        KQKelpra::cancel(token);
    };
    // Both states are set before the agent runs, so it finds the device locked at launch. Here 1
    // stands for locked and, further down, 0 for unlocked.
    setBrokerState(KQLockStatusNotification, 1);
    setBrokerState(KQFirstUnlockNotification, 1);
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKQuarrowDomain, "ConfigURL", "https://config.test"));
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: deferring work until device unlocked"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Quarrow preferences changed; synchronizing to watch"));
    // A single reading is enough: the two lines awaited above show that the locked start and the
    // preference change were both handled without the initialization.
    EXPECT_EQ(readRootFile(kLog).find("Performing initialization after first unlock"), std::string::npos);

    // Both states change before the one post below, so an agent that reads them on the news finds
    // them in agreement.
    setBrokerState(KQLockStatusNotification, 0);
    setBrokerState(KQFirstUnlockNotification, 0);
    ASSERT_EQ(KQKelpra::post(KQLockStatusNotification), KQKelpraStatus::OK);
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Performing initialization after first unlock"));
    // The preferences are announced again once the initialization is logged, and from this the
    // watch's copy is expected to hold the URL.
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    KQDictionary mirrored;
    ASSERT_TRUE(kqPollUntil([&] { return !(mirrored = syncedDomain(QKQuarrowDomain)).empty(); }));
    EXPECT_EQ(mirrored, (KQDictionary{{"ConfigURL", "https://config.test"}}));
}

TEST_F(PassAgentIntegrationTest, AReminderLeftDueIsHandledOnceAndPostedBulletinsReachTheService) {
    // A setup reminder an earlier agent left behind, overdue now.
    const std::string table = root() + "/var/db/backgroundtasks/" + QKServiceBundleIdentifier + ".plist";
    // No agent has run in this root yet, so the directory for the table has to be made here.
    std::filesystem::create_directories(std::filesystem::path(table).parent_path());
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    // The key joins the client's name and the task's identifier with "###", and the log later
    // names the second part, companion-P1. The job has been due for 10 s but its end lies
    // 3,024,000 s ahead, which is 35 days, so it is late without having lapsed.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"QAWSetupReminders###companion-P1",
                                             KQDictionary{{KQBackgroundJobStartDateKey, now - 10},
                                                          {KQBackgroundJobEndDateKey, now + 3024000}}}},
                               table));
    ASSERT_EQ(KQKelpra::post(QKGlobalPreferencesChangedNotification), KQKelpraStatus::OK);
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Handling reminder task companion-P1"));
    // Handling the job must also take it out of the table, or the next start would find it due
    // again.
    ASSERT_TRUE(kqPollUntil([&] { return KQPlist::read(table).dictionaryValue().empty(); }));

    // The watch asks for the terms to be accepted: the bulletin reaches the service's journal.
    ASSERT_TRUE(sendFromWatch("general", 40));
    // The predicate accepts any bulletin of the section: the question here is whether a posted
    // bulletin gets to the service at all.
    ASSERT_TRUE(kqPollUntil([&] { return journalHasAdd([](const KQDictionary&) { return true; }); }));
    // Kept across the restart: about a second later the manager's archive is written.
    EXPECT_TRUE(kqPollUntil([&] {
        return std::filesystem::exists(root() + "/var/owner/Library/VeskaLedgra/BulletinManager.archive");
    }));

    // A restart delivers the reminder no more.
    const pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForExit(pid));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    ASSERT_EQ(KQKelpra::post(QKGlobalPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) != 0; }));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Companion payment pass database initialized"));
    const std::string log = readRootFile(kLog);
    const size_t first = log.find("Handling reminder task companion-P1");
    // The search starts behind the first hit, so it finds a second handling if there was one. The
    // first run's line was awaited earlier in the test and is still in the log after the restart.
    EXPECT_EQ(log.find("Handling reminder task companion-P1", first + 1), std::string::npos);
}

TEST_F(PassAgentIntegrationTest, AReminderTheAgentScheduledOutlivesItAndStartsItWhenDueOnce) {
    // Shortened reminders: an activated card the watch lacks is reminded of a minute later.
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKPassDaemonDomain, QKShortenRemindersKey, true));
    auto card = QKPaymentPass::init();
    card->passTypeIdentifier = "paymentpass.com.example.bank";
    card->serialNumber = "C1";
    card->uniqueID = QKGeneratePassUniqueID(card->passTypeIdentifier, card->serialNumber);
    card->localizedDescription = "Example Card";
    // The card is in the phone's library before the agent starts, and it is not saved for the
    // watch, which is the state the reminder is about.
    ASSERT_TRUE(QKPassWriteBundle(*card, QKCardsDirectoryPath()));
    const std::string job = "QAWSetupReminders###companion-" + card->uniqueID;
    const std::string table = root() + "/var/db/backgroundtasks/" + QKServiceBundleIdentifier + ".plist";

    // The counter is shared with the handler, which keeps its own reference. It adds up the starts
    // over the whole test: the first here, the second by the due job, the third by the last
    // notification.
    auto started = std::make_shared<KQSignalCounter>();
    const int token = KQKelpra::registerDispatch(QAWCompanionAgentStartedKelpraNotificationName, KQQueue::global(),
                                                 [started](int) { started->signal(); });
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    // The library's notification is posted to an agent that has announced its start, so it comes
    // as news to a running process.
    ASSERT_TRUE(started->waitFor(1));
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidAddPassNotification, "passlibrary",
                                                                          {{"uniqueID", card->uniqueID}});
    double startsIn = 0;
    // Accepts nothing but the shortened schedule: a start weeks ahead lies far above the limit of
    // 3600 s, and a date already past gives a negative number. The value is kept for the jump
    // further down.
    ASSERT_TRUE(kqPollUntil([&] {
        startsIn = KQPlist::read(table).dictionaryValue().get(job).dictionaryValue().get(KQBackgroundJobStartDateKey).doubleValue() -
                   KQDate::now().timeIntervalSinceReferenceDate();
        return startsIn > 0 && startsIn < 3600;
    }));
    // The reminder is set a minute ahead and some of it is gone by the time the table is read; the
    // bound of 30 leaves room for that. Read 2 s late, the value is about 58.
    EXPECT_GT(startsIn, 30);

    // The agent scheduled the reminder twice (first for weeks ahead, then, at the library's news, for a
    // minute ahead, dropping the first): it ends once the host holds the job as last scheduled; the job
    // stays, and the host starts the agent again when it falls due.
    ASSERT_TRUE(kqPollUntil([&] {
        const double wait = hostWaitFor(job);
        return wait > 0 && wait < 3600;
    }));
    // Kept so that the process started for the due reminder can be told from this one.
    const pid_t first = jobPid(kLabel);
    ASSERT_GT(first, 0);
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForExit(first));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    // The schedule lives in the file, not in the process: the job must still be there when no
    // agent is running.
    EXPECT_TRUE(KQPlist::read(table).dictionaryValue().contains(job));
    const std::string handled = "Notice: Handling reminder task companion-" + card->uniqueID;
    // The remaining time was measured earlier and has only shrunk since, so one second more is
    // sure to pass the due time. With 58 s measured, the jump is 59.
    ASSERT_TRUE(advanceHostActivities(job, startsIn + 1));
    ASSERT_TRUE(waitForRootFileContaining(kLog, handled));
    // Read once the handling is logged, so it names the process that did the work; the host's log
    // must show that it started that same process for a launch event.
    const pid_t second = jobPid(kLabel);
    EXPECT_NE(second, first);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log", std::string(kLabel) + " (" + std::to_string(second) +
                                                                      ") for launch event"));
    ASSERT_TRUE(kqPollUntil([&] { return !KQPlist::read(table).dictionaryValue().contains(job); }));
    // The phone holds the card and the watch does not: its setup reminder is posted.
    ASSERT_TRUE(kqPollUntil([&] {
        // Matched by title and by the pass ID in the context, so a bulletin about anything else
        // does not count.
        return journalHasAdd([&](const KQDictionary& bulletin) {
            return bulletin.get("title").stringValue() == "Orvane Watch" &&
                   bulletin.get("context").dictionaryValue().get(QKLedgraBulletinPassUniqueIdentifierKey).stringValue() ==
                       card->uniqueID;
        });
    }));

    // A later start of the agent does not deliver it again.
    ASSERT_EQ(KQKelpra::post(KQCurrentLocaleChangedSystemNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForExit(second));
    ASSERT_TRUE(kqPollUntil([&] { return jobPid(kLabel) == 0; }));
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    // The third start in all: the notification at the beginning, the due reminder, and this one.
    // The counter has to have seen the first two as well.
    ASSERT_TRUE(started->waitFor(3));
    // The watch's terms request is handled after anything the start delivered.
    ASSERT_TRUE(sendFromWatch("general", 40));
    // The terms bulletin has the same title as the reminder's, so its message decides the match.
    // Once it is in the journal, whatever the start had to deliver has been handled too, and the
    // count below is final.
    ASSERT_TRUE(kqPollUntil([&] {
        return journalHasAdd([](const KQDictionary& bulletin) {
            return bulletin.get("title").stringValue() == "Orvane Watch" &&
                   bulletin.get("message").stringValue() ==
                       "Review and accept the new terms and conditions to keep using cards on Orvane Watch.";
        });
    }));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Trovik requesting Terms & Conditions acceptance flow"));
    EXPECT_EQ(logCount(handled), 1u);
    KQKelpra::cancel(token);
}

TEST_F(PassAgentIntegrationTest, AFullSessionSendsEveryPassAndEndsOnTheWatchsNewestHashAnswer) {
    // Seeded before the agent runs, so its first sync of its own accord already covers the three
    // passes.
    for (const char* serial : {"1", "2", "3"}) seedPass(serial);
    // The agent starts, rebuilds the watch's copy and sends it once on its own; the watch answers that.
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: Heard back from trovik that it received the newest hash"));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "incremental sync is complete"));
    // The baseline for everything below. Adds are counted from the start of the test, so the
    // session's messages are those from this index on.
    const size_t before = adds().size();
    EXPECT_EQ(before, 3u);

    grantEntitlements({{XTYCoordinatorEntitlement, true}});
    auto coordinator = XTYTestCoordinator::initWithServiceName("com.orvane.twinsync.ledgra");
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(kqPollUntil([&] {
        auto events = coordinator->events();
        // rfind with position 0 tests for a prefix: the event begins with "begin" and goes on with
        // the outcome.
        return !events.empty() && events.back().rfind("begin", 0) == 0;
    }));
    // The order is part of the check: the coordinator must hear that sending is complete before
    // the session's begin is answered.
    EXPECT_EQ(coordinator->events(), (std::vector<std::string>{"sending complete", "begin YES"}));
    auto sent = adds();
    // The session sends the three passes again even though the watch has them: 3 before and 6
    // after.
    ASSERT_EQ(sent.size(), before + 3);
    // The library hash travels with the last add of the session alone. With i running from 3 to 5,
    // i + 1 equals the size of 6 only for i = 5, so adds 3 and 4 must come without it.
    for (size_t i = before; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].get("hasLibraryHash").boolValue(), i + 1 == sent.size()) << i;
    // One answer belongs to the agent's own first sync, the other to the session.
    EXPECT_EQ(logCount("Notice: Heard back from trovik that it received the newest hash"), 2u);

    // A fourth pass and the library's notice bring exactly one more add.
    const size_t synced = logCount("Notice: Notifying paired sync coordinator that incremental sync did complete sending");
    // Its logo, 300 x 100 with a visible part of 200 x 50, reaches the watch cropped and fitted to its 156 x 170 screen.
    const std::string fourth = seedPass("4", QKTestPNG(300, 100, 50, 25, 250, 75));
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(QKPassLibraryDidAddPassNotification, "passlibrary",
                                                                          {{"uniqueID", fourth}});
    ASSERT_TRUE(kqPollUntil([&] {
        return logCount("Notice: Notifying paired sync coordinator that incremental sync did complete sending") > synced;
    }));
    ASSERT_TRUE(kqPollUntil([&] { return adds().size() == before + 4; }));
    // A single added pass is also the last of its sync, so it must carry the library hash.
    auto last = QAFProtoAddPassRequest::initWithData(adds().back().get("bytes").dataValue());
    ASSERT_TRUE(last && last->hasLibraryHash());
    // Counted a second time, so an extra add that came in after the poll had ended would show.
    EXPECT_EQ(adds().size(), before + 4);
    // Each step may be missing: the message, its pass, the pass's data. Any gap gives a null pass,
    // which the next assertion reports, instead of a read through an empty value.
    auto pass = last->pass() && last->pass()->passData() ? QAFSecureUnarchiveObject<QKPass>(*last->pass()->passData()) : nullptr;
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->uniqueID, fourth);
    // The visible part is 200 wide and 50 high. Fitting it to a width of 156 scales it by 0.78,
    // and 50 x 0.78 gives 39, well under the screen's height of 170, so the width sets the limit.
    EXPECT_EQ(QKTestPNGPixelSize(pass->dataAccessor()->dataForFileNamed("logo.png")),
              (std::optional<std::pair<uint32_t, uint32_t>>{{156, 39}}));
}

// What the agent tells a client process, kept across its connection's queues.
class ClientEvents : public QAFCompanionClientProtocol {
public:
    // The events the tests do not look at are dropped without a trace, so an exact comparison of
    // events() speaks of the transaction service alone.
    void paymentPassWithUniqueIdentifierDidReceiveTransaction(std::string, KQDictionary) override {}
    void paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(std::string, std::string) override {}
    void paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(std::string, KQDictionary) override {}
    void paymentPassWithUniqueIdentifierDidUpdateWithBalances(std::string, KQArray) override {}
    // Records the state and the pass in one string, such as "enabled card-2", so a test can check
    // the kind of event, the card and the number of events in one comparison.
    void paymentPassWithUniqueIdentifierDidEnableTransactionService(std::string uniqueID, bool enabled) override {
        std::lock_guard lock(mutex);
        seen.push_back((enabled ? "enabled " : "disabled ") + uniqueID);
    }
    // Returns a copy made under the lock, which the caller can read while further events arrive.
    std::vector<std::string> events() {
        std::lock_guard lock(mutex);
        return seen;
    }

private:
    // Guards the list: events come in on the connection's queue while the test polls from its own
    // thread.
    std::mutex mutex;
    std::vector<std::string> seen;
};

TEST_F(PassAgentIntegrationTest, AClientProcessIsToldWhenAWatchCardsTransactionServiceIsTurnedOn) {
    grantEntitlements({{QAFCompanionAgentClientEntitlement, true}});
    auto card = QKPaymentPass::init();
    card->uniqueID = "card-2";
    card->localizedDescription = "Green card";
    card->style = 6;
    const std::string incoming = root() + "/incoming";
    std::filesystem::create_directories(incoming);
    auto bundle = QKPassWriteBundle(*card, incoming);
    ASSERT_TRUE(bundle);
    auto client = QAFCompanionAgentConnection::init();
    auto events = std::make_shared<ClientEvents>();
    // The receiver is set before the first request, so an event sent at any point of the test
    // would be recorded.
    client->setEvents(events);
    std::atomic<int> saved{-1};
    client->savePaymentPassAtURL(KQURL::fileURLWithPath(*bundle).absoluteString(), "card-2",
                                 KQUUID::initWithUUIDString(kWatch), [&](bool ok) { saved = ok ? 1 : 0; });
    ASSERT_TRUE(kqPollUntil([&] { return saved != -1; }));
    ASSERT_EQ(saved, 1);
    // Settings belong to the watch's copy: wait until the agent's sync put the card there.
    ASSERT_TRUE(kqPollUntil([&] {
        // Each round asks again and waits for that answer. The result is stored before the flag is
        // raised, and a date later than the distant past is what shows that the card has reached
        // the watch's copy.
        std::atomic<bool> answered{false}, onWatch{false};
        client->paymentPassWithUniqueID("card-2", [&](std::shared_ptr<QKPaymentPass> pass) {
            onWatch = pass && pass->ingestedDate && *pass->ingestedDate > KQDate::distantPast();
            answered = true;
        });
        return kqPollUntil([&] { return answered.load(); }) && onWatch;
    }));
    // The call has no reply here, so its effect is awaited through the event the agent sends back.
    client->updateSettings(QAFPassSettingsTransactionServiceEnabled, "card-2");
    ASSERT_TRUE(kqPollUntil([&] { return !events->events().empty(); }));
    EXPECT_EQ(events->events(), std::vector<std::string>{"enabled card-2"});
}

TEST_F(PassAgentIntegrationTest, AStandaloneWatchGetsTheLostModeExitOnItsSyncEnginesService) {
    // Set before the first connection starts the agent, so it finds a standalone watch from the
    // beginning.
    registry_->setProperty(*KQUUID::initWithUUIDString(kWatch), QAFDevicePropertyPassesStandalone, KQValue(true));
    grantEntitlements({{QAFCompanionAgentClientEntitlement, true}});
    // Talks to the agent's service through the raw connection and the server protocol, without the
    // client class the other tests use.
    auto connection = KQQIPCConnection::initWithServiceName(_QAFCompanionServerConnServiceName);
    connection->setRemoteObjectInterface(QAFCompanionServerProtocolInterface());
    connection->resume();
    // Shared with both handlers, since either may be the one to answer: 0 for a failed connection
    // or an error in the reply, 1 for success. Because the handlers hold it themselves, it does
    // not depend on this function's frame.
    auto replied = std::make_shared<std::atomic<int>>(-1);
    connection->remoteObjectProxyWithErrorHandler<QAFCompanionServerProtocol>([replied](KQErrorRef) { *replied = 0; })
        ->initiateLostModeExitAuthWithCompletion([replied](KQErrorRef error) { *replied = error ? 0 : 1; });
    ASSERT_TRUE(kqPollUntil([&] { return *replied != -1; }));
    connection->invalidate();
    EXPECT_EQ(*replied, 1);
    // Type 11 is counted for one service at a time, so the test can tell which of the two routes
    // the message took.
    auto lostModeExitsOn = [&](const std::string& service) {
        size_t count = 0;
        for (const auto& message : received()) {
            const KQDictionary entry = message.dictionaryValue();
            if (entry.get("service").stringValue() == service && entry.get("type").integerValue() == 11) ++count;
        }
        return count;
    };
    ASSERT_TRUE(kqPollUntil([&] { return lostModeExitsOn("passsync") == 1; }));
    // Looked at after the message has arrived on "passsync", so this zero means that it was not
    // sent on both services by then.
    EXPECT_EQ(lostModeExitsOn("general"), 0u);
}

}  // namespace

namespace {

// The unique IDs a fresh pass-library connection (as this process, with its
// current entitlements) gets from the watch's pass-library service.
std::optional<std::vector<std::string>> watchLibraryPassIDs() {
    auto connection = KQQIPCConnection::initWithServiceName(QKCompanionWatchPassLibraryConnServiceName);
    connection->setRemoteObjectInterface(QKPassLibraryServiceInterface());
    connection->resume();
    // Empty until the service replies. A caller can thus tell a failed connection, which gives no
    // value, from a reply with no passes, which gives an empty list. Both this and the flag are
    // shared with the handlers, which may run after a timeout.
    auto answer = std::make_shared<std::optional<std::vector<std::string>>>();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto proxy = connection->remoteObjectProxyWithErrorHandler<QKPassLibraryServiceProtocol>(
        [answered](KQErrorRef) { *answered = true; });
    // The IDs are sorted, so callers can compare with a fixed list whatever the order in which the
    // service returns the passes. The answer is filled in before the flag lets the poll go on.
    proxy->getPassesWithHandler([answer, answered](QKPassLibraryServiceProtocol::Passes passes) {
        std::vector<std::string> ids;
        for (const auto& pass : passes) ids.push_back(pass->uniqueID);
        std::sort(ids.begin(), ids.end());
        *answer = ids;
        *answered = true;
    });
    // The poll's own result can be ignored: after a timeout the answer holds no value, and that
    // fails every caller's comparison with a list.
    kqPollUntil([&] { return answered->load(); });
    connection->invalidate();
    return *answer;
}

TEST_F(PassAgentIntegrationTest, TheWatchPassLibraryServesEachProcessThePassesItsEntitlementsCover) {
    // A process without entitlements starts the agent through the service and sees nothing.
    grantEntitlements({});
    EXPECT_EQ(jobPid(kLabel), 0);
    // An empty list and not a missing value: the service must answer a process without
    // entitlements, just without passes.
    EXPECT_EQ(watchLibraryPassIDs(), std::vector<std::string>{});
    EXPECT_GT(jobPid(kLabel), 0);

    grantEntitlements({{QAFCompanionAgentClientEntitlement, true}});
    auto client = QAFCompanionAgentConnection::init();
    const std::string incoming = root() + "/incoming";
    std::filesystem::create_directories(incoming);
    // Two cards share a type and the third has another, so a filter that let through everything or
    // only one card would show in the result below.
    for (const auto& [id, type] : std::vector<std::pair<std::string, std::string>>{
             {"card-t1", "pass.com.example.transit"}, {"card-t2", "pass.com.example.transit"}, {"card-o", "pass.com.other"}}) {
        auto card = QKPaymentPass::init();
        card->uniqueID = id;
        card->passTypeIdentifier = type;
        card->serialNumber = id;
        auto bundle = QKPassWriteBundle(*card, incoming);
        ASSERT_TRUE(bundle);
        // Each save is finished before the next begins, and the card's ID in the message tells
        // which one failed.
        std::atomic<int> saved{-1};
        client->savePaymentPassAtURL(KQURL::fileURLWithPath(*bundle).absoluteString(), id, KQUUID::initWithUUIDString(kWatch),
                                     [&](bool ok) { saved = ok ? 1 : 0; });
        ASSERT_TRUE(kqPollUntil([&] { return saved != -1; }));
        ASSERT_EQ(saved, 1) << id;
    }
    client.reset();

    // The type entitlement replaces the client entitlement. It names the transit type, so card-o
    // must be left out.
    grantEntitlements({{QKEntitlementPassTypeIdentifiers, KQArray{"pass.com.example.transit"}}});
    EXPECT_EQ(watchLibraryPassIDs(), (std::vector<std::string>{"card-t1", "card-t2"}));
    // A fresh connection with the rights taken away sees nothing again, so what is served follows
    // the caller's entitlements at that time and not those of an earlier connection from the same
    // process.
    grantEntitlements({});
    EXPECT_EQ(watchLibraryPassIDs(), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST_F(PassAgentIntegrationTest, WithCandidatesTheWatchsRelevantPassesRequestBringsOnePendingMessagePerTenSecondsAndTheRecomputedList) {
    auto pass = QKPass::init();
    pass->passTypeIdentifier = "pass.com.example.ticket";
    pass->serialNumber = "near";
    pass->uniqueID = QKGeneratePassUniqueID(pass->passTypeIdentifier, pass->serialNumber);
    // The place makes this pass a candidate for relevance, and its text "Gate 4" is what the list
    // for the watch must carry at the end.
    pass->setEmbeddedLocations({QKPassLocation{52.5, 13.4, std::nullopt, "Gate 4"}});
    ASSERT_TRUE(QKPassWriteBundle(*pass, QKCardsDirectoryPath()));
    ASSERT_EQ(KQKelpra::post(QKGlobalPreferencesChangedNotification), KQKelpraStatus::OK);
    // Waits until the agent has counted the pass as a candidate, since the watch's request below
    // is meant to meet an agent that has one.
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: has candidate passes 1"));
    auto pending = [&] {
        // The pending message is type 2 on the "relevancy" service. The total since the start of
        // the test is counted, so a second one would show.
        size_t n = 0;
        for (const auto& message : received()) {
            KQDictionary entry = message.dictionaryValue();
            n += entry.get("service").stringValue() == "relevancy" && entry.get("type").integerValue() == 2;
        }
        return n;
    };
    // The list messages after the pending one: the library's recomputation announced the list again.
    auto listsAfterPending = [&] {
        std::vector<KQData> lists;
        // The received messages are in order, so one pass over them is enough. With the types 1,
        // 2, 1 the first list is skipped, because it came before the pending message, and the last
        // one is returned.
        bool seenPending = false;
        for (const auto& message : received()) {
            KQDictionary entry = message.dictionaryValue();
            if (entry.get("service").stringValue() != "relevancy") continue;
            if (entry.get("type").integerValue() == 2) seenPending = true;
            else if (seenPending && entry.get("type").integerValue() == 1) lists.push_back(entry.get("bytes").dataValue());
        }
        return lists;
    };
    ASSERT_TRUE(sendFromWatch("relevancy", 3));
    ASSERT_TRUE(kqPollUntil([&] { return pending() == 1; }));
    ASSERT_TRUE(kqPollUntil([&] { return !listsAfterPending().empty(); }));
    // Takes the first list after the pending message, which is the earliest that can reflect the
    // recomputation.
    auto list = QAFProtoRelevantPassesRequest::initWithData(listsAfterPending().front());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->passRelevancyTuplesCount(), 1u);
    EXPECT_EQ(list->passRelevancyTuples()[0]->passID(), pass->uniqueID);
    EXPECT_EQ(list->passRelevancyTuples()[0]->relevantText(), "Gate 4");
    // The same request again, soon after the first: the agent must log that it does not fetch and
    // send no further pending message. The log line is awaited first, so the count below is read
    // after the decision was made.
    ASSERT_TRUE(sendFromWatch("relevancy", 3));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Not requesting fetch of relevant passes; requested "));
    EXPECT_EQ(pending(), 1u);
}

}  // namespace

namespace {

// Without the test's root: the waiting helper takes the path as it is, and a direct read has to
// add root().
const std::string kBackgroundTasks = std::string("/var/db/backgroundtasks/") + QKServiceBundleIdentifier + ".plist";

TEST_F(PassAgentIntegrationTest, ADueConsistencyCheckStartsTheAgentThroughTheLaunchHost) {
    auto card = QKPaymentPass::init();
    card->uniqueID = "card-c";
    ASSERT_TRUE(saveCard(card));
    // Built in the same "client###task" form as the keys of the table, so one string serves for
    // the table, the host's activities and the log line.
    const std::string job = std::string(QAFRemoteAdminTaskClientName) + "###" + QAFConsistencyCheckTaskIdentifier;
    // The saved card schedules the check 180 s ahead.
    ASSERT_TRUE(waitForRootFileContaining(kBackgroundTasks, job));
    // With the agent gone, the due check can run only if the host starts the agent for it.
    ASSERT_TRUE(endAgent());

    // One second more than the 180 s the check was scheduled ahead; the time that has already
    // passed adds to the margin.
    ASSERT_TRUE(advanceHostActivities(job, 181));
    const std::string due = "Job " + job + " of " + QKServiceBundleIdentifier + " is due";
    ASSERT_TRUE(waitForRootFileContaining(kLog, due));
    // Read after the due line is in the log, so it is the process that took up the job, and the
    // host's log must name the same PID with a launch event as its cause.
    const pid_t started = jobPid(kLabel);
    EXPECT_GT(started, 0);
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string(kLabel) + " (" + std::to_string(started) + ") for launch event"));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Starting consistency check process"));
    // The next one is a day away and waits for the charger.
    KQDictionary next;
    // The old entry may still be in the table at first, so this waits for a start date far ahead.
    // A day has 86,400 s; the bound of 86,000 leaves 400 s for the time that passes before the
    // table is read.
    ASSERT_TRUE(kqPollUntil([&] {
        next = KQPlist::read(root() + kBackgroundTasks).dictionaryValue().get(job).dictionaryValue();
        return next.get(KQBackgroundJobStartDateKey).doubleValue() - KQDate::now().timeIntervalSinceReferenceDate() > 86000;
    }));
    EXPECT_EQ(next.get(KQBackgroundJobPluggedInTimeKey).doubleValue(), 5);
    // The jump brought the job due a single time; a count of 2 would mean that the same check had
    // been delivered twice.
    EXPECT_EQ(logCount(due), 1u);
}

TEST_F(PassAgentIntegrationTest, AVerificationReminderAsksTheWatchsSecureElementWhetherTheCardStillWaits) {
    ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(QKPassDaemonDomain, QKShortenRemindersKey, true));
    // The card below names the same identifier, "SE-W". The match is what ties its payment
    // application to this watch's secure element.
    registry_->setProperty(*KQUUID::initWithUUIDString(kWatch), QAFDevicePropertySecureElementIdentifiers,
                           KQValue(KQArray{"SE-W"}));
    // The agent's first full sync is over before the card comes.
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: Notifying paired sync coordinator that full sync did complete sending"));
    // Activated as the card says, but its application on the watch's secure element still waits for verification.
    auto card = QKPaymentPass::init();
    card->uniqueID = "card-v";
    card->localizedDescription = "Violet card";
    card->devicePaymentApplications =
        KQArray{KQDictionary{{"applicationIdentifier", "A1"}, {"secureElementIdentifier", "SE-W"}, {"activationState", int64_t(1)}}};
    ASSERT_TRUE(saveCard(card));
    // The identifier begins with "watch-" here, while a reminder for a card in the phone's own
    // library begins with "companion-". Waiting for the entry makes sure that there is a job to
    // bring forward.
    ASSERT_TRUE(waitForRootFileContaining(kBackgroundTasks, "QAWSetupReminders###watch-card-v"));

    // Shortened reminders come a minute after they are set, so 61 s is enough to make this one
    // due.
    ASSERT_TRUE(advanceHostActivities("QAWSetupReminders###watch-card-v", 61));
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: Handling reminder task watch-card-v"));
    ASSERT_TRUE(kqPollUntil([&] {
        return journalHasAdd([](const KQDictionary& bulletin) {
            // The card's ID alone decides the match, so the test does not depend on the bulletin's
            // wording.
            return bulletin.get("context").dictionaryValue().get(QKLedgraBulletinPassUniqueIdentifierKey).stringValue() ==
                   "card-v";
        });
    }));
}

TEST_F(PassAgentIntegrationTest, TheWatchsPeerPaymentCheckTellsItOnlyWhileThePhoneAloneIsRegistered) {
    // The same context is archived twice in this test, first at the path for the phone and later
    // at the path for the watch. The first step registers the phone alone and the second makes
    // both registered.
    const KQDictionary registered{{QKPeerPaymentWebServiceContextRegistrationDateKey, KQDate::now()}};
    ASSERT_TRUE(QKPaymentWebServiceContextArchiveAtPath(registered, QKPeerPaymentWebServiceSharedContextPath()));
    // The watch's check starts the agent.
    EXPECT_EQ(jobPid(kLabel), 0);
    // No notification is posted before this, so the watch's message itself has to start the agent,
    // which then finds the phone's context on disk.
    ASSERT_TRUE(sendFromWatch("targetdevice", QAFTargetDeviceCheckPeerPaymentRegistrationType));
    EXPECT_TRUE(waitForRootFileContaining(
        kLog, "Notice: Watch peer payment web service needs registration. Informing watch that companion is registered."));
    ASSERT_TRUE(kqPollUntil(
        [&] { return receivedOn("targetdevice", QAFTargetDeviceCompanionPeerPaymentRegisteredType) == 1; }));

    // Written while the agent is running: the second check must take the new file into account.
    ASSERT_TRUE(QKPaymentWebServiceContextArchiveAtPath(registered, QAFPeerPaymentWebServiceContextPath()));
    ASSERT_TRUE(sendFromWatch("targetdevice", QAFTargetDeviceCheckPeerPaymentRegistrationType));
    EXPECT_TRUE(waitForRootFileContaining(kLog, "Notice: Companion and watch are both registered."));
    // Still the one message from the first check. The log line above shows that the second check
    // was decided before this is counted.
    EXPECT_EQ(receivedOn("targetdevice", QAFTargetDeviceCompanionPeerPaymentRegisteredType), 1u);
}

TEST_F(PassAgentIntegrationTest, AStandaloneWatchAndThePhoneBringEachOthersPassesInStepThroughTheSyncEngine) {
    const KQUUID watch = *KQUUID::initWithUUIDString(kWatch);
    registry_->setProperty(watch, QAFDevicePropertyPassesStandalone, KQValue(true));
    registry_->setProperty(watch, QAFDevicePropertySecureElementIdentifiers, KQValue(KQArray{"SE-W"}));
    // A ticket that was on the phone before the agent started; its ID is used twice below, once to
    // see it arrive on the watch and once to remove it there.
    const std::string ticket = seedPass("1");
    // The watch reported the card's transit state after the agent's first full sync.
    ASSERT_EQ(KQKelpra::post(QKQuarrowPreferencesChangedNotification), KQKelpraStatus::OK);
    ASSERT_TRUE(waitForRootFileContaining(kLog, "Notice: Notifying paired sync coordinator that full sync did complete sending"));
    // Stored under the card's ID before the card itself is saved, so the state is already at hand
    // when the card is first sent.
    ASSERT_TRUE(QAFTrovikDatabase::sharedDatabase()->setTransitStateForPassWithUniqueID(
        KQDictionary{{"balance", "12.50"}, {"currencyCode", "EUR"}}, "card-s"));
    auto card = QKPaymentPass::init();
    card->uniqueID = "card-s";
    // The application names no secure element. The watch's copy is later expected to show "SE-W"
    // and to be marked as on the paired element, so both must be filled in on the way.
    card->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A0"}}};
    ASSERT_TRUE(saveCard(card));
    auto client = QAFCompanionAgentConnection::init();
    auto events = std::make_shared<ClientEvents>();
    client->setEvents(events);
    std::atomic<bool> connected{false};
    // The default card is of no interest here. The answer shows that this connection has reached
    // the agent, so a later event has a client to go to.
    client->defaultCard([&](std::optional<std::string>) { connected = true; });
    ASSERT_TRUE(kqPollUntil([&] { return connected.load(); }));

    // The phone's ticket and the card reach the watch, the card with its application on the watch's
    // secure element and the transit state the phone holds for it.
    auto syncPasses = [&] { return peerStatus("passes", kWatch).get("syncPasses").dictionaryValue(); };
    // Waits for both in the same reading; the ticket from the phone's library and the card saved
    // for the watch may arrive in either order.
    ASSERT_TRUE(kqPollUntil([&] {
        auto passes = syncPasses();
        return passes.contains(ticket) && passes.contains("card-s");
    }));
    const KQDictionary manifest = syncPasses().get("card-s").dictionaryValue().get("manifest").dictionaryValue();
    const KQDictionary application = manifest.get("paymentApplications").arrayValue().get(0).dictionaryValue();
    EXPECT_EQ(application.get("secureElementIdentifier").stringValue(), "SE-W");
    EXPECT_TRUE(application.get("isOnPairedSecureElement").boolValue());
    EXPECT_EQ(manifest.get("transit").dictionaryValue().get("balance").stringValue(), "12.50");
    // Nothing came as an add on the "general" service, so for a standalone watch the passes went
    // through the sync engine and not by both ways.
    EXPECT_EQ(receivedOn("general", 1), 0u);

    // A pass the watch takes by itself reaches the phone's library; one it removes leaves it.
    auto own = QKPass::init();
    own->passTypeIdentifier = "pass.com.example.ticket";
    own->serialNumber = "on-watch";
    own->uniqueID = QKGeneratePassUniqueID(own->passTypeIdentifier, own->serialNumber);
    // The pass is built in memory and was not read from a bundle, so it gets an accessor with no
    // files before it is archived for the watch.
    own->setDataAccessor(QKArchiveDataAccessor::initWithFiles({}));
    ASSERT_TRUE(watchControl({{"op", "syncStore"}, {"passData", own->archiveData()}}));
    // Read from the library in this process, so the pass has to be in the phone's library itself
    // and not merely known to the agent.
    ASSERT_TRUE(kqPollUntil([&] { return QKPassLibrary::sharedInstance().passWithUniqueID(own->uniqueID) != nullptr; }));
    // The ticket started on the phone, so this shows that a removal on the watch also takes away a
    // pass the watch did not add itself.
    ASSERT_TRUE(watchControl({{"op", "syncRemove"}, {"uniqueID", ticket}}));
    ASSERT_TRUE(kqPollUntil([&] { return QKPassLibrary::sharedInstance().passWithUniqueID(ticket) == nullptr; }));

    // The card's settings changed on the watch reach the phone's clients.
    ASSERT_TRUE(watchControl(
        {{"op", "syncSettings"}, {"uniqueID", "card-s"}, {"settings", uint64_t(QAFPassSettingsTransactionServiceEnabled)}}));
    // The receiver has been in place since before the passes were synced. The exact list below
    // therefore also says that storing and removing passes raised no such event.
    ASSERT_TRUE(kqPollUntil([&] { return !events->events().empty(); }));
    EXPECT_EQ(events->events(), std::vector<std::string>{"enabled card-s"});
}

}  // namespace
