#pragma once

// The Gregorian calendar over ICU: a date's components in a zone, dates from
// components, adding units with and without wrap, start of day and the
// locale's first weekday. Named apart from the calendar store's KQCalendar.
//
// Wall times a zone change repeats (the autumn hour) resolve to the first of
// the two by default; wall times it skips (the spring hour) move forward by
// the length of the gap, so 02:30 on a spring-forward night is 03:30.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQTimeZone.h"

enum KQCalendarUnit : uint32_t {
    KQCalendarUnitEra = 1u << 1,
    KQCalendarUnitYear = 1u << 2,
    KQCalendarUnitMonth = 1u << 3,
    KQCalendarUnitDay = 1u << 4,
    KQCalendarUnitHour = 1u << 5,
    KQCalendarUnitMinute = 1u << 6,
    KQCalendarUnitSecond = 1u << 7,
    KQCalendarUnitWeekday = 1u << 9,
    KQCalendarUnitWeekdayOrdinal = 1u << 10,
    KQCalendarUnitWeekOfMonth = 1u << 12,
    KQCalendarUnitWeekOfYear = 1u << 13,
    KQCalendarUnitYearForWeekOfYear = 1u << 14,
};

// Unset fields are absent. Weekdays count from 1 (Sunday) to 7 (Saturday).
struct KQDateComponents {
    std::optional<int64_t> era{};
    std::optional<int64_t> year{};
    std::optional<int64_t> month{};
    std::optional<int64_t> day{};
    std::optional<int64_t> hour{};
    std::optional<int64_t> minute{};
    std::optional<int64_t> second{};
    std::optional<int64_t> weekday{};
    std::optional<int64_t> weekdayOrdinal{};
    std::optional<int64_t> weekOfMonth{};
    std::optional<int64_t> weekOfYear{};
    std::optional<int64_t> yearForWeekOfYear{};

    bool operator==(const KQDateComponents&) const = default;
};

// Equal components hash alike, so they key hashed maps.
struct KQDateComponentsHash {
    size_t operator()(const KQDateComponents& c) const;
};
template <>
struct std::hash<KQDateComponents> : KQDateComponentsHash {};

enum class KQRepeatedWallTime : uint8_t { First, Last };

class KQGregorianCalendar : public KQObject {
    KQ_CLASS(KQGregorianCalendar, KQObject)

public:
    // The system zone and the current locale's first weekday, read now.
    static std::shared_ptr<KQGregorianCalendar> currentCalendar();
    // A fixed Gregorian calendar in the system zone, the same whatever the user's locale.
    static std::shared_ptr<KQGregorianCalendar> gregorianCalendar();
    // A zone of nil is the system zone; the locale (an identifier) sets the first weekday.
    static std::shared_ptr<KQGregorianCalendar> calendarWithTimeZone(std::shared_ptr<KQTimeZone> zone,
                                                                     const std::string& localeIdentifier = "en_US");

    const std::shared_ptr<KQTimeZone>& timeZone() const { return zone_; }
    void setTimeZone(std::shared_ptr<KQTimeZone> zone);
    // 1 (Sunday) to 7; a value outside is ignored.
    int64_t firstWeekday() const { return firstWeekday_; }
    void setFirstWeekday(int64_t weekday);
    int64_t minimumDaysInFirstWeek() const { return minimumDaysInFirstWeek_; }
    void setMinimumDaysInFirstWeek(int64_t days);
    KQRepeatedWallTime repeatedWallTime() const { return repeated_; }
    void setRepeatedWallTime(KQRepeatedWallTime repeated);

    KQDateComponents componentsFromDate(uint32_t units, const KQDate& date) const;
    int64_t component(KQCalendarUnit unit, const KQDate& date) const;
    // The year, month and day given (month and day default to 1, times to 0);
    // out-of-range fields carry over (month 13 is January of the next year).
    // nil without a year, or for fields that overflow.
    std::optional<KQDate> dateFromComponents(const KQDateComponents& components) const;
    // Adds the larger units first. Without wrap, a day past the month's end
    // clamps (31 January + 1 month = 28 or 29 February); with wrap, the unit
    // rolls inside the next larger one and leaves it unchanged.
    std::optional<KQDate> dateByAddingComponents(const KQDateComponents& components, const KQDate& date,
                                                 bool wrap = false) const;
    std::optional<KQDate> dateByAddingUnit(KQCalendarUnit unit, int64_t value, const KQDate& date,
                                           bool wrap = false) const;
    // The whole units from one date to the other, larger units first.
    KQDateComponents componentsFromDateToDate(uint32_t units, const KQDate& from, const KQDate& to) const;

    // The first moment of the date's day (01:00 where a zone skips midnight).
    KQDate startOfDayForDate(const KQDate& date) const;
    // The first moment of the week holding the date, by the first weekday.
    KQDate startOfWeekForDate(const KQDate& date) const;
    KQDate startOfMonthForDate(const KQDate& date) const;
    bool isDateInSameDayAsDate(const KQDate& date, const KQDate& other) const;
    bool isDateInToday(const KQDate& date) const { return isDateInSameDayAsDate(date, KQDate::now()); }
    // Days in the date's month.
    int64_t numberOfDaysInMonthForDate(const KQDate& date) const;

    std::string description() const override;

    ~KQGregorianCalendar() override;

protected:
    KQGregorianCalendar();

private:
    friend class KQGregorianCalendarICU;
    // The ICU calendar of these settings, made once and again after a setter;
    // calls borrow it, or a clone of it while another call has it.
    struct ICUState;
    void settingsChanged();

    std::unique_ptr<ICUState> icu_;
    std::shared_ptr<KQTimeZone> zone_;
    int64_t firstWeekday_ = 1;
    int64_t minimumDaysInFirstWeek_ = 1;
    KQRepeatedWallTime repeated_ = KQRepeatedWallTime::First;
};
