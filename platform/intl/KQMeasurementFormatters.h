#pragma once

// Mass and length texts for a person, by the locale's measurement system:
// kilograms and centimetres where it is metric, pounds and feet and inches
// elsewhere. The number is grouped and written in the locale's digits.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class KQLocale;

enum class KQMassFormatterUnit : int64_t { Gram = 11, Kilogram = 14, Ounce = 1537, Pound = 1538 };

class KQMassFormatter : public KQObject {
    KQ_CLASS(KQMassFormatter, KQObject)

public:
    // For the current locale.
    static std::shared_ptr<KQMassFormatter> init();
    bool isForPersonMassUse() const { return forPersonMassUse_; }
    void setForPersonMassUse(bool person) { forPersonMassUse_ = person; }
    std::shared_ptr<const KQLocale> locale() const { return locale_; }
    void setLocale(std::shared_ptr<const KQLocale> locale) { locale_ = std::move(locale); }

    // The unit the locale shows `kilograms` in, and its symbol.
    std::string unitStringFromKilogramsUsedUnit(double kilograms, KQMassFormatterUnit* usedUnit) const;
    // "70 kg", "1,000 lb".
    std::string stringFromValueUnit(double value, KQMassFormatterUnit unit) const;

protected:
    KQMassFormatter() = default;

private:
    bool forPersonMassUse_ = false;
    std::shared_ptr<const KQLocale> locale_;
};

enum class KQLengthFormatterUnit : int64_t { Millimeter = 8, Centimeter = 9, Meter = 11, Kilometer = 14, Inch = 1281,
                                            Foot = 1282, Yard = 1283, Mile = 1284 };
// Short "km", medium the same, long "kilometers".
enum class KQFormattingUnitStyle : int64_t { Short = 1, Medium = 2, Long = 3 };

class KQLengthFormatter : public KQObject {
    KQ_CLASS(KQLengthFormatter, KQObject)

public:
    static std::shared_ptr<KQLengthFormatter> init();
    KQFormattingUnitStyle unitStyle() const { return unitStyle_; }
    void setUnitStyle(KQFormattingUnitStyle style) { unitStyle_ = style; }
    // The unit's name for the value in the unit style ("mile", "miles", "mi").
    std::string unitStringFromValueUnit(double value, KQLengthFormatterUnit unit) const;
    bool isForPersonHeightUse() const { return forPersonHeightUse_; }
    void setForPersonHeightUse(bool person) { forPersonHeightUse_ = person; }
    std::shared_ptr<const KQLocale> locale() const { return locale_; }
    void setLocale(std::shared_ptr<const KQLocale> locale) { locale_ = std::move(locale); }
    // "170 cm", or "5′ 7″" outside metric locales (rounded to whole units).
    std::string stringFromCentimeters(double centimeters) const;

protected:
    KQLengthFormatter() = default;

private:
    bool forPersonHeightUse_ = false;
    KQFormattingUnitStyle unitStyle_ = KQFormattingUnitStyle::Medium;
    std::shared_ptr<const KQLocale> locale_;
};

// A whole number in a locale's digits with its grouping ("1,000", "1.000").
std::string KQLocalizedIntegerString(int64_t value, const std::shared_ptr<const KQLocale>& locale);
