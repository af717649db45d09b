// The activity sharing framework: the client's journal and its answers,
// the friend list model, reachability, links and destinations.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSFriendListSectionManager.h"
#include "platform/kits/sharing/KSReachabilityManager.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SharingKitTest : public KQTestEnvironment {};

// Ten operations are sent, two of them with scripted answers, and then the journal and the
// completions are checked separately.
TEST_F(SharingKitTest, EveryClientOperationIsJournalledAndAnswersOnceOnThePickedQueue) {
    auto client = KSClient::initWithHealthStore(nullptr);
    // A queue made just for this test, so a completion arriving on it proves that
    // setCompletionQueue was honoured.
    auto queue = KQQueue::serial("test.answers");
    KSTesting::setCompletionQueue(queue);
    const std::string uuid = KQUUID::random().UUIDString();
    KQErrorRef scriptedError = KQError::make("test", 7);
    // Scripts are matched by the operation's declared name, colons included, not by the C++ method
    // name. Failure and Error differ in that the first reports no success without an error object,
    // and the second carries one.
    KSTesting::scriptAnswer("removeFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Failure});
    KSTesting::scriptAnswer("acceptInviteRequestFromFriendWithUUID:completion:", {.outcome = KSTesting::Outcome::Error, .error = scriptedError});

    // One entry per completion name. The call count catches a completion that runs twice, which
    // the success flag alone would hide.
    struct Seen {
        int calls = 0;
        bool success = false, onQueue = false;
        KQErrorRef error;
    };
    std::map<std::string, Seen> seen;
    auto record = [&](const std::string& name) {
        // The name is captured by value because the returned lambda outlives this call; the other
        // captures are locals of the test, which live until after runUntilIdle.
        return [&, name](bool success, KQErrorRef error) {
            auto& s = seen[name];
            ++s.calls;
            s.success = success;
            s.error = error;
            s.onQueue = queue->isCurrent();
        };
    };
    client->setActivityDataVisibleToFriendWithUUIDCompletion(false, uuid, record("visible"));
    client->setMuteEnabledForFriendWithUUIDCompletion(true, uuid, record("mute"));
    client->removeFriendWithUUIDCompletion(uuid, record("remove"));
    client->acceptInviteRequestFromFriendWithUUIDCompletion(uuid, record("accept"));
    client->ignoreInviteRequestFromFriendWithUUIDCompletion(uuid, record("ignore"));
    client->sendWithdrawInviteRequestToFriendWithUUIDCompletion(uuid, record("withdraw"));
    client->sendCompetitionRequestToFriendWithUUIDCompletion(uuid, record("compete"));
    client->acceptCompetitionRequestFromFriendWithUUIDCompletion(uuid, record("competeAccept"));
    // An empty completion is allowed: the call is still journalled, marked as having none.
    client->ignoreCompetitionRequestFromFriendWithUUIDCompletion(uuid, {});
    client->sendInviteRequestToDestinationCallerIDServiceIdentifierCompletion("a@b.c", "me@x.y", kKSChirvaServiceIdentifier, record("invite"));
    runUntilIdle();

    auto calls = KSTesting::clientCalls();
    // The journal keeps the order of the calls, so the indexes below follow the list above.
    ASSERT_EQ(calls.size(), 10u);
    // Stops one short of the end, because the last call is the invitation and its argument is a
    // destination instead of the UUID.
    for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].argument, uuid) << calls[i].operation;
    // Visibility was set to false and is journalled as "0"; mute was set to true and becomes "1"
    // in the next entry.
    EXPECT_EQ(calls[0].detail, "0");
    EXPECT_EQ(calls[1].detail, "1");
    EXPECT_FALSE(calls[8].hadCompletion);
    EXPECT_EQ(calls[9].argument, "a@b.c");
    // The caller ID and the service are joined by one space.
    EXPECT_EQ(calls[9].detail, std::string("me@x.y ") + kKSChirvaServiceIdentifier);

    // Ten calls but nine names, since one call had no completion. This check comes before
    // seen[...] is used below, as looking up a missing name there would add it.
    EXPECT_EQ(seen.size(), 9u);
    for (const auto& [name, s] : seen) {
        EXPECT_EQ(s.calls, 1) << name;
        EXPECT_TRUE(s.onQueue) << name;
        // Just the two scripted operations fail; the others get the default answer, which is
        // success.
        const bool fails = name == "remove" || name == "accept";
        EXPECT_EQ(s.success, !fails) << name;
    }
    EXPECT_EQ(seen["remove"].error, nullptr);
    // Compares the references, so the very error object that was scripted has to arrive.
    EXPECT_EQ(seen["accept"].error, scriptedError);
}

