/*
 * Builds and lays out the day screen's table cells: the rings, the workouts title, the workout
 * rows and the steps and distance block. Static init functions create the subviews, setters put
 * formatted text or ring values into them, and layoutSubviews places them by hand, with separate
 * handling for right-to-left locales. Labels are sized when their text is set and layout mostly
 * reads those sizes back, so a text change has to be followed by sizeToFit. The platter cells
 * share _initPlatter and a top divider, while the workout row stands apart and fetches its icon
 * through a completion callback.
 */
#include "fitness/history/ActivityDayViewCells.h"

#include <cmath>
#include <vector>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/KQString+UnitFormatter.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQCalendarDayNotification.h"
#include "platform/stores/health/XJLogs.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PlatterTableViewCell)
KQ_REGISTER_CLASS(ActivityThreeRingCell)
KQ_REGISTER_CLASS(WorkoutTitleCell)
KQ_REGISTER_CLASS(WorkoutDetailRowValues)
KQ_REGISTER_CLASS(WorkoutDetailRowCell)
KQ_REGISTER_CLASS(StepsDistanceCell)

using namespace qy::detail;

namespace {

std::string localizedString(const std::string& key, const std::string& table) {
    auto bundle = KQBundle::mainBundle();
    // Without a main bundle the key itself is shown, so the label is never left without text.
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}

std::shared_ptr<UXView> lineView(double white) {
    auto line = UXView::initWithFrame({});
    line->setBackgroundColor(UXColor::colorWithWhiteAlpha(static_cast<float>(white), 1));
    return line;
}

std::shared_ptr<UXLabel> platterLabel(UXColorRef color, std::optional<std::string> text, bool shrinks) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(UXFont::systemFontOfSize(22));
    label->setTextColor(std::move(color));
    label->setText(std::move(text));
    label->setAdjustsFontSizeToFitWidth(shrinks);
    // Comes last because it measures the font and text set above. Layout relies on the resulting
    // frame.
    label->sizeToFit();
    return label;
}

std::shared_ptr<UXLabel> titleLabel(const std::string& text) { return platterLabel(UXColor::systemGrayColor(), text, false); }
// The dash stands until the first value arrives. It also gives the label a height, which the rows
// below it are placed from.
std::shared_ptr<UXLabel> valueLabel() { return platterLabel(UXColor::whiteColor(), "-", true); }

// A count as a whole number, halves away from zero; none counts 0.
std::string countText(const XJQuantityRef& count) {
    // Rounding here leaves the formatter no fraction to round by its own rule: 1234.5 reaches it
    // as 1235.
    double value = count ? std::round(count->doubleValueForUnit(*XJUnit::countUnit())) : 0;
    return StepsDistanceCell::_countNumberFormatter()->stringFromNumber(KQDecimalNumber::fromDouble(value)).value_or("0");
}

// Moves the view and keeps its size, so the view has to be sized beforehand.
void placeAt(UXView& view, double x, double y) {
    GRRect frame = view.frame();
    frame.origin = {x, y};
    view.setFrame(frame);
}

}  // namespace

// ---- platter

std::shared_ptr<PlatterTableViewCell> PlatterTableViewCell::init() {
    auto cell = std::shared_ptr<PlatterTableViewCell>(new PlatterTableViewCell());
    cell->_initPlatter();
    return cell;
}

// Has to run before anything else in a platter cell's init, since layoutSubviews and topDivider()
// rely on the divider it creates.
void PlatterTableViewCell::_initPlatter() {
    _initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
    topDivider_ = lineView(0.3);
    addSubview(topDivider_);
    setBackgroundColor(UXColor::clearColor());
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
}

void PlatterTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    double width = bounds().size.width;
    // In both directions the line is inset by the margin at the leading edge and reaches the
    // trailing edge.
    if (KVUILocaleIsRightToLeft())
        topDivider_->setFrame({{0, 0}, {width - kMarginInDayViewPlatter, onePixel()}});
    else
        topDivider_->setFrame({{kMarginInDayViewPlatter, 0}, {width, onePixel()}});
}

