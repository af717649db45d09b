#include "registry/store/VXTermsAcknowledgementRegistryProxy.h"
#include "registry/store/VXTermsAcknowledgementRegistryService.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXOSTransactionLogger.h"

namespace {

constexpr const char* kPhoneName = "Ana's Phone";
constexpr const char* kPhoneSerial = "F17XK2Q9";
constexpr const char* kClientPath = "/Applications/Setup.app/Setup";

// The class-C device link: records what it is asked to send and keeps the
// response blocks so a test answers for the watch when it likes.
class RecordingRelay : public VXTermsEventRelay {
public:
    bool connected = true;
    int sent = 0;
    std::shared_ptr<VXTermsEvent> lastEvent;
    std::optional<KQUUID> lastBluetoothID;
    std::function<void(KQErrorRef)> addResponse;
    std::function<void(bool, KQErrorRef)> checkResponse;

    bool isQLXConnected() override { return connected; }
    void addTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& bluetoothID,
                                                   std::function<void(KQErrorRef)> response) override {
        sent++;
        lastEvent = event;
        lastBluetoothID = bluetoothID;
        addResponse = std::move(response);
    }
    void checkTermsEventToQLXBTUUIDWithResponseBlock(const std::shared_ptr<VXTermsEvent>& event, const KQUUID& bluetoothID,
                                                     std::function<void(bool, KQErrorRef)> response) override {
        sent++;
        lastEvent = event;
        lastBluetoothID = bluetoothID;
        checkResponse = std::move(response);
    }
};

// The daemon controller: device mirrors answered later on the registry queue.
class FakeDaemon : public VXTermsAcknowledgementRegistryServiceDelegate {
public:
    std::map<KQUUID, std::shared_ptr<VXMutableDevice>> devices;
    std::shared_ptr<RecordingRelay> relay = std::make_shared<RecordingRelay>();
    int mirrorRequests = 0;

    void termsAcknowledgementServiceGetDeviceMirrorFromDeviceIDBlock(
        const KQUUID& pairingID, std::function<void(std::shared_ptr<VXMutableDevice>, KQDictionary)> block) override {
        mirrorRequests++;
        auto it = devices.find(pairingID);
        auto device = it == devices.end() ? nullptr : it->second;
        VXQueue::registryDaemonQueue()->dispatchAsync([block, device] { block(device, {}); });
    }
    std::shared_ptr<VXTermsEventRelay> termsAcknowledgementServiceGetRemoteObject() override { return relay; }
};

const KQUUID kActive = KQUUID::initWithUUIDString("0E4B2C7A-1111-4222-8333-944455556666").value();
const KQUUID kParked = KQUUID::initWithUUIDString("0E4B2C7A-1111-4222-8333-944455557777").value();
const KQUUID kNoBluetooth = KQUUID::initWithUUIDString("0E4B2C7A-1111-4222-8333-944455558888").value();
const KQUUID kWatchBluetooth = KQUUID::initWithUUIDString("B0B0B0B0-1111-4222-8333-944455556666").value();

std::shared_ptr<VXMutableDevice> device(bool active, bool withBluetooth) {
    auto d = VXMutableDevice::init();
    d->setObjectForKeyedSubscript(KQValue(active), VXDevicePropertyIsActive);
    if (withBluetooth) d->setObjectForKeyedSubscript(KQValue(kWatchBluetooth), VXDevicePropertyBluetoothIdentifier);
    return d;
}

std::shared_ptr<VXTermsEvent> event(const char* name = kPhoneName, const char* serial = kPhoneSerial) {
    auto e = VXTermsEvent::init();
    e->setDisplayDeviceName(name);
    e->setDisplayDeviceSerialNumber(serial);
    return e;
}

class VXTermsAcknowledgementServiceTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setAnswer("DeviceName", KQValue(kPhoneName));
        KQDeviceTesting::setAnswer("SerialNumber", KQValue(kPhoneSerial));
        daemon->devices[kActive] = device(true, true);
        daemon->devices[kParked] = device(false, true);
        daemon->devices[kNoBluetooth] = device(true, false);
        service = VXTermsAcknowledgementRegistryService::sharedInstance();
        service->setDelegate(daemon);
        service->resume();
    }
    void TearDown() override {
        for (auto& c : connections) c->invalidate();
        if (service->server()) service->server()->invalidate();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<VXTermsAcknowledgementRegistryProtocol> connect(bool entitled = true) {
        KQDictionary entitlements;
        if (entitled) entitlements.set(VXTermsAcknowledgementRegistryEntitlement, true);
        KQPeerIdentity identity = KQPeerIdentity::withBundleIdentifier("com.orvane.Setup", entitlements);
        identity.executablePath = kClientPath;
        auto connection = KQQIPCTesting::connectAs(VXTermsAcknowledgementRegistryServiceName, identity);
        connection->setRemoteObjectInterface(VXTermsAcknowledgementRegistry::interface());
        connection->resume();
        connections.push_back(connection);
        return connection->remoteObjectProxyWithErrorHandler<VXTermsAcknowledgementRegistryProtocol>(
            [this](KQErrorRef e) { connectionError = e; });
    }
    std::vector<std::string> liveTokenNames() {
        std::vector<std::string> names;
        for (const auto& [key, name] : VXOSTransactionLogger::sharedInstance()->outstandingTransactions()) {
            names.push_back(name.substr(0, name.find('.')));
        }
        return names;
    }
    bool tokenLive(const std::string& name) {
        auto names = liveTokenNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::shared_ptr<FakeDaemon> daemon = std::make_shared<FakeDaemon>();
    std::shared_ptr<VXTermsAcknowledgementRegistryService> service;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    KQErrorRef connectionError;
};

TEST_F(VXTermsAcknowledgementServiceTest, ClientWithoutTheEntitlementCannotConnect) {
    bool answered = false;
    connect(false)->addForDeviceIDWithCompletion(event(), kActive, [&](KQErrorRef) { answered = true; });
    runUntilIdle();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(connectionError);
    EXPECT_EQ(daemon->mirrorRequests, 0);
    EXPECT_TRUE(service->server()->proxies().empty());
}

TEST_F(VXTermsAcknowledgementServiceTest, RefusedRequestsAnswerTheirErrorCode) {
    struct Case {
        const char* name;
        std::shared_ptr<VXTermsEvent> event;
        KQUUID pairingID;
        std::function<void()> setUp;
        int64_t code;
        bool asksRegistry;
    };
    const std::vector<Case> cases = {
        {"serial of another phone", event(kPhoneName, "OTHER"), kActive, [] {}, 6, false},
        {"name of another phone", event("Bo's Phone"), kActive, [] {}, 6, false},
        {"no delegate", event(), kActive, [this] { service->setDelegate({}); }, 4, false},
        {"unknown pairing ID", event(), KQUUID::UUID(), [] {}, 8, true},
        {"watch not active", event(), kParked, [] {}, 8, true},
        {"watch without Bluetooth identifier", event(), kNoBluetooth, [] {}, 8, true},
        {"device link down", event(), kActive, [this] { daemon->relay->connected = false; }, 9, true},
    };
    auto proxy = connect();
    for (const auto& c : cases) {
        for (bool check : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (check ? " (check)" : " (add)"));
            daemon->mirrorRequests = 0;
            daemon->relay->connected = true;
            service->setDelegate(daemon);
            c.setUp();
            KQErrorRef error;
            std::optional<bool> accepted;
            if (check) {
                proxy->checkForAcknowledgementForDeviceIDWithCompletion(c.event, c.pairingID, [&](bool a, KQErrorRef e) {
                    accepted = a;
                    error = e;
                });
            } else {
                proxy->addForDeviceIDWithCompletion(c.event, c.pairingID, [&](KQErrorRef e) { error = e; });
            }
            runUntilIdle();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain(), VXTermsAcknowledgementRegistryErrorDomain);
            EXPECT_EQ(error->code(), c.code);
            if (check) {
                EXPECT_EQ(accepted, false);
            }
            EXPECT_EQ(daemon->mirrorRequests > 0, c.asksRegistry);
            EXPECT_EQ(daemon->relay->sent, 0);
        }
    }
    EXPECT_FALSE(connectionError);
}

