/*
 * Turns an axis value into text by trying the formats in a fixed order: duration, time of night,
 * number with a unit, plain number. The display type's identifier picks the first two, and a
 * missing display type, controller or unit falls through to the plain number.
 */
#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"

#include <cmath>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

KQ_REGISTER_CLASS(XJChartAxisDimension)

XJChartAxisDimensionRef XJChartAxisDimensionFactory::dimensionWithPurposeDisplayTypeUnitController(
    int64_t purpose, XJDisplayTypeRef displayType, std::shared_ptr<XJUnitPreferenceController> unitController) {
    auto dimension = std::shared_ptr<XJChartAxisDimension>(new XJChartAxisDimension());
    dimension->purpose_ = purpose;
    dimension->displayType_ = std::move(displayType);
    dimension->unitController_ = std::move(unitController);
    return dimension;
}

bool XJChartAxisDimension::writesDurations() const { return displayType_ && displayType_->displayTypeIdentifier() == 90; }

bool XJChartAxisDimension::writesTimesOfNight() const { return displayType_ && displayType_->displayTypeIdentifier() == 58; }

std::string XJChartAxisDimension::stringForAxisValueStep(double value, double step) const {
    // Anything within half a second of zero counts as the axis's zero, which absorbs rounding in
    // the tick values. A step of 1800 gives "0 min" and one of 7200 gives "0 hr".
    if (writesDurations() && std::abs(value) < 0.5) return step >= 3600 ? "0 hr" : "0 min";
    return stringForValue(value);
}

std::string XJChartAxisDimension::stringForValue(double value) const {
    if (writesDurations()) return XJDurationString(value);
    if (writesTimesOfNight()) {
        // The night's 18:00 on a winter day, so no clock change falls inside the night.
        const auto calendar = KQGregorianCalendar::currentCalendar();
        KQDateComponents evening;
        evening.year = 2001, evening.month = 1, evening.day = 1, evening.hour = 18;
        const KQDate start = calendar->dateFromComponents(evening).value_or(KQDate(18 * 3600.0));
        // Whole hours drop the minutes: 14400 is four hours after 18:00 and is written as 22:00's
        // hour alone, while 16200 is 22:30 and keeps its minutes.
        return XJDateStringWithTemplate(start.dateByAddingTimeInterval(value), value == std::round(value / 3600) * 3600 ? "j" : "jmm");
    }
    if (displayType_ && unitController_)
        if (auto unit = unitController_->unitForDisplayType(*displayType_))
            return XJFormattedValueWithUnit(*displayType_, value, *unit, *unitController_);
    // Without a display type the number is written with no decimals.
    return XJFormattedNumber(value, displayType_ ? displayType_->decimalPrecision() : 0);
}