// ---- three rings

std::shared_ptr<ActivityThreeRingCell> ActivityThreeRingCell::initWithDate(KQDate date) {
    auto cell = std::shared_ptr<ActivityThreeRingCell>(new ActivityThreeRingCell());
    cell->_initPlatter();
    cell->dateLabel_ = UXLabel::initWithFrame({});
    cell->dateLabel_->setTextAlignment(UXTextAlignment::Center);
    cell->dateLabel_->setTextColor(UXColor::whiteColor());
    cell->dateLabel_->setFont(UXFont::systemFontOfSize(18));
    cell->addSubview(cell->dateLabel_);
    cell->ringsView_ = XJRingsView::ringsViewConfiguredForThreeRingsOnCompanion();
    cell->addSubview(cell->ringsView_);
    // Relies on the configured view having at least one ring group. The diameter set here is read
    // back by sizeThatFits and layoutSubviews, so it drives the cell's height as well as the
    // rings' frame.
    const auto& group = cell->ringsView_->ringGroups().front();
    group->setGroupDiameter(scaledValueForSmallWidthBigWidth(*cell, 251, 952.0 / 3));
    group->setThickness(scaledValueForSmallWidthBigWidth(*cell, 27, 104.0 / 3));
    // Move, exercise and stand from the outside in, each in its metric's colours, so a day with no
    // activity still shows its three empty tracks.
    const auto colors = std::vector{KVUIMetricColors::energyColors(), KVUIMetricColors::briskColors(), KVUIMetricColors::sedentaryColors()};
    for (int64_t ring = 0; ring < 3; ++ring)
        group->setTopColorBottomColorOfRingAtIndex(colors[size_t(ring)]->gradientDarkColor(), colors[size_t(ring)]->gradientLightColor(), ring);
    // Must come before the title update, which builds its text from date_.
    cell->date_ = date;
    cell->updateDateTitleTextWithCurrentDate();
    // This cell shows no divider, but the object stays alive in its member, so the inherited
    // layoutSubviews can still set its frame.
    cell->topDivider()->removeFromSuperview();
    // The observer is registered through a weak reference, so the registration doesn't keep the
    // cell alive. The token is kept for the destructor.
    cell->dayObserver_ = KQNotificationCenter::defaultCenter().addObserver<ActivityThreeRingCell>(
        kq::weakSelf(cell.get()), KQCalendarDayChangedNotification, nullptr, nullptr,
        [](ActivityThreeRingCell& self, const KQNotification& notification) { self._todayChanged(notification); });
    return cell;
}

ActivityThreeRingCell::~ActivityThreeRingCell() { KQNotificationCenter::defaultCenter().removeObserver(dayObserver_); }

void ActivityThreeRingCell::updateDateTitleTextWithCurrentDate() {
    dateLabel_->setText(KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(date_));
}

// date_ itself doesn't move when the day changes. The title is built from it again, and a layout
// is requested because the label's frame depends on its measured height and baseline.
void ActivityThreeRingCell::_todayChanged(const KQNotification&) {
    updateDateTitleTextWithCurrentDate();
    setNeedsLayout();
}

// A missing summary counts as zero progress on all three rings. A delay of zero or less sets the
// rings at once without animation; a positive one animates them later.
void ActivityThreeRingCell::setActivitySummaryDataWithDelay(const XJActivitySummaryRef& summary, double delay) {
    energyPercentage_ = summary ? summary->_activeEnergyCompletionPercentage() : 0;
    briskPercentage_ = summary ? summary->_exerciseTimeCompletionPercentage() : 0;
    activeHoursPercentage_ = summary ? summary->_standHoursCompletionPercentage() : 0;
    if (delay > 0) {
        auto cell = kq::weakSelf(this).lock();
        // The block holds a strong reference, so the cell lives until it has run. It reads the
        // percentages when it fires, not when it is queued: after a call with 0.4 and a one-second
        // delay, then one with 0.8 and no delay, the rings go to 0.8 at once and the late block
        // also sets 0.8.
        KQQueue::main()->after(delay, [cell] { cell->setRingsToCurrentValuesAnimated(true); });
    } else {
        setRingsToCurrentValuesAnimated(false);
    }
}

