/*
 * Builds, fills and lays out one award cell, and computes the height an award needs without having
 * a cell. Fields carry results between the steps: the preferred width feeds the text inset and the
 * thumbnail size, the caption font feeds the gap under the badge, and layoutSubviews turns them
 * into frames. So the width has to be set before the large inset is switched on and before the
 * cell is configured. The template name stored by configuring decides whether a thumbnail finished
 * in the background may still be shown.
 */
#include "fitness/awards/QYAchievementsCollectionViewCell.h"

#include <algorithm>
#include <cmath>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QYAchievementsCollectionViewCell)

namespace {

// Every line break (a carriage return and line feed pair counting as one) becomes one space.
std::string joinedLines(const std::string& text) {
    std::string out;
    bool afterCarriageReturn = false;
    for (const auto& point : qy::detail::codePoints(text)) {
        // "a\r\nb" becomes "a b": the carriage return gave the space and the line feed is dropped.
        // The flag is updated before the skip, so a second line feed in a row still gives its own
        // space.
        const bool pairEnd = afterCarriageReturn && point.value == '\n';
        afterCarriageReturn = point.value == '\r';
        if (pairEnd) continue;
        if (qy::detail::isLineTerminator(point.value)) out += ' ';
        else out.append(text, point.offset, point.length);
    }
    return out;
}

UXFontRef captionFont() { return UXFont::preferredFontForTextStyle(UXFontTextStyleCaption2); }

double largeOrSmall(bool large, double big, double small) { return large ? big : small; }

// One label measures every cell.
const std::shared_ptr<UXLabel>& measuringLabel() {
    // Built on first use and then shared, so whatever the last caller set is still there: set
    // font, text and frame before reading a measurement. It has no lock, so measuring belongs to
    // one thread.
    static const std::shared_ptr<UXLabel> label = [] {
        auto made = UXLabel::initWithFrame({});
        made->setNumberOfLines(0);
        return made;
    }();
    return label;
}

}  // namespace

std::shared_ptr<QYAchievementsCollectionViewCell> QYAchievementsCollectionViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYAchievementsCollectionViewCell>(new QYAchievementsCollectionViewCell());
    cell->_initWithFrame(frame);
    cell->setBackgroundColor(UXColor::blackColor());
    cell->countLabelBackgroundColor_ = QYAchievementsSystemTextGrayColor();
    cell->resourceProvider_ = QAUIAchievementResourceProvider::init();
    cell->badgeView_ = UXImageView::initWithImage(nullptr);
    // The thumbnail is rendered at the badge's own size; stretching it to the cell would blur it.
    cell->badgeView_->setContentMode(UXViewContentMode::Center);
    cell->label_ = UXLabel::initWithFrame({});
    cell->label_->setTextColor(UXColor::whiteColor());
    cell->label_->setNumberOfLines(0);
    cell->label_->setTextAlignment(UXTextAlignment::Center);
    cell->label_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    UXLabelSetHyphenationFactor(*cell->label_, 0.1);
    const auto& content = cell->contentView();
    content->addSubview(cell->badgeView_);
    content->addSubview(cell->label_);
    cell->countLabelView_ = QYPillLabelView::initWithFrame({});
    cell->countLabelView_->setPillBackgroundColor(cell->countLabelBackgroundColor_);
    content->addSubview(cell->countLabelView_);
    cell->applyTextLeadingAndTrailingConstraints();
    // Comes after label_ is made, since the gap is scaled by the label's font.
    cell->fontSizeChanged();
    // Weak, so the registration does not keep the cell alive; the destructor removes it by its
    // token.
    std::weak_ptr<QYAchievementsCollectionViewCell> weak = cell;
    cell->observer_ = KQNotificationCenter::defaultCenter().addObserver<QYAchievementsCollectionViewCell>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QYAchievementsCollectionViewCell& c, const KQNotification&) { c.fontSizeChanged(); });
    cell->darkeningLayer_ = UXLayer::layer();
    cell->darkeningLayer_->setBackgroundColor(UXColor::blackColor());
    cell->darkeningLayer_->setOpacity(0);
    // Added last, so it darkens badge, text and pill alike.
    content->layer()->addSublayer(cell->darkeningLayer_);
    return cell;
}

QYAchievementsCollectionViewCell::~QYAchievementsCollectionViewCell() { KQNotificationCenter::defaultCenter().removeObserver(observer_); }

void QYAchievementsCollectionViewCell::prepareForReuse() {
    UXCollectionViewCell::prepareForReuse();
    // Without this the previous award's badge would show until the new thumbnail arrives.
    badgeView_->setImage(nullptr);
}

