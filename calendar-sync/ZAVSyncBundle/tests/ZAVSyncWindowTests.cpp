// The sync window: spans by watch build, stored and test windows, and the
// window, future and clock tests on the virtual clock.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/intl/KQTimeZone.h"

namespace {

// Seconds in a day; the times in these tests are seconds since the reference date.
constexpr double kDay = 86400;

// Supplies a tiny store, where windows are kept between syncs, and one calendar for seeded events
// and reminders.
class ZAVSyncWindowTest : public ZizaziTest {
protected:
    void SetUp() override
    {
        ZizaziTest::SetUp();
        tiny = ZAVTinyStore::initWithDatabaseManager(nullptr);
        runUntilIdle();
        auto source = KQCalendarStoreTesting::seedSource({});
        calendarID = KQCalendarStoreTesting::seedCalendar(source, {});
    }
    void TearDown() override
    {
        tiny.reset();
        ZizaziTest::TearDown();
    }

    // Reads the virtual clock, which moves when a test advances it. That is why exact comparisons
    // with now() hold below.
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }

    std::shared_ptr<KQCalendarItem> event(double start, double end)
    {
        return open()->objectWithObjectIDAs<KQCalendarItem>(
            KQCalendarStoreTesting::seedEvent(calendarID, {{"startDate", KQDate(start)}, {"endDate", KQDate(end)}, {"title", "Dentist"}}));
    }

    // Counts from the start of the test, as nothing clears the log in between; a later check that
    // still finds 1 therefore means no further line was written.
    size_t windowLines(const std::string& text)
    {
        size_t n = 0;
        for (const auto& line : log().lines("syncWindow"))
            n += line.fullText.find(text) != std::string::npos;
        return n;
    }

    std::shared_ptr<ZAVTinyStore> tiny;
    KQCalendarObjectIDRef calendarID;
};

TEST_F(ZAVSyncWindowTest, FullWindowSpansByWatchBuildAndIsStored)
{
    // Builds from 16A0 on get the wide spans. 9Z99 sorts after 16A0 as text yet gets the narrow
    // ones, so the leading number has to be compared as a number.
    struct Case {
        const char* build;  // nullptr: no watch
        double ahead, back, dontSync;
    } cases[] = {
        {nullptr, 14, 1, 2}, {"15R845", 14, 1, 2}, {"9Z99", 14, 1, 2},
        {"16A0", 730, 42, 30}, {"16A365", 730, 42, 30}, {"17B10", 730, 42, 30},
    };
    // A row without a build leaves the watch state alone, so the "no watch" row has to come before
    // the first pairing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build ? c.build : "no watch");
        if (c.build)
            watchBuild(c.build);
        auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, tiny);
        EXPECT_EQ(window->fwdDaysToSync(), c.ahead);
        EXPECT_EQ(window->revDaysToSync(), c.back);
        EXPECT_EQ(window->dontSyncDays(), c.dontSync);
        EXPECT_EQ(window->spanStart(), now() - c.back * kDay);
        EXPECT_EQ(window->spanEnd(), now() + c.ahead * kDay);
        EXPECT_EQ(window->startDate(), KQDate(window->spanStart()));
        // The task cutoff stays 14 days before now whatever the spans are: inside a window that
        // goes 42 days back, but before the start of one that goes back a single day.
        EXPECT_EQ(window->taskCutoff(), now() - 14 * kDay);
        EXPECT_EQ(window->taskCutoffDate(), KQDate(window->taskCutoff()));
        EXPECT_EQ(window->timeZone()->name(), "America/Los_Angeles");
        EXPECT_EQ(tiny->getDoubleValueForKeyDefault("windowStart", 0), window->spanStart());
        EXPECT_EQ(tiny->getDoubleValueForKeyDefault("windowEnd", 0), window->spanEnd());
        // Moves now on, so the next row cannot pass on the window stored by this one.
        advance(3600);
    }
}

