/*
 * Exercises connections end to end: a client proxy encodes a call, the listener's delegate decides
 * on the connection, and a scripted server answers or misbehaves on demand. The fixture starts a
 * fresh listener for each test and hands one shared script to each server object it makes, so a
 * test sets flags there before it calls and reads counters there afterwards. What the client hears
 * goes into a separate log of error codes, interruptions and invalidations. Tests that depend on
 * virtual time or on made-up identities are marked hub-only and mostly run until idle, while the
 * others wait with kqSettle for a condition.
 */
#include "platform/ipc/KQQIPCConnection.h"

#include <gtest/gtest.h>

#include "platform/dispatch/KQClock.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/ipc/tests/KQQIPCTestTransports.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kService = "com.test.qipc.registry";
constexpr const char* kClientEntitlement = "com.test.qipc.client";

// A minimal object that can be archived. Its one field is written and read under the same key, so
// a decoded item is equal in name but is a different object, which the round-trip test relies on.
class IPCTestItem : public KQObject, public KQSecureCoding {
    KQ_CLASS(IPCTestItem, KQObject)

public:
    static std::shared_ptr<IPCTestItem> initWithName(std::string name) {
        auto item = std::shared_ptr<IPCTestItem>(new IPCTestItem());
        item->name = std::move(name);
        return item;
    }
    static std::shared_ptr<IPCTestItem> initWithCoder(KQCoder& coder) {
        return initWithName(coder.decodeStringForKey("name"));
    }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey(name, "name"); }
    std::string name;
};
KQ_REGISTER_SECURE_CODING(IPCTestItem)

class TestRegistry {
public:
    virtual ~TestRegistry() = default;
    virtual void qipcSwitchIndex(std::function<void(uint32_t)> reply) = 0;
    virtual void qipcEchoInfoWithBlock(std::string text, KQDictionary info,
                                       std::function<void(std::string, KQDictionary)> reply) = 0;
    virtual void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                                    std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) = 0;
    virtual void qipcStoreItemBlock(std::shared_ptr<IPCTestItem> item,
                                    std::function<void(std::shared_ptr<IPCTestItem>, KQErrorRef)> reply) = 0;
    virtual void qipcRetrievePropertiesBlock(KQSet identifiers, std::function<void(KQDictionary)> reply) = 0;
    virtual void qipcHasEntitlementBlock(std::string name, std::function<void(bool, int32_t)> reply) = 0;
    // The one operation without a reply block. A client learns nothing from it, so tests watch the
    // script's pings and pingValues instead.
    virtual void qipcPing(int64_t value) = 0;
};

// Client half of the protocol: each override turns a typed call into a selector and arguments. The
// strings must stay the same as those in operations(), and the reply block goes last.
class TestRegistryRemote : public KQQIPCRemoteProxy<TestRegistry> {
public:
    void qipcSwitchIndex(std::function<void(uint32_t)> r) override { call("qipcSwitchIndex:", std::move(r)); }
    void qipcEchoInfoWithBlock(std::string t, KQDictionary i, std::function<void(std::string, KQDictionary)> r) override {
        call("qipcEcho:info:withBlock:", t, i, std::move(r));
    }
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t i,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> r) override {
        call("qipcDeviceIDAtSwitchIndex:withBlock:", i, std::move(r));
    }
    void qipcStoreItemBlock(std::shared_ptr<IPCTestItem> i,
                            std::function<void(std::shared_ptr<IPCTestItem>, KQErrorRef)> r) override {
        call("qipcStoreItem:block:", i, std::move(r));
    }
    void qipcRetrievePropertiesBlock(KQSet ids, std::function<void(KQDictionary)> r) override {
        call("qipcRetrieveProperties:block:", ids, std::move(r));
    }
    void qipcHasEntitlementBlock(std::string n, std::function<void(bool, int32_t)> r) override {
        call("qipcHasEntitlement:block:", n, std::move(r));
    }
    void qipcPing(int64_t v) override { call("qipcPing:", v); }
};

// Shared by the server and client interfaces, so that both sides agree on the selectors and on the
// argument types taken from the method pointers.
std::vector<KQQIPCOperation> operations() {
    return {
        KQQIPCOperation("qipcSwitchIndex:", &TestRegistry::qipcSwitchIndex),
        KQQIPCOperation("qipcEcho:info:withBlock:", &TestRegistry::qipcEchoInfoWithBlock),
        KQQIPCOperation("qipcDeviceIDAtSwitchIndex:withBlock:", &TestRegistry::qipcDeviceIDAtSwitchIndexWithBlock),
        KQQIPCOperation("qipcStoreItem:block:", &TestRegistry::qipcStoreItemBlock),
        KQQIPCOperation("qipcRetrieveProperties:block:", &TestRegistry::qipcRetrievePropertiesBlock),
        KQQIPCOperation("qipcHasEntitlement:block:", &TestRegistry::qipcHasEntitlementBlock),
        KQQIPCOperation("qipcPing:", &TestRegistry::qipcPing),
    };
}

