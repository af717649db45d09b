#pragma once

// The graph view of a chart, headless: it keeps three date ranges (the axis
// range that can be scrolled to, the cadence range aligned to the time scope,
// and the active range shown now), lays its series out from its delegate on
// the next layout after a reload was asked for, asks the series' data sources
// for the blocks it shows, re-scales the y axis on request and tells its
// delegate of scrolls, zoom changes, new data, taps and selections.
//
// Change contexts of visible-range changes: 0 set by code, 1 a step of a
// user's scroll, 2 the scroll ended (told as didFinishUserScrollingToValueRange).
// The actual visible range is the active range within the axis range, set at
// layout once the view has a width. The x-axis transform maps the active range
// onto the view's width left of the y axes' label column. A layout at a new
// size (after the first) is told as graphViewSizeChanged. Main thread only.

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJChartPoint.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/ui/UXResponder.h"
#include "platform/ui/UXView.h"

class XJGraphView;

using XJGraphViewChangeContext = int64_t;
inline constexpr XJGraphViewChangeContext XJGraphViewChangeContextProgrammatic = 0;
inline constexpr XJGraphViewChangeContext XJGraphViewChangeContextUserScrolling = 1;
inline constexpr XJGraphViewChangeContext XJGraphViewChangeContextUserScrollEnded = 2;

// One touched series: the visible point whose span holds the touch (a point
// over an hour or a day), else the one drawn nearest it, and where it is
// drawn (a span's middle). A finger dragged across points selects a range: every visible point
// from the one first touched to the one under the finger, in x order, with
// the screen x of both ends; `point` is then the one under the finger and
// `screenPoint` sits midway between the ends.
struct XJGraphViewPointSelectionContext {
    XJGraphSeriesRef selectedSeries;
    XJChartPointRef point;
    GRPoint screenPoint;
    int64_t stackOffset = 0;
    std::vector<XJChartPointRef> rangePoints = {};
    double rangeStartScreenX = 0, rangeEndScreenX = 0;
    bool isRange() const { return rangePoints.size() > 1; }
};

// Every call is optional; the answers default to no stacks and no series.
class XJGraphViewDelegate {
public:
    virtual ~XJGraphViewDelegate() = default;
    virtual int64_t stackCountForGraphView(XJGraphView&) { return 0; }
    virtual std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t) { return {}; }
    virtual void graphViewDidUpdateFromDateZoomToDateZoomNewVisibleRange(XJGraphView&, XJTimeScope, XJTimeScope,
                                                                         const XJValueRangeRef&) {}
    virtual void graphViewDidUpdateVisibleValueRangeChangeContext(XJGraphView&, const XJValueRangeRef&, XJGraphViewChangeContext) {}
    virtual void graphViewDidFinishUserScrollingToValueRange(XJGraphView&, const XJValueRangeRef&) {}
    virtual void graphViewDidUpdateSeriesNewDataArrived(XJGraphView&, const XJGraphSeriesRef&, bool) {}
    virtual void graphViewDidTapYAxis(XJGraphView&) {}
    virtual void graphViewSizeChanged(XJGraphView&) {}
    virtual void graphViewDidUpdateYAxisWidthToWidth(XJGraphView&, double, double) {}
    virtual void graphViewDidBeginSelection(XJGraphView&) {}
    virtual void graphViewDidUpdateSelectedPoint(XJGraphView&, const std::vector<XJGraphViewPointSelectionContext>&) {}
    virtual void graphViewDidEndSelection(XJGraphView&) {}
    virtual void graphViewDidUpdateLegendViewsWithTopLegendFrame(XJGraphView&, GRRect) {}
};

class XJGraphView : public UXView, public XJGraphSeriesDataSourceDelegate {
    KQ_CLASS(XJGraphView, UXView)

public:
    static std::shared_ptr<XJGraphView> initWithFrame(GRRect frame);

