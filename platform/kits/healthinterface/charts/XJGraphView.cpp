/*
 * Draws a chart of stacked series over a shared x axis and handles its scrolling, zoom changes, y
 * scaling, selection and animation. The active range is where the graph stands; cut to the axis
 * range it becomes the actual range, which decides the points to ask for, while the presented
 * ranges are the animated versions that drawing uses. Layout loads the series from the delegate,
 * works out the actual range and asks for its points. Blocks that arrive later come back through
 * the data source callback, which scales new series and refreshes legends. The width of the y
 * label column feeds the x transform, so it has to be settled before anything is placed on screen.
 */
#include "platform/kits/healthinterface/charts/XJGraphView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJChartAxisDimension.h"
#include "platform/kits/healthinterface/charts/XJChartAxisTicks.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/ui/UXGraphicsPath.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

KQ_REGISTER_CLASS(XJGraphView)

namespace {
// Reads both ends of a range as plain doubles. False for a null range or one with a nil end, and
// then low and high are not written; callers declare them uninitialised, so they may be read only
// after a true result.
bool ends(const XJValueRangeRef& range, double& low, double& high) {
    if (!range || range->minValue().isNil() || range->maxValue().isNil()) return false;
    low = XJChartPointCoordinate(range->minValue());
    high = XJChartPointCoordinate(range->maxValue());
    return true;
}

// A range of the same kind (dates or numbers) as `like`.
XJValueRangeRef rangeLike(const XJValueRangeRef& like, double low, double high) {
    // `like` must not be null: the callers have passed it through ends() first. Its minimum alone
    // decides the kind of both new ends.
    const bool dates = like->minValue().isDate();
    auto value = [dates](double x) { return dates ? KQValue(KQDate(x)) : KQValue(x); };
    return XJValueRange::valueRangeWithMinValueMaxValue(value(low), value(high));
}
}  // namespace

// The view has to live in a shared_ptr, because _tickAnimations and _reloadSeries call
// shared_from_this().
std::shared_ptr<XJGraphView> XJGraphView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJGraphView>(new XJGraphView());
    view->_initWithFrame(frame);
    return view;
}

void XJGraphView::setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(XJValueRangeRef axis,
                                                                                              XJValueRangeRef cadence,
                                                                                              XJValueRangeRef active) {
    // The three ranges are only stored here. actualRange_ still describes the old ones until the
    // layout asked for below has run _updateActualRange.
    axisRange_ = std::move(axis);
    cadenceRange_ = std::move(cadence);
    activeRange_ = std::move(active);
    setNeedsLayout();
    if (pendingZoomFrom_) {
        const XJTimeScope from = *pendingZoomFrom_;
        // Cleared before the delegate is called, so a delegate that sets the ranges again from its
        // callback does not get the same zoom change reported twice.
        pendingZoomFrom_.reset();
        if (auto delegate = delegate_.lock())
            delegate->graphViewDidUpdateFromDateZoomToDateZoomNewVisibleRange(*this, from, xAxisDateZoom_, activeRange_);
    }
}

void XJGraphView::setEffectiveVisibleRangeActiveAnimated(XJValueRangeRef range, bool animated) {
    // The drawn range moves from where it stands now (a range still moving starts from its step).
    double low, high;
    rangeMotion_.reset();
    if (animated && bounds().size.width > 0 && ends(presentedVisibleRange(), low, high)) {
        rangeMotion_ = Motion{low, high, KQClock::now(KQClockKind::Uptime)};
        _tickAnimations();
    }
    // A range set by code is already aligned: it is the cadence range too, so
    // the next step or scope change starts from where the graph now stands.
    activeRange_ = std::move(range);
    cadenceRange_ = activeRange_;
    setNeedsLayout();
    if (auto delegate = delegate_.lock())
        delegate->graphViewDidUpdateVisibleValueRangeChangeContext(*this, activeRange_, XJGraphViewChangeContextProgrammatic);
}

// Share of an animation done, from 0 to 1, for one that began at `start` on the uptime clock.
// Every motion in the view is measured with it, so they all last kAnimationDuration.
double XJGraphView::_progress(double start) const {
    const double elapsed = KQClock::now(KQClockKind::Uptime) - start;
    // Exactly 1 from here on: isAnimating and the presented ranges compare with 1 to tell that a
    // motion is over.
    if (elapsed >= kAnimationDuration) return 1;
    // Eased in and out, as the toolkit's own animations.
    const double t = std::max(0.0, elapsed / kAnimationDuration);
    // Slow at both ends and steepest in the middle: t = 0.25 gives 0.0625 × 2.5 = 0.15625, t = 0.5
    // gives 0.5, t = 0.75 gives 0.84375.
    return t * t * (3 - 2 * t);
}

// A finished motion is not taken out of its member or map when its time is up, so what counts is
// its progress and not whether an entry exists.
bool XJGraphView::isAnimating() const {
    if (rangeMotion_ && _progress(rangeMotion_->start) < 1) return true;
    for (const auto& [series, motion] : yMotions_)
        if (_progress(motion.start) < 1) return true;
    for (const auto& [series, start] : growthStarts_)
        if (_progress(start) < 1) return true;
    return false;
}

// Redraws every frame while anything moves.
void XJGraphView::_tickAnimations() {
    // One timer at a time: several motions started together share the same tick, and a call while
    // one is waiting adds nothing.
    if (ticking_) return;
    ticking_ = true;
    std::weak_ptr<XJGraphView> weak = std::static_pointer_cast<XJGraphView>(shared_from_this());
    // The timer holds the view weakly, so a waiting tick does not keep a released view alive.
    KQQueue::main()->after(1.0 / 60, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Must be cleared before _tickAnimations is called again below, which would otherwise
        // return at once and stop the animation after one frame. The redraw is requested before
        // the check, so the frame in which progress has reached 1 is drawn too.
        self->ticking_ = false;
        self->setNeedsDisplay();
        if (self->isAnimating()) self->_tickAnimations();
    });
}

// The range as drawn at this instant. Each end moves by itself from its recorded start towards
// activeRange_: from 0–10 to 10–20, halfway gives 5–15, and a range that changes its length grows
// or shrinks on the way. Without a motion, or after it, this is activeRange_ itself, which may be
// null.
XJValueRangeRef XJGraphView::presentedVisibleRange() const {
    double low, high;
    if (!rangeMotion_ || !ends(activeRange_, low, high)) return activeRange_;
    const double p = _progress(rangeMotion_->start);
    if (p >= 1) return activeRange_;
    return rangeLike(activeRange_, rangeMotion_->fromLow + (low - rangeMotion_->fromLow) * p,
                     rangeMotion_->fromHigh + (high - rangeMotion_->fromHigh) * p);
}

// The y counterpart of presentedVisibleRange: it blends from the start kept in yMotions_ to the
// series' current yAxisRange(). That range is the target, so it may be changed while the motion
// runs. Null for a null series or one not scaled yet.
XJValueRangeRef XJGraphView::presentedYAxisRangeForSeries(const XJGraphSeriesRef& series) const {
    if (!series) return nullptr;
    const auto& target = series->yAxisRange();
    auto motion = yMotions_.find(series.get());
    double low, high;
    if (motion == yMotions_.end() || !ends(target, low, high)) return target;
    const double p = _progress(motion->second.start);
    if (p >= 1) return target;
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(motion->second.fromLow + (low - motion->second.fromLow) * p),
                                                        KQValue(motion->second.fromHigh + (high - motion->second.fromHigh) * p));
}

