/*
 * Turns masses and lengths into short texts of a number and a unit. Both formatters start with the
 * current locale, whose measurement system decides between metric and other units. Their rounded
 * numbers go through KQLocalizedIntegerString, so grouping and digits come from KQNumberFormatter.
 * No mass is converted here: stringFromValueUnit expects a value already in the unit it is given,
 * while stringFromCentimeters does its own conversion to inches.
 */
#include "platform/intl/KQMeasurementFormatters.h"

#include <cmath>

#include "platform/intl/KQDecimalNumber.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberFormatter.h"

KQ_REGISTER_CLASS(KQMassFormatter)
KQ_REGISTER_CLASS(KQLengthFormatter)

std::string KQLocalizedIntegerString(int64_t value, const std::shared_ptr<const KQLocale>& locale) {
    auto formatter = KQNumberFormatter::init();
    // A new formatter has style None, which does not group, so Decimal is what turns 1000 into
    // "1,000" in an English locale.
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    formatter->setLocale(locale ? locale : KQLocale::currentLocale());
    // If the formatter has no text to give, the plain ASCII digits stand in, so the caller still
    // gets the number.
    return formatter->stringFromNumber(KQDecimalNumber::fromInteger(value)).value_or(std::to_string(value));
}

std::shared_ptr<KQMassFormatter> KQMassFormatter::init() {
    auto formatter = std::shared_ptr<KQMassFormatter>(new KQMassFormatter());
    formatter->locale_ = KQLocale::currentLocale();
    return formatter;
}

std::string KQMassFormatter::unitStringFromKilogramsUsedUnit(double kilograms, KQMassFormatterUnit* usedUnit) const {
    bool metric = locale_ && locale_->usesMetricSystem();
    // Size matters only in a metric locale: 0.4 kg gives grams and 1 kg gives kilograms, the sign
    // being ignored. With the person setting on, even 0.4 stays in kilograms.
    KQMassFormatterUnit unit = metric ? (!forPersonMassUse_ && std::fabs(kilograms) < 1 ? KQMassFormatterUnit::Gram
                                                                                          : KQMassFormatterUnit::Kilogram)
                                      : KQMassFormatterUnit::Pound;
    if (usedUnit) *usedUnit = unit;
    switch (unit) {
        case KQMassFormatterUnit::Gram: return "g";
        case KQMassFormatterUnit::Kilogram: return "kg";
        case KQMassFormatterUnit::Ounce: return "oz";
        case KQMassFormatterUnit::Pound: return "lb";
    }
    return "kg";
}

std::string KQMassFormatter::stringFromValueUnit(double value, KQMassFormatterUnit unit) const {
    const char* symbol = unit == KQMassFormatterUnit::Gram    ? "g"
                         : unit == KQMassFormatterUnit::Ounce ? "oz"
                         : unit == KQMassFormatterUnit::Pound ? "lb"
                                                              : "kg";
    // Halves round away from zero, so 69.5 in kilograms reads "70 kg".
    return KQLocalizedIntegerString(int64_t(std::llround(value)), locale_) + " " + symbol;
}

std::shared_ptr<KQLengthFormatter> KQLengthFormatter::init() {
    auto formatter = std::shared_ptr<KQLengthFormatter>(new KQLengthFormatter());
    formatter->locale_ = KQLocale::currentLocale();
    return formatter;
}

std::string KQLengthFormatter::stringFromCentimeters(double centimeters) const {
    if (!locale_ || locale_->usesMetricSystem())
        return KQLocalizedIntegerString(int64_t(std::llround(centimeters)), locale_) + " cm";
    // Rounding to whole inches comes before the split into feet, which keeps the remainder below
    // 12: 182.8 cm is about 71.97 inches, becomes 72 and reads 6 feet 0, not 5 feet 12.
    auto inches = int64_t(std::llround(centimeters / 2.54));
    return KQLocalizedIntegerString(inches / 12, locale_) + "\u2032 " + KQLocalizedIntegerString(inches % 12, locale_) +
           "\u2033";
}

std::string KQLengthFormatter::unitStringFromValueUnit(double value, KQLengthFormatterUnit unit) const {
    struct Names {
        const char *symbol, *one, *many;
    };
    auto names = [unit]() -> Names {
        switch (unit) {
            case KQLengthFormatterUnit::Millimeter: return {"mm", "millimeter", "millimeters"};
            case KQLengthFormatterUnit::Centimeter: return {"cm", "centimeter", "centimeters"};
            case KQLengthFormatterUnit::Meter: return {"m", "meter", "meters"};
            case KQLengthFormatterUnit::Kilometer: return {"km", "kilometer", "kilometers"};
            case KQLengthFormatterUnit::Inch: return {"in", "inch", "inches"};
            case KQLengthFormatterUnit::Foot: return {"ft", "foot", "feet"};
            case KQLengthFormatterUnit::Yard: return {"yd", "yard", "yards"};
            case KQLengthFormatterUnit::Mile: return {"mi", "mile", "miles"};
        }
        return {"m", "meter", "meters"};
    }();
    // Only the long style looks at the value; the symbol is the same for one and for many.
    if (unitStyle_ != KQFormattingUnitStyle::Long) return names.symbol;
    // Exactly 1 takes the singular; 0, 0.5 and -1 take the plural.
    return value == 1 ? names.one : names.many;
}
