#include <gtest/gtest.h>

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
    log().clear();
    auto made = harness->deliverBulletin(calendarBulletin("quiet", true), false);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FALSE(made[0].forwardType);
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
    EXPECT_FALSE(subscriber->_bulletinIsTTL(*plain));
    EXPECT_FALSE(subscriber->_notificationRepresentationsForBulletin(*plain));
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(0), "Suppress");
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(1), "Allow");
    EXPECT_EQ(VeskaCalendarPingSubscriber::_descriptionForForwardType(7), "Unknown7");
}

}  // namespace
