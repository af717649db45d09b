/*
 * Converts between instants and calendar fields, and does date arithmetic, by driving ICU's
 * Gregorian calendar. A date goes in as milliseconds, ICU computes or moves its fields, and the
 * result comes back as components or a new date. An ICU calendar is mutable, so queries borrow one
 * through a lease and first set its time or clear it, because the last borrower's state may still
 * be there. Setters move a generation number on, and the next lease rebuilds the ICU objects from
 * the new settings.
 */
#include "platform/intl/KQGregorianCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <limits>
#include <mutex>

#include "platform/intl/KQLocale.h"

namespace {

// ICU's earliest instant: the calendar stays Gregorian all the way back.
constexpr double kProlepticChange = -184303902528000000.0;

// ICU counts milliseconds since 1970 where KQDate gives seconds, so 1.5 becomes 1500.
UDate toICU(const KQDate& date) { return date.timeIntervalSince1970() * 1000.0; }
KQDate fromICU(UDate millis) { return KQDate::dateWithTimeIntervalSince1970(millis / 1000.0); }

// Ties a unit's bit to the ICU field and the component member that stand for it, so reading,
// adding and differencing share one mapping.
struct FieldOfUnit {
    KQCalendarUnit unit;
    UCalendarDateFields field;
    std::optional<int64_t> KQDateComponents::*member;
};

// Larger units first: the order components are read, added and differenced in.
constexpr FieldOfUnit kFields[] = {
    {KQCalendarUnitEra, UCAL_ERA, &KQDateComponents::era},
    {KQCalendarUnitYear, UCAL_YEAR, &KQDateComponents::year},
    {KQCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY, &KQDateComponents::yearForWeekOfYear},
    {KQCalendarUnitMonth, UCAL_MONTH, &KQDateComponents::month},
    {KQCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR, &KQDateComponents::weekOfYear},
    {KQCalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH, &KQDateComponents::weekOfMonth},
    {KQCalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, &KQDateComponents::weekdayOrdinal},
    {KQCalendarUnitDay, UCAL_DATE, &KQDateComponents::day},
    {KQCalendarUnitWeekday, UCAL_DAY_OF_WEEK, &KQDateComponents::weekday},
    {KQCalendarUnitHour, UCAL_HOUR_OF_DAY, &KQDateComponents::hour},
    {KQCalendarUnitMinute, UCAL_MINUTE, &KQDateComponents::minute},
    {KQCalendarUnitSecond, UCAL_SECOND, &KQDateComponents::second},
};

// ICU counts months from 0.
int64_t fromField(UCalendarDateFields field, int32_t value) { return field == UCAL_MONTH ? value + 1 : value; }

// ICU's set, add and roll take 32-bit values. Without this test a cast would wrap: 4294967297
// would arrive as 1.
bool fitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The defaults, weeks from Sunday and a one-day first week, are what a locale gets when ICU can't
// make a calendar for it.
struct LocaleWeek {
    int64_t firstWeekday = 1;
    int64_t minimumDays = 1;
};

// Makes a throwaway ICU calendar just to read the locale's week rules: en_US gives 1 and 1, de_DE
// gives 2 (Monday) and 4.
LocaleWeek weekOfLocale(const std::string& identifier) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale(identifier.c_str()), status));
    if (U_FAILURE(status) || !calendar) return {};
    return {int64_t(calendar->getFirstDayOfWeek(status)), int64_t(calendar->getMinimalDaysInFirstWeek())};
}

}  // namespace

// A copy is stale when its own generation differs from the current one. Setters leave the copies
// alone; make replaces them when it next needs them.
struct KQGregorianCalendar::ICUState {
    std::mutex mutex;  // short sections: making and handing out the calendars
    uint64_t generation = 0;  // moves on with every setter
    std::unique_ptr<icu::GregorianCalendar> prototype;  // never moved itself: only cloned
    uint64_t prototypeGeneration = 0;
    std::unique_ptr<icu::GregorianCalendar> working;  // the one calls move, one at a time
    uint64_t workingGeneration = 0;
    // True while a lease has the working calendar. Set in make and cleared by the lease's
    // destructor, both under the mutex.
    bool busy = false;
};

