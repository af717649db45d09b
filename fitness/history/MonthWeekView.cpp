/*
 * Builds and lays out one calendar week as a row of day cells, an optional month title and two
 * goal labels. The base week view obtains its cells and title through the two factories here, and
 * setMonthWeekStart records which cached summaries belong to the days shown. layoutSubviews gives
 * each cell a full and a narrow frame, and animateWeekFinal then blends between the two, so a
 * layout has to come before the first pan. While animating_ is set, this class's part of the
 * layout is skipped to keep the blended positions. Workout dots share one cached image, and
 * touches on future days stop here before they reach the delegate.
 */
#include "fitness/history/MonthWeekView.h"

#include <algorithm>
#include <cmath>

#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocaleCapitalization.h"
#include "platform/intl/KQLocalizedPercent.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIChartBars.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(MonthWorkoutIndicator)
KQ_REGISTER_CLASS(MonthDayCellLayer)
KQ_REGISTER_CLASS(_FitnessMonthTitleLabel)
KQ_REGISTER_CLASS(MonthWeekView)

namespace {

// Used both when a cell is created and when it is minimised, so the dot keeps its size while it
// moves.
constexpr double kDotSide = 6;
constexpr double kMinimizeOptions = 0x50000;

// Layer changes inside it take no implicit action.
template <typename F>
void withoutActions(F&& changes) {
    // The disabled actions belong to the transaction opened here and end with its commit, so layer
    // changes made elsewhere keep their usual implicit animation.
    UXTransaction::begin();
    UXTransaction::setDisableActions(true);
    changes();
    UXTransaction::commit();
}

UXColorRef darkGrey() { return UXColor::colorWithWhiteAlpha(1.0 / 3.0, 1); }

// Holds a single entry, the last size drawn. Asking for side 6, then 10, then 6 again draws three
// images. The size starts at -1 by -1, which no laid-out dot has, and drawn goes up only when an
// image is rendered.
struct DotCache {
    GRSize size{-1, -1};
    UXImageRef image;
    int64_t drawn = 0;
};
// The cache is created on first use and lives as long as the process. Its contents have no lock,
// so dots must be laid out on the main thread.
DotCache& dotCache() {
    static DotCache cache;
    return cache;
}

}  // namespace

// ---- the workout dot

std::shared_ptr<MonthWorkoutIndicator> MonthWorkoutIndicator::init() {
    // The constructor is protected, so std::make_shared can't reach it and the object is created
    // with new.
    auto dot = std::shared_ptr<MonthWorkoutIndicator>(new MonthWorkoutIndicator());
    dot->backgroundLayer_ = UXLayer::layer();
    // This is only a starting frame; layoutSublayers replaces it with the layer's real bounds.
    dot->backgroundLayer_->setFrame({0, 0, kLargeRingsDiameter, kLargeRingsDiameter});
    dot->addSublayer(dot->backgroundLayer_);
    // Hides the background at once, so a new dot shows nothing until a workout is reported for its
    // day.
    dot->setHasWorkout(false);
    return dot;
}

void MonthWorkoutIndicator::setHasWorkout(bool hasWorkout) {
    hasWorkout_ = hasWorkout;
    withoutActions([&] { backgroundLayer_->setHidden(!hasWorkout); });
}

// The image is chosen by the current bounds, so a resized dot takes up an image of the new size
// here instead of stretching the old one.
void MonthWorkoutIndicator::layoutSublayers() {
    backgroundLayer_->setFrame(bounds());
    backgroundLayer_->setContents(filledWorkoutCircleWithSize(bounds().size));
}

std::shared_ptr<const KVUIMetricColors> MonthWorkoutIndicator::fitnessColors() {
    static const auto colors = KVUIMetricColors::keyColors();
    return colors;
}

