/*
 * Supplies the activity chart's points, bar drawing and legend text for move, exercise and stand.
 * Activity values 0 to 2 mean the three measures and 3 to 5 their goals in the same order, and the
 * lookup functions share that numbering. The source delegate turns summaries into chart points and
 * attaches each summary as user info. The bar series reads that user info back, to pick a fill
 * when drawing and to feed a collator that counts met goals for the legend. Provider updates
 * travel through the source delegate to its update delegate.
 */
#include "health/InteractiveCharts/QVActivityChartSeries.h"

#include <algorithm>
#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJActivityChartColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"
#include "platform/kits/healthinterface/charts/XJHealthChartPoint.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"

KQ_REGISTER_CLASS(_ActivitySourceDelegate)
KQ_REGISTER_CLASS(_GoalDetailCollator)
KQ_REGISTER_CLASS(_ActivityBarSeries)

std::string QVActivityStandTitleKey(const QVProfile& profile) {
    // A missing cache counts as not using a wheelchair, so the plain key is the fallback.
    const auto& cache = profile.wheelchairUseCharacteristicCache();
    return std::string("STAND_CHART_TITLE") + (cache && cache->isWheelchairUser() ? "_WHEELCHAIR" : "");
}

std::string QVActivityTitleForActivityValue(int64_t activityValue, const QVProfile& profile) {
    // A value and its goal share one title, hence the paired cases; numbers outside 0 to 5 give
    // the unlocalized text "None".
    switch (activityValue) {
    case 0:
    case 3: return XJHealthInterfaceLocalizedString("MOVE_CHART_TITLE");
    case 1:
    case 4: return XJHealthInterfaceLocalizedString("EXERCISE_CHART_TITLE");
    case 2:
    case 5: return XJHealthInterfaceLocalizedString(QVActivityStandTitleKey(profile));
    default: return "None";
    }
}

int64_t QVActivityDisplayTypeIdentifierForActivityValue(int64_t activityValue) {
    static constexpr int64_t identifiers[] = {8, 85, 75};
    // The remainder folds a goal onto its measure: 4 % 3 = 1 gives 85, the same as value 1. The
    // range test comes first, since a negative remainder would index before the array.
    return activityValue >= 0 && activityValue <= 5 ? identifiers[activityValue % 3] : 1;
}

int64_t QVActivityDataTypeCodeForActivityValue(int64_t activityValue) {
    static constexpr int64_t codes[] = {10, 75, 70};
    // Same folding as for the display type identifiers: 5 % 3 = 2 gives 70. Numbers outside 0 to 5
    // give 3.
    return activityValue >= 0 && activityValue <= 5 ? codes[activityValue % 3] : 3;
}

std::optional<QVActivityValueColors> QVActivityColorsForActivityValue(int64_t activityValue) {
    // With the range settled here, the default case below can only be remainder 2, stand.
    if (activityValue < 0 || activityValue > 5) return std::nullopt;
    switch (activityValue % 3) {
    case 0:
        return QVActivityValueColors{xj_activityMoveGoalLineColor(), xj_activityMoveGoalMetGradientTopColor(),
                                     xj_activityMoveGoalMetGradientBottomColor(), xj_activityMoveGoalMissedGradientTopColor(),
                                     xj_activityMoveGoalMissedGradientBottomColor()};
    case 1:
        return QVActivityValueColors{xj_activityExerciseGoalLineColor(), xj_activityExerciseGoalMetGradientTopColor(),
                                     xj_activityExerciseGoalMetGradientBottomColor(), xj_activityExerciseGoalMissedGradientTopColor(),
                                     xj_activityExerciseGoalMissedGradientBottomColor()};
    default:
        return QVActivityValueColors{xj_activityStandGoalLineColor(), xj_activityStandGoalMetGradientTopColor(),
                                     xj_activityStandGoalMetGradientBottomColor(), xj_activityStandGoalMissedGradientTopColor(),
                                     xj_activityStandGoalMissedGradientBottomColor()};
    }
}

// The result can be null, both for an unknown number and for a quantity the summary lacks, so
// callers test it before use.
XJQuantityRef QVActivityQuantityForActivityValueSummary(int64_t activityValue, const XJActivitySummary& summary) {
    const auto& v = summary.values();
    switch (activityValue) {
    case 0: return v.activeEnergyBurned;
    case 1: return v.orvaneExerciseTime;
    case 2: return dynamic_cast<const XJHourlyActivitySummary*>(&summary) ? v.orvaneStandHoursGoal : v.orvaneStandHours;
    case 3: return v.activeEnergyBurnedGoal;
    case 4: return v.orvaneExerciseTimeGoal;
    case 5: return v.orvaneStandHoursGoal;
    default: return nullptr;
    }
}

