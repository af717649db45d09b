/*
 * Checks the way of calendar items out to iCalendar text and back in. The fixture seeds two
 * calendars: a rich series is exported from one and imported into the other, and the remaining
 * tests feed handwritten texts to importICSDataIntoCalendarsOptions. Its results run parallel to
 * the texts, one list of items per text, and a text that cannot be used gives an empty list
 * without spoiling its neighbours. Tests open further stores to see what was really committed,
 * since uncommitted items show up only in the store that holds them. The last test measures memory
 * and needs the address sanitizer.
 */
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated now.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <string>

#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kWeek = 7 * 86400;
const KQDate kStart(800000000);

KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }
std::string textOf(const KQData& data) { return std::string(data.begin(), data.end()); }

// The body must be made of whole lines ending in CRLF, the line end iCalendar prescribes, because
// END:VCALENDAR follows it directly.
std::string calendarText(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The title goes in unescaped, and extra must be complete lines ending in CRLF. The hour is the
// same for each event made here, so they differ by UID, title and extra alone.
std::string eventText(const std::string& uid, const std::string& title, const std::string& extra = "")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title
        + "\r\nDTSTART:20260509T100000Z\r\nDTEND:20260509T110000Z\r\n" + extra + "END:VEVENT\r\n";
}

class CalendarICSTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        auto source = KQCalendarStoreTesting::seedSource({{"title", "Phone"}});
        // Exports come from this calendar and most imports go to the other one, which starts
        // empty. Counting the items there shows what an import stored.
        fromID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "From"}});
        toID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "To"}});
    }

    // A weekly series with attendees, alarms, an exception and two detached occurrences.
    KQCalendarObjectIDRef seedRichSeries()
    {
        auto masterID = KQCalendarStoreTesting::seedEventConfigured(fromID, [](KQCalendarEvent& event) {
            event.setUniqueIdentifier("RICH-1");
            // Commas, semicolons and line breaks have a meaning of their own in iCalendar text and
            // must be escaped on export. This title and the two-line notes show whether they
            // survive the round trip.
            event.setTitle("Planning, weekly; with \"quotes\"");
            event.setLocation("Room 4");
            event.setNotes("Line one\nLine two");
            event.setStartDate(kStart);
            event.setEndDate(KQDate(kStart.timeIntervalSinceReferenceDate() + 3600));
            // Every second week, six times: the series falls on weeks 0, 2, 4, 6, 8 and 10 after
            // kStart.
            event.setRecurrenceRules({KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Weekly, 2, 6)});
            // The date must match an occurrence to have an effect. Week 4 is the third one, which
            // leaves five.
            event.setExceptionDates({KQDate(kStart.timeIntervalSinceReferenceDate() + 4 * kWeek)});
            event.setOrganizer(KQCalendarParticipant{"Ann", "ann@example.com", "mailto:ann@example.com", 0, 0, false});
            event.setAttendees({KQCalendarParticipant{"Ann", "ann@example.com", "mailto:ann@example.com", 2, 3, false},
                                KQCalendarParticipant{"Bo", "bo@example.com", "mailto:bo@example.com", 4, 2, false}});
            // One alarm counts from the event's start, 900 seconds before it, and the other has a
            // fixed date and a place, so both forms go through the text.
            KQCalendarAlarm before;
            before.relativeOffset = -900;
            before.externalID = "ALARM-1";
            KQCalendarAlarm at;
            at.absoluteDate = kStart;
            at.location = "Office";
            event.setAlarms({before, at});
        });
        // The second argument is the start the rule gives, and it says which occurrence is
        // replaced. This one moves two hours later and lasts 1800 seconds (9000 - 7200).
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(kStart.timeIntervalSinceReferenceDate() + 2 * kWeek),
                                                       {{"title", "Planning (moved)"},
                                                        {"startDate", KQDate(kStart.timeIntervalSinceReferenceDate() + 2 * kWeek + 7200)},
                                                        {"endDate", KQDate(kStart.timeIntervalSinceReferenceDate() + 2 * kWeek + 9000)}});
        // Changes the title alone, so a detached occurrence that keeps its time is covered as
        // well.
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(kStart.timeIntervalSinceReferenceDate() + 6 * kWeek),
                                                       {{"title", "Planning (last)"}});
        return masterID;
    }

    // Compares what an event says, not where it lives: calendar, object ID and unique identifier
    // are left out because callers treat these differently. The original start matters for
    // detached occurrences, which are tied to their series by it.
    static void expectSameEvent(const KQCalendarEvent& a, const KQCalendarEvent& b)
    {
        EXPECT_EQ(a.title(), b.title());
        EXPECT_EQ(a.location(), b.location());
        EXPECT_EQ(a.notes(), b.notes());
        EXPECT_EQ(a.startDate(), b.startDate());
        EXPECT_EQ(a.endDate(), b.endDate());
        EXPECT_EQ(a.recurrenceRules(), b.recurrenceRules());
        EXPECT_EQ(a.exceptionDates(), b.exceptionDates());
        EXPECT_EQ(a.originalStartDate(), b.originalStartDate());
        EXPECT_EQ(a.attendees(), b.attendees());
        EXPECT_EQ(a.organizer(), b.organizer());
        EXPECT_EQ(a.alarms(), b.alarms());
    }

    KQCalendarObjectIDRef fromID, toID;
};

