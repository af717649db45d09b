/*
 * Turns health readings into styled text for display, falling back to a "no data" text where a
 * quantity is missing. XJDataProviderCurrentValueForProviderValue picks the class that fits a
 * sample, and that object keeps the raw value. Text is made only when the attributed string is
 * asked for, with the display type, unit preferences and fonts of that call, so one object can be
 * shown again after a unit change. Quantities and blood pressure share numberAndUnit, which
 * settles the unit and the decimals.
 */
#include "platform/kits/healthinterface/XJDataProviderCurrentValue.h"

#include "platform/core/KQNumber.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/stores/health/XJObject.h"

namespace {

// Without a font the attributes stay empty, so callers may pass null for either font.
UXTextAttributes fontAttributes(const UXFontRef& font) { return font ? UXTextAttributes::withFont(font) : UXTextAttributes{}; }

UXAttributedStringRef valueOnly(const std::string& value, const UXFontRef& valueFont) {
    return UXAttributedString::initWithString(value, fontAttributes(valueFont));
}

// The number in `unit` with the type's decimals and the unit's shown name.
std::pair<std::string, std::string> numberAndUnit(const XJQuantity& quantity, const XJDisplayTypeRef& displayType,
                                                  const XJUnitPreferenceController& units) {
    // Without a display type there is no preferred unit to ask for, and the number gets 2
    // decimals.
    XJUnitRef unit = displayType ? units.unitForDisplayType(displayType) : nullptr;
    const int64_t decimals = displayType ? displayType->decimalPrecision() : 2;
    // Converting is only tried when the preferred unit exists and fits the quantity. A unit here
    // also proves that displayType is set, which the next lines count on. The value is passed
    // along for the unit's name because the name may depend on it.
    if (unit && quantity.isCompatibleWithUnit(*unit)) {
        const double value = quantity.doubleValueForUnit(*unit);
        return {XJFormattedNumber(value, decimals), displayType->unitNameForValueUnitPreferenceController(value, units)};
    }
    // The fallback shows the quantity in the unit it was recorded in, with that unit's plain
    // symbol in place of a display name.
    const double value = quantity.doubleValueForUnit(*quantity.unit());
    return {XJFormattedNumber(value, decimals), quantity.unit()->unitString()};
}

}  // namespace

UXAttributedStringRef XJAttributedValueAndUnit(const std::string& value, const std::string& unit, const UXFontRef& valueFont,
                                               const UXFontRef& unitFont) {
    auto text = UXMutableAttributedString::initWithString(value, fontAttributes(valueFont));
    // The space belongs to the unit's part and takes its font. With an empty unit neither is
    // added, so the text has no trailing space.
    if (!unit.empty()) text->appendAttributedString(*UXAttributedString::initWithString(" " + unit, fontAttributes(unitFont)));
    return text->immutableCopy();
}

std::string XJDatedDataProviderValue::contextualDescriptionWithDateCache(const XJDateCache& dateCache) const {
    // A value without a date gives an empty string, not a "no data" text.
    return date_ ? XJLastUpdatedTextWithOptions(*date_, 0, dateCache) : std::string();
}

std::shared_ptr<XJGenericQuantityDataProviderCurrentValue> XJGenericQuantityDataProviderCurrentValue::initWithQuantity(
    XJQuantityRef quantity, std::optional<KQDate> date) {
    auto value = std::shared_ptr<XJGenericQuantityDataProviderCurrentValue>(new XJGenericQuantityDataProviderCurrentValue());
    value->quantity_ = std::move(quantity);
    value->date_ = date;
    return value;
}

UXAttributedStringRef XJGenericQuantityDataProviderCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
    const UXFontRef& unitFont, const XJDateCache&) const {
    // The object may be made with a null quantity; it is caught here, before numberAndUnit
    // dereferences it.
    if (!quantity_) return valueOnly(XJNoDataString(), valueFont);
    const auto [number, unit] = numberAndUnit(*quantity_, displayType, units);
    return XJAttributedValueAndUnit(number, unit, valueFont, unitFont);
}

std::shared_ptr<XJGenericDataProviderCurrentValue> XJGenericDataProviderCurrentValue::initWithValue(double value,
                                                                                                  std::optional<KQDate> date) {
    auto current = std::shared_ptr<XJGenericDataProviderCurrentValue>(new XJGenericDataProviderCurrentValue());
    current->value_ = value;
    current->date_ = date;
    return current;
}

UXAttributedStringRef XJGenericDataProviderCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef& displayType, const XJUnitPreferenceController&, const UXFontRef& valueFont, const UXFontRef&,
    const XJDateCache&) const {
    // Labels are keyed by integers, so only a whole value is looked up: 3.0 looks for label 3,
    // while 2.5 goes straight to the number.
    if (displayType && value_ == double(int64_t(value_))) {
        const auto& labels = displayType->xj_enumeratedValueLabels();
        // A whole value that has no label falls through and is shown as a number.
        if (auto label = labels.find(int64_t(value_)); label != labels.end()) return valueOnly(label->second, valueFont);
    }
    return valueOnly(XJFormattedNumber(value_, displayType ? displayType->decimalPrecision() : 2), valueFont);
}

