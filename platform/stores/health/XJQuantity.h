#pragma once

// Units and quantities of the health store. A unit is a factor on a product
// of base dimensions (metre, kilogram, second, kelvin, count), plus an
// offset for the temperature scales; "%" is a plain factor of 0.01. Units are
// parsed from their text: prefixes (p n mc m c d da h k M G T), products
// ("*" or "·"), quotients ("/", left to right), powers ("^2", "^-1") and
// parentheses: "count/min", "mg/dL", "kcal/(kg*hr)", "m/s^2".
//
// A conversion between units of different dimensions raises
// KQInvalidArgumentException; it never yields a number.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/intl/KQMeasurementFormatters.h"

class XJUnit : public KQObject {
    KQ_CLASS(XJUnit, KQObject)

public:
    // Exponents of metre, kilogram, second, kelvin and count.
    using Dimensions = std::array<int8_t, 5>;

    // Nil for a text that names no unit.
    static std::shared_ptr<const XJUnit> unitFromString(const std::string& unitString);
    static std::shared_ptr<const XJUnit> meterUnit() { return unitFromString("m"); }
    static std::shared_ptr<const XJUnit> meterUnitWithMetricPrefixCenti() { return unitFromString("cm"); }
    static std::shared_ptr<const XJUnit> meterUnitWithMetricPrefixKilo() { return unitFromString("km"); }
    static std::shared_ptr<const XJUnit> inchUnit() { return unitFromString("in"); }
    static std::shared_ptr<const XJUnit> footUnit() { return unitFromString("ft"); }
    static std::shared_ptr<const XJUnit> yardUnit() { return unitFromString("yd"); }
    static std::shared_ptr<const XJUnit> mileUnit() { return unitFromString("mi"); }
    static std::shared_ptr<const XJUnit> gramUnit() { return unitFromString("g"); }
    static std::shared_ptr<const XJUnit> gramUnitWithMetricPrefixKilo() { return unitFromString("kg"); }
    static std::shared_ptr<const XJUnit> poundUnit() { return unitFromString("lb"); }
    static std::shared_ptr<const XJUnit> ounceUnit() { return unitFromString("oz"); }
    static std::shared_ptr<const XJUnit> stoneUnit() { return unitFromString("st"); }
    static std::shared_ptr<const XJUnit> secondUnit() { return unitFromString("s"); }
    static std::shared_ptr<const XJUnit> minuteUnit() { return unitFromString("min"); }
    static std::shared_ptr<const XJUnit> hourUnit() { return unitFromString("hr"); }
    static std::shared_ptr<const XJUnit> dayUnit() { return unitFromString("d"); }
    static std::shared_ptr<const XJUnit> jouleUnit() { return unitFromString("J"); }
    static std::shared_ptr<const XJUnit> kilocalorieUnit() { return unitFromString("kcal"); }
    static std::shared_ptr<const XJUnit> largeCalorieUnit() { return unitFromString("Cal"); }
    static std::shared_ptr<const XJUnit> countUnit() { return unitFromString("count"); }
    static std::shared_ptr<const XJUnit> percentUnit() { return unitFromString("%"); }
    static std::shared_ptr<const XJUnit> countPerMinuteUnit() { return unitFromString("count/min"); }
    static std::shared_ptr<const XJUnit> degreeCelsiusUnit() { return unitFromString("degC"); }
    static std::shared_ptr<const XJUnit> degreeFahrenheitUnit() { return unitFromString("degF"); }
    static std::shared_ptr<const XJUnit> kelvinUnit() { return unitFromString("K"); }
    static std::shared_ptr<const XJUnit> literUnit() { return unitFromString("L"); }
    static std::shared_ptr<const XJUnit> millimeterOfMercuryUnit() { return unitFromString("mmHg"); }
    static std::shared_ptr<const XJUnit> unitFromMassFormatterUnit(KQMassFormatterUnit unit);
    static KQMassFormatterUnit massFormatterUnitFromUnit(const XJUnit& unit);
    // Metres for a length unit the formatter does not name.
    static KQLengthFormatterUnit lengthFormatterUnitFromUnit(const XJUnit& unit);

    std::shared_ptr<const XJUnit> unitMultipliedByUnit(const XJUnit& other) const;
    std::shared_ptr<const XJUnit> unitDividedByUnit(const XJUnit& other) const;
    std::shared_ptr<const XJUnit> unitRaisedToPower(int power) const;
    std::shared_ptr<const XJUnit> reciprocalUnit() const { return unitRaisedToPower(-1); }

    const std::string& unitString() const { return unitString_; }
    const Dimensions& dimensions() const { return dimensions_; }
    bool isCompatibleWithUnit(const XJUnit& other) const { return dimensions_ == other.dimensions_; }
    // A value in this unit in the base units of its dimensions, and back.
    double toBase(double value) const { return value * factor_ + offset_; }
    double fromBase(double value) const { return (value - offset_) / factor_; }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return unitString_; }

protected:
    XJUnit(std::string unitString, Dimensions dimensions, double factor, double offset)
        : unitString_(std::move(unitString)), dimensions_(dimensions), factor_(factor), offset_(offset) {}
    friend struct XJUnitMaker;

private:
    std::string unitString_;
    Dimensions dimensions_{};
    double factor_ = 1;
    double offset_ = 0;
};

using XJUnitRef = std::shared_ptr<const XJUnit>;

class XJQuantity : public KQObject {
    KQ_CLASS(XJQuantity, KQObject)

public:
    static std::shared_ptr<const XJQuantity> quantityWithUnitDoubleValue(const XJUnitRef& unit, double value);
    bool isCompatibleWithUnit(const XJUnit& unit) const { return unit_->isCompatibleWithUnit(unit); }
    // The value in another unit of the same dimensions; raises KQInvalidArgumentException for another.
    double doubleValueForUnit(const XJUnit& unit) const;
    // -1, 0 or 1; raises for an incompatible quantity.
    int compare(const XJQuantity& other) const;
    // The sum, in this quantity's unit; raises for an incompatible quantity.
    std::shared_ptr<const XJQuantity> _quantityByAddingQuantity(const XJQuantity& other) const;
    const XJUnitRef& unit() const { return unit_; }
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    XJQuantity(XJUnitRef unit, double value) : unit_(std::move(unit)), value_(value) {}

private:
    XJUnitRef unit_;
    double value_;
};

using XJQuantityRef = std::shared_ptr<const XJQuantity>;

// A person's height as the health framework writes it, by the current locale.
class XJPersonHeightFormatter : public KQObject {
    KQ_CLASS(XJPersonHeightFormatter, KQObject)

public:
    static std::shared_ptr<XJPersonHeightFormatter> sharedFormatter();
    std::string localizedStringFromHeightInCentimeters(double centimeters) const;

protected:
    XJPersonHeightFormatter() = default;
};
