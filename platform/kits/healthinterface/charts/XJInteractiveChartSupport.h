#pragma once

// What the interactive charts ask of the display types and of the date
// texts: a type's standard series at a time scope, the interval text of the
// date selector row, and the annotation's date texts. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/KQDate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"

class XJUnitPreferenceController;
class XJChartDataCacheController;
class XJDisplayCategoryController;
class XJDateCache;

// The y axis of a chart's own series: grey labels at up to 4 whole steps,
// hairline grid lines at each, a grey line along the plot's bottom.
XJNumericAxisRef XJStandardChartYAxis();

// The series a display type is charted with at a scope: bars for the bar
// style, else a line, over the shared chart cache of the type and scope, in
// the category's series colour, on a standard y axis; quantity types scale
// their y axis in the user's unit. None outside the scopes 0–4, for a type
// that is not a sample type, and where the type's chart style at the scope
// is 0 (not charted).
XJGraphSeriesRef xj_standardSeriesForTimeScopeDisplayCategoryUnitControllerDataCacheControllerDisplayCategoryController(
    const XJDisplayType& displayType, XJTimeScope timeScope, const XJDisplayCategoryRef& displayCategory,
    const std::shared_ptr<XJUnitPreferenceController>& unitController,
    const std::shared_ptr<XJChartDataCacheController>& dataCacheController,
    const std::shared_ptr<XJDisplayCategoryController>& displayCategoryController);

// Start and end of a range of two dates.
using XJChartDateInterval = std::pair<KQDate, KQDate>;
std::optional<XJChartDateInterval> xj_dateIntervalWithValueRange(const XJValueRangeRef& range);

// The text of a chart's visible interval: the hour's times, the day, the days
// of a week or month, the months of a year. With `endIsExclusive` the end
// instant belongs to the next period and is left out.
std::string XJLastUpdatedIntervalText(const XJChartDateInterval& interval, XJTimeScope timeScope, const XJDateCache& dateCache,
                                      bool endIsExclusive);

// The annotation's date lines for a point's components. Upper: the date the
// point stands in (the month at the year scope). Lower: the span the point
// covers, its two ends joined by a thin space, an en dash and a thin space
// (the hour at the day scope, the minutes at the hour scope); the year otherwise.
inline constexpr const char XJAnnotationRangeSeparator[] = "\u2009\u2013\u2009";
std::string XJUpperStringForAnnotationDateWithTimeScope(const KQDateComponents& components, const KQGregorianCalendar& calendar,
                                                       XJTimeScope timeScope);
std::string XJLowerStringForAnnotationDateWithTimeScope(const KQDateComponents& components, const KQGregorianCalendar& calendar,
                                                       XJTimeScope timeScope);

// A number as a decimal formatter with significant digits shows it: at most
// six significant digits, no trailing zeros.
std::string XJSignificantDigitsNumberString(double value);
