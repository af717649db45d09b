// The change observer against the calendar store substitute, on the virtual clock.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVEventStoreTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class RecordingDelegate : public ZAVChangeObserverDelegate {
public:
    void changeObserverDidObserveChanges(ZAVChangeObserver&) override { add("changes"); }
    void changeObserverDidObserveNightlySync(ZAVChangeObserver&) override { add("nightly"); }
    void changeObserverDidObserveResetSync(ZAVChangeObserver&) override { add("reset"); }
    void changeObserverDidObserveMigration(ZAVChangeObserver&) override { add("migration"); }
    std::vector<std::string> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void add(const char* call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

class ZAVChangeObserverTest : public ZAVEventStoreTestBase {
protected:
    using Calls = std::vector<std::string>;

    void SetUp() override
    {
        ZAVEventStoreTestBase::SetUp();
        fake = XTYTestCoordinator::initWithServiceName(ZAVSyncCoordinatorServiceName);
        environment->setSyncCoordinator(ZAVSyncCoordinator::initWithEnvironment(environment));
        observer = eventStore->changeObserver();
        observer->setDelegate(delegate);
        runUntilIdle();
    }
    void TearDown() override
    {
        observer->stopObservingChanges();
        environment->syncCoordinator()->syncCoordinator()->invalidate();
        runUntilIdle();
        observer.reset();
        fake.reset();
        ZAVEventStoreTestBase::TearDown();
    }

    void post(const char* name)
    {
        KQNotificationCenter::defaultCenter().postNotificationName(name);
        runUntilIdle();
    }
    void postSystemWide(const char* name)
    {
        KQKelpra::post(name);
        runUntilIdle();
    }
    KQCalendarObjectIDRef event(const std::string& uid)
    {
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        return KQCalendarStoreTesting::seedEvent(
            calendarID, {{"uniqueIdentifier", uid}, {"startDate", KQDate(now)}, {"endDate", KQDate(now + 3600)}});
    }
    // The database's number now, as a fresh registration reads it.
    int64_t currentNumber() { return open()->currentSequenceNumber(); }
    // The anchor at the database's current number, the defaults as sent.
    void caughtUp()
    {
        observer->setLastSequenceNumber(currentNumber());
        auto store = open();
        for (auto [calendar, key] : {std::pair{store->defaultCalendarForNewEvents(), ZAVChangeObserverDefaultEventCalendarKey},
                                     std::pair{store->defaultCalendarForNewReminders(), ZAVChangeObserverDefaultReminderCalendarKey}})
            if (calendar)
                environment->tinyStore()->setStringValueForKey(calendar->calendarIdentifier(), key);
    }

    std::shared_ptr<XTYTestCoordinator> fake;
    std::shared_ptr<ZAVChangeObserver> observer;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ZAVChangeObserverTest, WithoutAnAnchorAResetIsAskedForOnceAndItsCompletionSetsTheAnchor)
{
    event("E1");
    auto first = observer->fetchChanges();
    EXPECT_TRUE(first->isTruncated());
    EXPECT_FALSE(first->completion());

    post(ZAVDatabaseChangedExternallyNotification);
    EXPECT_TRUE(observer->hasPendingChanges());
    auto second = observer->fetchChanges();
    EXPECT_FALSE(second->isTruncated());
    EXPECT_TRUE(second->isEffectivelyEmpty());
    EXPECT_FALSE(observer->hasPendingChanges());
    EXPECT_EQ(phoneLinesContaining("Saw sequence number failure already. Still waiting for corrective sync to complete."), 1u);

    // The reset: the number read before the enumeration, and only once its completion runs.
    const int64_t before = currentNumber();
    auto reset = observer->fetchEverything();
    event("E2");  // lands after the enumeration's number
    EXPECT_FALSE(reset->isTruncated());
    auto sent = drain(reset);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "ics:E1"), sent.end());
    EXPECT_EQ(observer->lastSequenceNumber(), -1);
    reset->completion()();
    EXPECT_EQ(observer->lastSequenceNumber(), before);
    EXPECT_EQ(phoneLinesContaining("Moved stored change number from -1 to " + std::to_string(before)), 1u);

    // From then on deltas work, beginning at the reset's number.
    auto delta = observer->fetchChanges();
    EXPECT_FALSE(delta->isTruncated());
    EXPECT_EQ(drain(delta), (std::vector<std::string>{"ics:E2"}));
    delta->completion()();
    EXPECT_EQ(observer->lastSequenceNumber(), currentNumber());

    // A nightly fetch leaves the anchor where it is.
    event("E3");
    const int64_t anchor = observer->lastSequenceNumber();
    auto nightly = observer->fetchNightly();
    EXPECT_FALSE(nightly->isTruncated());
    auto nightlySent = drain(nightly);
    EXPECT_NE(std::find(nightlySent.begin(), nightlySent.end(), "ics:E3"), nightlySent.end());
    EXPECT_EQ(std::find(nightlySent.begin(), nightlySent.end(), "ics:E1"), nightlySent.end());  // mapped already
    nightly->completion()();
    EXPECT_EQ(observer->lastSequenceNumber(), anchor);
}