// Index 0 is the identifiers set, and the final false picks the call's arguments rather than the
// reply's. Only the server narrows the classes, so a client can still send a disallowed object and
// have the server reject it.
std::shared_ptr<KQQIPCInterface> serverInterface() {
    auto iface = KQQIPCInterface::interfaceWithProtocol<TestRegistry>("TestRegistry", operations());
    // Identifiers are strings only.
    iface->setClassesForSelector({KQValueClasses::set(), KQValueClasses::string()}, "qipcRetrieveProperties:block:", 0,
                                 false);
    return iface;
}

// The second type argument names the proxy class, which a side needs in order to make calls. The
// server's interface leaves it out because the server only receives them.
std::shared_ptr<KQQIPCInterface> clientInterface() {
    return KQQIPCInterface::interfaceWithProtocol<TestRegistry, TestRegistryRemote>("TestRegistry", operations());
}

// What the server saw and what it is told to do.
struct ServerScript {
    int calls = 0;
    int pings = 0;
    std::vector<int64_t> pingValues;
    bool replyTwice = false;
    bool caughtSecondReply = false;
    bool dropReply = false;
    bool holdReply = false;
    std::vector<std::function<void(uint32_t)>> heldReplies;
    std::shared_ptr<IPCTestItem> lastStored;
    KQQueueRef answerLaterOn;  // answer switch index from another queue after 5 s
};

class TestServer : public KQObject, public TestRegistry {
    KQ_CLASS(TestServer, KQObject)

public:
    // The connection is held weakly because it owns this object: accept() passes in a temporary
    // shared_ptr and keeps none itself. A strong pointer back would be a cycle that keeps both
    // alive.
    TestServer(std::weak_ptr<KQQIPCConnection> connection, std::shared_ptr<ServerScript> script)
        : connection_(std::move(connection)), script_(std::move(script)) {}

    void qipcSwitchIndex(std::function<void(uint32_t)> reply) override {
        ++script_->calls;
        // Returning without a call releases the reply block, and that release is what the client
        // hears as KQQIPCConnectionReplyInvalid.
        if (script_->dropReply) return;
        if (script_->holdReply) {
            // The stored copy keeps the block alive, so the call stays pending instead of being
            // answered as dropped.
            script_->heldReplies.push_back(reply);
            return;
        }
        if (script_->answerLaterOn) {
            // The block is copied into the closure to live through the 5 seconds. Answering 7
            // rather than 1 lets a test tell this path from the direct one.
            script_->answerLaterOn->after(5, [reply] { reply(7); });
            return;
        }
        reply(1);
        if (script_->replyTwice) {
            try {
                // The second call throws here in the server, after the first answer has been
                // given. Catching it keeps the assertion from failing the test and records that it
                // was raised.
                reply(2);
            } catch (const KQAssertionFailure&) {
                script_->caughtSecondReply = true;
            }
        }
    }
    void qipcEchoInfoWithBlock(std::string text, KQDictionary info,
                               std::function<void(std::string, KQDictionary)> reply) override {
        ++script_->calls;
        // The dictionary came by value, so this mark goes into the server's own copy. Finding it
        // in the reply shows that the answer was built on the server and did not come from the
        // client's object.
        info.set("seen", true);
        reply(text + "!", info);
    }
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) override {
        ++script_->calls;
        // Index 0 answers with two empty optionals and any other index with two values, so both
        // forms cross the connection. For index 9 the date is 9 seconds after the reference date.
        if (index == 0) reply(std::nullopt, std::nullopt);
        else reply(KQUUID::fromBytes(std::array<uint8_t, 16>{1, 2, 3}.data()), KQDate(index));
    }
    void qipcStoreItemBlock(std::shared_ptr<IPCTestItem> item,
                            std::function<void(std::shared_ptr<IPCTestItem>, KQErrorRef)> reply) override {
        ++script_->calls;
        script_->lastStored = item;
        // Item and error are sent together on purpose: the two reply arguments are independent,
        // and a test checks that both arrive.
        reply(IPCTestItem::initWithName(item ? item->name + " stored" : "none"),
              KQError::make("com.test.qipc", 3, {{KQLocalizedDescriptionKey, "partly"}}));
    }
    void qipcRetrievePropertiesBlock(KQSet identifiers, std::function<void(KQDictionary)> reply) override {
        ++script_->calls;
        KQDictionary out;
        for (const KQValue& id : identifiers) out.set(id, "value of " + id.stringValue());
        // A reply the client's interface does not allow.
        if (identifiers.contains("object")) out.set("object", IPCTestItem::initWithName("sneaky"));
        reply(out);
    }
    void qipcHasEntitlementBlock(std::string name, std::function<void(bool, int32_t)> reply) override {
        ++script_->calls;
        // The identity is read from the connection the call came in on, so two clients asking the
        // same question get their own answers. If the connection is gone the answer is false and
        // pid 0.
        auto connection = connection_.lock();
        reply(connection && connection->peerIdentity().hasEntitlement(name),
              connection ? connection->processIdentifier() : 0);
    }
    void qipcPing(int64_t value) override {
        ++script_->pings;
        script_->pingValues.push_back(value);
    }

