#pragma once

// A test root with an active watch (its OS version set per test), a watch
// copy of the synced domains and a calendar store with event calendars.

#include <string>
#include <vector>

#include "platform/calendarinterface/KQCalendarChooser.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/stores/bulletins/DUVPingSubscriber.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

class CalendarPaneTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setSystemVersion(watch, "5.0");
        QEJTesting::installWatchCopy();
        source = KQCalendarStoreTesting::seedSource({{"title", "Home"}});
    }
    // An event calendar with that title and sync hash.
    KQCalendarObjectIDRef seedCalendar(const std::string& title, const KQValue& hash) {
        return KQCalendarStoreTesting::seedCalendar(source, {{"title", title}, {"syncHash", hash}, {"allowedEntityTypes", 1}});
    }
    // A bulletin of the calendar section with a private title, a time-to-leave one or an ordinary one.
    static std::shared_ptr<KQBulletin> calendarBulletin(const std::string& identifier, bool timeToLeave) {
        auto bulletin = KQBulletin::initWithSectionIDBulletinID("com.orvane.mobilecal", identifier);
        bulletin->title = "Leave now for the dentist";
        bulletin->context.set(KQEventNotificationRepresentationContextKey, KQDictionary{{"type", timeToLeave ? 5 : 0}});
        return bulletin;
    }
    static std::vector<std::string> titles(const KQCalendarSet& calendars) {
        std::vector<std::string> out;
        for (const auto& c : calendars) out.push_back(c->title().value_or(""));
        return out;
    }

    KQCalendarObjectIDRef source;
};
