#include "phone/shared/Contacts/PHContactTableViewCell.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/telephonyviews/KJBadgeView.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(PHContactTableViewCell)

namespace {
constexpr double kAvatarSide = 37;

const std::string& currentCategory() { return UXApplication::sharedApplication()->preferredContentSizeCategory(); }

bool isAccessibility(const std::string& category) { return UXContentSizeCategoryIsAccessibilityCategory(category); }
}  // namespace

std::shared_ptr<PHContactTableViewCell> PHContactTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                           std::string reuseIdentifier) {
    auto cell = std::shared_ptr<PHContactTableViewCell>(new PHContactTableViewCell());
    cell->commonInit(style, std::move(reuseIdentifier));
    return cell;
}

void PHContactTableViewCell::commonInit(UXTableViewCellStyle style, std::string reuseIdentifier) {
    actionType_.reset();
    _initPHTableViewCell(style, std::move(reuseIdentifier));
}

double PHContactTableViewCell::avatarLayoutGuideLeadingAnchorLayoutConstraintConstantForContentCategorySize(
    const std::string&) {
    return 16;
}

double PHContactTableViewCell::avatarLayoutGuideWidthAnchorLayoutConstraintConstant(const std::string& category) {
    return isAccessibility(category) ? 0 : kAvatarSide;
}

double PHContactTableViewCell::titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(
    const std::string& category) {
    return isAccessibility(category) ? 0 : 12;
}

UXEdgeInsets PHContactTableViewCell::separatorInsetForContentSizeCategory(const std::string& category) {
    UXEdgeInsets inset;
    inset.left = avatarLayoutGuideLeadingAnchorLayoutConstraintConstantForContentCategorySize(category) +
                 avatarLayoutGuideWidthAnchorLayoutConstraintConstant(category) +
                 titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category);
    return inset;
}

UXImageRef PHContactTableViewCell::imageForActionType(const std::optional<std::string>& actionType) {
    if (!actionType) return nullptr;
    const std::string& type = *actionType;
    if (type == PCActionTypeAudioCall) return KJImage::favoritesAudioGlyphImage();
    if (type == PCActionTypeMail) return KJImage::favoritesMailGlyphImage();
    if (type == PCActionTypeMessage) return KJImage::favoritesMessageGlyphImage();
    if (type == PCActionTypeTTYCall) return KJImage::favoritesTTYDirectGlyphImage();
    if (type == PCActionTypeTTYRelayCall) return KJImage::favoritesTTYRelayGlyphImage();
    if (type == PCActionTypeVideoCall) return KJImage::favoritesVideoGlyphImage();
    return nullptr;
}

double PHContactTableViewCell::avatarLayoutGuideLeadingAnchorLayoutConstraintConstant() const {
    return avatarLayoutGuideLeadingAnchorLayoutConstraintConstantForContentCategorySize(currentCategory());
}

double PHContactTableViewCell::avatarLayoutGuideWidthAnchorLayoutConstraintConstant() const {
    return avatarLayoutGuideWidthAnchorLayoutConstraintConstant(currentCategory());
}

double PHContactTableViewCell::subtitleLabelLeadingLayoutConstraintConstant() const {
    auto font = subtitleLabel() ? subtitleLabel()->font() : nullptr;
    return font ? font->_scaledValueForValue(4) : 4;
}

UXDirectionalEdgeInsets PHContactTableViewCell::rootViewLayoutMargins() const {
    UXDirectionalEdgeInsets margins = PHDoubleLineTableViewCell::rootViewLayoutMargins();
    margins.leading = avatarLayoutGuideLeadingAnchorLayoutConstraintConstant();
    margins.trailing = 0;
    return margins;
}

