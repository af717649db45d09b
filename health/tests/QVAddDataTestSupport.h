#pragma once

// What the entry tests share: a fixture in a zone with daylight saving
// (New York), so repeated and skipped local times can be entered.

#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

class QVDaylightSavingZoneTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("America/New_York");
    }
    void TearDown() override {
        KQIntlTesting::resetSystemTimeZone();
        KQTestEnvironment::TearDown();
    }
};
