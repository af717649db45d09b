// The mutation endpoint, with a watch peer on the test link sending framed envelopes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVEventStoreTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVRPCEndpoint.h"
#include "platform/prefs/KQPreferences.h"
#include "sync-support/JYWMessaging.h"

namespace {

// A whole number of seconds, so kT + 0.5 is exact in a double and the deletion test can rely on
// exact start times.
constexpr double kT = 800000000;  // seconds since the reference date

// The external ID is what a snooze request names as its alarm identifier, so tests pick the alarm
// through it.
KQCalendarAlarm alarmWithIdentifier(const std::string& identifier)
{
    KQCalendarAlarm alarm;
    alarm.relativeOffset = -600.0;
    alarm.externalID = identifier;
    return alarm;
}

// Plays the watch against a live endpoint. A test fills an envelope, sendBytes frames it with its
// message type and the peer sends it over the link. The endpoint gives no reply, so results are
// read elsewhere: from a newly opened store, from the length of the commit journal and from the
// phone's log lines.
class ZAVRPCEndpointTest : public ZAVEventStoreTestBase {
protected:
    using Fill = std::function<void(ZAVPBProtoBuffMessage&)>;

    void SetUp() override
    {
        ZAVEventStoreTestBase::SetUp();
        // The registry's watch (the zizazi fixture's own helper pairs another).
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = std::make_shared<QLXScriptedPeer>(ZAVMutationServiceName);
        link->addPeer(watch, peer);
        // The endpoint comes after the pairing and the peer, and the run until idle below lets its
        // start settle before the first request.
        endpoint = ZAVRPCEndpoint::initWithStore(eventStore);
        JYWLog::setObfuscate(false);
        runUntilIdle();
    }
    void TearDown() override
    {
        // The phone never answers a request.
        EXPECT_TRUE(peer->received().empty());
        // Released in the reverse order of SetUp: endpoint, then peer, then the base fixture with
        // the store and link they use.
        endpoint.reset();
        peer.reset();
        ZAVEventStoreTestBase::TearDown();
    }