private:
    std::weak_ptr<KQQIPCConnection> connection_;
    std::shared_ptr<ServerScript> script_;
};

// Leaves the decision to a replaceable function. It must be set before a client connects, since
// calling an empty std::function throws; SetUp() does so before the listener resumes.
class TestListenerDelegate : public KQQIPCListenerDelegate {
public:
    std::function<bool(const std::shared_ptr<KQQIPCConnection>&)> policy;
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        return policy(connection);
    }
};

// Records what a client heard.
struct ClientLog {
    int errors = 0;
    std::vector<int64_t> errorCodes;
    int interruptions = 0;
    int invalidations = 0;
    std::function<void(KQErrorRef)> errorHandler() {
        return [this](KQErrorRef e) {
            ++errors;
            // A missing error is recorded as -1, so the exact comparisons of errorCodes would fail
            // on it rather than crash.
            errorCodes.push_back(e ? e->code() : -1);
        };
    }
};

// The service is already listening when a test body starts. A test with its own policy swaps
// delegate->policy, usually to call accept() after some extra setup, and must do so before the
// first client connects.
class KQQIPCConnectionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        script = std::make_shared<ServerScript>();
        delegate = std::make_shared<TestListenerDelegate>();
        delegate->policy = [this](const std::shared_ptr<KQQIPCConnection>& c) { return accept(c); };
        listener = KQQIPCListener::initWithServiceName(kService);
        listener->setDelegate(delegate);
        listener->resume();
    }

    void TearDown() override {
        script->heldReplies.clear();  // a held reply answers when released; let it happen while captured
        KQTestEnvironment::TearDown();
    }

    // Does the server side's setup for a new connection. A policy that refuses without calling
    // this leaves accepted, serverConnections and the script untouched, so accepted counts
    // admitted connections, reconnects included.
    bool accept(const std::shared_ptr<KQQIPCConnection>& connection) {
        ++accepted;
        connection->setExportedInterface(serverInterface());
        connection->setExportedObject(std::make_shared<TestServer>(connection, script));
        connection->setInvalidationHandler([this] { ++serverInvalidations; });
        // Keeps a strong reference, in order of acceptance, so that tests can reach the server's
        // end by index after the client has gone.
        serverConnections.push_back(connection);
        // Resumed last: the interface, object and handler have to be in place before calls are
        // delivered.
        connection->resume();
        return true;
    }

    // Returns a resumed client, but the tests show that a server connection appears only once the
    // first message is sent. Passing a log records interruptions and invalidations; errors get
    // there only through a proxy made with log.errorHandler().
    std::shared_ptr<KQQIPCConnection> client(KQPeerIdentity identity = {}, ClientLog* log = nullptr) {
        auto c = KQQIPCTesting::connectAs(kService, std::move(identity));
        c->setRemoteObjectInterface(clientInterface());
        if (log) {
            c->setInterruptionHandler([log] { ++log->interruptions; });
            c->setInvalidationHandler([log] { ++log->invalidations; });
        }
        c->resume();
        return c;
    }

    std::shared_ptr<ServerScript> script;
    std::shared_ptr<TestListenerDelegate> delegate;
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::shared_ptr<KQQIPCConnection>> serverConnections;
    int accepted = 0;
    int serverInvalidations = 0;
};