std::shared_ptr<XJDataProviderNoDataCurrentValue> XJDataProviderNoDataCurrentValue::init() {
    return std::shared_ptr<XJDataProviderNoDataCurrentValue>(new XJDataProviderNoDataCurrentValue());
}

UXAttributedStringRef XJDataProviderNoDataCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef&, const XJUnitPreferenceController&, const UXFontRef& valueFont, const UXFontRef&,
    const XJDateCache&) const {
    return valueOnly(XJNoDataString(), valueFont);
}

std::shared_ptr<XJLastUpdatedTimeDataProviderCurrentValue> XJLastUpdatedTimeDataProviderCurrentValue::initWithDate(KQDate date) {
    auto value = std::shared_ptr<XJLastUpdatedTimeDataProviderCurrentValue>(new XJLastUpdatedTimeDataProviderCurrentValue());
    value->date_ = date;
    return value;
}

UXAttributedStringRef XJLastUpdatedTimeDataProviderCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef&, const XJUnitPreferenceController&, const UXFontRef& valueFont, const UXFontRef&,
    const XJDateCache& dateCache) const {
    // Here the date is the main text. Of the attributed-string methods in this group, this is the
    // one that uses the date cache.
    return valueOnly(XJLastUpdatedTextWithOptions(date_, 0, dateCache), valueFont);
}

std::shared_ptr<XJBloodPressureDataProviderCurrentValue> XJBloodPressureDataProviderCurrentValue::initWithSystolicValueDiastolicValueDate(
    XJQuantityRef systolic, XJQuantityRef diastolic, std::optional<KQDate> date) {
    auto value = std::shared_ptr<XJBloodPressureDataProviderCurrentValue>(new XJBloodPressureDataProviderCurrentValue());
    value->systolic_ = std::move(systolic);
    value->diastolic_ = std::move(diastolic);
    value->date_ = date;
    return value;
}

UXAttributedStringRef XJBloodPressureDataProviderCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
    const UXFontRef& unitFont, const XJDateCache&) const {
    // Half a reading isn't shown: if either number is missing, the whole text becomes "no data".
    if (!systolic_ || !diastolic_) return valueOnly(XJNoDataString(), valueFont);
    // Both numbers go through the same display type and preferences, and the unit is taken from
    // the systolic one and written once. Readings of 120 and 80 in mmHg, shown without decimals,
    // become "120/80 mmHg".
    const auto [high, unit] = numberAndUnit(*systolic_, displayType, units);
    const auto low = numberAndUnit(*diastolic_, displayType, units).first;
    return XJAttributedValueAndUnit(high + "/" + low, unit, valueFont, unitFont);
}

std::shared_ptr<XJSleepDataProviderCurrentValue> XJSleepDataProviderCurrentValue::dataProviderValueWithSleepQueryResult(
    const std::shared_ptr<const KQObject>& result) {
    auto value = std::shared_ptr<XJSleepDataProviderCurrentValue>(new XJSleepDataProviderCurrentValue());
    // The result may be a quantity of time or a bare number. A quantity is converted, so 7.5 hours
    // is kept as 27000; a bare number is taken as seconds already. A null result, a quantity that
    // isn't a time or an object of another class matches neither branch and leaves seconds_ at its
    // initial value.
    if (auto quantity = std::dynamic_pointer_cast<const XJQuantity>(result); quantity && quantity->isCompatibleWithUnit(*XJUnit::secondUnit()))
        value->seconds_ = quantity->doubleValueForUnit(*XJUnit::secondUnit());
    else if (auto number = std::dynamic_pointer_cast<const KQNumber>(result))
        value->seconds_ = number->value().doubleValue();
    return value;
}

UXAttributedStringRef XJSleepDataProviderCurrentValue::attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
    const XJDisplayTypeRef&, const XJUnitPreferenceController&, const UXFontRef& valueFont, const UXFontRef&,
    const XJDateCache&) const {
    return valueOnly(XJDurationString(seconds_), valueFont);
}

XJDataProviderValueRef XJDataProviderCurrentValueForProviderValue(const XJValueDataProviderValue& value) {
    // The sample's class decides what is shown. A null sample fails both casts and so ends at the
    // last line, like a sample of another class.
    if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(value.sample))
        return XJGenericQuantityDataProviderCurrentValue::initWithQuantity(quantity->quantity(), value.date);
    // The category's integer is stored as a double and turned back into an integer when its label
    // is looked up.
    if (auto category = std::dynamic_pointer_cast<const XJCategorySample>(value.sample))
        return XJGenericDataProviderCurrentValue::initWithValue(double(category->value()), value.date);
    // With no value to show, the text tells when the data was last updated.
    return XJLastUpdatedTimeDataProviderCurrentValue::initWithDate(value.date);
}