// Draws in two passes: a filled circle that serves as a mask, then a vertical gradient cut to that
// mask. The result replaces the cached image.
UXImageRef MonthWorkoutIndicator::filledWorkoutCircleWithSize(GRSize size) {
    auto& cache = dotCache();
    // The image is tested as well as the size, so a render that gave no image is tried again on
    // the next call.
    if (cache.image && cache.size == size) return cache.image;
    const auto colors = fitnessColors();
    const double scale = UXScreen::mainScreen()->scale();
    // The circle stays half a point inside the image on each side, which leaves room for a smooth
    // edge. For a 6 by 6 dot the radius is 2.5 and the circle covers 0.5 to 5.5 both ways.
    const double radius = (size.width - 1) / 2;
    const GRRect circle(size.width / 2 - radius, size.height / 2 - radius, 2 * radius, 2 * radius);
    // The circle's mask keeps the gradient inside it (the context has no clip).
    UXGraphicsBeginImageContextWithOptions(size, false, scale);
    // Without a context the drawing is skipped, but the begin and end calls still pair up, so the
    // stack of image contexts stays balanced.
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(UXColor::whiteColor());
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(circle, radius));
    }
    auto mask = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    auto gradient = KVUIMetricColors::newGradientForStartColorEndColor(colors->gradientLightColor(), colors->gradientDarkColor());
    UXGraphicsBeginImageContextWithOptions(size, false, scale);
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->drawLinearGradient(gradient->startColor, gradient->endColor, {size.width / 2, 0}, {size.width / 2, size.height});
        // DestinationIn keeps the gradient already drawn only where the mask is opaque, so the
        // corners turn clear. Only the mask's alpha counts; its white colour never shows.
        context->drawImageBlendModeAlpha(mask, {0, 0, size.width, size.height}, UXBlendMode::DestinationIn, 1);
    }
    cache.image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    cache.size = size;
    ++cache.drawn;
    return cache.image;
}

int64_t MonthWorkoutIndicator::_drawnImageCount() { return dotCache().drawn; }

// ---- the day cell

std::shared_ptr<MonthDayCellLayer> MonthDayCellLayer::initWithDateCache(std::shared_ptr<XJDateCache> dateCache) {
    auto cell = std::shared_ptr<MonthDayCellLayer>(new MonthDayCellLayer());
    cell->_initWithDateCache(std::move(dateCache));
    cell->setFont(UXFont::systemFontOfSize(16));
    // The bold font is the same regular 16 point font, so a day drawn as bold does not differ in
    // weight from its neighbours.
    cell->setBoldFont(UXFont::systemFontOfSize(16));
    cell->setDayDiameter(kDayLabelDiameter);
    cell->setTextColor(UXColor::whiteColor());
    // The dot has to exist before updateWithDate or setHasWorkout is called, as both use it
    // without a null check.
    cell->workoutIndicator_ = MonthWorkoutIndicator::init();
    const GRRect circle = cell->circle()->frame();
    // Puts the dot just outside the circle's lower right corner. For a circle that ends at 30, 30
    // the dot starts at 34, 31.
    cell->workoutIndicator_->setFrame({circle.maxX() + 4, circle.maxY() + 1, kDotSide, kDotSide});
    cell->layer()->insertSublayerBelow(cell->workoutIndicator_, cell->circle());
    return cell;
}

// The day number is stored before setHasWorkout runs, because that call redraws the text from it.
// A workout flag set earlier is applied again, not cleared, so it stays in force on the new date
// until setHasWorkout changes it.
void MonthDayCellLayer::updateWithDate(const KQDate& date, int64_t dayOfMonth) {
    XJCalendarDayCell::updateWithDate(date, dayOfMonth);
    dayOfMonth_ = dayOfMonth;
    setHasWorkout(hasWorkout_);
    setupCircleBackground();
    // The comparison is strict: today's midnight itself is not in the future, while tomorrow's is.
    // Without a date cache no day counts as future.
    isFutureDay_ = dateCache() && date > dateCache()->startOfTodayMidnight();
}

void MonthDayCellLayer::setHasWorkout(bool hasWorkout) {
    hasWorkout_ = hasWorkout;
    workoutIndicator_->setHasWorkout(hasWorkout);
    // The number is white with or without a workout, so the dot alone marks the workout.
    setTextColor(UXColor::whiteColor());
    withoutActions([&] { updateDateTextForDayNumber(dayOfMonth_, textColor()); });
}

// The colour is set even while the circle is hidden, because pressToTransition only shows or hides
// it and relies on the colour being ready.
void MonthDayCellLayer::setupCircleBackground() {
    const bool today = representsToday();
    circle()->setHidden(!today);
    circle()->setBackgroundColor(today ? KVUIMetricColors::energyColors()->nonGradientTextColor() : darkGrey());
}

void MonthDayCellLayer::pressToTransition(bool pressed) {
    UXTransaction::begin();
    UXTransaction::setAnimationDuration(0.3);
    // Today's circle is left alone, otherwise lifting the finger would hide the mark for today.
    if (!representsToday()) circle()->setHidden(!pressed);
    UXTransaction::commit();
}

