#pragma once

// What an axis writes at a value: a label dimension, made for a purpose and a
// display type. Mindful sessions' values are seconds of a span and write
// durations ("1 hr 30 min"); sleep analysis's are seconds after the night's
// 18:00 (the bedtime axis) and write the time of night ("10 PM"); any other
// type its number with the type's decimals and the unit controller's short
// unit name (none without a unit). Main thread only.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"

class XJChartAxisDimension : public KQObject {
    KQ_CLASS(XJChartAxisDimension, KQObject)

public:
    int64_t purpose() const { return purpose_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    // Whether values are seconds of a span.
    bool writesDurations() const;
    // Whether values are seconds after the night's 18:00.
    bool writesTimesOfNight() const;
    // Either: the axis steps in minutes and hours.
    bool valuesAreSeconds() const { return writesDurations() || writesTimesOfNight(); }
    std::string stringForValue(double value) const;
    // An axis label at a step's multiple: as stringForValue, except that a
    // duration axis writes its zero in the step's unit ("0 hr", "0 min").
    std::string stringForAxisValueStep(double value, double step) const;

protected:
    XJChartAxisDimension() = default;
    friend class XJChartAxisDimensionFactory;

private:
    int64_t purpose_ = 0;
    XJDisplayTypeRef displayType_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
};
using XJChartAxisDimensionRef = std::shared_ptr<XJChartAxisDimension>;

class XJChartAxisDimensionFactory {
public:
    // Purpose 0: the labels of a y axis (the only purpose so far).
    static XJChartAxisDimensionRef dimensionWithPurposeDisplayTypeUnitController(int64_t purpose, XJDisplayTypeRef displayType,
                                                                                std::shared_ptr<XJUnitPreferenceController> unitController);
};
