#include "platform/stores/health/XJQuantity.h"

#include <cmath>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"


namespace {

struct UnitMaker : XJUnit {
    UnitMaker(std::string s, Dimension d, double f) : XJUnit(std::move(s), d, f) {}
};

}  // namespace

XJUnitRef XJUnit::unitFromString(const std::string& unitString) {
    static const std::map<std::string, XJUnitRef> units = [] {
        std::map<std::string, XJUnitRef> out;
        auto add = [&](const char* s, Dimension d, double f) { out[s] = std::make_shared<const UnitMaker>(s, d, f); };
        add("m", Dimension::Length, 1);
        add("cm", Dimension::Length, 0.01);
        add("in", Dimension::Length, 0.0254);
        add("ft", Dimension::Length, 0.3048);
        add("kg", Dimension::Mass, 1);
        add("g", Dimension::Mass, 0.001);
        add("lb", Dimension::Mass, 0.45359237);
        add("oz", Dimension::Mass, 0.45359237 / 16);
        add("count/min", Dimension::Frequency, 1);
        return out;
    }();
    auto found = units.find(unitString);
    return found == units.end() ? nullptr : found->second;
}

XJUnitRef XJUnit::unitFromMassFormatterUnit(KQMassFormatterUnit unit) {
    switch (unit) {
        case KQMassFormatterUnit::Gram: return unitFromString("g");
        case KQMassFormatterUnit::Kilogram: return unitFromString("kg");
        case KQMassFormatterUnit::Ounce: return unitFromString("oz");
        case KQMassFormatterUnit::Pound: return unitFromString("lb");
    }
    return unitFromString("kg");
}

KQMassFormatterUnit XJUnit::massFormatterUnitFromUnit(const XJUnit& unit) {
    if (unit.unitString() == "g") return KQMassFormatterUnit::Gram;
    if (unit.unitString() == "oz") return KQMassFormatterUnit::Ounce;
    if (unit.unitString() == "lb") return KQMassFormatterUnit::Pound;
    return KQMassFormatterUnit::Kilogram;
}

namespace {
struct QuantityMaker : XJQuantity {
    QuantityMaker(XJUnitRef u, double v) : XJQuantity(std::move(u), v) {}
};
}  // namespace

XJQuantityRef XJQuantity::quantityWithUnitDoubleValue(const XJUnitRef& unit, double value) {
    if (!unit) return nullptr;
    return std::make_shared<const QuantityMaker>(unit, value);
}

double XJQuantity::doubleValueForUnit(const XJUnit& unit) const {
    if (!isCompatibleWithUnit(unit)) return std::nan("");
    return value_ * unit_->factorToBase() / unit.factorToBase();
}

std::string XJQuantity::description() const { return KQFormat("%g %@", value_, unit_->unitString()); }

std::shared_ptr<XJPersonHeightFormatter> XJPersonHeightFormatter::sharedFormatter() {
    return KQShared<XJPersonHeightFormatter>::get(
        [] { return std::shared_ptr<XJPersonHeightFormatter>(new XJPersonHeightFormatter()); });
}

std::string XJPersonHeightFormatter::localizedStringFromHeightInCentimeters(double centimeters) const {
    auto formatter = KQLengthFormatter::init();
    formatter->setForPersonHeightUse(true);
    return formatter->stringFromCentimeters(centimeters);
}