// The factor by which coordinatesForSeriesInRectScale multiplies heights. A series without a
// growth start, or a null one, has its full height, 1.
double XJGraphView::growthForSeries(const XJGraphSeriesRef& series) const {
    auto found = series ? growthStarts_.find(series.get()) : growthStarts_.end();
    return found == growthStarts_.end() ? 1 : _progress(found->second);
}

// Maps x values to the width left of the y label column. With 300 points for the range 100–200 the
// scale is 3 and the offset -300, so 100 lands on 0 and 200 on 300. Empty if the range has no
// length or the column leaves no width; callers then place and draw nothing. It follows the
// presented range, so it changes from frame to frame during an animation.
std::optional<XJGraphViewXAxisTransform> XJGraphView::xAxisTransform() const {
    double low, high;
    const double width = bounds().size.width - yAxisWidth_;
    if (!ends(presentedVisibleRange(), low, high) || high <= low || width <= 0) return std::nullopt;
    const double scale = width / (high - low);
    return XJGraphViewXAxisTransform{scale, -low * scale};
}

// Only marks the series as stale; the delegate is asked for them in the next layoutSubviews, so
// several calls before it cost one reload.
void XJGraphView::setNeedsReloadSeries() {
    needsReloadSeries_ = true;
    setNeedsLayout();
}

// A reload still waiting is dropped as well, or the next layout would fill the stacks again from
// the delegate.
void XJGraphView::removeSeries() {
    stacks_.clear();
    needsReloadSeries_ = false;
}

// The result is a reference, so an offset outside the stacks gets a static empty vector. A
// reference to a real stack is good only until stacks_ is cleared or rebuilt.
const std::vector<XJGraphSeriesRef>& XJGraphView::seriesForStackOffset(int64_t offset) const {
    static const std::vector<XJGraphSeriesRef> none;
    return offset >= 0 && offset < stackCount() ? stacks_[size_t(offset)] : none;
}

std::vector<XJGraphSeriesRef> XJGraphView::allSeries() const {
    std::vector<XJGraphSeriesRef> all;
    for (const auto& stack : stacks_) all.insert(all.end(), stack.begin(), stack.end());
    return all;
}

// The series set explicitly wins; otherwise the first one of the first stack, and null when there
// is none.
XJGraphSeriesRef XJGraphView::primarySeries() const {
    if (primarySeries_) return primarySeries_;
    return stacks_.empty() || stacks_.front().empty() ? nullptr : stacks_.front().front();
}

std::vector<XJNumericAxisRef> XJGraphView::axesToShowSimultaneouslyForStackOffset(int64_t offset) const {
    auto it = sharedAxes_.find(offset);
    return it == sharedAxes_.end() ? std::vector<XJNumericAxisRef>{} : it->second;
}

// Dropping the caches does not fetch by itself. The layout requested at the end walks the visible
// points, and that requests the blocks now missing.
void XJGraphView::invalidateDataSourceCaches() {
    for (const auto& series : allSeries())
        if (series->dataSource()) series->dataSource()->invalidateCache();
    setNeedsLayout();
}

// Points come from the actual range and not from the animated one, so during a scroll animation
// the fetches already go to where it will end. Although const, a call can start fetches: the data
// source requests blocks it has not cached. For dates 0–86400 a point starting at 82800 stays and
// one starting at 86400 is dropped; number ranges keep points on their upper end.
std::vector<XJChartPointRef> XJGraphView::_visiblePoints(const XJGraphSeriesRef& series) const {
    double low, high;
    if (!series || !series->dataSource() || !ends(actualRange_, low, high)) return {};
    auto points = series->dataSource()->chartPointsFromXToXZoom(low, high, xAxisDateZoom_);
    // A span of dates ends where the next one starts (December is up to 1 January, not into it): what
    // starts at its end belongs to the next span, and would count twice in two spans' sums.
    if (actualRange_->maxValue().isDate() && high > low)
        std::erase_if(points, [high](const XJChartPointRef& point) { return XJChartPointCoordinate(point->minXValueAsGenericType()) >= high; });
    return points;
}

// autoscaleCount_ counts the calls made here; the rescaling that _scaleUnscaledSeries triggers on
// its own is not included.
void XJGraphView::forceYAxisAutoScaleAnimated(bool animated) {
    ++autoscaleCount_;
    _autoscale(animated);
}

namespace {
// Whether an axis's values are seconds (durations, times of night), which step in minutes and hours.
bool axisCountsSeconds(const XJNumericAxisRef& axis) {
    return axis && axis->labelDimension() && axis->labelDimension()->valuesAreSeconds();
}
}  // namespace

