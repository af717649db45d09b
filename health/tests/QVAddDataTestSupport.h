#pragma once

// What the entry tests share: a fixture in a zone with daylight saving
// (New York), so repeated and skipped local times can be entered.

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"

class QVDaylightSavingZoneTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        KQIntlTesting::setSystemTimeZoneName("America/New_York");
    }
    void TearDown() override {
        KQIntlTesting::resetSystemTimeZone();
        KQTestEnvironment::TearDown();
    }
};

// A wall time; fields not given stay unset.
inline KQDateComponents QVTestWallTime(std::optional<int64_t> year, int64_t month, int64_t day, int64_t hour, int64_t minute,
                                       std::optional<int64_t> second = std::nullopt) {
    KQDateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    components.hour = hour;
    components.minute = minute;
    components.second = second;
    return components;
}

// That wall time in the current calendar.
inline KQDate QVTestLocalDate(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second = 0) {
    return *KQGregorianCalendar::currentCalendar()->dateFromComponents(QVTestWallTime(year, month, day, hour, minute, second));
}

inline XJDisplayTypeRef QVTestDisplayType(int64_t identifier) {
    return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier);
}