std::shared_ptr<UXView> PHContactTableViewCell::loadRootViewAndContentViews() {
    PHDoubleLineTableViewCell::loadRootViewAndContentViews();
    setAccessoryType(UXTableViewCellAccessoryType::DetailDisclosureButton);
    subtitleImageView_ = UXImageView::initWithImage(nullptr);
    subtitleImageView_->setTintColor(UXColor::systemMidGrayColor());
    subtitleImageView_->setUserInteractionEnabled(false);
    subtitleImageView_->setAdjustsImageSizeForAccessibilityContentSizeCategory(true);
    subtitleStackView_ = LYContainerStackView::initWithArrangedSubviews({subtitleImageView_, subtitleLabel()});
    subtitleStackView_->setAlignment(3);
    gridView_ = LYContainerGridView::initWithArrangedSubviewRows({{titleLabel()}, {subtitleStackView_}});
    gridView_->setLayoutMarginsRelativeArrangement(true);
    gridView_->setBaselineRelativeArrangement(true);
    return gridView_;
}

void PHContactTableViewCell::updateFontsAndLayoutMetrics() {
    PHDoubleLineTableViewCell::updateFontsAndLayoutMetrics();
    if (!gridView_) return;
    auto category = currentCategory();
    // Where the label's own first baseline sits below its top, so the grid lines the stack up on that text.
    subtitleStackView_->setFirstBaselineOffsetFromTop(subtitleLabel()->font() ? subtitleLabel()->font()->ascender() : 0);
    gridView_->setDirectionalLayoutMargins(rootViewLayoutMargins());
    gridView_->setRowSpacing(subtitleLabelFirstBaselineLayoutConstraintConstant());
    gridView_->setColumnSpacing(titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category));
    subtitleStackView_->setSpacing(subtitleLabelLeadingLayoutConstraintConstant());
    setSeparatorInset(separatorInsetForContentSizeCategory(category));
    if (gridView_->numberOfColumns() >= 2) {
        if (auto avatar = gridView_->viewAtColumnRow(0, 0)) {
            gridView_->setMinimumLayoutSizeForView({kAvatarSide, kAvatarSide}, *avatar);
            gridView_->setMaximumLayoutSizeForView({kAvatarSide, kAvatarSide}, *avatar);
        }
        gridView_->setColumnHidden(0, isAccessibility(category));
    }
}

void PHContactTableViewCell::setAvatarViewController(const std::shared_ptr<PCAvatarViewController>& controller) {
    if (controller == avatarViewController_) return;
    avatarViewController_ = controller;
    updateRootView();
    updateFontsAndLayoutMetrics();
}

void PHContactTableViewCell::updateRootView() {
    std::shared_ptr<UXView> previous = hasAvatarView_ ? gridView_->viewAtColumnRow(0, 0) : nullptr;
    std::shared_ptr<UXView> avatar = avatarViewController_ ? avatarViewController_->view() : nullptr;
    if (avatar) {
        for (int axis : {0, 1}) {
            avatar->setContentCompressionResistancePriorityForAxis(1000, axis);
            avatar->setContentHuggingPriorityForAxis(1000, axis);
        }
        if (previous)
            gridView_->replaceArrangedSubviewWithView(previous, avatar);
        else
            gridView_->insertColumnAtIndexWithArrangedSubviews(0, {avatar, avatar});
        hasAvatarView_ = true;
    } else if (hasAvatarView_) {
        gridView_->removeColumnAtIndex(0);
        hasAvatarView_ = false;
    }
    if (previous && previous != avatar) previous->removeFromSuperview();
}

void PHContactTableViewCell::setActionType(const std::optional<std::string>& actionType) {
    if (actionType == actionType_) return;
    actionType_ = actionType;
    subtitleImageView_->setImage(imageForActionType(actionType_));
    ++glyphLoads_;
}

void PHContactTableViewCell::setEditingAnimated(bool editing, bool animated) {
    PHDoubleLineTableViewCell::setEditingAnimated(editing, animated);
    if (!avatarViewController_) return;
    avatarViewController_->setPressTouchEnabled(!editing && KQDeviceAnswers::hasCapability(KQDeviceCapabilityPressTouch));
}