// Answers are packed into short strings of active, success, and "e" or "-" for an error. Two
// scripts for the same operation are used up in order, one per call.
TEST_F(SharingKitTest, AccountStatusAndMultipleDevicesCarryTheirValues) {
    auto client = KSClient::initWithHealthStore(nullptr);
    KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.value = false});
    // The value is left at its default of true, yet the answer expected below is "00e": an error
    // reports the account as not active.
    KSTesting::scriptAnswer("cirrockAccountStatusWithCompletion:", {.outcome = KSTesting::Outcome::Error});
    KSTesting::scriptAnswer("hasMultipleDevicesSharingDataForSnapshotIndex:completion:", {.value = true, .deferred = true});
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i)
        client->cirrockAccountStatusWithCompletion([&](bool active, bool success, KQErrorRef error) {
            answers.push_back(std::to_string(active) + std::to_string(success) + (error ? "e" : "-"));
        });
    client->hasMultipleDevicesSharingDataForSnapshotIndexWithCompletion(9100, [&](bool many, KQErrorRef) {
        answers.push_back(many ? "many" : "one");
    });
    runUntilIdle();
    // The deferred answer is absent although the run loop has gone idle, so it waits for the
    // release and not for time to pass.
    EXPECT_EQ(answers, (std::vector<std::string>{"01-", "00e"}));
    KSTesting::releaseDeferredAnswers();
    // Releasing just lets the answer go; its completion still has to be delivered by a queue,
    // hence the second run.
    runUntilIdle();
    EXPECT_EQ(answers.back(), "many");
    // The journal holds text, so the snapshot index is compared as a decimal string.
    EXPECT_EQ(KSTesting::clientCalls().back().argument, "9100");
}

// The fetch limit is tested on both sides of its boundary, using virtual time.
TEST_F(SharingKitTest, SectionManagerFindsKnownFriendsAndFetchesOnlyWhenOlder) {
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    auto me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    // The address has capitals and outer spaces on purpose, so that the destinations check below
    // shows it is sanitised.
    auto ann = KSFriend::friendWithValues({.displayName = "Ann", .destinations = {" Ann@Example.com "}});
    KSTesting::setMe(*manager, me);
    KSTesting::setFriends(*manager, {ann});
    EXPECT_EQ(manager->friendWithUUID(ann->UUID()), ann);
    // The user's own record is found by UUID too, although it is not in the friends list.
    EXPECT_EQ(manager->friendWithUUID(me->UUID()), me);
    EXPECT_EQ(manager->friendWithUUID(KQUUID::random()), nullptr);
    // One place is taken, by Ann; the user does not count against the limit.
    EXPECT_EQ(manager->numberOfNewFriendsAllowed(), kKSMaxNumberOfFriends - 1);
    EXPECT_EQ(manager->destinationsOfActiveOrPendingFriends(), (std::set<std::string>{"ann@example.com"}));
    // Setting the user and the friends does not by itself mark the data as initialized; after the
    // fetches below the flag is true.
    EXPECT_FALSE(manager->hasInitializedFriendData());

    std::vector<bool> postedOnMain;
    // Observes this manager alone, and records for each notification whether the handler was
    // running on the main queue.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        kKSFriendListChangedNotificationKey, manager.get(), nullptr,
        [&](const KQNotification&) { postedOnMain.push_back(KQQueue::main()->isCurrent()); });
    // Fetches at once, because no earlier fetch exists to be measured against.
    manager->fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(180);
    advance(180);
    // Exactly 180 seconds have passed, which is not more than 180, so nothing is fetched. One
    // second later the age is 181 and the next call fetches.
    manager->fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(180);
    advance(1);
    manager->fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(180);
    // Posted from a background queue to show that observers are still reached on the main one.
    KQQueue::global()->async([&] { KSTesting::postFriendListChanged(*manager); });
    runUntilIdle();
    // The handler refers to a local vector, so it is removed before the test's locals go away.
    KQNotificationCenter::defaultCenter().removeObserver(token);

    auto fetches = KSTesting::fetches(*manager);
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_DOUBLE_EQ(fetches[1].timeIntervalSinceReferenceDate() - fetches[0].timeIntervalSinceReferenceDate(), 181);
    EXPECT_TRUE(manager->hasInitializedFriendData());
    // Three notifications: one for each of the two fetches and one for the background post.
    EXPECT_EQ(postedOnMain, (std::vector<bool>{true, true, true}));
}

