/*
 * Runs small echo endpoint classes under VXQIPCServer and checks which clients are let in, what an
 * endpoint knows of its client and what the delegate hears. A test builds a server from an
 * endpoint class, resumes it, connects under a made-up peer identity and sends one echo. The
 * reply's text shows the target and client path the endpoint saw, and its flag shows the
 * entitlement verdict. The fixture holds the target, the delegate and the open connections and
 * counts invalidations, so a refused client shows as an empty answer plus a higher count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kService = "com.orvane.test.echo";
constexpr const char* kStrictService = "com.orvane.test.strict";

// What the endpoint forwards to.
class EchoTarget : public KQObject {
    KQ_CLASS(EchoTarget, KQObject)

public:
    static std::shared_ptr<EchoTarget> init() { return std::shared_ptr<EchoTarget>(new EchoTarget()); }
    std::string prefix = "target:";

protected:
    EchoTarget() = default;
};

class EchoProtocol {
public:
    virtual ~EchoProtocol() = default;
    virtual void qipcEchoWithBlock(std::string text, std::function<void(std::string, bool)> reply) = 0;
};

class EchoRemote : public KQQIPCRemoteProxy<EchoProtocol> {
public:
    // The selector text has to equal the one echoInterface() registers, because it is what ties
    // this call to EchoProtocol::qipcEchoWithBlock at the other end.
    void qipcEchoWithBlock(std::string text, std::function<void(std::string, bool)> reply) override {
        call("qipcEcho:withBlock:", text, std::move(reply));
    }
};

// Both ends use this interface: connect() expects it of the remote side and EchoEndpoint exports
// it. The static makes repeated calls return the same pointer, which the pairing proxy test needs
// when it compares interfaces for equality.
std::shared_ptr<KQQIPCInterface> echoInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<EchoProtocol, EchoRemote>(
        "EchoProtocol", {KQQIPCOperation("qipcEcho:withBlock:", &EchoProtocol::qipcEchoWithBlock)});
    return iface;
}

class EchoEndpoint : public VXQIPCProxy, public EchoProtocol {
    KQ_CLASS(EchoEndpoint, VXQIPCProxy)

public:
    std::string connServiceName() const override { return kService; }
    std::shared_ptr<KQQIPCInterface> serverExportedInterface() const override { return echoInterface(); }
    // Two names are declared so that the cases can show that holding either one is enough.
    VXEntitlementSet entitlements() const override { return {"com.orvane.test.a", "com.orvane.test.b"}; }

    void qipcEchoWithBlock(std::string text, std::function<void(std::string, bool)> reply) override {
        // The target is looked up on each call instead of being kept, so a target released between
        // two calls changes the prefix of the next reply to "no target:".
        auto target = targetAs<EchoTarget>();
        reply((target ? target->prefix : std::string("no target:")) + text + " from " + appPath(), hasEntitlements());
    }

protected:
    EchoEndpoint() = default;
};
KQ_REGISTER_CLASS(EchoEndpoint)

class StrictEchoEndpoint : public EchoEndpoint {
    KQ_CLASS(StrictEchoEndpoint, EchoEndpoint)

public:
    std::string connServiceName() const override { return kStrictService; }
    // A client without a declared entitlement is turned away when it connects. EchoEndpoint lets
    // the same client in and only answers false.
    bool requireAnEntitlement() const override { return true; }

protected:
    StrictEchoEndpoint() = default;
};
KQ_REGISTER_CLASS(StrictEchoEndpoint)

class RecordingDelegate : public VXQIPCServerDelegate {
public:
    // Events stay in arrival order and tests compare the whole list, so an extra or misplaced
    // event fails as surely as a lacking one.
    std::vector<std::string> events;
    void qipcServerProxyDidConnect(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>& p) override {
        events.push_back("connect " + p->appPath());
    }
    void qipcServerProxyDidDisconnect(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>& p) override {
        events.push_back("disconnect " + p->appPath());
    }
    void qipcServerProxyDidSuspend(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>& p) override {
        events.push_back("suspend " + p->appPath());
    }
};

// The pid matters only where a test reports a suspension, since the server is told of that by pid;
// those clients need distinct values.
KQPeerIdentity client(const std::string& path, KQDictionary entitlements, int32_t pid = 0) {
    KQPeerIdentity identity = KQPeerIdentity::withBundleIdentifier("com.orvane.client", std::move(entitlements), pid);
    identity.executablePath = path;
    return identity;
}

class VXEndpointTests : public KQTestEnvironment {
protected:
    // The interface and the invalidation handler are set before resume(), so that a refusal right
    // after the start is already counted. Keeping the connection in the list lets TearDown end it
    // even when the test held only a temporary.
    std::shared_ptr<KQQIPCConnection> connect(const char* service, KQPeerIdentity identity) {
        auto connection = KQQIPCTesting::connectAs(service, std::move(identity));
        connection->setRemoteObjectInterface(echoInterface());
        connection->setInvalidationHandler([this] { invalidated++; });
        connection->resume();
        connections.push_back(connection);
        return connection;
    }
    // Returns nothing when the reply block has not run by the time the queues are idle, which is
    // how a refused connection looks. The block writes to a local by reference, so the reply must
    // come before this returns.
    std::optional<std::pair<std::string, bool>> echo(const std::shared_ptr<KQQIPCConnection>& connection) {
        std::optional<std::pair<std::string, bool>> answer;
        connection->remoteObjectProxy<EchoProtocol>()->qipcEchoWithBlock(
            "hi", [&](std::string text, bool entitled) { answer = std::make_pair(text, entitled); });
        runUntilIdle();
        return answer;
    }
    void TearDown() override {
        // The invalidation handlers capture the fixture, so the connections end while it still
        // exists.
        for (auto& c : connections) c->invalidate();
        KQTestEnvironment::TearDown();
    }

    std::shared_ptr<EchoTarget> target = EchoTarget::init();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    int invalidated = 0;
};

TEST_F(VXEndpointTests, HasEntitlementsNeedsOneDeclaredEntitlementWithATrueValue) {
    // The value's type counts as well as its content: the number 1 passes as true, the string
    // "YES" does not.
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"none", {}, false},
        {"one of the declared", {{"com.orvane.test.a", true}}, true},
        {"the other, as a number", {{"com.orvane.test.b", 1}}, true},
        {"declared but false", {{"com.orvane.test.a", false}}, false},
        {"declared but a string", {{"com.orvane.test.a", "YES"}}, false},
        {"undeclared only", {{"com.orvane.test.c", true}}, false},
    };
    auto server = VXQIPCServer::initWithProxyClass(EchoEndpoint::kqClass(), delegate, target);
    ASSERT_TRUE(server);
    server->resume();
    for (const auto& c : cases) {
        // Entitlements belong to the peer identity given at connect time, so each case needs a
        // connection of its own.
        auto answer = echo(connect(kService, client("/usr/bin/echoer", c.entitlements)));
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->second, c.expected) << c.name;
    }
    // This endpoint does not require an entitlement, so even the clients answered with false stay
    // connected.
    EXPECT_EQ(invalidated, 0);
}

TEST_F(VXEndpointTests, EndpointForwardsToTheTargetAndKnowsItsClient) {
    auto server = VXQIPCServer::initWithProxyClass(EchoEndpoint::kqClass(), delegate, target);
    server->resume();
    auto answer = echo(connect(kService, client("/usr/bin/echoer", {})));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, "target:hi from /usr/bin/echoer");
    EXPECT_EQ(delegate->events, std::vector<std::string>{"connect /usr/bin/echoer"});
    ASSERT_EQ(server->proxies().size(), 1u);
    EXPECT_EQ(server->proxies()[0]->connection()->peerIdentity().executablePath, "/usr/bin/echoer");

    // Without a target the endpoint still answers.
    target.reset();
    // This reuses the open connection, so the endpoint that answered before is the one that now
    // finds its target gone.
    EXPECT_EQ(echo(connections[0])->first, "no target:hi from /usr/bin/echoer");
}

TEST_F(VXEndpointTests, ServerRequiringAnEntitlementRefusesClientsWithout) {
    auto server = VXQIPCServer::initWithProxyClass(StrictEchoEndpoint::kqClass(), delegate, target);
    ASSERT_EQ(server->serviceName(), kStrictService);
    server->resume();
    // The stranger does carry a declared name, but with the value false, which counts as not
    // having it.
    auto refused = connect(kStrictService, client("/usr/bin/stranger", {{"com.orvane.test.a", false}}));
    EXPECT_FALSE(echo(refused));
    EXPECT_EQ(invalidated, 1);
    EXPECT_TRUE(log().contains("missing entitlement"));
    EXPECT_TRUE(server->proxies().empty());

    auto admitted = connect(kStrictService, client("/usr/bin/friend", {{"com.orvane.test.b", true}}));
    auto answer = echo(admitted);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->second);
    // The stranger left no event: a refused client never reaches the delegate.
    EXPECT_EQ(delegate->events, std::vector<std::string>{"connect /usr/bin/friend"});
}

TEST_F(VXEndpointTests, DisconnectAndMonitoredSuspensionReachTheDelegate) {
    auto server = VXQIPCServer::initWithProxyClass(EchoEndpoint::kqClass(), delegate, target);
    server->resume();
    auto first = connect(kService, client("/usr/bin/one", {}, 4001));
    auto second = connect(kService, client("/usr/bin/two", {}, 4002));
    // One echo each, in order, makes sure both endpoints exist and that proxies()[0] is the client
    // with pid 4001.
    echo(first);
    echo(second);
    ASSERT_EQ(server->proxies().size(), 2u);

    server->clientProcessDidSuspend(4001);  // not monitored yet
    server->proxies()[0]->setMonitorClientForSuspension(true);
    server->clientProcessDidSuspend(4001);
    // The second client's endpoint is never monitored, so this adds no event.
    server->clientProcessDidSuspend(4002);
    first->invalidate();
    runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"connect /usr/bin/one", "connect /usr/bin/two",
                                                          "suspend /usr/bin/one", "disconnect /usr/bin/one"}));
    EXPECT_EQ(server->proxies().size(), 1u);
}

TEST_F(VXEndpointTests, PairingProxyServesTheRegistryServiceWithTheInterfacesGiven) {
    auto proxy = VXPairingProxy::init();
    EXPECT_EQ(proxy->connServiceName(), "com.orvane.veska.veskaregistry.paireddeviceregistry");
    EXPECT_FALSE(proxy->serverExportedInterface());
    // No endpoint interface yet: a connection is refused, not left hanging.
    auto server = VXQIPCServer::initWithProxyClass(VXPairingProxy::kqClass(), delegate, target);
    server->resume();
    EXPECT_FALSE(echo(connect(VXRegistryServiceName, client("/usr/bin/setup", {}))));
    EXPECT_EQ(invalidated, 1);
    EXPECT_TRUE(log().contains("no endpoint interface"));

    // The interfaces are set on the class, so the proxy built at the start of the test sees them
    // too.
    VXPairingProxy::setPairingInterfaces(echoInterface(), echoInterface());
    EXPECT_EQ(proxy->serverExportedInterface(), echoInterface());
    // EchoTarget is a KQObject but no VXQIPCProxy, so no server is made from it and null comes
    // back.
    EXPECT_FALSE(VXQIPCServer::initWithProxyClass(EchoTarget::kqClass(), delegate, target));
}

}  // namespace
