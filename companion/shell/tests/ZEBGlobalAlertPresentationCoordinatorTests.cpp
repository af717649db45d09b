/*
 * Drives the alert coordinator through its setters, a test registry and posted notifications, and
 * checks what it asks of its presenters. A Presenter records each request and either completes it
 * at once or holds the completion, which keeps the coordinator's present or dismiss cycle open.
 * The tests therefore go in steps: change a status, call runUntilIdle so that main-queue work
 * runs, and release the held completions to let the next cycle begin.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBGlobalAlertPresentationCoordinator.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXApplication.h"

namespace {

// Records every call; holds completions until the test releases them, unless `answersAtOnce`.
class Presenter : public ZEBGlobalAlertPresentationCoordinatorObserver {
public:
    // With answersAtOnce the completion runs inside the request itself; otherwise the cycle stays
    // open until release().
    explicit Presenter(std::string name, bool answersAtOnce = true) : name_(std::move(name)), atOnce_(answersAtOnce) {}
    bool respondsToSyncProgress() const override { return true; }
    bool respondsToPresentAlert() const override { return true; }
    bool respondsToDismissAlert() const override { return true; }
    void globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&,
                                                                 double progress) override {
        // Progress is kept apart from calls, so the exact comparisons of calls see presentations
        // and dismissals alone.
        progress_.push_back(progress);
    }
    void globalAlertPresentationCoordinatorPresentAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator& c,
                                                                      ZEBGlobalAlertType type,
                                                                      std::function<void()> done) override {
        // The type is written with the coordinator's own text, which gives entries such as "slow
        // present Syncing".
        calls.push_back(name_ + " present " + c.stringForAlertType(type));
        hold(std::move(done));
    }
    void globalAlertPresentationCoordinatorDismissAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator& c,
                                                                      ZEBGlobalAlertType type,
                                                                      std::function<void()> done) override {
        calls.push_back(name_ + " dismiss " + c.stringForAlertType(type));
        hold(std::move(done));
    }
    std::string alertObserverClassName() const override { return name_; }
    void release() {
        // The list is moved out before the completions run. A completion can make the coordinator
        // ask this presenter again, which appends to held_ and would upset a loop over it.
        // Requests that arrive this way wait for the next release().
        auto held = std::move(held_);
        held_.clear();
        for (auto& done : held) done();
    }
    std::vector<std::string> calls;
    std::vector<double> progress_;

private:
    void hold(std::function<void()> done) {
        if (atOnce_) done();
        else held_.push_back(std::move(done));
    }
    std::string name_;
    bool atOnce_;
    std::vector<std::function<void()>> held_;
};

// Type and state are what the tests vary. The pairing and session identifiers are random, so no
// expectation can depend on them.
XTYSyncSessionRef session(XTYSyncSessionType type, XTYSyncSessionState state) {
    return XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID::random(), 1, KQUUID::random(), type, false, {}, state);
}

class ZEBGlobalAlertPresentationCoordinatorTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        coordinator = ZEBGlobalAlertPresentationCoordinator::init();
        // Lets work queued by init finish, so that each test starts from a quiet coordinator.
        runUntilIdle();
    }
    void TearDown() override {
        // The coordinator goes first and the queue is drained while the environment still stands.
        coordinator.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<ZEBGlobalAlertPresentationCoordinator> coordinator;
};

TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, AChangeWaitsForTheCycleAndDismissalComesBeforeTheNextDisplay) {
    // One presenter holds and the other answers at once. A cycle ends when both have completed, so
    // the slow one sets the pace.
    auto slow = std::make_shared<Presenter>("slow", false);
    auto quick = std::make_shared<Presenter>("quick");
    coordinator->addAlertPresenterObserver(slow);
    coordinator->addAlertPresenterObserver(quick);
    coordinator->setTwinSyncSaysSyncNeeded(true);
    coordinator->setVeskaRegistrySaysStartSync(true);
    runUntilIdle();
    EXPECT_TRUE(coordinator->isPresenting());
    coordinator->setVeskaRegistryStatus(5);  // unpairing, while Syncing is still being shown
    runUntilIdle();
    EXPECT_EQ(slow->calls, std::vector<std::string>{"slow present Syncing"});
    // Ends the display of Syncing. The coordinator then sees that Unpairing is due and first asks
    // both presenters to dismiss Syncing; slow holds that completion too.
    slow->release();
    runUntilIdle();
    EXPECT_EQ(quick->calls, (std::vector<std::string>{"quick present Syncing", "quick dismiss Syncing"}));
    // Ends the dismissal, after which Unpairing is presented. The third release further down ends
    // that display, so three cycles take three releases.
    slow->release();
    runUntilIdle();
    EXPECT_EQ(quick->calls.back(), "quick present Unpairing");
    EXPECT_EQ(slow->calls.back(), "slow present Unpairing");
    slow->release();
    runUntilIdle();
    EXPECT_TRUE(coordinator->isPresented());
    EXPECT_EQ(coordinator->alertType(), ZEBGlobalAlertTypeUnpairing);

    // Nothing due: dismissed; alertType keeps the old type, and the same type is presented again.
    coordinator->setTwinSyncSaysSyncNeeded(false);
    // Status 2 withdraws Unpairing, and with sync no longer needed nothing else is due, although
    // the start-sync flag is still set.
    coordinator->setVeskaRegistryStatus(2);
    runUntilIdle();
    slow->release();
    runUntilIdle();
    EXPECT_FALSE(coordinator->isPresented());
    // The old type stays readable after the dismissal, so isPresented has to be asked whether an
    // alert is up.
    EXPECT_EQ(coordinator->alertType(), ZEBGlobalAlertTypeUnpairing);
    EXPECT_EQ(quick->calls.back(), "quick dismiss Unpairing");
    coordinator->setVeskaRegistryStatus(5);
    runUntilIdle();
    EXPECT_EQ(quick->calls.back(), "quick present Unpairing");
    EXPECT_TRUE(log().contains("ZEBGlobalAlertPresentationCoordinator: Displaying VC Unpairing"));
    for (const auto& text : log().texts())
        if (text.find("VC ") != std::string::npos || text.find("_presentModalAlert") != std::string::npos) {
            // rfind at position 0 checks that each of these log texts begins with the
            // coordinator's name.
            EXPECT_EQ(text.rfind("ZEBGlobalAlertPresentationCoordinator: ", 0), 0u) << text;
        }
}

// Unpairing a watch that is not active, the registry passes through no active watch: a status read then is held,
// so the Unpairing screen stays up once, and it applies as soon as a watch is active again (or none is paired).
TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, AStatusChangeBetweenTheWatchesOfAnUnpairWaitsForTheNextActiveWatch) {
    KQUUID kept;
    // Fills `kept` with the identifier of the watch it pairs, which stays the active one until the
    // test changes that.
    auto registry = VXTestRegistry::initListeningWithWatch(kept);
    VXTestRegistryDevice second;
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    runUntilIdle();
    auto presenter = std::make_shared<Presenter>("p");
    coordinator->addAlertPresenterObserver(presenter);
    coordinator->setVeskaRegistryStatus(5);
    runUntilIdle();
    ASSERT_EQ(presenter->calls, std::vector<std::string>{"p present Unpairing"});
    // Two watches are still paired but none is active, which is the gap in which status changes
    // are held.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    // Two changes fall into the gap. The getter goes on answering 5, and later the last one, 3, is
    // applied while the 2 is never shown.
    coordinator->setVeskaRegistryStatus(2);
    coordinator->setVeskaRegistryStatus(3);
    runUntilIdle();
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"p present Unpairing"}) << "held between the watches";
    EXPECT_EQ(coordinator->veskaRegistryStatus(), 5u);
    registry->setActiveDevice(other);
    runUntilIdle();
    // The second watch is removed and the first becomes active again, completing the path of an
    // unpair.
    registry->removeDevice(other);
    registry->setActiveDevice(kept);
    runUntilIdle();
    EXPECT_EQ(coordinator->veskaRegistryStatus(), 3u) << "the last status read, once a watch is active";
    // Exactly one presentation and one dismissal: the screen was not taken down and put up again
    // in between.
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"p present Unpairing", "p dismiss Unpairing"}));
    EXPECT_FALSE(coordinator->isPresented());
}

TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, PriorityAndAnAlertNoLongerDueDuringItsDisplay) {
    auto slow = std::make_shared<Presenter>("p", false);
    coordinator->addAlertPresenterObserver(slow);
    // Migrating starts to be presented here, before Syncing becomes due, and its completion is
    // held.
    coordinator->setVeskaRegistryStatus(4);
    coordinator->setTwinSyncSaysSyncNeeded(true);
    coordinator->setVeskaRegistrySaysStartSync(true);
    EXPECT_EQ(coordinator->getHighestPriorityGlobalAlert(), ZEBGlobalAlertTypeMigrating) << "Migrating over Syncing";
    // Two alerts are due at once, so two bits are set.
    EXPECT_EQ(coordinator->activeGlobalAlerts(), 0b011);
    coordinator->setVeskaRegistryStatus(2);
    coordinator->setTwinSyncSaysSyncNeeded(false);  // nothing due while Migrating is being presented
    // Ends the display. Since neither alert is due any more, the next request is the dismissal of
    // Migrating and Syncing is never presented.
    slow->release();
    runUntilIdle();
    EXPECT_EQ(slow->calls, (std::vector<std::string>{"p present Migrating", "p dismiss Migrating"}));
    slow->release();
    runUntilIdle();
    EXPECT_FALSE(coordinator->isPresented());
    EXPECT_FALSE(coordinator->isPresenting());
}

TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, PresentersAddedLaterOrRemovedMidCycle) {
    // No presenters: done on the next main-queue turn, then a new presenter is asked alone.
    coordinator->setVeskaRegistryStatus(5);
    // The cycle opens inside the setter, before the queue has run; it takes a turn of the queue to
    // close it.
    EXPECT_TRUE(coordinator->isPresenting());
    runUntilIdle();
    EXPECT_TRUE(coordinator->isPresented());
    auto late = std::make_shared<Presenter>("late");
    auto other = std::make_shared<Presenter>("other");
    coordinator->addAlertPresenterObserver(other);
    // Checked without running the queue: a presenter added while an alert is up is asked within
    // the add call.
    EXPECT_EQ(other->calls, std::vector<std::string>{"other present Unpairing"});
    coordinator->addAlertPresenterObserver(late);
    EXPECT_EQ(late->calls, std::vector<std::string>{"late present Unpairing"});
    EXPECT_EQ(other->calls.size(), 1u) << "only the new presenter is asked";

    // Removed during the dismissal: the snapshot still counts it.
    auto slow = std::make_shared<Presenter>("slow", false);
    coordinator->addAlertPresenterObserver(slow);
    // Answers the request made when it was added, so that the dismissal started next is the one
    // completion left held.
    slow->release();
    coordinator->setVeskaRegistryStatus(2);
    // The setter above has already asked slow to dismiss. Removing it now does not shorten the
    // cycle, which still needs its completion; the test's own pointer keeps it alive to give it.
    coordinator->removeAlertPresenterObserver(slow.get());
    runUntilIdle();
    EXPECT_TRUE(coordinator->isPresenting()) << "waits for the removed presenter";
    slow->release();
    runUntilIdle();
    EXPECT_FALSE(coordinator->isPresenting());
    coordinator->setVeskaRegistryStatus(5);
    runUntilIdle();
    // Unpairing has been presented again by now, yet the last entry of slow is still the earlier
    // dismissal.
    EXPECT_EQ(slow->calls.back(), "slow dismiss Unpairing") << "no longer asked";

    // Nothing due: a new presenter is asked nothing.
    coordinator->setVeskaRegistryStatus(2);
    runUntilIdle();
    auto idle = std::make_shared<Presenter>("idle");
    coordinator->addAlertPresenterObserver(idle);
    EXPECT_TRUE(idle->calls.empty());
}

TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, ProgressIsForwardedPerWholePercentWhileSyncingLeads) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    registry->publishStatus(watch, 2, 4);
    runUntilIdle();
    auto presenter = std::make_shared<Presenter>("p");
    coordinator->addAlertPresenterObserver(presenter);
    // The tests pass this observer back into the coordinator's session callbacks by hand, so no
    // sync service has to run.
    auto observer = coordinator->progressObserver();
    ASSERT_TRUE(observer);

    // A delta session changes nothing.
    coordinator->syncSessionObserverReceivedSyncSession(observer, session(XTYSyncSessionType::Reunion, XTYSyncSessionState::Running));
    EXPECT_FALSE(coordinator->twinSyncSaysSyncActive());
    coordinator->syncSessionObserverDidInvalidateSyncSession(observer, session(XTYSyncSessionType::Reunion, XTYSyncSessionState::Complete));
    // Completing a Reunion session must not move the progress either; completing an Initial one
    // sets it to 100 at the end of this test.
    EXPECT_EQ(coordinator->twinSyncProgress(), 0.0);

    // A running initial session: Syncing, with the progress at once.
    coordinator->syncSessionObserverReceivedSyncSession(observer, session(XTYSyncSessionType::Initial, XTYSyncSessionState::Running));
    runUntilIdle();
    EXPECT_TRUE(coordinator->twinSyncSaysSyncActive());
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"p present Syncing"});
    EXPECT_EQ(presenter->progress_, std::vector<double>{0.0}) << "the forced forward at display";

    // Forwarding goes by whole percent: 0.412 is 41 and is sent, 0.418 is still 41 and is dropped,
    // 0.42 is 42 and is sent. With the first 0.0 that makes three entries.
    for (double p : {0.412, 0.418, 0.42}) coordinator->setTwinSyncProgress(p);
    EXPECT_EQ(presenter->progress_, (std::vector<double>{0.0, 0.412, 0.42}));

    // A forced forward while Migrating leads waits until Syncing leads again.
    coordinator->setVeskaRegistryStatus(4);
    // Migrating leads, so this forced update sends nothing yet and the count stays at three.
    coordinator->updateSyncProgress(true);
    EXPECT_EQ(presenter->progress_.size(), 3u);
    coordinator->setVeskaRegistryStatus(2);
    // The call is not forced and the progress is still 42 percent, so the fourth entry comes from
    // the force remembered above.
    coordinator->updateSyncProgress(false);
    EXPECT_EQ(presenter->progress_.size(), 4u) << "the waiting force";

    coordinator->syncSessionObserverDidInvalidateSyncSession(observer, session(XTYSyncSessionType::Initial, XTYSyncSessionState::Complete));
    EXPECT_EQ(coordinator->twinSyncProgress(), 100.0);
    EXPECT_FALSE(coordinator->twinSyncSaysSyncActive());
}

TEST_F(ZEBGlobalAlertPresentationCoordinatorTests, SyncNeededIsNoWithoutAnAnswerAndActivationReRegisters) {
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    registry->publishStatus(watch, 2, 4);
    // Set to true first, so that the false expected below can come from the failed request and not
    // from the initial value.
    coordinator->setTwinSyncSaysSyncNeeded(true);
    // No initial-sync-state service answers: the request fails, so sync is not needed.
    coordinator->_initialSyncStateObserverClientCanRetryFailedRequests();
    runUntilIdle();
    EXPECT_FALSE(coordinator->twinSyncSaysSyncNeeded());

    EXPECT_TRUE(coordinator->appDelegateNotificationsRegistered());
    EXPECT_TRUE(coordinator->veskaRegistryNotificationsRegistered());
    auto before = coordinator->progressObserver();
    // The results are checked without running the queue, so the coordinator must unregister while
    // the notification is being delivered. A token of -1 means not registered.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationWillResignActiveNotification, nullptr);
    EXPECT_FALSE(coordinator->veskaRegistryNotificationsRegistered());
    EXPECT_EQ(coordinator->progressObserver(), nullptr);
    EXPECT_EQ(coordinator->syncAdviceNotifyToken(), -1);
    // Becoming active registers everything anew, with a new progress observer in place of the old
    // one.
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_TRUE(coordinator->veskaRegistryNotificationsRegistered());
    EXPECT_NE(coordinator->progressObserver(), nullptr);
    EXPECT_NE(coordinator->progressObserver(), before);
    EXPECT_NE(coordinator->syncAdviceNotifyToken(), -1);
    EXPECT_EQ(coordinator->veskaRegistryStatus(), 2u) << "the status is read again";

    // The okay-to-sync advice is read when its notification fires.
    int token = KQKelpra::registerCheck(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
    // The state has to be set before the post, because the coordinator reads it when the
    // notification arrives.
    KQKelpra::setState(token, 1);
    KQKelpra::post(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
    runUntilIdle();
    EXPECT_TRUE(coordinator->veskaRegistrySaysStartSync());
    // This token is the test's own registration, used to set the state, and it is given back here.
    KQKelpra::cancel(token);
}

}  // namespace