    // Starts from a new envelope, so no payload carries over between requests. A fill that does
    // nothing sends an envelope without a body, which the switch test uses.
    void send(const char* type, const Fill& fill)
    {
        auto envelope = ZAVPBProtoBuffMessage::init();
        fill(*envelope);
        sendBytes(type, envelope->data());
    }
    // Takes raw bytes so that a test can also send some that are no envelope. With settle off the
    // request is left pending, and the test moves the clock itself.
    void sendBytes(const char* type, const KQData& bytes)
    {
        peer->sendData(*JYWMessaging::_makeWireMessageTypeContent(std::string(type), bytes));
        if (settle)
            runUntilIdle();
    }
    // A separate store instance, so a check sees what was saved and not an unsaved change in the
    // objects the endpoint holds.
    static std::shared_ptr<KQCalendarStore> fresh() { return KQCalendarStore::init(); }
    // Compared with an earlier reading, not with a fixed number: an unchanged count means that a
    // request saved nothing.
    static size_t commits() { return KQCalendarStoreTesting::commitJournal().size(); }
    // Requests name a calendar by title and don't carry this identifier, so two calendars may
    // share a title and differ here.
    KQCalendarObjectIDRef reminderCalendar(const std::string& identifier, const std::string& title)
    {
        return KQCalendarStoreTesting::seedCalendar(
            sourceID, {{"calendarIdentifier", identifier}, {"title", title}, {"allowedEntityTypes", KQCalendarAllowsReminders}});
    }
    // Without an alarm argument setAlarms isn't called. The external ID is what separates
    // reminders of the same title.
    static KQCalendarObjectIDRef reminder(const KQCalendarObjectIDRef& calendar, const std::string& title,
                                          const std::string& externalID, const std::string& alarm = "")
    {
        return KQCalendarStoreTesting::seedReminderConfigured(calendar, [&](KQCalendarReminder& r) {
            r.setTitle(title);
            r.setExternalID(externalID);
            if (!alarm.empty())
                r.setAlarms({alarmWithIdentifier(alarm)});
        });
    }
    // The uid is what requests send as the item identifier. "more" runs last, so it can add to or
    // override the values set here; the event lasts 1800 s.
    KQCalendarObjectIDRef event(const KQCalendarObjectIDRef& calendar, const std::string& uid, const std::string& title,
                                double start, const std::function<void(KQCalendarEvent&)>& more = {})
    {
        return KQCalendarStoreTesting::seedEventConfigured(calendar, [&](KQCalendarEvent& e) {
            e.setUniqueIdentifier(uid);
            e.setTitle(title);
            e.setStartDate(KQDate(start));
            e.setEndDate(KQDate(start + 1800));
            if (more)
                more(e);
        });
    }
    // Gives null once the object has been deleted, which the deletion test uses as its proof, so
    // check the result before dereferencing it where a deletion is possible.
    template <class T>
    static std::shared_ptr<T> reload(const KQCalendarObjectIDRef& id)
    {
        return fresh()->objectWithObjectIDAs<T>(id);
    }

    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<ZAVRPCEndpoint> endpoint;
    bool settle = true;  // run until idle after each request
};

TEST_F(ZAVRPCEndpointTest, TheSwitchIgnoresEveryRequestAndABodyMustMatchItsType)
{
    const char* types[] = {ZAVSetReminderCompleteType, ZAVSetParticipantStatusType, ZAVSetAlarmSnoozeType,
                           ZAVDeleteEventType};
    // Each type with another type's payload, then bytes that do not decode.
    for (const char* type : types)
        send(type, [&](ZAVPBProtoBuffMessage& m) {
            // The delete type gets a reminder body and the other three a delete body, so no type
            // receives its own.
            if (type == std::string(ZAVDeleteEventType))
                m.setSetReminderComplete(ZAVPBSetReminderComplete::init());
            else
                m.setDeleteEvent(ZAVPBDeleteEvent::init());
        });
    sendBytes(ZAVDeleteEventType, KQData{0x0a, 0x7f, 0x01});
    // Four mismatched bodies and one undecodable envelope: 4 + 1 = 5.
    EXPECT_EQ(phoneLinesContaining("Incoming message missing required body."), 5u);

    // Set while the endpoint is already running, so the switch has to take effect on later
    // requests without a restart.
    KQPreferences::sharedInstance()->setValueForKey(ZAVDatebookSyncPreferencesDomain, "internal_disablePhoneMutator",
                                                    KQValue(true));
    for (const char* type : types)
        send(type, [](ZAVPBProtoBuffMessage&) {});
    for (const char* line : {"_recvSetReminderCompletedEndpoint ignored", "_recvSetParticipantStatusEndpoint ignored",
                             "_recvSetAlarmSnoozeEndpoint ignored", "_recvDeleteEventEndpoint ignored"})
        EXPECT_EQ(phoneLinesContaining(line), 1u) << line;
    // The four empty envelopes would have raised this to 9 had their bodies been looked at.
    // Staying at 5 shows that the switch is consulted before the body.
    EXPECT_EQ(phoneLinesContaining("Incoming message missing required body."), 5u);
}

TEST_F(ZAVRPCEndpointTest, TheParticipationStatusIsSavedOnlyOnAChangeAndOnlyWithKnownValues)
{
    // Both fields start away from their expected end values, Pending and 3, so that a saved answer
    // is visible in each of them.
    auto id = event(calendarID, "INV", "Review", kT, [](KQCalendarEvent& e) {
        e.setParticipationStatus(static_cast<int64_t>(KQCalendarParticipantStatus::Pending));
        e.setInvitationStatus(3);
    });
    auto request = [&](uint32_t status, uint32_t span, const std::string& item) {
        send(ZAVSetParticipantStatusType, [&](ZAVPBProtoBuffMessage& m) {
            auto p = ZAVPBSetParticipantStatus::init();
            p->setStatus(status);
            p->setSpan(span);
            p->setItemIdentifier(item);
            p->setStoreIdentifier(std::string("WATCHSTORE"));
            m.setSetParticipantStatus(p);
        });
    };
    const uint32_t accepted = static_cast<uint32_t>(KQCalendarParticipantStatus::Accepted);
    const size_t before = commits();
    request(accepted, 0, "INV");
    EXPECT_EQ(reload<KQCalendarEvent>(id)->participationStatus(), accepted);
    // Answering also clears the invitation status, here from 3 to 0, and the count below shows
    // that both changes go into a single commit.
    EXPECT_EQ(reload<KQCalendarEvent>(id)->invitationStatus(), 0u);
    EXPECT_EQ(commits(), before + 1);
    // The two store identifiers differ and the answer was saved all the same: the mismatch is
    // logged, not treated as a reason to refuse.
    EXPECT_EQ(phoneLinesContaining("Local store ID " + fresh()->eventStoreIdentifier() + ", remote store ID WATCHSTORE"), 1u);

    request(accepted, 0, "INV");  // already so
    request(3, 0, "NOSUCH");
    request(99, 0, "INV");  // outside the store's numbering
    // The item exists and the status differs from the saved one, so it is the span of 7 that has
    // to stop this request.
    request(3, 7, "INV");
    // None of the four requests may commit, so the count stays at the one from the first answer.
    // Just two of them are logged as refusals; a repeated status and an unknown item are not
    // errors of value.
    EXPECT_EQ(commits(), before + 1);
    EXPECT_EQ(reload<KQCalendarEvent>(id)->participationStatus(), accepted);
    EXPECT_EQ(phoneLinesContaining("Refusing participation status"), 2u);
}

TEST_F(ZAVRPCEndpointTest, AReminderIsFoundAcrossSameTitledCalendarsAndTheExternalIdentifierDecides)
{
    // Two calendars with one title, since a request carries the name alone. A lookup that stopped
    // at the first match would miss whatever is in the second.
    auto lists1 = reminderCalendar("L1", "Lists");
    auto lists2 = reminderCalendar("L2", "Lists");
    auto other = reminderCalendar("O", "Other");
    auto milk1 = reminder(lists1, "Milk", "X1");
    auto milk2 = reminder(lists2, "Milk", "X2");
    auto bread = reminder(lists2, "Bread", "X3");
    auto eggs = reminder(other, "Eggs", "X4");
    // nullopt leaves the external identifier out of the request, so that calendar name and title
    // alone must settle which reminder is meant.
    auto complete = [&](const std::string& calendar, const std::string& title, std::optional<std::string> external,
                        bool done = true) {
        send(ZAVSetReminderCompleteType, [&](ZAVPBProtoBuffMessage& m) {
            auto p = ZAVPBSetReminderComplete::init();
            p->setIsComplete(done);
            p->setCalendarName(calendar);
            p->setReminderTitle(title);
            p->setExternalIdentifier(external);
            m.setSetReminderComplete(p);
        });
    };

    complete("Lists", "Milk", std::nullopt);  // two of them and nothing to choose by
    // An identifier that fits neither reminder must not fall back to the title match.
    complete("Lists", "Milk", "X9");
    complete("Nope", "Eggs", std::nullopt);  // no such calendar: not every calendar
    EXPECT_FALSE(reload<KQCalendarReminder>(milk1)->isCompleted());
    EXPECT_FALSE(reload<KQCalendarReminder>(milk2)->isCompleted());
    EXPECT_FALSE(reload<KQCalendarReminder>(eggs)->isCompleted());
    // One line for the ambiguous pair and one for X9, so both failures end in the same message.
    EXPECT_EQ(phoneLinesContaining("Cannot finder reminder 'Lists:Milk'"), 2u);
    EXPECT_EQ(phoneLinesContaining("Cannot finder reminder 'Nope:Eggs'"), 1u);

    // Same calendar name and title as the ambiguous request above; X2 alone now selects milk2 and
    // leaves milk1 open.
    complete("Lists", "Milk", "X2");
    auto done = reload<KQCalendarReminder>(milk2);
    EXPECT_TRUE(done->isCompleted());
    // Completing must leave the reminder with start date components, which reminder() does not set
    // itself.
    EXPECT_FALSE(done->startDateComponents().empty());
    EXPECT_FALSE(reload<KQCalendarReminder>(milk1)->isCompleted());
    complete("Lists", "Bread", std::nullopt);  // alone in the second same-titled calendar
    EXPECT_TRUE(reload<KQCalendarReminder>(bread)->isCompleted());
    // One save for Milk and one for Bread; the three failed requests add none.
    EXPECT_EQ(phoneLinesContaining("Reminder saved successfully."), 2u);

    const size_t before = commits();
    complete("Lists", "Bread", std::nullopt);  // the state it has
    // Asking for the state the reminder already has must not write. The next request, with false,
    // shows that the way back to incomplete does.
    EXPECT_EQ(commits(), before);
    complete("Lists", "Bread", std::nullopt, false);
    EXPECT_FALSE(reload<KQCalendarReminder>(bread)->isCompleted());

    // Titles and calendar names never reach the log in the clear.
    JYWLog::setObfuscate(true);
    complete("Secret", "Diary", std::nullopt);
    EXPECT_EQ(phoneLinesContaining("Secret"), 0u);
    EXPECT_EQ(phoneLinesContaining("Diary"), 0u);

    // A store that never answers: the request is dropped after 1200 s.
    JYWLog::setObfuscate(false);
    // The answer is set to arrive 60 s after the limit, so the timeout has to win.
    KQCalendarStoreTesting::delayNextAsynchronousAnswer(ZAVReminderFetchTimeout + 60);
    // With settling off, advance() alone decides how much time passes between the request and the
    // checks.
    settle = false;
    complete("Lists", "Milk", "X1");
    advance(ZAVReminderFetchTimeout + 1);
    EXPECT_EQ(phoneLinesContaining("Timed out waiting for the reminders of 'Lists'; request dropped."), 1u);
    // The clock goes from 1201 s to 1321 s, past the late answer due at 1260 s. X1 would be a
    // valid match, so milk1 staying incomplete shows that a late answer to a dropped request is
    // ignored.
    advance(120);
    EXPECT_FALSE(reload<KQCalendarReminder>(milk1)->isCompleted());
}

TEST_F(ZAVRPCEndpointTest, SnoozeTakesTheReminderOrTheEventCase)
{
    auto lists = reminderCalendar("L1", "Lists");
    auto milk = reminder(lists, "Milk", "X1", "A1");
    auto standup = event(calendarID, "EV", "Standup", kT, [](KQCalendarEvent& e) {
        e.setAlarms({alarmWithIdentifier("A2")});
    });
    auto snooze = [&](const std::function<void(ZAVPBSetAlarmSnooze&)>& fill) {
        send(ZAVSetAlarmSnoozeType, [&](ZAVPBProtoBuffMessage& m) {
            auto p = ZAVPBSetAlarmSnooze::init();
            // The amount is set before fill runs, so a case adds just the fields that decide
            // between reminder and event.
            p->setSnoozeAmount(600);
            fill(*p);
            m.setSetAlarmSnooze(p);
        });
    };
    // Taken once before the requests; the tolerance of 5 below absorbs time that passes until the
    // endpoint computes its own now + 600.
    const double now = KQDate::now().timeIntervalSinceReferenceDate();

    snooze([](ZAVPBSetAlarmSnooze& p) {
        p.setCalendarName(std::string("Lists"));
        p.setReminderTitle(std::string("Milk"));
        p.setAlarmIdentifier(std::string("A1"));
    });
    auto alarms = reload<KQCalendarReminder>(milk)->alarms();
    ASSERT_EQ(alarms.size(), 1u);
    // An assertion, because the next line dereferences the optional.
    ASSERT_TRUE(alarms[0].snoozedUntil);
    EXPECT_NEAR(alarms[0].snoozedUntil->timeIntervalSinceReferenceDate(), now + 600, 5);
    EXPECT_EQ(phoneLinesContaining("Reminder saved successfully."), 1u);
    // The reminder is found but carries A1 alone, so the failure reported is about the alarm and
    // not about the reminder.
    snooze([](ZAVPBSetAlarmSnooze& p) {
        p.setCalendarName(std::string("Lists"));
        p.setReminderTitle(std::string("Milk"));
        p.setAlarmIdentifier(std::string("NOPE"));
    });
    EXPECT_EQ(phoneLinesContaining("No reminder alarm found"), 1u);

    // A title without a calendar name is the event case, and that needs both identifiers.
    const size_t before = commits();
    snooze([](ZAVPBSetAlarmSnooze& p) {
        p.setReminderTitle(std::string("Milk"));
        p.setItemIdentifier(std::string("EV"));
        p.setAlarmIdentifier(std::string("A2"));
    });
    EXPECT_EQ(commits(), before);
    // Three requests so far but two lines: the event request without a store identifier stops
    // before the snoozing starts.
    EXPECT_EQ(phoneLinesContaining("Snoozing alarm"), 2u);

    // The same request with the store identifier added. The reminder title is still there, so it
    // is the missing calendar name that makes this an event request.
    snooze([](ZAVPBSetAlarmSnooze& p) {
        p.setReminderTitle(std::string("Milk"));
        p.setItemIdentifier(std::string("EV"));
        p.setStoreIdentifier(std::string("WATCHSTORE"));
        p.setAlarmIdentifier(std::string("A2"));
    });
    auto eventAlarms = reload<KQCalendarEvent>(standup)->alarms();
    ASSERT_EQ(eventAlarms.size(), 1u);
    EXPECT_TRUE(eventAlarms[0].snoozedUntil);
    EXPECT_EQ(phoneLinesContaining("Event saved successfully."), 1u);
    // With no title at all it is still the event case. The event is found, but its one alarm is
    // A2, so A9 has nothing to act on.
    snooze([](ZAVPBSetAlarmSnooze& p) {
        p.setItemIdentifier(std::string("EV"));
        p.setStoreIdentifier(std::string("WATCHSTORE"));
        p.setAlarmIdentifier(std::string("A9"));
    });
    EXPECT_EQ(phoneLinesContaining("No event alarm found"), 1u);
}

TEST_F(ZAVRPCEndpointTest, DeletionNeedsTheExactStartAndTitleAndTheCalendarTitleBreaksTies)
{
    auto homeID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "HOME"}, {"title", "Home"}});
    auto work = event(calendarID, "W", "Standup", kT);
    auto home = event(homeID, "H", "Standup", kT);
    // Builds a deletion request as the watch does. The event identifier "ID" belongs to neither
    // seeded event, so a deletion must come from start, title and calendar title.
    auto remove = [&](double start, const std::string& title, const std::string& calendarTitle, uint32_t span = 0) {
        send(ZAVDeleteEventType, [&](ZAVPBProtoBuffMessage& m) {
            auto p = ZAVPBDeleteEvent::init();
            p->setEventIdentifier(std::string("ID"));
            p->setEventTitle(title);
            // The message counts seconds since 1970 while the tests use the reference date, hence
            // the added offset. Leaving it out would make every start miss.
            p->setEventStart(start + kKQTimeIntervalSince1970);
            p->setCalendarTitle(calendarTitle);
            p->setSpan(span);
            m.setDeleteEvent(p);
        });
    };
    struct Case {
        double start;
        const char* title;
        int candidates;
    };
    // Half a second late, one second early and a wrong title: the calendar title is right in all
    // three, and still none may match.
    for (const Case& c : {Case{kT + 0.5, "Standup", 0}, Case{kT - 1, "Standup", 0}, Case{kT, "Other", 0}})
        remove(c.start, c.title, "Home");
    // The calendar title filters here as well: two events fit by start and title, and a foreign
    // title reduces them to none instead of leaving a choice.
    remove(kT, "Standup", "Elsewhere");  // two, and neither calendar is titled so
    remove(kT, "Standup", "Home", 9);    // not a span of the store
    // Three from the table and one for "Elsewhere". The request with span 9 is refused separately
    // and isn't part of the four.
    EXPECT_EQ(phoneLinesContaining("I have 0 candidate events so I'm not sure what to delete."), 4u);
    EXPECT_EQ(phoneLinesContaining("Refusing to delete with span 9"), 1u);
    EXPECT_TRUE(reload<KQCalendarEvent>(work));
    EXPECT_TRUE(reload<KQCalendarEvent>(home));

    // Start and title fit both events, and the calendar title narrows two candidates to one.
    remove(kT, "Standup", "Home");
    EXPECT_FALSE(reload<KQCalendarEvent>(home));
    EXPECT_TRUE(reload<KQCalendarEvent>(work));

    // Two in calendars of one title: nothing goes.
    auto work2ID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "W2"}, {"title", "Work"}});
    // A second Standup at the same start, in another calendar titled "Work" like the fixture's
    // own, so the title can no longer decide.
    event(work2ID, "W2", "Standup", kT);
    remove(kT, "Standup", "Work");
    EXPECT_EQ(phoneLinesContaining("I have 2 candidate events so I'm not sure what to delete."), 1u);
    EXPECT_TRUE(reload<KQCalendarEvent>(work));
}

}  // namespace
