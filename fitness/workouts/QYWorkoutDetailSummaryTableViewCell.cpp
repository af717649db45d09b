/*
 * Fills the top row of the workout detail: icon or goal ring at the left, and a column of text
 * with type, brand, goal, swim distances, time range and place. The initialiser builds the views
 * and then constrains them; configuring sets the text at once and starts two lookups, one for the
 * icon and one for the place name. Their results are applied on the main queue through a weak
 * reference, so a cell that has gone away is skipped. Stroke distances may arrive before or after
 * the workout: they are stored, and the row is configured again if it already has a workout.
 */
#include "fitness/workouts/QYWorkoutDetailSummaryTableViewCell.h"

#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailRowParts.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIStaticWorkoutIcons.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(_QYWorkoutDetailTextSpacerView)
KQ_REGISTER_CLASS(QYWorkoutDetailSummaryTableViewCell)

using namespace qy::detail;

namespace {

// Compared with workoutActivityType(); it decides both the taller row and the line with distances
// by stroke.
constexpr int64_t kSwimming = 46;
// Used above the ring, the icons and the text, and, negated, below the strut, so the row has equal
// margins at top and bottom.
constexpr double kTopInset = 14;
constexpr double kIconLeading = 10;

// A line count of 0 means no limit, so such a label wraps. The top compression resistance of 1000
// keeps the text from being squeezed vertically when the row is short of space.
std::shared_ptr<UXLabel> textLine(UXColorRef color, int64_t lines) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(lines);
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UXColor::blackColor());
    label->setContentCompressionResistancePriorityForAxis(1000, 1);
    return label;
}

std::shared_ptr<UXImageView> iconView() {
    // Starts without an image; its width and height come from constraints that are updated when an
    // image is set.
    auto view = UXImageView::initWithImage(nullptr);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

}  // namespace

std::shared_ptr<_QYWorkoutDetailTextSpacerView> _QYWorkoutDetailTextSpacerView::initWithFrame(GRRect frame) {
    auto spacer = std::shared_ptr<_QYWorkoutDetailTextSpacerView>(new _QYWorkoutDetailTextSpacerView());
    spacer->_initWithFrame(frame);
    spacer->setBackgroundColor(UXColor::blackColor());
    spacer->setTranslatesAutoresizingMaskIntoConstraints(false);
    // With hugging and compression resistance both at 1000, the stack view can neither stretch nor
    // squeeze the spacer to make its lines fit.
    spacer->setContentHuggingPriorityForAxis(1000, 1);
    spacer->setContentCompressionResistancePriorityForAxis(1000, 1);
    return spacer;
}

std::shared_ptr<QYWorkoutDetailSummaryTableViewCell> QYWorkoutDetailSummaryTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYWorkoutDetailSummaryTableViewCell>(new QYWorkoutDetailSummaryTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    // Building comes first: the constraints dereference the views made there and need them to
    // share the content view as ancestor.
    cell->_build();
    cell->_constrainViews();
    return cell;
}

double QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(const XJWorkout& workout) {
    // The conditional binds more loosely than ||, so either test alone gives 184: a swim without a
    // goal and a run with one are both 184 high, while a run without a goal is 128.
    return workout.workoutActivityType() == kSwimming || kvui_goalType(workout) != 0 ? 184 : 128;
}

void QYWorkoutDetailSummaryTableViewCell::_build() {
    setBackgroundColor(UXColor::blackColor());
    auto& content = *contentView();
    ringImageView_ = iconView();
    iconImageView_ = iconView();
    workoutTypeIconImageView_ = iconView();
    summaryContainer_ = UXStackView::initWithArrangedSubviews({});
    summaryContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
    summaryContainer_->setAxis(UXLayoutConstraintAxis::Vertical);
    summaryContainer_->setDistribution(UXStackViewDistribution::EqualSpacing);
    summaryContainer_->setAlignment(UXStackViewAlignment::Leading);
    summaryContainer_->setContentCompressionResistancePriorityForAxis(1000, 1);
    // Subviews are drawn in the order they are added, so the workout type icon, centred on the
    // ring, must come after the ring to appear on top of it.
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{ringImageView_, iconImageView_, workoutTypeIconImageView_, summaryContainer_})
        content.addSubview(view);

    const UXColorRef white = UXColor::whiteColor(), grey = KVUISystemGrayColor();
    // The labels for type, brand, completion and swim may wrap and tighten their letter spacing;
    // the time range and the location stay on one line.
    workoutTypeLabel_ = textLine(white, 0);
    brandLabel_ = textLine(grey, 0);
    completionLabel_ = textLine(white, 0);
    swimLabel_ = textLine(white, 0);
    for (const auto& label : {workoutTypeLabel_, brandLabel_, completionLabel_, swimLabel_}) label->setAllowsDefaultTighteningForTruncation(true);
    timeRangeLabel_ = textLine(grey, 1);
    // The time range shrinks to at most 80 percent of its font size before it is truncated.
    timeRangeLabel_->setAdjustsFontSizeToFitWidth(true);
    timeRangeLabel_->setMinimumScaleFactor(0.8);
    locationLabel_ = textLine(grey, 1);
    locationLabel_->setBackgroundColor(UXColor::clearColor());
    spacer2_ = _QYWorkoutDetailTextSpacerView::initWithFrame({});
    // This order is the order on screen. The brand label must stay directly after the type label,
    // since configuring puts it back at index 1. The spacer before the swim label is not kept in a
    // member and stays visible; the one after it is hidden together with that label.
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{workoutTypeLabel_, brandLabel_, completionLabel_,
                                                                  _QYWorkoutDetailTextSpacerView::initWithFrame({}), swimLabel_, spacer2_,
                                                                  timeRangeLabel_, locationLabel_})
        summaryContainer_->addArrangedSubview(view);

    // An empty view that gives the row its height; it has no visible content.
    strut_ = UXView::initWithFrame({});
    strut_->setTranslatesAutoresizingMaskIntoConstraints(false);
    separatorView_ = workoutDetailSeparatorView();
    content.addSubview(strut_);
    content.addSubview(separatorView_);
}