TEST_F(VXTermsAcknowledgementServiceTest, WatchAnswerReachesTheClientUnchangedAndTheTokenLivesUntilThen) {
    auto proxy = connect();
    KQErrorRef addError;
    bool addAnswered = false;
    proxy->addForDeviceIDWithCompletion(event(), kActive, [&](KQErrorRef e) {
        addAnswered = true;
        addError = e;
    });
    runUntilIdle();
    ASSERT_EQ(daemon->relay->sent, 1);
    EXPECT_EQ(daemon->relay->lastBluetoothID, kWatchBluetooth);
    // The event is marked as this client's on its way.
    EXPECT_TRUE(daemon->relay->lastEvent->isWritable());
    EXPECT_EQ(daemon->relay->lastEvent->loggingProcessName(), "Setup");
    EXPECT_TRUE(tokenLive("addTerms"));
    EXPECT_FALSE(addAnswered);

    daemon->relay->addResponse(KQError::make("com.orvane.watch.terms", 42, {}));
    runUntilIdle();
    ASSERT_TRUE(addAnswered);
    ASSERT_TRUE(addError);
    EXPECT_EQ(addError->domain(), "com.orvane.watch.terms");
    EXPECT_EQ(addError->code(), 42);
    EXPECT_FALSE(tokenLive("addTerms"));
    EXPECT_EQ(log().count("completed with error"), 1u);

    std::optional<bool> accepted;
    proxy->checkForAcknowledgementForDeviceIDWithCompletion(event(), kActive, [&](bool a, KQErrorRef e) {
        accepted = a;
        EXPECT_FALSE(e);
    });
    runUntilIdle();
    EXPECT_TRUE(tokenLive("checkTerms"));
    daemon->relay->checkResponse(true, nullptr);
    runUntilIdle();
    EXPECT_EQ(accepted, true);
    EXPECT_FALSE(tokenLive("checkTerms"));
    EXPECT_EQ(log().count("accepted=YES error="), 1u);
    EXPECT_EQ(log().count(std::string(kClientPath) + " called add:forDeviceID:withCompletion: VXTermsAcknowlegementRegistryProxy: add:("), 1u);
    EXPECT_EQ(log().count(std::string(kClientPath) +
                          " called checkForAcknowledgement:forDeviceID:withCompletion: VXTermsAcknowlegementRegistryProxy: "
                          "checkForAcknowledgement:("),
              1u);
}

TEST_F(VXTermsAcknowledgementServiceTest, RequestThatRaisesAnswersAtOnceAndANilCompletionStillSends) {
    auto endpoint = VXTermsAcknowledgementRegistryProxy::init();
    endpoint->_attach(service->server(), nullptr, service);
    KQErrorRef error;
    bool answered = false;
    endpoint->addForDeviceIDWithCompletion(nullptr, kActive, [&](KQErrorRef e) {
        answered = true;
        error = e;
    });
    // At once: before anything has run on the registry queue.
    ASSERT_TRUE(answered);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), VXTermsAcknowledgementRegistryErrorDomain);
    EXPECT_TRUE(log().contains("completed with exception a terms request needs a terms event"));
    std::optional<bool> accepted;
    endpoint->checkForAcknowledgementForDeviceIDWithCompletion(nullptr, kActive, [&](bool a, KQErrorRef) { accepted = a; });
    EXPECT_EQ(accepted, false);
    EXPECT_TRUE(log().contains("accepted=NO error=a terms request needs a terms event"));
    EXPECT_TRUE(liveTokenNames().empty());

    endpoint->addForDeviceIDWithCompletion(event(), kActive, nullptr);
    runUntilIdle();
    EXPECT_EQ(daemon->relay->sent, 1);
    daemon->relay->addResponse(nullptr);
    runUntilIdle();
    EXPECT_TRUE(liveTokenNames().empty());
}

TEST_F(VXTermsAcknowledgementServiceTest, KitClientReachesTheServiceAsTheCurrentProcess) {
    KQPeerIdentity identity =
        KQPeerIdentity::withBundleIdentifier("com.orvane.Setup", {{VXTermsAcknowledgementRegistryEntitlement, true}});
    identity.executablePath = kClientPath;
    KQQIPCTestingIdentityScope scope(identity);
    auto client = VXTermsAcknowledgementRegistry::init();
    KQErrorRef error;
    bool answered = false;
    client->addForDeviceIDWithCompletion(event("Bo's Phone"), kActive, [&](KQErrorRef e) {
        answered = true;
        error = e;
    });
    runUntilIdle();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 6);
    EXPECT_EQ(error->localizedDescription(), "The terms were not shown on this phone.");
}

}  // namespace
