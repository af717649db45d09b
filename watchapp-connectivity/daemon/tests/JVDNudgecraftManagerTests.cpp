#include "watchapp-connectivity/daemon/JVDNudgecraftManager.h"

#include "platform/kits/faces/ZLVActiveComplications.h"
#include "platform/launch/KQProcessAssertion.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/OPVConnectionTesting.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

constexpr const char* kProd = JVDNudgecraftManager::kProductionPort;
constexpr const char* kDev = JVDNudgecraftManager::kDevelopmentPort;

class PushApp;

// The connection keeps its exported object; this one does not keep the app.
class PushAppForwarder : public QKComplicationQIPCClient {
public:
    explicit PushAppForwarder(std::weak_ptr<PushApp> app) : app_(std::move(app)) {}
    void complicationRegistrationSucceededWithDeviceToken(KQData t) override;
    void complicationPayloadReceived(KQDictionary p) override;

private:
    std::weak_ptr<PushApp> app_;
};

// The app's push framework: records what the daemon hands it.
class PushApp : public QKComplicationQIPCClient, public std::enable_shared_from_this<PushApp> {
public:
    static std::shared_ptr<PushApp> connect(const std::string& bundleID, KQDictionary entitlements) {
        auto app = std::make_shared<PushApp>();
        app->connection = KQQIPCTesting::connectAs(QKComplicationServiceName,
                                                   KQPeerIdentity::withBundleIdentifier(bundleID, std::move(entitlements)));
        app->connection->setExportedInterface(QKComplicationClientInterface());
        app->connection->setExportedObject(
            std::static_pointer_cast<QKComplicationQIPCClient>(std::make_shared<PushAppForwarder>(app)));
        app->connection->setRemoteObjectInterface(QKComplicationServerInterface());
        app->connection->setInvalidationHandler([w = std::weak_ptr<PushApp>(app)] {
            if (auto a = w.lock()) a->invalidated = true;
        });
        app->connection->resume();
        return app;
    }
    std::shared_ptr<QKComplicationQIPCServer> daemon() {
        return connection->remoteObjectProxyWithErrorHandler<QKComplicationQIPCServer>([](KQErrorRef) {});
    }
    void complicationRegistrationSucceededWithDeviceToken(KQData t) override {
        calls.push_back("token " + std::to_string(t.size()));
    }
    void complicationPayloadReceived(KQDictionary p) override { calls.push_back("payload " + p.get("n").stringValue()); }

    std::shared_ptr<KQQIPCConnection> connection;
    std::vector<std::string> calls;
    bool invalidated = false;
};

void PushAppForwarder::complicationRegistrationSucceededWithDeviceToken(KQData t) {
    if (auto a = app_.lock()) a->complicationRegistrationSucceededWithDeviceToken(t);
}
void PushAppForwarder::complicationPayloadReceived(KQDictionary p) {
    if (auto a = app_.lock()) a->complicationPayloadReceived(p);
}

KQDictionary env(const char* value) { return KQDictionary{{KQValue("opv-environment"), KQValue(value)}}; }
KQDictionary push(const std::string& n) { return KQDictionary{{KQValue("n"), KQValue(n)}}; }

class JVDNudgecraftManagerTest : public JVDDaemonTest {
protected:
    std::shared_ptr<JVDNudgecraftManager> startPushes() {
        start();
        manager = JVDNudgecraftManager::sharedNudgecraftManager();
        runUntilQuiet();
        return manager;
    }
    std::shared_ptr<PushApp> connect(const std::string& bundleID, const char* environment) {
        auto app = PushApp::connect(bundleID, env(environment));
        app->daemon()->complicationUnregister();  // opens the link; no token of its own yet
        runUntilQuiet();
        OPVConnectionTesting::clearTokenCalls();  // forget that unregistration's invalidation
        return app;
    }
    static std::vector<OPVTokenCall> calls(const char* port) { return OPVConnectionTesting::tokenCalls(port); }
    static bool contains(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    std::shared_ptr<JVDNudgecraftManager> manager;
};

}  // namespace

TEST(JVDNudgecraftTopics, ATopicMapsBackToItsBundleIDAndMalformedOnesAreDropped) {
    EXPECT_EQ(JVDNudgecraftManager::topicFromBundleId("com.a.b"), "com.a.b.complication");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"com.a.b.complication", "com.a.b"}, {"x.complication", "x"}, {".complication", std::nullopt},
        {"complication", std::nullopt},     {"com.a", std::nullopt},  {"com.a.complicationX", std::nullopt}};
    for (const auto& [topic, bundleID] : cases) EXPECT_EQ(JVDNudgecraftManager::bundleIDFromTopic(topic), bundleID) << topic;
    EXPECT_EQ(JVDNudgecraftManager::bundleIDsFromTopics({"a.complication", "b", "c.d.complication"}),
              (JVDStringSet{"a", "c.d"}));
}