// No user record is set at first, which covers the modes' default before the wheelchair case.
TEST_F(SharingKitTest, SectionsCountPendingRequestsAndModesFollowWheelchairUse) {
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    auto one = KSFriend::friendWithValues({.displayName = "B"});
    auto two = KSFriend::friendWithValues({.displayName = "A"});
    KSTesting::setSection(*manager, "invitingMe", KSTesting::makeSection({.rows = {{one, nullptr}}}));
    KSTesting::setSection(*manager, "requestingMeToCompete", KSTesting::makeSection({.rows = {{two, nullptr}, {one, nullptr}}}));
    // One invitation and two competition requests make 3. Friend B is in both sections and counts
    // twice, since rows are counted and not people.
    EXPECT_EQ(manager->totalNumberOfPendingRequests(), 3u);
    // A section that was never set comes back as an empty section and not as null, so callers can
    // ask for its rows directly.
    EXPECT_TRUE(manager->sectionForFriendsHidingDataFromMe()->rows().empty());

    // The rows are given as B, A, so finding A first below proves that the default context sorts
    // them by name.
    KSTesting::setDaySections(*manager, {KSTesting::makeSection({.rows = {{one, nullptr}, {two, nullptr}}})});
    auto context = KSFriendListDisplayContext::init();
    auto sections = manager->sectionsForDisplayContext(*context);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0]->rows()[0]->friendRecord(), two);

    auto modes = [&] {
        std::vector<int64_t> list;
        // Collects the modes in the order the block receives them, because that order is part of
        // what is checked.
        manager->enumerateValidDisplayModesForFilterUsingBlock(0, [&](int64_t m) { list.push_back(m); });
        return list;
    };
    // Without a user record the steps mode, 3, is offered.
    EXPECT_EQ(modes(), (std::vector<int64_t>{0, 1, 2, 3, 4}));
    KSTesting::setMe(*manager, KSFriend::friendWithValues(
                                   {.isMe = true, .snapshots = {{5, _XJFitnessFriendActivitySnapshot::snapshotWithValues({.snapshotIndex = 5, .wheelchairUse = 2})}}}));
    // The wheelchair setting comes from the user's own snapshot. Mode 5 takes the place of 3, so
    // the list keeps its length and workouts stay last.
    EXPECT_EQ(modes(), (std::vector<int64_t>{0, 1, 2, 5, 4}));
}

