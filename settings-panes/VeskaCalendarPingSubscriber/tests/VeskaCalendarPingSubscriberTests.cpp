/*
 * Delivers bulletins through a harness to a loaded subscriber and checks both the forwarding
 * decision and the log line that explains it. The watch version and the defaults override are
 * changed between deliveries on the same subscriber, so the tests also show that nothing is
 * remembered from one bulletin to the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/stores/bulletins/DUVPingSubscriber.h"
#include "settings-panes/VeskaCalendarPingSubscriber/VeskaCalendarPingSubscriber.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/tests/CalendarPaneTest.h"

namespace {

class VeskaCalendarPingSubscriberTest : public CalendarPaneTest {};

TEST_F(VeskaCalendarPingSubscriberTest, ACallWithoutCompletionOnlyLogsAndOtherBulletinsAreForwarded) {
    auto harness = DUVPingSubscriberHarness::init();
    harness->addSubscriber(VeskaCalendarPingSubscriber::init());
    // Loading the subscriber logs as well, so the log is emptied before its lines are counted.
    log().clear();
    // The last argument delivers the bulletin without a completion, which leaves forwardType
    // unset.
    auto made = harness->deliverBulletin(calendarBulletin("quiet", true), false);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].forwardType);
    // One line exactly: the manager logs whenever it is asked, so a second line would mean that
    // the decision was worked out for nobody.
    EXPECT_EQ(log().lines().size(), 1u);
    EXPECT_TRUE(log().contains("pingSubscriber received bulletin: quiet"));

    // Read again for every bulletin: the override turns the time-to-leave copy off at once.
    auto ttl = calendarBulletin("ttl", true);
    EXPECT_EQ(harness->deliverBulletin(ttl).at(0).forwardType, DUVForwardTypeSuppress);  // a 5.0 watch
    VeskaCalendarPreferences::appDefaults()->setObjectForKey(false, "EnableTTLOnWatch");
    EXPECT_EQ(harness->deliverBulletin(ttl).at(0).forwardType, DUVForwardTypeAllow);
    auto plain = KQBulletin::initWithSectionIDBulletinID(CalendarAppIdentifier, "plain");
    EXPECT_EQ(harness->deliverBulletin(plain).at(0).forwardType, DUVForwardTypeAllow);
    auto subscriber = VeskaCalendarPingSubscriber::init();
    // A bulletin with no representation in its context yields null, and null counts as not
    // time-to-leave.
    EXPECT_FALSE(subscriber->_bulletinIsTTL(*plain));
    EXPECT_FALSE(subscriber->_notificationRepresentationsForBulletin(*plain));
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(0), "Suppress");
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(1), "Allow");
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(7), "Unknown7");
}

TEST_F(VeskaCalendarPingSubscriberTest, TimeToLeaveStaysOnThePhoneOnlyForAWatchThatShowsItItself) {
    // Watches from 5.0 on show time-to-leave alerts themselves, unless the override turns that off; an
    // older watch gets the phone's copy unless the override turns the watch's own alerts on.
    struct Case {
        const char* version;
        std::optional<bool> override;
        uint64_t forwardType;
        const char* line;
    };
    // Each version appears once without an override and once with the override that reverses its
    // own default.
    const Case cases[] = {
        {"5.0", std::nullopt, DUVForwardTypeSuppress, "remoteTTLForwardingEnabled: 0, bulletinIsTTL: 1 -> action: Suppress"},
        {"5.0", false, DUVForwardTypeAllow, "remoteTTLForwardingEnabled: 1, bulletinIsTTL: 1 -> action: Allow"},
        {"4.3", std::nullopt, DUVForwardTypeAllow, "remoteTTLForwardingEnabled: 1, bulletinIsTTL: 1 -> action: Allow"},
        {"4.3", true, DUVForwardTypeSuppress, "remoteTTLForwardingEnabled: 0, bulletinIsTTL: 1 -> action: Suppress"},
    };
    auto harness = DUVPingSubscriberHarness::init();
    harness->addSubscriber(VeskaCalendarPingSubscriber::init());
    // One harness serves all the cases, so each row must take effect without loading the
    // subscriber again.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.override ? (*c.override ? " on" : " off") : " unset"));
        registry->setSystemVersion(watch, c.version);
        // An unset case has to remove the key, or the previous row's value would still apply: the
        // 4.3 row without an override follows one that stored false.
        if (c.override) VeskaCalendarPreferences::appDefaults()->setObjectForKey(*c.override, "EnableTTLOnWatch");
        else VeskaCalendarPreferences::appDefaults()->removeObjectForKey("EnableTTLOnWatch");
        // Rows two and three expect the same line, so without clearing, the third could pass on
        // the second's output.
        log().clear();
        EXPECT_EQ(harness->deliverBulletin(calendarBulletin("ttl", true)).at(0).forwardType, c.forwardType);
        EXPECT_TRUE(log().contains(c.line));
    }
}

}  // namespace
