/*
 * Checks how changes to the calendar store are logged, numbered and announced. The tests write by
 * seeding rows through KQCalendarStoreTesting or by saving through a store, and each logged change
 * takes the next sequence number. A named client registers and gets the current number as its
 * token, later fetches what changed after that token, and marks numbers as consumed so that the
 * log can shrink. The tokens in the expectations count the earlier writes of the same test, so
 * adding, dropping or reordering a write shifts them. Replies and in-process notifications arrive
 * while runUntilIdle drains the queues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/notify/KQKelpraTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

struct Answer {
    bool truncated = false;
    // Starts at -1 because 0 is a real token, the one a client gets from an empty log. A default
    // Answer therefore cannot pass for a reply.
    int64_t current = -1;
    KQCalendarObjectIDs inserted, updated, deleted;
    // Has to be worked out inside the handler, as it tells which queue is running at that moment.
    bool onStoreQueue = false;
};

class CalendarChangeTrackingTest : public KQTestEnvironment {
protected:
    // Marks and purging go by this client name, so two stores that are to count as separate
    // clients need different names.
    static std::shared_ptr<KQCalendarStore> open(const std::string& client)
    {
        return KQCalendarStore::initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
            4, "", KQChangeTrackingClient::clientWithCustomClientIdentifier(client), false);
    }

    // Turns the asynchronous fetch into a return value. The handler writes to a local by
    // reference, so the queues must be drained before this returns. The checks on either side of
    // the drain hold the handler to answering exactly once and not from inside the call.
    Answer fetch(const std::shared_ptr<KQCalendarStore>& store, int64_t token)
    {
        std::optional<Answer> answer;
        store->fetchChangedObjectIDsSinceTokenResultHandler(
            token, [&answer, queue = store->queue()](bool truncated, int64_t current, const KQCalendarObjectIDs& inserted,
                                                     const KQCalendarObjectIDs& updated, const KQCalendarObjectIDs& deleted) {
                EXPECT_FALSE(answer.has_value()) << "answered twice";
                answer = Answer{truncated, current, inserted, updated, deleted, queue->isCurrent()};
            });
        EXPECT_FALSE(answer.has_value()) << "answered on the caller's stack";
        runUntilIdle();
        EXPECT_TRUE(answer.has_value());
        // A missing reply has already failed the check above; the default keeps that from also
        // reading an empty optional.
        return answer.value_or(Answer{});
    }

    // Compares by isEqual, because the ID from seeding and the one in a reply need not be the same
    // object.
    static bool contains(const KQCalendarObjectIDs& ids, const KQCalendarObjectIDRef& id)
    {
        return std::any_of(ids.begin(), ids.end(), [&id](auto& each) { return each->isEqual(*id); });
    }
};

TEST_F(CalendarChangeTrackingTest, FetchListsEachObjectOnceByWhatHappenedSinceTheToken)
{
    auto observer = open("observer");
    auto sourceID = KQCalendarStoreTesting::seedSource({});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {});
    auto keptID = KQCalendarStoreTesting::seedEvent(calendarID, {{"title", "kept"}});
    auto changedID = KQCalendarStoreTesting::seedEvent(calendarID, {{"title", "old"}});
    auto goneID = KQCalendarStoreTesting::seedEvent(calendarID, {});
    // Five rows were seeded and logged one by one: source 1, calendar 2, events 3 to 5. The token
    // is the last of these numbers, so none of the seeds shows up in the fetch below.
    const int64_t token = observer->registerForDetailedChangeTracking(nullptr);
    EXPECT_EQ(token, 5);

    auto writer = open("writer");
    auto changed = writer->objectWithObjectIDAs<KQCalendarEvent>(changedID);
    changed->setTitle("new");
    ASSERT_TRUE(writer->saveCalendarItemCommitError(changed, true, nullptr));
    ASSERT_TRUE(writer->removeCalendarItemCommitError(writer->objectWithObjectIDAs<KQCalendarItem>(goneID), true, nullptr));
    // An insert followed by an edit within the span has to come back as an insert alone. The
    // update and the removal above took 6 and 7, this seed takes 8 and the edit 9.
    auto freshID = KQCalendarStoreTesting::seedReminder(calendarID, {});
    auto fresh = writer->objectWithObjectIDAs<KQCalendarItem>(freshID);
    fresh->setTitle("edited after insert");
    ASSERT_TRUE(writer->saveCalendarItemCommitError(fresh, true, nullptr));
    auto brief = KQCalendarStoreTesting::seedEvent(calendarID, {});
    ASSERT_TRUE(writer->removeCalendarItemCommitError(writer->objectWithObjectIDAs<KQCalendarItem>(brief), true, nullptr));

    const Answer answer = fetch(observer, token);
    EXPECT_TRUE(answer.onStoreQueue);
    EXPECT_FALSE(answer.truncated);
    // The short-lived event took 10 and 11. It appears in no list, yet its two entries still count
    // towards the current number.
    EXPECT_EQ(answer.current, 11);
    ASSERT_EQ(answer.inserted.size(), 1u);
    EXPECT_TRUE(answer.inserted[0]->isEqual(*freshID));
    EXPECT_EQ(answer.inserted[0]->entityType(), 3);
    ASSERT_EQ(answer.updated.size(), 1u);
    EXPECT_TRUE(answer.updated[0]->isEqual(*changedID));
    ASSERT_EQ(answer.deleted.size(), 1u);  // the one made and removed inside the span is left out
    EXPECT_TRUE(answer.deleted[0]->isEqual(*goneID));
    EXPECT_FALSE(contains(answer.updated, keptID));

    // The number from one reply serves as the token for the next fetch. Nothing lies after 11, so
    // the lists are empty and the number stays.
    const Answer none = fetch(observer, answer.current);
    EXPECT_EQ(none.current, 11);
    EXPECT_TRUE(none.inserted.empty() && none.updated.empty() && none.deleted.empty());
}

TEST_F(CalendarChangeTrackingTest, ConsumedMarksShrinkTheLogAndOlderTokensAnswerTruncated)
{
    auto first = open("first");
    auto second = open("second");
    // Registering before the seeds puts both marks at 0, so each client holds on to all three
    // entries made below.
    EXPECT_EQ(first->registerForDetailedChangeTracking(nullptr), 0);
    EXPECT_EQ(second->registerForDetailedChangeTracking(nullptr), 0);
    auto sourceID = KQCalendarStoreTesting::seedSource({});
    KQCalendarStoreTesting::seedCalendar(sourceID, {});
    KQCalendarStoreTesting::seedCalendar(sourceID, {});
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), 3u);

    first->markChangedObjectIDsConsumedUpToToken(3);
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), 3u);  // the second client still needs it
    // The log is cut at the lowest mark of its clients. That is now min(3, 2) = 2, so entries 1
    // and 2 go and entry 3 stays.
    second->markChangedObjectIDsConsumedUpToToken(2);
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), 1u);
    first->markChangedObjectIDsConsumedUpToToken(1);  // marks never move back

    // A token can be answered while the entries after it are still there. Token 1 would need entry
    // 2, which is gone, so it is truncated; token 2 needs just entry 3 and lists one insert; token
    // 3 needs nothing. A truncated reply lists no inserts but still gives the current number, from
    // which a client can go on.
    struct Case {
        int64_t token;
        bool truncated;
        size_t inserted;
    } cases[] = {{0, true, 0}, {1, true, 0}, {2, false, 1}, {3, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const Answer answer = fetch(second, c.token);
        EXPECT_EQ(answer.truncated, c.truncated);
        EXPECT_EQ(answer.current, 3);
        EXPECT_EQ(answer.inserted.size(), c.inserted);
    }

    // This trim pays no heed to the marks: the second client stands at 2, yet entry 3 goes. Token
    // 2 becomes truncated, while token 3 has nothing after it to lose.
    KQCalendarStoreTesting::trimChangeLogThroughSequenceNumber(3);
    EXPECT_TRUE(fetch(first, 2).truncated);
    EXPECT_FALSE(fetch(first, 3).truncated);
}

TEST_F(CalendarChangeTrackingTest, PurgingAnIdleClientAnnouncesItAndFreesTheLog)
{
    auto active = open("active");
    auto idle = open("idle");
    active->registerForDetailedChangeTracking(nullptr);
    idle->registerForDetailedChangeTracking(nullptr);
    KQCalendarStoreTesting::seedSource({});
    active->markChangedObjectIDsConsumedUpToToken(1);
    // The idle client still stands at 0, which holds the entry although the active one is done
    // with it.
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), 1u);

    KQKelpraTesting::clearPostedNames();
    EXPECT_FALSE(KQCalendarStoreTesting::purgeIdleChangeTrackingClient("unknown"));
    EXPECT_TRUE(KQKelpraTesting::postedNames().empty());
    EXPECT_TRUE(KQCalendarStoreTesting::purgeIdleChangeTrackingClient("idle"));
    EXPECT_EQ(KQKelpraTesting::postedNames(),
              std::vector<std::string>{"CalDatabaseIdleChangeTrackingClientWasPurgedNotification"});
    EXPECT_EQ(KQCalendarStoreTesting::changeTrackingClients(), std::vector<std::string>{"active"});
    // With the idle client gone, the lowest mark is the active client's 1, and that frees the one
    // entry.
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), 0u);
    EXPECT_TRUE(fetch(idle, 0).truncated);
    // Registering again starts from now.
    EXPECT_EQ(idle->registerForDetailedChangeTracking(nullptr), 1);

    KQErrorRef error;
    // A store opened without a client identifier has no name to keep a mark under. Registration
    // answers -1, which cannot be mistaken for a token, and fills in the error.
    auto anonymous = KQCalendarStore::init();
    EXPECT_EQ(anonymous->registerForDetailedChangeTracking(&error), -1);
    EXPECT_NE(error, nullptr);
}

TEST_F(CalendarChangeTrackingTest, EveryCommitIsAnnouncedInProcessAndSystemWide)
{
    auto observer = open("observer");
    const int64_t token = observer->registerForDetailedChangeTracking(nullptr);
    std::vector<int64_t> sequences;
    // The block is delivered on the main queue and holds the vector by reference. It has to be
    // unregistered before the vector goes out of scope, which the last line of the test does.
    auto registration = KQNotificationCenter::defaultCenter().addObserverForName(
        KQCalendarStoreChangedNotification, nullptr, KQQueue::main(),
        [&sequences](const KQNotification& note) { sequences.push_back(note.userInfo.get("sequenceNumber").integerValue()); });
    KQKelpraTesting::clearPostedNames();

    // A second store object over the same file, as another process would hold.
    auto elsewhere = open("elsewhere");
    auto source = KQCalendarSource::sourceWithEventStore(elsewhere);
    ASSERT_TRUE(elsewhere->saveSourceCommitError(source, true, nullptr));
    ASSERT_TRUE(elsewhere->commit(nullptr));  // nothing pending: no entry, no announcement
    runUntilIdle();

    EXPECT_EQ(sequences, std::vector<int64_t>{1});
    EXPECT_EQ(KQKelpraTesting::postedNames(), std::vector<std::string>{"_CalDatabaseChangedNotification"});
    // Yet another store finds the source, so the save reached the shared data and did not stay
    // with the store that made it.
    EXPECT_NE(open("fresh")->sourceWithIdentifier(*source->sourceIdentifier()), nullptr);
    const Answer answer = fetch(observer, token);
    ASSERT_EQ(answer.inserted.size(), 1u);
    EXPECT_TRUE(answer.inserted[0]->isEqual(*source->objectID()));
    KQNotificationCenter::defaultCenter().removeObserver(registration);
}

TEST_F(CalendarChangeTrackingTest, MultiSaveIsBracketedByItsNotifications)
{
    auto sourceID = KQCalendarStoreTesting::seedSource({});
    KQKelpraTesting::clearPostedNames();
    EXPECT_TRUE(KQCalendarStoreTesting::runMultiSave([&sourceID](const std::shared_ptr<KQCalendarStore>& store) {
        for (int i = 0; i < 3; ++i) {
            auto calendar = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store);
            calendar->setSource(store->objectWithObjectIDAs<KQCalendarSource>(sourceID));
            // Passing false leaves each calendar pending, so the three are stored together. That
            // gives one change announcement between the two bracketing names, and one journal
            // entry with three inserts. A failed ASSERT here leaves the block, not the test.
            ASSERT_TRUE(store->saveCalendarCommitError(calendar, false, nullptr));
        }
    }));
    EXPECT_EQ(KQKelpraTesting::postedNames(),
              (std::vector<std::string>{"CalSyncClientBeginningMultiSave", "_CalDatabaseChangedNotification",
                                        "CalSyncClientFinishedMultiSave"}));
    EXPECT_EQ(KQCalendarStoreTesting::commitJournal().back().inserted.size(), 3u);
}

}  // namespace
