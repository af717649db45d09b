/*
 * Builds and updates three table cells that show one day's move, exercise and stand figures on top
 * of a shared base. Each factory puts the cell into a shared pointer, runs _initWithDate and then
 * adds colour, texts, chart and icon, in an order that matters because observers need a shared
 * owner and the icon copies the key colour. Later setters write into labels, ring and chart, and
 * the text setters ask for a layout pass that works out positions for both reading directions. The
 * move cell also holds active and resting energy apart and sums them for its second row, with a
 * timer raising the resting part today.
 */
#include "fitness/history/ChartDetailCells.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/KQString+UnitFormatter.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ChartDetailCell)
KQ_REGISTER_CLASS(MoveChartDetailCell)
KQ_REGISTER_CLASS(ExerciseChartDetailCell)
KQ_REGISTER_CLASS(StandChartDetailCell)
KQ_REGISTER_METHOD(MoveChartDetailCell, "onTick:", [](MoveChartDetailCell& cell, const KQArray&) { cell.onTick(nullptr); })

using namespace qy::detail;
using UnitFormatter::attrStringWithValue;
using UnitFormatter::attrStringWithValueUnit;

namespace {

// Joined to a base key, so "STAND" becomes "STAND_WHEELCHAIR"; a key that takes the suffix needs
// both forms in the strings table.
constexpr const char* kWheelchairSuffix = "_WHEELCHAIR";

// Without a main bundle the text comes back empty, so callers can build labels without a check of
// their own.
std::string localized(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : "";
}

// Moves a view and keeps its size. Right-to-left callers work out x from the view's width, so
// sizeToFit has to run first.
void placeAt(UXView& view, double x, double y) {
    GRRect frame = view.frame();
    frame.origin = {x, y};
    view.setFrame(frame);
}

// A missing quantity counts as 0, so a goal line can still be built when the day has no reading.
double roundedValue(const XJQuantityRef& quantity, const XJUnit& unit) {
    return quantity ? std::round(quantity->doubleValueForUnit(unit)) : 0;
}

// The unit word goes by the current value alone.
std::string countedUnit(const std::string& base, double count) {
    // The comparison is exact, so pass a rounded count: 1.4 rounded to 1 picks "_ONE", while a raw
    // 1.4 would fall through to "_OTHER".
    return localized(base + (count == 0 ? "_ZERO" : count == 1 ? "_ONE" : "_OTHER"));
}

// The manager may supply another key for the base key; when it has none, the base key itself is
// looked up.
std::string energyKey(const KVUIFormattingManager& formattingManager, const std::string& base) {
    return localized(formattingManager.localizationKeyForEnergyBaseKey(base).value_or(base));
}

}  // namespace

// ---- base

void ChartDetailCell::_initWithDate(KQDate date) {
    // The date is stored before the subviews and observers exist, and the scroll flag is left for
    // the first layout pass. The cell must already belong to a shared pointer, because the
    // delegate and the observer are made from a weak reference to it.
    _initPlatter();
    date_ = date;
    setupSubviews();
    addNotificationObservers();
    shouldScrollToFirstPage_ = true;
}

// The token is the one kept by addNotificationObservers, so the registration ends with the cell.
ChartDetailCell::~ChartDetailCell() { KQNotificationCenter::defaultCenter().removeObserver(foregroundObserver_); }

void ChartDetailCell::addNotificationObservers() {
    // The centre is handed a weak reference, so the registration does not keep the cell alive.
    foregroundObserver_ = KQNotificationCenter::defaultCenter().addObserver<ChartDetailCell>(
        kq::weakSelf(this), UXApplicationWillEnterForegroundNotification, nullptr, nullptr,
        [](ChartDetailCell& cell, const KQNotification& notification) { cell.appWillEnterForeground(notification); });
}

