#include "registry/store/VXRegistryProxy.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// The daemon as the endpoint sees it: answers every operation with fixed
// values and records what reached it.
class RecordingRegistry : public KQObject, public VXQIPCRegistryDelegate {
    KQ_CLASS(RecordingRegistry, KQObject)

public:
    static std::shared_ptr<RecordingRegistry> init() { return std::shared_ptr<RecordingRegistry>(new RecordingRegistry()); }

    std::vector<std::string> calls;
    std::optional<bool> diffWish;
    std::shared_ptr<VXSecureDevicePropertyStore> secure = VXSecureDevicePropertyStore::init();

    void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
            reply) override {
        calls.push_back("collection");
        reply(VXMutableDeviceCollection::init(), secure, 7);
    }
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t, bool want,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply)
        override {
        calls.push_back("diff");
        diffWish = want;
        reply(VXDeviceCollectionDiff::initWithDiffs(), std::nullopt, false, 7);
    }
    void qipcRetrieveSecurePropertiesBlock(KQSet, std::function<void(std::optional<KQDictionary>)> reply) override {
        calls.push_back("secure");
        reply(KQDictionary());
    }
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) override {
        calls.push_back("history");
        reply(VXDeviceCollectionHistory::init());
    }
    void qipcSwitchIndex(std::function<void(uint32_t)> reply) override {
        calls.push_back("switchIndex");
        reply(3);
    }
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) override {
        calls.push_back("deviceAtIndex");
        reply(std::nullopt, std::nullopt);
    }
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) override {
        calls.push_back("clientInfo");
        reply(KQArray());
    }
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff>, KQDictionary,
                                                std::function<void(KQErrorRef)> reply) override {
        calls.push_back("applyDiff");
        reply(nullptr);
    }
    void qipcSetMigrationConsentedForDeviceIDWithBlock(bool, KQUUID, std::function<void()> reply) override {
        calls.push_back("consent");
        reply();
    }

protected:
    RecordingRegistry() = default;
};

// A pairing role the daemon might define, to show both roles on one connection.
class PairingProtocol {
public:
    virtual ~PairingProtocol() = default;
    virtual void qipcPingWithBlock(std::function<void(std::string)> reply) = 0;
};

class PairingRemote : public KQQIPCRemoteProxy<PairingProtocol> {
public:
    void qipcPingWithBlock(std::function<void(std::string)> reply) override { call("qipcPing:", std::move(reply)); }
};

std::shared_ptr<KQQIPCInterface> pairingInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<PairingProtocol, PairingRemote>(
        "PairingProtocol", {KQQIPCOperation("qipcPing:", &PairingProtocol::qipcPingWithBlock)});
    return iface;
}

class DaemonEndpoint : public VXRegistryProxy, public PairingProtocol {
    KQ_CLASS(DaemonEndpoint, VXRegistryProxy)

public:
    // Its own factory: the class registry would otherwise use the base's.
    static std::shared_ptr<DaemonEndpoint> init() { return std::shared_ptr<DaemonEndpoint>(new DaemonEndpoint()); }
    void qipcPingWithBlock(std::function<void(std::string)> reply) override { reply("pong to " + appPath()); }

protected:
    DaemonEndpoint() = default;
};
KQ_REGISTER_CLASS(DaemonEndpoint)

constexpr const char* kApp = "/usr/bin/registryclient";

