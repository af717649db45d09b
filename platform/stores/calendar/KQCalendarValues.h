#pragma once

// Values that calendar items hold: recurrence rules, participants, alarms
// and date components. Each is a plain value kept inside its item's
// properties as a dictionary (a rule as its RRULE text), so it is written
// and read with the item.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQValue.h"

// What a save or removal of an event covers.
enum class KQCalendarSpan : int64_t {
    ThisEvent = 0,     // this occurrence only
    FutureEvents = 1,  // this occurrence and the following ones
    Series = 2,        // the series master, as the whole series
};

// The user's answer to an invitation, as items and the public face name it.
enum class KQCalendarParticipantStatus : int64_t {
    Unknown = 0,
    Pending = 1,
    Accepted = 2,
    Declined = 3,
    Tentative = 4,
    Delegated = 5,
    Completed = 6,
    InProcess = 7,
};

// The same answers in the numbering the database keeps for attendees:
// 0 pending, 1 accepted, 2 declined, 3 tentative, 4 delegated, 5 completed,
// 6 in process, 7 unknown. Values outside either range map to unknown.
int64_t KQCalendarAttendeeStatusFromParticipantStatus(int64_t participantStatus);
int64_t KQCalendarParticipantStatusFromAttendeeStatus(int64_t attendeeStatus);

enum class KQCalendarRecurrenceFrequency : int32_t { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

// One recurrence rule, kept as its RRULE text ("FREQ=WEEKLY;COUNT=5") so a
// rule read from ICS text goes back out unchanged. Times of a rule are UTC.
class KQCalendarRecurrenceRule {
public:
    // `count` 0 and no `end`: the series never ends. `end` wins over `count`.
    static KQCalendarRecurrenceRule rule(KQCalendarRecurrenceFrequency frequency, int32_t interval = 1,
                                         int32_t count = 0, std::optional<KQDate> end = std::nullopt);
    // nullopt for text that is not a rule.
    static std::optional<KQCalendarRecurrenceRule> ruleWithString(const std::string& text);

    const std::string& stringValue() const { return text_; }
    std::optional<KQCalendarRecurrenceFrequency> frequency() const;
    int32_t interval() const;
    int32_t occurrenceCount() const;  // 0 when the rule has none
    std::optional<KQDate> endDate() const;
    // The same rule ending at `end` (its last occurrence at or before it).
    KQCalendarRecurrenceRule ruleEndingAt(const KQDate& end) const;

    friend bool operator==(const KQCalendarRecurrenceRule& a, const KQCalendarRecurrenceRule& b) {
        return a.text_ == b.text_;
    }

private:
    explicit KQCalendarRecurrenceRule(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// An attendee or organizer. `URL` is the participant's address as text
// ("mailto:ann@example.com").
struct KQCalendarParticipant {
    std::optional<std::string> name;
    std::optional<std::string> emailAddress;
    std::optional<std::string> URL;
    int64_t participantStatus = 0;  // KQCalendarParticipantStatus
    int64_t participantRole = 0;    // 0 unknown, 1 required, 2 optional, 3 chair, 4 non-participant
    bool isCurrentUser = false;

    // Same person: equal e-mail address or equal URL.
    bool isSamePerson(const KQCalendarParticipant& other) const;
    KQDictionary dictionaryValue() const;
    static KQCalendarParticipant fromDictionary(const KQDictionary& dictionary);
    friend bool operator==(const KQCalendarParticipant&, const KQCalendarParticipant&) = default;
};

// A place of an event. Structured locations are values of their event, so
// they have no object ID of their own.
struct KQCalendarStructuredLocation {
    std::optional<std::string> title;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool hasGeoLocation() const { return latitude.has_value() && longitude.has_value(); }
    KQDictionary dictionaryValue() const;
    static KQCalendarStructuredLocation fromDictionary(const KQDictionary& dictionary);
    friend bool operator==(const KQCalendarStructuredLocation&, const KQCalendarStructuredLocation&) = default;
};

struct KQCalendarAlarm {
    std::optional<double> relativeOffset;  // seconds from the item's start (or due date)
    std::optional<KQDate> absoluteDate;
    std::optional<std::string> externalID;
    std::optional<std::string> location;  // a location alarm's place, by its title
    std::optional<KQDate> snoozedUntil;

    bool hasLocation() const { return location.has_value(); }
    KQDictionary dictionaryValue() const;
    static KQCalendarAlarm fromDictionary(const KQDictionary& dictionary);
    friend bool operator==(const KQCalendarAlarm&, const KQCalendarAlarm&) = default;
};

// A date as a reminder names it: the fields it has, in the Gregorian calendar.
struct KQCalendarDateComponents {
    std::optional<int32_t> era, year, month, day, hour, minute, second;
    std::optional<std::string> timeZone;  // IANA name; none: floating

    bool empty() const { return !era && !year && !month && !day && !hour && !minute && !second; }
    // Every field of `date` down to the minute (with era), in UTC.
    static KQCalendarDateComponents gregorianMinuteComponentsOfDateUTC(const KQDate& date);
    // The moment the components name, read in UTC; nullopt without year, month and day.
    std::optional<KQDate> dateInUTC() const;
    KQDictionary dictionaryValue() const;
    static KQCalendarDateComponents fromDictionary(const KQDictionary& dictionary);
    friend bool operator==(const KQCalendarDateComponents&, const KQCalendarDateComponents&) = default;
};

// The identifier of a detached occurrence: the master's, "/RID=" and the
// whole seconds since the reference date of the occurrence's original start.
inline constexpr const char KQCalendarOccurrenceIdentifierSeparator[] = "/RID=";
std::string KQCalendarOccurrenceIdentifier(const std::string& masterIdentifier, const KQDate& originalStart);
