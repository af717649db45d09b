/*
 * Turns spans of seconds and selected chart data into display text. A span is first split into
 * number and unit pairs, which are then joined either as plain text or as attributed text in two
 * fonts, so both forms word a span alike. The three chart formatters reduce a selection to one
 * value and put AVG before it when it stands for several nights or points. The sleep formatters
 * take their numbers from the sleep analysis, while the generic one works out a mean and leaves
 * the wording to its base class.
 */
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"

KQ_REGISTER_CLASS(XJInteractiveChartTimePeriodFormatter)
KQ_REGISTER_CLASS(XJInteractiveChartNumberFormatter)
KQ_REGISTER_CLASS(XJInteractiveChartGenericStatFormatter)

namespace {
// (number, unit) pairs of a span.
std::vector<std::pair<std::string, std::string>> parts(double seconds, int64_t style) {
    const bool compact = style == 2;
    // Rounding to whole minutes comes before the split into hours, so a carry reaches the hours:
    // 3599 seconds become 60 minutes and read as 1 hr, not 60 min. A NaN or infinite span counts
    // as 0.
    const int64_t minutesTotal = std::isfinite(seconds) ? int64_t(std::llround(std::fabs(seconds) / 60)) : 0;
    const int64_t hours = minutesTotal / 60, minutes = minutesTotal % 60;
    std::vector<std::pair<std::string, std::string>> out;
    if (hours > 0) out.emplace_back(KQFormat("%lld", (long long)hours), compact ? "h" : " hr");
    // The second condition keeps the list from being empty: 0 seconds give one pair, 0 min, while
    // 28800 seconds give 8 hr alone.
    if (minutes > 0 || hours == 0) out.emplace_back(KQFormat("%lld", (long long)minutes), compact ? "m" : " min");
    return out;
}

// Data of another type, or without a sleep day, is passed over, so the result can be shorter than
// the chart data, or empty.
std::vector<XJSleepDayRef> sleepDaysOf(const std::vector<std::shared_ptr<KQObject>>& chartData) {
    std::vector<XJSleepDayRef> days;
    for (const auto& datum : chartData)
        if (auto info = kq::as<XJSleepChartPointUserInfo>(datum); info && info->sleepDay()) days.push_back(info->sleepDay());
    return days;
}

XJSelectedRangeDataRef item(UXAttributedStringRef text) {
    auto data = XJSelectedRangeData::init();
    data->setAttributedString(std::move(text));
    return data;
}
}  // namespace

std::string XJTimePeriodString(double seconds, int64_t style) {
    std::string text;
    // Only the gap between pairs is added here; the spelled-out units bring their own leading
    // space. 27000 seconds give 7 hr 30 min, or 7h 30m in style 2.
    for (const auto& [number, unit] : parts(seconds, style)) text += (text.empty() ? "" : " ") + number + unit;
    return text;
}

UXAttributedStringRef XJTimePeriodStringWithFonts(const UXFontRef& valueFont, const UXFontRef& unitFont, std::optional<double> seconds,
                                                  int64_t style) {
    auto text = UXMutableAttributedString::initWithString("");
    // A missing value differs from a zero one, which goes on and reads 0 min.
    if (!seconds) return text->immutableCopy();
    bool first = true;
    for (const auto& [number, unit] : parts(*seconds, style)) {
        text->appendAttributedString(*UXAttributedString::initWithString((first ? "" : " ") + number, UXTextAttributes::withFont(valueFont)));
        text->appendAttributedString(*UXAttributedString::initWithString(unit, UXTextAttributes::withFont(unitFont)));
        first = false;
    }
    return text->immutableCopy();
}

std::shared_ptr<KQDateFormatter> XJHourMinuteDateFormatterWithTimeZone(const std::string& timeZoneName) {
    auto formatter = KQDateFormatter::init();
    // The j stands for the locale's preferred hour form, so the same template gives a 12-hour or a
    // 24-hour clock.
    formatter->setLocalizedDateFormatFromTemplate("jmm");
    auto zone = KQTimeZone::timeZoneWithName(timeZoneName);
    formatter->setTimeZone(zone ? zone : KQTimeZone::systemTimeZone());
    return formatter;
}

std::shared_ptr<XJInteractiveChartTimePeriodFormatter> XJInteractiveChartTimePeriodFormatter::init() {
    return std::shared_ptr<XJInteractiveChartTimePeriodFormatter>(new XJInteractiveChartTimePeriodFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartTimePeriodFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    const auto days = sleepDaysOf(chartData);
    if (days.empty()) return {};
    const auto analysis = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(days);
    // Nights with time in bed but no time asleep would read as 0 min, so the time in bed stands in
    // for them.
    const double shown = analysis->averageTimeAsleep() > 0 ? analysis->averageTimeAsleep() : analysis->averageTimeInBed();
    auto data = item(XJTimePeriodStringWithFonts(majorFont(), minorFont(), shown, 0));
    if (days.size() > 1) data->setPrefixText(std::string("AVG"));
    return {data};
}

std::shared_ptr<XJInteractiveChartNumberFormatter> XJInteractiveChartNumberFormatter::init() {
    return std::shared_ptr<XJInteractiveChartNumberFormatter>(new XJInteractiveChartNumberFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartNumberFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    // An empty list is passed on too; the check for asleep samples below decides whether there is
    // a label.
    const auto analysis = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(sleepDaysOf(chartData));
    if (!analysis->containsAsleepSamples()) return {};
    auto data = item(UXAttributedString::initWithString(KQLocalizedPercentString(analysis->averageEfficiency()),
                                                        UXTextAttributes::withFont(majorFont())));
    // The nights counted are those the analysis holds, not the data points passed in.
    if (analysis->sleepDays().size() > 1) data->setPrefixText(std::string("AVG"));
    return {data};
}

std::shared_ptr<XJInteractiveChartGenericStatFormatter> XJInteractiveChartGenericStatFormatter::init() {
    return std::shared_ptr<XJInteractiveChartGenericStatFormatter>(new XJInteractiveChartGenericStatFormatter());
}

std::vector<XJSelectedRangeDataRef> XJInteractiveChartGenericStatFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    double sum = 0;
    int64_t count = 0;
    std::shared_ptr<XJInteractiveChartSinglePointData> last;
    for (const auto& datum : chartData)
        if (auto point = kq::as<XJInteractiveChartSinglePointData>(datum); point && point->value().isNumber()) {
            // Values are added as they stand, without converting units, and the mean takes the
            // unit of the last numeric point, so the points need to share one. 60, 70 and 80 give
            // 70.
            sum += point->value().doubleValue();
            ++count;
            last = point;
        }
    // With no numeric point or just one, the base gets the data untouched and no prefix is added.
    // Returning here also means that below this line the count is not zero and the last point is
    // set.
    if (count < 2) return XJInteractiveChartDataFormatter::formattedSelectedRangeLabelDataWithChartData(chartData);
    auto mean = XJInteractiveChartSinglePointData::init();
    mean->setValue(KQValue(sum / double(count)));
    mean->setUnit(last->unit());
    // The mean goes through the base as if it were a single chart point, so it is written like any
    // other value.
    auto items = XJInteractiveChartDataFormatter::formattedSelectedRangeLabelDataWithChartData({mean});
    for (auto& data : items) data->setPrefixText(std::string("AVG"));
    return items;
}
