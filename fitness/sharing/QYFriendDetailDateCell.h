#pragma once

// The friend detail's date header: the day's text over a thin line, the
// capitals' top and the line placed by the text style's scaling.

#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"

class QYFriendDetailDateCell : public UXView {
    KQ_CLASS(QYFriendDetailDateCell, UXView)

public:
    static std::shared_ptr<QYFriendDetailDateCell> initWithFrame(GRRect frame);
    void setText(const std::string& text);
    void layoutSubviews() override;
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }

protected:
    QYFriendDetailDateCell() = default;

private:
    std::shared_ptr<UXLabel> dateLabel_;
    std::shared_ptr<UXView> separatorView_;
};