class VXRegistryProxyTest : public KQTestEnvironment {
protected:
    std::shared_ptr<VXQIPCServer> serve(const KQClass* endpointClass) {
        auto server = VXQIPCServer::initWithProxyClass(endpointClass, {}, registry);
        server->resume();
        servers.push_back(server);
        return server;
    }
    std::shared_ptr<VXQIPCRegistryDelegate> connect(KQDictionary entitlements) {
        KQPeerIdentity identity = KQPeerIdentity::withBundleIdentifier("com.orvane.client", std::move(entitlements));
        identity.executablePath = kApp;
        auto connection = KQQIPCTesting::connectAs(VXRegistryServiceName, identity);
        connection->setRemoteObjectInterface(VXRegistryProxy::clientInterface());
        connection->resume();
        connections.push_back(connection);
        return connection->remoteObjectProxy<VXQIPCRegistryDelegate>();
    }
    void TearDown() override {
        for (auto& c : connections) c->invalidate();
        for (auto& s : servers) s->invalidate();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQTestEnvironment::TearDown();
    }
    std::vector<std::string> errorLines() {
        std::vector<std::string> lines;
        for (const auto& line : log().linesAtLevel(KQLogLevel::Error)) lines.push_back(line.fullText);
        return lines;
    }

    std::shared_ptr<RecordingRegistry> registry = RecordingRegistry::init();
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    std::vector<std::shared_ptr<VXQIPCServer>> servers;
};

// What one client gets from each operation.
struct Answers {
    bool secureStoreWithCollection = false;
    bool diffAskedWithSecure = false;
    bool securePropertiesAnswered = false;
    bool clientInfoAnswered = false;
    bool historyAnswered = false;
    KQErrorRef applyDiffError;
    bool consentAnswered = false;
    std::vector<std::string> reached;
};

TEST_F(VXRegistryProxyTest, EachOperationAppliesItsAccessRule) {
    const std::string missingApplyDiff = std::string("client ") + kApp + " is missing the " + VXRegistryEntitlementApplyDiff +
                                         " entitlement";
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool internalInstall;
        bool secure;
        bool internalReads;
        bool applyDiff;
        bool consent;
    };
    const std::vector<Case> cases = {
        {"no entitlement", {}, true, false, false, false, false},
        {"one declared entitlement", {{"com.orvane.veska.veskaregistry", true}}, true, true, false, false, false},
        {"apply diff", {{VXRegistryEntitlementApplyDiff, true}}, true, true, false, true, false},
        {"pair unpair obliterate", {{VXRegistryEntitlementPairUnpairObliterate, true}}, true, true, false, false, true},
        {"internal on an internal install", {{VXRegistryEntitlementInternal, true}}, true, true, true, false, false},
        {"internal on a customer install", {{VXRegistryEntitlementInternal, true}}, false, true, false, false, false},
        {"undeclared entitlement", {{"com.orvane.other", true}}, true, false, false, false, false},
    };
    serve(VXRegistryProxy::kqClass());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setInternalInstall(c.internalInstall);
        registry->calls.clear();
        registry->diffWish.reset();
        log().clear();
        auto proxy = connect(c.entitlements);
        Answers got;
        bool collectionAnswered = false, diffAnswered = false;
        proxy->qipcGetDeviceCollectionWithBlock([&](auto collection, auto secure, uint64_t token) {
            collectionAnswered = collection && token == 7;
            got.secureStoreWithCollection = secure != nullptr;
        });
        proxy->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
            0, true, [&](auto diff, auto, bool, uint64_t) { diffAnswered = diff != nullptr; });
        proxy->qipcRetrieveSecurePropertiesBlock({}, [&](std::optional<KQDictionary> d) { got.securePropertiesAnswered = d.has_value(); });
        proxy->qipcClientInfo([&](std::optional<KQArray> a) { got.clientInfoAnswered = a.has_value(); });
        bool historyReplied = false;
        proxy->qipcGetChangeHistoryWithBlock([&](auto history) {
            historyReplied = true;
            got.historyAnswered = history != nullptr;
        });
        bool applyReplied = false;
        proxy->qipcApplyDiffWithSecurePropertiesBlock(VXDeviceCollectionDiff::initWithDiffs(), {}, [&](KQErrorRef e) {
            applyReplied = true;
            got.applyDiffError = e;
        });
        proxy->qipcSetMigrationConsentedForDeviceIDWithBlock(true, KQUUID::UUID(), [&] { got.consentAnswered = true; });
        runUntilIdle();

        EXPECT_TRUE(collectionAnswered);
        EXPECT_TRUE(diffAnswered);
        EXPECT_EQ(got.secureStoreWithCollection, c.secure);
        EXPECT_EQ(registry->diffWish, c.secure);
        EXPECT_EQ(got.securePropertiesAnswered, c.secure);
        EXPECT_EQ(got.clientInfoAnswered, c.internalReads);
        EXPECT_TRUE(historyReplied);
        EXPECT_EQ(got.historyAnswered, c.internalReads);
        ASSERT_TRUE(applyReplied);
        if (c.applyDiff) {
            EXPECT_FALSE(got.applyDiffError);
        } else {
            ASSERT_TRUE(got.applyDiffError);
            EXPECT_EQ(got.applyDiffError->domain(), "com.orvane.veskaregistry.registry");
            EXPECT_EQ(got.applyDiffError->code(), 0);
            EXPECT_EQ(got.applyDiffError->localizedDescription(), "entitlement required");
            EXPECT_EQ(log().count(missingApplyDiff), 1u);
        }
        // A refused consent is answered all the same, and nothing is recorded.
        EXPECT_TRUE(got.consentAnswered);
        auto reached = [&](const char* call) {
            return std::find(registry->calls.begin(), registry->calls.end(), call) != registry->calls.end();
        };
        EXPECT_EQ(reached("consent"), c.consent);
        EXPECT_EQ(reached("applyDiff"), c.applyDiff);
        EXPECT_EQ(reached("secure"), c.secure);
        EXPECT_EQ(reached("clientInfo"), c.internalReads);
        EXPECT_EQ(reached("history"), c.internalReads);
        EXPECT_EQ(log().count("Internal functionality not available in customer builds"), c.internalInstall ? 0u : 2u);
    }
}