    // Held weakly.
    std::shared_ptr<XJGraphViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<XJGraphViewDelegate>& delegate) { delegate_ = delegate; }

    XJTimeScope xAxisDateZoom() const { return xAxisDateZoom_; }
    void setXAxisDateZoom(XJTimeScope zoom) { xAxisDateZoom_ = zoom; }

    const XJValueRangeRef& effectiveAxisRange() const { return axisRange_; }
    const XJValueRangeRef& effectiveVisibleRangeCadence() const { return cadenceRange_; }
    const XJValueRangeRef& effectiveVisibleRangeActive() const { return activeRange_; }
    void setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(XJValueRangeRef axis, XJValueRangeRef cadence,
                                                                                     XJValueRangeRef active);
    // A range set by code, which becomes the cadence range too: context 0 to
    // the delegate; laid out on the next layout. Animated, the drawn range
    // moves there from where it stood over kAnimationDuration.
    void setEffectiveVisibleRangeActiveAnimated(XJValueRangeRef range, bool animated);
    // Animations run on the virtual clock (the uptime clock) for this long.
    static constexpr double kAnimationDuration = 0.3;
    // The range drawn now: the active range, or a step on the way to it.
    XJValueRangeRef presentedVisibleRange() const;
    // A series' y range as drawn now: its own, or a step on the way to it.
    XJValueRangeRef presentedYAxisRangeForSeries(const XJGraphSeriesRef& series) const;
    // How far a series' points have risen from its plot's bottom (1 unless its first points just arrived).
    double growthForSeries(const XJGraphSeriesRef& series) const;
    bool isAnimating() const;
    const XJValueRangeRef& activeVisibleRange() const { return activeRange_; }
    void setActiveVisibleRange(XJValueRangeRef range) { activeRange_ = std::move(range); }
    const XJValueRangeRef& actualVisibleRange() const { return actualRange_; }
    // Layout sets it; tests may set it by hand.
    void setActualVisibleRange(XJValueRangeRef range) { actualRange_ = std::move(range); }
    // The presented range onto the width; nil without an active range of two ends, or without a width.
    std::optional<XJGraphViewXAxisTransform> xAxisTransform() const;

    // Kept for the controller, which reads them back on a scope change.
    bool contentWidthFromTimeScope() const { return contentWidthFromTimeScope_; }
    void setContentWidthFromTimeScope(bool flag) { contentWidthFromTimeScope_ = flag; }
    double xAxisSpace() const { return xAxisSpace_; }
    void setXAxisSpace(double space) { xAxisSpace_ = space; }
    const UXColorRef& topMarginColor() const { return topMarginColor_; }
    void setTopMarginColor(UXColorRef color) { topMarginColor_ = std::move(color); }

    // The disable switches: tiling is only kept; a disabled x axis draws no
    // band, lines or labels; disabled scrolling makes user scrolls do nothing;
    // disabled selection makes touches select nothing.
    bool tilingDisabled() const { return tilingDisabled_; }
    void setTilingDisabled(bool disabled) { tilingDisabled_ = disabled; }
    bool disableXAxis() const { return disableXAxis_; }
    void setDisableXAxis(bool disabled) { disableXAxis_ = disabled; }
    bool disableScrolling() const { return disableScrolling_; }
    void setDisableScrolling(bool disabled) { disableScrolling_ = disabled; }
    bool disableSelection() const { return disableSelection_; }
    void setDisableSelection(bool disabled) { disableSelection_ = disabled; }
    bool isScrollViewDecelerating() const { return decelerating_; }

    // Series: asked of the delegate again at the next layout after this.
    void setNeedsReloadSeries();
    void removeSeries();
    int64_t stackCount() const { return int64_t(stacks_.size()); }
    const std::vector<XJGraphSeriesRef>& seriesForStackOffset(int64_t offset) const;
    std::vector<XJGraphSeriesRef> allSeries() const;
    // The first series of the first stack, unless one was set.
    XJGraphSeriesRef primarySeries() const;
    void setPrimarySeries(XJGraphSeriesRef series) { primarySeries_ = std::move(series); }
    void setAxesToShowSimultaneouslyStackOffset(std::vector<XJNumericAxisRef> axes, int64_t offset) { sharedAxes_[offset] = std::move(axes); }
    std::vector<XJNumericAxisRef> axesToShowSimultaneouslyForStackOffset(int64_t offset) const;

    // Drops the series' cached blocks; they are fetched again at the next layout.
    void invalidateDataSourceCaches();
    // Each series' y range from its points in the actual visible range, through
    // its scaling rule; without a rule the points' own range (none: unchanged).
    // Animated, each series is drawn moving from its old range to the new one.
    void forceYAxisAutoScaleAnimated(bool animated);
    int64_t autoscaleCount() const { return autoscaleCount_; }

    // Every visible point of the series, with where it is drawn (y from the
    // series' y range onto its stack's plot; the plot's middle without one).
    void enumerateVisibleCoordinatesForSeries(const XJGraphSeriesRef& series,
                                              const std::function<void(const XJChartPointRef&, GRPoint)>& block) const;

    // The series' cached points in the actual visible range (asking for blocks not cached yet).
    std::vector<XJChartPointRef> visibleChartPointsForSeries(const XJGraphSeriesRef& series) const { return _visiblePoints(series); }

    // The layout of the view, top to bottom: the stacks, sharing the height
    // evenly, the first on top, then the x axis's band (kXAxisHeight) when it
    // shows. The y axes' labels stand in a column at the trailing edge, as wide
    // as the widest label (and value written on an axis) with its padding; the
    // stacks and the x-axis transform take the width left of it.
    static constexpr double kXAxisHeight = 18;
    // Whether the x axis shows: not disabled, and a visible range of two ends to label.
    bool showsXAxis() const;
    // The width of the y axes' label column (0 without an axis that writes labels).
    double yAxisWidth() const { return yAxisWidth_; }
    GRRect stackRectForStackOffset(int64_t offset) const;
    // The stack's part of the label column.
    GRRect yAxisRectForStackOffset(int64_t offset) const;
    // The x axis's band under the stacks (empty when it does not show).
    GRRect xAxisRect() const;
    // The stack's rectangle less its legend line (kLegendHeight at its top) when a series of it has legend entries,
    // else less a label's height when its axis writes labels, so the top line's label fits above it.
    static constexpr double kLegendHeight = 18;
    GRRect plotRectForStackOffset(int64_t offset) const;
    // The stack a series is drawn in (-1 when none).
    int64_t stackOffsetForSeries(const XJGraphSeriesRef& series) const;
    // The labels of an axis over a y range: the zero label alone for a zero-only axis, else a
    // label at every whole step (XJChartAxisTicks.h) within the range, in the axis's words and unit.
    static std::vector<std::pair<double, std::string>> labelsForAxisRange(const XJNumericAxis& axis, double low, double high);
    // The lines of the x axis over the presented range: dates by the zoom's rules
    // (XJChartAxisTicks.h), or, for a range of numbers, every whole step; x in seconds or the number.
    std::vector<std::pair<double, std::string>> xAxisLabelPositions() const;
    // The bars a series' drawing shares the width among: one per major tick of
    // the zoom over the actual visible range, at least `points`.
    int64_t visibleBarCount(int64_t points) const;
    // The series' visible points placed in `rect`: x through the x-axis
    // transform, y from the series' y range onto the rectangle's height (the
    // middle without one), rounded to pixels of `scale`.
    std::vector<XJGraphSeriesCoordinate> coordinatesForSeriesInRectScale(const XJGraphSeriesRef& series, GRRect rect,
                                                                         double scale) const;
    // Each series draws its visible coordinates into the context, in stack
    // order, inside its stack's rectangle, each between a save and a restore.
    void drawSeriesInContext(UXGraphicsContext& context) const;
    // The display pass: the label column's fill, the x axis's lines across every
    // plot, per stack its y axis's lines (grid lines in the grid style, the axis
    // line along the plot's bottom), then its series (each kept inside its
    // stack), then the y labels in the column (of the first axis of the stack,
    // with its range, in the label style) and the values lines write on the
    // axis, then the x labels under the stacks (a label that would leave the
    // plot's width or run into the one before is left out), then the legend line.
    // A series not scaled yet is scaled over its visible points first.
    void drawRect(GRRect rect) override;

    // The accessory view shown for a series (XJAxisAccessoryView.h); none when none is shown.
    std::shared_ptr<UXView> accessoryViewForSeries(const XJGraphSeriesRef& series) const;

    // Touch selection, in this view's coordinates (nothing while selection is
    // disabled): a touch begins a selection of the points nearest it, a move
    // selects the range from there to the finger, the end or a cancel ends it;
    // each is told to the delegate.
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    // While a range is selected, its span is marked by a band across each stack's plot.
    // What a touch at a screen x does (the test driver's too): the contexts told.
    std::vector<XJGraphViewPointSelectionContext> _selectAtScreenX(double screenX, bool beginning);
    void _endSelection();

    void layoutSubviews() override;
    // New points are drawn at once; a series' first points rise into place.
    void dataSourceDidUpdateCache(XJGraphSeriesDataSource& dataSource) override;
    // Fetches again at the next layout.
    void dataSourceDidInvalidateCache(XJGraphSeriesDataSource&) override { setNeedsLayout(); }

    // For the controller and the test driver.
    void _setPendingZoomChangeFrom(XJTimeScope from) { pendingZoomFrom_ = from; }
    void _setDecelerating(bool decelerating) { decelerating_ = decelerating; }
    void _scrollActiveRangeBy(double seconds, XJGraphViewChangeContext context);
    int64_t _seriesReloadCount() const { return reloadCount_; }

