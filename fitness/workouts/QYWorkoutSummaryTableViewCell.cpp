/*
 * Draws one month's workout totals and averages as a table row: a month label, then lines of three
 * columns each. Configuring the cell stores its inputs and calls _updateUI, which fills the texts
 * and requests layout; a change of the unit preferences runs _updateUI again on the stored inputs.
 * layoutSubviews then places the month and the lines by baseline, and the chevron and separator
 * after them. kindOf maps the activity type to a kind that decides both the row height and whether
 * distance and pace are shown, so the two stay in step.
 */
#include "fitness/workouts/QYWorkoutSummaryTableViewCell.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "fitness/workouts/QYWorkoutsListTableViewCell.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(_QYWorkoutSummaryTabbedLabelContainer)
KQ_REGISTER_CLASS(QYWorkoutSummaryTableViewCell)

namespace {

constexpr double kLineX = 16;
constexpr double kTabGap = 4;
constexpr double kTrailingMargin = 15;
// With unscaled fonts the baselines fall at 36, 64, 84, 104, 124 and 144. The tall row holds all
// six; the short one ends after the third line, at 104, because distance and pace are hidden.
constexpr double kTallHeight = 168;
constexpr double kShortHeight = 124;

// The distance types of the summary: which lines show and what they say.
enum class SummaryKind { Running, Walking, Hiking, Cycling, Other };

// Both heightForWorkoutActivityTypeKey and _updateUI depend on this mapping, so a new kind with
// distance lines changes the height and the content together. A null key counts as Other.
SummaryKind kindOf(const QYWorkoutTypeKeyRef& key) {
    if (!key) return SummaryKind::Other;
    switch (key->activityType()) {
        case 37: return SummaryKind::Running;
        case 52: return SummaryKind::Walking;
        case 24: return SummaryKind::Hiking;
        // Indoor cycling falls under Other, so its row is short and has no distance or speed line.
        case 13: return key->isIndoor() ? SummaryKind::Other : SummaryKind::Cycling;
        default: return SummaryKind::Other;
    }
}

// n points scaled for the font's text style, on the pixel grid.
double scaledFor(const UXFontRef& font, double points) { return qy::detail::roundToPixels(font ? font->_scaledValueForValue(points) : points); }

// Empty or missing text switches the label to centered alignment, and real text switches it back
// to the natural side of the language.
void showIn(UXLabel& label, const std::optional<std::string>& text) {
    label.setText(text);
    label.setTextAlignment(text && !text->empty() ? UXTextAlignment::Natural : UXTextAlignment::Center);
}

}  // namespace

// ---- one line

std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer> _QYWorkoutSummaryTabbedLabelContainer::initWithFrame(GRRect frame) {
    auto line = std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>(new _QYWorkoutSummaryTabbedLabelContainer());
    line->_initWithFrame(frame);
    line->setBackgroundColor(UXColor::clearColor());
    // Walks over pointers to the three members, so one loop both creates the labels and stores
    // them in their fields.
    for (auto* slot : {&line->titleLabel_, &line->totalLabel_, &line->averageLabel_}) {
        *slot = UXLabel::initWithFrame({});
        (*slot)->setAdjustsFontSizeToFitWidth(true);
        (*slot)->setFont(qy_largeFontForTextStyle(UXFontTextStyleBody));
        (*slot)->setTextColor(UXColor::whiteColor());
        (*slot)->setBackgroundColor(UXColor::clearColor());
        line->addSubview(*slot);
    }
    return line;
}

// Colors the two value columns only; the title stays white as set at creation.
void _QYWorkoutSummaryTabbedLabelContainer::setTextColor(UXColorRef color) {
    textColor_ = std::move(color);
    totalLabel_->setTextColor(textColor_);
    averageLabel_->setTextColor(textColor_);
}

void _QYWorkoutSummaryTabbedLabelContainer::setTitleText(std::optional<std::string> text) {
    titleText_ = std::move(text);
    showIn(*titleLabel_, titleText_);
}

void _QYWorkoutSummaryTabbedLabelContainer::setTotalText(std::optional<std::string> text) {
    totalText_ = std::move(text);
    showIn(*totalLabel_, totalText_);
}

void _QYWorkoutSummaryTabbedLabelContainer::setAverageText(std::optional<std::string> text) {
    averageText_ = std::move(text);
    showIn(*averageLabel_, averageText_);
}

// Writes one text to all three labels. The cell passes no text here to blank a line before reuse.
void _QYWorkoutSummaryTabbedLabelContainer::setText(std::optional<std::string> text) {
    titleLabel_->setText(text);
    totalLabel_->setText(text);
    averageLabel_->setText(text);
}

