/*
 * Runs the whole daemon inside the test process and talks to it the way IPC clients do, checking
 * start-up order, entitlements, replies and the handling of launch events. SetUp puts a listening
 * watch and a device link in place before start() creates the daemon. A test seeds the legacy
 * folder before start(), or the daemon's own store after it, and then asks through a new
 * connection. Requests and replies are asynchronous, so results are read after runUntilIdle() has
 * drained the pending work.
 */
#include <gtest/gtest.h>

#include "daemons/veskaappregistryd/QIDaemon.h"
#include "daemons/veskaappregistryd/tests/QIJTestSupport.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class QIDaemonTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        registry->setSystemVersion(watch, "9.0");
        link = QLXTestLink::install();
        // The daemon is expected to open its store below this folder; the start-up test compares
        // it with the store's application directory.
        pairingStore = KQRoot::resolve(registry->pairingDataStorePath(watch)) + "/VeskaAppRegistry";
    }
    void TearDown() override {
        // Connections are invalidated and the remaining work drained while the daemon still
        // exists. The daemon then goes before the registry it was started against.
        for (auto& c : clients) c->invalidate();
        clients.clear();
        runUntilIdle();
        daemon.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    void start() {
        daemon = QIDaemon::sharedDaemon();
        daemon->start();
        runUntilIdle();
    }
    // A client of `service`, holding `entitlement` when it is given.
    template <class Protocol>
    std::shared_ptr<Protocol> connect(const char* service, std::shared_ptr<KQQIPCInterface> interface,
                                      const char* entitlement) {
        // With a null entitlement the dictionary stays empty, which is how a test makes a client
        // that the daemon has to refuse.
        KQDictionary entitlements;
        if (entitlement) entitlements.set(entitlement, true);
        auto client =
            KQQIPCTesting::connectAs(service, KQPeerIdentity::withBundleIdentifier("com.test.Client", entitlements));
        client->setRemoteObjectInterface(std::move(interface));
        client->resume();
        // The list owns the connection beyond this call, since the caller receives just the proxy,
        // and it lets TearDown invalidate each one.
        clients.push_back(client);
        // Connection errors are dropped here, so a refused request shows itself as a reply block
        // that never ran.
        return client->template remoteObjectProxyWithErrorHandler<Protocol>([](KQErrorRef) {});
    }
    // The reply of one request, or none when the connection failed.
    std::optional<std::shared_ptr<QIWWorkspaceInfo>> ask(bool includeHidden, bool entitled = true) {
        // There are two levels of absence: an empty optional means no reply came, while a null
        // pointer inside it means a reply without info. Callers therefore test `answer && *answer`
        // before reading.
        std::optional<std::shared_ptr<QIWWorkspaceInfo>> answer;
        auto proxy = connect<QIWWorkspaceService>(QIWWorkspaceServiceName, QIWWorkspaceServiceInterface(),
                                                  entitled ? QIWWorkspaceClientEntitlement : nullptr);
        auto reply = [&](std::shared_ptr<QIWWorkspaceInfo> info) { answer = info; };
        // The two branches use different methods of the service, so ask(false) also covers the
        // request that has no hidden flag.
        if (includeHidden) proxy->getWorkspaceInfoIncludingHiddenAppsCompletion(true, reply);
        else proxy->getWorkspaceInfoWithCompletion(reply);
        // The reply block writes to the local `answer` by reference, so it has to run before this
        // function returns.
        runUntilIdle();
        return answer;
    }
    // Writes a store at `folder` through the ordinary store class and lets go of it on return, so
    // the daemon later finds finished files. Call it before start(), because migration is one of
    // the start-up steps.
    void seedLegacy(const std::string& folder, const std::vector<QIWApplicationRef>& apps, bool metadata) {
        auto store = QIJApplicationStore::initWithURL(folder);
        store->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) {
            for (const auto& app : apps) t.insertApplication(app);
            if (metadata) t.setSequenceNumberUUID(4, *KQUUID::initWithUUIDString("0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11"));
        });
        runUntilIdle();
    }

    KQUUID watch;
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<QLXTestLink> link;
    std::string pairingStore;
    std::shared_ptr<QIDaemon> daemon;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
};

