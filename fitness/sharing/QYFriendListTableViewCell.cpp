/*
 * Fills a friend's row for one day and stacks its text by baselines counted down from the name's.
 * The display mode steers both halves: filling picks the strings by it and layout picks the
 * spacing, so it has to be set before the row is filled. Whether line two is attached to the
 * content view is shared state, written while filling and read when the last baseline is asked
 * for. Height measuring sends an empty row through this same fill and layout, so a change to the
 * spacing carries over to the heights.
 */
#include "fitness/sharing/QYFriendListTableViewCell.h"

#include <mutex>

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/sharing/KSConstants.h"

KQ_REGISTER_CLASS(QYFriendListTableViewCell)

namespace {

// The font a label draws with: its text's own, else its own.
UXFontRef drawingFont(const UXLabel& label) {
    // The length test keeps index 0 from being read in an empty string. The first character's font
    // stands for the whole text.
    if (auto text = label.attributedText(); text && text->length() > 0)
        if (auto font = text->attributesAtIndex(0).font) return font;
    return label.font();
}

void placeLastBaseline(UXLabel& label, double x, double baseline) {
    GRRect frame = label.frame();
    label.setFrame({x, baseline - label.lastLineBaseline(), frame.width(), frame.height()});
}

}  // namespace

std::shared_ptr<QYFriendListTableViewCell> QYFriendListTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                   std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYFriendListTableViewCell>(new QYFriendListTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->_setupCell();
    return cell;
}

std::shared_ptr<QYFriendListTableViewCell> QYFriendListTableViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendListTableViewCell>(new QYFriendListTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, {});
    cell->setFrame(frame);
    cell->_setupCell();
    return cell;
}

// Must run once per cell: a second run would replace the members while the earlier labels and
// rings stayed in the content view.
void QYFriendListTableViewCell::_setupCell() {
    setBackgroundColor(UXColor::blackColor());
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(qy::sharing::highlightWhiteColor());
    setSelectedBackgroundView(std::move(selected));
    textLabel()->setTextColor(UXColor::whiteColor());
    textLabel()->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    detailLineOneLabel_ = UXLabel::initWithFrame({});
    detailLineTwoLabel_ = UXLabel::initWithFrame({});
    contentView()->addSubview(detailLineOneLabel_);
    contentView()->addSubview(detailLineTwoLabel_);
    ringView_ = XJActivityRingView::initWithFrame({});
    ringView_->_setActivityRingViewBackgroundColor(UXColor::clearColor());
    ringView_->_setActivityRingViewBackgroundTransparent(true);
    contentView()->addSubview(ringView_);
}