void _QYWorkoutSummaryTabbedLabelContainer::layoutSubviews() {
    const double height = bounds().height();
    // Each column ends 4 points before its tab stop, and the next begins on the stop. With a title
    // stop of 120 and a column stop of 90, the title covers 0 to 116, the total 120 to 206 and the
    // average 210 to 296.
    const double stop = WorkoutCellTabStopWidth() - kTabGap;
    titleLabel_->setFrame({0, 0, WorkoutCellTitleTabStopWidth() - kTabGap, height});
    totalLabel_->setFrame({titleLabel_->frame().maxX() + kTabGap, 0, stop, height});
    averageLabel_->setFrame({totalLabel_->frame().maxX() + kTabGap, 0, stop, height});
    if (UXIsRightToLeft()) qy_transformViewsForRightToLeftLanguages({titleLabel_, totalLabel_, averageLabel_});
}

GRSize _QYWorkoutSummaryTabbedLabelContainer::intrinsicContentSize() const {
    // The width comes from the screen and not from the texts, so every line is equally wide and
    // its columns align from row to row: a screen 375 points wide gives 375 - 16 - 15 = 344. The
    // title alone sets the height, as all three labels use the same font.
    return {UXScreen::mainScreen()->bounds().width() - kLineX - kTrailingMargin, titleLabel_->sizeThatFits({}).height};
}

GRSize _QYWorkoutSummaryTabbedLabelContainer::sizeThatFits(GRSize) const { return intrinsicContentSize(); }

// The cell subtracts this from the wanted baseline to find the line's top edge.
double _QYWorkoutSummaryTabbedLabelContainer::_firstBaselineOffsetFromTop() const { return titleLabel_->firstBaseline(); }

// ---- the row

std::shared_ptr<QYWorkoutSummaryTableViewCell> QYWorkoutSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                           std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutSummaryTableViewCell>(new QYWorkoutSummaryTableViewCell());
    cell->_initCell(style, std::move(reuseIdentifier));
    return cell;
}

void QYWorkoutSummaryTableViewCell::_initCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    const auto& content = contentView();
    chevronImageView_ = QYWorkoutsListTableViewCell::_installBlackRowWithChevron(*this);

    monthLabel_ = UXLabel::initWithFrame({});
    monthLabel_->setTextColor(UXColor::whiteColor());
    monthLabel_->setFont(qy_largeFontForTextStyle(UXFontTextStyleTitle2));
    monthLabel_->setBackgroundColor(UXColor::blackColor());
    content->addSubview(monthLabel_);

    // Makes an empty line, colors its values and adds it to the content view. The order of these
    // calls does not set the order on screen; _layoutLabels does.
    auto line = [&content](UXColorRef color) {
        auto made = _QYWorkoutSummaryTabbedLabelContainer::initWithFrame({});
        made->setTextColor(std::move(color));
        content->addSubview(made);
        return made;
    };
    numberOfWorkoutsLabel_ = line(UXColor::systemGrayColor());
    activeEnergyLabel_ = line(KVUIMetricColors::energyColors()->nonGradientTextColor());
    durationLabel_ = line(KVUIMetricColors::elapsedTimeColors()->nonGradientTextColor());
    distanceLabel_ = line(KVUIMetricColors::distanceColors()->nonGradientTextColor());
    paceLabel_ = line(KVUIMetricColors::paceColors()->nonGradientTextColor());

    separatorView_ = UXView::initWithFrame({});
    separatorView_->setBackgroundColor(ZedurivIdavAdudArudo());
    // Added to the cell itself, not to the content view, since layoutSubviews measures it against
    // the cell's full bounds.
    addSubview(separatorView_);

    // Registered with a weak reference, so the observer does not keep the cell alive; the
    // destructor removes the token.
    unitsObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYWorkoutSummaryTableViewCell>(
        kq::weakSelf(this), kKVUIFitnessUnitPreferencesDidChangeNotification, nullptr, nullptr,
        [](QYWorkoutSummaryTableViewCell& cell, const KQNotification&) { cell._updateUI(); });
}

QYWorkoutSummaryTableViewCell::~QYWorkoutSummaryTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(unitsObserver_); }

double QYWorkoutSummaryTableViewCell::heightForWorkoutActivityTypeKey(const QYWorkoutTypeKeyRef& key) {
    return kindOf(key) == SummaryKind::Other ? kShortHeight : kTallHeight;
}