// Fits the y range of every series to its visible points in fixed steps: remember where each is
// drawn now, take the range of its data, join the ranges of axes shown together, round to whole
// label steps, then start the motions. Rounding has to follow joining, since it is the joined
// range whose ends get labelled.
void XJGraphView::_autoscale(bool animated) {
    setNeedsDisplay();
    // Where each series is drawn from, should its range change.
    std::map<const XJGraphSeries*, Motion> from;
    // A series whose last scaling found no points is left out: its range did not come from data,
    // so its first real range appears at once instead of sliding in from there.
    if (animated && bounds().size.width > 0) {
        const double now = KQClock::now(KQClockKind::Uptime);
        for (const auto& series : allSeries()) {
            double low, high;
            if (series && !scaledWithoutPoints_.contains(series.get()) && ends(presentedYAxisRangeForSeries(series), low, high))
                from[series.get()] = Motion{low, high, now};
        }
    }
    // The old motions may go only after the loop above has read the presented ranges. Cleared
    // earlier, a series still moving would jump to its old target before setting off again.
    yMotions_.clear();
    for (const auto& series : allSeries()) {
        std::optional<std::pair<double, double>> data;
        for (const auto& point : _visiblePoints(series)) {
            const auto [lowest, highest] = series->yExtentOfPoint(*point);
            // The two ends count separately, so a point with one nil end still contributes the
            // other.
            for (const KQValue& y : {lowest, highest}) {
                if (y.isNil()) continue;
                const double v = y.doubleValue();
                // The first value starts both ends: 70 alone gives 70–70, and a following 55 gives
                // 55–70.
                data = data ? std::pair{std::min(data->first, v), std::max(data->second, v)} : std::pair{v, v};
            }
        }
        if (data)
            scaledWithoutPoints_.erase(series.get());
        else
            scaledWithoutPoints_.insert(series.get());
        // A scaling rule is asked even when there are no points, and gets an empty data range
        // then. Without a rule, a series with no points keeps the range it had.
        if (series->axisScalingRule())
            series->setYAxisRange(series->axisScalingRule()->yAxisRangeForDataRange(data, xAxisDateZoom_));
        else if (data)
            series->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(data->first), KQValue(data->second)));
    }
    // Axes shown together are one axis: their series share the union of their ranges.
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        // One axis, or none, has nothing to share. The loop below picks the stack's series whose
        // axis is in this list; others in the same stack keep their own range.
        const auto shared = axesToShowSimultaneouslyForStackOffset(offset);
        if (shared.size() < 2) continue;
        std::optional<std::pair<double, double>> joined;
        std::vector<XJGraphSeriesRef> members;
        for (const auto& series : seriesForStackOffset(offset)) {
            double low, high;
            if (!series || std::find(shared.begin(), shared.end(), series->yAxis()) == shared.end()) continue;
            // Added before its range is checked, so a series not scaled yet still receives the
            // joined range.
            members.push_back(series);
            if (!ends(series->yAxisRange(), low, high)) continue;
            // 50–90 and 60–120 join to 50–120, so equal values of the two series stand at equal
            // heights.
            joined = joined ? std::pair{std::min(joined->first, low), std::max(joined->second, high)} : std::pair{low, high};
        }
        if (!joined) continue;
        for (const auto& series : members)
            series->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(joined->first), KQValue(joined->second)));
    }
    // An axis that writes labels ends on whole steps, so its top and bottom lines are labelled;
    // a fixed range stays as it is, and a rule's bounds still hold.
    for (const auto& series : allSeries()) {
        double low, high;
        const auto& axis = series->yAxis();
        if (!axis || axis->zeroOnly() || kq::as<XJNumericFixedAxisScalingRule>(series->axisScalingRule().get()) ||
            !ends(series->yAxisRange(), low, high))
            continue;
        auto [roundedLow, roundedHigh] = XJChartAxisRoundedRange(low, high, axis->maximumLabelCount(), axisCountsSeconds(axis));
        // The bounds are applied after the rounding, because rounding widens a range: ends rounded
        // to 0–250 under bounds of 0–220 become 0–220.
        if (auto rule = kq::as<XJNumericMinimumRangeAxisScalingRule>(series->axisScalingRule().get())) {
            double boundLow, boundHigh;
            if (ends(rule->axisBounds(), boundLow, boundHigh))
                roundedLow = std::max(roundedLow, boundLow), roundedHigh = std::min(roundedHigh, boundHigh);
        }
        // Cutting to the bounds can leave nothing between the ends; the range from before the
        // rounding is kept then.
        if (roundedHigh > roundedLow)
            series->setYAxisRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(roundedLow), KQValue(roundedHigh)));
    }
    // Set only now that every yAxisRange() holds its new target. The column width is worked out
    // last, because its labels come from the presented ranges, which depend on these motions.
    yMotions_ = std::move(from);
    if (!yMotions_.empty()) _tickAnimations();
    _updateYAxisWidth();
}

// One series with points but no range is enough to rescale the whole graph, without animation, and
// the search stops there. Series without points are passed over, so an empty graph does not
// rescale on every draw.
void XJGraphView::_scaleUnscaledSeries() {
    for (const auto& series : allSeries())
        if (series && !series->yAxisRange() && !_visiblePoints(series).empty()) return _autoscale(false);
}

// Gives the places of the visible points for hit testing, neither rounded to pixels nor lowered by
// the growth animation, unlike coordinatesForSeriesInRectScale. With the plot's bottom at 200, a
// height of 100 and a range of 0–50, the value 25 lands on 150. A point without a y value, or a
// series without a usable range, goes to mid height. A series in no stack is measured against the
// first one.
void XJGraphView::enumerateVisibleCoordinatesForSeries(const XJGraphSeriesRef& series,
                                                       const std::function<void(const XJChartPointRef&, GRPoint)>& block) const {
    const auto transform = xAxisTransform();
    if (!transform) return;
    const GRRect plot = plotRectForStackOffset(std::max<int64_t>(0, stackOffsetForSeries(series)));
    const double bottom = plot.origin.y + plot.size.height, height = plot.size.height;
    double yLow = 0, yHigh = 0;
    const bool scaled = ends(presentedYAxisRangeForSeries(series), yLow, yHigh) && yHigh > yLow;
    for (const auto& point : _visiblePoints(series)) {
        const double x = transform->screenXForX(XJChartPointPlacement(*point));
        const double y = scaled && !point->yValue().isNil() ? bottom - (point->yValue().doubleValue() - yLow) / (yHigh - yLow) * height
                                                             : plot.origin.y + height / 2;
        block(point, GRPoint{x, y});
    }
}

void XJGraphView::_reloadSeries() {
    // Cleared first, so a delegate that calls setNeedsReloadSeries while it is being asked keeps
    // its request for the next layout. Without a delegate the stacks end up empty.
    needsReloadSeries_ = false;
    ++reloadCount_;
    stacks_.clear();
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const int64_t count = delegate->stackCountForGraphView(*this);
    auto self = std::static_pointer_cast<XJGraphView>(shared_from_this());
    for (int64_t offset = 0; offset < count; ++offset) {
        stacks_.push_back(delegate->graphViewGraphSeriesForZoomStackOffset(*this, xAxisDateZoom_, offset));
        // The graph becomes the delegate of each source, in place of any it had, so a source
        // shared by two graphs reports to the one that loaded it last. The source holds the graph
        // weakly, so the two do not keep each other alive.
        for (const auto& series : stacks_.back())
            if (series && series->dataSource()) series->dataSource()->setDelegate(self);
    }
}

// Cuts the active range to the axis range: with an axis of 0–100, 90–120 becomes 90–100, while
// 110–120 lies wholly outside and gives null. It is null as well while the view has no width, so
// nothing is fetched for a graph that cannot be drawn yet.
void XJGraphView::_updateActualRange() {
    double low, high, axisLow, axisHigh;
    if (!ends(activeRange_, low, high) || bounds().size.width <= 0) {
        actualRange_ = nullptr;
        return;
    }
    if (ends(axisRange_, axisLow, axisHigh)) low = std::max(low, axisLow), high = std::min(high, axisHigh);
    actualRange_ = high < low ? nullptr : rangeLike(activeRange_, low, high);
}

// The order matters: the series must be loaded and actualRange_ set before points can be asked
// for, and the column width must be known before the accessory views are placed, since they stand
// at the right edge of what it leaves.
void XJGraphView::layoutSubviews() {
    if (needsReloadSeries_) _reloadSeries();
    _updateActualRange();
    const GRSize size = bounds().size;
    // The first layout has no earlier size to compare with and is not reported as a resize.
    const bool resized = laidOutSize_ && *laidOutSize_ != size;
    laidOutSize_ = size;
    if (auto delegate = delegate_.lock(); delegate && resized) delegate->graphViewSizeChanged(*this);
    // Asking for the visible points starts the fetches of blocks not cached yet.
    for (const auto& series : allSeries()) (void)_visiblePoints(series);
    _updateYAxisWidth();
    _layoutAccessoryViews();
    if (actualRange_)
        for (const auto& series : allSeries()) series->updateLegendsForTimeScopeRange(xAxisDateZoom_, actualRange_);
    setNeedsDisplay();
}

std::shared_ptr<UXView> XJGraphView::accessoryViewForSeries(const XJGraphSeriesRef& series) const {
    auto it = accessoryViews_.find(series.get());
    return it == accessoryViews_.end() ? nullptr : it->second.second;
}