TEST_F(ZAVChangeObserverTest, NumbersBelowTheAnchorOrATrimmedLogTruncateAndAnchorsStay64Bit)
{
    event("E1");
    // Past 2^31: a 32-bit anchor would turn negative and never compare as ahead.
    const int64_t far = (int64_t{1} << 31) + 5;
    observer->setLastSequenceNumber(far);
    EXPECT_EQ(observer->lastSequenceNumber(), far);
    auto pipe = observer->fetchChanges();
    EXPECT_TRUE(pipe->isTruncated());
    EXPECT_EQ(phoneLinesContaining("Change log numbers went backward, forcing full sync (phone only)"), 1u);
    EXPECT_EQ(phoneLinesContaining("Change log truncated"), 1u);

    caughtUp();
    const int64_t anchor = observer->lastSequenceNumber();
    event("E2");
    event("E3");
    KQCalendarStoreTesting::trimChangeLogThroughSequenceNumber(anchor + 1);
    EXPECT_TRUE(observer->fetchChanges()->isTruncated());
    EXPECT_EQ(observer->lastSequenceNumber(), anchor);
}

TEST_F(ZAVChangeObserverTest, ChangedDefaultCalendarsJoinTheUpdatesAndAreStoredOnlyOnSuccess)
{
    auto otherID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "CAL2"}, {"title", "Home"}});
    KQCalendarStoreTesting::setDefaultCalendars(calendarID, otherID);

    // Nothing stored yet: both present defaults count as changed.
    observer->setLastSequenceNumber(currentNumber());
    auto both = observer->fetchChanges();
    EXPECT_FALSE(both->isEffectivelyEmpty());
    EXPECT_EQ(drain(both), (std::vector<std::string>{"calendar:CAL+event", "calendar:CAL2+task"}));
    EXPECT_FALSE(observer->previousDefaultTaskCalendar());
    both->completion()();
    EXPECT_EQ(observer->previousDefaultTaskCalendar(), "CAL");   // the events' default
    EXPECT_EQ(observer->previousDefaultEventCalendar(), "CAL2");  // the reminders' default

    // Only the events' default moves: that calendar alone, stored after success.
    KQCalendarStoreTesting::setDefaultCalendars(otherID, otherID);
    auto one = observer->fetchChanges();
    EXPECT_EQ(drain(one), (std::vector<std::string>{"calendar:CAL2+task+event"}));
    EXPECT_EQ(observer->previousDefaultTaskCalendar(), "CAL");
    one->completion()();
    EXPECT_EQ(observer->previousDefaultTaskCalendar(), "CAL2");
    EXPECT_EQ(observer->previousDefaultEventCalendar(), "CAL2");
}

TEST_F(ZAVChangeObserverTest, AnEmptySetStillCarriesItsCompletion)
{
    caughtUp();
    // Made and removed within the span: the log moved, the set is empty.
    auto id = event("GONE");
    auto store = open();
    ASSERT_TRUE(store->removeCalendarItemCommitError(store->objectWithObjectIDAs<KQCalendarItem>(id), true, nullptr));
    auto pipe = observer->fetchChanges();
    EXPECT_TRUE(pipe->isEffectivelyEmpty());
    EXPECT_EQ(phoneLinesContaining("Change set is empty."), 1u);
    ASSERT_TRUE(pipe->completion());
    pipe->completion()();
    EXPECT_EQ(observer->lastSequenceNumber(), currentNumber());
}

TEST_F(ZAVChangeObserverTest, ADeletionsCompletionDropsItsRecordMapRows)
{
    auto id = event("E1");
    caughtUp();
    eventStore->wrapperForCalEntity(open()->objectWithObjectID(id));  // mapped, as a reset would
    eventStore->commitRecordMap();
    ASSERT_TRUE(map->identifierForRecordID(id));
    auto store = open();
    ASSERT_TRUE(store->removeCalendarItemCommitError(store->objectWithObjectIDAs<KQCalendarItem>(id), true, nullptr));
    auto pipe = observer->fetchChanges();
    EXPECT_EQ(drain(pipe), (std::vector<std::string>{"deletion:E1"}));
    EXPECT_TRUE(map->identifierForRecordID(id));
    pipe->completion()();
    EXPECT_FALSE(map->identifierForRecordID(id));
}

