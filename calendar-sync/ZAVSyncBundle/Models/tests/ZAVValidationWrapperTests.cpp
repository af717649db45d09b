// The calendar census: equality and hash, the span, what it counts and
// whether it is switched on.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Seconds in a day; the census span of 1209600 seconds is fourteen of these.
constexpr double kDay = 86400;

class ZAVValidationWrapperTest : public ZizaziTest {
protected:

};

// Two censuses that agree on span and master count are equal, whatever their occurrence counts and
// alert flags. The second half checks that a census read from a message keeps every field.
TEST_F(ZAVValidationWrapperTest, EqualityIgnoresTheOccurrenceCountAndEqualCensusesHashAlike)
{
    auto census = [](double start, double end, int64_t masters, int64_t occurrences) {
        auto made = ZAVValidationWrapper::withSpan(KQDate(start), KQDate(end));
        made->setMasterCount(masters);
        made->setOccurrenceCount(occurrences);
        return made;
    };
    // These two differ in occurrence count, 9 against 40, and in the alert flag. Since they
    // compare equal, their hashes have to match too.
    auto a = census(100, 200, 3, 9);
    auto b = census(100, 200, 3, 40);
    b->setShowAlert(true);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    // Each census differs from the first in one field, end, start or master count, so each check
    // shows that this field alone breaks equality. An object of another class is unequal too.
    EXPECT_FALSE(a->isEqual(*census(100, 201, 3, 9)));
    EXPECT_FALSE(a->isEqual(*census(101, 200, 3, 9)));
    EXPECT_FALSE(a->isEqual(*census(100, 200, 4, 9)));
    EXPECT_FALSE(a->isEqual(*KQTimeZone::systemTimeZone()));
    // The identifier is the same for both censuses, so it does not tell one from another.
    EXPECT_EQ(a->objectIdentifier(), "1");
    EXPECT_EQ(b->objectIdentifier(), "1");
    EXPECT_EQ(a->changeType(), 2);
    EXPECT_TRUE(a->sequencer().empty());
    EXPECT_NE(a->description().find(":0x"), std::string::npos);
    EXPECT_NE(a->description().find("masterCount:3 occurrenceCount:9>"), std::string::npos);

    auto message = ZAVPBValidationWrapper::init();
    message->setStartDate(10);
    message->setEndDate(20);
    message->setMasterCount(5);
    message->setOccurrenceCount(7);
    message->setShowAlert(true);
    auto read = ZAVValidationWrapper::validationWrapperForPb(*message);
    EXPECT_EQ(read->start(), KQDate(10));
    EXPECT_EQ(read->end(), KQDate(20));
    EXPECT_EQ(read->masterCount(), 5);
    EXPECT_EQ(read->occurrenceCount(), 7);
    EXPECT_TRUE(read->showAlert());
}

