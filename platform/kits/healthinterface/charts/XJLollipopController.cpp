/*
 * Turns a selection on a chart into a strip of labels with a line or band beneath it. Showing or
 * updating the controller ends in one reload, which has the delegate refresh the data source, lays
 * the columns out from left to right, then sizes and places the strip and hangs the line from its
 * bottom edge. The standard data source rebuilds its labels on each update and takes a separate
 * path for a range, which it sums up through XJSelectedRangeDataForValues. Visibility and the last
 * contexts are the state that showing, updating, hiding and the date query share.
 */
#include "platform/kits/healthinterface/charts/XJLollipopController.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJInteractiveChartMedicalRecordData)
KQ_REGISTER_CLASS(XJInteractiveChartAnnotationViewDataSource)
KQ_REGISTER_CLASS(XJLollipopController)

namespace {
// The fixed width of a column for a single point, and the least width of a column for a range,
// which grows with its text.
constexpr double kColumnWidth = 88;
constexpr double kAnnotationHeight = 56;
// The space a fitted column leaves after its text, so the next column's text does not run on from it.
constexpr double kColumnGap = 8;

// The days from `first` to `last` (hours at the scopes that chart hours).
std::string spanText(const KQDate& first, const KQDate& last, XJTimeScope timeScope) {
    // Scopes compare by their enum order: XJTimeScopeDay and those after it print hours, those
    // before it print days.
    return timeScope >= XJTimeScopeDay ? XJHourPrecisionDateIntervalString(first, last) : XJDayPrecisionDateIntervalString(first, last);
}
}  // namespace

// A range wins over a single point: when the context is a range, its point is not looked at.
// Points that are null or carry no info are skipped, so the list can be shorter than the selection
// but holds no null.
std::vector<std::shared_ptr<KQObject>> XJPointSelectionContextUserInfo(const XJGraphViewPointSelectionContext& context) {
    std::vector<std::shared_ptr<KQObject>> infos;
    if (context.isRange()) {
        for (const auto& point : context.rangePoints)
            if (point && point->userInfo()) infos.push_back(point->userInfo());
        return infos;
    }
    if (context.point && context.point->userInfo()) infos.push_back(context.point->userInfo());
    return infos;
}

std::shared_ptr<XJInteractiveChartMedicalRecordData> XJInteractiveChartMedicalRecordData::initWithValueInRange(
    XJValueInRangeRef valueInRange) {
    auto data = std::shared_ptr<XJInteractiveChartMedicalRecordData>(new XJInteractiveChartMedicalRecordData());
    data->valueInRange_ = std::move(valueInRange);
    return data;
}

std::shared_ptr<XJInteractiveChartAnnotationViewDataSource>
XJInteractiveChartAnnotationViewDataSource::initWithSelectedRangeFormatterMetricColors(
    std::shared_ptr<XJSelectedRangeFormatter> formatter, std::optional<std::vector<UXColorRef>> metricColors) {
    auto source = std::shared_ptr<XJInteractiveChartAnnotationViewDataSource>(new XJInteractiveChartAnnotationViewDataSource());
    source->formatter_ = std::move(formatter);
    source->metricColors_ = std::move(metricColors);
    return source;
}