TEST_F(JVDNudgecraftManagerTest, AdmissionNeedsAnEnvironmentAndRegistrationFilesTheTopicOrParksTheClient) {
    startPushes();
    EXPECT_TRUE(log().contains("Notifying any clients listening to reconnect"));
    for (KQDictionary bad : {KQDictionary{}, env("staging"), KQDictionary{{KQValue("opv-environment"), KQValue(true)}}}) {
        auto app = PushApp::connect("com.b", bad);
        app->daemon()->complicationRegister();
        runUntilQuiet();
        EXPECT_TRUE(app->invalidated);
    }
    EXPECT_TRUE(log().contains("Rejecting new connection from bundleID: com.b as it has no valid 'opv-environment'"));
    EXPECT_FALSE(manager->clientForBundleID("com.b"));

    // com.b's watch app provides a complication, not on the active face: ignored list of its environment.
    auto b = connect("com.b", OPVEnvironmentDevelopment);
    b->daemon()->complicationRegister();
    runUntilQuiet();
    EXPECT_EQ(calls(kDev), (std::vector<OPVTokenCall>{{"request", "com.b.complication"}}));
    EXPECT_TRUE(calls(kProd).empty());
    EXPECT_EQ(OPVConnectionTesting::ignoredTopics(kDev), std::vector<std::string>{"com.b.complication"});
    OPVConnectionTesting::deliverToken(kDev, "com.b.complication", KQData(32, 7));
    OPVConnectionTesting::deliverToken(kDev, "com.zz.complication", KQData(32, 7));  // no client: dropped
    runUntilQuiet();
    EXPECT_EQ(b->calls, std::vector<std::string>{"token 32"});

    // com.a's provides none: parked until the installed-complications pass counts it.
    auto a = connect("com.a", OPVEnvironmentProduction);
    a->daemon()->complicationRegister();
    runUntilQuiet();
    EXPECT_TRUE(log().contains("has no complication registered with Tockset."));
    EXPECT_TRUE(manager->isDenied(manager->clientForBundleID("com.a")));
    EXPECT_TRUE(calls(kProd).empty());
    ZLVActiveComplicationsTesting::setActiveComplications({"com.a.watchapp"});
    apps->setInstalledComplications(KQDictionary{{KQValue("com.a.watchapp"), KQValue(KQDictionary())},
                                                 {KQValue("com.b.watchapp"), KQValue(KQDictionary())}});
    KQKelpra::post(KQWatchAppRegistryApplicationsUpdatedNotification);
    runUntilQuiet();
    EXPECT_EQ(calls(kProd), (std::vector<OPVTokenCall>{{"request", "com.a.complication"}}));
    EXPECT_EQ(OPVConnectionTesting::enabledTopics(kProd), std::vector<std::string>{"com.a.complication"});
    // A replayed client stays in the denied set; only unregistration takes it out.
    EXPECT_TRUE(manager->isDenied(manager->clientForBundleID("com.a")));
}

TEST_F(JVDNudgecraftManagerTest, ThePassesMoveTopicsByTheActiveFaceAndDropThoseWithoutComplications) {
    startPushes();
    auto b = connect("com.b", OPVEnvironmentProduction);
    b->daemon()->complicationRegister();
    runUntilQuiet();
    ZLVActiveComplicationsTesting::setActiveComplications({"com.b.watchapp"});
    runUntilQuiet();
    EXPECT_EQ(OPVConnectionTesting::enabledTopics(kProd), std::vector<std::string>{"com.b.complication"});
    EXPECT_TRUE(log().contains("upgrading Ignored topic com.b.complication to Enabled"));
    ZLVActiveComplicationsTesting::setActiveComplications({});
    runUntilQuiet();
    EXPECT_EQ(OPVConnectionTesting::ignoredTopics(kProd), std::vector<std::string>{"com.b.complication"});

    // A stale topic in the development lists too: both connections lose it.
    OPVConnectionTesting::setTopics(kDev, {"gone.complication"}, {});
    OPVConnectionTesting::clearTokenCalls();
    apps->setInstalledComplications(KQDictionary{});
    KQKelpra::post(KQWatchAppRegistryApplicationsUpdatedNotification);
    runUntilQuiet();
    EXPECT_EQ(calls(kProd), (std::vector<OPVTokenCall>{{"invalidate", "com.b.complication"}}));
    EXPECT_EQ(calls(kDev), (std::vector<OPVTokenCall>{{"invalidate", "gone.complication"}}));
    for (const char* port : {kProd, kDev}) {
        EXPECT_TRUE(OPVConnectionTesting::enabledTopics(port).empty()) << port;
        EXPECT_TRUE(OPVConnectionTesting::ignoredTopics(port).empty()) << port;
    }
}

