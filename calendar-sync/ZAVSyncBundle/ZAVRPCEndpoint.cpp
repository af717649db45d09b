/*
 * Applies single calendar changes asked for by message: initWithStore() ties each message type to
 * a handler and opens delivery. Every handler starts in requestOf(), which checks the testing
 * switch, decodes the envelope, picks out the payload of the handler's kind and opens a calendar
 * store. The handler then finds its event or reminder in that store, changes it and saves or
 * removes it there. The handlers share no mutable state, and a request that cannot be applied is
 * dropped, not queued for another try.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVRPCEndpoint.h"

#include <mutex>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWMessaging.h"

KQ_REGISTER_CLASS(ZAVRPCEndpoint)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
KQValue plain(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }
KQValue errorText(const KQErrorRef& error) { return error ? KQValue(error) : KQValue(); }

// The common start of every handler: the testing switch, the payload of the
// handler's kind and a store connection of the request's own; nullptr
// (logged) when the request goes no further.
template <class Payload>
std::shared_ptr<Payload> requestOf(const char* handler, const std::shared_ptr<JYWMessage>& message,
                                   const std::shared_ptr<Payload>& (ZAVPBProtoBuffMessage::*field)() const,
                                   std::shared_ptr<KQCalendarStore>& store)
{
    // The switch is asked for each request, so the handlers stay registered while it is on and
    // merely ignore what arrives.
    if (ZAVRPCEndpoint::_disableMutation()) {
        KQLogDefault(phoneLog(), "%{public}s ignored", handler);
        return nullptr;
    }
    std::shared_ptr<ZAVPBProtoBuffMessage> envelope;
    if (message && message->data())
        envelope = ZAVPBProtoBuffMessage::initWithData(*message->data());
    // A missing message, a message without data, an envelope that does not decode and an envelope
    // carrying another kind of payload all end as a null payload here. The pointer is copied out
    // of the envelope, so the payload outlives it once this function returns.
    std::shared_ptr<Payload> payload = envelope ? ((*envelope).*field)() : nullptr;
    if (!payload) {
        KQLogError(phoneLog(), "Incoming message missing required body.");
        return nullptr;
    }
    // The connection is opened after the payload is known to exist, so a malformed request does
    // not cost one. A non-null result guarantees that the store is set too, which is why the
    // handlers test just the payload.
    store = KQCalendarStore::init();
    return store ? payload : nullptr;
}

// Values the watch sends for the store's own enumerations: only those the
// store knows are passed on.
bool knownParticipationStatus(uint32_t status)
{
    // The value is unsigned, so one upper bound is enough. The check relies on InProcess being the
    // largest value of the enumeration; a larger one added to it would be refused until this line
    // changes.
    return status <= static_cast<uint32_t>(KQCalendarParticipantStatus::InProcess);
}
// Has to pass before a handler casts the number to KQCalendarSpan, and likewise relies on Series
// being the largest value.
bool knownSpan(uint32_t span) { return span <= static_cast<uint32_t>(KQCalendarSpan::Series); }

// Gives a reminder without a start date the present minute, in UTC, and leaves an existing start
// date alone. It changes just the object in memory; the new date reaches the store with a later
// saveReminder().
void fillStartDateComponentsIfNeeded(KQCalendarReminder& reminder)
{
    if (reminder.startDateComponents().empty())
        reminder.setStartDateComponents(KQCalendarDateComponents::gregorianMinuteComponentsOfDateUTC(KQDate::now()));
}

void saveReminder(const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<KQCalendarReminder>& reminder)
{
    // The save commits at once (the true argument), so no separate commit follows. A failure is
    // logged and the caller is not told.
    KQErrorRef error;
    if (store->saveReminderCommitError(reminder, true, &error))
        KQLogDefault(phoneLog(), "Reminder saved successfully.");
    else
        KQLogError(phoneLog(), "Failure to save reminder: %{public}@", errorText(error));
}

}  // namespace

std::shared_ptr<ZAVRPCEndpoint> ZAVRPCEndpoint::initWithStore(std::shared_ptr<ZAVEventStore> store)
{
    std::shared_ptr<ZAVRPCEndpoint> self(new ZAVRPCEndpoint());
    self->store_ = std::move(store);
    self->logFacility_ = JYWLog::facilityWithSubsystemCategory("com.orvane.datebooksync", "backchannel");
    self->messaging_ = JYWMessaging::initWithQLXServiceNameLogging(ZAVMutationServiceName, self->logFacility_);
    using Receiver = void (ZAVRPCEndpoint::*)(const std::shared_ptr<JYWMessage>&);
    // Pairs each message type with the member function that takes it. A new request kind needs a
    // row here and a handler of this same signature.
    const std::pair<const char*, Receiver> handlers[] = {
        {ZAVSetReminderCompleteType, &ZAVRPCEndpoint::_recvSetReminderCompletedEndpoint},
        {ZAVSetParticipantStatusType, &ZAVRPCEndpoint::_recvSetParticipantStatusEndpoint},
        {ZAVSetAlarmSnoozeType, &ZAVRPCEndpoint::_recvSetAlarmSnoozeEndpoint},
        {ZAVDeleteEventType, &ZAVRPCEndpoint::_recvDeleteEventEndpoint},
    };
    // Weakly: the messaging object is the endpoint's own.
    std::weak_ptr<ZAVRPCEndpoint> weak = self;
    for (const auto& [type, receiver] : handlers)
        self->messaging_->registerMessageTypeHandler(type, [weak, receiver](const std::shared_ptr<JYWMessage>& message) {
            // The locked pointer keeps the endpoint alive until the handler returns; a message
            // that arrives after the endpoint is gone is dropped.
            if (auto endpoint = weak.lock())
                ((*endpoint).*receiver)(message);
        });
    self->messaging_->setCloudFallback(true);
    // Delivery is opened last, when all handlers are in place, so that no message can arrive
    // before its type has a receiver.
    self->messaging_->resume();
    return self;
}

bool ZAVRPCEndpoint::_disableMutation()
{
    return KQPreferences::sharedInstance()->boolForKey(ZAVDatebookSyncPreferencesDomain, "internal_disablePhoneMutator");
}

// Looks the event up by its identifier in the local store and sets the new answer on it. The
// sender's store identifier is written to the log but not compared with the local one.
void ZAVRPCEndpoint::_recvSetParticipantStatusEndpoint(const std::shared_ptr<JYWMessage>& message)
{
    std::shared_ptr<KQCalendarStore> store;
    auto request = requestOf("_recvSetParticipantStatusEndpoint", message, &ZAVPBProtoBuffMessage::setParticipantStatus, store);
    if (!request)
        return;
    KQLogDefault(phoneLog(), "Local store ID %@, remote store ID %@", store->eventStoreIdentifier(),
                 plain(request->storeIdentifier()));
    // Both numbers are checked before anything is looked up, because they are later handed to the
    // store as its own enumeration values.
    if (!knownParticipationStatus(request->status()) || !knownSpan(request->span())) {
        KQLogError(phoneLog(), "Refusing participation status %u with span %u: not values of the calendar store.",
                   request->status(), request->span());
        return;
    }
    // An event that is unknown or already has this status ends the request quietly, so the same
    // answer delivered twice is saved once.
    auto event = request->itemIdentifier() ? store->eventWithIdentifier(*request->itemIdentifier()) : nullptr;
    if (!event || event->participationStatus() == static_cast<int64_t>(request->status()))
        return;
    // Both fields are set before the one save below, so they reach the store together.
    event->setParticipationStatus(request->status());
    event->setInvitationStatus(0);
    KQErrorRef error;
    if (!store->saveEventSpanCommitError(event, static_cast<KQCalendarSpan>(request->span()), true, &error))
        KQLogError(phoneLog(), "Failure to save event: %{public}@", errorText(error));
}

// Finds the reminder by calendar name and title, with the external identifier as tie-breaker, and
// saves it only if its completed state really changes.
void ZAVRPCEndpoint::_recvSetReminderCompletedEndpoint(const std::shared_ptr<JYWMessage>& message)
{
    std::shared_ptr<KQCalendarStore> store;
    auto request = requestOf("_recvSetReminderCompletedEndpoint", message, &ZAVPBProtoBuffMessage::setReminderComplete, store);
    if (!request)
        return;
    auto reminder = findReminder(store, request->calendarName(), request->reminderTitle(), request->externalIdentifier());
    if (!reminder) {
        KQLogError(phoneLog(), "Cannot finder reminder '%{public}@:%{public}@'", JYWObfuscateText(request->calendarName()),
                   JYWObfuscateText(request->reminderTitle()));
        return;
    }
    fillStartDateComponentsIfNeeded(*reminder);
    // A repeated request stops here without a write, and a start date filled in just above is then
    // not saved either.
    if (reminder->isCompleted() == request->isComplete())
        return;
    reminder->setCompleted(request->isComplete());
    saveReminder(store, reminder);
}

// Serves two kinds of item. A request with both a calendar name and a reminder title is taken as a
// reminder, even if it also names an event; otherwise an item identifier and a store identifier
// together mean an event. With neither pair complete, nothing is changed.
void ZAVRPCEndpoint::_recvSetAlarmSnoozeEndpoint(const std::shared_ptr<JYWMessage>& message)
{
    std::shared_ptr<KQCalendarStore> store;
    auto request = requestOf("_recvSetAlarmSnoozeEndpoint", message, &ZAVPBProtoBuffMessage::setAlarmSnooze, store);
    if (!request)
        return;
    if (request->calendarName() && request->reminderTitle()) {
        KQLogDefault(phoneLog(), "Snoozing alarm %{public}@ of reminder '%{public}@:%{public}@' by %f s",
                     plain(request->alarmIdentifier()), JYWObfuscateText(request->calendarName()),
                     JYWObfuscateText(request->reminderTitle()), request->snoozeAmount());
        auto reminder = findReminder(store, request->calendarName(), request->reminderTitle(), request->externalIdentifier());
        if (!reminder) {
            KQLogError(phoneLog(), "Cannot finder reminder '%{public}@:%{public}@'",
                       JYWObfuscateText(request->calendarName()), JYWObfuscateText(request->reminderTitle()));
            return;
        }
        fillStartDateComponentsIfNeeded(*reminder);
        // The helper changes just the reminder in memory, so a save is worth making only when it
        // reports that an alarm was snoozed.
        if (_calendarItemSnoozeAlarmIDWithTimeIntervalFromNow(reminder, request->alarmIdentifier(), request->snoozeAmount()))
            saveReminder(store, reminder);
        else
            KQLogError(phoneLog(), "No reminder alarm found");
        return;
    }
    // The store identifier has to be present, but its value is used for nothing except the log
    // line.
    if (request->itemIdentifier() && request->storeIdentifier()) {
        auto event = store->eventWithIdentifier(*request->itemIdentifier());
        KQLogDefault(phoneLog(), "Snoozing alarm %{public}@ of event %{public}@ by %f s; local store ID %@, remote store ID %@",
                     plain(request->alarmIdentifier()), plain(request->itemIdentifier()), request->snoozeAmount(),
                     store->eventStoreIdentifier(), plain(request->storeIdentifier()));
        // The event may be null here: the helper answers false for that, so an unknown event and
        // an unknown alarm end in the same log line.
        if (!_calendarItemSnoozeAlarmIDWithTimeIntervalFromNow(event, request->alarmIdentifier(), request->snoozeAmount())) {
            KQLogError(phoneLog(), "No event alarm found");
            return;
        }
        KQErrorRef error;
        // A snooze is saved for the whole series; unlike the answer and delete requests, no span
        // is read from the message.
        if (store->saveEventSpanCommitError(event, KQCalendarSpan::Series, true, &error))
            KQLogDefault(phoneLog(), "Event saved successfully.");
        else
            KQLogError(phoneLog(), "Failure to save event: %{public}@", errorText(error));
    }
}

// Finds the event by title and exact start time instead of by identifier; the identifier in the
// request appears just in the failure log. Nothing is deleted unless exactly one event is left at
// the end.
void ZAVRPCEndpoint::_recvDeleteEventEndpoint(const std::shared_ptr<JYWMessage>& message)
{
    std::shared_ptr<KQCalendarStore> store;
    auto request = requestOf("_recvDeleteEventEndpoint", message, &ZAVPBProtoBuffMessage::deleteEvent, store);
    if (!request)
        return;
    if (!knownSpan(request->span())) {
        KQLogError(phoneLog(), "Refusing to delete with span %u: not a value of the calendar store.", request->span());
        return;
    }
    const KQDate start = KQDate::dateWithTimeIntervalSince1970(request->eventStart());
    // The predicate covers a window and the block below narrows it to the exact start. For a start
    // of 1000000 the window ends at 1604800, but an event starting at 1000060 is passed over. No
    // calendar is named at this stage.
    auto predicate = store->predicateForEventsWithStartDateEndDateCalendars(
        start, KQDate::dateWithTimeIntervalSince1970(request->eventStart() + ZAVDeleteEventSearchSpan), {});
    std::vector<std::shared_ptr<KQCalendarEvent>> candidates;
    store->enumerateEventsMatchingPredicateUsingBlock(predicate, [&](const std::shared_ptr<KQCalendarEvent>& event, bool*) {
        // Events without a title or a start date are passed over. Since the event's title is
        // present when compared, a request without a title matches nothing.
        auto eventStart = event->startDate();
        if (event->title() && event->title() == request->eventTitle() && eventStart
            && eventStart->timeIntervalSince1970() == request->eventStart())
            candidates.push_back(event);
    });
    // The calendar title is used only to break a tie; a single match is accepted without looking
    // at it. With one match in "Home" and one in "Work", a request for "Work" keeps one. Two
    // matches in "Work" both stay and the deletion is refused below.
    if (candidates.size() > 1)
        std::erase_if(candidates, [&](const std::shared_ptr<KQCalendarEvent>& event) {
            auto calendar = event->calendar();
            return !calendar || !calendar->title() || calendar->title() != request->calendarTitle();
        });
    // Covers no match as well as several, so front() below has exactly one event to return.
    if (candidates.size() != 1) {
        KQLogError(phoneLog(), "I have %d candidate events so I'm not sure what to delete.", static_cast<int>(candidates.size()));
        return;
    }
    KQErrorRef error;
    if (!store->removeEventSpanError(candidates.front(), static_cast<KQCalendarSpan>(request->span()), &error) && error)
        KQLogError(phoneLog(), "Failure to delete event %@: %{public}@", plain(request->eventIdentifier()), errorText(error));
}

// Snoozes the first alarm whose external identifier equals the given one. False means no item, no
// identifier, no such alarm, or that the snooze call itself returned false. Saving the item is
// left to the caller.
bool ZAVRPCEndpoint::_calendarItemSnoozeAlarmIDWithTimeIntervalFromNow(const std::shared_ptr<KQCalendarItem>& item,
                                                                       const std::optional<std::string>& alarmIdentifier,
                                                                       double seconds)
{
    if (!item || !alarmIdentifier)
        return false;
    for (const auto& alarm : item->alarms())
        if (alarm.externalID == alarmIdentifier)
            return item->snoozeAlarmWithTimeIntervalFromNow(alarm, seconds);
    return false;
}

// Turns the store's asynchronous fetch into a blocking call, then filters by title. The result is
// null for no match, for a tie that the identifier cannot break, and for a timeout, so callers
// treat these alike.
std::shared_ptr<KQCalendarReminder> ZAVRPCEndpoint::findReminder(const std::shared_ptr<KQCalendarStore>& store,
                                                                 const std::optional<std::string>& calendarName,
                                                                 const std::optional<std::string>& title,
                                                                 const std::optional<std::string>& externalIdentifier)
{
    std::vector<std::shared_ptr<KQCalendar>> calendars;
    // Several calendars may share the title, and all of them are searched. A missing calendar name
    // equals no title, which leaves the list empty.
    for (auto& calendar : store->calendarsForEntityType(KQCalendarItemKind::Reminder))
        if (calendar->title() && calendar->title() == calendarName)
            calendars.push_back(calendar);

    std::vector<std::shared_ptr<KQCalendarReminder>> kept;
    // An empty calendar list asks the store for every calendar: no calendar of
    // that name means no reminder.
    if (!calendars.empty()) {
        // Shared by this function and the completion block, because the block may still run after
        // the wait has timed out. It then writes into this object, which its own capture keeps
        // alive, and not into a stack frame that is gone.
        struct Answer {
            std::mutex mutex;
            std::vector<std::shared_ptr<KQCalendarReminder>> reminders;
            KQSemaphoreRef done = KQSemaphore::create(0);
        };
        auto answer = std::make_shared<Answer>();
        store->fetchRemindersMatchingPredicateCompletion(
            store->predicateForRemindersInCalendars(calendars),
            [answer](const std::vector<std::shared_ptr<KQCalendarReminder>>& reminders) {
                {
                    // The lock is released before the signal, so the woken thread does not run
                    // straight into a mutex that is still held.
                    std::lock_guard lock(answer->mutex);
                    answer->reminders = reminders;
                }
                answer->done->signal();
            });
        // Blocks the calling thread until the block signals or the timeout passes.
        if (!answer->done->wait(ZAVReminderFetchTimeout)) {
            KQLogError(phoneLog(), "Timed out waiting for the reminders of '%{public}@'; request dropped.",
                       JYWObfuscateText(calendarName));
            return nullptr;
        }
        std::lock_guard lock(answer->mutex);
        for (auto& reminder : answer->reminders)
            if (reminder->title() && reminder->title() == title)
                kept.push_back(reminder);
    }

    std::shared_ptr<KQCalendarReminder> found;
    // A single title match is taken even if its external identifier differs from the requested
    // one. With three matches the identifier decides, and without an identifier none of the three
    // is returned.
    if (kept.size() == 1) {
        found = kept.front();
    } else if (kept.size() > 1 && externalIdentifier) {
        for (auto& reminder : kept)
            if (reminder->externalID() == externalIdentifier) {
                found = reminder;
                break;
            }
    }
    if (found)
        KQLogDefault(phoneLog(), "Found reminder %{public}@:%{public}@", JYWObfuscateText(calendarName), JYWObfuscateText(title));
    else
        KQLogError(phoneLog(), "Cannot find reminder %{public}@:%{public}@", JYWObfuscateText(calendarName),
                   JYWObfuscateText(title));
    return found;
}
