/*
 * Turns calendar values into the text and dictionaries their items store, and back. A recurrence
 * rule holds nothing but its RRULE text: each accessor parses that text again through libical, and
 * a changed rule is rendered to new text rather than altered in place. Participants, locations,
 * alarms and date components go through small helpers that leave absent fields out of the
 * dictionary and read a missing or wrongly typed optional field as absent. Conversions to calendar
 * time drop fractions of a second, and no state is kept between calls.
 */
#include "platform/stores/calendar/KQCalendarValues.h"

#include <cmath>
#include <cstdio>

#include "platform/stores/calendar/KQCalendarRecurrence.h"

using namespace kq::detail;

int64_t KQCalendarAttendeeStatusFromParticipantStatus(int64_t participantStatus)
{
    // The two numberings differ by one, except for unknown, which is 0 here and 7 on the attendee
    // side. So accepted goes from 2 to 1, while 0, 8 or -1 all give 7.
    if (participantStatus >= 1 && participantStatus <= 7)
        return participantStatus - 1;
    return 7;
}

int64_t KQCalendarParticipantStatusFromAttendeeStatus(int64_t attendeeStatus)
{
    // Attendee value 7 (unknown) fails this range test on purpose and falls through to 0, so
    // unknown survives a round trip in both directions.
    if (attendeeStatus >= 0 && attendeeStatus <= 6)
        return attendeeStatus + 1;
    return 0;
}

// ---- recurrence rules --------------------------------------------------------

namespace {

std::string ruleText(icalrecurrencetype& rule)
{
    // The _r variant hands over a buffer that the caller owns, so it is copied and then released
    // with libical's own free function. A null result becomes empty text.
    char* text = icalrecurrencetype_as_string_r(&rule);
    std::string out = text ? text : "";
    if (text)
        icalmemory_free_buffer(text);
    return out;
}

icalrecurrencetype parsed(const std::string& text)
{
    prepareLibical();
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    // Unparsable text leaves libical's error number set. Clearing it keeps a later libical call
    // from being blamed for this one; callers recognise failure by the rule's frequency instead.
    icalerror_clear_errno();
    return rule;
}

}  // namespace

KQCalendarRecurrenceRule KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency frequency, int32_t interval,
                                                        int32_t count, std::optional<KQDate> end)
{
    static const char* names[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    // The mask keeps the index inside the four names, whose order must match the enum's values.
    std::string text = std::string("FREQ=") + names[static_cast<int>(frequency) & 3];
    // An interval of 1 is the RRULE default and is left out, as are zero and negative values.
    // Daily with interval 2 and count 5 gives "FREQ=DAILY;INTERVAL=2;COUNT=5".
    if (interval > 1)
        text += ";INTERVAL=" + std::to_string(interval);
    // RRULE allows UNTIL or COUNT but not both, hence the either-or.
    if (end) {
        icaltimetype until = icalTimeFromReference(std::floor(end->timeIntervalSinceReferenceDate()));
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, ";UNTIL=%04d%02d%02dT%02d%02d%02dZ", until.year, until.month, until.day,
                      until.hour, until.minute, until.second);
        text += buffer;
    } else if (count > 0) {
        text += ";COUNT=" + std::to_string(count);
    }
    return KQCalendarRecurrenceRule(text);
}

