#pragma once

// A table header of an icon above a title, centred. Its fitting size is
// worked out from its own metrics, so sizing it needs no layout solver.

#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class XJTitledIconHeaderView : public UXView {
    KQ_CLASS(XJTitledIconHeaderView, UXView)
public:
    static constexpr double kIconSize = 60, kTopMargin = 20, kSpacing = 12, kBottomMargin = 20, kSideMargin = 16;
    static std::shared_ptr<XJTitledIconHeaderView> initWithTitleIconName(std::string title, std::string iconName);
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::string& iconName() const { return iconName_; }
    void setTitle(std::string title);
    // The width given; the height of the margins, the icon and the title wrapped to that width.
    GRSize fittingSizeForWidth(double width) const;
    void layoutSubviews() override;

protected:
    XJTitledIconHeaderView() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXImageView> iconView_;
    std::string iconName_;
};
