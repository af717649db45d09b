#pragma once

// Units and quantities of the health store: lengths, masses and heart
// rates, each unit a factor on its dimension's base (metre, kilogram,
// count per minute). Quantities convert between units of one dimension.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/intl/KQMeasurementFormatters.h"

class XJUnit : public KQObject {
    KQ_CLASS(XJUnit, KQObject)

public:
    enum class Dimension { Length, Mass, Frequency };

    // "m", "cm", "in", "ft", "kg", "g", "lb", "count/min"; nil for others.
    static std::shared_ptr<const XJUnit> unitFromString(const std::string& unitString);
    static std::shared_ptr<const XJUnit> meterUnitWithMetricPrefixCenti() { return unitFromString("cm"); }
    static std::shared_ptr<const XJUnit> inchUnit() { return unitFromString("in"); }
    static std::shared_ptr<const XJUnit> gramUnitWithMetricPrefixKilo() { return unitFromString("kg"); }
    static std::shared_ptr<const XJUnit> poundUnit() { return unitFromString("lb"); }
    static std::shared_ptr<const XJUnit> countPerMinuteUnit() { return unitFromString("count/min"); }
    static std::shared_ptr<const XJUnit> unitFromMassFormatterUnit(KQMassFormatterUnit unit);
    static KQMassFormatterUnit massFormatterUnitFromUnit(const XJUnit& unit);

    const std::string& unitString() const { return unitString_; }
    Dimension dimension() const { return dimension_; }
    double factorToBase() const { return factor_; }
    std::string description() const override { return unitString_; }

protected:
    XJUnit(std::string unitString, Dimension dimension, double factor)
        : unitString_(std::move(unitString)), dimension_(dimension), factor_(factor) {}

private:
    std::string unitString_;
    Dimension dimension_;
    double factor_;
};

using XJUnitRef = std::shared_ptr<const XJUnit>;

class XJQuantity : public KQObject {
    KQ_CLASS(XJQuantity, KQObject)

public:
    static std::shared_ptr<const XJQuantity> quantityWithUnitDoubleValue(const XJUnitRef& unit, double value);
    bool isCompatibleWithUnit(const XJUnit& unit) const { return unit.dimension() == unit_->dimension(); }
    // The value in another unit of the same dimension; NaN for another dimension.
    double doubleValueForUnit(const XJUnit& unit) const;
    const XJUnitRef& unit() const { return unit_; }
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