void QYWorkoutDetailSummaryTableViewCell::_constrainViews() {
    // The stored list doubles as the mark that the constraints exist, so a second call adds
    // nothing.
    if (!addedConstraints_.empty()) return;
    auto& content = *contentView();
    // The strut is pinned to the top and bottom of the content with 14 points each and must be at
    // least as tall as both the text column and the ring. The content is thus at least the taller
    // of the two plus 28: a ring of 60 and text of 100 need 128. Without the strut nothing here
    // would tie the text column to the bottom edge.
    addedConstraints_ = {
        ringImageView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), kIconLeading),
        ringImageView_->topAnchor().constraintEqualToAnchor(content.topAnchor(), kTopInset),
        workoutTypeIconImageView_->centerXAnchor().constraintEqualToAnchor(ringImageView_->centerXAnchor()),
        workoutTypeIconImageView_->centerYAnchor().constraintEqualToAnchor(ringImageView_->centerYAnchor()),
        iconImageView_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), kIconLeading),
        iconImageView_->topAnchor().constraintEqualToAnchor(content.topAnchor(), kTopInset),
        summaryContainer_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor(), WorkoutDetailSecondColumnOffset()),
        summaryContainer_->trailingAnchor().constraintEqualToAnchor(content.trailingAnchor(), -15),
        summaryContainer_->topAnchor().constraintEqualToAnchor(content.topAnchor(), kTopInset),
        strut_->widthAnchor().constraintEqualToConstant(30),
        strut_->topAnchor().constraintEqualToAnchor(content.topAnchor(), kTopInset),
        strut_->bottomAnchor().constraintEqualToAnchor(content.bottomAnchor(), -kTopInset),
        strut_->leadingAnchor().constraintEqualToAnchor(content.leadingAnchor()),
        strut_->heightAnchor().constraintGreaterThanOrEqualToAnchor(summaryContainer_->heightAnchor()),
        strut_->heightAnchor().constraintGreaterThanOrEqualToAnchor(ringImageView_->heightAnchor()),
    };
    for (auto& c : WorkoutDetailSeparatorConstraints(*separatorView_, content, false, 0)) addedConstraints_.push_back(c);
    // Each image view starts at 0 by 0. The two constraints are kept next to their view, so that a
    // later image can change the constants without adding new constraints.
    for (const auto& view : {ringImageView_, iconImageView_, workoutTypeIconImageView_}) {
        auto width = view->widthAnchor().constraintEqualToConstant(0), height = view->heightAnchor().constraintEqualToConstant(0);
        addedConstraints_.push_back(width);
        addedConstraints_.push_back(height);
        iconSizes_.push_back({view, {width, height}});
    }
    UXLayoutConstraint::activateConstraints(addedConstraints_);
}

void QYWorkoutDetailSummaryTableViewCell::_sizeIconViewToImage(const std::shared_ptr<UXImageView>& view) {
    // Without an image the size is zero, which collapses the view.
    const GRSize size = view->image() ? view->image()->size() : GRSize{};
    // The view is matched by pointer; a view that has no entry in the list changes no constraint.
    for (const auto& [sized, constraints] : iconSizes_) {
        if (sized != view) continue;
        constraints.first->setConstant(size.width);
        constraints.second->setConstant(size.height);
    }
    contentView()->setNeedsLayout();
    setNeedsLayout();
}