// A friend of the calendar class, so that it can reach the private ICU state.
class KQGregorianCalendarICU {
public:
    // A calendar of `c`'s settings to move freely until it goes: the kept one,
    // or a clone of it while another call has that one.
    class Lease {
    public:
        // An empty lease tests false; callers check for it before touching the calendar.
        Lease() = default;
        Lease(KQGregorianCalendar::ICUState* state, icu::GregorianCalendar* kept) : state_(state), calendar_(kept) {}
        // Leaves state_ null, so the destructor doesn't clear a busy flag that belongs to another
        // call's lease.
        explicit Lease(std::unique_ptr<icu::GregorianCalendar> own) : own_(std::move(own)), calendar_(own_.get()) {}
        // A copy would clear the busy flag while the other lease was still moving the calendar.
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // Hands the working calendar back. The lease points into the calendar object's state, so
        // it must end before that object does.
        ~Lease() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->busy = false;
        }
        icu::GregorianCalendar* operator->() const { return calendar_; }
        explicit operator bool() const { return calendar_ != nullptr; }

    private:
        KQGregorianCalendar::ICUState* state_ = nullptr;
        // Declared before calendar_, whose initialiser reads own_.get(); members are initialised
        // in this order, whatever the constructor lists.
        std::unique_ptr<icu::GregorianCalendar> own_;
        icu::GregorianCalendar* calendar_ = nullptr;
    };

    // Brings the prototype up to date, then lends the working calendar, or a clone if that one is
    // out. The lock covers this choice but not the caller's use of the calendar, so slow ICU work
    // doesn't hold up other calls.
    static Lease make(const KQGregorianCalendar& c) {
        KQGregorianCalendar::ICUState& state = *c.icu_;
        std::lock_guard lock(state.mutex);
        // A failed build leaves the prototype null, so the next call tries again even though the
        // generations match.
        if (!state.prototype || state.prototypeGeneration != state.generation) {
            state.prototype = build(c);
            state.prototypeGeneration = state.generation;
        }
        if (!state.prototype) return {};
        // Must come before the refresh below, which would destroy a calendar still on loan. If a
        // setter runs during a loan, the next call gets a clone with the new settings, and the
        // working one is replaced after its return.
        if (state.busy) return Lease(std::unique_ptr<icu::GregorianCalendar>(state.prototype->clone()));
        if (!state.working || state.workingGeneration != state.generation) {
            state.working.reset(state.prototype->clone());
            state.workingGeneration = state.generation;
        }
        if (!state.working) return {};
        state.busy = true;
        return Lease(&state, state.working.get());
    }

private:
    static std::unique_ptr<icu::GregorianCalendar> build(const KQGregorianCalendar& c) {
        UErrorCode status = U_ZERO_ERROR;
        auto zone = c.timeZone() ? c.timeZone() : KQTimeZone::systemTimeZone();
        // For a name it doesn't know, ICU answers with its unknown zone, which behaves as GMT,
        // rather than null.
        icu::TimeZone* icuZone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone->name()));
        auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone, status);  // adopts the zone
        if (U_FAILURE(status)) return nullptr;
        // By default ICU switches to the Julian calendar for dates before 15 October 1582.
        calendar->setGregorianChange(kProlepticChange, status);
        calendar->setFirstDayOfWeek(UCalendarDaysOfWeek(c.firstWeekday()));
        calendar->setMinimalDaysInFirstWeek(uint8_t(c.minimumDaysInFirstWeek()));
        // Where clocks go back from 02:00 to 01:00, 01:30 happens twice: the first is in daylight
        // time, the last in standard time.
        calendar->setRepeatedWallTimeOption(c.repeatedWallTime() == KQRepeatedWallTime::First ? UCAL_WALLTIME_FIRST
                                                                                              : UCAL_WALLTIME_LAST);
        // For a skipped time, ICU's "last" moves forward and "first" moves back: 02:30 in a
        // one-hour gap would become 01:30 with the latter. startOfDayForDate relies on moving
        // forward.
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        // Lenient fields carry over instead of failing, which dateFromComponents needs for values
        // such as month 13.
        calendar->setLenient(true);
        return calendar;
    }
};

KQGregorianCalendar::KQGregorianCalendar() : icu_(std::make_unique<ICUState>()) {}