TEST_F(CalendarICSTest, ExportedSeriesReimportsAsAnEqualSeries)
{
    auto masterID = seedRichSeries();
    auto store = KQCalendarStore::init();
    auto master = store->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    const KQData text = store->ICSDataForCalendarItemsOptions({master}, KQCalendarICSExportOptionNoLineFolding);
    const std::string ics = textOf(text);
    EXPECT_EQ(std::count(ics.begin(), ics.end(), '\n') > 0, true);
    // A folded line goes on after a CRLF and a space, so this sequence must be absent when folding
    // is turned off.
    EXPECT_EQ(ics.find("\r\n "), std::string::npos) << "folded: " << ics;
    EXPECT_EQ(std::count(ics.begin(), ics.end(), 'V') >= 3, true);

    // Into another calendar: a new series equal to the first.
    auto writer = KQCalendarStore::init();
    // The UID already exists in the calendar the text came from, but the target calendar has no
    // such event. The import therefore adds a series there and leaves the first alone.
    auto results = writer->importICSDataIntoCalendarsOptions({text}, {writer->objectWithObjectIDAs<KQCalendar>(toID)}, 0);
    ASSERT_EQ(results.size(), 1u);
    // The text holds three events, the master and two detached occurrences, yet the result lists
    // just the master. The occurrences are reached through it.
    ASSERT_EQ(results[0].size(), 1u);
    auto copy = kq::as<KQCalendarEvent>(results[0][0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isNew());  // committed by the import
    EXPECT_EQ(copy->uniqueIdentifier(), "RICH-1");

    // Both series are read back through a store that took no part in the export or import, so the
    // comparison is between stored data and not objects still in memory.
    auto reader = KQCalendarStore::init();
    auto original = reader->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    auto imported = reader->objectWithObjectIDAs<KQCalendarEvent>(copy->objectID());
    expectSameEvent(*original, *imported);
    auto originalDetached = reader->detachedOccurrencesOfEvent(original);
    auto importedDetached = reader->detachedOccurrencesOfEvent(imported);
    ASSERT_EQ(importedDetached.size(), 2u);
    // Comparing by index relies on both lists coming in the same order.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        expectSameEvent(*originalDetached[i], *importedDetached[i]);
        // An occurrence's identifier is made from the series UID and the original start. Both are
        // equal here, so the copies share identifiers although they are in another calendar.
        EXPECT_EQ(importedDetached[i]->uniqueIdentifier(), originalDetached[i]->uniqueIdentifier());
        EXPECT_TRUE(importedDetached[i]->calendar()->objectID()->isEqual(*toID));
    }
    // Both series list the same occurrences.
    auto startsIn = [&](const KQCalendarObjectIDRef& calendar) {
        std::vector<KQDate> out;
        for (auto& o : reader->occurrencesInCalendar(reader->objectWithObjectIDAs<KQCalendar>(calendar), kStart,
                                                     KQDate(kStart.timeIntervalSinceReferenceDate() + 20 * kWeek)))
            out.push_back(o.startDate);
        return out;
    };
    EXPECT_EQ(startsIn(fromID), startsIn(toID));
    EXPECT_EQ(startsIn(toID).size(), 5u);  // six, less the exception
}

