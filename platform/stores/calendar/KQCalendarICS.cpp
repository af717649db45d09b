// ICS export and import of calendar items (libical). Every time is written
// in UTC; a time read with a zone libical knows is read in it, any other
// (floating, or an unknown zone) as UTC.

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/KQString.h"
#include "platform/log/KQLog.h"
#include "platform/stores/calendar/KQCalendarRecurrence.h"
#include "platform/stores/calendar/KQCalendarStore.h"

using namespace kq::detail;

namespace {

// Turns calendar events and reminders into iCalendar text and back, with libical doing the
// grammar. Export builds a component tree under one VCALENDAR and prints it. Import has two
// stages: parseText reads a whole text into ParsedItem values that hold no libical pointers, then
// the store matches them by UID within the target calendar, fills new or existing objects through
// applyParsed, and saves them uncommitted. A text with one unusable item is rejected before the
// store is touched. A single commit at the end covers the texts together, unless the caller defers
// it.
const KQLogHandle& icsLog()
{
    static const KQLogHandle log = KQLogCreate("com.kq.calendarstore", "ics");
    return log;
}

// Written by addAlarms and looked for by parseItem; under another name, the locations in texts
// already exported would no longer be found.
constexpr const char* kAlarmLocationProperty = "X-KQ-LOCATION";

double seconds(const KQDate& date) { return date.timeIntervalSinceReferenceDate(); }

icaltimetype timeOf(const KQDate& date, bool allDay = false)
{
    icaltimetype t = icalTimeFromReference(std::floor(seconds(date)));
    if (allDay)
        t.is_date = 1;
    return t;
}

// Owns a libical component tree until release() hands it on, so an exception or early return in a
// builder frees what was made so far. The second constructor takes over a tree made elsewhere,
// such as the parser's result, which may be null.
struct Component {
    icalcomponent* c;
    explicit Component(icalcomponent_kind kind) : c(icalcomponent_new(kind)) {}
    explicit Component(icalcomponent* made) : c(made) {}
    ~Component() {
        if (c)
            icalcomponent_free(c);
    }
    // Empties the guard while giving the pointer away; otherwise the destructor would free a tree
    // the caller is about to attach.
    icalcomponent* release() { return std::exchange(c, nullptr); }
};

// make is one of libical's icalproperty_new_ functions, which copy the text, so a temporary string
// may go after the call. No value adds no property, while an empty string still adds one.
void addText(icalcomponent* c, icalproperty* (*make)(const char*), const std::optional<std::string>& value)
{
    if (value)
        icalcomponent_add_property(c, make(value->c_str()));
}

// A number that is not listed gives NONE, which participantProperty takes as the sign to write no
// PARTSTAT.
icalparameter_partstat partstatOf(int64_t status)
{
    switch (static_cast<KQCalendarParticipantStatus>(status)) {
    case KQCalendarParticipantStatus::Pending:
        return ICAL_PARTSTAT_NEEDSACTION;
    case KQCalendarParticipantStatus::Accepted:
        return ICAL_PARTSTAT_ACCEPTED;
    case KQCalendarParticipantStatus::Declined:
        return ICAL_PARTSTAT_DECLINED;
    case KQCalendarParticipantStatus::Tentative:
        return ICAL_PARTSTAT_TENTATIVE;
    case KQCalendarParticipantStatus::Delegated:
        return ICAL_PARTSTAT_DELEGATED;
    case KQCalendarParticipantStatus::Completed:
        return ICAL_PARTSTAT_COMPLETED;
    case KQCalendarParticipantStatus::InProcess:
        return ICAL_PARTSTAT_INPROCESS;
    default:
        return ICAL_PARTSTAT_NONE;
    }
}

// Inverse of partstatOf with the numbers written out: they must equal the values of
// KQCalendarParticipantStatus, or a status would change between export and import. A PARTSTAT not
// listed reads as 0.
int64_t statusOf(icalparameter_partstat partstat)
{
    switch (partstat) {
    case ICAL_PARTSTAT_NEEDSACTION:
        return 1;
    case ICAL_PARTSTAT_ACCEPTED:
        return 2;
    case ICAL_PARTSTAT_DECLINED:
        return 3;
    case ICAL_PARTSTAT_TENTATIVE:
        return 4;
    case ICAL_PARTSTAT_DELEGATED:
        return 5;
    case ICAL_PARTSTAT_COMPLETED:
        return 6;
    case ICAL_PARTSTAT_INPROCESS:
        return 7;
    default:
        return 0;
    }
}

// Roles are plain numbers: 1 required, 2 optional, 3 chair, 4 non-participant. Keep this table and
// roleNumber in step. A role of 0 gives NONE, and no ROLE parameter is written.
icalparameter_role roleOf(int64_t role)
{
    switch (role) {
    case 1:
        return ICAL_ROLE_REQPARTICIPANT;
    case 2:
        return ICAL_ROLE_OPTPARTICIPANT;
    case 3:
        return ICAL_ROLE_CHAIR;
    case 4:
        return ICAL_ROLE_NONPARTICIPANT;
    default:
        return ICAL_ROLE_NONE;
    }
}

int64_t roleNumber(icalparameter_role role)
{
    switch (role) {
    case ICAL_ROLE_REQPARTICIPANT:
        return 1;
    case ICAL_ROLE_OPTPARTICIPANT:
        return 2;
    case ICAL_ROLE_CHAIR:
        return 3;
    case ICAL_ROLE_NONPARTICIPANT:
        return 4;
    default:
        return 0;
    }
}

// A stored URL wins, whatever its scheme. With neither URL nor email the result is a bare
// "mailto:", so the property still has a value.
std::string addressOf(const KQCalendarParticipant& p)
{
    if (p.URL)
        return *p.URL;
    return "mailto:" + p.emailAddress.value_or("");
}

// Returns a property without an owner; the caller has to add it to a component, which then frees
// it. For an organizer, status and role are left out. EMAIL is written even beside a mail URL, and
// participantOf prefers it on the way back.
icalproperty* participantProperty(const KQCalendarParticipant& p, bool organizer)
{
    const std::string address = addressOf(p);
    icalproperty* property = organizer ? icalproperty_new_organizer(address.c_str()) : icalproperty_new_attendee(address.c_str());
    if (p.name)
        icalproperty_add_parameter(property, icalparameter_new_cn(p.name->c_str()));
    if (p.emailAddress)
        icalproperty_add_parameter(property, icalparameter_new_email(p.emailAddress->c_str()));
    if (!organizer) {
        if (auto partstat = partstatOf(p.participantStatus); partstat != ICAL_PARTSTAT_NONE)
            icalproperty_add_parameter(property, icalparameter_new_partstat(partstat));
        if (auto role = roleOf(p.participantRole); role != ICAL_ROLE_NONE)
            icalproperty_add_parameter(property, icalparameter_new_role(role));
    }
    return property;
}

// Each alarm becomes a VALARM of its own, which c owns once it is added. The snooze time is not
// written.
void addAlarms(icalcomponent* c, const KQCalendarItem& item)
{
    for (const auto& alarm : item.alarms()) {
        icalcomponent* valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(valarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        // libical tells the two kinds of trigger apart by whether time is null, so both members
        // start out null and one is filled. Offsets are in seconds: -900 is written as -PT15M. An
        // alarm with neither date nor offset gets an offset of 0.
        trigger.time = icaltime_null_time();
        trigger.duration = icaldurationtype_null_duration();
        if (alarm.absoluteDate)
            trigger.time = timeOf(*alarm.absoluteDate);
        else
            trigger.duration = icaldurationtype_from_int(static_cast<int>(alarm.relativeOffset.value_or(0)));
        icalcomponent_add_property(valarm, icalproperty_new_trigger(trigger));
        // iCalendar requires a description in a DISPLAY alarm; this fixed text is not read back.
        icalcomponent_add_property(valarm, icalproperty_new_description("Reminder"));
        addText(valarm, icalproperty_new_uid, alarm.externalID);
        if (alarm.location) {
            icalproperty* located = icalproperty_new_x(alarm.location->c_str());
            icalproperty_set_x_name(located, kAlarmLocationProperty);
            icalcomponent_add_property(valarm, located);
        }
        icalcomponent_add_component(c, valarm);
    }
}

// uid is passed in because a detached occurrence must carry the UID of its series, not its own
// identifier; RECURRENCE-ID then tells which occurrence it replaces. The caller owns the returned
// component.
icalcomponent* eventComponent(const KQCalendarEvent& event, const std::optional<std::string>& uid)
{
    Component c(ICAL_VEVENT_COMPONENT);
    addText(c.c, icalproperty_new_uid, uid);
    addText(c.c, icalproperty_new_summary, event.title());
    // One flag decides the form of start, end, recurrence id and exception dates alike. iCalendar
    // wants RECURRENCE-ID and EXDATE to be dates or date-times as DTSTART is, or a reader cannot
    // match them to an occurrence.
    const bool allDay = event.isAllDay();
    if (auto start = event.startDate())
        icalcomponent_add_property(c.c, icalproperty_new_dtstart(timeOf(*start, allDay)));
    if (auto end = event.endDate())
        icalcomponent_add_property(c.c, icalproperty_new_dtend(timeOf(*end, allDay)));
    if (event.isDetached())
        if (auto original = event.originalStartDate())
            icalcomponent_add_property(c.c, icalproperty_new_recurrenceid(timeOf(*original, allDay)));
    for (const auto& rule : event.recurrenceRules())
        icalcomponent_add_property(c.c, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.stringValue().c_str())));
    for (const auto& date : event.exceptionDates())
        icalcomponent_add_property(c.c, icalproperty_new_exdate(timeOf(date, allDay)));
    addText(c.c, icalproperty_new_location, event.location());
    addText(c.c, icalproperty_new_description, event.notes());
    if (auto organizer = event.organizer())
        icalcomponent_add_property(c.c, participantProperty(*organizer, true));
    for (const auto& attendee : event.attendees())
        icalcomponent_add_property(c.c, participantProperty(attendee, false));
    addAlarms(c.c, event);
    return c.release();
}