// Collects the accessory views wanted now, places them, and only then compares them with those of
// the last layout. A series whose delegate gives no view, or any series while there is no actual
// range, has none afterwards.
void XJGraphView::_layoutAccessoryViews() {
    std::map<const XJGraphSeries*, std::pair<std::weak_ptr<XJGraphSeries>, std::shared_ptr<UXView>>> shown;
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        const GRRect rect = stackRectForStackOffset(offset);
        for (const auto& series : seriesForStackOffset(offset)) {
            auto delegate = series ? series->yAxisAccessoryViewDelegate() : nullptr;
            if (!delegate) continue;
            auto view = actualRange_ ? delegate->seriesAccessoryViewForDateRangeTimeScope(*series, actualRange_, xAxisDateZoom_) : nullptr;
            if (!view) continue;
            const GRSize size = delegate->accessoryViewSizeForSeries(*series);
            const UXEdgeInsets insets = delegate->accessoryViewEdgeInsetsForSeries(*series);
            // Against the stack's right edge and centred between the vertical insets: in a stack
            // 100 high, with 10 above and below and a view 40 high, it starts at 10 + (100 - 20 -
            // 40) / 2 = 30.
            view->setFrame({rect.origin.x + rect.size.width - insets.right - size.width,
                            rect.origin.y + insets.top + (rect.size.height - insets.top - insets.bottom - size.height) / 2, size.width,
                            size.height});
            if (view->superview().get() != this) addSubview(view);
            shown[series.get()] = {series, view};
        }
    }
    // Takes away views whose series has gone or now has a different one. A view that has meanwhile
    // been added to another superview is left there.
    for (const auto& [key, entry] : accessoryViews_) {
        auto it = shown.find(key);
        if ((it == shown.end() || it->second.second != entry.second) && entry.second->superview().get() == this)
            entry.second->removeFromSuperview();
    }
    accessoryViews_ = std::move(shown);
}

void XJGraphView::dataSourceDidUpdateCache(XJGraphSeriesDataSource& dataSource) {
    setNeedsDisplay();
    // A series that was never scaled could not be drawn: its first points scale it.
    _scaleUnscaledSeries();
    auto delegate = delegate_.lock();
    for (const auto& series : allSeries()) {
        // The loop goes on after a match, as several series may draw from the same source; the
        // delegate is told once for each of them.
        if (series->dataSource().get() != &dataSource) continue;
        // A series on screen whose first points arrive rises into place.
        bool& drew = drewPoints_[series.get()];
        if (!drew && window() && bounds().size.width > 0 && !_visiblePoints(series).empty()) {
            growthStarts_[series.get()] = KQClock::now(KQClockKind::Uptime);
            _tickAnimations();
        }
        // Set for a graph outside a window too, without a growth start: a series that got its
        // points there stands at full height when the graph appears. Once true it stays true, so
        // later blocks do not make the series rise again.
        drew = drew || !_visiblePoints(series).empty();
        // New points change what the legend counts.
        if (actualRange_) series->updateLegendsForTimeScopeRange(xAxisDateZoom_, actualRange_);
        if (auto view = accessoryViewForSeries(series))
            if (auto accessoryDelegate = series->yAxisAccessoryViewDelegate())
                accessoryDelegate->accessoryViewForSeriesHasUpdateWithNewData(view, *series, true);
        if (delegate) delegate->graphViewDidUpdateSeriesNewDataArrived(*this, series, true);
    }
}

// Selects for a touch at screenX. In each series that allows selection it finds the point nearest
// the touch and the one nearest the place where the touch began; if more than one point lies from
// one to the other, the context covers a range. The result has one context per such series with
// visible points.
std::vector<XJGraphViewPointSelectionContext> XJGraphView::_selectAtScreenX(double screenX, bool beginning) {
    std::vector<XJGraphViewPointSelectionContext> contexts;
    if (disableSelection_) return contexts;
    auto delegate = delegate_.lock();
    if (beginning) {
        selectionStartX_ = screenX;
        if (delegate) delegate->graphViewDidBeginSelection(*this);
    }
    // Moves count only after a beginning. This also ignores a drag that started while selection
    // was disabled.
    if (!selectionStartX_) return contexts;
    const auto transform = xAxisTransform();
    // A touch inside a point's span (an hour or a day of statistics) is on it; else the drawn point nearest counts.
    auto distance = [&transform](const XJChartPointRef& point, double drawnX, double touchX) {
        if (transform) {
            const double a = transform->screenXForX(XJChartPointCoordinate(point->minXValueAsGenericType()));
            const double b = transform->screenXForX(XJChartPointCoordinate(point->maxXValueAsGenericType()));
            // A span drawn from 100 to 120 has its mark somewhere between, but a touch at 103 is
            // at distance 0. A touch on an edge shared by two spans is 0 from both, and the strict
            // comparison below keeps the one enumerated first. Points without a width on screen
            // fall through to the plain distance.
            if (a != b && touchX >= std::min(a, b) && touchX <= std::max(a, b)) return 0.0;
        }
        return std::fabs(drawnX - touchX);
    };
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        for (const auto& series : seriesForStackOffset(offset)) {
            if (!series || !series->allowsSelection()) continue;
            // The points at both ends; the range holds every point between them.
            std::optional<XJGraphViewPointSelectionContext> here, start;
            double hereDistance = 0, startDistance = 0;
            std::vector<std::pair<XJChartPointRef, double>> all;
            enumerateVisibleCoordinatesForSeries(series, [&](const XJChartPointRef& point, GRPoint at) {
                all.emplace_back(point, at.x);
                if (const double d = distance(point, at.x, screenX); !here || d < hereDistance) {
                    here = XJGraphViewPointSelectionContext{series, point, at, offset, {}, at.x, at.x};
                    hereDistance = d;
                }
                if (const double d = distance(point, at.x, *selectionStartX_); !start || d < startDistance) {
                    start = XJGraphViewPointSelectionContext{series, point, at, offset, {}, at.x, at.x};
                    startDistance = d;
                }
            });
            // The callback fills `start` and `here` on the same first point, so once `here` is set
            // `start` may be read without a check.
            if (!here) continue;
            const double low = std::min(start->screenPoint.x, here->screenPoint.x);
            const double high = std::max(start->screenPoint.x, here->screenPoint.x);
            // Points come in block order. The gaps between neighbours measured below need them
            // ordered by screen x.
            std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            for (const auto& [point, x] : all)
                if (x >= low && x <= high) here->rangePoints.push_back(point);
            if (here->rangePoints.size() > 1) {
                // The band holds its end points whole: it reaches half a point's slot (the narrowest gap between
                // neighbours, a bar's width and its spacing) past each end rather than stopping at their middles.
                double slot = 0;
                // With points at 10, 20, 40 and 50 the narrowest gap is 10, so a selection from 20
                // to 40 gives a band from 15 to 45. Gaps of 0, from points at the same x, do not
                // count.
                for (size_t i = 1; i < all.size(); ++i)
                    if (const double gap = all[i].second - all[i - 1].second; gap > 0 && (slot == 0 || gap < slot)) slot = gap;
                here->rangeStartScreenX = low - slot / 2;
                here->rangeEndScreenX = high + slot / 2;
                // Moves to the middle of the range, 30 for points selected from 20 to 40; the y
                // stays that of the point under the touch.
                here->screenPoint.x = (low + high) / 2;
            } else {
                // A single point is no range: the list is emptied, and both range ends stay at the
                // x the context was created with.
                here->rangePoints.clear();
            }
            contexts.push_back(*here);
        }
    }
    // There is one band for the whole graph; when several series have a range, the last one in
    // stack order sets it.
    std::optional<std::pair<double, double>> range;
    for (const auto& context : contexts)
        if (context.isRange()) range = {context.rangeStartScreenX, context.rangeEndScreenX};
    // Moves that leave the band as it was need no redraw. The delegate is still told below, unless
    // no series had a point to select.
    if (range != selectedRangeX_) {
        selectedRangeX_ = range;
        setNeedsDisplay();
    }
    if (delegate && !contexts.empty()) delegate->graphViewDidUpdateSelectedPoint(*this, contexts);
    return contexts;
}

