/*
 * Checks the call history from the stored calls up to the rows a controller shows: coalescing,
 * unread counts, option bits, predicates and the seed file. Calls enter through the telephony test
 * face or a seed written under the test root, and a controller turns them into rows, newest first.
 * Commands such as marking read or deleting are asynchronous, so tests call runUntilIdle() before
 * checking their effect. Observers in the main fixture read the controller during a post, which
 * proves that its state changes before it is announced.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Builds one stored call from a telephone number. Tests pass a different minutesAgo for each call,
// because the order of the rows follows from the dates.
QYRecentCallRef call(const std::string& id, const std::string& caller, double minutesAgo, uint32_t status,
                     QYMediaType media = QYMediaType::Audio) {
    auto c = QYRecentCall::init();
    c->setUniqueId(id);
    c->setCallerId(caller);
    c->setHandleType(WXHandleType::PhoneNumber);
    // The base is 43200 seconds, or 12 hours, after the environment's start time. A minutesAgo of
    // 10 takes 600 seconds off it, and 24 * 60 takes off a full day, which puts that call on the
    // day before.
    c->setDate(KQDate::dateWithTimeIntervalSinceReferenceDate(KQTestEnvironment::kStartWallTime + 43200 - minutesAgo * 60));
    c->setCallStatus(status);
    c->setMediaType(media);
    // Only a call with the missed bit starts out unread, so the unread counts below are counts of
    // missed calls.
    c->setRead(!(status & kQYCallStatusMissed));
    return c;
}

// Holds a collapsing controller that shows all calls, and counts its two kinds of post. The AtPost
// fields keep what the sender answered while the post was being delivered, not what it answers
// later.
class CallHistoryTest : public KQTestEnvironment {
protected:
    WXCallHistoryControllerRef history;
    int recentsPosts = 0, unreadPosts = 0;
    uint64_t unreadAtPost = 0;
    size_t rowsAtPost = 0;
    KQObserverToken recentsToken, unreadToken;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        history = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::Collapsing, WXCallHistoryControllerOptionsAllCalls);
        auto& center = KQNotificationCenter::defaultCenter();
        // Passing history.get() as the sender limits the count to this controller, so others made
        // inside a test don't add to it.
        recentsToken = center.addObserverForName(WXCallHistoryControllerRecentCallsDidChangeNotification, history.get(),
                                                 nullptr, [this](const KQNotification& n) {
                                                     ++recentsPosts;
                                                     auto sender = std::static_pointer_cast<const WXCallHistoryController>(
                                                         n.strongObject());
                                                     rowsAtPost = sender->recentCalls()->size();
                                                 });
        unreadToken = center.addObserverForName(WXCallHistoryControllerUnreadCallCountDidChangeNotification,
                                                history.get(), nullptr, [this](const KQNotification& n) {
                                                    ++unreadPosts;
                                                    unreadAtPost = std::static_pointer_cast<const WXCallHistoryController>(
                                                                       n.strongObject())
                                                                       ->unreadCallCount();
                                                });
    }
    void TearDown() override {
        // The observers capture this, so they are removed while the fixture is still whole and
        // before the base class tears down.
        KQNotificationCenter::defaultCenter().removeObserver(recentsToken);
        KQNotificationCenter::defaultCenter().removeObserver(unreadToken);
        KQTestEnvironment::TearDown();
    }
    std::vector<std::string> rowIds() {
        std::vector<std::string> ids;
        for (const auto& r : *history->recentCalls()) ids.push_back(r->uniqueId());
        return ids;
    }
};

TEST_F(CallHistoryTest, RowsCoalesceNewestFirstAndAreNeverNone) {
    ASSERT_TRUE(history->recentCalls());
    EXPECT_TRUE(history->recentCalls()->empty());
    // Added out of date order, and with one number written in another format, so that neither the
    // order nor the grouping can come from the input as given.
    WXTelephonyTesting::addRecentCalls({
        call("old", "6505550100", 30, kQYCallStatusMissed),
        call("new", "(650) 555-0100", 10, kQYCallStatusMissed),
        call("mid", "6505550100", 20, kQYCallStatusMissed),
        call("out", "6505550100", 5, kQYCallStatusConnectedOutgoing),
        call("video", "6505550100", 1, kQYCallStatusConnectedOutgoing, QYMediaType::Video),
        call("yesterday", "6505550100", 24 * 60, kQYCallStatusMissed),
    });
    // Six calls make four rows. "new", "mid" and "old" are missed calls of one number on one day
    // and share a row under the newest id. "out" stays apart by its status, "video" differs from
    // "out" by its media type, and "yesterday" by its day.
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"video", "out", "new", "yesterday"}));
    auto missed = history->recentCalls()->at(2);
    EXPECT_EQ(missed->numberOfOccurrences(), 3u);
    // Occurrences also run newest first: "new", "mid", "old", so index 2 is the oldest.
    EXPECT_EQ(missed->callOccurrences()[2].get(kQYCallOccurrenceUniqueIdKey).stringValue(), "old");
    EXPECT_FALSE(missed->read());
    // Counts calls rather than rows: three in the collapsed row and one from yesterday.
    EXPECT_EQ(history->unreadCallCount(), 4u);

    auto none = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
    EXPECT_EQ(none->recentCalls()->size(), 6u);
}

TEST_F(CallHistoryTest, EachChangeIsANewArrayPostedAfterTheChange) {
    WXTelephonyTesting::addRecentCalls({call("a", "6505550100", 10, kQYCallStatusMissed)});
    runUntilIdle();
    EXPECT_EQ(recentsPosts, 1);
    EXPECT_EQ(unreadPosts, 1);
    EXPECT_EQ(unreadAtPost, 1u);
    // Kept to show later that a change makes a new array and leaves this one, with its unread row,
    // as it was.
    auto before = history->recentCalls();

    history->markRecentCallsAsRead();
    EXPECT_EQ(history->unreadCallCount(), 1u) << "commands are asynchronous";
    runUntilIdle();
    EXPECT_EQ(recentsPosts, 2);
    EXPECT_EQ(unreadPosts, 2);
    EXPECT_EQ(unreadAtPost, 0u) << "the sender already answers the new count";
    EXPECT_NE(history->recentCalls(), before);
    EXPECT_FALSE(before->at(0)->read()) << "handed-out rows are values";

    // Nothing is left to mark, yet the recents post still comes. The unread post depends on the
    // count, which goes from 0 to 0.
    history->markRecentCallsAsRead();
    runUntilIdle();
    EXPECT_EQ(recentsPosts, 3);
    EXPECT_EQ(unreadPosts, 2) << "no unread post without a count change";
    WXTelephonyTesting::postHistoryChanged(true);
    runUntilIdle();
    EXPECT_EQ(unreadPosts, 3) << "the test face can force it";

    history->deleteRecentCalls({history->recentCalls()->at(0)});
    runUntilIdle();
    // Taken inside the observer, so the sender already had its empty list when it posted.
    EXPECT_EQ(rowsAtPost, 0u);
    EXPECT_TRUE(history->recentCalls()->empty());
}

TEST_F(CallHistoryTest, MarkAudioReadLeavesVideoCallsUnread) {
    WXTelephonyTesting::addRecentCalls({call("audio", "6505550100", 10, kQYCallStatusMissed),
                                        call("video", "6505550101", 5, kQYCallStatusMissed, QYMediaType::Video)});
    history->markRecentAudioCallsAsRead();
    runUntilIdle();
    EXPECT_EQ(history->unreadCallCount(), 1u);
    // The video call is newer, 5 minutes against 10, so it is row 0 and the audio call is row 1.
    EXPECT_FALSE(history->recentCalls()->at(0)->read());
    EXPECT_TRUE(history->recentCalls()->at(1)->read());
}

TEST_F(CallHistoryTest, DeletingARowDeletesEveryCallItStandsFor) {
    WXTelephonyTesting::addRecentCalls({call("a", "6505550100", 10, kQYCallStatusMissed),
                                        call("b", "6505550100", 9, kQYCallStatusMissed),
                                        call("c", "6505550199", 8, kQYCallStatusMissed)});
    ASSERT_EQ(history->recentCalls()->size(), 2u);
    // "c" is the newest and takes row 0, so row 1 stands for both "b" and "a". One row is passed
    // in and two stored calls go.
    history->deleteRecentCalls({history->recentCalls()->at(1)});
    runUntilIdle();
    // Looks at the store, not at the rows, to show that the calls themselves were deleted.
    ASSERT_EQ(WXTelephonyTesting::storedCalls().size(), 1u);
    EXPECT_EQ(WXTelephonyTesting::storedCalls()[0]->uniqueId(), "c");
    history->deleteAllRecentCalls();
    runUntilIdle();
    EXPECT_TRUE(history->recentCalls()->empty());
}

TEST_F(CallHistoryTest, EachOptionBitShowsOneKindOfCall) {
    auto ocutelAudio = call("oa", "a@example.com", 4, kQYCallStatusConnectedOutgoing);
    ocutelAudio->setServiceProvider(kQYServiceProviderOcutel);
    auto ocutelVideo = call("ov", "v@example.com", 3, kQYCallStatusConnectedOutgoing, QYMediaType::Video);
    ocutelVideo->setServiceProvider(kQYServiceProviderOcutel);
    auto other = call("x", "6505550142", 1, kQYCallStatusConnectedOutgoing);
    other->setServiceProvider(kQYServiceProviderCuplink);
    // One call for each kind, 1 to 4 minutes old, which gives the order x, t, ov, oa. "t" is left
    // with the provider it was made with and counts as telephony.
    WXTelephonyTesting::addRecentCalls(
        {ocutelAudio, ocutelVideo, call("t", "6505550100", 2, kQYCallStatusConnectedOutgoing), other});
    struct Case {
        uint64_t options;
        std::vector<std::string> rows;
    };
    // A single bit must show exactly its own call. The last case clears one bit from the full set
    // and must lose only "oa", so the bits work independently.
    for (const auto& c : std::vector<Case>{
             {WXCallHistoryControllerOptionsAllCalls, {"x", "t", "ov", "oa"}},
             {WXCallHistoryControllerOptionsNone, {}},
             {WXCallHistoryControllerOptionsOcutelAudioCalls, {"oa"}},
             {WXCallHistoryControllerOptionsOcutelVideoCalls, {"ov"}},
             {WXCallHistoryControllerOptionsTelephonyCalls, {"t"}},
             {WXCallHistoryControllerOptionsOtherProviderCalls, {"x"}},
             {WXCallHistoryControllerOptionsAllCalls & ~WXCallHistoryControllerOptionsOcutelAudioCalls, {"x", "t", "ov"}},
         }) {
        auto filtered =
            WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, c.options);
        std::vector<std::string> ids;
        for (const auto& row : *filtered->recentCalls()) ids.push_back(row->uniqueId());
        EXPECT_EQ(ids, c.rows) << "options " << c.options;
    }
    // A change of options counts from the next rebuild.
    auto changing = WXCallHistoryController::initWithCoalescingStrategyOptions(
        WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsTelephonyCalls);
    changing->setOptions(WXCallHistoryControllerOptionsOtherProviderCalls);
    // The added call causes the rebuild that applies the new options. It is a telephony call,
    // which those options leave out, so "x" alone remains although the controller began with
    // telephony calls.
    WXTelephonyTesting::addRecentCalls({call("t2", "6505550101", 0, kQYCallStatusConnectedOutgoing)});
    runUntilIdle();
    ASSERT_EQ(changing->recentCalls()->size(), 1u);
    EXPECT_EQ(changing->recentCalls()->at(0)->uniqueId(), "x");
}

TEST_F(CallHistoryTest, StatusBitsAndPredicateRenderings) {
    EXPECT_EQ(kQYCallStatusConnected, kQYCallStatusConnectedIncoming | kQYCallStatusConnectedOutgoing);
    EXPECT_EQ(kQYCallStatusAllButMissed & kQYCallStatusMissed, 0u);
    // Together with the check above, this pins the mask from both sides: it holds each of these
    // bits and not the missed one.
    for (uint32_t bit : {kQYCallStatusConnectedIncoming, kQYCallStatusConnectedOutgoing, kQYCallStatusCancelled,
                         kQYCallStatusAnsweredElsewhere, kQYCallStatusUnknown})
        EXPECT_EQ(kQYCallStatusAllButMissed & bit, bit);

    auto c = call("x", "6505550100", 1, kQYCallStatusMissed, QYMediaType::Video);
    EXPECT_EQ(QYPredicate::predicateForRecentCallsMatchingRead(false).predicateFormat(), "(read == 0)");
    EXPECT_TRUE(QYPredicate::predicateForRecentCallsMatchingRead(false).evaluateWithObject(*c));
    EXPECT_EQ(QYPredicate::predicateForRecentCallsMatchingCallStatus(kQYCallStatusMissed).predicateFormat(),
              "(callStatus == 4)");
    // Media type 2 is video, the type given to this call.
    EXPECT_TRUE(QYPredicate::predicateForRecentCallsMatchingAnyMediaTypes({2}).evaluateWithObject(*c));
    EXPECT_FALSE(QYPredicate::predicateForRecentCallsMatchingServiceProviders({kQYServiceProviderOcutel})
                     .evaluateWithObject(*c));
    EXPECT_EQ(QYPredicate::predicateForRecentCallsMatchingServiceProvider("p").predicateFormat(),
              "(serviceProvider == p)");
    // A list is rendered over several lines with four spaces before each element, and a single
    // value with ==. The comparison is exact, so a change of spacing fails here.
    EXPECT_EQ(QYPredicate::predicateForRecentCallsMatchingAnyMediaTypes({1, 2}).predicateFormat(),
              "(mediaType IN (\n    1,\n    2\n))");
    EXPECT_EQ(QYPredicate::predicateForRecentCallsMatchingServiceProviders({"p", "q"}).predicateFormat(),
              "(serviceProvider IN (\n    p,\n    q\n))");
    // Zero is the reference date, the start of 2001 in UTC, which the call built above comes
    // after.
    EXPECT_EQ(QYPredicate::predicateForRecentCallsGreaterThanDate(KQDate(0)).predicateFormat(),
              "(date > 2001-01-01 00:00:00 +0000)");
    EXPECT_TRUE(QYPredicate::predicateForRecentCallsGreaterThanDate(KQDate(0)).evaluateWithObject(*c));
    // The filter drops a call only when it is both audio and of that provider. This one is video,
    // so it passes.
    EXPECT_TRUE(QYPredicate::predicateForFilteringOutOcutelAudioCalls().evaluateWithObject(*c));
    EXPECT_EQ(QYPredicate::predicateForFilteringOutOcutelAudioCalls().predicateFormat(),
              std::string("!(mediaType == 1 && serviceProvider == ") + kQYServiceProviderOcutel + ")");
}

class SeededHistoryTest : public KQTestEnvironment {
protected:
    // Creates only the directory. A test that needs a seed writes the file itself, before it makes
    // the controller that is to show it.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        std::filesystem::create_directories(pathUnderRoot("var/owner/Library/CallHistory"));
    }
};

TEST_F(SeededHistoryTest, AFixtureUnderTheRootSeedsTheHistory) {
    // The entry leaves out the handle type and the read flag to check what is filled in: a phone
    // number, and unread because the status is missed.
    KQArray calls{KQDictionary{{"uniqueId", "s1"}, {"callerId", "6505550100"}, {"date", 700000000.0},
                               {"callStatus", static_cast<uint64_t>(kQYCallStatusMissed)}}};
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"recentCalls", calls}, {"subscriberNumber", "6505550123"}},
                               pathUnderRoot("var/owner/Library/CallHistory/seed.plist")));
    auto history = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
    ASSERT_EQ(history->recentCalls()->size(), 1u);
    EXPECT_EQ(history->recentCalls()->at(0)->handleType(), WXHandleType::PhoneNumber);
    EXPECT_FALSE(history->recentCalls()->at(0)->read()) << "a missed call without a read flag is unread";
    EXPECT_EQ(history->unreadCallCount(), 1u);
    EXPECT_EQ(WXCopyMobileSubscriberNumber(), "6505550123") << "the seed's number before the setting";
}

// The number is worked out at each call, so every change below shows in the next answer with
// nothing rebuilt in between.
TEST_F(SeededHistoryTest, TheOwnNumberIsTheServicesSettingWithAFictionalDefault) {
    auto settings = KQUserDefaults::initWithSuiteName(WXTelephonySettingsDomain);
    EXPECT_EQ(WXCopyMobileSubscriberNumber(), WXDefaultSubscriberNumber);
    settings->setObjectForKey(KQValue("+44 20 7946 0018"), WXSubscriberNumberSettingKey);
    EXPECT_EQ(WXCopyMobileSubscriberNumber(), "+44 20 7946 0018");
    settings->setObjectForKey(KQValue(""), WXSubscriberNumberSettingKey);
    EXPECT_FALSE(WXCopyMobileSubscriberNumber()) << "an empty setting: the carrier gave none";
    WXTelephonyTesting::setSubscriberNumber("+1 650 555 0100");
    EXPECT_EQ(WXCopyMobileSubscriberNumber(), "+1 650 555 0100") << "the test face stands for the carrier";
}

TEST_F(SeededHistoryTest, AMalformedFixtureSeedsNothingWithALogLine) {
    // Each entry lacks one required key: the first has no callerId, the second no uniqueId.
    KQArray calls{KQDictionary{{"uniqueId", "s1"}}, KQDictionary{{"callerId", "no id"}}};
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"recentCalls", calls}},
                               pathUnderRoot("var/owner/Library/CallHistory/seed.plist")));
    auto history = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
    EXPECT_TRUE(history->recentCalls()->empty());
    EXPECT_TRUE(log().contains("Ignoring the call-history seed"));
}

}  // namespace
