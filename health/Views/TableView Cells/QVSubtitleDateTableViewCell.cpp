/*
 * Lays out three labels of its own and uses the built-in ones only as the source of fonts and of
 * the main text's colour. The initialiser's order matters: labels, then the constraints between
 * them, then the first font pass, which needs both. Later font passes come from
 * traitCollectionDidChange.
 */
#include "health/Views/TableView Cells/QVSubtitleDateTableViewCell.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutFitting.h"

namespace {
// Unscaled distance between the two texts' baselines; both uses scale it with the text label's
// font. Where that font scales by 1.5, the gap is 33.
constexpr double kBaselineGap = 22;
}  // namespace

std::shared_ptr<QVSubtitleDateTableViewCell> QVSubtitleDateTableViewCell::initWithReuseIdentifier(std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVSubtitleDateTableViewCell>(new QVSubtitleDateTableViewCell());
    // The Subtitle style brings the detail label whose font _updateForCurrentSizeCategory reads.
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, std::move(reuseIdentifier));
    cell->setupSubviews();
    cell->setupConstraints();
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->_updateForCurrentSizeCategory();
    return cell;
}

void QVSubtitleDateTableViewCell::setupSubviews() {
    auto label = [this](UXColorRef color) {
        auto made = UXLabel::initWithFrame({});
        made->setTranslatesAutoresizingMaskIntoConstraints(false);
        made->setTextColor(std::move(color));
        // Added at once, because the constraints activated later need the labels and the content
        // view in one view tree.
        contentView()->addSubview(made);
        return made;
    };
    subtitleTextLabel_ = label(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
    subtitleTextLabel_->setNumberOfLines(0);
    mainTextLabel_ = label(textLabel()->textColor());
    dateTextLabel_ = label(UXColor::colorWithWhiteAlpha(0.5, 1));
}

void QVSubtitleDateTableViewCell::setupConstraints() {
    using R = UXLayoutRelation;
    auto& content = contentView();
    QVSetRowTextMargins(*content);
    const auto& margins = content->layoutMarginsGuide();
    auto& main = mainTextLabel_;
    auto& subtitle = subtitleTextLabel_;
    auto& date = dateTextLabel_;
    // Kept in a member so that a change of text size can alter its constant without rebuilding the
    // layout.
    baselineConstraint_ = main->firstBaselineAnchor().constraintEqualToAnchor(
        subtitle->lastBaselineAnchor(), textLabel()->font()->_scaledValueForValue(kBaselineGap));
    // Content top, subtitle, baseline gap, main text and content bottom form one chain that gives
    // the row its height. The date is only centred, so it adds none, but both texts must end
    // before it.
    UXLayoutConstraint::activateConstraints({
        main->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        UXConstraintWithSystemSpacingAfter(content->bottomAnchor(), R::Equal, main->bottomAnchor()),
        subtitle->leadingAnchor().constraintEqualToAnchor(margins->leadingAnchor()),
        UXConstraintWithSystemSpacingAfter(subtitle->topAnchor(), R::Equal, content->topAnchor()),
        baselineConstraint_,
        UXConstraintWithSystemSpacingAfter(content->trailingAnchor(), R::Equal, date->trailingAnchor()),
        UXConstraintWithSystemSpacingAfter(date->leadingAnchor(), R::GreaterThanOrEqual, subtitle->trailingAnchor()),
        UXConstraintWithSystemSpacingAfter(date->leadingAnchor(), R::GreaterThanOrEqual, main->trailingAnchor()),
        date->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
    });
    // One above the usual 750, so in a narrow row the two texts give way before the date does.
    date->setContentCompressionResistancePriorityForAxis(751, 0);
}

void QVSubtitleDateTableViewCell::_updateForCurrentSizeCategory() {
    // The built-in labels first, so their fonts are the current size's.
    UXTableViewCell::_updateForCurrentSizeCategory();
    auto textFont = textLabel()->font();
    subtitleTextLabel_->setFont(detailTextLabel()->font());
    mainTextLabel_->setFont(textFont);
    dateTextLabel_->setFont(textFont);
    // Scaled with the font just given to the main text, so the gap and the letters grow together.
    baselineConstraint_->setConstant(textFont->_scaledValueForValue(kBaselineGap));
    setNeedsLayout();
}

void QVSubtitleDateTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    // Other trait changes leave the fonts alone, so they cost no new font pass.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}