void ChartDetailCell::setupSubviews() {
    scrollview_ = UXScrollView::initWithFrame({});
    scrollview_->setPagingEnabled(true);
    // Locking the weak reference needs a live shared owner, which is why this cannot run from a
    // constructor.
    scrollview_->setDelegate(std::static_pointer_cast<UXScrollViewDelegate>(kq::weakSelf(this).lock()));
    addSubview(scrollview_);
    pageControl_ = UXPageControl::initWithFrame({});
    pageControl_->setNumberOfPages(2);
    addSubview(pageControl_);
    title_ = UXLabel::initWithFrame({});
    title_->setFont(UXFont::systemFontOfSize(22));
    addSubview(title_);
    value_ = UXLabel::initWithFrame({});
    value_->setTextColor(UXColor::whiteColor());
    value_->setFont(UXFont::systemFontOfSize(22));
    addSubview(value_);
    // The rows are created once and then reused: setTitleInitialKeys hides or refills them and
    // does not add or remove views.
    rowLabels_.reserve(kRowCount);
    for (size_t i = 0; i < kRowCount; ++i) {
        rowLabels_.push_back(_PairedLabels::init());
        scrollview_->addSubview(rowLabels_.back());
    }
}

// A subclass keeps its own typed chart_ and passes the same object here, so the base can lay it
// out as a plain view.
void ChartDetailCell::addChart(std::shared_ptr<UXView> chart) {
    chart_ = std::move(chart);
    scrollview_->addSubview(chart_);
}

// Starts the scale label at zero, for example "0" followed by the unit; _showChartMaximum replaces
// the text once there is a positive maximum.
void ChartDetailCell::addChartLabelWithUnit(const std::string& unit) {
    chartLabel_ = UXLabel::initWithFrame({});
    chartLabel_->setText(KQFormat("%@ %@", KVUIFormattingManager::stringWithNumberDecimalPrecision(0, 1), unit));
    chartLabel_->setFont(UXFont::systemFontOfSize(11));
    chartLabel_->setTextColor(UXColor::colorWithWhiteAlpha(1, 0.2));
    chartLabel_->sizeToFit();
    scrollview_->addSubview(chartLabel_);
}

void ChartDetailCell::addIconImage(const std::vector<UXColorRef>& colors, const std::string& imageName) {
    auto image = UXImage::imageNamedInBundleScale(imageName, nullptr, UXScreen::mainScreen()->scale());
    imageView_ = UXImageView::initWithImage(image ? UXImage::imageWithRenderingMode(image, 2) : nullptr);
    // The tint is copied at this moment, so setKeyColor has to come first; a later key colour does
    // not reach the glyph.
    imageView_->setTintColor(keyColor_);
    auto group = XJRingGroupController::initWithNumberOfRings(1);
    group->setGroupDiameter(38);
    group->setThickness(6);
    // No ring is drawn until setPercentageOfRingIcon supplies a fraction.
    group->setPercentageOfRingAtIndexAnimated(XJRingPercentageValueNoRing, 0, false);
    // The first colour is the top and the last the bottom, so a single entry serves as both; an
    // empty list leaves the group's own colours.
    if (!colors.empty()) group->setTopColorBottomColorOfRingAtIndex(colors.front(), colors.back(), 0);
    ringIconView_ = XJRingsView::initWithRingGroupsNumberOfRingsPerGroup({group}, 1);
    ringIconView_->setPaused(true);
    addSubview(ringIconView_);
    // Added after the ring so that the glyph lies on top of it.
    addSubview(imageView_);
}

void ChartDetailCell::setPercentageOfRingIcon(double fraction) {
    // Percentages may be set on a cell that has no icon; they are dropped, not remembered.
    if (!ringIconView_) return;
    ringIconView_->ringGroups().front()->setPercentageOfRingAtIndexAnimated(fraction, 0, false);
    // The ring view was paused when it was made, so the new fraction is followed by an explicit
    // request to redraw.
    ringIconView_->setNeedsDisplay();
}

void ChartDetailCell::setKeyColor(UXColorRef color) {
    keyColor_ = std::move(color);
    title_->setTextColor(keyColor_);
    pageControl_->setCurrentPageIndicatorTintColor(keyColor_);
}

