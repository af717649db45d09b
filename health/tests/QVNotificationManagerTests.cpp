// The notification manager: the daemon's badge changes relayed in process
// (unless suppressed), badges through the store, local notifications posted
// to the centre, and delivered or answered notifications routed to the
// policy of their domain on the main thread.

#include <gtest/gtest.h>

#include "health/Notifications/QVNotificationManager.h"
#include "health/Notifications/UXNotification+Salvex.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Takes both kinds of call and notes the identifiers in order. onMain is and-ed on each call, so a
// single call off the main queue leaves it false for good.
struct Policy : QVNotificationPolicy {
    std::vector<std::string> presented, received;
    bool onMain = true;
    bool userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UXUserNotificationCenter&, const UXNotification& notification,
        std::function<void(UXNotificationPresentationOptions)> handler) override {
        onMain = onMain && KQQueue::main()->isCurrent();
        presented.push_back(notification.identifier);
        // Answers with sound alone, which differs from the default the tests expect, so the result
        // shows who decided. Returning true says the call was taken, and a policy that takes it
        // also runs the handler.
        handler(UXNotificationPresentationOptionSound);
        return true;
    }
    bool userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(UXUserNotificationCenter&,
                                                                                   const UXNotificationResponse& response,
                                                                                   std::function<void()> handler) override {
        onMain = onMain && KQQueue::main()->isCurrent();
        received.push_back(response.notification.identifier);
        handler();
        return true;
    }
};

// Takes part in neither call, as a policy that only answers one kind would not.
struct SilentPolicy : QVNotificationPolicy {};

// The domain and the link travel only in userInfo; an empty dictionary gives a notification that
// belongs to no domain.
UXNotification notificationWith(std::string identifier, KQDictionary userInfo) {
    UXNotification notification;
    notification.identifier = std::move(identifier);
    notification.content.body = "Three new lab results";
    notification.content.userInfo = std::move(userInfo);
    return notification;
}

class QVNotificationManagerTest : public KQTestEnvironment {
protected:
    // Both are made when the fixture is constructed, before any test body, so each manager of a
    // test works with the same store and centre as the checks.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<UXUserNotificationCenter> center = UXUserNotificationCenter::currentNotificationCenter();

    // Builds the manager, then starts counting relayed badge changes from zero. A test that wants
    // registration to fail must arrange it before this call, because the manager registers while
    // being created.
    std::shared_ptr<QVNotificationManager> makeManager() {
        auto manager = QVNotificationManager::initWithHealthStore(store);
        relayed = 0;
        observer = KQNotificationCenter::defaultCenter().addObserverForName(
            QVNotificationManagerBadgesDidUpdateNotificationName, nullptr, KQQueue::main(),
            [this](const KQNotification& n) {
                // The relay only says that something changed; it carries no badge or domain.
                EXPECT_TRUE(n.userInfo.empty());
                ++relayed;
            });
        return manager;
    }
    // Goes straight to the store, past the manager, so a count can rise only through the relay.
    // The relay is delivered on the main queue, hence the run until idle before anyone reads the
    // count.
    void changeBadge(int64_t count) {
        store->setBadgeForDomainCompletion(XJBadge::badgeWithCount(count), QVHealthRecordsNotificationDomain, nullptr);
        runUntilIdle();
    }
    // Empty if the handler never ran, so comparing with an expected value also catches a
    // notification left unanswered. The handler writes to a local, which is why the queue is
    // drained before returning.
    std::optional<UXNotificationPresentationOptions> present(const UXNotification& notification) {
        std::optional<UXNotificationPresentationOptions> shown;
        center->_presentNotification(notification, [&](UXNotificationPresentationOptions options) { shown = options; });
        runUntilIdle();
        return shown;
    }

    int relayed = 0;
    KQObserverToken observer;
};

TEST_F(QVNotificationManagerTest, BadgeChangesAreRelayedOnceEachUnlessSuppressed) {
    auto manager = makeManager();
    EXPECT_EQ(manager->notificationCenter(), center);
    // Creating a manager also makes it the centre's delegate; that is how delivered notifications
    // and answers get to it.
    EXPECT_EQ(center->delegate(), manager);
    changeBadge(2);
    EXPECT_EQ(relayed, 1);

    // Static, so it holds for the whole process and not just this manager; it is turned off again
    // below.
    QVNotificationManager::setSuppressBadgeNotifications(true);
    changeBadge(3);
    EXPECT_EQ(relayed, 1) << "dropped while suppressed";
    QVNotificationManager::setSuppressBadgeNotifications(false);
    changeBadge(4);
    // 2 and not 3: the change made while suppressed was dropped, not saved up for later.
    EXPECT_EQ(relayed, 2);

    auto second = QVNotificationManager::initWithHealthStore(store);
    changeBadge(5);
    // With two managers alive, one change still adds one. A registration per manager would have
    // brought the count to 4.
    EXPECT_EQ(relayed, 3) << "registered once per process, not per manager";
}

