#pragma once

// The two-line row of one contact: the round picture spanning both lines,
// the name, and a subtitle led by the glyph of the row's action. The
// picture's column is left out at accessibility text sizes. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "phone/shared/PHTableViewCell.h"
#include "platform/contactsinterface/PCAvatarViewController.h"
#include "platform/ui/LYContainerViews.h"

class PHContactTableViewCell : public PHDoubleLineTableViewCell {
    KQ_CLASS(PHContactTableViewCell, PHDoubleLineTableViewCell)

public:
    static std::shared_ptr<PHContactTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                               std::string reuseIdentifier);

    static double avatarLayoutGuideLeadingAnchorLayoutConstraintConstantForContentCategorySize(const std::string& category);
    static double avatarLayoutGuideWidthAnchorLayoutConstraintConstant(const std::string& category);
    static double titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(const std::string& category);
    static UXEdgeInsets separatorInsetForContentSizeCategory(const std::string& category);
    static UXImageRef imageForActionType(const std::optional<std::string>& actionType);

    double avatarLayoutGuideLeadingAnchorLayoutConstraintConstant() const;
    double avatarLayoutGuideWidthAnchorLayoutConstraintConstant() const;
    double avatarLayoutGuideHeightAnchorLayoutConstraintConstant() const { return 37; }
    double subtitleLabelLeadingLayoutConstraintConstant() const override;
    UXDirectionalEdgeInsets rootViewLayoutMargins() const override;
    double titleLabelLeadingAnchorLayoutConstraintConstantForCategory(const std::string& category) const override {
        return titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(category);
    }
    UXEdgeInsets separatorInsetForCategory(const std::string& category) const override {
        return separatorInsetForContentSizeCategory(category);
    }

    const std::optional<std::string>& actionType() const { return actionType_; }
    void setActionType(const std::optional<std::string>& actionType);
    const std::shared_ptr<PCAvatarViewController>& avatarViewController() const { return avatarViewController_; }
    void setAvatarViewController(const std::shared_ptr<PCAvatarViewController>& controller);
    void setEditingAnimated(bool editing, bool animated) override;

    const std::shared_ptr<UXImageView>& subtitleImageView() const { return subtitleImageView_; }
    const std::shared_ptr<LYContainerStackView>& subtitleStackView() const { return subtitleStackView_; }
    const std::shared_ptr<LYContainerGridView>& gridView() const { return gridView_; }
    bool hasAvatarView() const { return hasAvatarView_; }
    // How many times the glyph was set, for tests.
    int glyphLoads() const { return glyphLoads_; }

    void updateFontsAndLayoutMetrics() override;

protected:
    PHContactTableViewCell() = default;
    void commonInit(UXTableViewCellStyle style, std::string reuseIdentifier);
    std::shared_ptr<UXView> loadRootViewAndContentViews() override;
    void updateRootView();

private:
    std::optional<std::string> actionType_;
    std::shared_ptr<PCAvatarViewController> avatarViewController_;
    std::shared_ptr<UXImageView> subtitleImageView_;
    std::shared_ptr<LYContainerStackView> subtitleStackView_;
    std::shared_ptr<LYContainerGridView> gridView_;
    bool hasAvatarView_ = false;
    int glyphLoads_ = 0;
};