// Components without an hour mean a whole day and become a date, so 3 May stays 3 May with no
// time. Components that make no date give a null time, which the caller must test before it adds a
// property.
icaltimetype componentsTime(const KQCalendarDateComponents& components)
{
    auto date = components.dateInUTC();
    if (!date)
        return icaltime_null_time();
    return timeOf(*date, !components.hour.has_value());
}

icalcomponent* reminderComponent(const KQCalendarReminder& reminder)
{
    Component c(ICAL_VTODO_COMPONENT);
    addText(c.c, icalproperty_new_uid, reminder.uniqueIdentifier());
    addText(c.c, icalproperty_new_summary, reminder.title());
    if (auto due = componentsTime(reminder.dueDateComponents()); !icaltime_is_null_time(due))
        icalcomponent_add_property(c.c, icalproperty_new_due(due));
    if (auto start = componentsTime(reminder.startDateComponents()); !icaltime_is_null_time(start))
        icalcomponent_add_property(c.c, icalproperty_new_dtstart(start));
    // COMPLETED carries the moment and STATUS the state; parseItem takes the completion from
    // COMPLETED.
    if (auto completed = reminder.completionDate()) {
        icalcomponent_add_property(c.c, icalproperty_new_completed(timeOf(*completed)));
        icalcomponent_add_property(c.c, icalproperty_new_status(ICAL_STATUS_COMPLETED));
    }
    addText(c.c, icalproperty_new_location, reminder.location());
    addText(c.c, icalproperty_new_description, reminder.notes());
    addAlarms(c.c, reminder);
    return c.release();
}