std::optional<KQCalendarRecurrenceRule> KQCalendarRecurrenceRule::ruleWithString(const std::string& text)
{
    icalrecurrencetype rule = parsed(text);
    if (rule.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    // What is kept is libical's rendering of the parsed rule, not the caller's string. Equality
    // compares this text.
    return KQCalendarRecurrenceRule(ruleText(rule));
}

std::optional<KQCalendarRecurrenceFrequency> KQCalendarRecurrenceRule::frequency() const
{
    switch (parsed(text_).freq) {
    case ICAL_DAILY_RECURRENCE:
        return KQCalendarRecurrenceFrequency::Daily;
    case ICAL_WEEKLY_RECURRENCE:
        return KQCalendarRecurrenceFrequency::Weekly;
    case ICAL_MONTHLY_RECURRENCE:
        return KQCalendarRecurrenceFrequency::Monthly;
    case ICAL_YEARLY_RECURRENCE:
        return KQCalendarRecurrenceFrequency::Yearly;
    // Valid rules of other frequencies, such as hourly, also end here, so nullopt does not prove
    // that the text is malformed.
    default:
        return std::nullopt;
    }
}

int32_t KQCalendarRecurrenceRule::interval() const { return parsed(text_).interval; }

int32_t KQCalendarRecurrenceRule::occurrenceCount() const { return parsed(text_).count; }

std::optional<KQDate> KQCalendarRecurrenceRule::endDate() const
{
    icalrecurrencetype rule = parsed(text_);
    if (icaltime_is_null_time(rule.until))
        return std::nullopt;
    return KQDate(referenceFromIcalTime(rule.until));
}

KQCalendarRecurrenceRule KQCalendarRecurrenceRule::ruleEndingAt(const KQDate& end) const
{
    icalrecurrencetype rule = parsed(text_);
    // The count has to go before the new end is set, since a rule carries only one of them. Parts
    // such as BYDAY stay because the parsed rule is reused: "FREQ=WEEKLY;COUNT=5" becomes weekly
    // with an UNTIL.
    rule.count = 0;
    rule.until = icalTimeFromReference(std::floor(end.timeIntervalSinceReferenceDate()));
    return KQCalendarRecurrenceRule(ruleText(rule));
}

// ---- participants, alarms, components ----------------------------------------------

namespace {

void put(KQDictionary& d, const char* key, const std::optional<std::string>& value)
{
    // Leaving the key out keeps an absent value distinct from an empty string when read back.
    if (value)
        d.set(key, *value);
}

void put(KQDictionary& d, const char* key, const std::optional<KQDate>& value)
{
    if (value)
        d.set(key, *value);
}

void put(KQDictionary& d, const char* key, const std::optional<int32_t>& value)
{
    if (value)
        d.set(key, static_cast<int64_t>(*value));
}

std::optional<std::string> text(const KQDictionary& d, const char* key)
{
    KQValue v = d.get(key);
    return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
}

std::optional<KQDate> date(const KQDictionary& d, const char* key)
{
    KQValue v = d.get(key);
    return v.isDate() ? std::optional<KQDate>(v.dateValue()) : std::nullopt;
}

std::optional<int32_t> number(const KQDictionary& d, const char* key)
{
    KQValue v = d.get(key);
    return v.isNumber() ? std::optional<int32_t>(v.intValue()) : std::nullopt;
}

}  // namespace

bool KQCalendarParticipant::isSamePerson(const KQCalendarParticipant& other) const
{
    // The presence tests matter: two empty optionals compare equal, so without them any two
    // participants lacking an address would match. The comparison is exact, including case, and
    // names are ignored.
    return (emailAddress && emailAddress == other.emailAddress) || (URL && URL == other.URL);
}

KQDictionary KQCalendarStructuredLocation::dictionaryValue() const
{
    KQDictionary d;
    put(d, "title", title);
    if (latitude)
        d.set("latitude", *latitude);
    if (longitude)
        d.set("longitude", *longitude);
    return d;
}

KQCalendarStructuredLocation KQCalendarStructuredLocation::fromDictionary(const KQDictionary& d)
{
    KQCalendarStructuredLocation location;
    location.title = text(d, "title");
    // Each coordinate is read by itself, so a lone latitude is kept although hasGeoLocation() is
    // then false.
    if (d.get("latitude").isNumber())
        location.latitude = d.get("latitude").doubleValue();
    if (d.get("longitude").isNumber())
        location.longitude = d.get("longitude").doubleValue();
    return location;
}

KQDictionary KQCalendarParticipant::dictionaryValue() const
{
    KQDictionary d;
    put(d, "name", name);
    put(d, "emailAddress", emailAddress);
    put(d, "URL", URL);
    d.set("participantStatus", participantStatus);
    d.set("participantRole", participantRole);
    d.set("isCurrentUser", isCurrentUser);
    return d;
}

KQCalendarParticipant KQCalendarParticipant::fromDictionary(const KQDictionary& d)
{
    KQCalendarParticipant p;
    p.name = text(d, "name");
    p.emailAddress = text(d, "emailAddress");
    p.URL = text(d, "URL");
    p.participantStatus = d.get("participantStatus").integerValue();
    p.participantRole = d.get("participantRole").integerValue();
    p.isCurrentUser = d.get("isCurrentUser").boolValue();
    return p;
}

KQDictionary KQCalendarAlarm::dictionaryValue() const
{
    KQDictionary d;
    // Tests presence, not value: an offset of 0, an alarm right at the start, is stored.
    if (relativeOffset)
        d.set("relativeOffset", *relativeOffset);
    put(d, "absoluteDate", absoluteDate);
    put(d, "externalID", externalID);
    put(d, "location", location);
    put(d, "snoozedUntil", snoozedUntil);
    return d;
}

KQCalendarAlarm KQCalendarAlarm::fromDictionary(const KQDictionary& d)
{
    KQCalendarAlarm a;
    if (KQValue v = d.get("relativeOffset"); v.isNumber())
        a.relativeOffset = v.doubleValue();
    a.absoluteDate = date(d, "absoluteDate");
    a.externalID = text(d, "externalID");
    a.location = text(d, "location");
    a.snoozedUntil = date(d, "snoozedUntil");
    return a;
}

KQCalendarDateComponents KQCalendarDateComponents::gregorianMinuteComponentsOfDateUTC(const KQDate& when)
{
    // Seconds and time zone stay unset in the result, so 10:15:42 comes back from dateInUTC() as
    // 10:15:00.
    icaltimetype t = icalTimeFromReference(std::floor(when.timeIntervalSinceReferenceDate()));
    KQCalendarDateComponents c;
    c.era = t.year > 0 ? 1 : 0;
    c.year = t.year;
    c.month = t.month;
    c.day = t.day;
    c.hour = t.hour;
    c.minute = t.minute;
    return c;
}

std::optional<KQDate> KQCalendarDateComponents::dateInUTC() const
{
    // Asks only whether the fields are present. Missing time fields count as zero, so a year,
    // month and day alone name midnight UTC; era and timeZone play no part.
    if (!year || !month || !day)
        return std::nullopt;
    icaltimetype t = icaltime_null_time();
    t.year = *year;
    t.month = *month;
    t.day = *day;
    t.hour = hour.value_or(0);
    t.minute = minute.value_or(0);
    t.second = second.value_or(0);
    t.zone = icaltimezone_get_utc_timezone();
    return KQDate(referenceFromIcalTime(t));
}

KQDictionary KQCalendarDateComponents::dictionaryValue() const
{
    KQDictionary d;
    put(d, "era", era);
    put(d, "year", year);
    put(d, "month", month);
    put(d, "day", day);
    put(d, "hour", hour);
    put(d, "minute", minute);
    put(d, "second", second);
    put(d, "timeZone", timeZone);
    return d;
}

KQCalendarDateComponents KQCalendarDateComponents::fromDictionary(const KQDictionary& d)
{
    KQCalendarDateComponents c;
    c.era = number(d, "era");
    c.year = number(d, "year");
    c.month = number(d, "month");
    c.day = number(d, "day");
    c.hour = number(d, "hour");
    c.minute = number(d, "minute");
    c.second = number(d, "second");
    c.timeZone = text(d, "timeZone");
    return c;
}

std::string KQCalendarOccurrenceIdentifier(const std::string& masterIdentifier, const KQDate& originalStart)
{
    // Truncation goes toward zero, unlike the floor used elsewhere here: 1000.75 gives "/RID=1000"
    // and -1.5 gives "/RID=-1". Identifiers are matched as text, so a different rounding would
    // change those of existing occurrences.
    const auto seconds = static_cast<long long>(std::trunc(originalStart.timeIntervalSinceReferenceDate()));
    return masterIdentifier + KQCalendarOccurrenceIdentifierSeparator + std::to_string(seconds);
}