TEST_F(KQQIPCConnectionTest, CallsRoundTripAsEncodedCopiesOnTheConnectionQueue) {
    auto target = KQQueue::serial("test.target");
    // Connects by hand instead of through client(), because the target queue is set before
    // resume().
    auto c = KQQIPCTesting::connectAs(kService, {});
    c->setRemoteObjectInterface(clientInterface());
    c->setTargetQueue(target);
    c->resume();
    auto proxy = c->remoteObjectProxyWithErrorHandler<TestRegistry>([](KQErrorRef e) { ADD_FAILURE() << e->description(); });
    ASSERT_TRUE(proxy);

    std::optional<uint32_t> index;
    bool onTarget = false;
    proxy->qipcSwitchIndex([&](uint32_t i) {
        index = i;
        onTarget = target->isCurrent();
    });
    std::string echoed;
    KQDictionary echoedInfo;
    KQDictionary info{{"n", 5}, {"nested", KQArray{"a", KQDate(3)}}};
    proxy->qipcEchoInfoWithBlock("hi", info, [&](std::string t, KQDictionary d) {
        echoed = t;
        echoedInfo = d;
    });
    std::vector<std::pair<std::optional<KQUUID>, std::optional<KQDate>>> ids;
    // 0 is asked before 9, so ids[0] is the empty answer and ids[1] the filled one. The checks
    // below depend on the replies keeping the order of the calls.
    for (uint32_t i : {0u, 9u})
        proxy->qipcDeviceIDAtSwitchIndexWithBlock(i, [&](auto u, auto d) { ids.emplace_back(u, d); });
    auto sent = IPCTestItem::initWithName("box");
    std::shared_ptr<IPCTestItem> stored;
    KQErrorRef storedError;
    proxy->qipcStoreItemBlock(sent, [&](auto item, KQErrorRef e) {
        stored = item;
        storedError = e;
    });
    proxy->qipcPing(41);
    proxy->qipcPing(42);
    // Waits for something from each kind of call, pings included, before anything is checked. The
    // pings have no reply, so the script's list is the only sign that they arrived.
    EXPECT_TRUE(kqSettle([&] { return index && !echoed.empty() && ids.size() == 2 && stored && script->pingValues.size() == 2; }));

    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(onTarget);
    EXPECT_EQ(echoed, "hi!");
    EXPECT_EQ(echoedInfo.get("n"), KQValue(5));
    EXPECT_EQ(echoedInfo.get("nested"), info.get("nested"));
    EXPECT_EQ(echoedInfo.get("seen"), KQValue(true));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_FALSE(ids[0].first);
    EXPECT_FALSE(ids[0].second);
    ASSERT_TRUE(ids[1].first && ids[1].second);
    EXPECT_EQ(ids[1].second->timeIntervalSinceReferenceDate(), 9);
    // The server got a copy made from the message, not the client's object.
    ASSERT_TRUE(script->lastStored);
    EXPECT_NE(script->lastStored, sent);
    EXPECT_EQ(script->lastStored->name, "box");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "box stored");
    ASSERT_TRUE(storedError);
    EXPECT_TRUE(storedError->is("com.test.qipc", 3));
    EXPECT_EQ(storedError->localizedDescription(), "partly");
    EXPECT_EQ(script->pingValues, (std::vector<int64_t>{41, 42}));
    EXPECT_EQ(accepted, 1);
}

TEST_F(KQQIPCConnectionTest, OnlyABooleanYesEntitlementIsAcceptedAndRefusalsAreAnswered) {
    KQ_HUB_ONLY("each client carries the entitlements the test gives it");
    // The entitlement is checked first, so accept() does not run for a refused client and no
    // server object is made for it.
    delegate->policy = [this](const std::shared_ptr<KQQIPCConnection>& c) {
        return c->peerIdentity().hasBooleanEntitlement(kClientEntitlement) && accept(c);
    };
    struct Case {
        const char* name;
        KQValue value;
        bool accepted;
    };
    // The number 1 counts as yes, while the string "YES" does not: the policy looks at the type of
    // the value as well as its content.
    const Case cases[] = {
        {"bool YES", true, true},     {"number 1", 1, true},  {"bool NO", false, false},
        {"string YES", "YES", false}, {"absent", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQPeerIdentity identity;
        identity.entitlements.set(kClientEntitlement, c.value);
        ClientLog log;
        auto connection = client(identity, &log);
        std::optional<uint32_t> index;
        connection->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler())->qipcSwitchIndex(
            [&](uint32_t i) { index = i; });
        runUntilIdle();
        if (c.accepted) {
            EXPECT_EQ(index, 1u);
            EXPECT_EQ(log.errors, 0);
            EXPECT_EQ(log.invalidations, 0);
        } else {
            EXPECT_FALSE(index);
            // A refused client hears of it twice, each time once: the pending call fails with
            // KQQIPCConnectionInvalid, and the invalidation handler runs.
            EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionInvalid}));
            EXPECT_EQ(log.invalidations, 1);
            EXPECT_TRUE(connection->isInvalidated());
        }
        connection->invalidate();
        runUntilIdle();
    }
    // Two of the five cases are admitted, "bool YES" and "number 1", and each makes one call. A
    // refused client's call never reaches the server.
    EXPECT_EQ(script->calls, 2);
}