// Defined here because the unique_ptr needs the complete ICUState to delete it, and the header
// just declares that type.
KQGregorianCalendar::~KQGregorianCalendar() = default;

// Setters store their value first and call this second, so that a calendar built for the new
// generation has the new value.
void KQGregorianCalendar::settingsChanged() {
    std::lock_guard lock(icu_->mutex);
    ++icu_->generation;
}

// The locale's week rules are copied in, so a later change of locale doesn't alter a calendar
// already handed out.
std::shared_ptr<KQGregorianCalendar> KQGregorianCalendar::currentCalendar() {
    return calendarWithTimeZone(KQTimeZone::systemTimeZone(), KQLocale::currentLocale()->localeIdentifier());
}

std::shared_ptr<KQGregorianCalendar> KQGregorianCalendar::gregorianCalendar() {
    return calendarWithTimeZone(KQTimeZone::systemTimeZone(), "en_US");
}

// Folds the fields in a fixed order, so the same number in month and in day hashes differently as
// a rule. A member left out of the list would still hash correctly, but with more collisions.
size_t KQDateComponentsHash::operator()(const KQDateComponents& c) const {
    uint64_t h = 1469598103934665603ull;
    for (const auto* field : {&c.era, &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, &c.weekday, &c.weekdayOrdinal,
                              &c.weekOfMonth, &c.weekOfYear, &c.yearForWeekOfYear}) {
        // A present value maps to an odd number and an absent one to 0, which tells day 0 (1) from
        // no day (0); day 5 gives 11.
        uint64_t v = field->has_value() ? uint64_t(**field) * 2 + 1 : 0;
        h = (h ^ v) * 1099511628211ull;
    }
    return size_t(h);
}

// Writes the members directly, without settingsChanged: no ICU calendar exists yet, and the first
// lease builds one from whatever is set by then.
std::shared_ptr<KQGregorianCalendar> KQGregorianCalendar::calendarWithTimeZone(std::shared_ptr<KQTimeZone> zone,
                                                                               const std::string& localeIdentifier) {
    auto calendar = std::shared_ptr<KQGregorianCalendar>(new KQGregorianCalendar());
    calendar->zone_ = zone ? std::move(zone) : KQTimeZone::systemTimeZone();
    const LocaleWeek week = weekOfLocale(localeIdentifier);
    calendar->firstWeekday_ = week.firstWeekday;
    calendar->minimumDaysInFirstWeek_ = week.minimumDays;
    return calendar;
}

// Null is resolved to the system zone here, so timeZone() doesn't return null after this call.
void KQGregorianCalendar::setTimeZone(std::shared_ptr<KQTimeZone> zone) {
    zone_ = zone ? std::move(zone) : KQTimeZone::systemTimeZone();
    settingsChanged();
}

// The accepted range matches ICU's weekday numbers, which build casts to, and keeps the modulo in
// startOfWeekForDate valid.
void KQGregorianCalendar::setFirstWeekday(int64_t weekday) {
    if (weekday < 1 || weekday > 7) return;
    firstWeekday_ = weekday;
    settingsChanged();
}

// Decides which week is week 1. With Monday first, Sunday 1 January 2023 is in week 1 of 2023 for
// a minimum of 1, but in week 52 of 2022 for a minimum of 4.
void KQGregorianCalendar::setMinimumDaysInFirstWeek(int64_t days) {
    if (days < 1 || days > 7) return;
    minimumDaysInFirstWeek_ = days;
    settingsChanged();
}

void KQGregorianCalendar::setRepeatedWallTime(KQRepeatedWallTime repeated) {
    repeated_ = repeated;
    settingsChanged();
}

// Takes a mask of units and fills just the members asked for. Without an ICU calendar the result
// is empty.
KQDateComponents KQGregorianCalendar::componentsFromDate(uint32_t units, const KQDate& date) const {
    KQDateComponents out;
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return out;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toICU(date), status);
    for (const auto& f : kFields) {
        if (!(units & f.unit)) continue;
        const int32_t value = calendar->get(f.field, status);
        // The status is shared by the loop, so after one failure the remaining fields stay absent
        // too.
        if (U_SUCCESS(status)) out.*f.member = fromField(f.field, value);
    }
    return out;
}