// Only x is blended; y and the size come from the full frame. With a full x of 100 and a narrow x
// of 140, a percent of 0.25 gives 110. The percent is not clamped, and both frames must have been
// set by the row's layout.
void MonthDayCellLayer::setPercentMinimized(double percent) {
    GRRect frame = fullFrame_;
    frame.origin.x = fullFrame_.x() + (narrowFrame_.x() - fullFrame_.x()) * percent;
    setFrame(frame);
    workoutIndicator_->setFrame({frame.width() + 4, frame.height() + 1, kDotSide, kDotSide});
}

// ---- the month title

std::shared_ptr<_FitnessMonthTitleLabel> _FitnessMonthTitleLabel::init() {
    auto label = std::shared_ptr<_FitnessMonthTitleLabel>(new _FitnessMonthTitleLabel());
    label->_initWithFrame({});
    label->setFont(UXFont::systemFontOfSizeWeight(22, UXFontWeight::Bold));
    label->setTextColor(UXColor::whiteColor());
    label->setTextAlignment(UXTextAlignment::Center);
    label->setHidden(true);
    return label;
}

void _FitnessMonthTitleLabel::setDate(const KQDate& date) {
    // Some languages write month names in lower case, so the text is capitalised by the rules of
    // the current locale.
    setText(KQCapitalizedStringWithLocale(XJLocalizedStringForDateWithTemplate(date, 1), *KQLocale::currentLocale()));
    // The row reads this label's size to centre the title and to work out how far down the dates
    // go, so the frame has to fit the new text at once.
    sizeToFit();
}

// ---- the row

std::shared_ptr<MonthWeekView> MonthWeekView::initWithDateCache(std::shared_ptr<XJDateCache> dateCache) {
    auto row = std::shared_ptr<MonthWeekView>(new MonthWeekView());
    // The base set-up runs on a finished object, so any virtual call it makes reaches the
    // overrides of this class.
    row->_initWithDateCache(std::move(dateCache));
    row->topBorderLineOnDrag_ = UXLayer::layer();
    row->topBorderLineOnDrag_->setBackgroundColor(UXColor::whiteColor());
    // The line stays invisible until animateWeekFinal raises its opacity with the pan.
    row->topBorderLineOnDrag_->setOpacity(0);
    row->layer()->addSublayer(row->topBorderLineOnDrag_);
    row->goalTextLabel_ = UXLabel::initWithFrame({});
    row->goalTextLabel_->setTextColor(UXColor::whiteColor());
    // layoutSubviews caps the label's width, so a long goal shrinks its font to fit instead of
    // being cut off.
    row->goalTextLabel_->setAdjustsFontSizeToFitWidth(true);
    row->addSubview(row->goalTextLabel_);
    row->goalPercentChangeTextLabel_ = UXLabel::initWithFrame({});
    row->goalPercentChangeTextLabel_->setFont(UXFont::systemFontOfSize(12));
    row->addSubview(row->goalPercentChangeTextLabel_);
    // The goal labels wait left of the row, out of sight, until the sideways pan slides them in.
    row->goalTextLabel_->setHidden(true);
    row->goalPercentChangeTextLabel_->setHidden(true);
    // These measures are read back through the getters in _yValueForCellAtIndex and
    // layoutSubviews, so a change here moves the dates, the title and the ring positions together.
    row->setLeadingMargin(kLeftMonthViewMargin);
    row->setDateTopMargin(kMonthDateTopMargin);
    row->setDateBottomMargin(kMonthDateTopMargin);
    row->setDateDiameter(kDayLabelDiameter);
    row->setMonthTitleTopMargin(25);
    row->setMonthTitleBottomMargin(2);
    row->setAdditionalSpacingPerRow(kMonthDateTopMargin + kLargeRingsDiameter);
    return row;
}

// cellAt casts to MonthDayCellLayer, so a factory that made another type would leave the row
// without workout dots or minimised positions.
XJCalendarWeekView::CellFactory MonthWeekView::cellClass() const {
    return [](const std::shared_ptr<XJDateCache>& cache) -> std::shared_ptr<XJCalendarDayCell> {
        return MonthDayCellLayer::initWithDateCache(cache);
    };
}