TEST_F(KQQIPCConnectionTest, ClientsWithDifferentIdentitiesSeeDifferentEntitlements) {
    KQ_HUB_ONLY("each client carries the identity the test gives it");
    auto a = client(KQPeerIdentity::withBundleIdentifier("com.test.A", {{"com.test.secret", true}}));
    // Given pid 777 and no entitlements, so the two answers must differ in both parts if each
    // connection carries its own identity.
    auto b = client(KQPeerIdentity::withBundleIdentifier("com.test.B", {}, 777));
    std::vector<std::pair<bool, int32_t>> answers;
    for (const auto& c : {a, b})
        c->remoteObjectProxy<TestRegistry>()->qipcHasEntitlementBlock(
            "com.test.secret", [&](bool holds, int32_t pid) { answers.emplace_back(holds, pid); });
    runUntilIdle();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].first);
    EXPECT_FALSE(answers[1].first);
    EXPECT_EQ(answers[1].second, 777);
    EXPECT_NE(answers[0].second, answers[1].second);
    ASSERT_EQ(serverConnections.size(), 2u);
    EXPECT_EQ(serverConnections[0]->valueForEntitlement("com.test.secret"), KQValue(true));
    EXPECT_EQ(serverConnections[1]->peerIdentity().bundleIdentifier, "com.test.B");

    // A connection made the ordinary way carries the process's identity.
    KQQIPCTestingIdentityScope scope(KQPeerIdentity::withBundleIdentifier("com.test.Scoped"));
    auto plain = KQQIPCConnection::initWithServiceName(kService);
    plain->setRemoteObjectInterface(clientInterface());
    plain->resume();
    plain->remoteObjectProxy<TestRegistry>()->qipcPing(1);
    runUntilIdle();
    ASSERT_EQ(serverConnections.size(), 3u);
    EXPECT_EQ(serverConnections[2]->peerIdentity().bundleIdentifier, "com.test.Scoped");
}

TEST_F(KQQIPCConnectionTest, ValuesOfDisallowedClassesAreRejectedInBothDirections) {
    ClientLog log;
    // The first call below fails on the server, before its method runs, and the second on the
    // client, after it ran. Both reach the same handler with KQCoderReadCorruptError, so
    // script->calls is what tells them apart.
    auto c = client({}, &log);
    auto proxy = c->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    int replies = 0;
    KQDictionary got;
    // An object among the identifiers: the server allows strings only.
    proxy->qipcRetrievePropertiesBlock(KQSet{"a", IPCTestItem::initWithName("x")}, [&](KQDictionary) { ++replies; });
    EXPECT_TRUE(kqSettle([&] { return log.errorCodes.size() == 1; }));
    EXPECT_EQ(script->calls, 0);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQCoderReadCorruptError}));

    // The server's reply holds an object the client's interface does not allow.
    proxy->qipcRetrievePropertiesBlock(KQSet{"object"}, [&](KQDictionary) { ++replies; });
    // Allowed identifiers go through.
    proxy->qipcRetrievePropertiesBlock(KQSet{"a"}, [&](KQDictionary d) {
        ++replies;
        got = d;
    });
    EXPECT_TRUE(kqSettle([&] { return replies == 1 && log.errorCodes.size() == 2; }));
    // The rejected first call is not counted. The "object" call is, since the server ran it and
    // only its reply was turned down, and so is the "a" call: 0 + 1 + 1.
    EXPECT_EQ(script->calls, 2);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(got.get("a"), KQValue("value of a"));
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQCoderReadCorruptError, KQCoderReadCorruptError}));
    // None of it broke the connection.
    EXPECT_EQ(log.invalidations, 0);
    EXPECT_FALSE(c->isInvalidated());
}

TEST_F(KQQIPCConnectionTest, ReplyCalledTwiceIsCaughtAndDroppedReplyIsAnswered) {
    ClientLog log;
    auto proxy = client({}, &log)->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    std::vector<uint32_t> indexes;
    script->replyTwice = true;
    proxy->qipcSwitchIndex([&](uint32_t i) { indexes.push_back(i); });
    // Waits for the caught assertion as well as the first reply, since the two happen on different
    // sides and either may be seen first.
    EXPECT_TRUE(kqSettle([&] { return indexes.size() == 1 && script->caughtSecondReply; }));
    EXPECT_TRUE(script->caughtSecondReply);
    EXPECT_EQ(indexes, (std::vector<uint32_t>{1}));
    EXPECT_EQ(log.errors, 0);

    script->replyTwice = false;
    script->dropReply = true;
    proxy->qipcSwitchIndex([&](uint32_t i) { indexes.push_back(i); });
    EXPECT_TRUE(kqSettle([&] { return log.errorCodes.size() == 1; }));
    // Still the one index from the first half: a dropped reply goes to the error handler and does
    // not run the reply block.
    EXPECT_EQ(indexes.size(), 1u);
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionReplyInvalid}));
}

