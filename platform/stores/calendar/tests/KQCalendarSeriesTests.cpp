/*
 * Checks recurring events, their detached occurrences, attendees, reminders and the queries over
 * them. Most tests start from a weekly one-hour series seeded at kStart and express times as
 * week(n, offset), so expected results read as week numbers. An occurrence is known by its series
 * and its original start; it is made on demand, and becomes a stored, detached event when it is
 * saved or seeded as one. Changes are mostly read back through a newly opened store, so that the
 * checks see committed data and not objects the writing store still holds.
 */
#include <gtest/gtest.h>

#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;
const KQDate kStart(800000000);  // a Monday 10:00 UTC in 2026

// Carries nothing but the external ID, which is enough for snoozing to find the reminder's own
// alarm.
KQCalendarAlarm alarmWithID(const char* id)
{
    KQCalendarAlarm alarm;
    alarm.externalID = id;
    return alarm;
}

class CalendarSeriesTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        auto source = KQCalendarStoreTesting::seedSource({{"title", "Work"}});
        // Both calendars belong to one source, so a search by source covers the two while a search
        // by calendar tells them apart.
        calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "Meetings"}});
        otherCalendarID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "Other"}});
    }

    static std::shared_ptr<KQCalendarStore> open() { return KQCalendarStore::init(); }

    // A weekly series of one hour, five occurrences from kStart.
    KQCalendarObjectIDRef weekly(int count = 5)
    {
        return KQCalendarStoreTesting::seedSeries(
            calendarID, kStart, 3600, KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Weekly, 1, count),
            {{"title", "Stand-up"}, {"uniqueIdentifier", "SERIES"}});
    }

    // Gives the time n weeks after kStart plus offset seconds. Negative values reach back, as in
    // week(0, -1), one second before the first occurrence.
    static KQDate week(int n, double offset = 0) { return KQDate(kStart.timeIntervalSinceReferenceDate() + n * kWeek + offset); }

    // Lists occurrence starts as weeks since kStart. Unmoved occurrences give whole numbers that
    // can be compared exactly; one moved by two days from week 1 would give about 1.29. It reads
    // the whole calendar, so events left over from earlier steps are included.
    std::vector<double> starts(const std::shared_ptr<KQCalendarStore>& store, const KQDate& from, const KQDate& to)
    {
        std::vector<double> out;
        for (auto& occurrence : store->occurrencesInCalendar(store->objectWithObjectIDAs<KQCalendar>(calendarID), from, to))
            out.push_back((occurrence.startDate.timeIntervalSinceReferenceDate() - kStart.timeIntervalSinceReferenceDate()) / kWeek);
        return out;
    }

    KQCalendarObjectIDRef calendarID, otherCalendarID;
};