// Expects displayType_ to be set and columns_ to be empty, as the public update leaves them. Adds
// a summary column and, when the span's outer bounds are dates, a date column.
void XJInteractiveChartAnnotationViewDataSource::_updateWithRange(const XJGraphViewPointSelectionContext& context, XJTimeScope timeScope) {
    std::vector<double> values, ends;
    bool ranges = false;
    for (const auto& point : context.rangePoints) {
        const KQValue y = point->yValue();
        // A point without a y value adds nothing, neither to the values nor to the ends.
        if (y.isNil()) continue;
        values.push_back(y.doubleValue());
        // One point whose low differs from its value makes the whole selection count as ranges.
        ranges = ranges || (!point->minYValue().isNil() && point->minYValue().doubleValue() != y.doubleValue());
        // Each value gives two ends, with the value itself in place of a missing one. A point at
        // 80 spanning 60 to 100 gives 60 and 100; a plain point at 85 gives 85 and 85.
        for (const KQValue& end : {point->minYValue(), point->maxYValue()}) ends.push_back(end.isNil() ? y.doubleValue() : end.doubleValue());
    }
    // The formatter serves here only for its unit controller; without one the number is shown with
    // no unit.
    auto data = XJSelectedRangeDataForValues(values, ranges, displayType_, timeScope, UXFont::systemFontOfSize(24), UXFont::systemFontOfSize(13),
                                             formatter_ ? formatter_->unitController() : nullptr, ends);
    // No data means that no point had a value, so the selection gets no columns at all, not even
    // the dates. Past this line rangePoints holds at least one point, which the front() and back()
    // below rely on.
    if (!data) return;
    // The label names what the value is over the span ("TOTAL", "AVG", "RANGE") in words, then the value.
    auto text = UXMutableAttributedString::initWithString("");
    if (auto prefix = XJSelectedRangeLabel::labelTextForSelectedRangeData(*data, UXFont::systemFontOfSize(13), nullptr, false)) {
        text->appendAttributedString(*prefix);
        text->appendAttributedString(*UXAttributedString::initWithString(" ", UXTextAttributes::withFont(UXFont::systemFontOfSize(13))));
    }
    text->appendAttributedString(*data->attributedString());
    auto value = UXLabel::initWithFrame({0, 0, kColumnWidth, kAnnotationHeight});
    value->setAttributedText(text->immutableCopy());
    // The summary is one label for the whole range, so it takes the first metric colour only.
    if (metricColors_ && !metricColors_->empty()) value->setTextColor(metricColors_->front());
    // Text 120 wide gives a column of 128, while text 60 wide needs 68 and keeps the minimum of
    // 88.
    value->setFrame({0, 0, std::max(kColumnWidth, value->sizeThatFits({1000, kAnnotationHeight}).width + kColumnGap), kAnnotationHeight});
    columns_.push_back(value);
    // The span runs from the first point's lower bound to the last point's upper bound, so
    // rangePoints must be in x order.
    const KQValue first = context.rangePoints.front()->minXValueAsGenericType(), last = context.rangePoints.back()->maxXValueAsGenericType();
    if (first.isDate() && last.isDate()) {
        auto dates = UXLabel::initWithFrame({0, 0, kColumnWidth, kAnnotationHeight});
        dates->setText(spanText(first.dateValue(), last.dateValue(), timeScope));
        dates->setFont(UXFont::systemFontOfSize(13));
        // No gap is added, since no column follows the dates.
        dates->setFrame({0, 0, std::max(kColumnWidth, dates->sizeThatFits({1000, kAnnotationHeight}).width), kAnnotationHeight});
        columns_.push_back(dates);
    }
}

void XJInteractiveChartAnnotationViewDataSource::updateWithSelectionContextDisplayTypeTimeScope(
    const XJGraphViewPointSelectionContext& context, const XJDisplayTypeRef& displayType, XJTimeScope timeScope) {
    // Counts every call, including those that end up with no columns.
    ++updateCount_;
    displayType_ = displayType;
    // Cleared before the early returns, so that a context with neither range nor point leaves zero
    // columns instead of the last selection's.
    columns_.clear();
    if (context.isRange()) return _updateWithRange(context, timeScope);
    if (!context.point) return;
    const auto values = context.point->allYValues();
    for (size_t i = 0; i < values.size(); ++i) {
        // The index still moves on past a nil value, which keeps colours tied to their value's
        // position: for nil and 72 with two colours, the only column takes the second colour.
        if (values[i].isNil()) continue;
        auto label = UXLabel::initWithFrame({0, 0, kColumnWidth, kAnnotationHeight});
        label->setText(XJFormattedNumber(values[i].doubleValue(), displayType ? displayType->decimalPrecision() : 0));
        label->setFont(UXFont::systemFontOfSize(24));
        if (metricColors_ && i < metricColors_->size()) label->setTextColor((*metricColors_)[i]);
        columns_.push_back(label);
    }
    const KQValue x = context.point->xValueAsGenericType();
    if (x.isDate()) {
        auto date = UXLabel::initWithFrame({0, 0, kColumnWidth, kAnnotationHeight});
        // A point over an hour or a day names it, not its first instant.
        const KQValue first = context.point->minXValueAsGenericType(), last = context.point->maxXValueAsGenericType();
        // Both bounds must be dates and lie apart. A point whose bounds coincide is written by its
        // own x.
        date->setText(first.isDate() && last.isDate() && first.dateValue() < last.dateValue()
                          ? spanText(first.dateValue(), last.dateValue(), timeScope)
                          : XJFormattedStringForDate(x.dateValue()));
        date->setFont(UXFont::systemFontOfSize(13));
        columns_.push_back(date);
    }
}