void ChartDetailCell::setTitleInitialKeys(const std::string& title, const std::vector<std::string>& keys) {
    title_->setText(title);
    // A day without a summary says it has no value, as its rows do, until one comes.
    value_->setAttributedText(attrStringWithValue("-"));
    // With two keys, rows 0 and 1 are shown and row 2 is hidden. Keys beyond the number of rows
    // are ignored.
    for (size_t i = 0; i < rowLabels_.size(); ++i) {
        const auto& row = rowLabels_[i];
        row->setHidden(i >= keys.size());
        if (i >= keys.size()) continue;
        row->keyLabel()->setText(keys[i]);
        row->valueLabel()->setAttributedText(attrStringWithValue("-"));
    }
}

void ChartDetailCell::setTitleForValueRow(const std::string& title, size_t row) {
    // A row index past the end is ignored, so a caller cannot write outside the fixed rows.
    if (row >= rowLabels_.size()) return;
    rowLabels_[row]->keyLabel()->setText(title);
    setNeedsLayout();
}

void ChartDetailCell::setSubtitle(UXAttributedStringRef subtitle) {
    value_->setAttributedText(std::move(subtitle));
    // The new text can change the label's width, and right to left its x position depends on that
    // width.
    setNeedsLayout();
}

// Hidden rows accept text too; visibility is decided in setTitleInitialKeys alone.
void ChartDetailCell::setValueTextForRow(UXAttributedStringRef text, size_t row) {
    if (row >= rowLabels_.size()) return;
    rowLabels_[row]->valueLabel()->setAttributedText(std::move(text));
    rowLabels_[row]->valueLabel()->sizeToFit();
    setNeedsLayout();
}

// The height is fixed, so hiding a row or lacking a chart label does not change the table's row
// height.
GRSize ChartDetailCell::sizeThatFits(GRSize size) const { return {size.width, 220}; }

void ChartDetailCell::layoutSubviews() {
    PlatterTableViewCell::layoutSubviews();
    const double width = bounds().size.width, height = bounds().size.height;
    const bool rtl = KVUILocaleIsRightToLeft();
    const double margin = kMarginInDayViewPlatter;
    scrollview_->setFrame({{0, 0}, {width, height}});
    // Two page widths side by side; _scrollToFirstPage and _updatePageControl both take half of
    // this width as the page boundary.
    scrollview_->setContentSize({2 * width, height});

    title_->sizeToFit();
    placeAt(*title_, rtl ? width - title_->frame().size.width - margin : margin, kTopMarginPlatter);
    value_->sizeToFit();
    // Subtracting the label's own height pins its bottom 23 points below the title, whatever the
    // font height: a title ending at 40 gives a bottom of 63.
    placeAt(*value_, rtl ? width - value_->frame().size.width - margin : margin,
            title_->frame().maxY() + 23 - value_->frame().size.height);
    const double goalBottom = value_->frame().maxY();

    if (ringIconView_) {
        // The ring sits 16 points from the trailing edge: in a 320 point cell x is 320 - 38 - 16 =
        // 266, and right to left it is 16.
        const double ringX = roundToPixels(rtl ? 16 : width - 38 - 16), ringY = roundToPixels(9);
        ringIconView_->setFrame({{ringX, ringY}, {38, 38}});
        // Half the ring less half the glyph, 19 - 6.25, centres the 12.5 point glyph in the 38
        // point ring.
        imageView_->setFrame({{roundToPixels(ringX + 19 - 6.25), roundToPixels(ringY + 19 - 6.25)}, {12.5, 12.5}});
    }

    const double bar = valueForSmallWidthMediumWidthLargeWidth(*this, 2.0, 2.5, double(2.9f));
    // A bar of 2.0 gives 3 x 96 + 12 = 300 points, and in a 320 point cell that leaves a side
    // margin of 10.
    const double chartWidth = (bar + 1) * 96 + 6 + 6;
    const double side = (width - chartWidth) * 0.5;
    // Right to left the chart moves one page width over, into the half of the content that
    // _scrollToFirstPage shows there.
    if (chart_) chart_->setFrame({{rtl ? width + side : roundToPixels(side), goalBottom + 10}, {chartWidth, kChartHeight}});
    if (chartLabel_) {
        chartLabel_->sizeToFit();
        const double y = (chart_ ? chart_->frame().origin.y : goalBottom + 10) + 5;
        // The label stays 6 points inside the chart's leading edge. Right to left that edge is at
        // 2 * width - side, so the label's own width is taken off as well.
        placeAt(*chartLabel_, rtl ? 2 * width - chartLabel_->frame().size.width - side - 6 : 6 + side, y);
    }

    // 132 points over 3 rows gives 44 each, so the third row starts 88 points below the goal line.
    const double rowHeight = kChartHeight / double(kRowCount);
    for (size_t k = 0; k < rowLabels_.size(); ++k)
        rowLabels_[k]->setFrame({{0, roundToPixels(goalBottom + double(k) * rowHeight)}, {width, rowHeight}});
    pageControl_->setFrame({{width * 0.5 - 10, goalBottom + kChartHeight + 10}, {20, 20}});

    // This waits for layout because the right-to-left offset is half the content width, which is
    // set above. Clearing the flag keeps later passes from pulling the user back to the first
    // page.
    if (shouldScrollToFirstPage_) {
        shouldScrollToFirstPage_ = false;
        _scrollToFirstPage();
    }
}

