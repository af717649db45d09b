/*
 * Drives the sync controller between a simulated watch peer, a real application store and a test
 * coordinator for TwinSync. The peer opens sessions with lists of changes, or answers the
 * controller's reset requests; the controller applies them in a store transaction and reports the
 * outcome to the coordinator as "begin YES" or "begin NO" with an error. Tests seed the store,
 * call start(), trigger one side and drain pending work before looking at the store, notifications
 * and events. advance() moves the time on for the watchdog checks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "daemons/veskaappregistryd/QIJSyncController.h"
#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "daemons/veskaappregistryd/tests/QIJTestSupport.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

const std::string kUUIDText = "0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11";
const KQUUID kUUID = *KQUUID::initWithUUIDString(kUUIDText);

// Builds a change as the watch would send it: the app identifier is both the change's id and the
// wrapper's sync id, and the plist holds nothing but that identifier. A delete carries the same
// payload.
ZWTestPeer::Change appChange(const std::string& id, bool hidden = false, int32_t type = ZWChangeTypeAdd) {
    auto wrapper = QIWPBApplicationWrapper::init();
    wrapper->setSyncId(id);
    wrapper->setSparsePlistData(*KQPlist::dataFromValue(KQValue(KQDictionary{{KQBundleIdentifierKey, id}}),
                                                        KQPlistFormat::Binary));
    if (hidden) wrapper->addAppTags(QIWHiddenAppTag);
    return {type, id, {}, *QIWZWStoreSerializer::dataWithZWObject(wrapper)};
}

// The UUID is taken as text so that a test can send one that does not parse.
ZWTestPeer::Change metadataChange(uint32_t sequence, const std::string& uuid = kUUIDText) {
    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(sequence);
    metadata->setUUID(uuid);
    return {ZWChangeTypeAdd, metadata->syncId(), {}, *QIWZWStoreSerializer::dataWithZWObject(metadata)};
}

// The UUID and sequence number announced here are what the controller compares with the store in a
// reunion. The count is the total for progress, so it should equal the number of changes sent.
KQDictionary sessionMetadata(uint64_t count, uint32_t sequence = 5) {
    return {{"changeCount", count}, {"UUIDString", kUUIDText}, {"sequenceNumber", uint64_t(sequence)}};
}

class QIJSyncControllerTest : public KQTestEnvironment {
protected:
    // Two watches are involved: `registryWatch` carries the system version, and `watch` is the
    // linked device through which the peer is reached. Both, and the coordinator, exist before any
    // controller does.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(registryWatch);
        registry->setSystemVersion(registryWatch, "9.0");
        link = QLXTestLink::install();
        watch = KQUUID::random();
        link->pairWatch(watch, QLXDeviceProperties{});
        peer = ZWTestPeer::init(QIJSyncServiceName);
        link->addPeer(watch, peer->linkPeer());
        store = QIJApplicationStore::initWithURL(root() + "/VeskaAppRegistry");
        coordinator = XTYTestCoordinator::initWithServiceName(QIJTwinSyncServiceName);
    }
    void TearDown() override {
        // The controller goes first and pending work is drained while the store and peer still
        // exist.
        controller.reset();
        coordinator.reset();
        runUntilIdle();
        store.reset();
        peer.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    // Kept out of SetUp so that a test can seed the store or change the watch's system version
    // first, since the controller examines both.
    void start() {
        controller = QIJSyncController::initWithApplicationStore(store);
        runUntilIdle();
    }
    void seed(std::vector<QIWApplicationRef> apps, std::optional<uint32_t> sequence, std::optional<KQUUID> uuid) {
        store->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) {
            for (auto& app : apps) t.insertApplication(app);
            t.setSequenceNumberUUID(sequence, uuid);
        });
        runUntilIdle();
    }
    std::vector<std::string> stored() { return QIJIdentifiers(store->allApplicationsIncludingHidden(true)); }
    std::optional<uint32_t> storedSequence() {
        std::optional<uint32_t> sequence;
        store->getAllApplicationsUUIDSequenceNumberIncludeHidden(nullptr, nullptr, &sequence, true);
        return sequence;
    }
    std::vector<ZWTestPeer::Change> registryChanges() {
        return {metadataChange(5), appChange("com.a"), appChange("com.b", true)};
    }

    KQUUID registryWatch;
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<QIJApplicationStore> store;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    std::shared_ptr<QIJSyncController> controller;
};

// Starting from com.old, the reset clears the store, then com.a, com.b and com.c are added and
// com.b is deleted again, leaving com.a and com.c. Applied in another order, the delete could come
// before its add and com.b would remain.
TEST_F(QIJSyncControllerTest, AResetSessionReplacesTheStoreInTheOrderReceivedAndCommitsOnce) {
    seed({QIJTestApp("com.old")}, 1, kUUID);
    start();
    QIJNotificationCounter changed(QIWApplicationsChangedNotification);
    QIJNotificationCounter assistant(QIJAssistantSyncDataChangedNotification);
    auto changes = registryChanges();
    changes.push_back(appChange("com.b", false, ZWChangeTypeDelete));
    changes.push_back(appChange("com.c"));
    // This identifier cannot name a folder. Its change is logged as a failed conversion and
    // skipped, and the ones after it still apply.
    changes.push_back(appChange("..", false));
    // The unreadable UUID is passed over, leaving kUUID in the store, while sequence number 6 from
    // the same message is taken.
    changes.push_back(metadataChange(6, "not a uuid"));
    peer->openIncomingSession(changes, true, sessionMetadata(changes.size()));
    runUntilIdle();
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.a", "com.c"}));
    EXPECT_EQ(storedSequence(), 6u);
    EXPECT_EQ(store->allApplicationsIncludingHidden(true).size(), 2u);
    // Seven changes arrive but the session is one transaction, so one notification follows.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(assistant.count(), 1);
    EXPECT_TRUE(log().contains("Failed to convert application wrapper"));
    EXPECT_EQ(controller->syncSession(), nullptr);
    std::optional<KQUUID> uuid;
    store->getAllApplicationsUUIDSequenceNumberIncludeHidden(nullptr, &uuid, nullptr, true);
    EXPECT_EQ(uuid, kUUID);
}

TEST_F(QIJSyncControllerTest, ASessionEndingWithAnErrorRollsBackAndFailsTheTwinSyncSession) {
    seed({QIJTestApp("com.old")}, 1, kUUID);
    start();
    // A TwinSync session must be open first, or there would be nothing for the controller to fail.
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    QIJNotificationCounter changed(QIWApplicationsChangedNotification);
    peer->openIncomingSession(registryChanges(), true, sessionMetadata(3));
    peer->endCurrentSession(ZWErrorCodeCancelled);
    runUntilIdle();
    EXPECT_EQ(stored(), std::vector<std::string>{"com.old"});
    EXPECT_EQ(changed.count(), 0);
    ASSERT_FALSE(coordinator->events().empty());
    // The session's own error is passed on to the coordinator, domain and code included.
    EXPECT_EQ(coordinator->events().back(), "begin NO ZWErrorDomain -128");
    // The framework asks for the rollback first, at error level, then ends the session.
    const auto errors = log().linesAtLevel(KQLogLevel::Error);
    // Gives the index of the first error line holding the text, or errors.size() when there is
    // none. A missing rollback line thus gets the largest index and fails the comparison below.
    auto has = [&](const char* text) {
        return std::find_if(errors.begin(), errors.end(), [&](const KQLogLine& line) {
            return line.fullText.find(text) != std::string::npos;
        }) - errors.begin();
    };
    EXPECT_LT(has(" rollbackChangesWithError:"), has(" didEndWithError: "));
}

TEST_F(QIJSyncControllerTest, TwinSyncAsksTheWatchForAResetAndCompletesWithItsSession) {
    // The source answers the phone's request, so the chain runs by itself: the coordinator begins,
    // the controller asks for a reset, the peer offers three changes, and the session's end
    // completes TwinSync.
    peer->setSource([this](bool reset) -> std::optional<ZWTestPeer::Offer> {
        EXPECT_TRUE(reset);
        return ZWTestPeer::Offer{registryChanges(), sessionMetadata(3)};
    });
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    EXPECT_EQ(peer->requestsFromPhone(), 1u);
    EXPECT_EQ(stored(), (std::vector<std::string>{"com.a", "com.b"}));
    EXPECT_FALSE(controller->isWatchdogArmed());
    auto events = coordinator->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "begin YES");
    auto progress = coordinator->progressReports();
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Two minutes are well past the watchdog's limit, so a timer left running would add a failure
    // after the success.
    advance(120);
    EXPECT_EQ(coordinator->events().back(), "begin YES");
}

// The session is refused when it is a reset, TwinSync is in a reunion, the store has apps, and the
// UUID and sequence number match. Each further case breaks one of the first three conditions and
// must be applied. A refusal counts as success, since the phone already holds this data.
TEST_F(QIJSyncControllerTest, ReunionWithTheStoredRegistryIsRefusedAsSuccessAndLeavesTheStoreAlone) {
    struct Case {
        const char* name;
        bool storeHasApps;
        bool reset;
        XTYSyncSessionType type;
        bool refused;
    };
    const std::vector<Case> cases{
        {"matching reunion reset", true, true, XTYSyncSessionType::Reunion, true},
        {"empty store", false, true, XTYSyncSessionType::Reunion, false},
        {"not a reset", true, false, XTYSyncSessionType::Reunion, false},
        {"not a reunion", true, true, XTYSyncSessionType::Initial, false},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so each begins by emptying it and setting the same identity,
        // sequence number 5 with kUUID.
        store->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) {
            t.removeAllEntities();
            if (c.storeHasApps) t.insertApplication(QIJTestApp("com.kept"));
            t.setSequenceNumberUUID(5, kUUID);
        });
        coordinator->clearEvents();
        coordinator->beginSyncSessionOfType(c.type);
        runUntilIdle();
        // Made after the drain, so the notification from preparing the store is not counted.
        QIJNotificationCounter changed(QIWApplicationsChangedNotification);
        QIJNotificationCounter assistant(QIJAssistantSyncDataChangedNotification);
        log().clear();
        // sessionMetadata() uses sequence number 5 by default, which matches the store.
        peer->openIncomingSession({appChange("com.new")}, c.reset, sessionMetadata(1));
        runUntilIdle();
        if (c.refused) {
            EXPECT_EQ(stored(), std::vector<std::string>{"com.kept"});
            EXPECT_EQ(changed.count(), 0);
            // The assistant notification is posted even though no app has changed.
            EXPECT_EQ(assistant.count(), 1);
            EXPECT_TRUE(log().contains("Metadata matches existing store"));
            EXPECT_TRUE(log().contains("Sync metadata matches receiver. UUID: " + kUUIDText + "; sequenceNumber: 5"));
            EXPECT_EQ(coordinator->events().back(), "begin YES");
        } else {
            // Only the presence of com.new is checked, since com.kept may stay when the session is
            // not a reset.
            const auto now = stored();
            EXPECT_NE(std::find(now.begin(), now.end(), "com.new"), now.end());
            EXPECT_EQ(changed.count(), 1);
        }
        // Closes the TwinSync session, so the next case can begin one of its own type.
        coordinator->abortSyncSession();
        runUntilIdle();
    }
}

TEST_F(QIJSyncControllerTest, TheRestrictionRefusesSessionsOutsideTwinSync) {
    start();
    coordinator->publishRestriction();
    runUntilIdle();
    peer->openIncomingSession({appChange("com.a")}, true, sessionMetadata(1));
    runUntilIdle();
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(log().contains("TwinSync restriction is set to limit push"));
    ASSERT_FALSE(peer->sessions().empty());
    // The watch is told of the refusal as well; the session is not just ignored on the phone.
    EXPECT_TRUE(peer->sessions().back().refusedByPhone);

    // The coordinator's own session restricts pushes, not the watch's answer to it.
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    peer->openIncomingSession({appChange("com.a")}, true, sessionMetadata(1));
    runUntilIdle();
    EXPECT_EQ(stored(), std::vector<std::string>{"com.a"});
    EXPECT_EQ(coordinator->events().back(), "begin YES");
}

// The limit lies between 59 and 61 seconds: nothing is reported after the first step, one failure
// after the second. In the second half a session arrives at 30 seconds, which must stop the
// watchdog before it fires.
TEST_F(QIJSyncControllerTest, TheWatchdogReportsOnceUnlessASessionStarts) {
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    EXPECT_TRUE(controller->isWatchdogArmed());
    advance(59);
    EXPECT_TRUE(coordinator->events().empty());
    advance(2);
    EXPECT_EQ(coordinator->events(), std::vector<std::string>{"begin NO QIWSyncErrorDomain -1"});
    EXPECT_FALSE(controller->isWatchdogArmed());
    // The watchdog does not repeat; a further two minutes add no event.
    advance(120);
    EXPECT_EQ(coordinator->events().size(), 1u);

    coordinator->clearEvents();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    advance(30);
    peer->openIncomingSession({appChange("com.a")}, true, sessionMetadata(1));
    runUntilIdle();
    advance(120);
    EXPECT_EQ(coordinator->events().back(), "begin YES");
    // Checking the last event alone would miss a failure reported before the success.
    for (const auto& event : coordinator->events()) EXPECT_EQ(event.find("begin NO"), std::string::npos) << event;
}

TEST_F(QIJSyncControllerTest, AnOlderWatchCompletesAtOnceButStaysWatched) {
    // Set before start(), so the controller sees the older version from the beginning.
    registry->setSystemVersion(registryWatch, "2.1.9");
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    // TwinSync is told of success with no data received yet. The reset is still requested and the
    // watchdog armed, so the sync itself goes on.
    EXPECT_EQ(coordinator->events(), std::vector<std::string>{"begin YES"});
    EXPECT_TRUE(controller->isWatchdogArmed());
    EXPECT_EQ(peer->requestsFromPhone(), 1u);
    // Without a device there is nothing to coordinate with, so null must give false.
    EXPECT_TRUE(QIJSyncController::canCoordinateTwinSyncSessionForDevice(nullptr) == false);
}

// Apps without a UUID are kept and a reset is requested. A UUID without apps is cleared, which
// posts a notification, and a reset is requested too. When both are present nothing is done.
TEST_F(QIJSyncControllerTest, SetUpRepairsAStoreWhoseMetadataDisagreesWithItsApps) {
    struct Case {
        const char* name;
        bool apps;
        std::optional<KQUUID> uuid;
        bool cleared;
        uint64_t requests;
    };
    const std::vector<Case> cases{
        {"apps without a UUID", true, std::nullopt, false, 1},
        {"a UUID without apps", false, kUUID, true, 1},
        {"consistent", true, kUUID, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->performTransactionWithBlock([&](QIJApplicationStoreTransaction& t) { t.removeAllEntities(); });
        store = QIJApplicationStore::initWithURL(root() + "/" + c.name);
        seed(c.apps ? std::vector<QIWApplicationRef>{QIJTestApp("com.a")} : std::vector<QIWApplicationRef>{},
             c.uuid ? std::optional<uint32_t>(3) : std::nullopt, c.uuid);
        // The peer counts requests over the whole test, so each case compares with the number
        // before it.
        auto before = peer->requestsFromPhone();
        QIJNotificationCounter changed(QIWApplicationsChangedNotification);
        // The previous controller still works on the previous store; it is released and drained
        // before a new one starts on the new store.
        controller.reset();
        runUntilIdle();
        start();
        EXPECT_EQ(peer->requestsFromPhone() - before, c.requests);
        EXPECT_EQ(changed.count(), c.cleared ? 1 : 0);
        EXPECT_EQ(stored().empty(), !c.apps);
        // Opening the folder again shows that the UUID was removed on disk and not just in memory.
        if (c.cleared) { EXPECT_FALSE(QIJApplicationStore::initWithURL(root() + "/" + c.name)->UUID()); }
    }
}

// Progress is the number of applied changes over the announced ten, so four applied changes give
// 0.4 and all of them 1.0.
TEST_F(QIJSyncControllerTest, ProgressFollowsTheAnnouncedChangeCount) {
    start();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    std::vector<ZWTestPeer::Change> changes;
    for (int i = 0; i < 10; ++i) changes.push_back(appChange("com.app" + std::to_string(i)));
    peer->openIncomingSession(changes, true, sessionMetadata(10), 4);
    runUntilIdle();
    auto progress = coordinator->progressReports();
    ASSERT_FALSE(progress.empty());
    // Strictly rising values also rule out reporting the same progress twice.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    // Tenths: each report is the changes applied so far over the ten announced.
    for (float p : progress) EXPECT_NEAR(p * 10, std::round(p * 10), 1e-4);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

TEST_F(QIJSyncControllerTest, AStartDuringASessionIsRefusedAndAnUnfinishedDropRollsBack) {
    start();
    QIJNotificationCounter changed(QIWApplicationsChangedNotification);
    peer->openIncomingSession({appChange("com.a")}, true, sessionMetadata(1));
    peer->setSilent(true);  // the watch stops after its start: the session stays open
    runUntilIdle();
    auto current = controller->syncSession();
    ASSERT_TRUE(current);
    KQErrorRef error;
    // Calls the service's delegate method directly while a session is open. It must return false
    // with an error and leave the current session in place.
    EXPECT_FALSE(controller->serviceStartSessionError(controller->service(), current->session(), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QIWSyncErrorDomain);
    EXPECT_EQ(error->code(), QIWSyncErrorAlreadyInSession);
    EXPECT_EQ(controller->syncSession(), current);

    // The insert waits in the session's transaction. If the unfinished session were committed,
    // com.queued would turn up in the store.
    current->transaction()->insertApplication(QIJTestApp("com.queued"));
    // The session ends without an error, yet its changes never all arrived. The controller must
    // treat that as incomplete and roll back, not take the missing error as success.
    controller->serviceSessionEndedError(controller->service(), current->session(), nullptr);
    runUntilIdle();
    EXPECT_EQ(controller->syncSession(), nullptr);
    EXPECT_TRUE(log().contains("is incomplete"));
    // `current` keeps the session object alive after the controller has let go of it, so its
    // transaction can still be examined.
    EXPECT_TRUE(current->transaction()->isFinalized());
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(changed.count(), 0);
    peer->setSilent(false);
}

}  // namespace