TEST_F(CalendarSeriesTest, WeeklySeriesOccursInsideItsRangeOnly)
{
    auto store = open();
    auto series = store->objectWithObjectIDAs<KQCalendarEvent>(weekly());
    ASSERT_TRUE(series->hasRecurrenceRules());
    EXPECT_EQ(series->recurrenceRules()[0].frequency(), KQCalendarRecurrenceFrequency::Weekly);
    EXPECT_EQ(series->recurrenceRules()[0].occurrenceCount(), 5);

    struct Case {
        const char* name;
        KQDate from, to;
        // When true, an occurrence counts only if it begins inside the range; when false, an
        // overlap is enough.
        bool mustStart;
        bool expected;
    } cases[] = {
        {"before the first", week(-2), week(0, -1), false, false},
        {"the first hour", week(0), week(0, 1), false, true},
        {"between two occurrences", week(1, 3600), week(2, -1), false, false},
        {"overlapping the third's end", week(2, 1800), week(2, 7200), false, true},
        {"the third's end, must start", week(2, 1800), week(2, 7200), true, false},
        {"ending exactly at an occurrence", week(3, -kDay), week(3), false, false},
        {"starting exactly at an end", week(3, 3600), week(3, 7200), false, false},
        {"the last", week(4), week(5), false, true},
        {"after the count", week(5), week(20), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store->occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
                      series, c.from, c.to, c.mustStart, "UTC"),
                  c.expected)
            << c.name;
    // The range ends one second after week 3 begins, which is just enough to take that occurrence
    // in.
    EXPECT_EQ(starts(store, week(1), week(3, 1)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(starts(store, week(-5), week(50)).size(), 5u);
}

TEST_F(CalendarSeriesTest, DetachedOccurrenceReplacesItsSeriesOccurrenceAndIsFoundByItsIdentifier)
{
    auto masterID = weekly();
    // Moves the second occurrence two days later and cuts it to 60 seconds. Its original start,
    // week(1), goes on identifying it.
    auto detachedID = KQCalendarStoreTesting::seedDetachedOccurrence(masterID, week(1), {{"startDate", week(1, 2 * kDay)},
                                                                                          {"endDate", week(1, 2 * kDay + 60)}});
    auto store = open();
    auto detached = store->objectWithObjectIDAs<KQCalendarEvent>(detachedID);
    // The number is the original start and not the moved one: 800000000 + 604800 gives
    // SERIES/RID=800604800. The cast to an integer matters because std::to_string would print
    // decimals for a double.
    const std::string expected = "SERIES/RID=" + std::to_string(static_cast<long long>(week(1).timeIntervalSinceReferenceDate()));
    EXPECT_EQ(detached->uniqueIdentifier(), expected);
    // These compare pointers, so within one store each way of looking up the occurrence must lead
    // to the same object.
    EXPECT_EQ(store->eventWithIdentifier(expected), detached);
    EXPECT_EQ(store->occurrenceOfEventAtDate(detached->masterEvent(), week(1)), detached);

    // The moved occurrence counts where it is now, its series not where it was.
    auto occurrences = store->occurrencesInCalendar(store->objectWithObjectIDAs<KQCalendar>(calendarID), week(0), week(5));
    // Still five: the detached event takes the place of its occurrence and is not added to it. Two
    // days after week 1 is before week 2, so it keeps index 1.
    ASSERT_EQ(occurrences.size(), 5u);
    EXPECT_TRUE(occurrences[1].eventID->isEqual(*detachedID));
    EXPECT_EQ(occurrences[1].startDate, week(1, 2 * kDay));
    // The window, one to three days after week 1, holds the moved occurrence and no regular one.
    // The answer names the series it belongs to, not the detached event.
    auto masters = store->masterEventIDsWithOccurrencesInCalendar(store->objectWithObjectIDAs<KQCalendar>(calendarID), week(1, kDay), week(1, 3 * kDay));
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_TRUE(masters[0]->isEqual(*masterID));

    // An occurrence not detached is made on demand and detaches when saved.
    const std::string third = "SERIES/RID=" + std::to_string(static_cast<long long>(week(2).timeIntervalSinceReferenceDate()));
    auto generated = store->eventWithIdentifier(third);
    ASSERT_NE(generated, nullptr);
    EXPECT_TRUE(generated->isNew());
    // Start and length come from the series: week 2 with its 3600 seconds, as nothing has been
    // changed yet.
    EXPECT_EQ(generated->startDate(), week(2));
    EXPECT_EQ(generated->endDate(), week(2, 3600));
    EXPECT_EQ(store->eventWithIdentifier("SERIES/RID=12"), nullptr);  // no occurrence starts there
    generated->setTitle("Moved stand-up");
    ASSERT_TRUE(store->saveEventSpanCommitError(generated, KQCalendarSpan::ThisEvent, true, nullptr));
    // The seeded one from week 1 and the one just saved for week 2.
    EXPECT_EQ(open()->detachedOccurrencesOfEvent(open()->objectWithObjectIDAs<KQCalendarEvent>(masterID)).size(), 2u);
    EXPECT_EQ(open()->eventWithIdentifier(third)->title(), "Moved stand-up");
}

TEST_F(CalendarSeriesTest, RemovalSpans)
{
    struct Case {
        const char* name;
        int occurrence;  // -1: the master itself
        KQCalendarSpan span;
        // Start weeks still listed after the removal, out of 0 to 4.
        std::vector<double> remaining;
        // The one detached occurrence sits in week 3. It survives when another single occurrence
        // is removed, and goes when the removal covers its week or the whole series.
        size_t detachedLeft;
    } cases[] = {
        {"this occurrence", 2, KQCalendarSpan::ThisEvent, {0, 1, 3, 4}, 1},
        {"this and following ends the series there", 2, KQCalendarSpan::FutureEvents, {0, 1}, 0},
        {"the series", 2, KQCalendarSpan::Series, {}, 0},
        {"the master's first occurrence", -1, KQCalendarSpan::ThisEvent, {1, 2, 3, 4}, 1},
        {"the master and following", -1, KQCalendarSpan::FutureEvents, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto masterID = weekly();
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, week(3), {{"title", "Late"}});
        auto store = open();
        auto master = store->objectWithObjectIDAs<KQCalendarEvent>(masterID);
        // Occurrence 2 is not detached, so the removal is given an event made on demand. It must
        // work from the series and original start, as there is no stored row for that occurrence.
        auto target = c.occurrence < 0 ? master : store->occurrenceOfEventAtDate(master, week(c.occurrence));
        ASSERT_NE(target, nullptr);
        // Taken after the seeding, so that the difference below comes from the removal alone.
        const size_t before = KQCalendarStoreTesting::commitJournal().size();
        ASSERT_TRUE(store->removeEventSpanError(target, c.span, nullptr));
        EXPECT_EQ(KQCalendarStoreTesting::commitJournal().size(), before + 1);  // committed by the removal itself

        auto reader = open();
        EXPECT_EQ(starts(reader, week(-1), week(10)), c.remaining);
        // Is null when the removal took the whole series, which is why the uses below test it
        // first.
        auto again = reader->objectWithObjectIDAs<KQCalendarEvent>(masterID);
        EXPECT_EQ(again ? reader->detachedOccurrencesOfEvent(again).size() : 0u, c.detachedLeft);
        if (again) {
            // Clears what is left, since starts() lists the whole calendar and the next round
            // seeds a series with the same UID.
            ASSERT_TRUE(reader->removeEventSpanError(again, KQCalendarSpan::Series, nullptr));
        }
    }
}

TEST_F(CalendarSeriesTest, SavingThisAndFollowingSplitsTheSeries)
{
    auto masterID = weekly();
    // Lies after the split point, so it has to move over to the new series.
    KQCalendarStoreTesting::seedDetachedOccurrence(masterID, week(4), {{"title", "Last"}});
    auto store = open();
    auto master = store->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    auto third = store->occurrenceOfEventAtDate(master, week(2));
    third->setTitle("New time");
    ASSERT_TRUE(store->saveEventSpanCommitError(third, KQCalendarSpan::FutureEvents, true, nullptr));

    auto reader = open();
    // The split changes which series owns an occurrence, not when it takes place: weeks 0 and 1
    // stay with the old one, and 2 to 4 go to the new one.
    EXPECT_EQ(starts(reader, week(-1), week(10)), (std::vector<double>{0, 1, 2, 3, 4}));
    auto old = reader->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    EXPECT_TRUE(reader->detachedOccurrencesOfEvent(old).empty());
    auto successors = reader->calendarItemsWithUniqueIdentifierInCalendars(*third->uniqueIdentifier(), {});
    ASSERT_EQ(successors.size(), 0u);  // the occurrence identifier is gone: the split gave it a series of its own
    auto masters = reader->masterEventObjectIDs();
    ASSERT_EQ(masters.size(), 2u);
    // The list starts with the older series, so the second entry is the one made by the split.
    auto successor = reader->objectWithObjectIDAs<KQCalendarEvent>(masters[1]);
    EXPECT_EQ(successor->title(), "New time");
    // The count is divided and not copied: 5 occurrences less the 2 before the split leaves 3.
    // Keeping 5 would run the new series to week 6.
    EXPECT_EQ(successor->recurrenceRules()[0].occurrenceCount(), 3);
    ASSERT_EQ(reader->detachedOccurrencesOfEvent(successor).size(), 1u);
    EXPECT_EQ(reader->detachedOccurrencesOfEvent(successor)[0]->title(), "Last");
}

TEST_F(CalendarSeriesTest, AttendeesOrganizerAndTheUsersAnswer)
{
    KQCalendarParticipant ann{"Ann", "ann@example.com", "mailto:ann@example.com", 2, 1, false};
    KQCalendarParticipant me{"Me", "me@example.com", "mailto:me@example.com", 1, 1, false};
    auto eventID = KQCalendarStoreTesting::seedEventConfigured(calendarID, [&](KQCalendarEvent& event) {
        event.setStartDate(kStart);
        event.setAttendees({ann, me});
        event.setOrganizer(KQCalendarParticipant{"Ann", "ann@example.com", "mailto:ann@example.com", 0, 3, false});
        event.setInvitationStatus(1);
        event.setTimeChanged(true);
        event.setLocationPredictionState(4);
    });
    auto store = open();
    auto event = store->objectWithObjectIDAs<KQCalendarEvent>(eventID);
    // Until the user's own entry is set there is no one to answer for, and the status reads 0.
    EXPECT_FALSE(event->selfAttendee());
    EXPECT_EQ(event->participationStatus(), 0);
    // The URL alone picks out the attendee. Name and status then come from the entry already in
    // the list, as the next checks show, so no third attendee is added.
    event->setSelfAttendee(KQCalendarParticipant{std::nullopt, std::nullopt, "mailto:me@example.com"});
    ASSERT_TRUE(event->selfAttendee());
    EXPECT_EQ(event->selfAttendee()->name, "Me");
    EXPECT_EQ(event->participationStatus(), static_cast<int64_t>(KQCalendarParticipantStatus::Pending));
    // Goes to the user's own entry; the other attendee must come back unchanged after the save.
    event->setParticipationStatus(static_cast<int64_t>(KQCalendarParticipantStatus::Declined));
    ASSERT_TRUE(store->saveEventSpanCommitError(event, KQCalendarSpan::ThisEvent, true, nullptr));

    auto read = open()->objectWithObjectIDAs<KQCalendarEvent>(eventID);
    EXPECT_EQ(read->attendees().size(), 2u);
    EXPECT_EQ(read->selfAttendee()->participantStatus, 3);
    EXPECT_EQ(read->attendees()[0], ann);
    EXPECT_FALSE(read->organizer()->isCurrentUser);
    EXPECT_EQ(read->invitationStatus(), 1u);
    // Set and unset flags are both read back, to show that the time flag does not spill over into
    // the date flag.
    EXPECT_TRUE(read->timeChanged());
    EXPECT_FALSE(read->dateChanged());
    EXPECT_EQ(read->locationPredictionState(), 4);

    // Participant status against the database's attendee status.
    for (int64_t status = 0; status <= 7; ++status)
        EXPECT_EQ(KQCalendarParticipantStatusFromAttendeeStatus(KQCalendarAttendeeStatusFromParticipantStatus(status)), status);
    EXPECT_EQ(KQCalendarAttendeeStatusFromParticipantStatus(1), 0);  // pending
    // Values outside the known range are mapped to a fixed one and not passed through: 99 becomes
    // 7 in this direction, and -1 becomes 0 in the other.
    EXPECT_EQ(KQCalendarAttendeeStatusFromParticipantStatus(99), 7);
    EXPECT_EQ(KQCalendarParticipantStatusFromAttendeeStatus(-1), 0);
}

TEST_F(CalendarSeriesTest, RemindersCompleteSnoozeAndAnswerTheirPredicateOnTheConnectionsQueue)
{
    KQCalendarDateComponents due;
    due.year = 2026;
    due.month = 3;
    due.day = 9;
    auto reminderID = KQCalendarStoreTesting::seedReminderConfigured(calendarID, [&](KQCalendarReminder& reminder) {
        reminder.setTitle("Milk");
        reminder.setDueDateComponents(due);
        reminder.setDisplayOrder(3);
        // The first alarm is relative and has no place, the second has a date and a place. The IDs
        // A1 and A2 are what snoozing goes by.
        reminder.setAlarms({KQCalendarAlarm{-600.0, std::nullopt, "A1", std::nullopt, std::nullopt},
                            KQCalendarAlarm{std::nullopt, kStart, "A2", "Shop", std::nullopt}});
    });
    KQCalendarStoreTesting::seedReminder(otherCalendarID, {{"title", "Elsewhere"}});
    auto store = open();
    auto reminder = store->objectWithObjectIDAs<KQCalendarReminder>(reminderID);
    EXPECT_EQ(reminder->dueDateComponents(), due);
    // A reminder stores its due date as components, and the date is derived from them in UTC.
    EXPECT_EQ(reminder->dueDate(), due.dateInUTC());
    EXPECT_EQ(reminder->displayOrder(), 3);
    EXPECT_TRUE(reminder->alarms()[1].hasLocation());

    EXPECT_FALSE(reminder->isCompleted());
    reminder->setCompleted(true);
    const auto completed = reminder->completionDate();
    ASSERT_TRUE(completed);
    // Moves the clock on, since a second completion at the same instant would give the same date
    // and prove nothing.
    advance(60);
    reminder->setCompleted(true);  // already completed: the date stays
    EXPECT_EQ(reminder->completionDate(), completed);
    EXPECT_TRUE(reminder->snoozeAlarmWithTimeIntervalFromNow(alarmWithID("A2"), 300));
    // No alarm has this ID, so nothing is snoozed and the answer is false.
    EXPECT_FALSE(reminder->snoozeAlarmWithTimeIntervalFromNow(alarmWithID("A9"), 300));
    ASSERT_TRUE(store->saveReminderCommitError(reminder, true, nullptr));

    auto reader = open();
    std::vector<std::shared_ptr<KQCalendarReminder>> fetched;
    bool answered = false;
    reader->fetchRemindersMatchingPredicateCompletion(
        reader->predicateForRemindersInCalendars({reader->objectWithObjectIDAs<KQCalendar>(calendarID)}), [&](auto& found) {
            answered = true;
            fetched = found;
        });
    // The answer must not come from inside the call. The block writes to locals by reference, so
    // the queues are drained while these are still in scope.
    EXPECT_FALSE(answered);
    runUntilIdle();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]->completionDate(), completed);
    // The exact match works because the clock has not moved since the snooze: it moves by
    // advance(), last called before snoozing.
    EXPECT_EQ(fetched[0]->alarms()[1].snoozedUntil, KQDate(KQDate::now().timeIntervalSinceReferenceDate() + 300));
    EXPECT_FALSE(fetched[0]->alarms()[0].snoozedUntil);
    // Undoing the completion clears its date as well, so a later completion would get a new one.
    fetched[0]->setCompleted(false);
    EXPECT_FALSE(fetched[0]->completionDate());
}