// The apps are written to the legacy folder alone, so finding them in the replies proves that
// migration ran before the store was opened. Sequence number 4 from seedLegacy() must come through
// the move as well.
TEST_F(QIDaemonTest, StartsInOrderMovingTheLegacyStoreBeforeOpeningIt) {
    seedLegacy(QIJApplicationStore::legacyDefaultURL(), {QIJTestApp("com.a"), QIJTestApp("com.b", true)}, true);
    start();
    EXPECT_EQ(daemon->startupSteps(),
              (std::vector<std::string>{"launch events", "migration", "store", "listener", "sync controller"}));
    EXPECT_TRUE(log().contains("Starting QIDaemon"));
    EXPECT_TRUE(log().contains("Migrated store from "));
    // The old folder must be gone afterwards: the store is moved, not copied.
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(QIJApplicationStore::legacyDefaultURL()));
    EXPECT_EQ(daemon->applicationStore()->applicationDirectory(), pairingStore + "/Applications");

    auto hiddenLeftOut = ask(false);
    ASSERT_TRUE(hiddenLeftOut && *hiddenLeftOut);
    EXPECT_EQ(QIJIdentifiers((*hiddenLeftOut)->applications()), std::vector<std::string>{"com.a"});
    EXPECT_EQ((*hiddenLeftOut)->sequenceNumber(), 4u);
    auto all = ask(true);
    ASSERT_TRUE(all && *all);
    EXPECT_EQ(QIJIdentifiers((*all)->applications()), (std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_TRUE((*all)->UUID());

    auto controller = daemon->syncController();
    // Start-up has already made a controller, so this call must keep it; the same pointer is
    // expected afterwards.
    daemon->startSyncControllerIfNeeded();
    EXPECT_EQ(daemon->syncController(), controller);
}

// An empty store still produces an info object, but one without UUID or sequence number. Storing
// an app without setting metadata changes the app list and leaves both of them unset.
TEST_F(QIDaemonTest, WorkspaceInfoWithoutMetadataOrStoreHasNoIdentity) {
    start();
    auto fresh = ask(true);
    ASSERT_TRUE(fresh && *fresh);
    EXPECT_TRUE((*fresh)->applications().empty());
    EXPECT_FALSE((*fresh)->UUID());
    EXPECT_FALSE((*fresh)->sequenceNumber());

    daemon->applicationStore()->performTransactionWithBlock(
        [](QIJApplicationStoreTransaction& t) { t.insertApplication(QIJTestApp("com.only")); });
    auto unnamed = ask(false);
    ASSERT_TRUE(unnamed && *unnamed);
    EXPECT_EQ(QIJIdentifiers((*unnamed)->applications()), std::vector<std::string>{"com.only"});
    EXPECT_FALSE((*unnamed)->UUID());
    EXPECT_FALSE((*unnamed)->sequenceNumber());
}

TEST_F(QIDaemonTest, OnlyEntitledClientsAreServed) {
    start();
    // nullopt means that the reply block never ran, which differs from a reply carrying a null
    // info.
    EXPECT_EQ(ask(true, false), std::nullopt);
    EXPECT_TRUE(log().contains("Refusing workspace client"));
    auto entitled = ask(true);
    EXPECT_TRUE(entitled && *entitled);
}

TEST_F(QIDaemonTest, TheWatchAppRegistryServiceAnswersFromTheStoredAppsForEntitledClientsOnly) {
    start();
    auto mail = QIJTestApp("com.mail.watchapp", false, "com.mail");
    // The properties are copied, extended and set again as a whole, so whatever QIJTestApp put
    // there is kept beside the three new keys.
    KQDictionary info = *mail->infoProperties();
    info.set(KQWatchAppInfoKitVersionKey, int64_t(2));
    info.set(KQWatchAppInfoPlugInBundleIDKey, "com.mail.watchapp.extension");
    info.set(KQWatchAppInfoUniqueIDKey, "U-1");
    mail->setInfoPlist(info);
    daemon->applicationStore()->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) {
        t.insertApplication(mail);
        t.insertApplication(QIJTestApp("com.maps", true));
    });
    runUntilIdle();

    auto registryClient = [&](bool entitled) {
        return connect<KQWatchAppRegistryInterface>(KQWatchAppRegistryServiceName, KQWatchAppRegistryQIPCInterface(),
                                                    entitled ? KQWatchAppRegistryClientEntitlement : nullptr);
    };
    // `came` tells a request that got no reply from one answered with an empty value. The refused
    // client leaves it false, while an unknown app sets it and fills in `error`.
    struct Answer {
        bool came = false;
        KQValue value;
        KQErrorRef error;
    };
    auto keep = [](Answer& a) {
        // The block holds a reference to one of the Answer locals below, which must outlive the
        // runUntilIdle() that delivers the replies.
        return [&a](KQValue v, KQErrorRef e) { a = {true, std::move(v), std::move(e)}; };
    };
    Answer refused, installed, oneInfo, missingInfo, watchApp, noWatchApp;
    registryClient(false)->fetchInstalledApplications("", keep(refused));
    auto registry = registryClient(true);
    // These five requests share one entitled connection and are answered in a single drain.
    registry->fetchInstalledApplications("", keep(installed));
    registry->fetchInfoForApplication("com.mail.watchapp", "", keep(oneInfo));
    registry->fetchInfoForApplication("com.none", "", keep(missingInfo));
    registry->fetchWatchAppBundleID("com.mail", keep(watchApp));
    registry->fetchWatchAppBundleID("com.none", keep(noWatchApp));
    runUntilIdle();

    EXPECT_FALSE(refused.came);
    EXPECT_TRUE(log().contains("Refusing watch app registry client"));
    // Three of the entries repeat the info plist set above. The container comes from the parent
    // "com.mail" given to QIJTestApp, and the install status is not in the test's plist additions
    // at all.
    const KQDictionary expected{{KQWatchAppInfoKitVersionKey, int64_t(2)},
                                {KQWatchAppInfoPlugInBundleIDKey, "com.mail.watchapp.extension"},
                                {KQWatchAppInfoUniqueIDKey, "U-1"},
                                {KQWatchAppInfoContainerBundleIDKey, "com.mail"},
                                {KQWatchAppInfoInstallStatusKey, int64_t(2)}};
    // Hidden apps are installed too; an app without a phone app has only its install status.
    EXPECT_EQ(installed.value, KQValue(KQDictionary{{"com.mail.watchapp", expected},
                                                    {"com.maps", KQDictionary{{KQWatchAppInfoInstallStatusKey, int64_t(2)}}}}));
    EXPECT_EQ(oneInfo.value, KQValue(expected));
    EXPECT_TRUE(missingInfo.came && missingInfo.error &&
                missingInfo.error->is(KQWatchAppRegistryErrorDomain, int64_t(KQWatchAppRegistryError::NotFound)));
    EXPECT_EQ(watchApp.value, KQValue("com.mail.watchapp"));
    EXPECT_TRUE(noWatchApp.came && noWatchApp.error);
}

TEST_F(QIDaemonTest, LaunchEventsAreOnlyLogged) {
    start();
    // Events are delivered after start(), whose first step sets up launch events. The second event
    // has no name and must still be logged, giving two lines, while the start-up steps stay at
    // five because an event repeats none of them.
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, "com.orvane.veskaregistry.devicedidpair"}});
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {});
    runUntilIdle();
    EXPECT_EQ(log().count("Received QIPC event"), 2u);
    EXPECT_EQ(daemon->startupSteps().size(), 5u);
}

}  // namespace