TEST_F(JVDNudgecraftManagerTest, APushReachesARunningAppAtOnceAndLaunchesOneThatIsNotWithTheAssertionUntilReleased) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    startPushes();
    auto budget = JVDSystemMonitor::sharedSystemMonitor()->coupraComplications();
    ASSERT_TRUE(budget);

    auto a = connect("com.a", OPVEnvironmentProduction);
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::Foreground);
    runUntilQuiet();
    OPVConnectionTesting::deliverIncomingMessage(kProd, "com.a.complication", push("1"));
    runUntilQuiet();
    EXPECT_EQ(a->calls, std::vector<std::string>{"payload 1"});
    EXPECT_TRUE(log().contains("bundleID: com.a, not launching as it's already running"));

    // com.b is neither running nor connected: two pushes wait, one launch per push, the assertion is taken.
    OPVConnectionTesting::deliverToken(kDev, "com.b.complication", KQData(16, 1));  // no client yet: dropped
    OPVConnectionTesting::deliverIncomingMessage(kDev, "com.b.complication", push("1"));
    OPVConnectionTesting::deliverIncomingMessage(kProd, "com.b.complication", push("2"));
    runUntilQuiet();
    auto held = KQProcessAssertionTesting::heldAssertions();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].name, "com.b.complication");
    EXPECT_EQ(held[0].reason, 11u);
    EXPECT_EQ(held[0].flags, 1u);
    // The second launch's assertion replaced the first, whose metering stopped.
    EXPECT_EQ(budget->meteringCountForBundleID("com.b"), 1);
    auto requests = KQApplicationTesting::requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.bundleIdentifier == "com.b"; }),
              2);
    OPVConnectionTesting::deliverToken(kDev, "com.b.complication", KQData(16, 1));
    runUntilQuiet();
    EXPECT_EQ(manager->clientForBundleID("com.b")->pendingPayloadCount(), 2u);

    auto b = PushApp::connect("com.b", env(OPVEnvironmentDevelopment));
    b->daemon()->complicationUnregister();
    runUntilQuiet();
    EXPECT_EQ(b->calls, (std::vector<std::string>{"token 16", "payload 1", "payload 2"}));
    const std::string dump = manager->state();
    EXPECT_NE(dump.find("token = 16 bytes"), std::string::npos);
    EXPECT_NE(dump.find("OPV Development Connection: <OPVConnection"), std::string::npos);

    // The daemon sends the app's complication user info: released once, metering stopped once.
    const size_t stopped = log().count("meteringStoppedOnComplication com.b");
    daemon->neighbours().pushes->releaseAssertionForBundleID("com.b");
    daemon->neighbours().pushes->releaseAssertionForBundleID("com.b");
    runUntilQuiet();
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
    EXPECT_EQ(budget->meteringCountForBundleID("com.b"), 0);
    EXPECT_EQ(log().count("meteringStoppedOnComplication com.b"), stopped + 1);
}

TEST_F(JVDNudgecraftManagerTest, AFailedLaunchKeepsThePayloadAndTakesNoAssertionAndADisconnectForgetsTheClient) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    startPushes();
    KQApplicationTesting::failNextOpen();
    OPVConnectionTesting::deliverIncomingMessage(kProd, "com.b.complication", push("1"));
    runUntilQuiet();
    EXPECT_TRUE(log().contains("bundleID: com.b, dropping incoming message because the app failed to launch"));
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
    EXPECT_EQ(manager->clientForBundleID("com.b")->pendingPayloadCount(), 1u);

    // The system ends a push's assertion: metering stops; then the app's suspension drops its connection.
    OPVConnectionTesting::deliverIncomingMessage(kProd, "com.b.complication", push("2"));
    runUntilQuiet();
    ASSERT_EQ(KQProcessAssertionTesting::heldAssertions().size(), 1u);
    KQProcessAssertionTesting::invalidateAssertionsOfApplication("com.b");
    runUntilQuiet();
    EXPECT_FALSE(manager->clientForBundleID("com.b")->assertion());
    EXPECT_EQ(JVDSystemMonitor::sharedSystemMonitor()->coupraComplications()->meteringCountForBundleID("com.b"), 0);

    auto b = connect("com.b", OPVEnvironmentProduction);
    EXPECT_EQ(b->calls, (std::vector<std::string>{"payload 1", "payload 2"}));
    KQApplicationTesting::setApplicationState("com.b", KQApplicationState::Foreground);
    runUntilQuiet();
    KQApplicationTesting::setApplicationState("com.b", KQApplicationState::BackgroundTaskSuspended);
    runUntilQuiet();
    EXPECT_TRUE(b->invalidated);
    EXPECT_FALSE(manager->clientForBundleID("com.b"));
}

TEST_F(JVDNudgecraftManagerTest, ALaunchPastTwentySecondsKeepsThePayloadAndItsLateSuccessStartsNoMetering) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    startPushes();
    KQApplicationTesting::delayNextOpenCompletion(25);
    OPVConnectionTesting::deliverIncomingMessage(kProd, "com.b.complication", push("1"));
    runUntilQuiet();
    EXPECT_TRUE(log().contains("bundleID: com.b, dropping incoming message because the app did not launch in time"));
    advance(10);
    EXPECT_TRUE(log().contains("bundleID: com.b, launched after the wait ended; no metering"));
    EXPECT_TRUE(KQProcessAssertionTesting::heldAssertions().empty());
    EXPECT_EQ(JVDSystemMonitor::sharedSystemMonitor()->coupraComplications()->meteringCountForBundleID("com.b"), 0);
    EXPECT_EQ(manager->clientForBundleID("com.b")->pendingPayloadCount(), 1u);
}
