/*
 * Implements the calendar store's objects as typed views of a property bag. Getters convert a
 * stored value; value setters go through setValueForProperty, which marks the object changed, and
 * nothing here saves. Links to a source, calendar or series master are kept as object ids by
 * KQCalendarStoreAccess and looked up in the store when asked for. Lists such as attendees and
 * alarms are stored as arrays of dictionaries and handed out as copies, so a change to one takes
 * effect when the list is set again.
 */
#include "platform/stores/calendar/KQCalendarObjects.h"

#include "platform/core/KQUUID.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreAccess.h"

KQ_REGISTER_CLASS(KQCalendarObject)
KQ_REGISTER_CLASS(KQCalendarSource)
KQ_REGISTER_CLASS(KQCalendar)
KQ_REGISTER_CLASS(KQCalendarItem)
KQ_REGISTER_CLASS(KQCalendarEvent)
KQ_REGISTER_CLASS(KQCalendarReminder)

void KQCalendarObject::setValueForProperty(const std::string& key, KQValue value)
{
    // A missing optional arrives here as a nil value. The object is marked changed even if the new
    // value equals the old one.
    properties_.set(key, std::move(value));
    changed_ = true;
}

std::string KQCalendarObject::description() const
{
    return '<' + className() + ' ' + objectID_->stringRepresentation() + '>';
}