// A plain byte comparison would give Bo, Zoë, anna, Émile: capitals before small letters and
// accented letters last. The expected order ignores case and files É next to E.
TEST_F(SharingKitTest, ByNameFriendsStandInTheOrderOfTheUsersLanguage) {
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    KSTesting::SectionFixture day;
    // The names are written as UTF-8 bytes, so the test does not depend on the source file's
    // encoding.
    for (const char* name : {"Zo\xC3\xAB", "\xC3\x89mile", "anna", "Bo"}) day.rows.emplace_back(KSFriend::friendWithValues({.displayName = name}), nullptr);
    KSTesting::setDaySections(*manager, {KSTesting::makeSection(day)});
    const auto sections = manager->sectionsForDisplayContext(*KSFriendListDisplayContext::init());
    ASSERT_EQ(sections.size(), 1u);
    std::vector<std::string> names;
    for (const auto& row : sections[0]->rows()) names.push_back(row->friendRecord()->displayName());
    EXPECT_EQ(names, (std::vector<std::string>{"anna", "Bo", "\xC3\x89mile", "Zo\xC3\xAB"}));
}

// Covers the whole path of a query: the shared manager, a scripted and an unscripted destination,
// the queue and the count of open queries.
TEST_F(SharingKitTest, ReachabilityUpdatesOnTheManagersQueueThenCompletesOnce) {
    auto manager = KSReachabilityManager::sharedInstanceForServiceIdentifier(kKSNimbrelServiceIdentifier);
    // The same service gives back the same object, and another service a different one with its
    // own queue and count.
    EXPECT_EQ(manager, KSReachabilityManager::sharedInstanceForServiceIdentifier(kKSNimbrelServiceIdentifier));
    EXPECT_NE(manager, KSReachabilityManager::sharedInstanceForServiceIdentifier(kKSChirvaServiceIdentifier));
    // Scripted before the query, because answers are read when the query is asked and not when its
    // updates run.
    KSTesting::setReachability(kKSNimbrelServiceIdentifier, "a@b.c", true);
    std::map<std::string, int64_t> statuses;
    int updates = 0, completions = 0;
    bool allOnQueue = true;
    manager->queryDestinationsUpdateHandlerCompletionHandler(
        {"a@b.c", "+15550001"},
        [&](const std::map<std::string, int64_t>& batch) {
            // The handlers change locals without a lock; the manager's serial queue runs them one
            // after another, and the test reads the results after runUntilIdle.
            ++updates;
            allOnQueue = allOnQueue && manager->queue()->isCurrent();
            statuses.insert(batch.begin(), batch.end());
        },
        [&] {
            ++completions;
            allOnQueue = allOnQueue && manager->queue()->isCurrent();
        });
    // Read before the queue is run: the query is counted by the call itself.
    EXPECT_EQ(manager->numberOfScheduledQueries(), 1);
    runUntilIdle();
    // Two destinations mean two updates, as batching per destination is the default.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(allOnQueue);
    // The number without a scripted answer is reported as 0 and is not left out.
    EXPECT_EQ(statuses, (std::map<std::string, int64_t>{{"+15550001", 0}, {"a@b.c", 1}}));
    EXPECT_EQ(manager->numberOfScheduledQueries(), 0);
}