TEST_F(ZAVSyncWindowTest, DeltaWindowsReuseTheStoredOneOrMakeAndStoreANewOne)
{
    // Nothing is stored yet, so even a delta request has to make a window from the current time,
    // log that, and store it for the next one.
    auto first = ZAVSyncWindow::initForFullSyncTinyStore(false, tiny);
    EXPECT_EQ(windowLines("Asked for incremental sync window when there was no/incomplete previous sync window data"), 1u);
    EXPECT_EQ(tiny->getDoubleValueForKeyDefault("windowStart", 0), now() - kDay);
    advance(5 * kDay);
    auto later = ZAVSyncWindow::initForFullSyncTinyStore(false, tiny);
    // Five days later the window has not moved with the clock: the stored span comes back as it
    // was.
    EXPECT_EQ(later->spanStart(), first->spanStart());
    EXPECT_EQ(later->spanEnd(), first->spanEnd());
    EXPECT_EQ(windowLines("Asked for incremental"), 1u);

    // A window stored on a narrow build, read on a wide one: "now" uses 42 days back.
    watchBuild("16A400");
    auto widened = ZAVSyncWindow::initForFullSyncTinyStore(false, tiny);
    EXPECT_EQ(widened->spanStart(), first->spanStart());
    // The window's now is not stored but worked out as its start plus the days back. If the narrow
    // window was made on day 0, it starts on day -1; read with 42 days back, its now becomes day
    // 41 and the task cutoff day 27.
    EXPECT_EQ(widened->taskCutoff(), first->spanStart() + 42 * kDay - 14 * kDay);

    // The test override wins for both kinds and writes nothing.
    tiny->setDoubleValueForKey(1000, "testWindowStart");
    tiny->setDoubleValueForKey(2000, "testWindowEnd");
    // Taken before the test windows are requested, so the check at the end can show that even a
    // full request left the stored start alone.
    const double stored = tiny->getDoubleValueForKeyDefault("windowStart", 0);
    for (bool full : {true, false}) {
        auto test = ZAVSyncWindow::initForFullSyncTinyStore(full, tiny);
        EXPECT_EQ(test->spanStart(), 1000);
        EXPECT_EQ(test->spanEnd(), 2000);
    }
    EXPECT_EQ(tiny->getDoubleValueForKeyDefault("windowStart", 0), stored);
}

TEST_F(ZAVSyncWindowTest, EventsOverlapStrictlyOrRecurIntoTheWindow)
{
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, tiny);  // one day back, 14 ahead
    const double s = window->spanStart(), e = window->spanEnd();
    // An event is in if it starts before the window's end and ends after its start, both strictly:
    // touching either edge is not enough, and one second of overlap is.
    struct Case {
        const char* name;
        double start, end;
        bool in;
    } cases[] = {
        {"inside", s + kDay, s + kDay + 3600, true},
        {"ends exactly at the start", s - 3600, s, false},
        {"ends a second after the start", s - 3600, s + 1, true},
        {"starts exactly at the end", e, e + 3600, false},
        {"starts a second before the end", e - 1, e + 3600, true},
        {"spans the whole window", s - kDay, e + kDay, true},
        {"long before", s - 30 * kDay, s - 29 * kDay, false},
    };
    auto store = open();
    for (const auto& c : cases)
        EXPECT_EQ(window->eventInWindowInStore(event(c.start, c.end), store), c.in) << c.name;
    // The three rows marked false each log one rejection. This is checked before the series below,
    // whose rejection could change the count.
    EXPECT_EQ(windowLines("Rejected event: "), 3u);

    // First occurrence ended before the window, but the series recurs inside it.
    auto weekly = open()->objectWithObjectIDAs<KQCalendarItem>(KQCalendarStoreTesting::seedSeries(
        calendarID, KQDate(s - 30 * kDay), 3600, KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Weekly)));
    // Weekly steps from 30 days before the start fall at -30, -23, -16, -9 and -2 days, then at
    // +5, which lies inside the 15-day window.
    EXPECT_TRUE(window->eventInWindowInStore(weekly, store));
    // Same start and frequency, but this series is over before the window opens, so having a
    // recurrence rule does not by itself let an event in.
    auto ended = open()->objectWithObjectIDAs<KQCalendarItem>(KQCalendarStoreTesting::seedSeries(
        calendarID, KQDate(s - 30 * kDay), 3600, KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Weekly, 1, 2)));
    EXPECT_FALSE(window->eventInWindowInStore(ended, store));
}

