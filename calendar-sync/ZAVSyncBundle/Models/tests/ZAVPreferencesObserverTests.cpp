/*
 * Exercises the preferences observer in both of its roles. On the phone side a notification name
 * leads either to a user-defaults request for a set of keys, or to a calendar preference being
 * written into the watch's copy of the domain and sent. On the watch side the same handler takes
 * the rebroadcast values out of that copy and puts them into the calendar preferences. The tests
 * compare the requests recorded in the QEJManager journal with what a second accessor finds in the
 * copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPreferencesObserver.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"

namespace {

class ZAVPreferencesObserverTest : public ZAVPairingTest {
protected:
    void SetUp() override {
        ZAVPairingTest::SetUp();
        // The journal is static and outlives a fixture, so entries of an earlier test would count
        // in the size checks. It is emptied before the observer exists, so whatever the observer
        // sends is recorded.
        QEJManager::clearJournal();
        observer = ZAVPreferencesObserver::init();
    }
    void TearDown() override {
        // The observer goes while the pairing it works with is still in place; the base class
        // takes that down afterwards.
        observer.reset();
        QEJManager::clearJournal();
        ZAVPairingTest::TearDown();
    }
    // A second accessor of the active watch's copy of the calendar app's domain.
    static std::shared_ptr<QEJDomainAccessor> watchCopy() {
        // Without an active watch this answers null. The expectation then reports the failure, but
        // the caller still gets the null pointer.
        auto accessor = QEJDomainAccessor::initWithDomain(ZAVCalendarAppPreferencesDomain);
        EXPECT_TRUE(accessor);
        return accessor;
    }
    // Flattens the journal to one string per key, in the order of the requests. The prefix tells
    // the two kinds apart: "defaults:" for a user-defaults request, "veska:" for the other.
    static std::vector<std::string> requestKeys() {
        std::vector<std::string> out;
        for (const auto& r : QEJManager::journal())
            for (const auto& k : r.keys) out.push_back((r.userDefaults ? "defaults:" : "veska:") + k);
        return out;
    }

    std::shared_ptr<ZAVPreferencesObserver> observer;
};

TEST_F(ZAVPreferencesObserverTest, DirectMirrorTableAndTheTimeZoneRequest) {
    // Maps a notification name to the keys it mirrors. Two names stand for the key of the same
    // name, while the time zone notification stands for four keys at once.
    const std::map<std::string, KQSet> expected = {
        {"LastDeselectedCalendarSyncHashes", KQSet{"LastDeselectedCalendarSyncHashes"}},
        {"kCalTimeZonePrefChangedDistributedNotification",
         KQSet{"ViewedTimeZoneAutomatic", "ViewedTimeZone", "ViewedTimeZoneChosen", "TimeZoneCityArray"}},
        {"overlayCalendarID", KQSet{"overlayCalendarID"}},
    };
    EXPECT_EQ(observer->keysToDirectMirrorCompanionToTrovik(), expected);

    auto prefs = KQPreferences::sharedInstance();
    // Only two of the four time zone keys get a value, so that the request below can show how
    // unset keys are treated.
    prefs->setValueForKey(ZAVCalendarAppPreferencesDomain, "ViewedTimeZone", "Europe/Paris");
    prefs->setValueForKey(ZAVCalendarAppPreferencesDomain, "ViewedTimeZoneAutomatic", false);
    prefs->setValueForKey(ZAVCalendarAppPreferencesDomain, "overlayCalendarID", "chinese");

    EXPECT_TRUE(observer->handleKelpraNotificationOfName("kCalTimeZonePrefChangedDistributedNotification"));
    auto journal = QEJManager::journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal[0].userDefaults);
    EXPECT_EQ(journal[0].domain, ZAVCalendarAppPreferencesDomain);
    // All four keys are named, in sorted order: "ViewedTimeZone" comes before the longer names
    // that begin with it.
    EXPECT_EQ(journal[0].keys, (std::vector<std::string>{"TimeZoneCityArray", "ViewedTimeZone",
                                                          "ViewedTimeZoneAutomatic", "ViewedTimeZoneChosen"}));
    // The values hold just the two keys that were set. The other two are named in the request but
    // have no entry here.
    EXPECT_EQ(journal[0].values,
              (KQDictionary{{"ViewedTimeZone", "Europe/Paris"}, {"ViewedTimeZoneAutomatic", false}}));

    EXPECT_TRUE(observer->handleKelpraNotificationOfName("overlayCalendarID"));
    EXPECT_TRUE(observer->handleKelpraNotificationOfName("LastDeselectedCalendarSyncHashes"));
    // Sorting applies within one request only; the requests themselves stay in call order, which
    // is why "LastDeselectedCalendarSyncHashes" comes last. It was never set and is still
    // requested.
    EXPECT_EQ(requestKeys(), (std::vector<std::string>{
                                 "defaults:TimeZoneCityArray", "defaults:ViewedTimeZone",
                                 "defaults:ViewedTimeZoneAutomatic", "defaults:ViewedTimeZoneChosen",
                                 "defaults:overlayCalendarID", "defaults:LastDeselectedCalendarSyncHashes"}));
}

TEST_F(ZAVPreferencesObserverTest, RebroadcastWritesAndSendsBothKeysShowDeclinedFirstEvenUnchanged) {
    auto calendar = KQCalendarPreferences::sharedPreferences();
    calendar->setShowDeclinedEvents(true);
    calendar->setAlertInviteeDeclines(false);

    // The second round repeats the first with unchanged values and must send both again. Clearing
    // the journal inside the loop makes the size of 2 count one round alone.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QEJManager::clearJournal();
        observer->rebroadcastAllObservedNotifications();
        auto journal = QEJManager::journal();
        ASSERT_EQ(journal.size(), 2u);
        EXPECT_FALSE(journal[0].userDefaults);
        EXPECT_EQ(journal[0].domain, ZAVCalendarAppPreferencesDomain);
        // Each request carries its own key only, show-declined first and the invitee alerts
        // second.
        EXPECT_EQ(journal[0].values, (KQDictionary{{ZAVShowDeclinedEventsRebroadcastKey, true}}));
        EXPECT_EQ(journal[1].values, (KQDictionary{{ZAVInviteeDeclineAlertsRebroadcastKey, false}}));
    }
    // A separate accessor finds the values too, so they were really written to the watch's copy
    // and not just recorded in the journal.
    auto copy = watchCopy();
    EXPECT_EQ(copy->objectForKey(ZAVShowDeclinedEventsRebroadcastKey), KQValue(true));
    EXPECT_EQ(copy->objectForKey(ZAVInviteeDeclineAlertsRebroadcastKey), KQValue(false));
    EXPECT_TRUE(observer->showDeclinedEvents());
    EXPECT_FALSE(observer->alertInviteeDeclines());
}

TEST_F(ZAVPreferencesObserverTest, PhoneSideNamesEachRebroadcastTheirKeyAndNothingElseIsHandled) {
    // Only the invitee setting is turned on. The show-declined setting keeps its default, which
    // the last expectation of this test relies on.
    KQCalendarPreferences::sharedPreferences()->setAlertInviteeDeclines(true);
    struct Case {
        const char* name;
        bool handled;
        // Each of the two phone notifications sends exactly one key. The names ending in
        // "Rebroadcast" are input for the watch side and are refused here. "ViewedTimeZone" is a
        // mirrored key but not a notification name, so it is refused as well.
        std::vector<std::string> keys;
    } cases[] = {
        {"CalEventDeclineEventPrefChanged", true, {"veska:ShowDeclinedEvents-rebroadcast"}},
        {"CalEventShowInviteeDeclinesPrefChanged", true, {"veska:InviteeDeclineAlerts-rebroadcast"}},
        {"CalEventDeclineEventPrefChangedRebroadcast", false, {}},
        {"CalEventShowInviteeDeclinesPrefChangedRebroadcast", false, {}},
        {"ViewedTimeZone", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = watchCopy();
        // Empties the copy before each case. Otherwise the key written by the first case would
        // still be there in the second, and the count would be 2 instead of 1.
        for (const auto& key : copy->copyKeyList()) copy->removeObjectForKey(key.stringValue());
        QEJManager::clearJournal();
        EXPECT_EQ(observer->handleKelpraNotificationOfName(c.name), c.handled);
        EXPECT_EQ(requestKeys(), c.keys);
        // This accessor was opened before the observer wrote, so it is synchronized before its
        // keys are counted.
        copy->synchronize();
        EXPECT_EQ(copy->copyKeyList().size(), c.keys.size());
    }
    // The last written value is the store's.
    observer->handleKelpraNotificationOfName("CalEventShowInviteeDeclinesPrefChanged");
    // The last round left the copy empty, so this true comes from the call just above. The other
    // key is absent and reads false.
    EXPECT_TRUE(observer->alertInviteeDeclines());
    EXPECT_FALSE(observer->showDeclinedEvents());
}

TEST_F(ZAVPreferencesObserverTest, RebroadcastKeyAbsentOrNotABooleanReadsFalse) {
    auto copy = watchCopy();
    struct Case {
        const char* what;
        KQValue value;
        bool expected;
    } cases[] = {{"absent", {}, false}, {"string", "YES", false}, {"dictionary", KQDictionary{{"a", true}}, false},
                 {"false", false, false}, {"true", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written through the test's accessor and read through the observer's. The one observer
        // serves all cases, so its getters must look at the copy each time instead of keeping an
        // earlier answer.
        copy->setObjectForKey(c.value, ZAVShowDeclinedEventsRebroadcastKey);
        copy->setObjectForKey(c.value, ZAVInviteeDeclineAlertsRebroadcastKey);
        EXPECT_EQ(observer->showDeclinedEvents(), c.expected);
        EXPECT_EQ(observer->alertInviteeDeclines(), c.expected);
    }
}

TEST_F(ZAVPreferencesObserverTest, MadeWithoutAnActiveWatchItWritesOnceOneIsActive) {
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    // Confirms the starting point: no accessor can be opened now, so the observer made next begins
    // without the watch's copy.
    ASSERT_FALSE(QEJDomainAccessor::initWithDomain(ZAVCalendarAppPreferencesDomain));
    auto early = ZAVPreferencesObserver::init();
    EXPECT_FALSE(early->showDeclinedEvents());
    registry->setActiveDevice(watch);
    runUntilIdle();
    KQCalendarPreferences::sharedPreferences()->setShowDeclinedEvents(true);
    // The same early observer has to reach the copy now. If it held on to the failed opening from
    // its construction, this write would be lost.
    early->rebroadcastShowDeclinedChangeNotification();
    EXPECT_EQ(watchCopy()->objectForKey(ZAVShowDeclinedEventsRebroadcastKey), KQValue(true));
}

// The base SetUp asks phoneSide() before it makes anything, so this override is enough to keep the
// marker file from being written.
class ZAVPreferencesObserverWatchSideTest : public ZAVPreferencesObserverTest {
protected:
    bool phoneSide() const override { return false; }
};

TEST_F(ZAVPreferencesObserverWatchSideTest, RebroadcastValuesReachTheCalendarStorePreferences) {
    // The role is settled once per test, so it is checked before anything depends on it.
    ASSERT_TRUE(ZAVIsWatchSide());
    auto calendar = KQCalendarPreferences::sharedPreferences();
    auto copy = watchCopy();
    copy->setBoolForKey(true, ZAVShowDeclinedEventsRebroadcastKey);
    copy->setBoolForKey(true, ZAVInviteeDeclineAlertsRebroadcastKey);

    EXPECT_TRUE(observer->handleKelpraNotificationOfName(ZAVShowDeclinedRebroadcastNotification));
    EXPECT_TRUE(calendar->showDeclinedEvents());
    // Both keys are true in the copy, yet the first notification carries over its own setting
    // only. The invitee setting waits for its own name.
    EXPECT_FALSE(calendar->alertInviteeDeclines());
    EXPECT_TRUE(observer->handleKelpraNotificationOfName(ZAVInviteeDeclinesRebroadcastNotification));
    EXPECT_TRUE(calendar->alertInviteeDeclines());

    // An absent key counts as false and is carried over as such: the setting that was true a
    // moment ago is turned off, not left alone.
    copy->removeObjectForKey(ZAVShowDeclinedEventsRebroadcastKey);
    EXPECT_TRUE(observer->handleKelpraNotificationOfName(ZAVShowDeclinedRebroadcastNotification));
    EXPECT_FALSE(calendar->showDeclinedEvents());

    // The phone's names and the direct-mirror table are not the watch's business.
    for (const char* name : {"CalEventDeclineEventPrefChanged", "CalEventShowInviteeDeclinesPrefChanged",
                             "kCalTimeZonePrefChangedDistributedNotification", "overlayCalendarID"})
        EXPECT_FALSE(observer->handleKelpraNotificationOfName(name)) << name;
    // Covers the whole test: taking over values on the watch side sends no request of its own.
    EXPECT_TRUE(QEJManager::journal().empty());
    EXPECT_TRUE(calendar->alertInviteeDeclines());
}

}  // namespace
