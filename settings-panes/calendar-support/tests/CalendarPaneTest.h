#pragma once

// A test root with an active watch (its OS version set per test), a watch
// copy of the synced domains and a calendar store with event calendars.

#include <string>
#include <vector>

#include "platform/prefs/QEJTesting.h"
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
    static std::vector<std::string> titles(const KQCalendarSet& calendars) {
        std::vector<std::string> out;
        for (const auto& c : calendars) out.push_back(c->title().value_or(""));
        return out;
    }

    KQCalendarObjectIDRef source;
};