TEST_F(VXRegistryProxyTest, OneConnectionReachesRegistryAccessAndPairing) {
    VXPairingProxy::setPairingInterfaces(pairingInterface(), nullptr);
    serve(DaemonEndpoint::kqClass());
    auto registryProxy = connect({});
    std::optional<uint32_t> index;
    registryProxy->qipcSwitchIndex([&](uint32_t i) { index = i; });
    bool refusedApplyDiff = false;
    registryProxy->qipcApplyDiffWithSecurePropertiesBlock(VXDeviceCollectionDiff::initWithDiffs(), {},
                                                          [&](KQErrorRef e) { refusedApplyDiff = e != nullptr; });
    runUntilIdle();
    // The same connection, now speaking the pairing role.
    auto connection = connections.back();
    EXPECT_FALSE(connection->remoteObjectProxy<PairingProtocol>());
    connection->setRemoteObjectInterface(pairingInterface());
    std::optional<std::string> pong;
    connection->remoteObjectProxy<PairingProtocol>()->qipcPingWithBlock([&](std::string s) { pong = s; });
    runUntilIdle();
    EXPECT_EQ(servers.back()->proxies().size(), 1u);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(pong, std::string("pong to ") + kApp);
    EXPECT_TRUE(refusedApplyDiff);
}

TEST_F(VXRegistryProxyTest, CallerLineNamesClientOperationAndArguments) {
    serve(VXRegistryProxy::kqClass());
    connect({})->qipcSwitchIndex([](uint32_t) {});
    runUntilIdle();
    auto endpoint = std::dynamic_pointer_cast<VXRegistryProxy>(servers.back()->proxies().front());
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->connServiceName(), "com.orvane.veska.veskaregistry.paireddeviceregistry");
    EXPECT_FALSE(endpoint->requireAnEntitlement());
    EXPECT_EQ(endpoint->entitlements().size(), 8u);
    endpoint->logCaller("qipcSwitchIndex:", "index=3");
    EXPECT_TRUE(log().containsLine(std::string(kApp) + " called qipcSwitchIndex: index=3"));
}

}  // namespace