TEST_F(CalendarICSTest, ImportAnswersPerTextInOrderAndAReimportedUIDUpdates)
{
    auto store = KQCalendarStore::init();
    auto to = store->objectWithObjectIDAs<KQCalendar>(toID);
    auto from = store->objectWithObjectIDAs<KQCalendar>(fromID);
    // Four texts but three calendars below. Texts and calendars are paired by position, so the
    // last text has none and must come back empty, like the unreadable second one.
    const std::vector<KQData> texts = {
        bytes(calendarText(eventText("A", "First"))),
        bytes("this is not a calendar"),
        bytes(calendarText("BEGIN:VTODO\r\nUID:T\r\nSUMMARY:Call\r\nDUE;VALUE=DATE:20260510\r\n"
                           "COMPLETED:20260508T120000Z\r\nEND:VTODO\r\n" + eventText("B", "Second"))),
        bytes(calendarText(eventText("C", "No calendar for me"))),
    };
    auto results = store->importICSDataIntoCalendarsOptions(texts, {to, to, from}, KQCalendarICSImportOptionDeferCommit);
    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(results[0].size(), 1u);
    EXPECT_EQ(results[0][0]->title(), "First");
    EXPECT_TRUE(results[1].empty());
    ASSERT_EQ(results[2].size(), 2u);
    // Items keep the order they have in the text, so the to-do comes before the event.
    auto reminder = kq::as<KQCalendarReminder>(results[2][0]);
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->dueDateComponents().day, 10);
    // DUE is given as a date without a time, and the import must not make up an hour for it.
    EXPECT_FALSE(reminder->dueDateComponents().hour);
    EXPECT_TRUE(reminder->isCompleted());
    EXPECT_EQ(results[2][1]->title(), "Second");
    EXPECT_TRUE(results[3].empty());
    // Deferred: pending on this connection only until it commits.
    EXPECT_TRUE(results[0][0]->isNew());
    EXPECT_EQ(KQCalendarStore::init()->calendarItemWithIdentifier("A"), nullptr);
    ASSERT_TRUE(store->commit(nullptr));
    // Taken once the event is stored, to compare with the item the second import returns.
    auto firstID = results[0][0]->objectID();

    // The same UID again updates that event instead of adding one.
    auto again = store->importICSDataIntoCalendarsOptions({bytes(calendarText(eventText("A", "First, renamed")))}, {to}, 0);
    ASSERT_EQ(again[0].size(), 1u);
    EXPECT_TRUE(again[0][0]->objectID()->isEqual(*firstID));
    auto reader = KQCalendarStore::init();
    // The empty calendar list does not narrow the search, so a duplicate in either calendar would
    // raise the count.
    EXPECT_EQ(reader->calendarItemsWithUniqueIdentifierInCalendars("A", {}).size(), 1u);
    EXPECT_EQ(reader->calendarItemWithIdentifier("A")->title(), "First, renamed");
}

TEST_F(CalendarICSTest, OccurrencesWithoutTheirSeriesGetAPhantomMaster)
{
    auto store = KQCalendarStore::init();
    auto to = store->objectWithObjectIDAs<KQCalendar>(toID);
    // RECURRENCE-ID names the start the series would have given, 10:00, and DTSTART the actual
    // one, 12:00. That is the 7200 seconds checked below. The text has no event that carries the
    // series itself.
    const std::string occurrence = "BEGIN:VEVENT\r\nUID:INVITE\r\nSUMMARY:One of many\r\n"
                                   "RECURRENCE-ID:20260516T100000Z\r\nDTSTART:20260516T120000Z\r\n"
                                   "DTEND:20260516T130000Z\r\nEND:VEVENT\r\n";
    auto results = store->importICSDataIntoCalendarsOptions({bytes(calendarText(occurrence))}, {to}, 0);
    // The result lists the made-up master and not the occurrence, in line with how a full series
    // is returned.
    ASSERT_EQ(results[0].size(), 1u);
    auto phantom = kq::as<KQCalendarEvent>(results[0][0]);
    EXPECT_TRUE(phantom->isPhantom());
    EXPECT_FALSE(phantom->hasRecurrenceRules());
    auto detached = store->detachedOccurrencesOfEvent(phantom);
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_EQ(detached[0]->uniqueIdentifier(), KQCalendarOccurrenceIdentifier("INVITE", *detached[0]->originalStartDate()));
    EXPECT_EQ(detached[0]->startDate()->timeIntervalSinceDate(*detached[0]->originalStartDate()), 7200);
    // The phantom itself is not exported; its occurrence is, under the phantom's UID.
    const std::string out = textOf(store->ICSDataForCalendarItemsOptions({phantom}, 0));
    // First and last match are the same, so there is at most one event in the text. The
    // RECURRENCE-ID check below shows that it is the occurrence.
    EXPECT_EQ(out.find("BEGIN:VEVENT"), out.rfind("BEGIN:VEVENT"));
    EXPECT_NE(out.find("RECURRENCE-ID:20260516T100000Z"), std::string::npos);
    // The phantom has no rule, so what makes this true is its detached occurrence: the window is
    // the one second from that occurrence's start.
    EXPECT_TRUE(store->occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
        phantom, *detached[0]->startDate(), KQDate(detached[0]->startDate()->timeIntervalSinceReferenceDate() + 1), false, "UTC"));
}