// Seeds calendars that count and calendars that do not, takes a census, and then recounts the same
// span after removing an occurrence.
TEST_F(ZAVValidationWrapperTest, CensusCountsSyncedCalendarsWithOneConnectionAndTwoQueriesEach)
{
    auto local = KQCalendarStoreTesting::seedLocalStore();
    auto work = KQCalendarStoreTesting::seedSource({{"sourceType", 2}});
    auto birthdays = KQCalendarStoreTesting::seedSource({{"sourceType", 5}});
    auto meetings = KQCalendarStoreTesting::seedCalendar(work, {});
    auto family = KQCalendarStoreTesting::seedCalendar(work, {});
    auto birthdaysCalendar = KQCalendarStoreTesting::seedCalendar(birthdays, {});
    // The census is later expected to start exactly here, which relies on the test clock standing
    // still between the two readings.
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    auto daily = KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily);
    // 14 daily occurrences in the span, one single event, one event after the span.
    KQCalendarStoreTesting::seedSeries(meetings, KQDate(now - 10 * kDay + 3600), 1800, daily);
    KQCalendarStoreTesting::seedEvent(family, {{"startDate", KQDate(now + kDay)}, {"endDate", KQDate(now + kDay + 60)}});
    KQCalendarStoreTesting::seedEvent(family, {{"startDate", KQDate(now + 20 * kDay)}, {"endDate", KQDate(now + 21 * kDay)}});
    // Calendars the rules reject add nothing.
    KQCalendarStoreTesting::seedSeries(birthdaysCalendar, KQDate(now), 60, daily);
    KQCalendarStoreTesting::seedSeries(local.defaultLocalCalendar, KQDate(now), 60, daily);

    // Comes after the seeding so the counters below cover the census alone. The seeded events
    // survive it, as the counts show.
    KQCalendarStoreTesting::reset();
    auto census = ZAVValidationWrapper::validationWrapperForRightNow();
    EXPECT_EQ(census->end().timeIntervalSinceDate(census->start()), 1209600);
    EXPECT_EQ(census->start(), KQDate(now));
    // The daily series counts as one master and the single event as the other; the event twenty
    // days ahead lies outside the span.
    EXPECT_EQ(census->masterCount(), 2);
    EXPECT_EQ(census->occurrenceCount(), 15);
    EXPECT_FALSE(census->showAlert());
    EXPECT_EQ(KQCalendarStoreTesting::connectionsOpened(), 1u);
    EXPECT_EQ(KQCalendarStoreTesting::occurrenceQueriesMade(), 4u);  // two synced calendars
    // The counts must come from the queries themselves, without loading a calendar item.
    EXPECT_EQ(KQCalendarStoreTesting::calendarItemsLoaded(), 0u);

    // A recount of the same span after an occurrence was removed: still equal.
    auto store = open();
    auto series = store->objectWithObjectIDAs<KQCalendarEvent>(store->masterEventObjectIDs()[0]);
    // Twelve days after the series began is two days and an hour from now, the third occurrence in
    // the span. Removing it lowers 15 to 14 and leaves the master count at 2, so the recount stays
    // equal.
    auto third = store->occurrenceOfEventAtDate(series, KQDate(series->startDate()->timeIntervalSinceReferenceDate() + 12 * kDay));
    ASSERT_TRUE(store->removeEventSpanError(third, KQCalendarSpan::ThisEvent, nullptr));
    // Turns the alert on between the two counts, which also shows that the flag plays no part in
    // equality.
    KQPreferences::sharedInstance()->setValueForKey(ZAVCalendarSyncDebugDomain, "cvAlertEnabled", true);
    auto recount = ZAVValidationWrapper::validationWrapperForSameSpan(*census);
    EXPECT_EQ(recount->start(), census->start());
    EXPECT_EQ(recount->occurrenceCount(), 14);
    EXPECT_TRUE(recount->isEqual(*census));
    EXPECT_TRUE(recount->showAlert());
}

// Validation needs an internal install and a watch build of 16R or later; the preference can then
// still switch it off.
TEST_F(ZAVValidationWrapperTest, EnabledOnInternalBuildsForWatchesFrom16R)
{
    // 16P50 falls below the limit by its letter, 16R meets it even without a number, and 9Z1 shows
    // that the leading number is compared as a number, since as text "9" would sort after "16".
    // Without a preference the answer is on.
    struct Case {
        const char* build;
        bool internal;
        std::optional<bool> cvEnabled;
        bool enabled;
    } cases[] = {
        {"17A100", false, std::nullopt, false},
        {"16P50", true, std::nullopt, false},
        {"16R1", true, std::nullopt, true},
        {"16R", true, std::nullopt, true},
        {"17A100", true, std::nullopt, true},
        {"17A100", true, true, true},
        {"17A100", true, false, false},
        {"9Z1", true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        watchBuild(c.build);
        KQDeviceTesting::setInternalInstall(c.internal);
        // Writes an empty value when the case has no preference, because the one set by an earlier
        // case would otherwise still apply.
        KQPreferences::sharedInstance()->setValueForKey(ZAVCalendarSyncDebugDomain, "cvEnabled",
                                                        c.cvEnabled ? KQValue(*c.cvEnabled) : KQValue());
        EXPECT_EQ(ZAVValidationWrapper::validationEnabled(), c.enabled);
    }
}

}  // namespace