std::optional<std::string> KQCalendarObject::stringProperty(const char* key) const
{
    // A value of another type reads as absent, so the caller cannot tell it from a property that
    // was not set.
    const KQValue value = properties_.get(key);
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

void KQCalendarObject::setStringProperty(const char* key, const std::optional<std::string>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::optional<KQData> KQCalendarObject::dataProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (!value.isData())
        return std::nullopt;
    return value.dataValue();
}

void KQCalendarObject::setDataProperty(const char* key, const std::optional<KQData>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::optional<KQURL> KQCalendarObject::urlProperty(const char* key) const
{
    // URLs are kept as text, in the form setURLProperty writes, and parsed again at each read.
    const KQValue value = properties_.get(key);
    if (!value.isString())
        return std::nullopt;
    return KQURL::URLWithString(value.stringValue());
}

void KQCalendarObject::setURLProperty(const char* key, const std::optional<KQURL>& value)
{
    setValueForProperty(key, value ? KQValue(value->absoluteString()) : KQValue());
}

bool KQCalendarObject::boolProperty(const char* key, bool fallback) const
{
    const KQValue value = properties_.get(key);
    // The fallback is for a property that is not set; a stored false stays false even with a
    // fallback of true.
    return value.isNil() ? fallback : value.boolValue();
}

std::optional<KQDate> KQCalendarObject::dateProperty(const char* key) const
{
    const KQValue value = properties_.get(key);
    if (value.isDate())
        return value.dateValue();
    // A bare number is taken as seconds from the reference date, so a date stored in either form
    // reads the same.
    if (value.isNumber())
        return KQDate(value.doubleValue());
    return std::nullopt;
}

void KQCalendarObject::setDateProperty(const char* key, const std::optional<KQDate>& value)
{
    setValueForProperty(key, value ? KQValue(*value) : KQValue());
}

std::shared_ptr<KQCalendarObject> KQCalendarObject::related(const KQCalendarObjectIDRef& id) const
{
    // Gives null for a missing id and also when the object has no store, so callers must expect
    // null even where a link was set.
    auto owner = store();
    if (!id || !owner)
        return nullptr;
    return owner->objectWithObjectID(id);
}

// Sources

std::shared_ptr<KQCalendarSource> KQCalendarSource::sourceWithEventStore(const std::shared_ptr<KQCalendarStore>& store)
{
    auto source = KQCalendarStoreAccess::make<KQCalendarSource>(store, KQCalendarEntityType::Source);
    // The store access can return no object, so it is tested before the random identifier is set.
    if (source)
        source->setSourceIdentifier(KQUUID::random().UUIDString());
    return source;
}

std::optional<int64_t> KQCalendarSource::defaultAlarmOffset() const
{
    const KQValue value = valueForProperty("defaultAlarmOffset");
    // No value and 0 differ: 0 is an offset in its own right.
    if (!value.isNumber())
        return std::nullopt;
    return value.integerValue();
}

void KQCalendarSource::setDefaultAlarmOffset(std::optional<int64_t> offset)
{
    setValueForProperty("defaultAlarmOffset", offset ? KQValue(*offset) : KQValue());
}

KQCalendarSourceType KQCalendarSource::sourceType() const
{
    return static_cast<KQCalendarSourceType>(valueForProperty("sourceType").integerValue());
}

std::vector<std::shared_ptr<KQCalendar>> KQCalendarSource::calendarsForEntityType(KQCalendarItemKind kind) const
{
    std::vector<std::shared_ptr<KQCalendar>> out;
    auto owner = store();
    if (!owner)
        return out;
    for (auto& calendar : owner->calendarsForEntityType(kind)) {
        // Compared by id, since source() looks its object up anew. Calendars without a source are
        // left out, and the store's order is kept.
        if (auto source = calendar->source(); source && source->objectID()->isEqual(*objectID()))
            out.push_back(calendar);
    }
    return out;
}

// Calendars

std::shared_ptr<KQCalendar> KQCalendar::calendarForEntityTypesEventStore(uint32_t allowedEntityTypes,
                                                                         const std::shared_ptr<KQCalendarStore>& store)
{
    auto calendar = KQCalendarStoreAccess::make<KQCalendar>(store, KQCalendarEntityType::Calendar);
    if (calendar) {
        calendar->setCalendarIdentifier(KQUUID::random().UUIDString());
        // Unknown bits are masked off: 6 (binary 110) is stored as 2, which allows reminders but
        // not events.
        calendar->setAllowedEntityTypes(allowedEntityTypes & (KQCalendarAllowsEvents | KQCalendarAllowsReminders));
    }
    return calendar;
}

std::shared_ptr<KQCalendar> KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind kind,
                                                                        const std::shared_ptr<KQCalendarStore>& store)
{
    return calendarForEntityTypesEventStore(
        kind == KQCalendarItemKind::Event ? KQCalendarAllowsEvents : KQCalendarAllowsReminders, store);
}

std::shared_ptr<KQCalendarSource> KQCalendar::source() const
{
    // The parent id has two uses: for a calendar it names the source, for an item the calendar.
    return kq::as<KQCalendarSource>(related(KQCalendarStoreAccess::parentID(*this)));
}

void KQCalendar::setSource(const std::shared_ptr<KQCalendarSource>& source)
{
    KQCalendarStoreAccess::setParentID(*this, source ? source->objectID() : nullptr);
}

uint32_t KQCalendar::allowedEntityTypes() const
{
    return static_cast<uint32_t>(valueForProperty("allowedEntityTypes").unsignedValue());
}

bool KQCalendar::allowsEntityType(KQCalendarItemKind kind) const
{
    return (allowedEntityTypes()
            & (kind == KQCalendarItemKind::Event ? KQCalendarAllowsEvents : KQCalendarAllowsReminders))
        != 0;
}

// Items

std::shared_ptr<KQCalendarItem> KQCalendarItem::calendarItemWithEntityTypeEventStore(
    KQCalendarEntityType type, const std::shared_ptr<KQCalendarStore>& store)
{
    std::shared_ptr<KQCalendarItem> item;
    // The type picks the class to make, with the base class for OtherItem. Codes of things that
    // are not items, such as Calendar or Source, give null.
    switch (type) {
    case KQCalendarEntityType::Event:
        item = KQCalendarStoreAccess::make<KQCalendarEvent>(store, type);
        break;
    case KQCalendarEntityType::Reminder:
        item = KQCalendarStoreAccess::make<KQCalendarReminder>(store, type);
        break;
    case KQCalendarEntityType::OtherItem:
        item = KQCalendarStoreAccess::make<KQCalendarItem>(store, type);
        break;
    default:
        return nullptr;
    }
    // New items start with a random identifier; the ICS import replaces it by one derived from the
    // text.
    if (item)
        item->setUniqueIdentifier(KQUUID::random().UUIDString());
    return item;
}

std::shared_ptr<KQCalendar> KQCalendarItem::calendar() const
{
    return kq::as<KQCalendar>(related(KQCalendarStoreAccess::parentID(*this)));
}

void KQCalendarItem::setCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    KQCalendarStoreAccess::setParentID(*this, calendar ? calendar->objectID() : nullptr);
}

std::shared_ptr<KQCalendarEvent> KQCalendarEvent::eventWithEventStore(const std::shared_ptr<KQCalendarStore>& store)
{
    return kq::as<KQCalendarEvent>(calendarItemWithEntityTypeEventStore(KQCalendarEntityType::Event, store));
}