XJCalendarWeekView::MonthTitleFactory MonthWeekView::monthTitleClass() const {
    return []() -> std::shared_ptr<UXView> { return _FitnessMonthTitleLabel::init(); };
}

// Gives null for an index outside the row or a cell of another type, and the callers test for it.
// That lets them pass the index of the month's first day without checking it first.
std::shared_ptr<MonthDayCellLayer> MonthWeekView::cellAt(int64_t index) const {
    const auto& cells = dayCells();
    if (index < 0 || size_t(index) >= cells.size()) return nullptr;
    return std::dynamic_pointer_cast<MonthDayCellLayer>(cells[size_t(index)]);
}

std::string MonthWeekView::_roundedPercentString(double change) {
    // Away from zero to a whole percent; the slack keeps 10 % from becoming 11 % through float error.
    const double whole = std::ceil(std::fabs(change) * 100 - 1e-9);
    // The sign is put back after rounding and the value goes to the formatter as a fraction. A
    // change of 0.101 becomes 11 and is passed as 0.11; -0.034 becomes 4 and is passed as -0.04.
    return KQLocalizedPercentString(std::copysign(whole, change) / 100);
}

// Fills both goal labels and sizes them to their text. layoutSubviews and animateWeekFinal later
// take the widths and heights from those frames, so they are the only link between the text and
// its position.
void MonthWeekView::setEnergyGoalPreviousEnergyGoalFormattingManager(const std::shared_ptr<const XJQuantity>& goal,
                                                                     const std::shared_ptr<const XJQuantity>& previousGoal,
                                                                     const KVUIFormattingManager& formattingManager) {
    if (goal) {
        const std::string value = formattingManager.localizedStringWithActiveEnergy(goal);
        const std::string unit = formattingManager.localizedShortActiveEnergyUnitString();
        auto text = UXMutableAttributedString::initWithString(
            KQFormat(qy::detail::localizedAppString("CALORIE_GOAL_SIDEBAR_FORMAT"), value, unit), UXTextAttributes());
        // The number and its unit are found again inside the localised sentence, because their
        // order depends on the translation. An empty string is not searched for.
        if (auto range = value.empty() ? std::nullopt : text->rangeOfString(value))
            text->addAttributesRange(UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(13, UXFontWeight::Medium)), *range);
        if (auto range = unit.empty() ? std::nullopt : text->rangeOfString(unit))
            text->addAttributesRange(UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(12, UXFontWeight::Medium)), *range);
        goalTextLabel_->setAttributedText(text);
    } else {
        goalTextLabel_->setText(std::nullopt);
    }
    goalTextLabel_->sizeToFit();

    auto unit = formattingManager.unitManager() ? formattingManager.unitManager()->userActiveEnergyBurnedUnit() : nullptr;
    if (!unit) unit = XJUnit::kilocalorieUnit();
    auto inUserUnit = [&](const std::shared_ptr<const XJQuantity>& quantity) {
        // A missing or incompatible quantity counts as zero, which the test below treats as no
        // comparison. Rounding first means the change is worked out from whole units.
        return quantity && quantity->isCompatibleWithUnit(*unit) ? std::round(quantity->doubleValueForUnit(*unit)) : 0.0;
    };
    const double g = inUserUnit(goal), g0 = inUserUnit(previousGoal);
    // Also keeps the division below from dividing by zero when there is no earlier goal.
    if (g == 0 || g0 == 0) {
        goalPercentChangeTextLabel_->setText(std::nullopt);
        return;
    }
    // A goal of 550 after 500 gives 0.1, which is written as +10 % in the brisk colour.
    const double change = g / g0 - 1;
    const double whole = std::round(change * 100);
    UXColorRef color = UXColor::systemGrayColor();
    const char* format = "+%@";
    if (whole < 0) {
        color = KVUIMetricColors::energyColors()->nonGradientTextColor();
        // The formatted number carries its own minus sign, so only the other format adds a sign.
        format = "%@";
    } else if (whole > 0) {
        color = KVUIMetricColors::briskColors()->nonGradientTextColor();
    }
    goalPercentChangeTextLabel_->setTextColor(color);
    goalPercentChangeTextLabel_->setText(KQFormat(format, _roundedPercentString(change)));
    goalPercentChangeTextLabel_->sizeToFit();
}

// Returns the bottom of the day's date plus two points. The second argument has no effect on the
// result.
double MonthWeekView::heightForCellAtIndexOneTime(int64_t index, bool) const {
    return _yValueForCellAtIndex(index) + kDayLabelDiameter + 2;
}

