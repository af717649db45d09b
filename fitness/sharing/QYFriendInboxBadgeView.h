#pragma once

// The inbox button's count: a circle for one digit, a pill for more, in the
// tint colour, with the count in black.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXLabel.h"

class QYFriendInboxBadgeView : public UXView {
    KQ_CLASS(QYFriendInboxBadgeView, UXView)

public:
    static std::shared_ptr<QYFriendInboxBadgeView> initWithFrame(GRRect frame);
    void layoutSubviews() override;
    // Height of the badge shape; width the greater of the count's width + 4 and that height.
    void sizeToFit();
    void setTintColor(UXColorRef color);
    void setBadgeText(std::optional<std::string> text);
    std::optional<std::string> badgeText() const { return badgeTextLabel_->text(); }
    const std::shared_ptr<UXImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<UXLabel>& badgeTextLabel() const { return badgeTextLabel_; }

protected:
    QYFriendInboxBadgeView() = default;

private:
    std::shared_ptr<UXImageView> backgroundImageView_;
    std::shared_ptr<UXLabel> badgeTextLabel_;
};