TEST_F(ZAVSyncWindowTest, CompletedRemindersAreCutOffFourteenDaysBeforeTheWindowsNow)
{
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, tiny);
    const double windowNow = now();
    advance(3 * kDay);  // the cutoff follows the window's "now", not the clock
    // The cutoff itself still counts as in. After the three-day advance, the reminder completed 13
    // days before the window's now is 16 days old by the clock and is still accepted.
    struct Case {
        const char* name;
        std::optional<double> completedDaysBefore;
        bool inWindow, inFuture;
    } cases[] = {
        {"never completed", std::nullopt, true, true},
        {"completed 13 days before", 13, true, true},
        {"completed 15 days before", 15, false, false},
        {"completed exactly at the cutoff", 14, true, true},
    };
    auto store = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reminderID = KQCalendarStoreTesting::seedReminderConfigured(calendarID, [&](KQCalendarReminder& r) {
            // Without a value the completion date stays unset, which makes the open reminder that
            // both checks accept.
            if (c.completedDaysBefore)
                r.setCompletionDate(KQDate(windowNow - *c.completedDaysBefore * kDay));
        });
        auto reminder = store->objectWithObjectIDAs<KQCalendarItem>(reminderID);
        EXPECT_EQ(window->eventInWindowInStore(reminder, store), c.inWindow);
        EXPECT_EQ(window->eventInFutureInStore(reminder, store), c.inFuture);
    }
    // One of the four reminders fails, and each check logs that failure with its own wording.
    EXPECT_EQ(windowLines("Rejected reminder: "), 1u);
    EXPECT_EQ(windowLines("reminder not in future: "), 1u);
}

TEST_F(ZAVSyncWindowTest, FutureTestAndTitlesObfuscatedInItsLines)
{
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, tiny);
    const double t = now();
    // The end decides: it has to lie strictly after now. There is no upper limit, so an event next
    // month, beyond the 14 days of this window, still counts as future.
    struct Case {
        const char* name;
        double start, end;
        bool future;
    } cases[] = {
        {"ends a second from now", t - 3600, t + 1, true},
        {"ended exactly now", t - 3600, t, false},
        {"starts next month", t + 30 * kDay, t + 30 * kDay + 60, true},
    };
    auto store = open();
    for (const auto& c : cases)
        EXPECT_EQ(window->eventInFutureInStore(event(c.start, c.end), store), c.future) << c.name;
    auto weekly = store->objectWithObjectIDAs<KQCalendarItem>(KQCalendarStoreTesting::seedSeries(
        calendarID, KQDate(t - 30 * kDay), 3600, KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily)));
    // The first occurrence ended about 30 days ago, but the series goes on, so the item counts as
    // future.
    EXPECT_TRUE(window->eventInFutureInStore(weekly, store));

    JYWLog::setObfuscate(true);
    const size_t before = log().lines("syncWindow").size();
    EXPECT_FALSE(window->eventInFutureInStore(event(t - 7200, t - 3600), store));
    EXPECT_FALSE(window->eventInWindowInStore(event(t - 30 * kDay, t - 29 * kDay), store));
    auto lines = log().lines("syncWindow");
    // Each of the two rejections, one by the future check and one by the window check, must add
    // exactly one line. Otherwise the title check could pass with nothing to read.
    ASSERT_EQ(lines.size(), before + 2);
    for (size_t i = before; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].fullText.find("Dentist"), std::string::npos) << lines[i].fullText;
    EXPECT_EQ(windowLines("event not in future: "), 2u);
}

TEST_F(ZAVSyncWindowTest, ClockTestIsStrictAtBothEnds)
{
    // This build has 30 don't-sync days, the figure the table below relies on.
    watchBuild("16A0");
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, tiny);
    const double windowNow = now();
    // The answer is no from the window's now up to and including 30 days later, and yes on either
    // side. A clock set back before the window was made therefore allows a sync as well.
    struct Case {
        const char* name;
        double time;
        bool sync;
    } cases[] = {
        {"a second before the window's now", windowNow - 1, true},
        {"at the window's now", windowNow, false},
        {"a day later", windowNow + kDay, false},
        {"exactly the don't-sync days later", windowNow + 30 * kDay, false},
        {"a second after that", windowNow + 30 * kDay + 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window->shouldSyncBasedOnTime(c.time), c.sync) << c.name;
}

}  // namespace