void XJGraphView::_endSelection() {
    // Ends a selection once, and reports nothing for a touch that never began one.
    // disableSelection_ is not consulted, so a selection under way when it is switched on still
    // gets its end.
    if (!selectionStartX_) return;
    selectionStartX_.reset();
    if (selectedRangeX_) {
        selectedRangeX_.reset();
        setNeedsDisplay();
    }
    if (auto delegate = delegate_.lock()) delegate->graphViewDidEndSelection(*this);
}

void XJGraphView::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent*) {
    if (!touches.empty()) _selectAtScreenX(touches.front()->locationInView(this).x, true);
}

void XJGraphView::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent*) {
    if (!touches.empty()) _selectAtScreenX(touches.front()->locationInView(this).x, false);
}

void XJGraphView::touchesEndedWithEvent(const UXTouchSet&, const UXEvent*) { _endSelection(); }
void XJGraphView::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*) { _endSelection(); }

// Moves the graph by a distance in x units. It does not ask for a layout: the actual range and
// legends are updated here, and blocks coming into view are requested when the visible points are
// next asked for, at the latest while drawing. cadenceRange_ stays where it was.
void XJGraphView::_scrollActiveRangeBy(double seconds, XJGraphViewChangeContext context) {
    double low, high, axisLow, axisHigh;
    if (disableScrolling_ || !ends(activeRange_, low, high)) return;
    if (ends(axisRange_, axisLow, axisHigh)) {
        // Keep the range inside the axis range without changing its length.
        seconds = std::min(seconds, axisHigh - high);
        // With an axis of 0–100 and a range of 70–90, a step of 30 is cut to 10 and ends at
        // 80–100. The lower limit is applied last and so wins when the range is longer than the
        // axis: the range then starts where the axis starts.
        seconds = std::max(seconds, axisLow - low);
    }
    activeRange_ = rangeLike(activeRange_, low + seconds, high + seconds);
    _updateActualRange();
    // A step of a user's scroll draws as scrolling; the end and code do not.
    for (const auto& series : allSeries()) series->_setDrawingDuringScrolling(context == XJGraphViewChangeContextUserScrolling);
    if (actualRange_)
        for (const auto& series : allSeries()) series->updateLegendsForTimeScopeRange(xAxisDateZoom_, actualRange_);
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->graphViewDidUpdateVisibleValueRangeChangeContext(*this, activeRange_, context);
}

// Turns the visible points into places inside `rect`, ready for drawing. It uses the presented y
// range and the growth factor, so the same points give other places while an animation runs.
std::vector<XJGraphSeriesCoordinate> XJGraphView::coordinatesForSeriesInRectScale(const XJGraphSeriesRef& series, GRRect rect,
                                                                                  double scale) const {
    std::vector<XJGraphSeriesCoordinate> coordinates;
    const auto transform = xAxisTransform();
    if (!transform) return coordinates;
    double yLow = 0, yHigh = 0;
    const bool scaled = ends(presentedYAxisRangeForSeries(series), yLow, yHigh) && yHigh > yLow;
    const double pixel = scale > 0 ? scale : 1;
    const double growth = growthForSeries(series);
    // Snaps to device pixels to keep edges sharp: at scale 2, 10.3 becomes 20.6, then 21, then
    // 10.5. A scale of 0 or less counts as 1.
    auto round = [pixel](double v) { return std::round(v * pixel) / pixel; };
    auto screenY = [&](const KQValue& y) {
        if (!scaled || y.isNil()) return round(rect.origin.y + rect.size.height / 2);
        // Growth is applied to the height above the bottom, so a rising series stands on the
        // bottom line: a point 80 high is 40 high at growth 0.5. Points placed at mid height for
        // want of a value or range do not take part.
        const double height = (y.doubleValue() - yLow) / (yHigh - yLow) * rect.size.height * growth;
        return round(rect.origin.y + rect.size.height - height);
    };
    int64_t index = 0;
    for (const auto& point : _visiblePoints(series)) {
        const double x = round(transform->screenXForX(XJChartPointPlacement(*point)));
        coordinates.push_back({point, {x, screenY(point->yValue())}, {x, screenY(point->minYValue())}, {x, screenY(point->maxYValue())}, index++});
    }
    return coordinates;
}

// The number of bar slots in the range, empty ones included, so a week with three points counts 7
// and its bars keep the width they have in a full week. Not below the number of points; for number
// axes or without a range it is that number.
int64_t XJGraphView::visibleBarCount(int64_t points) const {
    double low, high;
    if (!ends(actualRange_, low, high) || !actualRange_->minValue().isDate()) return points;
    // One slot per major tick of the scope: a month of the year, a day of a month or week, an hour of a day.
    const double slot = xAxisDateZoom_ == XJTimeScopeYear ? 30.44 * 86400 : xAxisDateZoom_ <= XJTimeScopeWeek ? 86400.0 : 3600.0;
    // Rounded, since spans are not exact multiples of a slot: 365 days / 30.44 is about 11.99 and
    // gives 12. The choice of slot above relies on the order of the XJTimeScope values: those up
    // to week take days, later ones hours.
    return std::max<int64_t>(points, int64_t(std::llround((high - low) / slot)));
}

void XJGraphView::drawSeriesInContext(UXGraphicsContext& context) const {
    const auto transform = xAxisTransform();
    if (!transform) return;
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        const GRRect rect = plotRectForStackOffset(offset);
        for (const auto& series : seriesForStackOffset(offset)) {
            if (!series) continue;
            const auto coordinates = coordinatesForSeriesInRectScale(series, rect, context.scale());
            // Saved and restored around each series, since a clip only ever narrows: left in
            // place, the clip of the first stack would hide the series of the second.
            context.saveGState();
            // A series draws inside its own stack, never over the next one, the labels or the x axis.
            const GRRect stack = stackRectForStackOffset(offset);
            UXGraphicsPath clip;
            clip.addRect(stack);
            context.beginPath();
            context.addPath(clip);
            context.clip();
            // Starts an empty path, so the clip rectangle does not become part of what the series
            // draws first.
            context.beginPath();
            series->drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
                coordinates, visibleBarCount(int64_t(coordinates.size())), *transform, context, rect);
            context.restoreGState();
        }
    }
}


// ---- Geometry

