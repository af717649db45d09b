/*
 * Builds and lays out the awards row and turns a badge tap into a rectangle that the detail's
 * transition can start from. Awards pass straight to the strip view, which owns the scrolling
 * content. Taps return through the strip's delegate call, where the badge frame is converted to
 * this cell's coordinates and stretched before the row's own delegate hears of it. Layout runs
 * from the top down, as the strip's position depends on the measured title.
 */
#include "fitness/awards/QYHorizontalScrollingAchievementsTableViewCell.h"

#include "platform/fs/KQBundle.h"
#include "platform/kits/achievements/QAUIBadgeView.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYHorizontalScrollingAchievementsTableViewCell)

namespace {
// The strip height is below both possible thumbnail sides, 79 and 274 / 3, so the data source
// sizes badges here at 70 by 70.
constexpr double kTitleInset = 16, kTitleTop = 5, kStripGap = 6, kStripHeight = 70, kStripInset = 18;

// One device pixel in points, read once: a scale of 2 gives 0.5, a scale of 3 about 0.33.
double onePixel() {
    static const double pixel = 1.0 / UXScreen::mainScreen()->scale();
    return pixel;
}
}  // namespace

std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCell> QYHorizontalScrollingAchievementsTableViewCell::initWithFrameBadgeImageFactory(
    GRRect frame, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    auto self = std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCell>(new QYHorizontalScrollingAchievementsTableViewCell());
    self->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
    self->setFrame(frame);
    self->titleLabel_ = UXLabel::initWithFrame({});
    self->titleLabel_->setFont(UXFont::systemFontOfSize(22));
    self->titleLabel_->setTextColor(KVUISystemGrayColor());
    auto bundle = KQBundle::mainBundle();
    self->titleLabel_->setText(bundle ? bundle->localizedStringForKey("AWARDS", {}, "Localizable") : "AWARDS");
    self->contentView()->addSubview(self->titleLabel_);
    self->achievementsView_ = QYHorizontalScrollingAchievementsView::initWithFrameBadgeImageFactory({}, std::move(badgeImageFactory));
    // Held weakly by the strip, so the row owning the strip makes no ownership cycle.
    self->achievementsView_->setDelegate(std::weak_ptr<QYHorizontalScrollingAchievementsViewDelegate>(self));
    self->contentView()->addSubview(self->achievementsView_);
    self->topDivider_ = UXView::initWithFrame({});
    self->topDivider_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.3, 1));
    self->addSubview(self->topDivider_);
    self->setBackgroundColor(UXColor::clearColor());
    self->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return self;
}

void QYHorizontalScrollingAchievementsTableViewCell::setAchievements(std::shared_ptr<const std::vector<JEHAchievementRef>> achievements) {
    achievementsView_->setAchievements(std::move(achievements));
    setNeedsLayout();
}

void QYHorizontalScrollingAchievementsTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRRect content = contentView()->bounds();
    const double width = content.size.width;
    const GRSize title = titleLabel_->sizeThatFits({width, 0});
    titleLabel_->setFrame(KVUIFlipFrameRightToLeftIfNeeded({{kTitleInset, kTitleTop}, title}, width));
    // The strip follows the title's real height: a title 27 high puts it at 5 + 27 + 6 = 38,
    // ending at 108, inside the row's 124.
    achievementsView_->setFrame({{0, kTitleTop + title.height + kStripGap}, {width, kStripHeight}});
    // Repeating this on each layout pass is cheap, since the strip ignores insets equal to those
    // it has.
    achievementsView_->setScrollViewContentInset({0, kStripInset, 0, kStripInset});
    topDivider_->setFrame(KVUIFlipFrameRightToLeftIfNeeded({{kTitleInset, 0}, {width, onePixel()}}, width));
}

void QYHorizontalScrollingAchievementsTableViewCell::achievementsViewDidTapAchievementCell(QYHorizontalScrollingAchievementsView&,
                                                                                         const JEHAchievementRef& achievement,
                                                                                         const std::shared_ptr<QYAchievementCollectionViewCell>& cell) {
    auto delegate = this->delegate();
    // Without a cell there is no rectangle to report, so such a tap goes no further.
    if (!delegate || !cell) return;
    auto cellView = QYAchievementCollectionViewCellView(cell);
    const GRRect r = cellView->convertRectToView(QYAchievementCollectionViewCellBadgeFrame(*cell), this);
    // The thumbnail is square; the detail's badge is taller, around the same centre.
    const double height = r.size.height / QAUIBadgeView::badgeAspectRatio();
    // Moves the top up by half the added height to keep the centre. With a ratio of 0.875, for
    // example, a 70 by 70 badge at y 38 becomes 80 high at y 33.
    const GRRect frame{{r.origin.x, r.origin.y - (height - r.size.height) / 2}, {r.size.width, height}};
    delegate->achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(*this, achievement, cell,
                                                                                                                     frame);
}