void ActivityThreeRingCell::setRingsToCurrentValuesAnimated(bool animated) {
    // Ring values are health data: kept out of the public log.
    KQLogDefault(XJLogActivity(),
                 "[3RV] Set rings for date %{public}@ ring group %{public}@ to current value animated: %{private}f "
                 "%{private}f %{private}f %{public}d",
                 date_, ringsView_->ringGroups().front(), energyPercentage_, briskPercentage_, activeHoursPercentage_,
                 int(animated));
    ringsView_->setActiveEnergyPercentageAnimated(energyPercentage_, animated);
    ringsView_->setBriskPercentageAnimated(briskPercentage_, animated);
    ringsView_->setMovingHoursPercentageAnimated(activeHoursPercentage_, animated);
}

// Clears what is drawn but leaves the stored percentages alone, so a later
// setRingsToCurrentValuesAnimated(true) can animate from empty to the last known values.
void ActivityThreeRingCell::setRingsToZero() {
    ringsView_->setActiveEnergyPercentageAnimated(0, false);
    ringsView_->setBriskPercentageAnimated(0, false);
    ringsView_->setMovingHoursPercentageAnimated(0, false);
}

GRSize ActivityThreeRingCell::sizeThatFits(GRSize size) const {
    double diameter = ringsView_->ringGroups().front()->groupDiameter();
    // Rings, the space above them and the space below. With the small-width values this is 251 +
    // 52.5 + 23.5 = 327; with the big-width ones it is 317.33 + 52.5 + 26.67 = 396.5. The 52.5
    // must match the rings' top in layoutSubviews.
    return {size.width, diameter + 52.5 + scaledValueForSmallWidthBigWidth(*this, 23.5, 80.0 / 3)};
}

void ActivityThreeRingCell::layoutSubviews() {
    PlatterTableViewCell::layoutSubviews();
    const double width = bounds().size.width;
    const double diameter = ringsView_->ringGroups().front()->groupDiameter();
    const double height = dateLabel_->sizeThatFits({width, HUGE_VAL}).height;
    // The baseline depends on the label's size: size it before aligning.
    dateLabel_->setFrame({{0, 0}, {width, height}});
    const double fromBottom = height - dateLabel_->lastLineBaseline();
    // Puts the text's last baseline at y = 33 whatever the font's height. With a height of 22 and
    // a baseline at 17, fromBottom is 5, the label starts at 33 - 22 + 5 = 16, and its baseline
    // lands at 16 + 17 = 33.
    dateLabel_->setFrame({{0, 33 - height + fromBottom}, {width, height}});
    ringsView_->setFrame({{(width - diameter) * 0.5, roundToPixels(52.5)}, {diameter, diameter + 1}});
}

// ---- workouts title

std::shared_ptr<WorkoutTitleCell> WorkoutTitleCell::init() {
    auto cell = std::shared_ptr<WorkoutTitleCell>(new WorkoutTitleCell());
    cell->_initPlatter();
    cell->title_ = UXLabel::initWithFrame({});
    cell->title_->setTextColor(UXColor::systemGrayColor());
    cell->title_->setFont(UXFont::systemFontOfSize(22));
    cell->title_->setText(localizedAppString("WORKOUTS"));
    // The title never changes afterwards, so this one measurement serves both sizeThatFits and
    // layoutSubviews.
    cell->title_->sizeToFit();
    cell->addSubview(cell->title_);
    return cell;
}

GRSize WorkoutTitleCell::sizeThatFits(GRSize size) const {
    // One margin lies above the title, where layoutSubviews places it, which leaves an equal one
    // below.
    return {size.width, title_->frame().size.height + 2 * kTopMarginPlatter};
}

void WorkoutTitleCell::layoutSubviews() {
    PlatterTableViewCell::layoutSubviews();
    double width = title_->frame().size.width;
    placeAt(*title_, KVUILocaleIsRightToLeft() ? bounds().size.width - width - kMarginInDayViewPlatter : kMarginInDayViewPlatter,
            kTopMarginPlatter);
}