protected:
    XJGraphView() = default;

private:
    void _reloadSeries();
    void _updateActualRange();
    // The y ranges from the visible points; without counting a forced autoscale.
    void _autoscale(bool animated);
    // Scales the series that have visible points and no y range yet.
    void _scaleUnscaledSeries();
    // The column's width from the labels the axes write now; tells the delegate of a change.
    void _updateYAxisWidth();
    // Per stack the axis whose labels it shows, with its series' y range.
    struct ShownAxis {
        XJNumericAxisRef axis;
        double low = 0, high = 0;
        int64_t offset = 0;
    };
    std::vector<ShownAxis> _shownAxes() const;
    std::vector<XJChartPointRef> _visiblePoints(const XJGraphSeriesRef& series) const;

    std::weak_ptr<XJGraphViewDelegate> delegate_;
    XJTimeScope xAxisDateZoom_ = XJTimeScopeWeek;
    XJValueRangeRef axisRange_, cadenceRange_, activeRange_, actualRange_;
    bool contentWidthFromTimeScope_ = false;
    double xAxisSpace_ = 0;
    UXColorRef topMarginColor_;
    bool tilingDisabled_ = false, disableXAxis_ = false, disableScrolling_ = false, disableSelection_ = false, decelerating_ = false;
    bool needsReloadSeries_ = true;
    std::vector<std::vector<XJGraphSeriesRef>> stacks_;
    XJGraphSeriesRef primarySeries_;
    std::map<int64_t, std::vector<XJNumericAxisRef>> sharedAxes_;
    int64_t autoscaleCount_ = 0;
    double yAxisWidth_ = 0;
    int64_t reloadCount_ = 0;
    std::optional<XJTimeScope> pendingZoomFrom_;
    std::optional<GRSize> laidOutSize_;
    std::map<const XJGraphSeries*, std::pair<std::weak_ptr<XJGraphSeries>, std::shared_ptr<UXView>>> accessoryViews_;
    void _layoutAccessoryViews();

    struct Motion {
        double fromLow = 0, fromHigh = 0, start = 0;
    };
    double _progress(double start) const;
    void _tickAnimations();
    std::optional<Motion> rangeMotion_;
    std::map<const XJGraphSeries*, Motion> yMotions_;
    std::map<const XJGraphSeries*, double> growthStarts_;
    std::map<const XJGraphSeries*, bool> drewPoints_;
    // Series whose range was last scaled with no points: a stand-in range, not one to move from.
    std::set<const XJGraphSeries*> scaledWithoutPoints_;
    bool ticking_ = false;
    std::optional<double> selectionStartX_;
    std::optional<std::pair<double, double>> selectedRangeX_;
};
using XJGraphViewRef = std::shared_ptr<XJGraphView>;

// The band a dragged range is marked with across the plot, under the series.
UXColorRef XJGraphViewSelectedRangeColor();
