/*
 * Renders one workout as a table row and computes the row's height without needing a row. Setting
 * a workout fills the labels through the formatting manager and requests the icon, which arrives
 * in a completion; a units change runs the same configuration again. Layout goes in steps: sizes
 * are fitted and the type text measured, frames are placed left to right and mirrored if needed,
 * and the glyph is centred on the icon last. The height functions repeat the layout's width
 * arithmetic with the screen's width, so a change to the columns has to be made in both.
 */
#include "fitness/workouts/QYWorkoutsListTableViewCell.h"

#include <cmath>

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIStaticWorkoutIcons.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTextWrapping.h"

KQ_REGISTER_CLASS(QYWorkoutsListTableViewCell)

namespace {

// Snaps a coordinate to whole device pixels: at scale 2, 10.3 becomes 20.6, then 21, then 10.5. A
// scale of zero or less returns the value as it is, which avoids a division by zero.
double roundToScale(double value, double scale) { return scale > 0 ? std::round(value * scale) / scale : value; }

}  // namespace

std::shared_ptr<QYWorkoutsListTableViewCell> QYWorkoutsListTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                       std::string reuseIdentifier) {
    // The constructor is protected, so std::make_shared cannot reach it. Setup runs in _initCell,
    // once a shared_ptr holds the cell, because the observer registered there takes a weak self.
    auto cell = std::shared_ptr<QYWorkoutsListTableViewCell>(new QYWorkoutsListTableViewCell());
    cell->_initCell(style, std::move(reuseIdentifier));
    return cell;
}

void QYWorkoutsListTableViewCell::_initCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    const auto& content = contentView();
    chevronImageView_ = _installBlackRowWithChevron(*this);

    dateLabel_ = UXLabel::initWithFrame({});
    dateLabel_->setAdjustsFontSizeToFitWidth(true);
    dateLabel_->setTextColor(UXColor::systemGrayColor());
    content->addSubview(dateLabel_);

    workoutSummaryLabel_ = UXLabel::initWithFrame({});
    workoutSummaryLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    workoutSummaryLabel_->setNumberOfLines(0);
    content->addSubview(workoutSummaryLabel_);

    workoutGoalLabel_ = UXLabel::initWithFrame({});
    workoutGoalLabel_->setAdjustsFontSizeToFitWidth(true);
    content->addSubview(workoutGoalLabel_);

    // The width of 300 only lasts until the first layout, which sets the whole frame. The line is
    // added to the cell, not to the content view, so that layout uses the cell's bounds for it.
    separatorView_ = UXView::initWithFrame({0, 0, 300, qy::detail::onePixel()});
    separatorView_->setBackgroundColor(ZedurivIdavAdudArudo());
    addSubview(separatorView_);

    workoutIconImageView_ = UXImageView::initWithImage(nullptr);
    addSubview(workoutIconImageView_);

    unitsObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYWorkoutsListTableViewCell>(
        kq::weakSelf(this), kKVUIFitnessUnitPreferencesDidChangeNotification, nullptr, nullptr,
        [](QYWorkoutsListTableViewCell& cell, const KQNotification&) { cell._configureWithCurrentWorkout(); });
}

QYWorkoutsListTableViewCell::~QYWorkoutsListTableViewCell() { KQNotificationCenter::defaultCenter().removeObserver(unitsObserver_); }

void QYWorkoutsListTableViewCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    // The next icon comes through a completion; until then the row would show the previous
    // workout's icon. The texts need no clearing here, as configuring the next workout replaces
    // them.
    imageView()->setImage(nullptr);
}

void QYWorkoutsListTableViewCell::setWorkoutUseFullWidthSeparatorFormattingManager(
    XJWorkoutRef workout, bool useFullWidthSeparator, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    // The manager has to be stored before the workout is set: setWorkout configures at once and
    // would otherwise use the previous manager or, on a new cell, return without filling anything.
    formattingManager_ = std::move(formattingManager);
    setWorkout(std::move(workout));
    useFullWidthSeparator_ = useFullWidthSeparator;
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.3));
    setSelectedBackgroundView(std::move(selected));
    imageView()->setContentMode(UXViewContentMode::ScaleAspectFit);
    setNeedsLayout();
}

void QYWorkoutsListTableViewCell::setWorkout(XJWorkoutRef workout) {
    workout_ = std::move(workout);
    _configureWithCurrentWorkout();
}