// ---- workout rows

std::shared_ptr<WorkoutDetailRowValues> WorkoutDetailRowValues::initWithWorkoutFormattingManager(
    XJWorkoutRef workout, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    auto values = std::shared_ptr<WorkoutDetailRowValues>(new WorkoutDetailRowValues());
    values->workout_ = std::move(workout);
    values->formattingManager_ = std::move(formattingManager);
    // The text is formatted once, after both members are set, because the formatter call reads
    // them. It doesn't follow later changes in formatting; a new values object is needed for that.
    values->text_ = values->formattedWorkoutDescriptionString();
    return values;
}

UXAttributedStringRef WorkoutDetailRowValues::formattedWorkoutDescriptionString() const {
    // Without a workout or a manager the text is null. setData still passes that null to the
    // label, then stops before asking for an icon.
    if (!workout_ || !formattingManager_) return nullptr;
    return formattingManager_->formattedDescriptionForWorkoutContext(*workout_, QYDayViewDisplayContext);
}

std::shared_ptr<WorkoutDetailRowCell> WorkoutDetailRowCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier) {
    auto cell = std::shared_ptr<WorkoutDetailRowCell>(new WorkoutDetailRowCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->bottomBorder_ = lineView(0.2);
    cell->addSubview(cell->bottomBorder_);
    cell->ringImageView_ = UXImageView::initWithImage(nullptr);
    cell->contentView()->addSubview(cell->ringImageView_);
    cell->setBackgroundColor(UXColor::clearColor());
    auto tint = UXView::initWithFrame({});
    tint->setBackgroundColor(UXColor::colorWithWhiteAlpha(1.0 / 3, 1));
    cell->setSelectedBackgroundView(std::move(tint));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    // Zero means no limit on lines, so a long description wraps and sizeThatFits returns a taller
    // row.
    cell->textLabel()->setNumberOfLines(0);
    return cell;
}

void WorkoutDetailRowCell::setData(const WorkoutDetailRowValuesRef& data) {
    // Null data leaves the row's current text and icon as they are.
    if (!data) return;
    textLabel()->setAttributedText(data->text());
    if (!data->formattingManager() || !data->workout()) return;
    // The completion captures a strong reference, so the cell still exists whenever the icon is
    // delivered.
    auto cell = kq::weakSelf(this).lock();
    data->formattingManager()->fetchIconImageForWorkoutContextCompletion(
        *data->workout(), QYDayViewDisplayContext, [cell](UXImageRef icon) {
            cell->ringImageView_->setImage(std::move(icon));
            cell->setNeedsLayout();
        });
}

// Used for both measuring and layout, so the text wraps in the frame just as it did when its
// height was measured. The 22 is the icon's width from layoutSubviews. A 375-point cell leaves 375
// - 34 - 22 - 5 = 314, less the margin.
double WorkoutDetailRowCell::_textLabelWidth() const { return bounds().size.width - 34 - 22 - 5 - kMarginInDayViewPlatter; }

GRSize WorkoutDetailRowCell::sizeThatFits(GRSize size) const {
    // The const_cast is there to reach the label from a const method; the label is measured, not
    // changed. The width comes from the cell's current bounds rather than from the size passed in.
    auto& label = const_cast<WorkoutDetailRowCell*>(this)->textLabel();
    return {size.width, label->sizeThatFits({_textLabelWidth(), HUGE_VAL}).height + 14};
}

void WorkoutDetailRowCell::layoutSubviews() {
    // Has to run first: it lays out the content view and the text label, and the code below keeps
    // the label's y and height while replacing its x and width.
    UXTableViewCell::layoutSubviews();
    static const double pixel = onePixel();
    GRRect cellBounds = bounds();
    // Inset by the margin on both sides, so the line is symmetric and needs no flip for
    // right-to-left.
    bottomBorder_->setFrame(
        {{kMarginInDayViewPlatter, cellBounds.size.height - pixel}, {cellBounds.size.width - 2 * kMarginInDayViewPlatter, pixel}});
    GRRect content = contentView()->bounds();
    // The icon sits at the trailing edge of the content view, centred vertically. In content 340
    // wide and 60 high it starts at x = 340 - 22 = 318 and y = (60 - 22) * 0.5 = 19. Like the text
    // frame below, it is worked out for left-to-right and then flipped against the same content
    // width.
    GRRect icon{{content.maxX() - 22, roundToPixels((content.size.height - 22) * 0.5)}, {22, 22}};
    ringImageView_->setFrame(KVUIFlipFrameRightToLeftIfNeeded(icon, content.size.width));
    GRRect text = textLabel()->frame();
    text.origin.x = kMarginInDayViewPlatter;
    text.size.width = _textLabelWidth();
    textLabel()->setFrame(KVUIFlipFrameRightToLeftIfNeeded(text, content.size.width));
}

// ---- steps and distance

const std::shared_ptr<KQNumberFormatter>& StepsDistanceCell::_countNumberFormatter() {
    // Built on first use and then shared by all callers, so changing its settings anywhere would
    // change the step, push and flight counts alike.
    static const std::shared_ptr<KQNumberFormatter> formatter = [] {
        auto made = KQNumberFormatter::init();
        made->setNumberStyle(KQNumberFormatterStyle::Decimal);
        made->setMaximumFractionDigits(0);
        return made;
    }();
    return formatter;
}

std::shared_ptr<StepsDistanceCell> StepsDistanceCell::initWithDate(KQDate date) {
    auto cell = std::shared_ptr<StepsDistanceCell>(new StepsDistanceCell());
    cell->_initPlatter();
    cell->date_ = date;
    cell->_setupSubviews();
    return cell;
}

// The flights labels and the separator aren't made here. They stay null until flights are enabled,
// and code that touches them has to allow for that.
void StepsDistanceCell::_setupSubviews() {
    stepsTitle_ = titleLabel(localizedString("STEPS_LABEL", "Localizable"));
    distanceTitle_ = titleLabel(localizedString("DISTANCE_LABEL", "Localizable"));
    stepsValue_ = valueLabel();
    distanceValue_ = valueLabel();
    for (const auto& label : {stepsTitle_, stepsValue_, distanceTitle_, distanceValue_}) addSubview(label);
}

void StepsDistanceCell::_setupFlightsViews() {
    separator_ = lineView(0.3);
    flightsTitle_ = titleLabel(localizedString("FLIGHTS_LABEL", "Localizable-flights"));
    flightsValue_ = valueLabel();
    addSubview(separator_);
    addSubview(flightsTitle_);
    addSubview(flightsValue_);
}

void StepsDistanceCell::setIsFlightsClimbedEnabled(bool enabled) {
    // Works one way: the views are created at the first enable, a repeated enable adds no second
    // set, and passing false later doesn't remove them.
    if (enabled && !isFlightsClimbedEnabled_) {
        isFlightsClimbedEnabled_ = true;
        _setupFlightsViews();
        // The new labels have to be hidden here, since setIsWheelchairUser returns early while the
        // flag is unchanged and would not reach them.
        if (isWheelchairUser_) {
            flightsTitle_->setHidden(true);
            flightsValue_->setHidden(true);
        }
    }
    setNeedsLayout();
}

void StepsDistanceCell::setStepCount(XJQuantityRef count) {
    stepCount_ = std::move(count);
    _setStepOrPushCount(stepCount_);
}

void StepsDistanceCell::setPushCount(XJQuantityRef count) {
    pushCount_ = std::move(count);
    _setStepOrPushCount(pushCount_);
}

void StepsDistanceCell::_setStepOrPushCount(const XJQuantityRef& count) {
    stepsValue_->setText(countText(count));
    stepsValue_->sizeToFit();
}

void StepsDistanceCell::setFlightsClimbed(const XJQuantityRef& count) {
    // The count isn't stored, so a value given before flights are enabled is dropped and the label
    // shows its dash until the next call.
    if (!flightsValue_) return;
    flightsValue_->setText(countText(count));
    flightsValue_->sizeToFit();
}

void StepsDistanceCell::setDistanceFormattingManager(const XJQuantityRef& distance, const KVUIFormattingManager& formattingManager) {
    // A missing distance is shown as a formatted zero, not as the dash. Metres go in, and the
    // formatting manager supplies both number and unit for the same distance type, so the two
    // agree.
    double meters = distance ? distance->doubleValueForUnit(*XJUnit::meterUnit()) : 0;
    auto value = formattingManager.localizedStringWithDistanceInMetersDistanceTypeUnitStyle(meters, KVUIDistanceType::WalkingRunning, 0);
    auto unit = formattingManager.localizedShortUnitStringForDistanceType(KVUIDistanceType::WalkingRunning);
    distanceValue_->setAttributedText(UnitFormatter::attrStringWithValueUnit(value, unit));
    distanceValue_->sizeToFit();
}

void StepsDistanceCell::setIsWheelchairUser(bool wheelchairUser) {
    if (wheelchairUser == isWheelchairUser_) return;
    isWheelchairUser_ = wheelchairUser;
    // The flights labels may not exist yet, hence the null check in the loop.
    for (const auto& label : {distanceTitle_, distanceValue_, flightsTitle_, flightsValue_})
        if (label) label->setHidden(wheelchairUser);
    stepsTitle_->setText(localizedString(wheelchairUser ? "STEPS_LABEL_WHEELCHAIR" : "STEPS_LABEL", "Localizable"));
    stepsTitle_->sizeToFit();
    // Both counts are kept so that the cell can switch without new data. With 5000 steps and no
    // push count, switching to wheelchair shows 0 and switching back shows the 5000 again.
    _setStepOrPushCount(wheelchairUser ? pushCount_ : stepCount_);
    setNeedsLayout();
}

// A fixed height that doesn't depend on the labels' measured sizes.
GRSize StepsDistanceCell::sizeThatFits(GRSize size) const { return {size.width, 140}; }

// The order matters: each placement reads frames set just before it, from the steps title down to
// the flights value.
void StepsDistanceCell::layoutSubviews() {
    PlatterTableViewCell::layoutSubviews();
    const bool rtl = KVUILocaleIsRightToLeft();
    const double width = bounds().size.width;
    const double midX = bounds().midX();
    // In a cell 375 wide, a label 80 wide starts at 16 in left-to-right and at 375 - 80 - 16 = 279
    // in right-to-left, so the gap at the leading edge is 16 either way.
    auto leading = [&](const UXView& view) { return rtl ? width - view.frame().size.width - 16 : 16; };
    placeAt(*stepsTitle_, leading(*stepsTitle_), 5);
    placeAt(*stepsValue_, leading(*stepsValue_), stepsTitle_->frame().maxY());
    // The second column starts at the middle in left-to-right and ends there in right-to-left:
    // with midX at 187.5 and a title 80 wide, x is 107.5 before rounding to pixels.
    placeAt(*distanceTitle_, roundToPixels(rtl ? midX - distanceTitle_->frame().size.width : midX), 5);
    // In left-to-right the value takes over the title's rounded x, so the two line up exactly. In
    // right-to-left their widths differ, so the x is worked out anew from the value's own width.
    placeAt(*distanceValue_,
            rtl ? roundToPixels(midX - distanceValue_->frame().size.width) : distanceTitle_->frame().origin.x,
            distanceTitle_->frame().maxY());
    // The separator and flights labels are null until flights are enabled, so nothing below may
    // run before that.
    if (!isFlightsClimbedEnabled_) return;
    separator_->setFrame({{stepsValue_->frame().origin.x, stepsValue_->frame().maxY() + 10}, {width, onePixel()}});
    // The vertical positions chain on: if the steps value ends at y = 60, the separator lies at 70
    // and this title starts 10 points below the separator's lower edge.
    placeAt(*flightsTitle_, rtl ? stepsTitle_->frame().origin.x : 16, separator_->frame().maxY() + 10);
    placeAt(*flightsValue_, stepsValue_->frame().origin.x, flightsTitle_->frame().maxY());
}
