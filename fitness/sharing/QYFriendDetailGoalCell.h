#pragma once

// One goal of the friend's day (move, exercise, stand, steps or distance):
// a title over a large value, the unit in small capitals, all of the value
// in the key colour set before it.

#include <memory>
#include <string>

#include "platform/ui/UXLabel.h"

class QYFriendDetailGoalCell : public UXView {
    KQ_CLASS(QYFriendDetailGoalCell, UXView)

public:
    static constexpr double kValueFontSize = 30;
    static std::shared_ptr<QYFriendDetailGoalCell> initWithFrame(GRRect frame);
    static double preferredHeight() { return 72; }

    void setTitle(const std::string& title);
    // Applies to values set afterwards.
    void setKeyColor(UXColorRef color);
    void setCurrentValue(double value);
    // An empty unit shows the value as setCurrentValue does.
    void setCurrentValueUnitString(double value, const std::string& unit);
    void setCurrentValueGoalValueUnitString(double current, double goal, const std::string& unit);
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& subtitleLabel() const { return subtitleLabel_; }

protected:
    QYFriendDetailGoalCell() = default;

private:
    // The value text with its value part (up to `unitStart`) in the numeric
    // font and the unit (from `unitStart` to the end) in small capitals.
    void setSubtitle(const std::string& text, size_t unitStart, bool shortSlash);
    double titleTextHeight(double width) const;
    double subtitleTextHeight(double width) const;
    std::shared_ptr<UXLabel> titleLabel_, subtitleLabel_;
    UXColorRef keyColor_;
};