// Builds links from a date and a UUID, reads them back, and then checks that strict parsing gives
// nothing for near misses.
TEST_F(SharingKitTest, LinksRoundTripAndMalformedOnesGiveNil) {
    const KQUUID uuid = KQUUID::random();
    const KQDate day = KQDate::now();
    auto link = KSActivityAppLaunchURLString(kKSKinloopHostFriendDetail, day, uuid);
    ASSERT_TRUE(link);
    EXPECT_EQ(KSFriendUUIDFromActivityAppLaunchURL(*link), uuid);
    auto date = KSDateFromActivityAppLaunchURL(*link);
    ASSERT_TRUE(date);
    // The date survives as a calendar day and not as an instant, so rebuilding a link from the
    // parsed date gives the same day. The literal date relies on the test clock standing on that
    // day. Without a UUID the link has no friend parameter.
    EXPECT_EQ(KSActivityAppLaunchURLString(kKSKinloopHostMe, *date), std::string(kKSKinloopScheme) + "://me?date=2026-01-01");

    const std::string u = uuid.UUIDString();
    const std::string scheme = kKSKinloopScheme;
    // Each link breaks one rule: a day that does not exist, a month of one digit, escaped format
    // placeholders, a trailing character, the date given twice, another scheme, an unknown host,
    // an extra path, and text that is no link.
    for (const std::string& bad : std::vector<std::string>{scheme + "://friend?date=2026-02-30&friend=" + u, scheme + "://friend?date=2026-1-01",
                                  scheme + "://friend?date=%25@%25@%25n", scheme + "://friend?date=2026-01-01x",
                                  scheme + "://friend?date=2026-01-01&date=2026-01-02", std::string("other://friend?date=2026-01-01"),
                                  scheme + "://elsewhere?date=2026-01-01", scheme + "://me/../../x?date=2026-01-01", std::string("not a url")})
        EXPECT_FALSE(KSDateFromActivityAppLaunchURL(bad)) << bad;
    // The UUID is one character short, one too long, of the right length but not hexadecimal, and
    // missing. The valid dates in the first and last links do not help.
    for (const std::string& bad : std::vector<std::string>{scheme + "://friend?date=2026-01-01&friend=" + u.substr(1), scheme + "://friend?friend=" + u + "0",
                                  scheme + "://friend?friend=" + std::string(36, 'z'), scheme + "://friend?date=2026-01-01"})
        EXPECT_FALSE(KSFriendUUIDFromActivityAppLaunchURL(bad)) << bad;
}

TEST_F(SharingKitTest, DestinationsSanitiseAndSnapshotsCarryGoalsForward) {
    // Mail addresses are trimmed and put in lower case. Phone numbers lose spaces, brackets and
    // hyphens but keep a leading plus, and one without a plus gets no country code added. Empty
    // input stays empty.
    struct { const char* in; const char* out; } cases[] = {
        {" Ann@Example.COM ", "ann@example.com"}, {"+1 (555) 000-1234", "+15550001234"}, {"555 0001", "5550001"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(KSContactSanitizedDestination(c.in), c.out) << c.in;

    XJActivitySummary::Values values;
    // Both an amount and a goal are set, so that the end of the test can tell which of the two is
    // carried forward.
    values.activeEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 300);
    values.activeEnergyBurnedGoal = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), 400);
    auto snapshot = _XJFitnessFriendActivitySnapshot::snapshotWithValues(
        {.snapshotIndex = 10, .activitySummary = XJActivitySummary::activitySummaryWithValues(values)});
    auto record = KSFriend::friendWithValues({.snapshots = {{10, snapshot}}});
    // A day with its own snapshot gets that very object back, not a copy.
    EXPECT_EQ(record->snapshotWithGoalsCarriedForwardForSnapshotIndex(10), snapshot);
    // Day 9 comes before the friend's first snapshot, and goals are carried forward, never
    // backward, so there is nothing to return.
    EXPECT_EQ(record->snapshotWithGoalsCarriedForwardForSnapshotIndex(9), nullptr);
    // Day 12 has no snapshot, so one is made from the snapshot of day 10 and given the index that
    // was asked for.
    auto carried = record->snapshotWithGoalsCarriedForwardForSnapshotIndex(12);
    ASSERT_TRUE(carried);
    EXPECT_TRUE(carried->hasCarriedForwardGoals());
    EXPECT_EQ(carried->snapshotIndex(), 12);
    // The goal of 400 still holds on the later day, but the 300 burned belongs to day 10 and has
    // to be absent, not zero.
    EXPECT_EQ(carried->activitySummary()->values().activeEnergyBurnedGoal, values.activeEnergyBurnedGoal);
    EXPECT_EQ(carried->activitySummary()->values().activeEnergyBurned, nullptr);
}

}  // namespace
