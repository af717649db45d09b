#pragma once

// Number formatters of durations given in seconds. The display type and unit
// controller are accepted for the common formatter shape and not used.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class XJDisplayType;
class XJUnitPreferenceController;

// "45 sec", "35 min", "1 hr 5 min": whole units, the largest two that apply.
class XJTimePeriodNumberFormatter : public KQObject {
    KQ_CLASS(XJTimePeriodNumberFormatter, KQObject)
public:
    static std::shared_ptr<XJTimePeriodNumberFormatter> init();
    virtual std::string stringFromNumberDisplayTypeUnitController(double seconds, const XJDisplayType* displayType,
                                                                  const XJUnitPreferenceController* units) const;

protected:
    XJTimePeriodNumberFormatter() = default;
};

// Positional: "5:07" under an hour, else "1:05:07".
class XJWorkoutDurationNumberFormatter : public XJTimePeriodNumberFormatter {
    KQ_CLASS(XJWorkoutDurationNumberFormatter, XJTimePeriodNumberFormatter)
public:
    static std::shared_ptr<XJWorkoutDurationNumberFormatter> init();
    std::string stringFromNumberDisplayTypeUnitController(double seconds, const XJDisplayType* displayType,
                                                          const XJUnitPreferenceController* units) const override;

protected:
    XJWorkoutDurationNumberFormatter() = default;
};