TEST_F(QVNotificationManagerTest, AFailedRegistrationGivesTokenMinusOneAndOneErrorLine) {
    KQKelpraTesting::failNextRegistration();
    auto manager = makeManager();
    EXPECT_EQ(QVNotificationManager::_badgesDidUpdateToken(), -1);
    // Must stop here on a mismatch, since the next line reads the first entry. Exactly one line is
    // allowed, so a repeated error fails too.
    ASSERT_EQ(log().lines("health").size(), 1u);
    EXPECT_EQ(log().lines("health")[0].fullText, "Failed to register for BadgesDidUpdate notification");
    changeBadge(1);
    // Without a registration the store's badge still changes, but nothing is relayed, and the
    // manager stays usable.
    EXPECT_EQ(relayed, 0);
}

TEST_F(QVNotificationManagerTest, BadgeResetsGoThroughTheStoreAndFailuresAreOnlyLogged) {
    auto manager = makeManager();
    // Starts both badges at 7, so the 0 read back later can only come from the resets.
    for (int64_t domain : {QVEmergencySOSNotificationDomain, QVHealthRecordsNotificationDomain})
        store->setBadgeForDomainCompletion(XJBadge::badgeWithCount(7), domain, nullptr);
    manager->resetEmergencySOSBadge();
    manager->resetHealthRecordsDataBadge();
    runUntilIdle();
    for (int64_t domain : {QVEmergencySOSNotificationDomain, QVHealthRecordsNotificationDomain}) {
        XJBadgeRef badge;
        // Read from the store rather than from the manager. The pointer starts empty, so a query
        // that gives no badge fails the assertion below.
        store->badgeForDomainCompletion(domain, [&](XJBadgeRef b, KQErrorRef) { badge = b; });
        runUntilIdle();
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->count(), 0) << domain;
    }

    const KQErrorRef failure = XJHealthStoreTesting::databaseInaccessibleError();
    // A prepared failure applies to the next badge call only. Each is followed by one reset and a
    // drain, so each error line can be tied to its own reset.
    XJHealthStoreTesting::failNext(XJStoreCall::Badge, failure);
    manager->resetEmergencySOSBadge();
    runUntilIdle();
    XJHealthStoreTesting::failNext(XJStoreCall::Badge, failure);
    manager->resetHealthRecordsDataBadge();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Failed to reset Emergency SOS badge with error:"));
    EXPECT_TRUE(log().contains("Failed to reset Rivora Records badge with error:"));

    // Starts empty, which keeps "never answered" apart from "answered with false".
    std::optional<bool> set;
    manager->setBadgeForDomainCompletion(XJBadge::badgeWithCount(4), 3, [&](bool success, KQErrorRef) {
        set = success;
        // This completion runs on the store's own queue, unlike the one for posting, which comes
        // back on the main queue. A caller that touches views must switch by itself.
        EXPECT_FALSE(KQQueue::main()->isCurrent()) << "where the store answers";
    });
    runUntilIdle();
    EXPECT_EQ(set, true);
}

TEST_F(QVNotificationManagerTest, PostingAddsTheRequestAndAnswersOnTheMainQueue) {
    auto manager = makeManager();
    UXNotificationContent content;
    content.body = "Your heart rate was above 120 BPM";
    // No trigger and no completion: both may be left out, and the request must still reach the
    // centre.
    manager->postNotificationWithIdentifierContentTriggerCompletion("first", content, std::nullopt, nullptr);
    runUntilIdle();
    auto pending = center->_pendingRequests();
    ASSERT_EQ(pending.size(), 1u) << "added without a completion too";
    EXPECT_EQ(pending[0].identifier, "first");
    EXPECT_EQ(pending[0].content.body, content.body);

    struct Case {
        const char* name;
        KQErrorRef failure;
    };
    const KQErrorRef refused = KQError::make("com.kq.test", 9);
    for (const Case& c : {Case{"added", nullptr}, Case{"refused", refused}}) {
        SCOPED_TRACE(c.name);
        // Set just before the post it is meant for, so the "added" case is not affected.
        if (c.failure) center->_failNextAdd(c.failure);
        std::optional<std::pair<bool, KQErrorRef>> answer;
        bool onMain = false;
        manager->postNotificationWithIdentifierContentTriggerCompletion(
            c.name, content, UXNotificationTrigger{60, false}, [&](bool success, KQErrorRef error) {
                answer = {success, error};
                onMain = KQQueue::main()->isCurrent();
            });
        runUntilIdle();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->first, c.failure == nullptr);
        // The caller gets the centre's error as it is, or null on success.
        EXPECT_EQ(answer->second, c.failure);
        EXPECT_TRUE(onMain);
    }
    pending = center->_pendingRequests();
    // Three posts but two requests: "first" and "added". The refused one leaves nothing pending,
    // so index 1 is the one with the 60 second trigger.
    ASSERT_EQ(pending.size(), 2u);
    ASSERT_TRUE(pending[1].trigger);
    EXPECT_EQ(pending[1].trigger->timeInterval, 60);
    EXPECT_FALSE(log().contains(content.body)) << "notification contents stay out of the log";
}

