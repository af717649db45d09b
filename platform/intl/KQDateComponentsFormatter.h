#pragma once

// Formatters a list row holds on to: a date written by date and time style
// in the current locale and zone, and a time interval written by its
// components ("01:05" for 65 seconds with minutes and seconds, positional,
// zero-padded). Not thread-safe: callers serialise.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedDate.h"

class KQStyleDateFormatter : public KQObject {
    KQ_CLASS(KQStyleDateFormatter, KQObject)

public:
    static std::shared_ptr<KQStyleDateFormatter> init();
    KQDateFormatterStyle dateStyle() const { return dateStyle_; }
    void setDateStyle(KQDateFormatterStyle style) { dateStyle_ = style; }
    KQDateFormatterStyle timeStyle() const { return timeStyle_; }
    void setTimeStyle(KQDateFormatterStyle style) { timeStyle_ = style; }
    std::string stringFromDate(const KQDate& date) const;

protected:
    KQStyleDateFormatter() = default;

private:
    KQDateFormatterStyle dateStyle_ = KQDateFormatterStyle::None;
    KQDateFormatterStyle timeStyle_ = KQDateFormatterStyle::None;
};

// Calendar-unit bits of allowedUnits: the calendar's own (hour 32, minute 64, second 128).

// Brief writes each allowed unit that is not zero with its short unit name
// ("7h 5m"); nothing at all is the smallest allowed unit at 0 ("0m").
enum class KQDateComponentsFormatterUnitsStyle : int64_t { Positional = 0, Brief = 5 };
// Bits of zeroFormattingBehavior; pad writes every unit two digits wide.
inline constexpr uint64_t KQDateComponentsFormatterZeroFormattingBehaviorDefault = 0;
inline constexpr uint64_t KQDateComponentsFormatterZeroFormattingBehaviorPad = 0x10000;

class KQDateComponentsFormatter : public KQObject {
    KQ_CLASS(KQDateComponentsFormatter, KQObject)

public:
    static std::shared_ptr<KQDateComponentsFormatter> init();
    uint64_t allowedUnits() const { return allowedUnits_; }
    void setAllowedUnits(uint64_t units) { allowedUnits_ = units; }
    uint64_t zeroFormattingBehavior() const { return zeroFormatting_; }
    void setZeroFormattingBehavior(uint64_t behavior) { zeroFormatting_ = behavior; }
    KQDateComponentsFormatterUnitsStyle unitsStyle() const { return unitsStyle_; }
    void setUnitsStyle(KQDateComponentsFormatterUnitsStyle style) { unitsStyle_ = style; }

    // Rounded to whole seconds; the largest allowed unit takes what is left
    // over ("61:40" for 3700 seconds in minutes and seconds). Negative
    // intervals lead with "-". Not a number, infinite or no allowed unit: none.
    std::optional<std::string> stringFromTimeInterval(double seconds) const;
    // The time that passes from one date to the other, as above.
    std::optional<std::string> stringFromDateToDate(const KQDate& from, const KQDate& to) const;

protected:
    KQDateComponentsFormatter() = default;

private:
    uint64_t allowedUnits_ = KQCalendarUnitHour | KQCalendarUnitMinute | KQCalendarUnitSecond;
    uint64_t zeroFormatting_ = KQDateComponentsFormatterZeroFormattingBehaviorDefault;
    KQDateComponentsFormatterUnitsStyle unitsStyle_ = KQDateComponentsFormatterUnitsStyle::Positional;
};