// Places a cell by where the month starts. If it starts in the first column, all dates go under
// the title. If it starts later, the days before it stay on the top line and the rest move below
// the title and the earlier days' rings. With a start at index 3, cells 0 to 2 stay on top and 3
// to 6 move down. The title view is read before the case is known, so it must exist even in a row
// without a title.
double MonthWeekView::_yValueForCellAtIndex(int64_t index) const {
    const double top = dateTopMargin();
    const double title = monthTitleView()->frame().height() + monthTitleTopMargin() + monthTitleBottomMargin();
    const int64_t first = firstDayOfMonthCellIndex();
    if (first == 0) return top + title + dateTopMargin();
    if (first < 1 || first > index) return top;
    return top + title + kDayLabelDiameter + kLargeRingsDiameter + 3 * dateTopMargin();
}

void MonthWeekView::setMonthWeekStart(const KQDate& date) {
    // The base goes first, because the indexes below are read from the dates it gives the cells.
    XJCalendarWeekView::setMonthWeekStart(date);
    summaryIndexes_.clear();
    for (const auto& cell : dayCells()) summaryIndexes_.push_back(ActivityCacheIndexForDate(cell->date()));
    // Steps by calendar days, not by seconds, so a clock change does not shift the result. If the
    // calendar gives no date, the index falls back to the shown week itself.
    auto weekBefore = KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitDay, -XJDaysInAWeek, currentWeekStartDate());
    lastWeekCacheIndex_ = ActivityCacheIndexForDate(weekBefore.value_or(currentWeekStartDate()));
}

void MonthWeekView::layoutSubviews() {
    XJCalendarWeekView::layoutSubviews();
    // The cells, title and labels are somewhere between their two layouts during a pan; going on
    // would snap them back to the full one.
    if (animating_) return;
    withoutActions([&] {
        const double width = bounds().width();
        // The margin the minimised layout leaves on the left. It limits the goal labels' widths,
        // so they don't run into the days.
        const double minimizedMargin = scaledValueForSmallWidthBigWidth(*this, kFitWeekLeftMarginSmall + kFitWeekMinimizedLeftMarginSmall,
                                                                         kFitWeekLeftMarginLarge + kFitWeekMinimizedLeftMarginLarge);
        for (int64_t i = 0; i < XJDaysInAWeek; ++i) {
            auto cell = cellAt(i);
            if (!cell) continue;
            const double x = centerXForElementAtWidthPercent(*this, i, kDayLabelDiameter, 0);
            const double y = _yValueForCellAtIndex(i);
            const GRRect full(x, y, kDayLabelDiameter, kDayLabelDiameter);
            cell->setFrame(full);
            cell->setFullFrame(full);
            cell->setNarrowFrame(
                {centerXForElementAtWidthPercent(*this, i, kDayLabelDiameter, 1.0) - kDayLabelDiameter / 2, y, kDayLabelDiameter, kDayLabelDiameter});
        }
        if (containsMonthTitle()) {
            const auto& title = monthTitleView();
            const int64_t first = firstDayOfMonthCellIndex();
            const double column = (width - 2 * leadingMargin()) / XJDaysInAWeek;
            double y = dateTopMargin() + monthTitleTopMargin();
            // When days of the earlier month come first, the title drops below their dates and
            // rings. This has to match _yValueForCellAtIndex: in both cases the month's dates
            // start one title height, the bottom margin and one date margin below the title's top.
            if (first >= 1) y += 2 * dateTopMargin() + kDayLabelDiameter + kLargeRingsDiameter;
            const GRSize size = title->frame().size;
            // Centres the title on its column. With a width of 320, a leading margin of 20, first
            // at 3 and a title 60 wide, a column is 40 and x is 20 + 120 + 20 - 30 = 130.
            double x = qy::detail::roundToPixels(leadingMargin() + column * double(first) + column / 2 - size.width / 2);
            // A wide title over an outer column would stick out of the row, so it is moved back to
            // the margin. With the same margins, a title 100 wide over column 0 would start at -10
            // and is set to 20.
            if (x < 0) x = leadingMargin();
            if (x + size.width > width) x = width - size.width - leadingMargin();
            title->setFrame({x, y, size.width, size.height});
        }
        topBorderLineOnDrag_->setFrame({kLeftMinimizedMonthViewOffset, 0, width - 10, XJUIOnePixel()});
        const GRRect goal = goalTextLabel_->frame();
        const double goalWidth = std::min(goal.width(), minimizedMargin - kDayLabelDiameter);
        // The label's right edge lies exactly on the row's left edge, so it is just out of sight
        // and slides in from there.
        goalTextLabel_->setFrame({-goalWidth, 7, goalWidth, goal.height()});
        const GRRect percent = goalPercentChangeTextLabel_->frame();
        const double percentWidth = std::min(percent.width(), minimizedMargin - 25);
        goalPercentChangeTextLabel_->setFrame({-percentWidth, goalTextLabel_->frame().maxY(), percentWidth, percent.height()});
    });
}