namespace {

// The value and goal a bar of activity value 0-2 compares, each in the value's own unit.
std::optional<std::pair<double, double>> valueAndGoal(int64_t activityValue, const XJActivitySummary& summary) {
    // Goals are refused as input, because adding 3 to one would run past the numbering.
    if (activityValue < 0 || activityValue > 2) return std::nullopt;
    const XJQuantityRef value = QVActivityQuantityForActivityValueSummary(activityValue, summary);
    const XJQuantityRef goal = QVActivityQuantityForActivityValueSummary(activityValue + 3, summary);
    if (!value) return std::nullopt;
    const XJUnit& unit = *value->unit();
    // A missing goal, or one in a unit that does not match, becomes 0. The collator reads 0 as no
    // goal and so never divides by it.
    const double g = goal && goal->isCompatibleWithUnit(unit) ? goal->doubleValueForUnit(unit) : 0;
    return std::pair{value->doubleValueForUnit(unit), g};
}

}  // namespace

// The source delegate.

std::shared_ptr<_ActivitySourceDelegate> _ActivitySourceDelegate::initWithDataProviderActivityValueProfile(
    std::shared_ptr<XJActivitySummaryDataProvider> dataProvider, int64_t activityValue, std::shared_ptr<QVProfile> profile) {
    auto delegate = std::shared_ptr<_ActivitySourceDelegate>(new _ActivitySourceDelegate());
    delegate->dataProvider_ = std::move(dataProvider);
    delegate->activityValue_ = activityValue;
    delegate->profile_ = std::move(profile);
    delegate->calendar_ = KQGregorianCalendar::gregorianCalendar();
    // Registering needs the finished shared pointer, so it happens here and not in the
    // constructor. A null provider is accepted and simply yields no points.
    if (delegate->dataProvider_) delegate->dataProvider_->addObserver(delegate);
    return delegate;
}

std::vector<XJChartPointRef> _ActivitySourceDelegate::dataForDateRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope) const {
    std::vector<XJChartPointRef> points;
    if (!dataProvider_) return points;
    // Summaries that cannot be drawn give a null point and are left out, so the result may be
    // shorter than the provider's list.
    for (const auto& summary : dataProvider_->activitySummariesForDateRangeTimeScope(range, timeScope))
        if (auto point = _chartPointForActivityValueSummaryTimeScope(activityValue_, summary, timeScope)) points.push_back(point);
    return points;
}

void _ActivitySourceDelegate::chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope zoom,
                                                                      Completion completion) {
    // The completion runs before this method returns and always gets a null error, because the
    // provider's summaries are read directly.
    completion(dataForDateRangeTimeScope(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(start), KQValue(end)), zoom), nullptr);
}

void _ActivitySourceDelegate::activitySummaryDataProviderDidUpdateActivitySummaries(XJActivitySummaryDataProvider&) {
    // Passes the provider's change on as a general data update, without saying which dates
    // changed; with no update delegate it is dropped.
    if (auto update = updateDelegate()) update->dateRangeDataUpdated();
}

// Gives half the length, in seconds, of one major tick starting at the given date. If the tick is
// a day of 86400 seconds, the offset is 43200.
double _ActivitySourceDelegate::_centerOffsetForTimeScopeStartDateCalendar(XJTimeScope timeScope, const KQDate& start,
                                                                          const KQGregorianCalendar& calendar) {
    // Relies on the scopes being numbered from year up to day; those outside that span get no
    // shift.
    if (timeScope < XJTimeScopeYear || timeScope > XJTimeScopeDay) return 0;
    const auto configuration = XJGraphZoomLevelConfiguration::configurationForZoomLevel(timeScope);
    // The calendar measures the tick, so units of uneven length such as months get their real
    // middle.
    const auto next = calendar.dateByAddingUnit(configuration->majorTickCalendarUnit(), 1, start);
    return next ? (next->timeIntervalSinceReferenceDate() - start.timeIntervalSinceReferenceDate()) / 2 : 0;
}