// libical keeps the texts it makes on the way (its parser's error notes among them) in a ring
// of 2,500 buffers per thread, freed only as the ring comes round: every thread that read or
// wrote calendar text held up to that many for good. Nothing here keeps one of them past
// its own call, so each reading and writing lets its thread's ring go when it ends.
struct LibicalTexts {
    // Declare the object ahead of a Component in the same scope: locals are destroyed in reverse
    // order, so the tree goes first and the ring last.
    LibicalTexts() { prepareLibical(); }
    ~LibicalTexts() { icalmemory_free_ring(); }
    // A copy would free the ring a second time, perhaps while the other object's scope still uses
    // it.
    LibicalTexts(const LibicalTexts&) = delete;
    LibicalTexts& operator=(const LibicalTexts&) = delete;
};

// ---- reading -----------------------------------------------------------------

struct ParsedItem {
    // Decides which fields count: due, startComponents and completed for a reminder; start, end,
    // recurrence, exceptions and people for an event. Texts and alarms serve both.
    bool reminder = false;
    std::string uid;
    // Original start of the occurrence this part replaces, in seconds from the reference date like
    // the other times here. It is unset for the series itself, which is how the import tells the
    // two apart.
    std::optional<double> recurrenceID;
    std::optional<std::string> title, location, notes;
    std::optional<double> start, end, completed;
    bool allDay = false;
    std::vector<KQCalendarRecurrenceRule> rules;
    std::vector<KQDate> exceptions;
    std::optional<KQCalendarParticipant> organizer;
    std::vector<KQCalendarParticipant> attendees;
    std::vector<KQCalendarAlarm> alarms;
    KQCalendarDateComponents due, startComponents;
};

