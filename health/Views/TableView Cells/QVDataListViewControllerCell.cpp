/*
 * Builds a row with an icon, a subtitle on top and a title below, and switches between two layouts
 * by text size. Init activates the constraints both layouts share and prepares two further sets,
 * of which _updateForCurrentSizeCategory keeps one active. That method runs once at the end of
 * init and again when the size category changes. layoutSubviews then lines the separator up with
 * wherever the title ended up.
 */
#include "health/Views/TableView Cells/QVDataListViewControllerCell.h"

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVDataListViewControllerCell)

namespace {
constexpr double kInset = 16;
}  // namespace

std::shared_ptr<QVDataListViewControllerCell> QVDataListViewControllerCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                        std::string reuseIdentifier) {
    std::shared_ptr<QVDataListViewControllerCell> cell(new QVDataListViewControllerCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    auto& content = cell->contentView();

    cell->iconImageView_ = UXImageView::initWithImage(nullptr);
    cell->iconImageView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    cell->titleTextLabel_ = UXLabel::initWithFrame({});
    cell->titleTextLabel_->setNumberOfLines(0);
    cell->titleTextLabel_->setTextColor(cell->textLabel()->textColor());
    cell->subtitleTextLabel_ = UXLabel::initWithFrame({});
    cell->subtitleTextLabel_->setTextColor(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
    // The views must be in the content view before the constraints below are activated, since
    // those tie them to it and to each other.
    for (const std::shared_ptr<UXView>& view :
         {std::shared_ptr<UXView>(cell->iconImageView_), std::shared_ptr<UXView>(cell->titleTextLabel_),
          std::shared_ptr<UXView>(cell->subtitleTextLabel_)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
    }
    auto& icon = cell->iconImageView_;
    auto& title = cell->titleTextLabel_;
    auto& subtitle = cell->subtitleTextLabel_;
    // The vertical chain sets the least row height: with a subtitle 16 high and a title 20 high it
    // is 9 + 16 + 1 + 20 + 6 = 52. The title wraps, so more lines make the row taller.
    UXLayoutConstraint::activateConstraints({
        icon->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), kInset),
        subtitle->leadingAnchor().constraintEqualToAnchor(icon->trailingAnchor(), kInset),
        subtitle->trailingAnchor().constraintLessThanOrEqualToAnchor(content->trailingAnchor(), -kInset),
        subtitle->topAnchor().constraintEqualToAnchor(content->topAnchor(), 9),
        title->trailingAnchor().constraintLessThanOrEqualToAnchor(content->trailingAnchor(), -kInset),
        title->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor(), -6),
        title->topAnchor().constraintGreaterThanOrEqualToAnchor(subtitle->bottomAnchor(), 1),
    });
    icon->setContentCompressionResistancePriorityForAxis(1000, 0);
    // Both sets fix the icon's centre and the title's leading edge, so they must not be active
    // together. Neither is activated here.
    cell->regularConstraints_ = {icon->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
                                 title->leadingAnchor().constraintEqualToAnchor(icon->trailingAnchor(), kInset)};
    cell->largeTextIconCenterY_ = icon->centerYAnchor().constraintEqualToAnchor(subtitle->firstBaselineAnchor());
    cell->largeTextConstraints_ = {cell->largeTextIconCenterY_, title->leadingAnchor().constraintEqualToAnchor(icon->leadingAnchor())};
    // Needs the labels and both constraint sets, so it comes after them.
    cell->_updateForCurrentSizeCategory();
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void QVDataListViewControllerCell::_updateFont() {
    subtitleTextLabel_->setFont(detailTextLabel()->font());
    titleTextLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
}

void QVDataListViewControllerCell::_updateForCurrentSizeCategory() {
    UXTableViewCell::_updateForCurrentSizeCategory();
    // Fonts come first, because the large layout below reads the subtitle font's cap height.
    _updateFont();
    if (UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory())) {
        const auto& font = subtitleTextLabel_->font();
        // Moves the icon's centre up from the baseline to the middle of the capitals: a cap height
        // of 20 gives -10, as y grows downwards.
        largeTextIconCenterY_->setConstant(font ? -font->capHeight() / 2 : 0);
        // The old set goes before the new one comes in; the other order would briefly leave two
        // conflicting positions for the icon and title.
        UXLayoutConstraint::deactivateConstraints(regularConstraints_);
        UXLayoutConstraint::activateConstraints(largeTextConstraints_);
    } else {
        UXLayoutConstraint::deactivateConstraints(largeTextConstraints_);
        UXLayoutConstraint::activateConstraints(regularConstraints_);
    }
    setNeedsLayout();
}

void QVDataListViewControllerCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

// Left-to-right only: the toolkit has no layout direction yet.
void QVDataListViewControllerCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    // Read after the base layout and converted to the cell's coordinates. With content starting at
    // the cell's edge and an icon 30 wide, the inset is 16 + 30 + 16 = 62 in the regular layout
    // and 16 in the large one.
    setSeparatorInset({0, titleTextLabel_->convertRectToView(titleTextLabel_->bounds(), this).x(), 0, 0});
}