// Calls that wait for an answer their operation never gives (a reply ID on a call of an operation without
// a reply, which only a client of its own making sends): each is refused with a failure answer, never run,
// and never told as a reply block released without being called; the refusals are counted.
TEST_F(KQQIPCConnectionTest, CallsWaitingForAReplyTheirOperationDoesNotGiveAreRefused) {
    auto connection = client({});
    connection->remoteObjectProxy<TestRegistry>()->qipcPing(1);  // connects
    // The server's end must exist before frames can be handed to it, so the test waits for this
    // ping and the connection it opens.
    ASSERT_TRUE(kqSettle([&] { return script->pings == 1 && !serverConnections.empty(); }));
    KQErrorRef error;
    const auto arguments = kq::detail::qipcEncodeArguments<int64_t>(&error, int64_t(2));
    ASSERT_TRUE(arguments);
    // The frames go straight into the server's connection, past the proxy. They are well formed,
    // with real encoded arguments, so the reply ID on an operation without a reply is the reason
    // for the refusal. There are 50 of them, with IDs 900 to 949.
    for (uint64_t rid = 900; rid < 950; ++rid)
        serverConnections.back()->linkReceivedFrame(
            *kq::detail::qipcEncodeFrame({{"t", "call"}, {"sel", "qipcPing:"}, {"rid", rid}, {"args", *arguments}}));
    runUntilIdle();
    EXPECT_EQ(script->pings, 1);
    EXPECT_FALSE(log().contains("reply block"));
    size_t told = 0;
    for (const auto& line : log().linesAtLevel(KQLogLevel::Error))
        told += line.fullText == "rejected a call of qipcPing:: it waits for a reply the operation does not give";
    EXPECT_EQ(told, 1u);
    EXPECT_FALSE(serverConnections.back()->isInvalidated());
}

TEST_F(KQQIPCConnectionTest, InterruptionCallsTheErrorHandlerNotTheReplyAndTheClientCanReconnect) {
    KQ_HUB_ONLY("the service's process dies when the test says");
    ClientLog log;
    auto c = client({}, &log);
    auto withHandler = c->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    auto plain = c->remoteObjectProxy<TestRegistry>();
    int replies = 0;
    script->holdReply = true;
    // Two calls are left pending, one with an error handler and one without. The interruption ends
    // both, but only the first can report it, hence a single error code below.
    withHandler->qipcSwitchIndex([&](uint32_t) { ++replies; });
    plain->qipcSwitchIndex([&](uint32_t) { ++replies; });
    runUntilIdle();
    ASSERT_EQ(script->heldReplies.size(), 2u);

    KQQIPCTesting::interruptService(kService);
    runUntilIdle();
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionInterrupted}));
    EXPECT_EQ(log.interruptions, 1);
    // An interruption is not an invalidation for the client: the same connection object stays
    // usable, as the last call of the test shows.
    EXPECT_EQ(log.invalidations, 0);
    EXPECT_EQ(serverInvalidations, 1);  // the server's side of the link is gone for good

    // The server answering late reaches nobody.
    for (auto& reply : script->heldReplies) reply(5);
    runUntilIdle();
    EXPECT_EQ(replies, 0);

    // The next message makes a new connection.
    script->holdReply = false;
    withHandler->qipcSwitchIndex([&](uint32_t) { ++replies; });
    runUntilIdle();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(accepted, 2);
}

TEST_F(KQQIPCConnectionTest, InvalidationFromEitherSideEndsTheConnectionOnce) {
    ClientLog log;
    auto c = client({}, &log);
    auto proxy = c->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    script->holdReply = true;
    proxy->qipcSwitchIndex([](uint32_t) { ADD_FAILURE() << "reply after invalidation"; });
    EXPECT_TRUE(kqSettle([&] { return script->calls == 1; }));
    ASSERT_EQ(serverConnections.size(), 1u);

    // Invalidated twice to show that the second time does nothing: the handlers on both sides
    // still count 1.
    serverConnections[0]->invalidate();
    serverConnections[0]->invalidate();
    // The held call is still pending at this point, so it fails with KQQIPCConnectionInvalid; its
    // reply block must not run, which the failure inside it guards.
    EXPECT_TRUE(kqSettle([&] { return log.invalidations == 1 && serverInvalidations == 1; }));
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionInvalid}));
    EXPECT_EQ(log.invalidations, 1);
    EXPECT_EQ(serverInvalidations, 1);
    // Later calls fail at once instead of reconnecting.
    proxy->qipcSwitchIndex([](uint32_t) { ADD_FAILURE() << "reply after invalidation"; });
    EXPECT_TRUE(kqSettle([&] { return log.errors == 2; }));
    EXPECT_EQ(log.errors, 2);
    // One accepted connection after two calls shows that the second call did not reconnect, unlike
    // a call after an interruption.
    EXPECT_EQ(accepted, 1);

    // The client ending it: the server hears.
    auto other = client();
    other->remoteObjectProxy<TestRegistry>()->qipcPing(1);
    EXPECT_TRUE(kqSettle([&] { return script->pings == 1; }));
    other->invalidate();
    EXPECT_TRUE(kqSettle([&] { return serverInvalidations == 2; }));

    // No such service.
    ClientLog missingLog;
    // Connecting to an unknown name still gives a connection object. The failure shows only as an
    // error for the call and one invalidation.
    auto missing = KQQIPCTesting::connectAs("com.test.qipc.nobody", {});
    missing->setRemoteObjectInterface(clientInterface());
    missing->setInvalidationHandler([&] { ++missingLog.invalidations; });
    missing->resume();
    missing->remoteObjectProxyWithErrorHandler<TestRegistry>(missingLog.errorHandler())->qipcSwitchIndex([](uint32_t) {});
    EXPECT_TRUE(kqSettle([&] { return missingLog.invalidations == 1; }));
    EXPECT_EQ(missingLog.errorCodes, (std::vector<int64_t>{KQQIPCConnectionInvalid}));
    EXPECT_EQ(missingLog.invalidations, 1);
}