TEST_F(ZAVChangeObserverTest, MultiSaveChangesAreAnnouncedOnceAtTheEndOr240SecondsAfterTheLastBegin)
{
    caughtUp();
    // A finished notification without a begin changes nothing.
    postSystemWide(KQCalendarSyncClientFinishedMultiSaveNotification);
    EXPECT_FALSE(observer->isWaitingOnSync());
    EXPECT_TRUE(delegate->calls().empty());

    postSystemWide(KQCalendarSyncClientBeginningMultiSaveNotification);
    EXPECT_TRUE(observer->isWaitingOnSync());
    post(ZAVDatabaseChangedExternallyNotification);
    post(ZAVDatabaseChangedExternallyNotification);
    EXPECT_TRUE(delegate->calls().empty());
    EXPECT_EQ(phoneLinesContaining("Sync attempt deferred as dataaccess is busy."), 2u);
    postSystemWide(KQCalendarSyncClientFinishedMultiSaveNotification);
    EXPECT_EQ(delegate->calls(), Calls{"changes"});
    EXPECT_FALSE(observer->isWaitingOnSync());

    // Without a finished notification: 240 s after the last begin.
    postSystemWide(KQCalendarSyncClientBeginningMultiSaveNotification);
    post(ZAVDatabaseChangedExternallyNotification);
    advance(200);
    postSystemWide(KQCalendarSyncClientBeginningMultiSaveNotification);  // re-arms
    advance(239);
    EXPECT_EQ(delegate->calls().size(), 1u);
    advance(2);
    EXPECT_EQ(delegate->calls(), (Calls{"changes", "changes"}));
    EXPECT_FALSE(observer->isWaitingOnSync());

    // A hold-off that ends with nothing pending announces nothing.
    observer->fetchChanges();  // clears the pending flag
    postSystemWide(KQCalendarSyncClientBeginningMultiSaveNotification);
    postSystemWide(KQCalendarSyncClientFinishedMultiSaveNotification);
    EXPECT_EQ(delegate->calls().size(), 2u);
}

TEST_F(ZAVChangeObserverTest, NotificationsReachTheDelegateAndTheCoordinatorGateHoldsDeltasBack)
{
    caughtUp();
    post(ZAVTriggerFullSyncTestingNotification);
    post(ZAVTriggerNightlySyncNotification);
    post(ZAVTriggerMigrationSyncCheckNotificaiton);
    post(ZAVDefaultCalendarChanged);
    EXPECT_EQ(delegate->calls(), (Calls{"reset", "nightly", "migration", "changes"}));
    EXPECT_EQ(phoneLinesContaining("Default Calendar Changed"), 1u);
    observer->fetchChanges();
    EXPECT_FALSE(observer->hasPendingChanges());

    fake->publishRestriction();
    runUntilIdle();
    post(ZAVDatabaseChangedExternallyNotification);
    EXPECT_FALSE(observer->hasPendingChanges());
    EXPECT_EQ(delegate->calls().size(), 4u);
    EXPECT_EQ(phoneLinesContaining("Ignoring delta sync request as sync coordinator says it is not time."), 1u);
    EXPECT_TRUE(environment->syncCoordinator()->hasDeferredChanges());

    observer->stopObservingChanges();
    post(ZAVTriggerFullSyncTestingNotification);
    EXPECT_EQ(delegate->calls().size(), 4u);
}

TEST_F(ZAVChangeObserverTest, APurgeAsksForAResetOnlyWhenTheNumberMoved)
{
    caughtUp();
    const int64_t before = currentNumber();
    const std::string client = observer->clientName();
    observer->fetchChanges();  // registers the client
    ASSERT_TRUE(KQCalendarStoreTesting::purgeIdleChangeTrackingClient(client));
    post(ZAVChangeLogWasPurged);
    EXPECT_EQ(phoneLinesContaining("Purge didn't seem to affect us."), 1u);
    EXPECT_TRUE(delegate->calls().empty());

    event("E1");
    post(ZAVChangeLogWasPurged);
    EXPECT_EQ(phoneLinesContaining("Looks like we were purged. Full sync coming up."), 1u);
    EXPECT_EQ(delegate->calls(), Calls{"reset"});
    for (int64_t number : {before, currentNumber()})
        EXPECT_EQ(phoneLinesContaining("Registered for change tracking, seqNo: " + std::to_string(number)), 1u);
}

TEST_F(ZAVChangeObserverTest, AnAnswerAfterTheTimeOutChangesNothingReturned)
{
    caughtUp();
    event("E1");
    KQCalendarStoreTesting::delayNextAsynchronousAnswer(ZAVChangeObserverFetchTimeout + 100);
    auto pipe = observer->fetchChanges();
    EXPECT_EQ(phoneLinesContaining("fetchChanges: Timeout out waiting for database to respond."), 1u);
    EXPECT_EQ(phoneLinesContaining("Timed out trying to fetch changes from database."), 1u);
    EXPECT_FALSE(pipe->isTruncated());
    EXPECT_TRUE(pipe->isEffectivelyEmpty());
    EXPECT_FALSE(pipe->completion());

    advance(200);
    EXPECT_EQ(phoneLinesContaining("answer dropped"), 1u);
    EXPECT_FALSE(pipe->completion());
    EXPECT_TRUE(pipe->isEffectivelyEmpty());
    // The same changes come again on the next fetch.
    EXPECT_EQ(drain(observer->fetchChanges()), (std::vector<std::string>{"ics:E1"}));
}

}  // namespace