// Makes a bar point for values 0 to 2 and a goal point for 3 to 5. Null means there is nothing to
// draw, which dataForDateRangeTimeScope filters out.
XJChartPointRef _ActivitySourceDelegate::_chartPointForActivityValueSummaryTimeScope(int64_t activityValue,
                                                                                     const XJActivitySummaryRef& summary,
                                                                                     XJTimeScope timeScope) const {
    if (!summary || activityValue < 0 || activityValue > 5 || !profile_) return nullptr;
    const auto* hourly = dynamic_cast<const XJHourlyActivitySummary*>(summary.get());
    const bool bar = activityValue <= 2;
    // Goal lines are of days only.
    if (!bar && hourly) return nullptr;
    // A summary without this quantity gives no point, which is different from a point at zero.
    const XJQuantityRef quantity = QVActivityQuantityForActivityValueSummary(activityValue, *summary);
    if (!quantity) return nullptr;
    const auto displayType = profile_->displayTypeController()->displayTypeWithIdentifier(QVActivityDisplayTypeIdentifierForActivityValue(activityValue));
    // Stays null for stand and its goal, as only move and exercise are given a quantity type here.
    std::shared_ptr<const XJQuantityType> quantityType;
    if (activityValue % 3 == 0) quantityType = XJQuantityType::quantityTypeForIdentifier("XJQuantityTypeIdentifierActiveEnergyBurned");
    if (activityValue % 3 == 1) quantityType = XJQuantityType::quantityTypeForIdentifier("XJQuantityTypeIdentifierOrvaneExerciseTime");
    // The unit the profile prefers for the display type comes first; the quantity's own unit fills
    // in when there is no display type or no preferred unit.
    XJUnitRef unit = displayType ? profile_->unitController()->unitForDisplayType(*displayType) : nullptr;
    if (!unit) unit = quantity->unit();
    // A stand bar of no hours is not a bar at all.
    if (activityValue == 2 && quantity->isCompatibleWithUnit(*unit) && quantity->doubleValueForUnit(*unit) == 0) return nullptr;
    // Starts from the summary's day in the calendar's time zone. An hourly summary then moves on
    // by its hour: hour 14 adds 3600 * 14 = 50400 seconds.
    KQDate date = XJDateFromDateComponents(summary->dateComponents(), calendar_->timeZone());
    if (hourly) date = KQDate(date.timeIntervalSinceReferenceDate() + 3600.0 * double(hourly->hour()));
    // A bar stands in the middle of its slot; a goal point at its start.
    if (bar) date = KQDate(date.timeIntervalSinceReferenceDate() + _centerOffsetForTimeScopeStartDateCalendar(timeScope, date, *calendar_));
    // A bar spans from zero, in the quantity's own unit, up to the quantity. A goal point has the
    // same quantity at both ends and so has no height.
    XJQuantityTypeDataSourceValue value{quantityType, date, date,
                                        bar ? XJQuantity::quantityWithUnitDoubleValue(quantity->unit(), 0) : quantity, quantity};
    auto point = XJHealthChartPoint::initWithDataSourceValueOptionsUnitDisplayType(std::move(value), 12, unit, displayType);
    // The link back to the summary: without this user info the collator would count nothing, and
    // the bar series could not tell a missed goal from a met one.
    point->setUserInfo(XJInteractiveChartActivityData::initWithActivitySummaryActivityValue(summary, activityValue));
    return point;
}

// The collator.

void _GoalDetailCollator::processCoordinateUserInfo(const std::shared_ptr<KQObject>& userInfo) {
    // Coordinates with other user info or no summary are skipped, and so are goal points, for
    // which valueAndGoal answers none.
    auto data = kq::as<XJInteractiveChartActivityData>(userInfo);
    if (!data || !data->activitySummary()) return;
    const auto compared = valueAndGoal(data->activityValue(), *data->activitySummary());
    if (!compared) return;
    // Counted before the goal is looked at, so an entry without a goal still adds to the total.
    ++entryCount_;
    const auto [value, goal] = *compared;
    // Reaching the goal exactly is enough: 30 of 30 gives 30 / 30 - 1 = 0 and counts, while 29 of
    // 30 is below 0 and does not. Testing goal > 0 first keeps the division from meeting a zero.
    if (goal > 0 && value / goal - 1 >= 0) ++entriesExceedingGoal_;
}