TEST_F(QVNotificationManagerTest, NotificationsReachThePolicyOfTheirDomainOnTheMainThread) {
    auto manager = makeManager();
    const auto records = notificationWith("records", {{kXJNotificationsDomainKey, QVHealthRecordsNotificationDomain}});
    const auto bare = notificationWith("bare", {});
    // What is presented when no policy decides; the checks below use it to tell the default from a
    // policy's answer.
    constexpr UXNotificationPresentationOptions everything = 7;

    EXPECT_EQ(present(records), everything) << "before any policy";

    auto first = std::make_shared<Policy>(), second = std::make_shared<Policy>();
    manager->setPolicyForDomain(first, QVHealthRecordsNotificationDomain);
    // Fills domain 0 as well, so that the notification without a domain has a policy it could
    // wrongly be matched to.
    manager->setPolicyForDomain(first, QVEmergencySOSNotificationDomain);
    EXPECT_EQ(present(records), UXNotificationPresentationOptionSound);
    EXPECT_EQ(first->presented, std::vector<std::string>{"records"});
    EXPECT_TRUE(first->onMain);

    // Domain 0 has a policy, yet a notification without a domain matches none.
    EXPECT_EQ(qv_domain(bare), 0);
    // qv_domain gives 0 both for a missing domain and for a real 0, so routing must look at
    // whether the key is present, not at that number alone.
    EXPECT_EQ(present(bare), everything);
    EXPECT_EQ(first->presented.size(), 1u);

    // A domain holds one policy, and setting another replaces it; the first sees no more of these
    // notifications.
    manager->setPolicyForDomain(second, QVHealthRecordsNotificationDomain);
    EXPECT_EQ(present(records), UXNotificationPresentationOptionSound);
    EXPECT_EQ(first->presented.size(), 1u) << "replaced";
    EXPECT_EQ(second->presented, std::vector<std::string>{"records"});

    // A policy that does not take the call leaves the default presentation.
    manager->setPolicyForDomain(std::make_shared<SilentPolicy>(), 5);
    EXPECT_EQ(present(notificationWith("five", {{kXJNotificationsDomainKey, 5}})), everything);
}

TEST_F(QVNotificationManagerTest, AnswersReachThePolicyOrJustComplete) {
    auto manager = makeManager();
    auto policy = std::make_shared<Policy>();
    // Only this domain gets a policy, so of the cases below just "records" has somewhere to go.
    manager->setPolicyForDomain(policy, QVHealthRecordsNotificationDomain);
    struct Case {
        UXNotification notification;
        size_t reachesPolicy;
    };
    const Case cases[] = {
        {notificationWith("records", {{kXJNotificationsDomainKey, 3}}), 1},
        {notificationWith("sos", {{kXJNotificationsDomainKey, 0}}), 0},
        {notificationWith("bare", {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification.identifier);
        // Cleared for each case, so the size counts only this answer.
        policy->received.clear();
        int done = 0;
        center->_receiveResponse(UXNotificationResponse{c.notification}, [&] { ++done; });
        runUntilIdle();
        // Exactly once on either path: the policy runs the handler when it takes the answer, and
        // the manager must do so when there is none. Zero would leave the centre waiting; two
        // would complete it twice.
        EXPECT_EQ(done, 1);
        EXPECT_EQ(policy->received.size(), c.reachesPolicy);
    }
    EXPECT_TRUE(policy->onMain);
}

TEST_F(QVNotificationManagerTest, TheUserInfoReadersOfADeliveredNotification) {
    struct Case {
        const char* name;
        KQDictionary userInfo;
        int64_t domain;
        std::optional<std::string> url;
    };
    // A missing domain reads as 0, and a link that is absent, unparsable or of another type reads
    // as no link rather than raising.
    const Case cases[] = {
        {"nothing", {}, 0, std::nullopt},
        {"records with a link", {{kXJNotificationsDomainKey, 3}, {kXJNotificationsURLKey, "rivora://records"}}, 3, "rivora://records"},
        {"not a URL", {{kXJNotificationsURLKey, "not a url"}}, 0, std::nullopt},
        {"URL not a string", {{kXJNotificationsURLKey, 12}}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notification = notificationWith("n", c.userInfo);
        EXPECT_EQ(qv_userInfo(notification), c.userInfo);
        EXPECT_EQ(qv_domain(notification), c.domain);
        auto url = qv_url(notification);
        // Compared as text, with an empty optional standing for no URL.
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.url);
    }
}

}  // namespace
