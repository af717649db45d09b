/*
 * Builds a competition row once, refills it for each friend and places its parts by hand. The
 * factory settles the score view's margins for the screen width class, setFriend replaces the
 * texts and asks for a new layout, and layoutSubviews places the stage text before the chevron,
 * whose position is measured from that text. Frames are worked out for left-to-right reading and
 * mirrored at the end.
 */
#include "fitness/sharing/QYFriendListCompetitionTableViewCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYFriendListCompetitionTableViewCell)

namespace {

// The app's chevron, or a drawn one of the same 8 × 13 size when the app carries none.
UXImageRef chevronImage() {
    auto image = UXImage::imageFileNamedInBundleScale("FriendListChevron", nullptr, UXScreen::mainScreen()->scale());
    if (!image) {
        // The two strokes meet at (7, 6.5), halfway down the 13-point height. The points stay 1
        // away from the edges, which leaves room for half of the 2-point stroke.
        UXDrawOperation upper, lower;
        upper.kind = lower.kind = UXDrawOperation::Kind::StrokeLine;
        upper.from = {1, 1};
        upper.to = lower.from = {7, 6.5};
        lower.to = {1, 12};
        upper.lineWidth = lower.lineWidth = 2;
        image = UXImage::imageWithOperations({8, 13}, UXScreen::mainScreen()->scale(), false, {upper, lower});
    }
    return UXImage::imageWithRenderingMode(image, 2);
}

}  // namespace

std::shared_ptr<QYFriendListCompetitionTableViewCell> QYFriendListCompetitionTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYFriendListCompetitionTableViewCell>(new QYFriendListCompetitionTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->setBackgroundColor(UXColor::blackColor());
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(qy::sharing::highlightWhiteColor());
    cell->setSelectedBackgroundView(std::move(selected));
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);

    cell->configuration_ = KSCompetitionScoreViewConfiguration::companionFriendListConfiguration();
    const double side = valueForSmallWidthMediumWidthLargeWidth(*cell, 17, 20, 22);
    cell->configuration_->setSideMargin(side);
    // Side margin, opponent score and middle margin together take 147, 173 or 187 points. On a
    // small width that leaves 147 - 17 = 130 for the score and the middle margin.
    cell->configuration_->setOpponentScoreViewWidth(valueForSmallWidthMediumWidthLargeWidth(*cell, 147, 173, 187) - side -
                                                    cell->configuration_->minimumMiddleMargin());
    cell->scoreView_ = KSCompetitionScoreView::initWithConfiguration(cell->configuration_);
    // Added first because it fills the whole row: the chevron and the stage text come later and so
    // draw above it.
    cell->addSubview(cell->scoreView_);

    cell->chevronView_ = UXImageView::initWithImage(chevronImage());
    cell->chevronView_->setTintColor(ks_lightCompetitionGold());
    cell->addSubview(cell->chevronView_);

    cell->daysRemainingLabel_ = UXLabel::initWithFrame({});
    cell->daysRemainingLabel_->setTextColor(ks_lightCompetitionGold());
    cell->daysRemainingLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
    cell->addSubview(cell->daysRemainingLabel_);
    return cell;
}

void QYFriendListCompetitionTableViewCell::setFriend(const KSFriendRef& record) {
    // Null does not clear the row: the former scores, stage text and identifier stay.
    if (!record) return;
    scoreView_->setFriendCompetition(record, record->currentCompetition());
    daysRemainingLabel_->setText(record->ks_competitionStageString());
    setAccessibilityIdentifier(KQFormat("friend_competition_row_%@", record->UUID().UUIDString()));
    setNeedsLayout();
}

// Static, so a height can be had before any row exists; the caller therefore has to bring the
// configuration.
double QYFriendListCompetitionTableViewCell::preferredHeightForConfigurationFriend(const KSCompetitionScoreViewConfiguration& configuration,
                                                                                   const KSFriendRef& record) {
    return KSCompetitionScoreView::preferredHeightForConfigurationFriend(configuration, record);
}

void QYFriendListCompetitionTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();
    scoreView_->setFrame({0, 0, width, height});

    daysRemainingLabel_->sizeToFit();
    const GRSize stage = daysRemainingLabel_->frame().size;
    const double baseline = daysRemainingLabel_->font()->_scaledValueForValue(21);
    // Subtracting the label's own first baseline puts the text, not the frame's top, at the wanted
    // height. With a baseline of 21 and a first baseline 12 below the label's top, the frame
    // starts at y = 9.
    daysRemainingLabel_->setFrame({width - kTrailingInset - stage.width, baseline - daysRemainingLabel_->firstBaseline(), stage.width,
                                   stage.height});

    chevronView_->sizeToFit();
    const GRSize chevron = chevronView_->frame().size;
    const double last = daysRemainingLabel_->frame().y() + daysRemainingLabel_->lastLineBaseline();
    // In a row 100 high with the text's last baseline at 21, a 13-point chevron gets y = 21 + (100
    // - 21 - 13) / 2 = 54, which leaves 33 points above and below it.
    chevronView_->setFrame({width - kTrailingInset - chevron.width, last + (height - last - chevron.height) / 2, chevron.width, chevron.height});

    // The score view is left out of the mirroring because it spans the full width. The chevron
    // needs its own flip as well, since moving its frame does not turn the arrow round.
    if (qy::sharing::isRightToLeft(*this)) {
        qy_transformViewsForRightToLeftLanguages({daysRemainingLabel_, chevronView_});
        chevronView_->setTransform(GRAffineTransform::scale(-1, 1));
    } else {
        // Undoes the flip left on a row that was last laid out right to left.
        chevronView_->setTransform(GRAffineTransform::identity());
    }
}
