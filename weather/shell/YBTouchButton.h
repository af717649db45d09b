#pragma once

#include <memory>
#include <string>

#include "platform/ui/UXButton.h"

// A button whose touch area is a rectangle of `touchSize` centred on its bounds.
class YBTouchButton : public UXButton {
    KQ_CLASS(YBTouchButton, UXButton)

public:
    static std::shared_ptr<YBTouchButton> initWithFrame(GRRect frame);
    GRSize touchSize() const { return touchSize_; }
    void setTouchSize(GRSize size) { touchSize_ = size; }
    bool pointInsideWithEvent(GRPoint point, const UXEvent* event) const override;
    // The press feedback's strength (negative darkens) and the name tests find it by; data only.
    double charge() const { return charge_; }
    void setCharge(double charge) { charge_ = charge; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

protected:
    YBTouchButton() = default;

private:
    GRSize touchSize_;
    double charge_ = 0;
    std::string accessibilityIdentifier_;
};