TEST_F(KQQIPCConnectionTest, SynchronousProxyReturnsAfterItsReplyOrError) {
    KQ_HUB_ONLY("the reply comes on virtual time");
    ClientLog log;
    auto c = client({}, &log);
    auto sync = c->synchronousRemoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    script->answerLaterOn = KQQueue::serial("test.server.work");
    std::optional<uint32_t> index;
    double before = KQClock::now(KQClockKind::Uptime);
    // Nothing in the test advances the clock: the blocked call itself lets virtual time run until
    // the server's answer, due after 5 seconds, comes in.
    sync->qipcSwitchIndex([&](uint32_t i) { index = i; });
    EXPECT_EQ(index, 7u);
    EXPECT_GE(KQClock::now(KQClockKind::Uptime) - before, 5.0);  // it waited through virtual time

    // A dead connection answers the waiting caller with the error.
    script->answerLaterOn = nullptr;
    c->invalidate();
    sync->qipcSwitchIndex([&](uint32_t i) { index = i; });
    EXPECT_EQ(index, 7u);
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionInvalid}));
    // The error has already come back through the synchronous call, but the invalidation handler
    // may still be queued, so its count is read only once the queues are idle.
    runUntilIdle();
    EXPECT_EQ(log.invalidations, 1);
}

TEST_F(KQQIPCConnectionTest, ABoundedSynchronousCallGivesUpAndDropsTheLateReply) {
    KQ_HUB_ONLY("the bound and the late reply are on virtual time");
    ClientLog log;
    auto c = client({}, &log);
    // The bound of 2 seconds is shorter than the server's 5, so the caller gets the time-out at 2
    // and the answer turns up 3 seconds later.
    auto bounded = c->synchronousRemoteObjectProxyWithTimeoutErrorHandler<TestRegistry>(2, log.errorHandler());
    script->answerLaterOn = KQQueue::serial("test.server.work");  // answers after 5 s
    int replies = 0;
    double before = KQClock::now(KQClockKind::Uptime);
    bounded->qipcSwitchIndex([&](uint32_t) { ++replies; });
    EXPECT_NEAR(KQClock::now(KQClockKind::Uptime) - before, 2.0, 0.01);
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQQIPCConnectionReplyTimedOut}));
    advance(10);  // the late reply arrives and goes nowhere
    EXPECT_EQ(replies, 0);
    // Still 1: the late answer is neither delivered nor reported as another error. The connection
    // also survives the time-out, since the next bounded call succeeds.
    EXPECT_EQ(log.errors, 1);

    // A reply within the bound is delivered as usual.
    script->answerLaterOn = nullptr;
    std::optional<uint32_t> index;
    bounded->qipcSwitchIndex([&](uint32_t i) { index = i; });
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(log.errors, 1);
}

TEST_F(KQQIPCConnectionTest, ArgumentsThatCannotBeArchivedReachTheErrorHandler) {
    // A KQObject without KQSecureCoding, so it cannot be archived. The call fails while its
    // arguments are encoded, and script->calls stays at 0.
    class Plain : public KQObject {};
    ClientLog log;
    auto proxy = client({}, &log)->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    proxy->qipcEchoInfoWithBlock("x", KQDictionary{{"bad", std::make_shared<Plain>()}},
                                 [](std::string, KQDictionary) { ADD_FAILURE() << "replied"; });
    EXPECT_TRUE(kqSettle([&] { return log.errorCodes.size() == 1; }));
    EXPECT_EQ(log.errorCodes, (std::vector<int64_t>{KQCoderInvalidValueError}));
    EXPECT_EQ(script->calls, 0);
}

}  // namespace