// Describes one summary and does not use the running counts. The empty string means no detail,
// which the legend update treats like none.
std::string _GoalDetailCollator::activitySummaryDetailStringWithActivitySummaryProfileActivityValue(const XJActivitySummaryRef& summary,
                                                                                                   const QVProfile& profile,
                                                                                                   int64_t activityValue) const {
    if (!summary) return "";
    const auto compared = valueAndGoal(activityValue, *summary);
    if (!compared) return "";
    // Cannot be null here, because valueAndGoal has already found the same quantity; its unit is
    // dereferenced below on that ground.
    const XJQuantityRef quantity = QVActivityQuantityForActivityValueSummary(activityValue, *summary);
    const auto displayType =
        profile.displayTypeController()->displayTypeWithIdentifier(QVActivityDisplayTypeIdentifierForActivityValue(activityValue));
    const std::string unit = displayType ? profile.unitController()->localizedDisplayNameForUnit(*quantity->unit(), *displayType) : "";
    // Both numbers are in the value's own unit and rounded to whole ones, so 419.6 of 500 reads as
    // 420 and 500. The unit name is empty when the display type is not found.
    return KQBundle::mainBundle()->localizedStringWithFormat("ACTIVITY_GOAL_IN_LEGEND %@ %@ %@", "Quillmere-Localizable",
                                                             XJFormattedNumber(std::round(compared->first), 0),
                                                             XJFormattedNumber(std::round(compared->second), 0), unit);
}

std::optional<std::string> _GoalDetailCollator::detailStringWithProfileTimeScope(const QVProfile&, XJTimeScope timeScope) const {
    // A scope outside 0 to 5 gives none; a known scope with nothing to say gives an empty string.
    if (timeScope < 0 || timeScope > 5) return std::nullopt;
    if (entryCount_ < 1) return std::string();
    // Only the month and week scopes have a count text. With 7 entries of which 5 reached the
    // goal, the format receives 5 and then 7.
    if (timeScope == XJTimeScopeMonth || timeScope == XJTimeScopeWeek)
        return KQBundle::mainBundle()->localizedStringWithFormat("DAYS_EXCEEDING_GOAL %d %d", "Quillmere-Localizable",
                                                                 entriesExceedingGoal_, entryCount_);
    return std::string();
}

// The bar series.

std::shared_ptr<_ActivityBarSeries> _ActivityBarSeries::initWithProfileActivityBarDelegate(
    std::shared_ptr<QVProfile> profile, const std::shared_ptr<QVActivityBarSeriesDelegate>& delegate) {
    auto series = std::shared_ptr<_ActivityBarSeries>(new _ActivityBarSeries());
    series->profile_ = std::move(profile);
    series->delegate_ = delegate;
    return series;
}

// Collects the points of the range, runs them through a fresh collator and replaces the detail
// legend with the resulting text, or clears it when there is none.
void _ActivityBarSeries::updateLegendsForTimeScopeRange(XJTimeScope timeScope, const XJValueRangeRef& range) {
    const double now = XJChartMediaTime();
    // While scrolling, an update less than 0.2 seconds after the last one is skipped: at 0.1
    // seconds it returns, at 0.3 it goes on. Outside scrolling there is no such limit.
    if (drawingDuringScrolling() && now - lastLegendUpdateTime_ < 0.2) return;
    untransformedChartPointsForTimeScopeRangeCompletion(
        timeScope, range, [&](const std::vector<XJChartPointRef>& points, bool success, const KQErrorRef& error) {
            // A failed lookup leaves the existing legend entries in place.
            if (!success) {
                KQLogError(XJLogQuillmere(), "Unable to determine points for chart legend update: %@",
                           error ? error->description() : std::string("(none)"));
                return;
            }
            // Made anew for each update, so counts from an earlier range do not carry over.
            auto collator = _GoalDetailCollator::init();
            // The series' own value, for a day's legend where its hours have no bars.
            int64_t activityValue = -1;
            // Matches the series' display type to value 0, 1 or 2. If nothing matches and no point
            // supplies a value, it stays -1, valueAndGoal answers none and the legend is cleared.
            for (int64_t value = 0; value < 3; ++value)
                if (QVActivityDisplayTypeIdentifierForActivityValue(value) == activityDisplayTypeIdentifier()) activityValue = value;
            for (const auto& point : points) {
                const auto info = point->userInfo();
                collator->processCoordinateUserInfo(info);
                // Overwritten by each point that has activity data, so the last one decides.
                if (auto data = kq::as<XJInteractiveChartActivityData>(info)) activityValue = data->activityValue();
            }
            std::optional<std::string> detail;
            // At the day and hour scales the points may be hourly, so the text comes from the
            // delegate's summary for the range and not from the collator's counts. Without a
            // delegate the summary is null and the text is empty.
            if (timeScope == XJTimeScopeDay || timeScope == XJTimeScopeHour) {
                auto delegate = activityBarDelegate();
                if (profile_)
                    detail = collator->activitySummaryDetailStringWithActivitySummaryProfileActivityValue(
                        delegate ? delegate->activitySummaryForCurrentRange() : nullptr, *profile_, activityValue);
            } else if (timeScope != XJTimeScopeYear && profile_) {
                detail = collator->detailStringWithProfileTimeScope(*profile_, timeScope);
            }
            if (detail && !detail->empty()) {
                auto entry = XJGraphSeriesLegendEntry::init();
                entry->setTitle(*detail);
                entry->setColor(xj_activityLegendLabelColor());
                setDetailLegendEntries({entry});
            } else {
                // Clearing is needed because entries from an earlier scope or range would
                // otherwise stay on screen.
                setDetailLegendEntries({});
            }
        });
    // Set whether or not the lookup succeeded, so a failure while scrolling also waits out the 0.2
    // seconds.
    lastLegendUpdateTime_ = now;
}