std::shared_ptr<UXView> XJInteractiveChartAnnotationViewDataSource::viewForColumnAtIndex(int64_t index) {
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one. An index out of range gives null, and the controller skips null columns.
    return index >= 0 && index < numberOfColumns() ? columns_[size_t(index)] : nullptr;
}

std::shared_ptr<XJLollipopController> XJLollipopController::initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(
    XJAnnotationViewDataSourceRef dataSource, const std::shared_ptr<UXView>& parentView, bool showSeparators,
    const std::shared_ptr<XJLollipopDelegate>& delegate) {
    // The constructor is protected, so std::make_shared cannot reach it.
    auto controller = std::shared_ptr<XJLollipopController>(new XJLollipopController());
    controller->dataSource_ = std::move(dataSource);
    controller->parent_ = parentView;
    controller->showSeparators_ = showSeparators;
    // Held weakly: the controller does not keep its delegate alive, and each reload must cope with
    // its being gone.
    controller->delegate_ = delegate;
    controller->annotationView_ = UXView::initWithFrame({});
    // Both views start transparent as well as hidden. The first show clears the hidden flag, and
    // from then on alpha alone makes them appear and vanish.
    controller->annotationView_->setAlpha(0);
    controller->annotationView_->setHidden(true);
    controller->lineView_ = UXView::initWithFrame({});
    controller->lineView_->setAlpha(0);
    controller->lineView_->setHidden(true);
    if (parentView) {
        parentView->addSubview(controller->lineView_);
        parentView->addSubview(controller->annotationView_);
    }
    return controller;
}

bool XJLollipopController::pointSelectionContextsHaveUserInfo(const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    return std::any_of(contexts.begin(), contexts.end(),
                       [](const auto& context) { return !XJPointSelectionContextUserInfo(context).empty(); });
}

