#pragma once

// Time spans as the sleep pages write them, and the chart header formatters
// of sleep charts. Styles: 2 is compact ("7h 30m"); every other style (0, 4,
// 6, 8) spells the units ("7 hr 30 min"); the hours are left out under an
// hour and the minutes when they are 0 ("8 hr"); nothing is "0 min". A
// negative span is written as its absolute value. Any thread (formatters:
// main thread).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/ui/UXAttributedString.h"

std::string XJTimePeriodString(double seconds, int64_t style);
// The numbers in the value font, the units in the unit font; no value gives an empty text.
UXAttributedStringRef XJTimePeriodStringWithFonts(const UXFontRef& valueFont, const UXFontRef& unitFont,
                                                  std::optional<double> seconds, int64_t style);
// Hour and minute ("jmm") in the named time zone; an unknown name takes the system zone.
std::shared_ptr<KQDateFormatter> XJHourMinuteDateFormatterWithTimeZone(const std::string& timeZoneName);

// Header texts of the nights in the chart data (sleep point user infos): the
// average time asleep (in bed when none) as a time period.
class XJInteractiveChartTimePeriodFormatter : public XJInteractiveChartDataFormatter {
    KQ_CLASS(XJInteractiveChartTimePeriodFormatter, XJInteractiveChartDataFormatter)

public:
    static std::shared_ptr<XJInteractiveChartTimePeriodFormatter> init();
    std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const override;

protected:
    XJInteractiveChartTimePeriodFormatter() = default;
};

// The nights' average efficiency as a percentage; none without asleep time.
class XJInteractiveChartNumberFormatter : public XJInteractiveChartDataFormatter {
    KQ_CLASS(XJInteractiveChartNumberFormatter, XJInteractiveChartDataFormatter)

public:
    static std::shared_ptr<XJInteractiveChartNumberFormatter> init();
    std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const override;

protected:
    XJInteractiveChartNumberFormatter() = default;
};

// Single-point values as the base formatter writes them, with "AVG" before
// the mean of two or more.
class XJInteractiveChartGenericStatFormatter : public XJInteractiveChartDataFormatter {
    KQ_CLASS(XJInteractiveChartGenericStatFormatter, XJInteractiveChartDataFormatter)

public:
    static std::shared_ptr<XJInteractiveChartGenericStatFormatter> init();
    std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const override;

protected:
    XJInteractiveChartGenericStatFormatter() = default;
};