// The dot changes when the scroll has come to rest, not while the finger is still dragging.
void ChartDetailCell::scrollViewDidEndDecelerating(UXView&) { _updatePageControl(); }

void ChartDetailCell::appWillEnterForeground(const KQNotification&) { _updatePageControl(); }

void ChartDetailCell::_scrollToFirstPage() {
    // The chart is the first page in both directions: right to left it is the content's right half.
    scrollview_->setContentOffset({KVUILocaleIsRightToLeft() ? scrollview_->contentSize().width * 0.5 : 0, 0});
    _updatePageControl();
}

void ChartDetailCell::_updatePageControl() {
    // At a width of 320 the content is 640 wide, so offset 320 gives 1 and offset 0 gives 0. Right
    // to left the result is flipped, which makes the chart dot 0 in both directions.
    int64_t page = scrollview_->contentOffset().x >= scrollview_->contentSize().width * 0.5 ? 1 : 0;
    pageControl_->setCurrentPage(KVUILocaleIsRightToLeft() ? 1 - page : page);
}

void ChartDetailCell::_showChartMaximum(double maximum, const KVUIFormattingManager& formattingManager, const std::string& unit) {
    // With no positive maximum the label keeps the text it has; a cell without a chart label, such
    // as the stand cell, is left alone.
    if (maximum <= 0 || !chartLabel_) return;
    chartLabel_->setText(KQFormat("%@%@", formattingManager.localizedStringWithEnergyInCaloriesEnergyTypeUnitStyle(maximum, 1, 0), unit));
    chartLabel_->sizeToFit();
}

// ---- move

std::shared_ptr<MoveChartDetailCell> MoveChartDetailCell::initWithDateFormattingManager(
    KQDate date, std::shared_ptr<KVUIFormattingManager> formattingManager) {
    auto cell = std::shared_ptr<MoveChartDetailCell>(new MoveChartDetailCell());
    cell->_initWithDate(date);
    cell->formattingManager_ = std::move(formattingManager);
    // The manager is dereferenced straight away and again by later setters, so it must not be
    // null.
    const auto& manager = *cell->formattingManager_;
    auto colors = KVUIMetricColors::energyColors();
    // Comes before addIconImage, which copies the key colour into the glyph's tint.
    cell->setKeyColor(colors->nonGradientTextColor());
    // Two keys, so row 0 is active energy and row 1 the total; the setters below write to these
    // indexes.
    cell->setTitleInitialKeys(localized("MOVE"), {energyKey(manager, "ACTIVE_ENERGY"), energyKey(manager, "TOTAL_ENERGY")});
    cell->addChartLabelWithUnit(manager.localizedShortActiveEnergyUnitString());
    cell->chart_ = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(date, colors, XJUnit::kilocalorieUnit());
    cell->addChart(cell->chart_);
    cell->addIconImage({colors->gradientDarkColor(), colors->gradientLightColor()}, "arrow_move_lg");
    cell->timeChangeObserver_ = KQNotificationCenter::defaultCenter().addObserver<MoveChartDetailCell>(
        kq::weakSelf(cell.get()), KQSignificantTimeChangeNotification, nullptr, nullptr,
        [](MoveChartDetailCell& self, const KQNotification& notification) { self._significantTimeChange(notification); });
    return cell;
}