// Rebuilds the strip from scratch and places it together with the line. It keeps the strip's
// current y, so the caller that shows it sets that first.
void XJLollipopController::_reloadWithContexts(const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    contexts_ = contexts;
    // Locked once, so the delegate stays alive for the whole reload.
    auto delegate = delegate_.lock();
    // The data source must know the new points before a column is read.
    if (delegate && dataSource_) delegate->updateAnnotationDataSourcePointContexts(*dataSource_, contexts);
    // Walks a copy of the list, because removing a view changes the annotation's own subviews.
    for (auto subviews = annotationView_->subviews(); const auto& view : subviews) view->removeFromSuperview();
    const int64_t columns = dataSource_ ? dataSource_->numberOfColumns() : 0;
    double x = 0, height = 0;
    for (int64_t i = 0; i < columns; ++i) {
        auto column = dataSource_->viewForColumnAtIndex(i);
        if (!column) continue;
        GRRect frame = column->frame();
        frame.origin = {x, 0};
        column->setFrame(frame);
        annotationView_->addSubview(column);
        x += frame.width();
        height = std::max(height, frame.height());
        // Separators stand between columns, not after the last, and take one unit of width. Three
        // columns of 88 start at 0, 89 and 178 and end at 266.
        if (showSeparators_ && i + 1 < columns) {
            auto separator = UXView::initWithFrame({x, 0, 1, frame.height()});
            annotationView_->addSubview(separator);
            x += 1;
        }
    }
    if (delegate) {
        annotationView_->setBackgroundColor(delegate->lollipopFieldColor());
        lineView_->setBackgroundColor(delegate->lollipopAnnotationColor());
        // The delegate's width can only widen the strip: 300 stretches columns of 266 to 300,
        // while 200 changes nothing.
        if (auto width = delegate->lollipopExtensionWidth()) x = std::max(x, *width);
    }
    const double pointX = contexts.empty() ? 0 : contexts.front().screenPoint.x;
    GRRect frame = annotationView_->frame();
    frame.size = {x, height};
    frame.origin.x = pointX - x / 2;
    // Over its point, but never past the parent's edges nor the delegate's limit (a wider annotation starts at the
    // leading edge).
    if (auto parent = annotationView_->superview()) {
        double trailing = parent->bounds().size.width;
        // The limit can only pull the trailing edge in, never push it past the parent's width.
        if (auto limit = delegate ? delegate->lollipopTrailingLimit() : std::nullopt) trailing = std::min(trailing, *limit);
        // With a trailing edge of 320 and a strip 200 wide, a point at 300 asks for 200 and gets
        // 120, and a point at 40 asks for -60 and gets 0. The outer max comes last so that a strip
        // wider than the room starts at 0.
        frame.origin.x = std::max(0.0, std::min(frame.origin.x, trailing - x));
    }
    annotationView_->setFrame(frame);
    const double extension = delegate ? delegate->lollipopExtensionLength() : 0;
    // A selected range is marked by a band over its span, a point by a line.
    const bool range = !contexts.empty() && contexts.front().isRange();
    // The line takes the unclamped x, so it stays at the point even where the strip had to shift
    // sideways. A range from 100 to 160 gives a band at 100, 60 wide.
    const double lineX = range ? contexts.front().rangeStartScreenX : pointX;
    const double lineWidth = range ? std::max(1.0, contexts.front().rangeEndScreenX - contexts.front().rangeStartScreenX) : 1;
    lineView_->setFrame({lineX, frame.maxY(), lineWidth, std::max(0.0, extension)});
    // Adjusts a line already on show when the selection changes between point and range. At alpha
    // 0 it is left alone, so that the first show can fade it in.
    if (visible_ && lineView_->alpha() > 0) lineView_->setAlpha(range ? 0.35 : 1);
}

void XJLollipopController::setVisibleWithRectPointContextsAnimated(GRRect rect,
                                                                   const std::vector<XJGraphViewPointSelectionContext>& contexts,
                                                                   bool animated) {
    visible_ = true;
    GRRect frame = annotationView_->frame();
    // Must come before the reload, which reads this y to find the strip's bottom edge: at y 40
    // with columns 56 high, the line starts at 96.
    frame.origin.y = rect.y();
    annotationView_->setFrame(frame);
    _reloadWithContexts(contexts);
    annotationView_->setHidden(false);
    lineView_->setHidden(false);
    const bool range = !contexts.empty() && contexts.front().isRange();
    auto show = [this, range] {
        annotationView_->setAlpha(1);
        lineView_->setAlpha(range ? 0.35 : 1);
    };
    if (animated)
        UXView::animateWithDuration(0.2, show);
    else
        show();
}

void XJLollipopController::updateWithPointContexts(const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    // Ignored while hidden; the contexts are not kept for a later show.
    if (visible_) _reloadWithContexts(contexts);
}

void XJLollipopController::setInvisibleAnimated(bool animated) {
    // State changes at once, even when the fade still runs, so isVisible() and firstLollipopDate()
    // already answer as hidden.
    visible_ = false;
    contexts_.clear();
    auto hide = [this] {
        annotationView_->setAlpha(0);
        lineView_->setAlpha(0);
    };
    if (animated)
        UXView::animateWithDuration(0.2, hide);
    else
        hide();
}

std::optional<KQDate> XJLollipopController::firstLollipopDate() const {
    // A first context that has no single point gives no date, even if it holds range points.
    if (!visible_ || contexts_.empty() || !contexts_.front().point) return std::nullopt;
    const KQValue x = contexts_.front().point->xValueAsGenericType();
    if (!x.isDate()) return std::nullopt;
    return x.dateValue();
}