std::optional<KQDate> dateOf(const std::optional<double>& s)
{
    return s ? std::optional<KQDate>(KQDate(*s)) : std::nullopt;
}

std::optional<std::string> textOf(const char* value)
{
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// libical reports a missing property as a null time; this turns it into no value, so that it is
// not taken for a real moment.
std::optional<double> timeValue(const icaltimetype& t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    return referenceFromIcalTime(t);
}

// Reverse of componentsTime. A date keeps its day and gets no hour. A time is moved to UTC first,
// which can change the day: 23:30 on 1 March, five hours behind UTC, becomes 04:30 on 2 March.
KQCalendarDateComponents componentsOf(const icaltimetype& t)
{
    KQCalendarDateComponents c;
    if (icaltime_is_null_time(t))
        return c;
    icaltimetype utc = t;
    if (!t.is_date)
        utc = icalTimeFromReference(referenceFromIcalTime(t));
    c.year = utc.year;
    c.month = utc.month;
    c.day = utc.day;
    if (!t.is_date) {
        c.hour = utc.hour;
        c.minute = utc.minute;
        c.second = utc.second;
    }
    return c;
}

// address is the property's value; null or empty leaves URL unset. A missing parameter leaves its
// field as KQCalendarParticipant makes it.
KQCalendarParticipant participantOf(icalproperty* p, const char* address)
{
    KQCalendarParticipant out;
    if (address && *address)
        out.URL = address;
    if (auto* cn = icalproperty_get_first_parameter(p, ICAL_CN_PARAMETER))
        out.name = textOf(icalparameter_get_cn(cn));
    if (auto* email = icalproperty_get_first_parameter(p, ICAL_EMAIL_PARAMETER))
        out.emailAddress = textOf(icalparameter_get_email(email));
    // Without an EMAIL parameter the address is cut from the URL: "mailto:" has 7 characters, so
    // "mailto:x" gives "x".
    if (!out.emailAddress && out.URL && (out.URL->starts_with("mailto:") || out.URL->starts_with("MAILTO:")))
        out.emailAddress = out.URL->substr(7);
    if (auto* partstat = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER))
        out.participantStatus = statusOf(icalparameter_get_partstat(partstat));
    if (auto* role = icalproperty_get_first_parameter(p, ICAL_ROLE_PARAMETER))
        out.participantRole = roleNumber(icalparameter_get_role(role));
    return out;
}