TEST_F(CalendarICSTest, UntrustedTextsOverTheBoundsFailAlone)
{
    std::string many;
    // Running to <= makes one more event than the limit allows. The attendee loop below does the
    // same for properties, within a single event.
    for (size_t i = 0; i <= KQCalendarICSMaximumComponents; ++i)
        many += eventText("E" + std::to_string(i), "Spam");
    std::string attendees;
    for (size_t i = 0; i <= KQCalendarICSMaximumProperties; ++i)
        attendees += "ATTENDEE:mailto:a" + std::to_string(i) + "@example.com\r\n";
    // The title alone is as long as the largest text allowed, so the lines around it push the
    // whole over the limit.
    std::string huge = calendarText(eventText("BIG", std::string(KQCalendarICSMaximumTextSize, 'x')));
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"too many components", calendarText(many)},
        {"too many properties", calendarText(eventText("P", "Crowd", attendees))},
        {"too large", huge},
        {"no UID", calendarText("BEGIN:VEVENT\r\nSUMMARY:Who\r\nDTSTART:20260509T100000Z\r\nEND:VEVENT\r\n")},
        {"a NUL byte", calendarText(eventText("N", std::string("a\0b", 3)))},
        {"empty", ""},
    };
    auto store = KQCalendarStore::init();
    auto to = store->objectWithObjectIDAs<KQCalendar>(toID);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto results = store->importICSDataIntoCalendarsOptions({bytes(c.text), bytes(calendarText(eventText("OK", "Fine")))},
                                                                {to, to}, 0);
        EXPECT_TRUE(results[0].empty());
        EXPECT_EQ(results[1].size(), 1u);
        // The first round adds the good event and later rounds update it, as its UID stays the
        // same. The count therefore stays at 1, and any item left by a bad text would raise it.
        EXPECT_EQ(KQCalendarStore::init()->calendarItemsInCalendar(KQCalendarStore::init()->objectWithObjectIDAs<KQCalendar>(toID)).size(), 1u);
    }
    // A runaway rule is expanded only so far.
    auto results = store->importICSDataIntoCalendarsOptions(
        {bytes(calendarText(eventText("FAST", "Every second", "RRULE:FREQ=SECONDLY\r\n")))}, {to}, 0);
    auto fast = kq::as<KQCalendarEvent>(results[0][0]);
    // The rule has no end and gives one occurrence per second, so it would reach this window, 1e7
    // seconds after the start. The answer is false because expansion stops before getting that
    // far.
    EXPECT_FALSE(store->occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
        fast, KQDate(fast->startDate()->timeIntervalSinceReferenceDate() + 1e7), KQDate::distantFuture(), false, "UTC"));
}

// What libical makes while it reads a text (here its notes on a parameter it does not know)
// goes with the read: a thread that reads many texts holds no more than one that read a few.
TEST_F(CalendarICSTest, ReadingTextsKeepsNothingOfThemOnTheThread)
{
#if defined(__SANITIZE_ADDRESS__)
    // The 200-letter value is one the format does not define, and it makes each reading leave a
    // note. If notes were kept, their size would make the growth easy to see.
    const KQData text = bytes(calendarText(eventText("E", "Noted", "LOCATION;VALUE=" + std::string(200, 'Q') + ":Room 1\r\n")));
    auto readSome = [&](int times) {
        for (int i = 0; i < times; ++i)
            EXPECT_EQ(kq::detail::calendarICSItemCount(text), std::optional<size_t>(1));
    };
    // A first few readings get one-time allocations out of the way, so they are part of the
    // starting figure and not counted as growth.
    readSome(10);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    readSome(3000);
    const size_t after = __sanitizer_get_current_allocated_bytes();
    // The allowance is 65536 bytes over 3000 readings, under 22 bytes each, so keeping even one
    // 200-letter note per text would exceed it. Adding to the earlier figure, where a subtraction
    // of unsigned sizes could wrap, stays right if memory shrank.
    EXPECT_LT(after, before + 64 * 1024) << "kept " << (after - before) << " bytes";
#else
    GTEST_SKIP() << "measured through the address sanitizer's allocator";
#endif
}

}  // namespace