// Sorts the visible bars into three paths, goal met, goal missed and selected, then fills each
// path in one go instead of drawing bar by bar.
void _ActivityBarSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount, const XJGraphViewXAxisTransform&,
    UXGraphicsContext& context, GRRect axisRect) const {
    const XJStrokeStyleRef stroke = drawingDuringTiling() && tiledStrokeStyle() ? unselectedStrokeStyle() : tiledStrokeStyle();
    // The wider of the two stroke widths is kept as minimum spacing, so bar widths do not change
    // when a bar is selected.
    const double spacing = std::max(stroke ? stroke->lineWidth() : 0.0, selectedStrokeStyle() ? selectedStrokeStyle()->lineWidth() : 0.0);
    const double width = barWidthForVisibleBarCountScreenRectMinimumSpacing(visibleBarCount, axisRect, spacing);
    // Bars just beyond the edge are kept, as part of them may still show. With spacing 2 and width
    // 10 the margin is 12: a bar centred 11 points outside is drawn, one at 13 is not.
    const double margin = spacing + width;
    const bool selectionStyles = selectedFillStyle() || selectedStrokeStyle();
    UXGraphicsPath met, missed, selected;
    for (const auto& coordinate : coordinates) {
        const double x = coordinate.maxPoint.x;
        if (x < axisRect.origin.x - margin || x > axisRect.origin.x + axisRect.size.width + margin) continue;
        // The met path is the default, so a bar without activity data or without a goal is drawn
        // like one that reached it.
        UXGraphicsPath* target = &met;
        if (auto data = kq::as<XJInteractiveChartActivityData>(coordinate.point ? coordinate.point->userInfo() : nullptr);
            data && data->hasGoal() && !data->goalMet())
            target = &missed;
        // Tested after the goal, so a selected bar leaves the missed or met path and is not drawn
        // twice. With no selection style set, selection changes nothing.
        if (selectionStyles && selectedPathRange() && selectedPathRange()->contains(coordinate.pathIndex)) target = &selected;
        target->addRoundedRectByRoundingCornersCornerRadii(barRectForCoordinate(coordinate, width),
                                                           UXRectCornerTopLeft | UXRectCornerTopRight, cornerRadii());
    }
    // Later paths cover earlier ones where they touch, so the selected bars come last. A missing
    // missed fill or selected style falls back to the ordinary one, which keeps those bars
    // visible.
    drawPathWithFillStyleStrokeStyleAxisRectContext(missed, missedFill_ ? missedFill_ : unselectedFillStyle(), stroke, axisRect, context);
    drawPathWithFillStyleStrokeStyleAxisRectContext(met, unselectedFillStyle(), stroke, axisRect, context);
    drawPathWithFillStyleStrokeStyleAxisRectContext(selected, selectedFillStyle() ? selectedFillStyle() : unselectedFillStyle(),
                                                    selectedStrokeStyle() ? selectedStrokeStyle() : stroke, axisRect, context);
}