std::shared_ptr<KQCalendarEvent> KQCalendarEvent::masterEvent() const
{
    return kq::as<KQCalendarEvent>(related(KQCalendarStoreAccess::masterID(*this)));
}

void KQCalendarEvent::setMasterEvent(const std::shared_ptr<KQCalendarEvent>& master)
{
    // Keeps the master's id, not the object, so an event does not hold its master in memory. A
    // null master clears the link.
    KQCalendarStoreAccess::setMasterID(*this, master ? master->objectID() : nullptr);
}

std::shared_ptr<KQCalendarReminder> KQCalendarReminder::reminderWithEventStore(
    const std::shared_ptr<KQCalendarStore>& store)
{
    return kq::as<KQCalendarReminder>(calendarItemWithEntityTypeEventStore(KQCalendarEntityType::Reminder, store));
}

// Item values

namespace {

// Builds new values from the dictionaries, in stored order. T needs a static fromDictionary, and
// dictionaryValue for the way back in arrayOf.
template <class T>
std::vector<T> valuesIn(const KQValue& array)
{
    std::vector<T> out;
    for (const auto& value : array.arrayValue())
        out.push_back(T::fromDictionary(value.dictionaryValue()));
    return out;
}

template <class T>
KQValue arrayOf(const std::vector<T>& values)
{
    // An empty list is stored as nil, so a cleared list looks the same as one that was not set.
    if (values.empty())
        return KQValue();
    KQArray out;
    for (const auto& value : values)
        out.add(value.dictionaryValue());
    return out;
}

}  // namespace

std::vector<KQCalendarParticipant> KQCalendarItem::attendees() const
{
    return valuesIn<KQCalendarParticipant>(valueForProperty("attendees"));
}

void KQCalendarItem::setAttendees(const std::vector<KQCalendarParticipant>& attendees)
{
    setValueForProperty("attendees", arrayOf(attendees));
}

std::optional<KQCalendarParticipant> KQCalendarItem::selfAttendee() const
{
    for (auto& attendee : attendees())
        if (attendee.isCurrentUser)
            return attendee;
    return std::nullopt;
}

void KQCalendarItem::setSelfAttendee(const KQCalendarParticipant& self)
{
    auto all = attendees();
    bool found = false;
    // Leaves the mark on one attendee at most: the first who is the same person gets it, and the
    // others lose it. If A is marked and self matches two later entries, the first of those two
    // ends up marked alone. The entry in the list is kept as it is, so other fields of self are
    // not copied into it.
    for (auto& attendee : all) {
        attendee.isCurrentUser = !found && attendee.isSamePerson(self);
        found = found || attendee.isCurrentUser;
    }
    // Someone not in the list yet is added at its end, with all the fields of self.
    if (!found) {
        all.push_back(self);
        all.back().isCurrentUser = true;
    }
    setAttendees(all);
}

std::optional<KQCalendarParticipant> KQCalendarItem::organizer() const
{
    KQValue value = valueForProperty("organizer");
    if (!value.isDictionary())
        return std::nullopt;
    return KQCalendarParticipant::fromDictionary(value.dictionaryValue());
}

std::optional<KQCalendarStructuredLocation> KQCalendarEvent::structuredLocation() const
{
    KQValue value = valueForProperty("structuredLocation");
    if (!value.isDictionary())
        return std::nullopt;
    return KQCalendarStructuredLocation::fromDictionary(value.dictionaryValue());
}

void KQCalendarEvent::setStructuredLocation(const std::optional<KQCalendarStructuredLocation>& location)
{
    setValueForProperty("structuredLocation", location ? KQValue(location->dictionaryValue()) : KQValue());
}

std::optional<KQDate> KQCalendarEvent::occurrenceDate() const
{
    // An event without a stored occurrence date is taken to occur at its start.
    if (auto date = dateProperty("occurrenceDate"))
        return date;
    return startDate();
}

void KQCalendarItem::setOrganizer(const std::optional<KQCalendarParticipant>& organizer)
{
    setValueForProperty("organizer", organizer ? KQValue(organizer->dictionaryValue()) : KQValue());
}

std::vector<KQCalendarAlarm> KQCalendarItem::alarms() const
{
    return valuesIn<KQCalendarAlarm>(valueForProperty("alarms"));
}

void KQCalendarItem::setAlarms(const std::vector<KQCalendarAlarm>& alarms)
{
    setValueForProperty("alarms", arrayOf(alarms));
}