bool XJGraphView::showsXAxis() const {
    double low, high;
    return !disableXAxis_ && ends(presentedVisibleRange(), low, high) && high > low;
}

// Stacks share the height above the x axis equally: 220 points for two stacks gives 110 each, the
// second starting at 110. The y label column is not included. Without stacks it divides by 1, and
// a view lower than the x axis gets a height of 0.
GRRect XJGraphView::stackRectForStackOffset(int64_t offset) const {
    const GRSize size = bounds().size;
    const double height = std::max(0.0, size.height - (showsXAxis() ? kXAxisHeight : 0));
    const double share = height / double(std::max<int64_t>(stackCount(), 1));
    return {0, share * double(offset), std::max(0.0, size.width - yAxisWidth_), share};
}

GRRect XJGraphView::yAxisRectForStackOffset(int64_t offset) const {
    const GRRect stack = stackRectForStackOffset(offset);
    return {stack.origin.x + stack.size.width, stack.origin.y, yAxisWidth_, stack.size.height};
}

GRRect XJGraphView::xAxisRect() const {
    if (!showsXAxis()) return {};
    const GRSize size = bounds().size;
    return {0, std::max(0.0, size.height - kXAxisHeight), std::max(0.0, size.width - yAxisWidth_), std::min(size.height, kXAxisHeight)};
}

namespace {
UXFontRef labelFont(const std::shared_ptr<XJAxisLabelStyle>& style) {
    return style && style->font() ? style->font() : UXFont::systemFontOfSize(11);
}
UXColorRef labelColor(const std::shared_ptr<XJAxisLabelStyle>& style, const UXColorRef& otherwise) {
    return style && style->textColor() ? style->textColor() : otherwise;
}
UXFontRef xAxisFont() { return UXFont::systemFontOfSize(11); }
// Room on either side of a label in the column.
double columnPadding(const XJNumericAxis& axis) {
    return axis.axisStyle() && axis.axisStyle()->fillInnerPadding() > 0 ? axis.axisStyle()->fillInnerPadding() : 4;
}
}  // namespace

// The part of a stack its points are scaled into, after room for the legend or the top label is
// taken off. The legend entries are refreshed by layout, scrolling and arriving data, so the rect
// can change with them; it is worked out anew at each call. An axis that is zeroOnly needs no room
// for a top label.
GRRect XJGraphView::plotRectForStackOffset(int64_t offset) const {
    GRRect rect = stackRectForStackOffset(offset);
    bool legend = false, labels = false;
    for (const auto& series : seriesForStackOffset(offset)) {
        if (series && (!series->titleLegendEntries().empty() || !series->detailLegendEntries().empty())) legend = true;
        if (series && series->yAxis() && !series->yAxis()->zeroOnly()) labels = true;
    }
    // A stack with a legend keeps its top line for it; the legend line also leaves room for the top label.
    double top = legend ? kLegendHeight : 0;
    if (!legend && labels) {
        for (const auto& series : seriesForStackOffset(offset))
            if (series && series->yAxis() && series->yAxis()->axisStyle())
                top = std::max(top, labelFont(series->yAxis()->axisStyle()->labelStyle())->lineHeight());
        if (top == 0) top = labelFont(nullptr)->lineHeight();
        // Whole points, so points placed on the top line stay inside once rounded to pixels.
        top = std::ceil(top);
    }
    // A low stack keeps its whole height: with a top of 16 the room is taken only above 32 points,
    // so the plot always keeps more than half of the stack.
    if (rect.size.height > 2 * top) rect = {rect.origin.x, rect.origin.y + top, rect.size.width, rect.size.height - top};
    return rect;
}

// Compares by identity. -1 when the series is in no stack, so a caller has to deal with that
// before using it as an offset.
int64_t XJGraphView::stackOffsetForSeries(const XJGraphSeriesRef& series) const {
    for (int64_t offset = 0; offset < stackCount(); ++offset)
        for (const auto& candidate : seriesForStackOffset(offset))
            if (candidate == series) return offset;
    return -1;
}

// ---- Axes

std::vector<std::pair<double, std::string>> XJGraphView::labelsForAxisRange(const XJNumericAxis& axis, double low, double high) {
    std::vector<std::pair<double, std::string>> labels;
    // Written this way round, the test also turns away ends that are not numbers.
    if (!(high > low)) return labels;
    if (axis.zeroOnly()) {
        // Zero is labelled at the nearest end if it lies outside the range: at 20 for 20–80.
        labels.push_back({std::clamp(0.0, low, high), axis.zeroLabel()});
        return labels;
    }
    const auto& dimension = axis.labelDimension();
    const bool seconds = dimension && dimension->valuesAreSeconds();
    // The larger of the two counts is used, so a maximum set below the minimum does not thin out
    // the labels.
    const double step = XJChartAxisStep(low, high, std::max(axis.maximumLabelCount(), axis.minimumLabelCount()), seconds);
    // Enough decimals for the step (2.5 has one).
    int64_t decimals = 0;
    // A step of 0.25 runs through 2.5 to 25 and gives 2 decimals. The tolerance absorbs binary
    // rounding, and the limit of 6 ends the loop for steps such as a third. The result matters
    // only without a dimension, which otherwise formats the values itself.
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9; scaled *= 10) ++decimals;
    for (double value : XJChartAxisTickValues(low, high, step)) {
        std::string text = dimension ? dimension->stringForAxisValueStep(value, step) : XJFormattedNumber(value, decimals);
        if (!axis.unitLabel().empty()) text += " " + axis.unitLabel();
        labels.push_back({value, std::move(text)});
    }
    return labels;
}

std::vector<XJGraphView::ShownAxis> XJGraphView::_shownAxes() const {
    std::vector<ShownAxis> shown;
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        // The first series with an axis and a range gives the stack's labels; axes shown together are one.
        for (const auto& series : seriesForStackOffset(offset)) {
            double low, high;
            // Presented ranges are used, so labels and grid lines move with the series during an
            // animation. The check on the ends guarantees high > low for everyone who divides by
            // the difference. A stack with no such series gets neither labels nor y lines.
            if (!series || !series->yAxis() || !ends(presentedYAxisRangeForSeries(series), low, high) || high <= low) continue;
            shown.push_back({series->yAxis(), low, high, offset});
            break;
        }
    }
    return shown;
}

// Fits the column to the widest text in any stack. Runs after each scaling and layout and again
// when drawing, because the labels, and so their width, can change with every frame of a y
// animation.
void XJGraphView::_updateYAxisWidth() {
    double width = 0;
    for (const auto& shown : _shownAxes()) {
        const auto style = shown.axis->axisStyle() ? shown.axis->axisStyle()->labelStyle() : nullptr;
        const auto font = labelFont(style);
        double widest = 0;
        for (const auto& [value, text] : labelsForAxisRange(*shown.axis, shown.low, shown.high)) widest = std::max(widest, font->widthOfText(text));
        // Values the stack's lines write on the axis need their room too.
        for (const auto& series : seriesForStackOffset(shown.offset))
            if (auto annotation = series ? series->axisAnnotationForVisiblePoints(_visiblePoints(series)) : std::nullopt)
                widest = std::max(widest, labelFont(annotation->labelStyle)->widthOfText(annotation->text));
        // Rounded up to whole points: a text 21.3 wide with a padding of 4 gives 29.3 and so 30.
        // The widest stack decides for all, which keeps their plots aligned on one x axis.
        if (widest > 0) width = std::max(width, std::ceil(widest + 2 * columnPadding(*shown.axis)));
    }
    // Never more than half the view: a chart keeps room for its data.
    width = std::min(width, std::floor(bounds().size.width / 2));
    // Most calls end here. When the width does change, it is stored before the delegate is called,
    // so geometry the delegate reads is already the new one.
    if (width == yAxisWidth_) return;
    const double old = yAxisWidth_;
    yAxisWidth_ = width;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->graphViewDidUpdateYAxisWidthToWidth(*this, old, width);
}