// Each argument may be null: no friend gives no name and no badge, no snapshot gives empty rings
// and an empty summary, and no formatter gives a default one. Only the rings take part in the
// animation.
void QYFriendListTableViewCell::setFriendSnapshotFormattingManagerAnimated(const KSFriendRef& record,
                                                                          const _XJFitnessFriendActivitySnapshotRef& snapshot,
                                                                          const std::shared_ptr<KVUIFormattingManager>& formatting,
                                                                          bool animated) {
    auto context = KSDisplayContext::displayContextWithName(kKSDisplayContextCompanion);
    // Set even though the name carries its own font: without a friend there is no attributed text,
    // and layout then falls back to this font for the name's baseline.
    textLabel()->setFont(context->nameFont());
    textLabel()->setAttributedText(record ? record->ks_friendListNameStringWithDotPrefixKeyColor(
                                                context->nameFont(), context->keyColorForDisplayMode(displayMode_))
                                          : nullptr);

    // Carried-forward goals blank the rings only; the text lines below still use that snapshot's
    // summary.
    const bool showsRings = snapshot && !snapshot->hasCarriedForwardGoals();
    ringView_->setActivitySummaryAnimated(showsRings ? snapshot->activitySummary() : nullptr, animated);

    // The badge is dropped and decided anew on every fill, so a reused row does not keep the
    // former friend's.
    if (competitionBadgeView_) competitionBadgeView_->removeFromSuperview();
    competitionBadgeView_ = nullptr;
    if (record && record->isAwaitingCompetitionResponseFromMe()) {
        competitionBadgeView_ = UXImageView::initWithImage(KSImageNamed("InvitationPendingBadge"));
        addSubview(competitionBadgeView_);
    }

    // Gives the string functions an object to read when there is no snapshot, as happens while
    // measuring.
    const XJActivitySummaryRef summary = snapshot ? snapshot->activitySummary() : XJActivitySummary::init();
    auto formattingManager = formatting ? formatting : KVUIFormattingManager::initWithUnitManager(nullptr);
    const auto& fm = *formattingManager;
    UXAttributedStringRef one, two;
    switch (displayMode_) {
    case 0:
    case 1:
        one = ks_movePercentStringWithContext(*summary, *context);
        two = ks_activeEnergyProgressStringWithContextFormattingManager(*summary, *context, fm);
        break;
    case 2:
        one = ks_exerciseProgressStringWithContext(*summary, *context);
        two = ks_exerciseDurationStringWithContext(*summary, *context);
        break;
    case 3:
        one = ks_stepsStringWithContext(*summary, *context);
        two = ks_distanceStringWithContextFormattingManager(*summary, *context, fm);
        break;
    case 4: {
        KSFriendWorkoutRef workout;
        if (record && snapshot) {
            // Workouts are grouped by day index, and the first of the snapshot's day is shown.
            // With no friend, no snapshot or no workout that day the pointer stays null and goes
            // on to both string functions.
            auto found = record->friendWorkouts().find(snapshot->snapshotIndex());
            if (found != record->friendWorkouts().end() && !found->second.empty()) workout = found->second.front();
        }
        one = KSWorkoutNameString(workout, *context);
        two = KSWorkoutCaloriesString(workout, *context, fm);
        break;
    }
    case 5:
        one = ks_pushesStringWithContext(*summary, *context);
        detailLineOneLabel_->setAttributedText(one);
        // Taken out rather than blanked, because _lastBaseline looks at the superview to decide
        // which line ends the row.
        detailLineTwoLabel_->removeFromSuperview();
        break;
    default: break;
    }
    // Puts line two back after a reused row has shown mode 5. For a mode outside 0 to 5 neither
    // label is touched, so both keep their former text.
    if (displayMode_ >= 0 && displayMode_ <= 4) {
        detailLineOneLabel_->setAttributedText(one);
        detailLineTwoLabel_->setAttributedText(two);
        contentView()->addSubview(detailLineTwoLabel_);
    }

    if (record) {
        const KQDate now = KQDate::now();
        // Falling back to the same now gives exactly 0 days. A snapshot that began at midnight
        // yesterday gives 1 at noon today, so my own row for that day reads friend_row_1_me.
        const KQDate start = snapshot && snapshot->startDate() ? *snapshot->startDate() : now;
        const int64_t days = KQGregorianCalendar::currentCalendar()->componentsFromDateToDate(KQCalendarUnitDay, start, now).day.value_or(0);
        setAccessibilityIdentifier(KQFormat("friend_row_%ld_%@", days, record->isMe() ? std::string("me") : record->UUID().UUIDString()));
    }
    setNeedsLayout();
}

void QYFriendListTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRRect content = contentView()->bounds();
    const double diameter = valueForSmallWidthMediumWidthLargeWidth(*this, 41, 48, 52);
    const double margin = valueForSmallWidthMediumWidthLargeWidth(*this, 17, 20, 22);
    ringView_->setFrame({margin, content.midY() - diameter / 2, diameter, diameter});
    // Text starts one margin past the rings: 17 + 41 + 17 = 75 on a small width, 88 on a medium
    // and 96 on a large one.
    const double x = ringView_->frame().maxX() + margin;

    const auto& name = textLabel();
    const double nameBaseline = drawingFont(*name)->_scaledValueForValue(28);
    name->sizeToFit();
    // The fitted width gives way to the space left in the row, less 4 points, so a long name is
    // cut at its tail. The baseline is read only after this final size is set.
    name->setFrame({x, name->frame().y(), content.maxX() - x - 4, name->frame().height()});
    name->setFrame({x, nameBaseline - name->firstBaseline(), name->frame().width(), name->frame().height()});

    detailLineOneLabel_->sizeToFit();
    detailLineOneLabel_->setFrame({x, detailLineOneLabel_->frame().y(), detailLineOneLabel_->frame().width(),
                                   detailLineOneLabel_->frame().height()});
    switch (displayMode_) {
    case 0:
    case 1:
    case 2:
    case 3:
        // The name's baseline grows with the text size, while the 28-point steps below it are
        // fixed. At an unscaled 28 the lines sit at 56 and 84.
        placeLastBaseline(*detailLineOneLabel_, x, nameBaseline + 28);
        detailLineTwoLabel_->sizeToFit();
        placeLastBaseline(*detailLineTwoLabel_, x, nameBaseline + 56);
        break;
    case 4: {
        // Here the first step scales with line one's own font: unscaled, the baselines are 28, 48
        // and 76.
        const double lineOne = nameBaseline + drawingFont(*detailLineOneLabel_)->_scaledValueForValue(20);
        placeLastBaseline(*detailLineOneLabel_, x, lineOne);
        detailLineTwoLabel_->sizeToFit();
        placeLastBaseline(*detailLineTwoLabel_, x, lineOne + 28);
        break;
    }
    // The single line goes midway between the two lines of the other modes: unscaled 70, between
    // 56 and 84.
    case 5: placeLastBaseline(*detailLineOneLabel_, x, nameBaseline + 42); break;
    default: break;
    }

    if (competitionBadgeView_) {
        // Measured from the cell's full width, as the badge is a child of the cell and not of the
        // content view. In a row 375 wide, x = 375 - 34 - 21 = 320. The y of 0 is a placeholder
        // that setCenter replaces.
        competitionBadgeView_->setFrame({bounds().width() - kBadgeRightInset - kBadgeSide, 0, kBadgeSide, kBadgeSide});
        competitionBadgeView_->setCenter({competitionBadgeView_->center().x, content.midY()});
    }

    // Has to come last, as it mirrors the left-to-right frames set above in this same pass.
    if (qy::sharing::isRightToLeft(*this)) {
        std::vector<std::shared_ptr<UXView>> views{name, detailLineOneLabel_, detailLineTwoLabel_, ringView_};
        if (competitionBadgeView_) views.push_back(competitionBadgeView_);
        qy_transformViewsForRightToLeftLanguages(views);
    }
}

// Reads frames, so it holds only after a layout that followed the latest fill.
double QYFriendListTableViewCell::_lastBaseline() const {
    const auto& line = detailLineTwoLabel_->superview() ? detailLineTwoLabel_ : detailLineOneLabel_;
    return line->frame().y() + line->lastLineBaseline();
}

std::shared_ptr<QYFriendListTableViewCell> QYFriendListTableViewCell::_sizingCell() {
    // Never freed: it outlives every table, to the end of the process.
    static const auto* cell = new std::shared_ptr<QYFriendListTableViewCell>(initWithFrame({}));
    return *cell;
}

double QYFriendListTableViewCell::measuredHeightWithDisplayModeFormattingManager(int64_t mode,
                                                                               const std::shared_ptr<KVUIFormattingManager>& formatting) {
    // All measurements share this cell, so mode and contents left by an earlier call are
    // overwritten before anything is read.
    auto cell = _sizingCell();
    cell->setDisplayMode(mode);
    cell->setFriendSnapshotFormattingManagerAnimated(nullptr, nullptr, formatting, false);
    cell->setNeedsLayout();
    // Lays out at once; otherwise the baseline read next would still be that of the mode measured
    // before.
    cell->layoutIfNeeded();
    // Text baselines do not depend on the row's height, so an empty-framed cell will do. Unscaled,
    // modes 0 to 3 give 84 + 16 = 100, the same as preferredHeight(), mode 4 gives 92 and mode 5
    // gives 86.
    return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(16) + cell->_lastBaseline();
}
