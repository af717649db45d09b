#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/connectivity/JVConnectivity.h"
#include "platform/testing/KQTestEnvironment.h"
#include "watchapp-connectivity/support/KQQIPCConnection+Wristlane_Additions.h"
#include "watchapp-connectivity/support/KQURL+Wristlane_Additions.h"

namespace {

KQErrorRef chain(std::initializer_list<std::pair<const char*, int64_t>> links) {
    KQErrorRef inner;
    std::vector<std::pair<const char*, int64_t>> list(links);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        KQDictionary details;
        if (inner) details.set(KQUnderlyingErrorKey, KQValue(std::static_pointer_cast<const KQObject>(inner)));
        inner = KQError::make(it->first, it->second, details);
    }
    return inner;
}

class JVDDeviceLinkErrorsTest : public KQTestEnvironment {};

class Ping {
public:
    virtual ~Ping() = default;
    virtual void ping() = 0;
};
class PingRemote : public KQQIPCRemoteProxy<Ping> {
public:
    void ping() override { call("ping"); }
};
std::shared_ptr<KQQIPCInterface> pingInterface() {
    static const auto iface =
        KQQIPCInterface::interfaceWithProtocol<Ping, PingRemote>("Ping", {KQQIPCOperation("ping", &Ping::ping)});
    return iface;
}
// Keeps the server's side of each connection, as the daemon's listener sees it.
struct Keep : KQQIPCListenerDelegate, Ping {
    std::shared_ptr<KQQIPCConnection> seen;
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& c) override {
        seen = c;
        c->setExportedInterface(pingInterface());
        c->resume();
        return true;
    }
    void ping() override {}
};

}  // namespace

TEST_F(JVDDeviceLinkErrorsTest, DeviceLinkErrorsConvertByTheFirstKnownCodeInTheirChain) {
    struct Case {
        const char* name;
        KQErrorRef error;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"18", chain({{QLXErrorDomain, 18}}), 7009},
        {"23", chain({{QLXErrorDomain, 23}}), 7017},
        {"38", chain({{QLXErrorDomain, 38}}), 7017},
        {"27", chain({{QLXErrorDomain, 27}}), 7015},
        {"unknown over 27", chain({{QLXErrorDomain, 99}, {"OtherDomain", 27}}), 7015},
        {"no known code anywhere", chain({{QLXErrorDomain, 99}, {QLXErrorDomain, 98}}), 7001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KQErrorRef converted = JVErrorForQLXError(c.error);
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->domain(), JVErrorDomain);
        EXPECT_EQ(converted->code(), c.expected);
        ASSERT_TRUE(converted->underlyingError());
        EXPECT_TRUE(converted->underlyingError()->isEqual(*c.error));  // the outermost error, as received
    }
    // Only the outermost domain counts; other errors and none pass unchanged.
    KQErrorRef foreign = chain({{"OtherDomain", 18}});
    EXPECT_EQ(JVErrorForQLXError(foreign), foreign);
    EXPECT_FALSE(JVErrorForQLXError(nullptr));
}

TEST_F(JVDDeviceLinkErrorsTest, OnlyCanonicalUUIDTextGivesSixteenBytes) {
    auto bytes = dataFromUUIDString("00112233-4455-6677-8899-AABBCCDDEEFF");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (KQData{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}));
    EXPECT_TRUE(dataFromUUIDString("00112233-4455-6677-8899-aabbccddeeff"));
    for (const char* bad : {"", "../etc/passwd", "00112233445566778899AABBCCDDEEFF", "{00112233-4455-6677-8899-AABBCCDDEEFF}",
                            "00112233-4455-6677-8899-AABBCCDDEEF", "0011223-34455-6677-8899-AABBCCDDEEFF",
                            "00112233-4455-6677-8899-AABBCCDDEEFG"})
        EXPECT_FALSE(dataFromUUIDString(bad)) << bad;
}

TEST_F(JVDDeviceLinkErrorsTest, ThePeersIdentityComesFromTheTransport) {
    struct Case {
        const char* name;
        KQPeerIdentity peer;
        std::optional<std::string> bundle, communication;
        bool extension;
    };
    KQPeerIdentity app = KQPeerIdentity::withBundleIdentifier("com.example.app", {{"com.example.flag", true}});
    KQPeerIdentity extension = KQPeerIdentity::withBundleIdentifier("com.example.app.widget");
    extension.isAppExtension = true;
    KQPeerIdentity unbundled = KQPeerIdentity::withBundleIdentifier("", {{"application-identifier", "TEAM.com.example.tool"},
                                                                        {"com.example.flag", "YES"}});
    const std::vector<Case> cases = {
        {"app", app, "com.example.app", "com.example.app", false},
        {"extension", extension, "com.example.app.widget", std::nullopt, true},
        {"no bundle identifier", unbundled, "TEAM.com.example.tool", std::nullopt, false},
    };
    auto keep = std::make_shared<Keep>();
    auto listener = KQQIPCListener::initWithServiceName("com.test.jvd.identity");
    listener->setDelegate(keep);
    listener->resume();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = KQQIPCTesting::connectAs("com.test.jvd.identity", c.peer);
        connection->setRemoteObjectInterface(pingInterface());
        connection->resume();
        connection->remoteObjectProxy<Ping>()->ping();
        runUntilIdle();
        ASSERT_TRUE(keep->seen);
        EXPECT_EQ(jv_connectionBundleID(*keep->seen), c.bundle);
        EXPECT_EQ(jv_connectionCommunicationID(*keep->seen), c.communication);
        EXPECT_EQ(jv_connectionIsKovraExtension(*keep->seen), c.extension);
        EXPECT_EQ(jv_connectionHasEntitlement(*keep->seen, "com.example.flag"), std::string(c.name) == "app");
        connection->invalidate();
        keep->seen->invalidate();
        keep->seen = nullptr;
        runUntilIdle();
    }
    listener->invalidate();
    EXPECT_TRUE(log().contains("JVSession unavailable to Kovra extensions"));
}

TEST(JVDWristlaneAdditions, DirectoryURLsEndInASlash) {
    EXPECT_EQ(jv_URLWithLastPathComponentAsDirectory(KQURL::fileURLWithPath("/tmp/a")).absoluteString(), "file:///tmp/a/");
    EXPECT_EQ(jv_URLWithLastPathComponentAsDirectory(*KQURL::URLWithString("file:///tmp/b/")).absoluteString(),
              "file:///tmp/b/");
}
