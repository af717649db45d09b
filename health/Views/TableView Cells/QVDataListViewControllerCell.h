#pragma once

// The icon-and-subtitle row of the data list page: the source icon, the
// secondary text (the date) on top in light grey and the value below it in
// the body font. At accessibility text sizes the value runs under the icon,
// which then centres on the subtitle's first line. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXView.h"

class QVDataListViewControllerCell : public UXTableViewCell {
    KQ_CLASS(QVDataListViewControllerCell, UXTableViewCell)
public:
    static std::shared_ptr<QVDataListViewControllerCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    const std::shared_ptr<UXImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UXLabel>& titleTextLabel() const { return titleTextLabel_; }
    const std::shared_ptr<UXLabel>& subtitleTextLabel() const { return subtitleTextLabel_; }
    // Plain stores, as the three views' accessors are.
    void setIconImageView(std::shared_ptr<UXImageView> view) { iconImageView_ = std::move(view); }
    void setTitleTextLabel(std::shared_ptr<UXLabel> label) { titleTextLabel_ = std::move(label); }
    void setSubtitleTextLabel(std::shared_ptr<UXLabel> label) { subtitleTextLabel_ = std::move(label); }
    const std::vector<UXLayoutConstraintRef>& regularConstraints() const { return regularConstraints_; }
    const std::vector<UXLayoutConstraintRef>& largeTextConstraints() const { return largeTextConstraints_; }
    const UXLayoutConstraintRef& largeTextIconImageCenterYAnchorConstraint() const { return largeTextIconCenterY_; }

    void _updateForCurrentSizeCategory() override;
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    void layoutSubviews() override;

protected:
    QVDataListViewControllerCell() = default;

private:
    void _updateFont();

    UXLayoutConstraintRef largeTextIconCenterY_;
    std::vector<UXLayoutConstraintRef> regularConstraints_;
    std::vector<UXLayoutConstraintRef> largeTextConstraints_;
    std::shared_ptr<UXImageView> iconImageView_;
    std::shared_ptr<UXLabel> titleTextLabel_;
    std::shared_ptr<UXLabel> subtitleTextLabel_;
};