void QYAchievementsCollectionViewCell::setPreferredWidth(double width) {
    preferredWidth_ = width;
    setNeedsLayout();
}

void QYAchievementsCollectionViewCell::setAppliesLargeCellInset(bool applies) {
    // Repeating the current value does nothing, not even for a new width: with 200 points the
    // inset is fixed at 5, and after a change to 400 it stays 5 until the flag is toggled or
    // applyTextLeadingAndTrailingConstraints is called.
    if (applies == appliesLargeCellInset_) return;
    appliesLargeCellInset_ = applies;
    applyTextLeadingAndTrailingConstraints();
    fontSizeChanged();
}

void QYAchievementsCollectionViewCell::applyTextLeadingAndTrailingConstraints() {
    // Fixed from the width of this moment; a later width alone does not move the text.
    textInset_ = appliesLargeCellInset_ ? preferredWidth_ * 0.025 : 0;
    setNeedsLayout();
}

void QYAchievementsCollectionViewCell::applyTextBaselineConstraints() {
    // Distance from the badge's lower edge to the title's first baseline, scaled by label_'s font,
    // so fontSizeChanged sets the font before coming here.
    baselineGap_ = label_->font()->_scaledValueForValue(largeOrSmall(appliesLargeCellInset_, 17, 9));
    setNeedsLayout();
}

void QYAchievementsCollectionViewCell::fontSizeChanged() {
    label_->setFont(captionFont());
    applyTextBaselineConstraints();
}

void QYAchievementsCollectionViewCell::setCountLabelBackgroundColor(UXColorRef color) {
    countLabelBackgroundColor_ = color;
    countLabelView_->setPillBackgroundColor(std::move(color));
}

void QYAchievementsCollectionViewCell::setEarnedCount(int64_t count) {
    if (count >= 1) {
        countLabelView_->setIntegerValue(count);
        countLabelView_->setAlpha(1);
    } else {
        // Zero and negative counts hide the pill by alpha alone; it keeps its old number and is
        // still laid out.
        countLabelView_->setAlpha(0);
    }
    setNeedsLayout();
}

void QYAchievementsCollectionViewCell::setBadgeHidden(bool hidden) {
    badgeHidden_ = hidden;
    badgeView_->setHidden(hidden);
}

void QYAchievementsCollectionViewCell::setHighlighted(bool highlighted) {
    UXCollectionViewCell::setHighlighted(highlighted);
    UXTransaction::begin();
    // Without this the layer would fade through its implicit animation instead of following the
    // touch at once.
    UXTransaction::setDisableActions(true);
    darkeningLayer_->setOpacity(highlighted ? 0.4 : 0);
    UXTransaction::commit();
}

GRRect QYAchievementsCollectionViewCell::badgeRect() const {
    // Depends on a finished layout: a 100-point badge gives 80 by 80, while a frame still empty
    // gives sizes of -20.
    GRRect f = badgeView_->frame();
    return {f.x() + 10, f.y() + 10, f.width() - 20, f.height() - 20};
}

void QYAchievementsCollectionViewCell::layoutSubviews() {
    UXCollectionViewCell::layoutSubviews();
    const auto& content = contentView();
    GRRect b = content->bounds();
    double w = b.width();
    badgeView_->setFrame({b.x(), b.y(), w, w});
    double textWidth = std::max(0.0, w - 2 * textInset_);
    GRSize text = label_->sizeThatFits({textWidth, 1e9});
    // Sized first so that the baselines are read for the final width and height, then moved. With
    // a 100-point badge, a gap of 9 and a first baseline 10 below the label's top, the label goes
    // to 99 and its first line sits at 109.
    label_->setFrame({b.x() + textInset_, 0, textWidth, text.height});
    label_->setFrame({b.x() + textInset_, b.y() + w + baselineGap_ - label_->firstBaseline(), textWidth, text.height});
    GRSize pill = countLabelView_->intrinsicContentSize();
    double pillTop = label_->frame().y() + label_->lastLineBaseline() + 6;
    countLabelView_->setFrame({b.x() + (w - pill.width) / 2, pillTop, pill.width, pill.height});
    // A bare layer takes no part in view layout, so its frame is set by hand here.
    darkeningLayer_->setFrame(content->layer()->bounds());
}