void QYWorkoutsListTableViewCell::_configureWithCurrentWorkout() {
    // Either one can still be absent, for instance when a units change reaches a cell that has not
    // been given a workout. The labels then stay as they are.
    if (!workout_ || !formattingManager_) return;
    const auto& workout = *workout_;
    const std::string context = QYWorkoutListDisplayContext;
    dateLabel_->setAttributedText(formattingManager_->formattedDateForWorkoutContext(workout, context));
    workoutSummaryLabel_->setAttributedText(formattingManager_->formattedTypeForWorkoutContext(workout, context));
    workoutGoalLabel_->setAttributedText(formattingManager_->formattedGoalForWorkoutContext(workout, context));

    bool vendorIcon = kvui_isConnectedGymWorkout(workout) && formattingManager_->hasConnectedGymVendorIconForWorkout(workout);
    const auto& source = workout.sourceRevision().source;
    bool firstParty = source && source->_hasFirstPartyBundleID();
    // A workout without a source can still count as coming from the watch here, but firstParty is
    // then false, so it gets no glyph.
    bool fromWatch = (source && source->_isOrvaneWatch()) || workout._isWatchWorkout();

    // The completion holds the cell weakly: a pending fetch does not keep the cell alive, and it
    // does nothing once the cell is gone. The new layout is requested because the image changes
    // after the texts were set.
    formattingManager_->fetchIconImageForWorkoutContextCompletion(workout, context, [KQ_WEAK_SELF](UXImageRef icon) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->imageView()->setImage(std::move(icon));
        self->setNeedsLayout();
    });

    // Only the watch's own workouts draw their glyph over the ring; other rows show the app's icon alone.
    const bool glyph = !vendorIcon && firstParty && fromWatch;
    workoutIconImageView_->setHidden(!glyph);
    // A reused cell may still carry the glyph of an earlier workout, so the image is dropped as
    // well as hidden.
    if (!glyph) {
        workoutIconImageView_->setImage(nullptr);
        return;
    }
    // Style 2: the small glyph drawn over a ring.
    workoutIconImageView_->setImage(UXImage::imageWithRenderingMode(KVUIStaticWorkoutIconImage(int64_t(workout.workoutActivityType()), 2), 2));
    // The activity type picks the glyph, but the goal type picks its colour.
    workoutIconImageView_->setTintColor(KVUIMetricColors::metricColorsForGoalType(kvui_goalType(workout))->nonGradientTextColor());
    setNeedsLayout();
}

void QYWorkoutsListTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    // These sizes come first because the width left for the type text depends on the fitted date
    // and chevron.
    dateLabel_->sizeToFit();
    workoutGoalLabel_->sizeToFit();
    chevronImageView_->sizeToFit();
    workoutIconImageView_->sizeToFit();

    double width = contentView()->bounds().width();
    // What remains between the text column and the date: with a content width of 375, a chevron of
    // 8 and a date of 60, it is 375 - 85 - 8 - 15 - 6 - 60 = 201. A long date in a narrow row can
    // make it negative, hence the clamp to zero for the frame below.
    double typeWidth = width - kTextColumnX - chevronImageView_->frame().width() - kOuterMargin - kDateGap - dateLabel_->frame().width();
    // The wrapped size and first baseline at the type column's width, measured once for both the frame and the baseline.
    UXWrappedTextMetrics measured;
    if (auto text = workoutSummaryLabel_->attributedText()) measured = UXMeasureWrappedText(*text, typeWidth);
    summaryFirstBaseline_ = measured.firstBaseline;
    workoutSummaryLabel_->setFrame({0, 0, std::min(measured.size.width, std::max(typeWidth, 0.0)), std::min(measured.size.height, kMeasuringHeight)});

    _layoutSubviewsForLeftToRightLanguages();
    if (UXIsRightToLeft()) _transformFramesForRightToLeftLanguages();
    // This has to follow the mirroring: the glyph is not among the mirrored views and takes its
    // place from the icon's final centre.
    workoutIconImageView_->setCenter(imageView()->center());
}

void QYWorkoutsListTableViewCell::_layoutSubviewsForLeftToRightLanguages() {
    const auto& content = contentView();
    double width = content->bounds().width();
    double scale = UXScreen::mainScreen()->scale();
    GRRect type = workoutSummaryLabel_->frame(), goal = workoutGoalLabel_->frame();

    double goalWidth = std::min(goal.width(), width - kTextColumnX - kOuterMargin - kOuterMargin);
    // The goal line starts 6 above the type text's bottom, and the two are centred as one block.
    // With a type text 24 high and a goal 20 high the block runs from 0 to 38; in a content view
    // 86 high its top is 43 - 19 + 1 = 25 and the goal's is 25 + 24 - 6 = 43. The min and max keep
    // the block at least as tall as the type text when the goal is empty or lower than the
    // overlap.
    double blockTop = std::min(type.y(), type.maxY() - kGoalOverlap);
    double blockBottom = std::max(type.maxY(), type.maxY() - kGoalOverlap + goal.height());
    double blockHeight = blockBottom - blockTop;
    double top = roundToScale(content->bounds().height() / 2 - blockHeight / 2 + 1, scale);

    workoutSummaryLabel_->setFrame({kTextColumnX, top, type.width(), type.height()});
    workoutGoalLabel_->setFrame({kTextColumnX, top + type.height() - kGoalOverlap, goalWidth, goal.height()});

    GRSize chevron = chevronImageView_->frame().size;
    // The x set here is final and the date is placed from it; the vertical position is replaced
    // below, once the date has its own.
    chevronImageView_->setFrame({width - kOuterMargin - chevron.width, roundToScale(top + type.height() / 2 - chevron.height / 2, scale),
                                 chevron.width, chevron.height});

    GRSize date = dateLabel_->frame().size;
    // Lines up the first baselines of date and type text, whatever their fonts: with baselines at
    // 18 for the type and 13 for the date, the date's top lies 5 below the type's. In a wrapped
    // type text the date therefore stays beside the first line.
    double dateY = top + roundToScale(summaryFirstBaseline_ - dateLabel_->firstBaseline(), scale);
    dateLabel_->setFrame({chevronImageView_->frame().x() - kDateGap - date.width, dateY, date.width, date.height});
    chevronImageView_->setCenter({chevronImageView_->center().x, dateLabel_->center().y});

    double pixel = qy::detail::onePixel();
    // The inset applies to the leading side only; the line runs to the cell's far edge either way.
    double separatorX = useFullWidthSeparator_ ? 0 : kOuterMargin;
    separatorView_->setFrame({separatorX, bounds().height() - pixel, bounds().width() - separatorX, pixel});

    // The content view's y is added because this frame is in the cell's coordinates, unlike those
    // of the labels.
    imageView()->setFrame({kOuterMargin, content->frame().y() + content->frame().height() / 2 - kIconSide / 2, kIconSide, kIconSide});
}