void QYWorkoutDetailSummaryTableViewCell::summaryConfigureWithWorkoutFormattingManager(
    XJWorkoutRef workout, const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager) {
    // With either argument missing, the cell keeps what it showed before.
    if (!workout || !formattingManager) return;
    // Both are kept so that stroke distances arriving later can repeat this call. The manager is
    // held weakly, so the cell doesn't keep it alive.
    currentWorkout_ = workout;
    formattingManager_ = formattingManager;
    const std::string context = QYWorkoutDetailDisplayContext;
    workoutTypeLabel_->setAttributedText(formattingManager->formattedTypeForWorkoutContext(*workout, context));
    timeRangeLabel_->setAttributedText(formattingManager->formattedTimeRangeForWorkoutContext(*workout, context));

    const KQValue brand = workout->metadata().get(XJMetadataKeyWorkoutBrandName);
    const auto& arranged = summaryContainer_->arrangedSubviews();
    // The brand label may already have been taken out by an earlier configuration, so its presence
    // is checked in the column itself; this avoids inserting it twice or removing it twice.
    const bool brandShown = std::find(arranged.begin(), arranged.end(), brandLabel_) != arranged.end();
    if (kvui_isConnectedGymWorkout(*workout) && brand.isString() && !brand.stringValue().empty()) {
        brandLabel_->setText(brand.stringValue());
        // Index 1 is the place directly below the workout type, where the label was first built
        // in.
        if (!brandShown) summaryContainer_->insertArrangedSubviewAtIndex(brandLabel_, 1);
    } else if (brandShown) {
        brandLabel_->removeFromSuperview();  // out of the column: no line and no gap
    }

    // The icon callbacks may outlive the cell, so they hold it weakly and lock it when they run.
    std::weak_ptr<QYWorkoutDetailSummaryTableViewCell> weak =
        std::static_pointer_cast<QYWorkoutDetailSummaryTableViewCell>(shared_from_this());
    // Returns a completion handler bound to one image view, so the same code serves the vendor
    // icon and the ring. The handler sets the image first and then resizes the view, since the
    // size is read from the image.
    auto setIcon = [weak](std::shared_ptr<UXImageView> view) {
        return [weak, view](UXImageRef icon) {
            // A ring made at once is in place before the row is measured (its size sets the row's height).
            KQQueue::main()->asyncUnlessCurrent([weak, view, icon] {
                auto self = weak.lock();
                if (!self) return;
                view->setImage(icon);
                self->_sizeIconViewToImage(view);
            });
        };
    };
    // Needs both a connected gym workout and a vendor icon. That icon then replaces the ring with
    // its type icon, and the goal line is hidden. A gym workout without a vendor icon takes the
    // other branch and gets the ring's image.
    if (kvui_isConnectedGymWorkout(*workout) && formattingManager->hasConnectedGymVendorIconForWorkout(*workout)) {
        ringImageView_->setHidden(true);
        workoutTypeIconImageView_->setHidden(true);
        iconImageView_->setHidden(false);
        formattingManager->fetchIconImageForWorkoutContextCompletion(*workout, context, setIcon(iconImageView_));
        completionLabel_->setHidden(true);
    } else {
        formattingManager->fetchIconImageForWorkoutContextCompletion(*workout, context, setIcon(ringImageView_));
        const auto& source = workout->sourceRevision().source;
        // The source may be null, so it is tested before use. A first-party bundle is not enough:
        // either the source is a watch or the workout itself counts as a watch workout.
        if (source && source->_hasFirstPartyBundleID() && (source->_isOrvaneWatch() || workout->_isWatchWorkout()))
            _treatAsFirstPartyWorkoutFormattingManager(*workout, *formattingManager);
    }

    auto location = formattingManager->locationForWorkout(*workout);
    // A blank placeholder gives the line its height now, so the column doesn't grow when the place
    // name arrives. If no placemark is found, the line stays blank.
    if (location) locationLabel_->setText(" ");
    setLocation(location);
    setLocationCompletion(location, nullptr);
    setNeedsLayout();
}