// No value means the component cannot be used: both kinds need a UID, since the import matches by
// it, and an event also needs a start. Strings are copied, so the result outlives the libical
// tree.
std::optional<ParsedItem> parseItem(icalcomponent* c)
{
    ParsedItem item;
    item.reminder = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT;
    auto uid = textOf(icalcomponent_get_uid(c));
    if (!uid || uid->empty())
        return std::nullopt;
    item.uid = *uid;
    item.title = textOf(icalcomponent_get_summary(c));
    item.location = textOf(icalcomponent_get_location(c));
    item.notes = textOf(icalcomponent_get_description(c));
    // A reminder keeps this as components, so that a day without a time stays one; an event keeps
    // seconds and the allDay flag.
    const icaltimetype start = icalcomponent_get_dtstart(c);
    if (item.reminder) {
        item.startComponents = componentsOf(start);
        item.due = componentsOf(icalcomponent_get_due(c));
        if (auto* completed = icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
            item.completed = timeValue(icalproperty_get_completed(completed));
    } else {
        item.start = timeValue(start);
        if (!item.start)
            return std::nullopt;
        item.allDay = start.is_date;
        // libical works the end out from DTSTART and DURATION when there is no DTEND; with
        // neither, the event has no end.
        item.end = timeValue(icalcomponent_get_dtend(c));
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            item.recurrenceID = timeValue(icalcomponent_get_recurrenceid(c));
        // libical keeps the cursor of this walk inside c, so the body must not start another
        // property walk on c, or the loop would go on from the wrong place.
        for (auto* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
            // Goes through text so that KQCalendarRecurrenceRule decides what can be stored; a
            // rule it refuses is left out and the event is kept. The _r function returns a buffer
            // that belongs to the caller, hence the free.
            icalrecurrencetype rule = icalproperty_get_rrule(p);
            char* text = icalrecurrencetype_as_string_r(&rule);
            if (text) {
                if (auto made = KQCalendarRecurrenceRule::ruleWithString(text))
                    item.rules.push_back(*made);
                icalmemory_free_buffer(text);
            }
        }
        for (auto* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
            if (auto when = timeValue(icalproperty_get_exdate(p)))
                item.exceptions.push_back(KQDate(*when));
        if (auto* p = icalcomponent_get_first_property(c, ICAL_ORGANIZER_PROPERTY))
            item.organizer = participantOf(p, icalproperty_get_organizer(p));
        for (auto* p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY))
            item.attendees.push_back(participantOf(p, icalproperty_get_attendee(p)));
    }
    // Read for both kinds. An alarm without a TRIGGER is kept, with neither date nor offset set.
    for (auto* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        KQCalendarAlarm alarm;
        if (auto* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY)) {
            icaltriggertype trigger = icalproperty_get_trigger(p);
            // A null time marks a relative trigger, whose duration comes back in seconds: -PT15M
            // gives -900.
            if (!icaltime_is_null_time(trigger.time))
                alarm.absoluteDate = dateOf(timeValue(trigger.time));
            else
                alarm.relativeOffset = icaldurationtype_as_int(trigger.duration);
        }
        alarm.externalID = textOf(icalcomponent_get_uid(a));
        for (auto* p = icalcomponent_get_first_property(a, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(a, ICAL_X_PROPERTY))
            if (const char* name = icalproperty_get_x_name(p); name && std::string(name) == kAlarmLocationProperty)
                alarm.location = textOf(icalproperty_get_x(p));
        item.alarms.push_back(alarm);
    }
    return item;
}

// Includes nested components: an event with 6 properties and two alarms of 3 each makes 12.
// parseText holds this sum against its limit before it builds anything from the component.
size_t propertyCount(icalcomponent* c)
{
    size_t count = static_cast<size_t>(icalcomponent_count_properties(c, ICAL_ANY_PROPERTY));
    for (auto* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        count += propertyCount(sub);
    return count;
}

// Every event and reminder of one text, or nullopt when the text is not one
// libical reads, or is over the bounds.
std::optional<std::vector<ParsedItem>> parseText(const KQData& data)
{
    // The size is tested before the bytes are copied and parsed.
    if (data.empty() || data.size() > KQCalendarICSMaximumTextSize)
        return std::nullopt;
    LibicalTexts texts;
    const std::string text(data.begin(), data.end());
    // libical takes a C string and would stop at the first zero byte, reading the front part as if
    // it were the whole.
    if (text.find('\0') != std::string::npos)
        return std::nullopt;
    Component root(icalparser_parse_string(text.c_str()));
    // libical's error number outlasts the call; clearing it keeps a complaint about this text from
    // being found by later code.
    icalerror_clear_errno();
    if (!root.c)
        return std::nullopt;
    // The parser returns the component itself when the text has one at top level, and an XROOT
    // around them when it has several. A lone event outside a VCALENDAR leaves this list empty and
    // so ends as unreadable.
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root.c) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.c);
    } else if (icalcomponent_isa(root.c) == ICAL_XROOT_COMPONENT) {
        for (auto* c = icalcomponent_get_first_component(root.c, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.c, ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    std::vector<ParsedItem> items;
    size_t components = 0;
    for (auto* calendar : calendars) {
        for (auto* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            // The component count runs across the calendars of the text and includes time zones
            // and other kinds, because it comes before the kind is looked at. The property limit
            // applies to one component at a time.
            if (++components > KQCalendarICSMaximumComponents || propertyCount(c) > KQCalendarICSMaximumProperties)
                return std::nullopt;
            const auto kind = icalcomponent_isa(c);
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT)
                continue;
            // One unusable item fails the whole text, so that an import does not store a part of
            // it.
            auto item = parseItem(c);
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
    }
    // A calendar with no event or reminder counts as unreadable, not as an empty success.
    if (items.empty())
        return std::nullopt;
    return items;
}

// Writes a parsed item over a new or existing object. What the text lacks is set to no value, so
// an update also clears fields. Identifier, calendar and the links of a detached occurrence are
// left to the caller.
void applyParsed(KQCalendarItem& item, const ParsedItem& parsed)
{
    item.setTitle(parsed.title);
    item.setLocation(parsed.location);
    item.setNotes(parsed.notes);
    item.setAlarms(parsed.alarms);
    if (auto* reminder = dynamic_cast<KQCalendarReminder*>(&item)) {
        reminder->setDueDateComponents(parsed.due);
        reminder->setStartDateComponents(parsed.startComponents);
        reminder->setCompletionDate(dateOf(parsed.completed));
        return;
    }
    // The reference cast throws std::bad_cast for an item of neither kind, so callers must pass a
    // reminder or an event.
    auto& event = dynamic_cast<KQCalendarEvent&>(item);
    event.setStartDate(dateOf(parsed.start));
    event.setEndDate(dateOf(parsed.end));
    event.setAllDay(parsed.allDay);
    event.setRecurrenceRules(parsed.rules);
    event.setExceptionDates(parsed.exceptions);
    event.setOrganizer(parsed.organizer);
    // Who the user is does not travel in the text: keep it for the same person.
    auto self = event.selfAttendee();
    // Replaces the stored list, and the parser marks nobody as the user, so self has to be fetched
    // before this call. The mark then goes to the parsed attendee, not the old copy, so a status
    // changed in the text wins. If the person is no longer listed, nobody is marked.
    event.setAttendees(parsed.attendees);
    if (self)
        for (const auto& attendee : parsed.attendees)
            if (attendee.isSamePerson(*self)) {
                event.setSelfAttendee(attendee);
                break;
            }
}

}  // namespace

// Runs the full parse, so it refuses the same texts as the import. Occurrences count one by one: a
// series with two changed occurrences gives 3 here, while the import returns one object for it.
std::optional<size_t> kq::detail::calendarICSItemCount(const KQData& text)
{
    auto parsed = parseText(text);
    if (!parsed)
        return std::nullopt;
    return parsed->size();
}

KQData KQCalendarStore::ICSDataForCalendarItemsOptions(const std::vector<std::shared_ptr<KQCalendarItem>>& items,
                                                       uint64_t options)
{
    LibicalTexts texts;
    Component calendar(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar.c, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.c, icalproperty_new_prodid("-//KQ//Calendar Store//EN"));
    for (const auto& item : items) {
        if (auto reminder = kq::as<KQCalendarReminder>(item)) {
            icalcomponent_add_component(calendar.c, reminderComponent(*reminder));
            continue;
        }
        auto event = kq::as<KQCalendarEvent>(item);
        if (!event)
            continue;
        // An occurrence asked for by itself is written without its series, under the master's UID
        // so that a reader can join them. If the master is not found, its own identifier is used.
        if (event->isDetached()) {
            auto master = event->masterEvent();
            icalcomponent_add_component(calendar.c,
                                        eventComponent(*event, master ? master->uniqueIdentifier() : event->uniqueIdentifier()));
            continue;
        }
        // A phantom master is not written, just its occurrences; the import makes a phantom again
        // from them.
        if (!event->isPhantom())
            icalcomponent_add_component(calendar.c, eventComponent(*event, event->uniqueIdentifier()));
        for (const auto& occurrence : detachedOccurrencesOfEvent(event))
            icalcomponent_add_component(calendar.c, eventComponent(*occurrence, event->uniqueIdentifier()));
    }
    // The _r form returns a buffer outside the ring that has to be freed here. If printing fails,
    // the result is empty data.
    char* text = icalcomponent_as_ical_string_r(calendar.c);
    std::string out = text ? text : "";
    if (text)
        icalmemory_free_buffer(text);
    icalerror_clear_errno();
    // Folding breaks a long line with CRLF and a space; taking these out joins the pieces.
    if (options & KQCalendarICSExportOptionNoLineFolding)
        out = KQString::replaceAll(out, "\r\n ", "");
    return KQData(out.begin(), out.end());
}

std::vector<std::vector<std::shared_ptr<KQCalendarItem>>> KQCalendarStore::importICSDataIntoCalendarsOptions(
    const std::vector<KQData>& texts, const std::vector<std::shared_ptr<KQCalendar>>& calendars, uint64_t options)
{
    // Texts and calendars pair up by index, and each text has its slot here. A text that cannot be
    // read, or has no calendar of this store, leaves its slot empty, and the loop goes on with the
    // next.
    std::vector<std::vector<std::shared_ptr<KQCalendarItem>>> results(texts.size());
    auto self = std::static_pointer_cast<KQCalendarStore>(shared_from_this());
    for (size_t i = 0; i < texts.size(); ++i) {
        auto calendar = i < calendars.size() ? calendars[i] : nullptr;
        if (!calendar || calendar->store().get() != this) {
            KQLogError(icsLog(), "ICS import: no calendar for text %zu", i);
            continue;
        }
        auto parsed = parseText(texts[i]);
        if (!parsed) {
            KQLogError(icsLog(), "ICS import: text %zu cannot be read (%zu bytes)", i, texts[i].size());
            continue;
        }
        auto& result = results[i];
        // Saves without committing, so that the texts share the commit at the end. A failure is
        // logged, and the item still goes into the results.
        auto saved = [&](const std::shared_ptr<KQCalendarItem>& item) {
            KQErrorRef error;
            if (!saveCalendarItemCommitError(item, false, &error))
                KQLogError(icsLog(), "ICS import: cannot save an item: %{public}@", error);
        };
        // Events by UID, in the order they first appear; reminders as they come.
        std::vector<std::string> order;
        // The map sorts by UID, hence the separate order list. Its pointers lead into *parsed,
        // which must not grow or move while they are in use.
        std::map<std::string, std::vector<const ParsedItem*>> series;
        for (const auto& item : *parsed) {
            if (item.reminder) {
                std::shared_ptr<KQCalendarReminder> reminder;
                // A reminder already in this calendar under the UID is updated in place, so a
                // second import of the same text does not double it. The cast passes over events
                // that share the UID.
                for (auto& found : calendarItemsWithUniqueIdentifierInCalendars(item.uid, {calendar}))
                    if ((reminder = kq::as<KQCalendarReminder>(found)))
                        break;
                if (!reminder) {
                    reminder = KQCalendarReminder::reminderWithEventStore(self);
                    // Replaces the random identifier from the factory, so that a later import
                    // finds this reminder.
                    reminder->setUniqueIdentifier(item.uid);
                    reminder->setCalendar(calendar);
                }
                applyParsed(*reminder, item);
                saved(reminder);
                result.push_back(reminder);
                continue;
            }
            if (!series.count(item.uid))
                order.push_back(item.uid);
            series[item.uid].push_back(&item);
        }
        for (const auto& uid : order) {
            const auto& parts = series[uid];
            // The part without a RECURRENCE-ID describes the series. The first such part is used;
            // further ones are passed over in the loop below.
            auto masterPart = std::find_if(parts.begin(), parts.end(), [](auto* p) { return !p->recurrenceID; });
            std::shared_ptr<KQCalendarEvent> master;
            for (auto& found : calendarItemsWithUniqueIdentifierInCalendars(uid, {calendar}))
                if (auto event = kq::as<KQCalendarEvent>(found); event && !event->isDetached()) {
                    master = event;
                    break;
                }
            const bool fresh = !master;
            if (fresh) {
                master = KQCalendarEvent::eventWithEventStore(self);
                master->setUniqueIdentifier(uid);
                master->setCalendar(calendar);
            }
            // Three cases: a text with the series fills the master and ends a phantom state;
            // occurrences alone make a phantom if no master is stored; occurrences alone beside a
            // stored master leave its values as they are.
            if (masterPart != parts.end()) {
                applyParsed(*master, **masterPart);
                master->setPhantom(false);
            } else if (fresh) {
                // Occurrences without their series: a phantom master holds them.
                master->setPhantom(true);
                master->setTitle(parts.front()->title);
            }
            // Saved ahead of the occurrences, which refer to it by object id.
            saved(master);
            auto existing = fresh ? std::vector<std::shared_ptr<KQCalendarEvent>>() : detachedOccurrencesOfEvent(master);
            // Records which stored occurrences the text still has. Say two are stored and the text
            // brings the first: read together with its series, the second is removed; read without
            // it, the second stays, since the text says nothing about it.
            std::vector<std::shared_ptr<KQCalendarEvent>> kept;
            for (auto* part : parts) {
                if (!part->recurrenceID)
                    continue;
                const KQDate original(*part->recurrenceID);
                // Matched by original start, which stays the same when an occurrence is moved to
                // another time, so a repeated import updates the stored object.
                auto found = std::find_if(existing.begin(), existing.end(),
                                          [&](auto& e) { return e->originalStartDate() == original; });
                auto occurrence = found != existing.end() ? *found : KQCalendarEvent::eventWithEventStore(self);
                applyParsed(*occurrence, *part);
                // One occurrence does not repeat, so rules and exceptions from its part are
                // dropped. This has to follow applyParsed, which sets them.
                occurrence->setRecurrenceRules({});
                occurrence->setExceptionDates({});
                // Made from the series UID and the original start rather than taken from the text,
                // where occurrence and series share one UID. The export puts the series UID back.
                occurrence->setUniqueIdentifier(KQCalendarOccurrenceIdentifier(uid, original));
                occurrence->setDetached(true);
                occurrence->setMasterEvent(master);
                occurrence->setOriginalStartDate(original);
                occurrence->setCalendar(calendar);
                saved(occurrence);
                kept.push_back(occurrence);
            }
            // A series read whole replaces the detached occurrences it no longer has.
            if (masterPart != parts.end())
                for (auto& old : existing)
                    if (std::find(kept.begin(), kept.end(), old) == kept.end())
                        removeCalendarItemCommitError(old, false, nullptr);
            // One entry per UID: the master stands for the series, and its occurrences are not
            // listed.
            result.push_back(master);
        }
    }
    // With the defer option the saved changes wait for the caller's own commit. A failed commit is
    // logged, and the results are returned all the same.
    if (!(options & KQCalendarICSImportOptionDeferCommit)) {
        KQErrorRef error;
        if (!commit(&error))
            KQLogError(icsLog(), "ICS import: commit failed: %{public}@", error);
    }
    return results;
}