void QYWorkoutsListTableViewCell::_transformFramesForRightToLeftLanguages() {
    qy_transformViewsForRightToLeftLanguages(
        {dateLabel_, workoutSummaryLabel_, workoutGoalLabel_, separatorView_, chevronImageView_, imageView()});
    // Mirroring the frame moves the chevron to the other side but leaves its drawing pointing
    // right, so the image is flipped too.
    chevronImageView_->setTransform(GRAffineTransform::scale(-1, 1));
}

double QYWorkoutsListTableViewCell::_workoutTypeWidthWithDateString(const UXAttributedStringRef& dateString) {
    // kMeasuringHeight serves as the wrapping width here, so the date is measured with 1000 to
    // spread in. No date takes no width, though the gap beside it is still subtracted.
    double dateWidth = dateString ? UXMeasureWrappedText(*dateString, kMeasuringHeight).size.width : 0;
    double screenWidth = UXScreen::mainScreen()->bounds().width();
    return screenWidth - kTextColumnX - _chevronImage()->size().width - kOuterMargin - kDateGap - dateWidth;
}

double QYWorkoutsListTableViewCell::preferredHeightForWorkoutFormattingManager(const XJWorkout& workout,
                                                                                const QYWorkoutFormattingManager& formattingManager) {
    const std::string context = QYWorkoutListDisplayContext;
    return _preferredHeightForTypeStringDateString(formattingManager.formattedTypeForWorkoutContext(workout, context),
                                                   formattingManager.formattedDateForWorkoutContext(workout, context));
}

// The base height already includes one line of type text, so only further lines add to it. With a
// line height of 20 and a wrapped height of 60.4, 3.02 rounds to 3 lines and the row is 86 + 2 *
// 20 = 126 high. The line height comes from the font of the first character, which stands for the
// whole text.
double QYWorkoutsListTableViewCell::_preferredHeightForTypeStringDateString(const UXAttributedStringRef& type,
                                                                           const UXAttributedStringRef& date) {
    if (!type || type->length() == 0) return kBaseHeight;
    auto font = type->attributesAtIndex(0).font;
    // A text without a font of its own, or a font without a line height, would make the height NaN.
    double lineHeight = font ? font->lineHeight() : 0;
    if (!(lineHeight > 0)) return kBaseHeight;
    double height = UXMeasureWrappedText(*type, _workoutTypeWidthWithDateString(date)).size.height;
    double lines = std::round(height / lineHeight);
    return kBaseHeight + (lines - 1) * lineHeight;
}

// Takes the base cell class, so it works for other kinds of row too. The chevron gets no position
// here: the caller keeps the returned view and places it in its own layout.
std::shared_ptr<UXImageView> QYWorkoutsListTableViewCell::_installBlackRowWithChevron(UXTableViewCell& cell) {
    const auto& content = cell.contentView();
    content->setBackgroundColor(UXColor::blackColor());
    cell.setBackgroundColor(UXColor::blackColor());
    auto chevron = UXImageView::initWithImage(_chevronImage());
    chevron->setTintColor(ZedurivIdavAdudArudo());
    content->addSubview(chevron);
    return chevron;
}

UXImageRef QYWorkoutsListTableViewCell::_chevronImage() {
    // A disclosure chevron, 8 × 13, pointing right, drawn as a template in the tint.
    static const UXImageRef chevron = [] {
        // Runs on the first call only, and later calls share the image, at the screen scale read
        // then. The two strokes meet at 6.5, half of the height of 13, and the 1.5 inset leaves
        // room for half the line width of 2.
        UXGraphicsContext context({8, 13}, false, UXScreen::mainScreen()->scale());
        context.setStrokeColor(UXColor::blackColor());
        context.setLineWidth(2);
        context.strokeLineSegment({1.5, 1.5}, {6.5, 6.5});
        context.strokeLineSegment({6.5, 6.5}, {1.5, 11.5});
        return UXImage::imageWithRenderingMode(
            UXImage::imageWithOperations({8, 13}, UXScreen::mainScreen()->scale(), false, context.operations()), 2);
    }();
    return chevron;
}