bool KQCalendarItem::snoozeAlarmWithTimeIntervalFromNow(const KQCalendarAlarm& alarm, double seconds)
{
    auto all = alarms();
    for (auto& candidate : all) {
        // If the given alarm has an external id, that alone decides, so a copy whose other fields
        // are out of date still finds its alarm. Without one, the whole alarm must be equal.
        const bool same = alarm.externalID ? candidate.externalID == alarm.externalID : candidate == alarm;
        if (same) {
            // Counted from this call, not from the alarm's own time: 300 means five minutes from
            // now. The first match ends the search; with no match the result is false and nothing
            // is changed.
            candidate.snoozedUntil = KQDate(KQDate::now().timeIntervalSinceReferenceDate() + seconds);
            setAlarms(all);
            return true;
        }
    }
    return false;
}

// Event values

std::vector<KQCalendarRecurrenceRule> KQCalendarEvent::recurrenceRules() const
{
    std::vector<KQCalendarRecurrenceRule> out;
    // Rules are kept as text. One that does not parse is missing from the result but stays in the
    // property until the rules are set again.
    for (const auto& value : valueForProperty("recurrenceRules").arrayValue())
        if (auto rule = KQCalendarRecurrenceRule::ruleWithString(value.stringValue()))
            out.push_back(*rule);
    return out;
}

void KQCalendarEvent::setRecurrenceRules(const std::vector<KQCalendarRecurrenceRule>& rules)
{
    KQArray texts;
    for (const auto& rule : rules)
        texts.add(rule.stringValue());
    setValueForProperty("recurrenceRules", rules.empty() ? KQValue() : KQValue(texts));
}

std::vector<KQDate> KQCalendarEvent::exceptionDates() const
{
    std::vector<KQDate> out;
    // Entries that are not dates are skipped.
    for (const auto& value : valueForProperty("exceptionDates").arrayValue())
        if (value.isDate())
            out.push_back(value.dateValue());
    return out;
}

void KQCalendarEvent::setExceptionDates(const std::vector<KQDate>& dates)
{
    KQArray values;
    for (const auto& date : dates)
        values.add(date);
    setValueForProperty("exceptionDates", dates.empty() ? KQValue() : KQValue(values));
}

int64_t KQCalendarEvent::participationStatus() const
{
    // The attendee marked as the user decides; the separate property counts when nobody is marked.
    if (auto self = selfAttendee())
        return self->participantStatus;
    return valueForProperty("participationStatus").integerValue();
}

void KQCalendarEvent::setParticipationStatus(int64_t status)
{
    // Writes both places that participationStatus reads, so the answer holds if the mark is lost
    // later, for instance when an import brings a list without the user. With nobody marked, the
    // attendees keep their statuses and the property alone carries the new one.
    auto all = attendees();
    for (auto& attendee : all)
        if (attendee.isCurrentUser)
            attendee.participantStatus = status;
    setAttendees(all);
    setValueForProperty("participationStatus", status);
}

// Reminder values

KQCalendarDateComponents KQCalendarReminder::dueDateComponents() const
{
    return KQCalendarDateComponents::fromDictionary(valueForProperty("dueDateComponents").dictionaryValue());
}

void KQCalendarReminder::setDueDateComponents(const KQCalendarDateComponents& components)
{
    setValueForProperty("dueDateComponents", components.empty() ? KQValue() : KQValue(components.dictionaryValue()));
    // The due date is worked out from the components and has to be set along with them, or the two
    // would disagree. Components that make no date pass no date on.
    setDueDate(components.dateInUTC());
}

KQCalendarDateComponents KQCalendarReminder::startDateComponents() const
{
    return KQCalendarDateComponents::fromDictionary(valueForProperty("startDateComponents").dictionaryValue());
}

void KQCalendarReminder::setStartDateComponents(const KQCalendarDateComponents& components)
{
    // Only the components are stored; unlike the due components, they set no date beside them.
    setValueForProperty("startDateComponents",
                        components.empty() ? KQValue() : KQValue(components.dictionaryValue()));
}

void KQCalendarReminder::setCompleted(bool completed)
{
    // Completion is expressed by its date: false removes it, and true sets the present time only
    // if there is none, so completing a reminder twice keeps the first date.
    if (!completed)
        setCompletionDate(std::nullopt);
    else if (!completionDate())
        setCompletionDate(KQDate::now());
}
