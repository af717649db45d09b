#pragma once

// One action row of the friend detail (send a competition request, mute,
// hide my activity, remove...): a title on dark grey, an optional 21-point
// accessory at the right and a bottom line. Highlighting hides this row's
// line and the line of the row above.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXLabel.h"

class QYFriendDetailActionCell : public UXView {
    KQ_CLASS(QYFriendDetailActionCell, UXView)

public:
    static constexpr double kInset = 16;
    static constexpr double kAccessorySide = 21;
    static std::shared_ptr<QYFriendDetailActionCell> initWithFrame(GRRect frame);
    static double preferredHeight() { return 42; }

    std::optional<std::string> title() const { return actionTitleLabel_->text(); }
    void setTitle(const std::string& title);
    int64_t actionType() const { return actionType_; }
    void setActionType(int64_t type) { actionType_ = type; }
    bool showSeparator() const { return showSeparator_; }
    void setShowSeparator(bool shows);
    std::shared_ptr<UXView> previousCellSeparator() const { return previousCellSeparator_.lock(); }
    void setPreviousCellSeparator(const std::shared_ptr<UXView>& separator) { previousCellSeparator_ = separator; }
    const std::shared_ptr<UXView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UXView> view);
    const std::shared_ptr<UXView>& separatorView() const { return bottomSeparator_; }
    void setHighlightedAnimated(bool highlighted, bool animated);
    void setSeparatorHiddenAnimated(bool hidden, bool animated);
    void layoutSubviews() override;

    const std::shared_ptr<UXView>& actionTitleView() const { return actionTitleView_; }
    const std::shared_ptr<UXLabel>& actionTitleLabel() const { return actionTitleLabel_; }

protected:
    QYFriendDetailActionCell() = default;

private:
    std::shared_ptr<UXView> actionTitleView_;
    std::shared_ptr<UXLabel> actionTitleLabel_;
    std::shared_ptr<UXView> bottomSeparator_;
    UXColorRef backgroundColor_, highlightedColor_;
    bool showSeparator_ = true;
    int64_t actionType_ = 0;
    std::weak_ptr<UXView> previousCellSeparator_;
    std::shared_ptr<UXView> accessoryView_;
};