// The labels with their x values, not screen positions; drawRect converts them. Ticks without text
// are included, as they still get a grid line.
std::vector<std::pair<double, std::string>> XJGraphView::xAxisLabelPositions() const {
    std::vector<std::pair<double, std::string>> positions;
    const auto range = presentedVisibleRange();
    double low, high;
    if (!ends(range, low, high) || high <= low) return positions;
    if (range->minValue().isDate()) {
        const auto calendar = KQGregorianCalendar::currentCalendar();
        for (const auto& tick : XJChartDateAxisTicks(xAxisDateZoom_, KQDate(low), KQDate(high), *calendar, calendar->firstWeekday()))
            positions.push_back({tick.date.timeIntervalSinceReferenceDate(), tick.label});
        return positions;
    }
    // Numbers: about one label per 60 points.
    const double width = std::max(60.0, bounds().size.width - yAxisWidth_);
    // A plot 300 wide asks for about 5 labels. The width is taken as at least 60, so the count
    // passed on is never 0.
    const double step = XJChartAxisStep(low, high, int64_t(width / 60), false);
    int64_t decimals = 0;
    for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-9; scaled *= 10) ++decimals;
    for (double value : XJChartAxisTickValues(low, high, step)) positions.push_back({value, XJFormattedNumber(value, decimals)});
    return positions;
}

UXColorRef XJGraphViewSelectedRangeColor() { return UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 0.3); }

namespace {

void strokeLine(UXGraphicsContext& context, const XJStrokeStyle& style, GRPoint from, GRPoint to) {
    // The style changes the context's stroke state; saving and restoring keeps it from reaching
    // whatever is drawn next.
    context.saveGState();
    style.applyToContext(context);
    UXGraphicsPath line;
    line.moveToPoint(from);
    line.addLineToPoint(to);
    context.beginPath();
    context.addPath(line);
    context.strokePath();
    context.restoreGState();
}

std::shared_ptr<XJStrokeStyle> defaultGridStyle() {
    auto style = XJStrokeStyle::init();
    style->setColor(UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 0.35));
    style->setLineWidth(0.5);
    return style;
}

}  // namespace