void QYAchievementsCollectionViewCell::configureWithAchievementBadgeImageFactoryLocProvider(
    const JEHAchievementRef& achievement, const std::shared_ptr<QAUIBadgeImageFactory>& factory,
    const std::shared_ptr<QAUIAchievementLocalizationProvider>& locProvider) {
    const auto& templ = *achievement->achievementTemplate();
    templateUniqueName_ = templ.uniqueName();
    setEarnedCount(shouldShowCountForAchievement(*achievement) ? int64_t(achievement->earnedInstances().size()) : 0);
    setCountLabelBackgroundColor(templ.sourceName() == kKSCompetitionsAchievementTemplateSourceIdentifier ? KSLightCompetitionGoldColor()
                                                                                                          : QYAchievementsSystemTextGrayColor());
    GRSize size{preferredWidth_, preferredWidth_};
    // A cached thumbnail is set at once, with no empty moment. Otherwise rendering leaves the main
    // thread, and whatever image the cell holds stays until the result comes back.
    if (factory->hasCachedThumbnailImageForAchievementSize(*achievement, size)) {
        badgeView_->setImage(factory->thumbnailImageForAchievementSize(*achievement, size));
    } else {
        std::weak_ptr<QYAchievementsCollectionViewCell> weak = std::static_pointer_cast<QYAchievementsCollectionViewCell>(shared_from_this());
        std::string name = templateUniqueName_;
        KQQueue::global(KQQoS::UserInitiated)->async([weak, factory, achievement, size, name] {
            auto image = factory->thumbnailImageForAchievementSize(*achievement, size);
            KQQueue::main()->async([weak, image, name] {
                // A cell reused meanwhile keeps the image of its new award.
                if (auto cell = weak.lock(); cell && cell->templateUniqueName_ == name) cell->badgeView_->setImage(image);
            });
        });
    }
    label_->setAttributedText(stringForAchievementLocProvider(*achievement, *locProvider));
    setNeedsLayout();
}

UXAttributedStringRef QYAchievementsCollectionViewCell::stringForAchievementLocProvider(
    const JEHAchievement& achievement, const QAUIAchievementLocalizationProvider& locProvider) {
    std::string title = locProvider.titleForAchievement(achievement).value_or(achievement.achievementTemplate()->uniqueName());
    title = joinedLines(title);
    std::string description = achievement.earnedInstances().empty() ? locProvider.unachievedShortDescriptionForAchievement(achievement)
                                                                     : locProvider.achievedShortDescriptionForAchievement(achievement);
    if (description == QAUIUntranslatedUnachievedShortDescription || description == QAUIUntranslatedAchievedShortDescription)
        description.clear();
    if (!description.empty()) title += "\n";
    UXTextAttributes white = UXTextAttributes::withFont(captionFont());
    white.foregroundColor = UXColor::whiteColor();
    auto text = UXMutableAttributedString::initWithString(title + description, white);
    if (!description.empty()) {
        UXTextAttributes gray;
        gray.foregroundColor = QYAchievementsSystemTextGrayColor();
        // Both numbers are UTF-8 byte counts. "Été" plus the line break is 6 bytes, so gray starts
        // at byte 6, right after the break.
        text->addAttributesUTF8Range(gray, title.size(), description.size());
    }
    return text->immutableCopy();
}

bool QYAchievementsCollectionViewCell::shouldShowCountForAchievement(const JEHAchievement& achievement) {
    return achievement.achievementTemplate()->displaysEarnedInstanceCount() && !achievement.earnedInstances().empty();
}

double QYAchievementsCollectionViewCell::cellHeightForAchievementPreferredWidthAppliesLargeCellInsetsLocProvider(
    const JEHAchievement& achievement, double preferredWidth, bool large, const QAUIAchievementLocalizationProvider& locProvider) {
    // Takes off 2.5 percent on each side: 200 points leave 190.
    double w = large ? preferredWidth - 0.05 * preferredWidth : preferredWidth;
    const auto& label = measuringLabel();
    auto font = captionFont();
    label->setFont(font);
    label->setAttributedText(stringForAchievementLocProvider(achievement, locProvider));
    double h = label->sizeThatFits({w, 1e9}).height;
    label->setFrame({0, 0, w, h});
    double lastBaseline = label->lastLineBaseline(), firstBaseline = label->firstBaseline();
    // Text height below the badge, down to the label's bottom. At width 100, not large, with h 40,
    // first baseline 10 and last baseline 36, t is 9 + 40 - 10 = 39.
    double t = largeOrSmall(large, 17, 9) + h - firstBaseline;
    // With a pill, the part under the last baseline is dropped, then 6 points of spacing and 14
    // from the pill's top are added: 100 + 39 - 4 + 20 = 155. Without one, 12 scaled points of
    // room follow the text.
    double height = shouldShowCountForAchievement(achievement) ? w + t - (h - lastBaseline) + 14 + 6 : w + t + font->_scaledValueForValue(12);
    double scale = UXScreen::mainScreen()->scale();
    // Rounds up to a whole pixel so that nothing is cut off: at scale 2, 155.2 becomes 155.5.
    return std::ceil(height * scale) / scale;
}