MoveChartDetailCell::~MoveChartDetailCell() {
    // The base destructor removes its own foreground token; this one covers the token and the
    // timer that belong to the move cell.
    KQNotificationCenter::defaultCenter().removeObserver(timeChangeObserver_);
    invalidateBMRTimer();
}

void MoveChartDetailCell::setActiveEnergyGoalEnergyPercent(XJQuantityRef energy, const XJQuantityRef& goal, double percent) {
    activeEnergy_ = std::move(energy);
    const auto unit = formattingManager_->unitManager()->userActiveEnergyBurnedUnit();
    // Rounding down keeps the goal from looking met too early: 399.8 of 400 reads 399. A missing
    // quantity reads 0.
    auto floorOf = [&](const XJQuantityRef& q) { return q ? std::floor(q->doubleValueForUnit(*unit)) : 0; };
    setSubtitle(UnitFormatter::goalProgressAttrStringWithCurrentValueGoalValueUnitString(
        floorOf(activeEnergy_), floorOf(goal), formattingManager_->localizedLongActiveEnergyUnitString()));
    setPercentageOfRingIcon(percent);
    setValueTextForRow(attrStringWithValue(formattingManager_->localizedStringWithActiveEnergy(activeEnergy_)), 0);
    // Until resting energy is known the total row stays at "-" and does not pass active energy off
    // as the total.
    if (basalEnergy_) _updateTotalEnergy();
}

void MoveChartDetailCell::setBmrkCalPerSecond(std::optional<double> rate) {
    bmrkCalPerSecond_ = rate;
    auto calendar = KQGregorianCalendar::currentCalendar();
    if (calendar->isDateInToday(date())) {
        // The old timer has to go first, because the next call overwrites bmrTimer_ without
        // stopping what it held.
        invalidateBMRTimer();
        _createTimerAndSetBasalEnergyIfToday();
        return;
    }
    const KQDate start = calendar->startOfDayForDate(date());
    // Measuring from one midnight to the next follows the real length of the day: at 0.02 a
    // second, 24 hours give 1728 and a 23 hour day 1656. If the calendar gives no date, 86400
    // seconds are used.
    const KQDate next = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start.dateByAddingTimeInterval(86400));
    setBasalEnergy(XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(),
                                                           rate.value_or(0) * next.timeIntervalSinceDate(start)));
}

// Despite its name this does not test the date; both callers check for today and drop any running
// timer beforehand.
void MoveChartDetailCell::_createTimerAndSetBasalEnergyIfToday() {
    auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate now = KQDate::now();
    // Resting energy so far is the time since midnight by the clock: at 06:30:00 that is 23400
    // seconds, so a rate of 0.02 gives 468 kilocalories.
    const double seconds = double(calendar->component(KQCalendarUnitHour, now) * 3600 +
                                  calendar->component(KQCalendarUnitMinute, now) * 60 + calendar->component(KQCalendarUnitSecond, now));
    const double rate = bmrkCalPerSecond_.value_or(0);
    setBasalEnergy(XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), rate * seconds));
    // No rate, no ticks: a 1 / 0 interval would fire without end.
    if (rate <= 0) return;
    auto target = _WeakTimerTarget::init();
    target->setTarget(kq::weakSelf(this).lock());
    // The interval is the time one kilocalorie takes, 50 seconds at a rate of 0.02, matching the 1
    // that onTick adds. The callback captures the target object and not a shared pointer to the
    // cell.
    bmrTimer_ = KQTimer::scheduledTimer(1 / rate, true, [target](const KQTimerRef& timer) { target->onTick(timer); });
}