// Expects a single unit; a combination matches no table row and gives 0. Failure also gives 0,
// which for an hour or a minute looks like a real value.
int64_t KQGregorianCalendar::component(KQCalendarUnit unit, const KQDate& date) const {
    const KQDateComponents components = componentsFromDate(unit, date);
    for (const auto& f : kFields)
        if (f.unit == unit) return (components.*f.member).value_or(0);
    return 0;
}

// Picks one of three ways to name the day: week of a week-year, week or weekday ordinal within a
// month, or day of the month. A given year rules out the first, and the second ignores the day.
std::optional<KQDate> KQGregorianCalendar::dateFromComponents(const KQDateComponents& c) const {
    const bool byWeek = c.yearForWeekOfYear && c.weekOfYear;
    if (!c.year && !byWeek) return std::nullopt;
    // Checks the fields that the chosen way ignores as well, so an oversized one still gives nil.
    for (const auto& f : kFields)
        if (c.*f.member && !fitsInt32(*(c.*f.member))) return std::nullopt;
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return std::nullopt;
    // Drops the fields left by an earlier call, which ICU would otherwise weigh against the ones
    // set below.
    calendar->clear();
    if (c.era) calendar->set(UCAL_ERA, int32_t(*c.era));
    if (byWeek && !c.year) {
        calendar->set(UCAL_YEAR_WOY, int32_t(*c.yearForWeekOfYear));
        calendar->set(UCAL_WEEK_OF_YEAR, int32_t(*c.weekOfYear));
        // Without a weekday this names the week's first day: week 1 of 2024, with Monday first, is
        // 1 January.
        calendar->set(UCAL_DAY_OF_WEEK, int32_t(c.weekday.value_or(firstWeekday_)));
    } else {
        // The year is present here: the check at the top let a missing one through just for the
        // week-year way.
        calendar->set(UCAL_YEAR, int32_t(*c.year));
        calendar->set(UCAL_MONTH, int32_t(c.month.value_or(1) - 1));
        // Month 11, ordinal 4 and weekday 5 in 2024 give the fourth Thursday of November, the
        // 28th.
        if (c.weekOfMonth || c.weekdayOrdinal) {
            if (c.weekOfMonth) calendar->set(UCAL_WEEK_OF_MONTH, int32_t(*c.weekOfMonth));
            if (c.weekdayOrdinal) calendar->set(UCAL_DAY_OF_WEEK_IN_MONTH, int32_t(*c.weekdayOrdinal));
            calendar->set(UCAL_DAY_OF_WEEK, int32_t(c.weekday.value_or(firstWeekday_)));
        } else {
            calendar->set(UCAL_DATE, int32_t(c.day.value_or(1)));
        }
    }
    calendar->set(UCAL_HOUR_OF_DAY, int32_t(c.hour.value_or(0)));
    calendar->set(UCAL_MINUTE, int32_t(c.minute.value_or(0)));
    calendar->set(UCAL_SECOND, int32_t(c.second.value_or(0)));
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromICU(millis);
}