void MonthWeekView::animateWeekFinal(double percent, bool final) {
    // Set before any frame changes, so a layout pass triggered by them can't undo the blend.
    animating_ = true;
    for (int64_t i = 0; i < XJDaysInAWeek; ++i)
        if (auto cell = cellAt(i)) cell->setPercentMinimized(percent);
    // The line stays faint: a full pan gives an opacity of about 0.17.
    topBorderLineOnDrag_->setOpacity(percent / 6);
    // The labels show as the pan brings them in; on the way out they hide only once the slide has taken them out of sight.
    if (percent > 0)
        for (const auto& label : {goalTextLabel_, goalPercentChangeTextLabel_}) label->setHidden(false);
    // The animation blocks may run after the row is gone, so they hold it weakly and do nothing
    // then.
    std::weak_ptr<MonthWeekView> weak = std::static_pointer_cast<MonthWeekView>(shared_from_this());
    UXView::animateWithDurationDelayOptions(kSnapBackAnimationTime, 0, static_cast<UXViewAnimationOptions>(uint64_t(kMinimizeOptions)),
                                            [weak, percent] {
                                                auto self = weak.lock();
                                                if (!self) return;
                                                for (const auto& label : {self->goalTextLabel_, self->goalPercentChangeTextLabel_}) {
                                                    GRRect frame = label->frame();
                                                    // At 0 the label lies fully left of the row, at 1 it
                                                    // starts at the minimised offset. With an offset of
                                                    // 8 and a width of 40, half way gives 0.5 * 48 - 40
                                                    // = -16.
                                                    frame.origin.x = percent * (kLeftMinimizedMonthViewOffset + frame.width()) - frame.width();
                                                    label->setFrame(frame);
                                                }
                                                if (!self->containsMonthTitle()) return;
                                                auto cell = self->cellAt(self->firstDayOfMonthCellIndex());
                                                if (!cell) return;
                                                GRRect title = self->monthTitleView()->frame();
                                                // The title follows the first day's cell, which
                                                // already has its blended frame from the loop above.
                                                title.origin.x = cell->frame().midX() - title.width() / 2;
                                                self->monthTitleView()->setFrame(title);
                                            },
                                            [weak](bool) {
                                                auto self = weak.lock();
                                                if (!self) return;
                                                // The position is checked when the animation ends,
                                                // so labels that a newer pan has brought back in
                                                // stay visible.
                                                for (const auto& label : {self->goalTextLabel_, self->goalPercentChangeTextLabel_})
                                                    if (label->frame().maxX() <= 0) label->setHidden(true);
                                            });
    if (final) animating_ = false;
}

void MonthWeekView::pressedOnCalendarDayCellDown(int64_t day, XJCalendarDayCell& cell, bool down) {
    // A future day gives no pressed look and no call to the delegate. Cells of another type are
    // not held back.
    if (auto* month = dynamic_cast<MonthDayCellLayer*>(&cell); month && month->isFutureDay()) return;
    cell.pressToTransition(down);
    if (auto listener = delegate()) listener->weekPressedOnDayDown(*this, day, down);
}

void MonthWeekView::selectedCalendarDay(XJCalendarDayCell& cell) {
    if (auto* month = dynamic_cast<MonthDayCellLayer*>(&cell); month && month->isFutureDay()) return;
    // The pressed circle is taken away before the delegate hears of the choice, so it does not
    // linger if the delegate changes the screen.
    cell.pressToTransition(false);
    if (auto listener = delegate()) listener->weekCellSelected(*this, cell);
}

void MonthWeekView::setHasWorkoutOnDayIndex(bool hasWorkout, int64_t index) {
    if (auto cell = cellAt(index)) cell->setHasWorkout(hasWorkout);
}