TEST_F(KQQIPCConnectionTest, AConnectionDelegateMayKeepCallsWithTheirArgumentsAndRunThemLater) {
    // Taking the invocation and returning true makes the delegate responsible for running it.
    // Until then the server sees nothing, although the call has arrived. Only server connections
    // get this delegate, so isReply is expected to be false.
    struct Holder : KQQIPCConnectionDelegate {
        std::vector<std::function<void()>> held;
        bool connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>&, std::function<void()> invocation,
                                               bool isReply) override {
            EXPECT_FALSE(isReply);
            held.push_back(std::move(invocation));
            return true;
        }
    };
    auto holder = std::make_shared<Holder>();
    delegate->policy = [&](const std::shared_ptr<KQQIPCConnection>& c) {
        // Set before accept() resumes the connection, so that the first call already goes through
        // the delegate.
        c->setDelegate(holder);
        return accept(c);
    };
    auto c = client();
    auto proxy = c->remoteObjectProxy<TestRegistry>();
    proxy->qipcPing(1);
    proxy->qipcPing(2);
    std::optional<uint32_t> index;
    proxy->qipcSwitchIndex([&](uint32_t i) { index = i; });
    EXPECT_TRUE(kqSettle([&] { return holder->held.size() == 3; }));
    EXPECT_TRUE(script->pingValues.empty());
    ASSERT_EQ(holder->held.size(), 3u);
    // Run in the order they were held, so the pings land as 1 and 2. Each closure must still own
    // its decoded arguments, and the last one its reply block, for the index to reach the client.
    for (auto& invocation : holder->held) invocation();
    EXPECT_TRUE(kqSettle([&] { return script->pingValues.size() == 2 && index; }));
    EXPECT_EQ(script->pingValues, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(index, 1u);
}

// A peer that calls faster than the connection's queue runs its calls: past the bound of waiting calls
// each is refused where it arrives (its error handler hears 4103, the server its selector), never queued;
// once the queue ran what waited, calls wait again.
TEST_F(KQQIPCConnectionTest, CallsPastTheBoundOfWaitingCallsAreRefusedWhereTheyArrive) {
    auto held = KQQueue::serial("test.held");
    std::mutex mutex;
    std::vector<std::string> refused;
    delegate->policy = [&](const std::shared_ptr<KQQIPCConnection>& c) {
        c->setTargetQueue(held);
        c->setWaitingCallLimit(2, [&](const std::string& selector) {
            // The refusal callback runs where a call arrives rather than on the held queue,
            // possibly while the test is reading the list, so both sides take the lock.
            std::lock_guard lock(mutex);
            refused.push_back(selector);
        });
        return accept(c);
    };
    auto refusedSoFar = [&] {
        std::lock_guard lock(mutex);
        return refused;
    };
    ClientLog log;
    auto c = client();
    auto proxy = c->remoteObjectProxyWithErrorHandler<TestRegistry>(log.errorHandler());
    // Opens the connection and is waited for, so no call is left waiting when the queue is
    // suspended and the counting below starts from zero.
    proxy->qipcPing(0);
    ASSERT_TRUE(kqSettle([&] { return script->pingValues.size() == 1; }));

    // With the queue stopped and a limit of 2, pings 1 and 2 fill the waiting places. Ping 3 and
    // the switch-index call find none and are refused.
    held->suspend();
    proxy->qipcPing(1);
    proxy->qipcPing(2);
    proxy->qipcPing(3);
    std::optional<uint32_t> index;
    proxy->qipcSwitchIndex([&](uint32_t i) { index = i; });
    // Two refusals but one error: the ping carries no reply, so only the switch-index call has a
    // caller whose handler can be told.
    EXPECT_TRUE(kqSettle([&] { return refusedSoFar().size() == 2 && log.errors == 1; }));
    EXPECT_EQ(refusedSoFar(), (std::vector<std::string>{"qipcPing:", "qipcSwitchIndex:"}));
    EXPECT_EQ(log.errorCodes, std::vector<int64_t>{KQQIPCConnectionCallRefused});
    EXPECT_FALSE(index);
    held->resume();
    // Three values are ping 0 and the two that waited. Once those have run their places are free
    // again, which the next call needs to be admitted.
    EXPECT_TRUE(kqSettle([&] { return script->pingValues.size() == 3; }));
    proxy->qipcSwitchIndex([&](uint32_t i) { index = i; });
    EXPECT_TRUE(kqSettle([&] { return index.has_value(); }));
    // Ping 3 is missing for good: a refused call is not kept and run later when room appears.
    EXPECT_EQ(script->pingValues, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(refusedSoFar().size(), 2u);
}