void XJGraphView::drawRect(GRRect) {
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context || !xAxisTransform()) return;
    // Scaling and column width come first, because both change where things go. Points may have
    // arrived since the last layout.
    _scaleUnscaledSeries();
    _updateYAxisWidth();
    // Read again and not reused from the check above: a new column width changes the scale, and
    // the width may even have shrunk to nothing.
    const auto transform = xAxisTransform();
    if (!transform) return;
    const auto shown = _shownAxes();
    // The screen y of a value on an axis, by the same formula as the series' points, so grid lines
    // and labels meet the data. _shownAxes guarantees that the divisor is not 0.
    auto yOf = [&](const ShownAxis& axis, double value) {
        const GRRect plot = plotRectForStackOffset(axis.offset);
        return plot.origin.y + plot.size.height - (value - axis.low) / (axis.high - axis.low) * plot.size.height;
    };

    // The label column's fill, under its labels.
    for (const auto& axis : shown) {
        const auto style = axis.axis->axisStyle();
        auto fill = style ? kq::as<XJSolidFillStyle>(style->fillStyle().get()) : nullptr;
        if (fill && fill->color() && yAxisWidth_ > 0) {
            context->saveGState();
            context->setFillColor(fill->color());
            context->fillPath(UXBezierPath::bezierPathWithRect(yAxisRectForStackOffset(axis.offset)));
            context->restoreGState();
        }
    }

    // The x axis's lines across every plot.
    const auto xLabels = showsXAxis() ? xAxisLabelPositions() : std::vector<std::pair<double, std::string>>{};
    {
        std::shared_ptr<XJStrokeStyle> grid;
        // The x lines belong to no y axis, so they borrow the first grid style found among the
        // shown ones. showGridLines() is not consulted here; it governs the y lines only.
        for (const auto& axis : shown)
            if (!grid && axis.axis->axisStyle() && axis.axis->axisStyle()->gridLineStyle()) grid = axis.axis->axisStyle()->gridLineStyle();
        if (!grid) grid = defaultGridStyle();
        for (const auto& [x, text] : xLabels) {
            const double screenX = std::round(transform->screenXForX(x));
            // Lines on the plot's very edges or outside it are left out.
            if (screenX <= 0 || screenX >= bounds().size.width - yAxisWidth_) continue;
            for (int64_t offset = 0; offset < stackCount(); ++offset) {
                const GRRect plot = plotRectForStackOffset(offset);
                strokeLine(*context, *grid, {screenX, plot.origin.y}, {screenX, plot.origin.y + plot.size.height});
            }
        }
    }

    // Each stack's y lines: the grid at every label, the axis line along the plot's bottom.
    for (const auto& axis : shown) {
        const auto& style = axis.axis->axisStyle();
        if (!style) continue;
        const GRRect plot = plotRectForStackOffset(axis.offset);
        if (style->gridLineStyle() && style->showGridLines())
            for (const auto& [value, text] : labelsForAxisRange(*axis.axis, axis.low, axis.high))
                strokeLine(*context, *style->gridLineStyle(), {plot.origin.x, yOf(axis, value)}, {plot.origin.x + plot.size.width, yOf(axis, value)});
        if (style->axisLineStyle())
            strokeLine(*context, *style->axisLineStyle(), {plot.origin.x, plot.origin.y + plot.size.height},
                       {plot.origin.x + plot.size.width, plot.origin.y + plot.size.height});
    }

    // Painted after the grid and before the series, so the band tints the lines but not the data.
    // It is at least one point wide, to stay visible when the range is very narrow.
    if (selectedRangeX_) {
        context->saveGState();
        context->setFillColor(XJGraphViewSelectedRangeColor());
        for (int64_t offset = 0; offset < stackCount(); ++offset) {
            const GRRect plot = plotRectForStackOffset(offset);
            const auto [low, high] = *selectedRangeX_;
            context->fillPath(UXBezierPath::bezierPathWithRect({low, plot.origin.y, std::max(1.0, high - low), plot.size.height}));
        }
        context->restoreGState();
    }

    drawSeriesInContext(*context);

    // The y labels in the column, each just above its line, kept inside its stack.
    auto columnRect = [](const UXFontRef& font, double lineY, const GRRect& column) {
        // Text sits on top of its line: for a line at 100 and a font 13 high it covers 87–100.
        // Near the top it would leave the column, so it is pushed down: a line at 5 gives 0
        // instead of -8 in a column starting at 0.
        const double height = font->lineHeight();
        const double y = std::clamp(lineY - height, column.origin.y, column.origin.y + column.size.height - height);
        return GRRect{column.origin.x, y, column.size.width, height};
    };
    auto drawInColumn = [&](const std::string& text, const UXFontRef& font, const UXColorRef& color, double lineY, const GRRect& column,
                            const UXColorRef& background) {
        if (text.empty() || column.size.width <= 0) return;
        UXTextAttributes attributes;
        attributes.font = font;
        attributes.foregroundColor = color;
        UXParagraphStyle paragraph;
        paragraph.alignment = UXTextAlignment::Left;
        attributes.paragraphStyle = paragraph;
        // The same band that the overlap test below uses, so a background covers exactly the space
        // for which labels were left out.
        const GRRect band = columnRect(font, lineY, column);
        const double padding = 4;
        const GRRect rect{column.origin.x + padding, band.y(), std::max(0.0, column.size.width - padding), band.height()};
        if (background) {
            context->saveGState();
            context->setFillColor(background);
            context->fillPath(UXBezierPath::bezierPathWithRect(band));
            context->restoreGState();
        }
        context->drawText(UXAttributedString::initWithString(text, attributes), rect);
    };
    for (const auto& axis : shown) {
        const auto& style = axis.axis->axisStyle();
        const auto label = style ? style->labelStyle() : nullptr;
        const GRRect column = yAxisRectForStackOffset(axis.offset);
        // What the stack's lines write on the axis, at their value: they take the place of the labels they would cover.
        struct Written {
            XJGraphSeriesAxisAnnotation annotation;
            double lineY;
            GRRect band;
        };
        std::vector<Written> written;
        for (const auto& series : seriesForStackOffset(axis.offset)) {
            auto annotation = series ? series->axisAnnotationForVisiblePoints(_visiblePoints(series)) : std::nullopt;
            if (!annotation) continue;
            double low, high;
            if (!ends(presentedYAxisRangeForSeries(series), low, high) || high <= low) continue;
            const GRRect plot = plotRectForStackOffset(axis.offset);
            // Uses the range of the annotation's own series and not that of the shown axis, as a
            // stack may hold series scaled differently.
            const double lineY = plot.origin.y + plot.size.height - (annotation->y - low) / (high - low) * plot.size.height;
            // columnRect puts text above its line, so the line is moved down half a text height to
            // centre the text on the value: for a value at 100 and a height of 12 the line is 106
            // and the band 94–106.
            const double textLineY = lineY + labelFont(annotation->labelStyle)->lineHeight() / 2;
            written.push_back({*annotation, textLineY, columnRect(labelFont(annotation->labelStyle), textLineY, column)});
        }
        for (const auto& [value, text] : labelsForAxisRange(*axis.axis, axis.low, axis.high)) {
            const GRRect band = columnRect(labelFont(label), yOf(axis, value), column);
            const bool covered = std::any_of(written.begin(), written.end(), [&](const Written& w) {
                // Bands that merely touch do not overlap, and the label is kept.
                return band.y() < w.band.maxY() && w.band.y() < band.maxY();
            });
            if (!covered) drawInColumn(text, labelFont(label), labelColor(label, UXColor::systemGrayColor()), yOf(axis, value), column, nullptr);
        }
        auto fill = style ? kq::as<XJSolidFillStyle>(style->fillStyle().get()) : nullptr;
        // Drawn after the labels and on a background of their own, so the grid and the column's
        // fill do not show through the text.
        for (const auto& w : written)
            drawInColumn(w.annotation.text, labelFont(w.annotation.labelStyle), labelColor(w.annotation.labelStyle, UXColor::blackColor()),
                         w.lineY, column, fill && fill->color() ? fill->color() : UXColor::whiteColor());
    }

    // The x labels under the stacks: at or just after their line, or in the middle of their slot.
    if (showsXAxis()) {
        const GRRect band = xAxisRect();
        const auto calendar = KQGregorianCalendar::currentCalendar();
        std::vector<XJChartDateAxisTick> dateTicks;
        double low, high;
        const bool dates = ends(presentedVisibleRange(), low, high) && presentedVisibleRange()->minValue().isDate();
        // Computed with the same arguments as in xAxisLabelPositions, so tick i belongs to label
        // i. The ticks are needed again for what the label pairs lack: whether a label is centred,
        // and where its slot ends.
        if (dates) dateTicks = XJChartDateAxisTicks(xAxisDateZoom_, KQDate(low), KQDate(high), *calendar, calendar->firstWeekday());
        UXTextAttributes attributes;
        attributes.font = xAxisFont();
        attributes.foregroundColor = UXColor::systemGrayColor();
        // Far enough left that the first label is not taken to run into another.
        double lastEnd = -1e9;
        for (size_t i = 0; i < xLabels.size(); ++i) {
            const auto& [x, text] = xLabels[i];
            if (text.empty()) continue;
            const double width = attributes.font->widthOfText(text);
            const double lineX = transform->screenXForX(x);
            double left;
            // A centred label stands in the middle of its slot: from 100 to 140 with a text 20
            // wide it starts at (240 - 20) / 2 = 110. Other date labels start 3 points after their
            // line, and numbers are centred on it.
            if (dates && i < dateTicks.size() && dateTicks[i].centred)
                left = (lineX + transform->screenXForX(dateTicks[i].slotEnd.timeIntervalSinceReferenceDate()) - width) / 2;
            else if (dates)
                left = lineX + 3;
            else
                left = lineX - width / 2;
            // A label cut by the plot's edges, or running into the one before, is left out.
            if (left < band.origin.x || left + width > band.origin.x + band.size.width || left < lastEnd + 4) continue;
            context->drawText(UXAttributedString::initWithString(text, attributes),
                              {left, band.origin.y + (band.size.height - attributes.font->lineHeight()) / 2, width + 1, attributes.font->lineHeight()});
            // Moved on only by labels actually drawn, so one that was left out does not push out
            // the next.
            lastEnd = left + width;
        }
    }

    // Legends along each stack's top: the title entries, then the detail entries.
    for (int64_t offset = 0; offset < stackCount(); ++offset) {
        const GRRect rect = stackRectForStackOffset(offset);
        // Runs on through all series of the stack, so their entries stand side by side in one
        // line; each starts 8 points after the text before it.
        double x = rect.origin.x + 4;
        for (const auto& series : seriesForStackOffset(offset)) {
            if (!series) continue;
            auto entries = series->titleLegendEntries();
            entries.insert(entries.end(), series->detailLegendEntries().begin(), series->detailLegendEntries().end());
            for (const auto& entry : entries) {
                if (!entry || entry->title().empty()) continue;
                UXTextAttributes attributes;
                attributes.font = UXFont::systemFontOfSize(12);
                attributes.foregroundColor = entry->color() ? entry->color() : UXColor::blackColor();
                const double width = attributes.font->widthOfText(entry->title()) + 8;
                context->drawText(UXAttributedString::initWithString(entry->title(), attributes),
                                  {x, rect.origin.y + 2, width, attributes.font->lineHeight()});
                x += width;
            }
        }
    }
}