UXImageRef QYWorkoutSummaryTableViewCell::_chevronImage() { return QYWorkoutsListTableViewCell::_chevronImage(); }

void QYWorkoutSummaryTableViewCell::setWorkoutStatisticsActivityTypeKeyIsLastCellInSectionFormattingManager(
    std::shared_ptr<const KVUIWorkoutStatistics> statistics, QYWorkoutTypeKeyRef key, bool isLastCellInSection,
    std::shared_ptr<KVUIFormattingManager> formattingManager) {
    // All inputs are stored before _updateUI runs, because it reads them from the members. The
    // last-cell flag matters only later, when layoutSubviews places the separator.
    setWorkoutStatistics(std::move(statistics));
    setActivityTypeKey(std::move(key));
    setFormattingManager(std::move(formattingManager));
    isLastCellInSection_ = isLastCellInSection;
    _updateUI();
}

void QYWorkoutSummaryTableViewCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    setSeparatorInset({0, 0, 0, 0});
    monthLabel_->setText(std::nullopt);
    for (const auto& line : {numberOfWorkoutsLabel_, activeEnergyLabel_, durationLabel_, distanceLabel_, paceLabel_}) line->setText(std::nullopt);
}

std::vector<std::shared_ptr<UXView>> QYWorkoutSummaryTableViewCell::stackedLabels() const {
    return {monthLabel_, numberOfWorkoutsLabel_, activeEnergyLabel_, durationLabel_, distanceLabel_, paceLabel_};
}

void QYWorkoutSummaryTableViewCell::_updateUI() {
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.3));
    setSelectedBackgroundView(std::move(selected));
    const auto& stats = workoutStatistics_;
    monthLabel_->setText(stats ? stats->formattedMonth() : "");
    // A reused cell may have hidden these two lines for an activity without distance, so they are
    // shown again before the kind is examined.
    distanceLabel_->setHidden(false);
    paceLabel_->setHidden(false);

    const SummaryKind kind = kindOf(activityTypeKey_);
    const char* countTitle = "WORKOUT_MONTH_SUMMARY_WORKOUTS_TITLE";
    switch (kind) {
        case SummaryKind::Running: countTitle = "WORKOUT_MONTH_SUMMARY_WORKOUTS_RUNS"; break;
        case SummaryKind::Walking: countTitle = "WORKOUT_MONTH_SUMMARY_WORKOUTS_WALKS"; break;
        case SummaryKind::Hiking: countTitle = "WORKOUT_MONTH_SUMMARY_WORKOUTS_HIKES"; break;
        case SummaryKind::Cycling: countTitle = "WORKOUT_MONTH_SUMMARY_WORKOUTS_RIDES"; break;
        case SummaryKind::Other: break;
    }
    // Without statistics or a formatter every value is empty; the titles still show.
    const auto* formatting = formattingManager_.get();
    // Takes a pointer to a member function of the statistics, so the null checks stand in one
    // place for every formatted value below.
    auto value = [&](auto operation) -> std::string { return stats && formatting ? ((*stats).*operation)(*formatting) : std::string(); };

    numberOfWorkoutsLabel_->setTitleText(qy::detail::localizedAppString(countTitle));
    // The count needs no formatter, so it depends on the statistics alone. This line has no
    // average.
    numberOfWorkoutsLabel_->setTotalText(stats ? stats->simpleWorkoutCount() : "");

    durationLabel_->setTitleText(qy::detail::localizedAppString("WORKOUT_MONTH_SUMMARY_TIME_TITLE"));
    durationLabel_->setTotalText(value(&KVUIWorkoutStatistics::formattedTotalWorkoutDurationWithFormattingManager));
    durationLabel_->setAverageText(value(&KVUIWorkoutStatistics::formattedAverageWorkoutDurationWithFormattingManager));

    // This title is the unit's name from the formatter, so it follows the unit preference and is
    // empty when there is no formatter.
    activeEnergyLabel_->setTitleText(formatting ? formatting->localizedLongActiveEnergyUnitString() : "");
    activeEnergyLabel_->setTotalText(value(&KVUIWorkoutStatistics::formattedTotalActiveEnergyBurnWithFormattingManager));
    activeEnergyLabel_->setAverageText(value(&KVUIWorkoutStatistics::formattedAverageActiveEnergyBurnWithFormattingManager));

    if (kind == SummaryKind::Other) {
        distanceLabel_->setHidden(true);
        paceLabel_->setHidden(true);
    } else {
        // Running, walking and hiking share the walk and run distance and show a pace; cycling has
        // its own distance and shows a speed.
        const bool cycling = kind == SummaryKind::Cycling;
        distanceLabel_->setTitleText(qy::detail::localizedAppString("WORKOUT_MONTH_SUMMARY_DISTANCE_TITLE"));
        distanceLabel_->setTotalText(value(cycling ? &KVUIWorkoutStatistics::formattedTotalCyclingDistanceWithFormattingManager
                                                   : &KVUIWorkoutStatistics::formattedTotalWalkRunDistanceWithFormattingManager));
        distanceLabel_->setAverageText(value(cycling ? &KVUIWorkoutStatistics::formattedAverageCyclingDistanceWithFormattingManager
                                                     : &KVUIWorkoutStatistics::formattedAverageWalkRunDistanceWithFormattingManager));
        paceLabel_->setTitleText(
            qy::detail::localizedAppString(cycling ? "WORKOUT_MONTH_SUMMARY_AVG_SPEED_TITLE" : "WORKOUT_MONTH_SUMMARY_AVG_PACE_TITLE"));
        // Pace and speed exist only as averages, so the total column is kept empty.
        paceLabel_->setTotalText(std::nullopt);
        paceLabel_->setAverageText(value(cycling ? &KVUIWorkoutStatistics::formattedSpeedWithFormattingManager
                                                 : &KVUIWorkoutStatistics::formattedPaceWithFormattingManager));
    }
    setNeedsLayout();
}

void QYWorkoutSummaryTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    // Has to come before the chevron is placed, because the chevron is centered on the month
    // label's frame.
    _layoutLabels();
    const auto& content = contentView();
    chevronImageView_->sizeToFit();
    GRSize chevron = chevronImageView_->frame().size;
    const GRRect month = monthLabel_->frame();
    // A right-to-left pass leaves the chevron mirrored, and a frame is only reliable under the
    // identity transform, so the transform is reset before the new frame is set.
    chevronImageView_->setTransform(GRAffineTransform::identity());
    // Right-aligned with a 15 point margin and centered on the month, not on the row. A month
    // label at y 14 with height 28 and a chevron 12 high give 14 + 14 - 6 = 22.
    chevronImageView_->setFrame({content->bounds().width() - kTrailingMargin - chevron.width,
                                 qy::detail::roundToPixels(month.y() + month.height() / 2 - chevron.height / 2), chevron.width, chevron.height});
    const double pixel = qy::detail::onePixel();
    // The last row's separator spans the full width; the others start at the text's left edge. In
    // a cell 375 points wide that is 375 against 359 points, one pixel high at the bottom.
    const double x = isLastCellInSection_ ? 0 : kLineX;
    separatorView_->setFrame({x, bounds().height() - pixel, bounds().width() - x, pixel});
    if (UXIsRightToLeft()) {
        // The tabbed lines are not listed because they mirror their own labels in their own
        // layoutSubviews. The chevron needs the extra flip below, since moving its frame does not
        // turn the image around.
        qy_transformViewsForRightToLeftLanguages({chevronImageView_, monthLabel_, separatorView_});
        chevronImageView_->setTransform(GRAffineTransform::scale(-1, 1));
    }
}

void QYWorkoutSummaryTableViewCell::_layoutLabels() {
    monthLabel_->sizeToFit();
    // The variable carries the current baseline down the row: 36 scaled points for the month, then
    // one gap added per line. Each frame's top is the baseline minus the label's own baseline
    // offset, so a baseline of 36 and an offset of 22 put the month at y 14.
    double baseline = scaledFor(monthLabel_->font(), 36);
    GRSize size = monthLabel_->frame().size;
    monthLabel_->setFrame({kLineX, baseline - monthLabel_->firstBaseline(), size.width, size.height});

    const UXFontRef body = qy_largeFontForTextStyle(UXFontTextStyleBody);
    double gap = scaledFor(body, 28);
    // This is the order on screen. Distance and pace come last, so hiding them leaves no hole
    // between the visible lines.
    for (const auto& line : {numberOfWorkoutsLabel_, durationLabel_, activeEnergyLabel_, distanceLabel_, paceLabel_}) {
        line->sizeToFit();
        // Lays out the line's labels at the new size first, because the baseline offset read below
        // comes from its title label.
        line->layoutIfNeeded();
        baseline += gap;
        size = line->frame().size;
        line->setFrame({kLineX, baseline - line->_firstBaselineOffsetFromTop(), size.width, size.height});
        // Only the first line stands 28 scaled points below the month; the lines after it follow
        // at 20.
        gap = scaledFor(body, 20);
    }
}