void MoveChartDetailCell::onTick(const KQTimerRef&) {
    // Builds on the stored value, not on the clock, so delayed ticks are made up for when
    // _createTimerAndSetBasalEnergyIfToday starts again.
    const double kilocalories = basalEnergy_ ? basalEnergy_->doubleValueForUnit(*XJUnit::kilocalorieUnit()) : 0;
    setBasalEnergy(XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kilocalories + 1));
}

void MoveChartDetailCell::setBasalEnergy(XJQuantityRef energy) {
    basalEnergy_ = std::move(energy);
    _updateTotalEnergy();
}

void MoveChartDetailCell::invalidateBMRTimer() {
    if (!bmrTimer_) return;
    bmrTimer_->invalidate();
    // Cleared as well as stopped, because _significantTimeChange takes a non-null timer to mean
    // that the cell is counting.
    bmrTimer_.reset();
}

void MoveChartDetailCell::_significantTimeChange(const KQNotification&) {
    // A cell that is not counting has nothing to correct.
    if (!bmrTimer_) return;
    invalidateBMRTimer();
    // Starting again works out the energy from the new clock time. If the cell's day is no longer
    // today, counting ends and the last value stays.
    if (KQGregorianCalendar::currentCalendar()->isDateInToday(date())) _createTimerAndSetBasalEnergyIfToday();
}

void MoveChartDetailCell::_updateTotalEnergy() {
    const auto kcal = XJUnit::kilocalorieUnit();
    // Both parts are read in kilocalories so they can be added, and a missing one counts as 0: 300
    // active and 468 resting give 768. The formatter receives the sum as a quantity.
    double total = (activeEnergy_ ? activeEnergy_->doubleValueForUnit(*kcal) : 0) +
                   (basalEnergy_ ? basalEnergy_->doubleValueForUnit(*kcal) : 0);
    setValueTextForRow(
        attrStringWithValue(formattingManager_->localizedStringWithActiveEnergy(XJQuantity::quantityWithUnitDoubleValue(kcal, total))), 1);
}

void MoveChartDetailCell::setChartDataWorkouts(const QYQuantityInfoArray& data, const QYWorkoutInfoArray& workouts) {
    // Updating the chart also returns the largest value, which then goes into the scale label.
    _showChartMaximum(chart_->updateGraphDataWorkouts(data, workouts), *formattingManager_,
                      formattingManager_->localizedShortActiveEnergyUnitString());
}

// ---- exercise

std::shared_ptr<ExerciseChartDetailCell> ExerciseChartDetailCell::initWithDateFormattingManager(
    KQDate date, const std::shared_ptr<KVUIFormattingManager>&) {
    auto cell = std::shared_ptr<ExerciseChartDetailCell>(new ExerciseChartDetailCell());
    cell->_initWithDate(date);
    auto colors = KVUIMetricColors::briskColors();
    cell->setKeyColor(colors->nonGradientTextColor());
    cell->setTitleInitialKeys(localized("EXERCISE"), {localized("BRISK_MINUTES"), localized("TOTAL_ACTIVE_TIME")});
    cell->addChartLabelWithUnit(localized("MIN"));
    cell->chart_ = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(date, colors, XJUnit::minuteUnit());
    cell->addChart(cell->chart_);
    cell->addIconImage({colors->gradientDarkColor(), colors->gradientLightColor()}, "arrow_exercise_lg");
    return cell;
}

void ExerciseChartDetailCell::setBriskMinutesGoalPercent(const XJQuantityRef& minutes, const XJQuantityRef& goal, double percent) {
    const auto unit = XJUnit::minuteUnit();
    // Rounded once and reused, so the goal line, the unit word and row 0 agree: 29.6 shows as 30
    // in each. The ring takes the unrounded percent.
    const double current = roundedValue(minutes, *unit);
    setSubtitle(UnitFormatter::goalProgressAttrStringWithCurrentValueGoalValueUnitString(current, roundedValue(goal, *unit),
                                                                                         countedUnit("MINUTES", current)));
    setPercentageOfRingIcon(percent);
    setValueTextForRow(attrStringWithValueUnit(KVUIFormattingManager::stringWithNumberDecimalPrecision(current, 1), localized("MIN")), 0);
}