// Moves one calendar field by field, each step starting from the last one's result, so the table's
// order matters: 30 January 2024 plus a month and a day is 29 February, then 1 March, while day
// first would end on 29 February.
std::optional<KQDate> KQGregorianCalendar::dateByAddingComponents(const KQDateComponents& c, const KQDate& date,
                                                                  bool wrap) const {
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toICU(date), status);
    for (const auto& f : kFields) {
        const auto& amount = c.*f.member;
        if (!amount || *amount == 0) continue;
        if (!fitsInt32(*amount)) return std::nullopt;
        // Weekdays and their ordinals move whole days and weeks.
        UCalendarDateFields field = f.field;
        if (field == UCAL_DAY_OF_WEEK && !wrap) field = UCAL_DATE;
        if (field == UCAL_DAY_OF_WEEK_IN_MONTH && !wrap) field = UCAL_WEEK_OF_YEAR;
        // Counts in calendar years, so the date keeps its month and day rather than its week and
        // weekday.
        if (field == UCAL_YEAR_WOY && !wrap) field = UCAL_YEAR;
        if (wrap)
            calendar->roll(field, int32_t(*amount), status);
        else
            calendar->add(field, int32_t(*amount), status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromICU(millis);
}

// A unit that matches no table row sets nothing, and the date comes back unmoved.
std::optional<KQDate> KQGregorianCalendar::dateByAddingUnit(KQCalendarUnit unit, int64_t value, const KQDate& date,
                                                            bool wrap) const {
    KQDateComponents components;
    for (const auto& f : kFields)
        if (f.unit == unit) components.*f.member = value;
    return dateByAddingComponents(components, date, wrap);
}

// Works because fieldDifference also moves the calendar by the amount it returns, leaving the rest
// for smaller units. From 15 January to 20 March 2023, month and day give 2 and 5; day alone gives
// 64. An earlier end date gives negative counts.
KQDateComponents KQGregorianCalendar::componentsFromDateToDate(uint32_t units, const KQDate& from,
                                                               const KQDate& to) const {
    KQDateComponents out;
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return out;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toICU(from), status);
    const UDate target = toICU(to);
    for (const auto& f : kFields) {
        if (!(units & f.unit)) continue;
        UCalendarDateFields field = f.field;
        // Units folded together here share one count, and the first in the table takes it: asked
        // for both day and weekday, the weekday comes out as 0.
        if (field == UCAL_DAY_OF_WEEK) field = UCAL_DATE;
        if (field == UCAL_DAY_OF_WEEK_IN_MONTH || field == UCAL_WEEK_OF_MONTH) field = UCAL_WEEK_OF_YEAR;
        if (field == UCAL_YEAR_WOY) field = UCAL_YEAR;
        const int32_t difference = calendar->fieldDifference(target, field, status);
        if (U_FAILURE(status)) return out;
        out.*f.member = difference;
    }
    return out;
}

// Reads the local year, month and day, then rebuilds the time from those alone, so the cleared
// time fields count as midnight. If ICU fails, the date comes back unchanged.
KQDate KQGregorianCalendar::startOfDayForDate(const KQDate& date) const {
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return date;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toICU(date), status);
    // The extended year is signed and needs no era: 1 BC is year 0.
    const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = calendar->get(UCAL_MONTH, status);
    const int32_t day = calendar->get(UCAL_DATE, status);
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, day);
    const UDate millis = calendar->getTime(status);
    return U_SUCCESS(status) ? fromICU(millis) : date;
}

KQDate KQGregorianCalendar::startOfWeekForDate(const KQDate& date) const {
    const KQDate day = startOfDayForDate(date);
    // Adding 7 keeps the remainder from going negative. With Monday (2) first, a Sunday (1) goes
    // back (1 - 2 + 7) % 7 = 6 days.
    const int64_t back = (component(KQCalendarUnitWeekday, day) - firstWeekday_ + 7) % 7;
    // Noon keeps a day's arithmetic clear of any midnight a zone skips.
    const auto noon = dateByAddingUnit(KQCalendarUnitHour, 12, day);
    const auto start = noon ? dateByAddingUnit(KQCalendarUnitDay, -back, *noon) : std::nullopt;
    return start ? startOfDayForDate(*start) : day;
}

// Leaving the day out makes dateFromComponents use the 1st at midnight; the era keeps BC dates in
// their own year.
KQDate KQGregorianCalendar::startOfMonthForDate(const KQDate& date) const {
    KQDateComponents c = componentsFromDate(KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth, date);
    return dateFromComponents(c).value_or(date);
}

bool KQGregorianCalendar::isDateInSameDayAsDate(const KQDate& date, const KQDate& other) const {
    // The era is needed because 5 BC and AD 5 both read as year 5.
    const uint32_t units = KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay;
    return componentsFromDate(units, date) == componentsFromDate(units, other);
}

// Asks for the maximum of the month the calendar stands in: 29 for February 2024, 28 for 2023. On
// failure it gives 0, which no month has.
int64_t KQGregorianCalendar::numberOfDaysInMonthForDate(const KQDate& date) const {
    auto calendar = KQGregorianCalendarICU::make(*this);
    if (!calendar) return 0;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toICU(date), status);
    const int32_t days = calendar->getActualMaximum(UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

std::string KQGregorianCalendar::description() const {
    return "gregorian " + (zone_ ? zone_->name() : std::string("(system)")) + " first weekday " +
           std::to_string(firstWeekday_);
}