TEST_F(CalendarSeriesTest, QueriesByIdentifierAndObjectIDListsLoadNothing)
{
    auto masterID = weekly();
    auto detachedID = KQCalendarStoreTesting::seedDetachedOccurrence(masterID, week(1), {});
    auto single = KQCalendarStoreTesting::seedEvent(otherCalendarID, {{"uniqueIdentifier", "SERIES-2"}, {"startDate", kStart}});
    auto reminder = KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "R"}});
    auto store = open();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    // Taken after the calendar is fetched and before the ID queries. Loading any item to build an
    // ID list would raise the count checked below.
    const size_t loaded = KQCalendarStoreTesting::calendarItemsLoaded();

    auto ids = [](const KQCalendarObjectIDs& list) {
        std::vector<std::string> out;
        for (auto& id : list)
            out.push_back(id->stringRepresentation());
        return out;
    };
    auto text = [](const KQCalendarObjectIDRef& id) { return id->stringRepresentation(); };
    // The detached occurrence is left out here, as it is not a master. The series and the single
    // event in the other calendar both are.
    EXPECT_EQ(ids(store->masterEventObjectIDs()), (std::vector<std::string>{text(masterID), text(single)}));
    EXPECT_EQ(ids(store->reminderObjectIDs()), (std::vector<std::string>{text(reminder)}));
    // The last argument selects by kind: 1 gives the two events of this calendar, 3 gives the
    // reminder as well.
    EXPECT_EQ(ids(store->calendarItemObjectIDsInCalendar(calendar, 1)), (std::vector<std::string>{text(masterID), text(detachedID)}));
    EXPECT_EQ(ids(store->calendarItemObjectIDsInCalendar(calendar, 3)).size(), 3u);
    EXPECT_EQ(KQCalendarStoreTesting::calendarItemsLoaded(), loaded);

    // The ICS UID is what the external identifier names: the master first, then its occurrences.
    auto byUID = store->calendarItemsWithExternalIdentifierInCalendars("SERIES", {});
    // The match is on the whole UID: SERIES-2 begins the same but is not among the two.
    ASSERT_EQ(byUID.size(), 2u);
    EXPECT_TRUE(byUID[0]->objectID()->isEqual(*masterID));
    EXPECT_TRUE(store->calendarItemsWithExternalIdentifierInCalendars("SERIES", {store->objectWithObjectIDAs<KQCalendar>(otherCalendarID)}).empty());
    EXPECT_TRUE(store->calendarItemsWithExternalIdentifierInCalendars("R", {calendar}, KQCalendarItemKind::Event).empty());
    EXPECT_EQ(store->calendarItemsWithExternalIdentifierInCalendars("R", {calendar}, KQCalendarItemKind::Reminder).size(), 1u);
    // This event is in the other calendar and is found because both calendars have the same
    // source.
    EXPECT_EQ(store->calendarItemsWithExternalIdentifierInSource("SERIES-2", calendar->source()).size(), 1u);
    // One and not two: the detached occurrence has an identifier of its own with the /RID= part,
    // and this search goes by that.
    EXPECT_EQ(store->calendarItemsWithUniqueIdentifierInCalendars("SERIES", {calendar}).size(), 1u);
    // A percent sign counts as plain text. Taken as a wildcard, it would match SERIES-2 and the
    // detached occurrence too.
    EXPECT_EQ(store->calendarItemsWithUniqueIdentifierInCalendars("SERIES%", {}).size(), 0u);
    EXPECT_FALSE(store->eventStoreIdentifier().empty());
    // The identifier belongs to the stored data and not to the object, so a second store gives the
    // same one.
    EXPECT_EQ(store->eventStoreIdentifier(), open()->eventStoreIdentifier());
}

TEST_F(CalendarSeriesTest, EventPredicateEnumeratesOccurrencesInStartOrder)
{
    auto masterID = weekly(3);
    // Starts two hours into week 1, after that week's stand-up, and is in another calendar, so the
    // order below has to come from the start times.
    KQCalendarStoreTesting::seedEvent(otherCalendarID, {{"title", "Lunch"}, {"startDate", week(1, 7200)}, {"endDate", week(1, 9000)}});
    auto store = open();
    std::vector<std::pair<std::string, double>> seen;
    store->enumerateEventsMatchingPredicateUsingBlock(
        store->predicateForEventsWithStartDateEndDateCalendars(week(0, 3600), week(9), {}), [&](auto& event, bool* stop) {
            seen.push_back({*event->title(), event->startDate()->timeIntervalSinceReferenceDate()});
            *stop = seen.size() == 2;
        });
    // Week 2 also has an occurrence in range, so a third entry would mean that the stop flag was
    // ignored.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, double>{"Stand-up", week(1).timeIntervalSinceReferenceDate()}));
    EXPECT_EQ(seen[1].first, "Lunch");
}

}  // namespace
