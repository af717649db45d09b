#pragma once

// The current-value texts of the dashboard's cells: one object per kind of
// latest value (a quantity, a plain value, no data, only a date, a blood
// pressure pair, a night's sleep), each drawing itself as the value in the
// value font and its unit in the unit font, with an optional context line
// ("9:41 AM", "Jan 1, 2026"). Immutable; any thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/XJValueDataProvider.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXAttributedString.h"

class XJDataProviderValue {
public:
    virtual ~XJDataProviderValue() = default;
    // A nil font leaves that part without a font attribute.
    virtual UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const = 0;
    // Whether the value has a context line at all.
    virtual bool respondsToContextualDescription() const { return false; }
    virtual std::string contextualDescriptionWithDateCache(const XJDateCache&) const { return {}; }
    virtual std::optional<KQDate> date() const { return std::nullopt; }
};
using XJDataProviderValueRef = std::shared_ptr<const XJDataProviderValue>;

// The value, then a space and the unit, each in its font.
UXAttributedStringRef XJAttributedValueAndUnit(const std::string& value, const std::string& unit, const UXFontRef& valueFont,
                                               const UXFontRef& unitFont);

// Base of the values dated by their sample: their context line is when it was recorded.
class XJDatedDataProviderValue : public KQObject, public XJDataProviderValue {
    KQ_CLASS(XJDatedDataProviderValue, KQObject)
public:
    std::optional<KQDate> date() const override { return date_; }
    bool respondsToContextualDescription() const override { return date_.has_value(); }
    std::string contextualDescriptionWithDateCache(const XJDateCache& dateCache) const override;

protected:
    XJDatedDataProviderValue() = default;
    std::optional<KQDate> date_;
};

// A quantity in the user's unit for the display type (its own unit when it does not convert).
class XJGenericQuantityDataProviderCurrentValue : public XJDatedDataProviderValue {
    KQ_CLASS(XJGenericQuantityDataProviderCurrentValue, XJDatedDataProviderValue)
public:
    static std::shared_ptr<XJGenericQuantityDataProviderCurrentValue> initWithQuantity(XJQuantityRef quantity,
                                                                                      std::optional<KQDate> date);
    const XJQuantityRef& quantity() const { return quantity_; }
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJGenericQuantityDataProviderCurrentValue() = default;

private:
    XJQuantityRef quantity_;
};

// A plain number: the display type's label for it when it has one, else the number.
class XJGenericDataProviderCurrentValue : public XJDatedDataProviderValue {
    KQ_CLASS(XJGenericDataProviderCurrentValue, XJDatedDataProviderValue)
public:
    static std::shared_ptr<XJGenericDataProviderCurrentValue> initWithValue(double value, std::optional<KQDate> date);
    double value() const { return value_; }
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJGenericDataProviderCurrentValue() = default;

private:
    double value_ = 0;
};

// The no-data text; no date, no context line.
class XJDataProviderNoDataCurrentValue : public KQObject, public XJDataProviderValue {
    KQ_CLASS(XJDataProviderNoDataCurrentValue, KQObject)
public:
    static std::shared_ptr<XJDataProviderNoDataCurrentValue> init();
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJDataProviderNoDataCurrentValue() = default;
};

// Only when the type was last recorded: the date is the value, so no context line.
class XJLastUpdatedTimeDataProviderCurrentValue : public KQObject, public XJDataProviderValue {
    KQ_CLASS(XJLastUpdatedTimeDataProviderCurrentValue, KQObject)
public:
    static std::shared_ptr<XJLastUpdatedTimeDataProviderCurrentValue> initWithDate(KQDate date);
    std::optional<KQDate> date() const override { return date_; }
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJLastUpdatedTimeDataProviderCurrentValue() = default;

private:
    KQDate date_;
};

// "120/80 mmHg", both in the user's pressure unit.
class XJBloodPressureDataProviderCurrentValue : public XJDatedDataProviderValue {
    KQ_CLASS(XJBloodPressureDataProviderCurrentValue, XJDatedDataProviderValue)
public:
    static std::shared_ptr<XJBloodPressureDataProviderCurrentValue> initWithSystolicValueDiastolicValueDate(
        XJQuantityRef systolic, XJQuantityRef diastolic, std::optional<KQDate> date);
    const XJQuantityRef& systolicValue() const { return systolic_; }
    const XJQuantityRef& diastolicValue() const { return diastolic_; }
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJBloodPressureDataProviderCurrentValue() = default;

private:
    XJQuantityRef systolic_, diastolic_;
};

// A night's time asleep as a duration ("7 hr 30 min"); undated.
class XJSleepDataProviderCurrentValue : public KQObject, public XJDataProviderValue {
    KQ_CLASS(XJSleepDataProviderCurrentValue, KQObject)
public:
    // The result is a quantity of time (or a number of seconds); anything else reads as none.
    static std::shared_ptr<XJSleepDataProviderCurrentValue> dataProviderValueWithSleepQueryResult(
        const std::shared_ptr<const KQObject>& result);
    double secondsAsleep() const { return seconds_; }
    UXAttributedStringRef attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(
        const XJDisplayTypeRef& displayType, const XJUnitPreferenceController& units, const UXFontRef& valueFont,
        const UXFontRef& unitFont, const XJDateCache& dateCache) const override;

protected:
    XJSleepDataProviderCurrentValue() = default;

private:
    double seconds_ = 0;
};

// The current value of a value data provider's newest sample: a quantity
// sample's quantity, a category sample's value, else its date alone.
XJDataProviderValueRef XJDataProviderCurrentValueForProviderValue(const XJValueDataProviderValue& value);