void ExerciseChartDetailCell::setActiveMinutes(int64_t minutes) {
    setValueTextForRow(UnitFormatter::timeIntervalHourMinuteFormatter(double(minutes)), 1);
}

void ExerciseChartDetailCell::setChartDataWorkoutsFormattingManager(const QYQuantityInfoArray& data, const QYWorkoutInfoArray& workouts,
                                                                    const KVUIFormattingManager& formattingManager) {
    _showChartMaximum(chart_->updateGraphDataWorkouts(data, workouts), formattingManager, localized("MIN"));
}

// ---- stand

std::shared_ptr<StandChartDetailCell> StandChartDetailCell::initWithDateWheelchairUserFormattingManager(
    KQDate date, bool wheelchairUser, const std::shared_ptr<KVUIFormattingManager>&) {
    auto cell = std::shared_ptr<StandChartDetailCell>(new StandChartDetailCell());
    cell->_initWithDate(date);
    auto colors = KVUIMetricColors::sedentaryColors();
    cell->setKeyColor(colors->nonGradientTextColor());
    cell->chart_ = ActivityActiveHoursChart::initWithStartDate(date);
    cell->addChart(cell->chart_);
    cell->addIconImage({colors->gradientDarkColor(), colors->gradientLightColor()}, "arrow_stand_lg");
    // Sets the title and row keys, which the other factories do directly, so that a later change
    // of the flag takes the same path.
    cell->setWheelchairUser(wheelchairUser);
    return cell;
}

std::shared_ptr<StandChartDetailCell> StandChartDetailCell::initWithDateFormattingManager(
    KQDate date, const std::shared_ptr<KVUIFormattingManager>& formattingManager) {
    return initWithDateWheelchairUserFormattingManager(date, false, formattingManager);
}

void StandChartDetailCell::setWheelchairUser(bool wheelchairUser) {
    const std::string suffix = wheelchairUser ? kWheelchairSuffix : "";
    // The idle key has no wheelchair form, so it stays the same for both settings.
    setTitleInitialKeys(localized("STAND" + suffix), {localized("HOURS_STOOD" + suffix), localized("IDLE_HOURS")});
}

void StandChartDetailCell::setActiveGoalPercent(const XJQuantityRef& hours, const XJQuantityRef& goal, double percent) {
    const auto unit = XJUnit::countUnit();
    // One rounded count feeds the goal line, the choice of unit word and row 0, so the three
    // cannot disagree.
    const double current = roundedValue(hours, *unit);
    setSubtitle(UnitFormatter::goalProgressAttrStringWithCurrentValueGoalValueUnitString(current, roundedValue(goal, *unit),
                                                                                         countedUnit("HOURS", current)));
    setPercentageOfRingIcon(percent);
    setValueTextForRow(attrStringWithValue(KVUIFormattingManager::stringWithNumberDecimalPrecision(current, 1)), 0);
}

void StandChartDetailCell::setTotalIdleHoursChartData(double idleHours, const QYStandHourInfoArray& samples) {
    setValueTextForRow(attrStringWithValue(KVUIFormattingManager::stringWithNumberDecimalPrecision(idleHours, 1)), 1);
    chart_->updateWithActiveHours(samples);
}

void StandChartDetailCell::layoutSubviews() {
    // The base sets the chart's frame afresh on each pass, so the widening below starts from the
    // same width and does not add up.
    ChartDetailCell::layoutSubviews();
    if (KVUILocaleIsRightToLeft()) return;
    // Out to the mirrored margin, plus the 6 points the active-hours chart keeps for itself.
    GRRect frame = chart_->frame();
    // In a 320 point cell with the chart at x = 10 the width becomes 320 - 20 + 6 = 306, where the
    // base had given it 300.
    frame.size.width = bounds().size.width - 2 * frame.origin.x + 6;
    chart_->setFrame(frame);
}