void QYWorkoutDetailSummaryTableViewCell::_treatAsFirstPartyWorkoutFormattingManager(const XJWorkout& workout,
                                                                                   const QYWorkoutFormattingManager& formattingManager) {
    ringImageView_->setHidden(false);
    workoutTypeIconImageView_->setHidden(false);
    iconImageView_->setHidden(true);
    // Rendering mode 2 makes the icon a template, so the tint set below colours it; the colour
    // follows the workout's goal type.
    workoutTypeIconImageView_->setImage(
        UXImage::imageWithRenderingMode(KVUIStaticWorkoutIconImage(workout.workoutActivityType(), 2), 2));
    workoutTypeIconImageView_->setTintColor(KVUIMetricColors::metricColorsForGoalType(kvui_goalType(workout))->nonGradientTextColor());
    // This image is set directly and not through a fetch callback, so the view has to be resized
    // here; otherwise it would keep its previous size, 0 by 0 at first.
    _sizeIconViewToImage(workoutTypeIconImageView_);
    const std::string context = QYWorkoutDetailDisplayContext;
    completionLabel_->setAttributedText(formattingManager.formattedGoalForWorkoutContext(workout, context));
    // The stroke distances are optional. Until they have been set, a swim is shown without its
    // stroke line; setting them runs the configuration again.
    if (workout.workoutActivityType() == kSwimming && swimDistances_) {
        const KQValue location = workout.metadata().get(XJMetadataKeySwimmingLocationType);
        // Only a numeric value of 1 counts as a pool; missing metadata or any other value is
        // formatted as a swim outside a pool.
        const bool pool = location.isNumber() && location.integerValue() == 1;
        auto text = formattingManager.formattedDistanceByStrokeStyleIsPoolSwimContext(*swimDistances_, pool, context);
        swimLabel_->setAttributedText(text);
        if (text && text->length() > 0) shouldShowSubtypeLabel_ = true;
    }
    // The label and the spacer after it are hidden as a pair, because a stack view closes the gap
    // of hidden views and a spacer left visible would keep it.
    swimLabel_->setHidden(!shouldShowSubtypeLabel_);
    spacer2_->setHidden(!shouldShowSubtypeLabel_);
}

void QYWorkoutDetailSummaryTableViewCell::setLocationCompletion(std::shared_ptr<KQLocation> location, std::function<void()> completion) {
    // The completion runs only after a place has been put into the label: not for a null location,
    // an empty result or a cell that no longer exists.
    if (!location) return;
    std::weak_ptr<QYWorkoutDetailSummaryTableViewCell> weak =
        std::static_pointer_cast<QYWorkoutDetailSummaryTableViewCell>(shared_from_this());
    _geocoder()->reverseGeocodeLocationCompletionHandler(
        location, [weak, completion](const std::vector<std::shared_ptr<KQPlacemark>>& placemarks, const KQErrorRef&) {
            if (placemarks.empty() || !placemarks.front()) return;
            auto placemark = placemarks.front();
            // The geocoder's answer is moved to the main queue before any view is touched, and the
            // cell is locked only there, at the moment it is used.
            KQQueue::main()->async([weak, completion, placemark] {
                auto self = weak.lock();
                if (!self) return;
                UXTextAttributes arrow;
                arrow.attachmentImage = _locationArrowImage();
                arrow.attachmentBounds = GRRect{0, 0, 10, 10};
                auto text = UXMutableAttributedString::initWithString(UXAttachmentCharacter, arrow);
                // The locality is preferred and the placemark's name is the fallback; with
                // neither, the arrow stands alone.
                const auto& place = placemark->locality() ? placemark->locality() : placemark->name();
                if (place) text->appendAttributedString(*UXAttributedString::initWithString(" " + *place));
                UXTextAttributes look;
                look.foregroundColor = KVUISystemGrayColor();
                look.font = self->locationLabel_->font();
                // Applied last and over the whole range, so the arrow and the place name share the
                // same grey and font.
                text->addAttributesRange(look, UXRange{0, text->length()});
                self->locationLabel_->setAttributedText(text->immutableCopy());
                self->setNeedsLayout();
                if (completion) completion();
            });
        });
}

void QYWorkoutDetailSummaryTableViewCell::setSwimDistanceByStrokeStyle(std::map<int64_t, XJQuantityRef> distances) {
    // Stored before the reconfiguration, which reads them. Without a workout or a living manager
    // nothing is redrawn, and the distances wait for the next configure call.
    swimDistances_ = std::move(distances);
    auto manager = formattingManager_.lock();
    if (currentWorkout_ && manager) summaryConfigureWithWorkoutFormattingManager(currentWorkout_, manager);
}

const std::shared_ptr<KQGeocoder>& QYWorkoutDetailSummaryTableViewCell::_geocoder() {
    // One geocoder, created on first use, serves all cells of this class.
    static const std::shared_ptr<KQGeocoder> geocoder = KQGeocoder::init();
    return geocoder;
}

UXImageRef QYWorkoutDetailSummaryTableViewCell::_locationArrowImage() {
    static const UXImageRef arrow = [] {
        const double scale = UXScreen::mainScreen()->scale();
        auto asset = UXImage::imageNamedInBundleScale("LocationArrow", KQBundle::mainBundle(), scale);
        // The toolkit has no mask fill: the asset is drawn as a template in the text grey.
        auto drawn = asset ? UXImage::imageScaledToSizeScale(asset, asset->size(), scale) : UXImage::imageWithOperations({10, 10}, scale, false, {});
        return UXImage::imageWithRenderingMode(drawn, 2);
    }();
    return arrow;
}
